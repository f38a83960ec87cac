// The list-column catalogue: its 108-byte records, the saved layouts and the rights pass.
#include "base/ColonnesListes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/OrdresParametres.h"
#include "link/CodeTraitement.h"
#include "link/OrdresServeur.h"
#include "link/Utilisateurs.h"
#include "store/Traduction.h"
#include "tables/ParametresBase.h"

namespace ColonnesListes_test_detail {
// Puts each test on a fresh catalogue as a guest. The user code, view byte and catalogue are
// process-wide, so TearDown puts them back for the tests that follow.
class ColonnesListes : public ::testing::Test {
 protected:
  TypeCodeUtilisateur lCode;
  void SetUp() override {
    lCode = CodeUtilisateurCourant;
    CodeUtilisateurCourant = "INV";  // a guest: no administration rights
    OctetPreferencesVueListes = 1;
    CreerCatalogueColonnes();
  }
  void TearDown() override {
    CodeUtilisateurCourant = lCode;
    OctetPreferencesVueListes = 1;
    CreerCatalogueColonnes();
  }
  // Returns the whole saved block, header included, as a byte string.
  static std::string Bloc() {
    TMemoryStream f;
    EXPECT_TRUE(EcrireColonnes(f));
    return f.Texte();
  }
};
}  // namespace ColonnesListes_test_detail
using namespace ColonnesListes_test_detail;

