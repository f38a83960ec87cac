// Product version, field splitting, identifier kinds, time and duration texts, colour sets.
#include <gtest/gtest.h>

#include "tables/ParametresBase.h"
#include "tables/references/TextesHoraires.h"
#include "tables/references/VersionProduit.h"

TEST(VersionProduit, EditionEtNumeros)
{
  TypeVersion v;
  RemplirVersionProduit(v);
  EXPECT_EQ(v.Nom, "VESTRAL Monoposte");
  EXPECT_EQ((TypeNumerosVersion{v.Majeure, v.Mineure, v.Release, v.Build}), (TypeNumerosVersion{8, 0, 1, 4}));
}

TEST(VersionProduit, ExtraireJusquAuSeparateurPeelsOneFieldPerCall)
{
  std::string s = "a;b;c", t;
  ExtraireJusquAuSeparateur(s, ";", t);
  EXPECT_EQ(t, "a");
  EXPECT_EQ(s, "b;c");
  ExtraireJusquAuSeparateur(s, ";", t);
  EXPECT_EQ(t, "b");
  EXPECT_EQ(s, "c");
  // The last field has no separator after it, so it is returned whole and the source becomes
  // empty. One more call then yields an empty head, so an empty source is what tells a caller that
  // the fields are used up.
  ExtraireJusquAuSeparateur(s, ";", t);
  EXPECT_EQ(t, "c");
  EXPECT_EQ(s, "");
  ExtraireJusquAuSeparateur(s, ";", t);
  EXPECT_EQ(t, "");
  // A separator that begins like the text but does not match there goes to the head.
  s = "x<>y<>|z";
  ExtraireJusquAuSeparateur(s, "<>|", t);
  EXPECT_EQ(t, "x<>y");
  EXPECT_EQ(s, "z");
  s = "abc";
  ExtraireJusquAuSeparateur(s, "", t);
  EXPECT_EQ(t, "abc");
  EXPECT_EQ(s, "");
}

TEST(VersionProduit, GenresIdentifiantSetAtStartAndEmptiedAtShutDown)
{
  InitialiserGenresIdentifiant();
  EXPECT_EQ(GenresIdentifiantResponsable[0], "Nom + Pr\xE9nom + Code INE");
  EXPECT_EQ(GenresIdentifiantProfesseur[0], "NUMEN");
  EXPECT_EQ(GenresIdentifiantEleve[0], "Code INE");
  EXPECT_EQ(GenresIdentifiantEleve[1], "Identifiant ENT");
  FinaliserGenresIdentifiant();
  EXPECT_EQ(GenresIdentifiantProfesseur[0], "");
  // The labels are globals shared by the whole test program, so they are filled again for tests
  // that run later.
  InitialiserGenresIdentifiant();
}

TEST(TextesHoraires, HeureDePlaceByMode)
{
  struct Cas {
    int32_t PlacesParHeure;
    uint32_t Place;
    const char* Attendu;
  };
  // Places per hour are halved into the mode: 8 gives mode 4 with 8 slots an hour, so place 11 is
  // hour 1, slot 3, minute 22. The last two rows give modes 3 and 0, which have no minutes table.
  const Cas lCas[] = {
      {12, 102, " 8h30"}, {12, 222, "18h30"}, {8, 11, " 1h22"}, {4, 0, " 0h00"},
      {2, 21, "10h30"},   {6, 5, ""},         {0, 5, ""},
  };
  const int32_t lAvant = Parametres().PlacesParHeure;
  for (const Cas& c : lCas) {
    Parametres().PlacesParHeure = c.PlacesParHeure;
    // A non-empty start value shows that the text is cleared for an unknown mode.
    std::string t = "x";
    TexteHeureDePlace(c.Place, t);
    EXPECT_EQ(t, c.Attendu) << c.PlacesParHeure << " " << c.Place;
  }
  // EXPECT_EQ does not leave the function on failure, so the shared setting is put back even when
  // a case fails.
  Parametres().PlacesParHeure = lAvant;
}

TEST(TextesHoraires, Duree)
{
  std::string t;
  TexteDuree(125, "", true, t);
  EXPECT_EQ(t, "2h05mn");
  // 600 minutes is the first duration with a two-digit hour, so the blank passed as prefix must
  // not appear.
  TexteDuree(600, " ", false, t);
  EXPECT_EQ(t, "10h00");
  TexteDuree(5, " ", false, t);
  EXPECT_EQ(t, " 0h05");
  TexteDuree(60, "", true, t);
  EXPECT_EQ(t, "1h00mn");
}

TEST(TextesHoraires, JeuxCouleurs)
{
  InitialiserJeuxCouleurs();
  EXPECT_EQ(JeuxCouleurs[0].Nom, "Souris");
  EXPECT_EQ(JeuxCouleurs[7].Nom, "Givr\xE9");
  EXPECT_EQ(JeuxCouleurs[2].Couleurs[0], 0xF2F4FFu);
  // Last shade of the last set, which would show a missing or shifted row in the table.
  EXPECT_EQ(JeuxCouleurs[18].Couleurs[6], 0x517E7Cu);
  EXPECT_STREQ(CleJeuCouleurs(15), "KOConstantesCouleurMandarine");
  FinaliserJeuxCouleurs();
  EXPECT_EQ(JeuxCouleurs[0].Nom, "");
}