TEST_F(ColonnesListes, RecordLayoutAndDefaults) {
  // The sum is 479 records. The pupil table of 73 rows counts three times because lists 8, 9 and
  // 10 share it, while lists 11 and 12 have 33 rows each.
  EXPECT_EQ(CatalogueColonnes().size(),
            2u * 5 + 2 * 20 + 2 * 5 + 2 * 14 + 3 * 73 + 33 + 33 + 2 * 19 + 4 + 2 * 15 + 2 * 17);
  TypeColonneListe* c = ChercherColonne(8, "ColEleveNom");
  ASSERT_NE(c, nullptr);
  // Titles are empty after creation, so they are set by hand to give the record something to
  // write.
  c->TitreCourt = "Nom";
  c->TitreLong = "Nom de l'eleve";
  uint8_t i[108];
  c->Ecrire(i);
  EXPECT_EQ(i[0], 0);
  EXPECT_EQ(i[1], 8);
  // Byte 2 holds the name's length and the characters start at byte 3; the short title follows the
  // same pattern at 34 and 35.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(i + 3), i[2]), "ColEleveNom");
  EXPECT_EQ(i[33], 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(i + 35), i[34]), "Nom");
  // The length of "Nom de l'eleve".
  EXPECT_EQ(i[40], 14);
  int32_t v;
  std::memcpy(&v, i + 64, 4);
  EXPECT_EQ(v, c->Position);
  const int32_t lLargeurs[10] = {95, 105, 105, 120, 160, 200, 220, 220, 220, 100};
  for (int k = 0; k < 10; ++k) {
    std::memcpy(&v, i + 68 + 4 * k, 4);
    EXPECT_EQ(v, lLargeurs[k]);
  }
  EXPECT_EQ(ChercherColonne(0, "ColMatiereCode")->Largeurs[9], 50);
  EXPECT_EQ(ChercherColonne(18, "ColAbsenceEleveDateAbsence")->Largeurs[2], 163);
  EXPECT_EQ(ChercherColonne(4, "ColGroupeNom")->Largeurs[0], 150);
  EXPECT_EQ(ChercherColonne(4, "ColGroupeBidon")->Largeurs[9], 16);
  // List 10 shows only name, first name, birth date and class at creation.
  int lAffichees = 0;
  // Rows 3, 4, 5 and 7 are the ones that keep their shown bit.
  for (const TypeColonneListe& c10 : ColonnesDeListe(10)) lAffichees += (c10.Options & OptionAffichee) ? 1 : 0;
  EXPECT_EQ(lAffichees, 4);
  // Zero, not 13: the absence and lateness columns lose their four option bits in lists 8 and 10.
  EXPECT_EQ(ChercherColonne(8, "ColEleveNAbsence")->Options, 0);
  // A longer name is compared on its first 30 characters, so it finds nothing here.
  EXPECT_EQ(ChercherColonne(8, "ColEleveNomxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), nullptr);
}

TEST_F(ColonnesListes, SavedLayoutsRoundTrip) {
  // The rights pass hides ColMatiereBidon before saving; the last two checks rely on that.
  AppliquerDroitsColonnes();
  TypeColonneListe* c = ChercherColonne(9, "ColEleveClasse");
  c->Position = 1;
  c->Largeurs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  c->Options &= ~OptionAffichee;
  const std::string lBloc = Bloc();
  // Eight header bytes, then 108 for each record.
  ASSERT_EQ(lBloc.size(), 8 + 108 * CatalogueColonnes().size());
  // Variant 0 records first.
  EXPECT_EQ(lBloc[8], 0);
  // The first byte of a record is its variant, so this reads the variant of the last one.
  EXPECT_EQ(lBloc[lBloc.size() - 108], 1);
  // Rebuilding restores the defaults, so the values checked below can have come from nowhere but
  // the block.
  CreerCatalogueColonnes();
  TMemoryStream f;
  f.WriteBuffer(lBloc.data(), static_cast<int32_t>(lBloc.size()));
  f.SetPosition(0);
  ASSERT_TRUE(LireColonnes(f));
  c = ChercherColonne(9, "ColEleveClasse");
  EXPECT_EQ(c->Position, 1);
  EXPECT_EQ(c->Largeurs[9], 10);
  EXPECT_FALSE(c->Options & OptionAffichee);
  // The allowed bit is not taken from the block: the hidden first column is allowed again.
  EXPECT_TRUE(ChercherColonne(0, "ColMatiereBidon")->Options & OptionAutorisee);
  // The shown bit does travel in the block, so the column stays hidden although it is allowed.
  EXPECT_FALSE(ChercherColonne(0, "ColMatiereBidon")->Options & OptionAffichee);
}

TEST_F(ColonnesListes, OldBlocksAndBadBlocks) {
  // One record of an older program (fifth width 0), one unknown column, then a short end.
  TypeColonneListe a;
  a.NumeroListe = 0;
  a.NomColonne = "ColMatiereCode";
  // Allowed but not shown, so that loading has a shown bit to clear.
  a.Options = 1;
  a.Position = 3;
  a.Largeurs = {11, 12, 13, 14, 0, 0, 0, 0, 0, 0};
  TypeColonneListe b = a;
  // Same record under a name absent from the catalogue: LireColonnes has to skip it and still
  // return true.
  b.NomColonne = "ColInconnue";
  uint8_t i[108];
  TMemoryStream f;
  const int32_t lEntete[2] = {2, 108};
  f.WriteBuffer(lEntete, 8);
  a.Ecrire(i);
  f.WriteBuffer(i, 108);
  b.Ecrire(i);
  f.WriteBuffer(i, 108);
  f.SetPosition(0);
  ASSERT_TRUE(LireColonnes(f));
  const TypeColonneListe* c = ChercherColonne(0, "ColMatiereCode");
  // The fourth width, 14, is repeated in the fifth and sixth places because the fifth was saved as
  // 0.
  EXPECT_EQ(c->Largeurs[4], 14);
  EXPECT_EQ(c->Largeurs[5], 14);
  EXPECT_EQ(c->Position, 3);
  // The default options 15 become 13: the shown bit is cleared and the allowed bit is kept.
  EXPECT_TRUE(c->Options & OptionAutorisee);
  EXPECT_FALSE(c->Options & OptionAffichee);
  // Record size other than 108: nothing read, the stream after the two header values.
  TMemoryStream g;
  const int32_t lMauvais[2] = {1, 100};
  g.WriteBuffer(lMauvais, 8);
  g.WriteBuffer(i, 100);
  g.SetPosition(0);
  EXPECT_FALSE(LireColonnes(g));
  EXPECT_EQ(g.Position(), 8);
  // A block that ends early.
  TMemoryStream h;
  // Three records announced and one present: the block should end at 8 + 324 = 332, but the stream
  // holds 116 bytes, so the load fails.
  const int32_t lTrois[2] = {3, 108};
  h.WriteBuffer(lTrois, 8);
  h.WriteBuffer(i, 108);
  h.SetPosition(0);
  EXPECT_FALSE(LireColonnes(h));
}

TEST_F(ColonnesListes, RightsPass) {
  for (bool lAdmin : {false, true}) {
    // The rights pass does not reopen what it closed, so each user needs a fresh catalogue.
    CreerCatalogueColonnes();
    CodeUtilisateurCourant = lAdmin ? "SPR" : "INV";
    AppliquerDroitsColonnes();
    for (uint8_t l = 0; l < 20; ++l) {
      const auto lColonnes = ColonnesDeListe(l);
      ASSERT_FALSE(lColonnes.empty());
      // Positions still match the table here, so element 0 is the table's first row, which the
      // pass closes in each list.
      EXPECT_FALSE(lColonnes[0].Options & OptionAutorisee) << int(l);
    }
    for (const TypeColonneListe& c : CatalogueColonnes()) {
      const std::string n = c.NomColonne.Texte();
      const bool lSecret = (n.find("Login") != std::string::npos || n.find("MotDePasse") != std::string::npos ||
                            n.find("MDP") != std::string::npos);
      if (lSecret && !lAdmin) EXPECT_FALSE(c.Options & OptionAutorisee) << int(c.NumeroListe) << " " << n;
      // Expected for both users: the test counts on neither of them having the ENT right.
      if (n.find("LoginENT") != std::string::npos) EXPECT_FALSE(c.Options & OptionAutorisee) << n;
    }
  }
  // The catalogue is still the one from the last turn of the loop, the administrator's.
  EXPECT_TRUE(ChercherColonne(8, "ColEleveLogin")->Options & OptionAutorisee);
  // List 17 has no opening rule for this column; it stays allowed from creation because the final
  // loops spare administrators.
  EXPECT_TRUE(ChercherColonne(17, "ColMaitreDeStageMotDePasse")->Options & OptionAutorisee);
  // View byte 0: list 8 shows at most the ten listed columns.
  CreerCatalogueColonnes();
  // The byte has to be set before the rights pass, which reads it; the reset then shows what is
  // left allowed.
  OctetPreferencesVueListes = 0;
  AppliquerDroitsColonnes();
  ReinitialiserColonnesVariante0();
  int n = 0;
  for (const TypeColonneListe& c : ColonnesDeListe(8)) n += (c.Options & OptionAffichee) ? 1 : 0;
  // An upper bound, since a row among the ten can itself be closed by the rights.
  EXPECT_LE(n, 10);
  EXPECT_GT(n, 0);
}

TEST_F(ColonnesListes, TitlesAndTheStreamColumnOfClasses) {
  TraduireTitresColonnes();
  EXPECT_EQ(ChercherColonne(0, "ColMatiereCode")->TitreCourt.Texte(), TraduireCle("ZelConstCode").substr(0, 5));
  // These columns have an empty short key, so translation leaves their titles blank.
  EXPECT_TRUE(ChercherColonne(7, "ColClasseTauxAbs")->TitreCourt.Vide());
  EXPECT_TRUE(ChercherColonne(7, "ColClasseNbrRet")->TitreLong.Vide());
  EXPECT_EQ(ChercherColonne(18, "ColAbsenceEleveHeures")->TitreLong.Texte(),
            (TraduireCle("ZelConstHeures") + " " + TraduireCle("ZelConstCours")).substr(0, 21));
  // The stream option switches the classes' stream column, through its pushed order.
  ChercherColonne(7, "ColClasseFiliere")->Options = 0;
  const uint8_t lUn = 1, lZero = 0;
  const uint8_t lAvant = ActiviteFiliere;
  ActiviteFiliere = 0;
  // Depends on ProcedureOptionsColonneFiliere being set; the fixture itself does not set it.
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_ACTIVITE_FILIERE, 0, 1, &lUn));
  EXPECT_EQ(ChercherColonne(7, "ColClasseFiliere")->Options & 3, 3);
  EXPECT_TRUE(ExecuterOrdreServeur(CM_MODIFIER_ACTIVITE_FILIERE, 0, 1, &lZero));
  EXPECT_EQ(ChercherColonne(7, "ColClasseFiliere")->Options & 3, 0);
  // The setting is process-wide, so its earlier value is put back.
  ActiviteFiliere = lAvant;
}
