// Pupils, guardians, contacts, internship masters and companies.
#include "tables/personnes/Eleves.h"

#include <gtest/gtest.h>

#include "link/MotDePasse.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Eleves_test_detail {
namespace E = DispositionEleve;
namespace P = DispositionPersonneResponsable;

// Gives the coded form that the login fields hold. The tests store this form and expect the
// reading routines to return the clear text.
std::string CodeLogin(const std::string& t) { return TLogin(t).GetCode(); }
std::string CodeMotDePasse(const std::string& t) { return TMotDePasse(t).GetCode(); }

// Builds a record with all other fields at zero. aResponsable is the record number returned by an
// insertion, not the guardian's ident.
std::vector<uint8_t> Eleve(const std::string& aNom, const std::string& aPrenom, uint32_t aResponsable = 0)
{
  std::vector<uint8_t> e(E::Taille);
  EcrireTexte(e, E::Nom, aNom);
  EcrireTexte(e, E::Prenom, aPrenom);
  EcrireU32(e, E::Responsable, aResponsable);
  return e;
}

// One guardian record holds two persons; n, 1 or 2, selects whose fields are written.
void Personne(std::vector<uint8_t>& r, int32_t n, uint8_t aSMS, const std::string& aPortable)
{
  r[DispositionResponsable::Champ(n, P::AutorisationSMS)] = aSMS;
  EcrireTexte(r, DispositionResponsable::Champ(n, P::Portable), aPortable);
}

// Each test starts on freshly created empty tables. TearDown also resets the two global settings
// that tests change, so a test that stops at a failed ASSERT does not pass them on to the next
// one.
class TablesEleves : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteEleve, &UniteResponsable, &UniteCivilite,
                                                              &UniteEtablissement, &UniteClasse, &UniteTelephoneEleve,
                                                              &UniteMaitreDeStage, &UniteEntreprise, &UniteSituation})
      u->CreerTable();
  }
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    FormatCourtEleve = 0;
    ProfesseurConnecte = 0;
  }
  TCaptureLien lien{false};
};
}  // namespace Eleves_test_detail

using namespace Eleves_test_detail;

// Compares one fully filled pupil with its 296 byte long image, its 176 byte short image and the
// table section in both forms, then reads the long image back and writes it again.
TEST_F(TablesEleves, PupilLongAndShortImages)
{
  // Six linked establishments / classes / guardian give their idents.
  uint32_t lEtab[3];
  // The record keeps the returned record numbers, while the image must show the idents 50, 51 and
  // 52. Idents chosen far from the record numbers make a mix-up visible.
  for (uint32_t i = 0; i < 3; ++i) lEtab[i] = InsererEnregistrement(UniteEtablissement, 50 + i, {});
  const uint32_t lClasse = InsererEnregistrement(UniteClasse, 60, {});
  const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, 70, {});
  std::vector<uint8_t> e(E::Taille);
  EcrireTexte(e, E::Nom, std::string(25, 'N'));
  EcrireTexte(e, E::Prenom, "Anne Marie");
  EcrireTexte(e, E::NumeroNational, "1234567890123");
  EcrireDouble(e, E::DateNaissance, 38000);
  EcrireU32(e, E::LieuNaissance, 3);  // place and country tables not in this program
  EcrireU32(e, E::Nationalite, 4);
  e[E::Sexe] = 1;
  EcrireU32(e, E::EtablissementA, lEtab[0]);
  e[E::DrapeauA] = 2;
  EcrireU32(e, E::EtablissementB, lEtab[1]);
  e[E::DrapeauB] = 3;
  EcrireDouble(e, E::DateEntree, 45000);
  EcrireDouble(e, E::DateSortie, 45300);
  EcrireU32(e, E::Classe, lClasse);
  EcrireU32(e, E::EtablissementPrecedent, lEtab[2]);
  EcrireU32(e, E::Responsable, lResponsable);
  // Eight different bytes, C0 to C7, so that a swapped or shifted byte fails the comparison.
  for (int i = 0; i < 8; ++i) e[E::ValeurC + i] = static_cast<uint8_t>(0xC0 + i);
  e[E::DrapeauD1] = 4;
  e[E::DrapeauD2] = 5;
  EcrireU32(e, E::ValeurE, 0x0E0E0E0E);
  e[E::DrapeauF] = 6;
  e[E::Marque] = 1;
  e[E::DrapeauG] = 7;
  e[E::Historique] = 1;
  e[E::DrapeauH] = 8;
  e[E::NiveauASSR] = 3;
  EcrireTexte(e, E::Code, "CODE0001");
  e[E::NiveauB2I] = 2;
  EcrireTexte(e, E::Login, CodeLogin("ANNE"));  // memory only
  EcrireTexte(e, E::MotDePasse, CodeMotDePasse("secret"));
  ASSERT_NE(InsererEnregistrement(UniteEleve, 9, e), 0u);

  TImageEssai l(296);
  // Offsets count from the start of the file record. A text takes a length byte and then its
  // characters, so the 25 letter name at 4 fills the bytes up to 29 and the first name starts at
  // 30.
  l.U32(0, 9).Texte(4, std::string(25, 'N')).Texte(30, "Anne Marie").Texte(56, "1234567890123").Double(72, 38000);
  l.U8(88, 1).U32(100, 50).U8(108, 2).U32(116, 51).U8(124, 3).Double(128, 45000).Double(136, 45300);
  l.U32(148, 60).U32(152, 52).U32(156, 70);
  for (int i = 0; i < 8; ++i) l.U8(160 + i, static_cast<uint8_t>(0xC0 + i));
  l.U8(168, 4).U8(169, 5).U32(172, 0x0E0E0E0E).U8(176, 6).U8(177, 1).U8(178, 7).U8(179, 1);
  l.U8(184, 8).U8(185, 3).Texte(186, "CODE0001").U8(195, 2);
  EXPECT_EQ(ImageCourante(UniteEleve), l.Octets);

  TImageEssai c(176);
  // Both forms begin alike: the national number at 56 takes 1 + 13 bytes and so ends the shared
  // part at 70.
  std::memcpy(c.Octets.data(), l.Octets.data(), 70);
  // Beyond that the layouts differ: the birth date moves from 72 to 80, for example, and the class
  // and guardian idents have no place in the short form.
  c.Double(80, 38000).U8(96, 1).U32(108, 50).U8(116, 2).U32(124, 51).U8(132, 3).Double(136, 45000).Double(144, 45300);
  c.U32(152, 52).U8(156, 7).U8(157, 1).U8(164, 8).U8(165, 3).Texte(166, "CODE0001").U8(175, 2);
  std::vector<uint8_t> lCourt(176);
  VersEnregistrementFichierCourtEleve(l.Octets.data(), lCourt.data());
  EXPECT_EQ(lCourt, c.Octets);

  // Inserted after ident 9 but expected first in the section, so the full record is looked for at
  // offset t.
  ASSERT_NE(InsererEnregistrement(UniteEleve, 3, Eleve("B", "b")), 0u);
  // The flag switches the section between the two forms: two records take 592 bytes in the long
  // one and 352 in the short one.
  for (uint8_t lCourtFlag : {0, 1}) {
    FormatCourtEleve = lCourtFlag;
    const std::string s = SectionTable(UniteEleve);
    const size_t t = lCourtFlag ? 176 : 296;
    ASSERT_EQ(s.size(), UniteEleve.TailleSection(UniteEleve.Nombre()));
    ASSERT_EQ(s.size(), 2 * t);
    // The ident is stored low byte first, so the first byte alone identifies record 3.
    EXPECT_EQ(s[0], 3);
    const auto& lAttendu = lCourtFlag ? c.Octets : l.Octets;
    EXPECT_EQ(s.substr(t), std::string(lAttendu.begin(), lAttendu.end()));
  }
  // Back to the long form, since the round trip below works on 296 byte images.
  FormatCourtEleve = 0;
  std::vector<uint8_t> lRelu(E::Taille);
  UniteEleve.DepuisEnregistrementFichier(l.Octets.data(), lRelu.data());
  std::vector<uint8_t> lImage(296);
  // An equal image after reading and writing shows that both directions agree on the saved fields,
  // with linked idents turned into record numbers and back. Login and password are not in the
  // image, so this says nothing about them.
  UniteEleve.VersEnregistrementFichier(lRelu.data(), lImage.data(), 0, 1);
  EXPECT_EQ(lImage, l.Octets);

  // The text routines read the current pupil, so it has to be found again after the insertion of
  // ident 3.
  ASSERT_TRUE(UniteEleve.Trouver(9));
  std::string s;
  LoginEleve(s);
  EXPECT_EQ(s, "ANNE");
  MotDePasseEleve(s);
  EXPECT_EQ(s, "secret");
  // No value was set for this login, so the routine must replace the previous text with an empty
  // one.
  LoginENTEleve(s);
  EXPECT_EQ(s, "");
}

// Runs the name formats through a table of cases, then checks a damaged length byte and a freed
// table.
TEST_F(TablesEleves, NameFormatsAndUsualFirstName)
{
  // Format 2 cuts the first name at a space but keeps both halves of a hyphenated one. Format 9
  // gives what follows the first space, or the whole first name when there is none. Format 5 gives
  // two initials, or one with a full stop when the first name is empty. Format 10 gives an empty
  // text.
  struct Cas {
    const char *Nom, *Prenom;
    int32_t Format;
    const char* Attendu;
  } lCas[] = {
      {"Durand", "JEAN-PIERRE", 2, "Durand Jean-Pierre"},
      {"Durand", "Marie Claire", 2, "Durand Marie"},
      {"Durand", "JEAN PAUL", 3, "Jean Durand"},
      {"Durand", "Al Bert", 2, "Durand Al bert"},  // a space before position 4 stays
      {"Durand", "", 2, "Durand"},
      {"Durand", "Paul", 0, "Durand"},
      {"Durand", "Paul", 1, "Paul"},
      {"Durand", "paul", 4, "Durand P."},
      {"durand", "", 5, "D."},
      {"durand", "paul", 5, "DP"},
      {"Durand", "Paul", 6, "Durand.Paul"},
      {"Durand", "Paul", 7, "Durand_Paul"},
      {"Durand", "  Paul Andre", 8, "Paul"},
      {"Durand", "Paul Andre Luc", 9, "Andre Luc"},
      {"Durand", "Paul", 9, "Paul"},
      {"Durand", "Paul", 10, ""},
  };
  uint32_t lIdent = 0;
  for (const Cas& c : lCas) {
    // A pupil is current once inserted, which is why LibelleEleve can be called without a search.
    ASSERT_NE(InsererEnregistrement(UniteEleve, ++lIdent, Eleve(c.Nom, c.Prenom)), 0u);
    std::string s;
    LibelleEleve(c.Format, s);
    EXPECT_EQ(s, c.Attendu) << c.Prenom << " " << c.Format;
  }
  std::string s;
  // Ident 1 is the first case of the table, JEAN-PIERRE.
  ASSERT_TRUE(UniteEleve.Trouver(1));
  PrenomUsuelEleve(s);
  EXPECT_EQ(s, "Jean-Pierre");
  LibelleNomPrenomEleve(s);
  EXPECT_EQ(s, "Durand Jean-Pierre");
  // Hostile length byte: clamped to the field.
  UniteEleve.Enregistrement()[E::Nom] = 255;
  // Format 0 is the name alone, so its length shows directly how many characters were taken: 25,
  // not 255.
  LibelleEleve(0, s);
  EXPECT_EQ(s.size(), 25u);
  // With the table gone there is no current pupil, and the previous text must still be cleared.
  UniteEleve.LibererTable();
  LibelleEleve(0, s);
  EXPECT_EQ(s, "");
}

// Checks the three counters and the walk over marked pupils, including that the walk leaves the
// table where it was.
TEST_F(TablesEleves, CountsAndWalks)
{
  for (uint32_t i = 1; i <= 5; ++i) {
    // Names run against the idents: 1 is E, 2 is D, down to 5, which is A. Pupils 1 and 2 are
    // marked, so name order gives DE where ident order would give ED.
    auto e = Eleve(std::string(1, char('F' - i)), "x");
    e[E::Marque] = i <= 2;
    e[E::Historique] = i == 5;
    InsererEnregistrement(UniteEleve, i, e);
  }
  EXPECT_EQ(NombreElevesMarques(), 2u);
  EXPECT_EQ(NombreElevesHistoriques(), 1u);
  EXPECT_EQ(NombreElevesActifs(), 4u);
  std::string lVus;
  auto lNoter = [](void* d) {
    *static_cast<std::string*>(d) += UniteEleve.Texte(E::Nom, 25);
    return false;
  };
  // Pupil 4 is not marked; finding it again after the walk shows that the position was restored.
  ASSERT_TRUE(UniteEleve.Trouver(4));
  // The callback never asks to stop, so the walk answers false although it visited two pupils.
  EXPECT_FALSE(PourChaqueEleveMarque(lNoter, &lVus));
  EXPECT_EQ(lVus, "DE");  // marked first, by name
  EXPECT_EQ(UniteEleve.Ident(), 4u);
  // The field is changed directly in the record and then declared with XiModifier before counting;
  // the historical count must go from 1 to 5.
  for (uint32_t i = 1; i <= 5; ++i) {
    ASSERT_TRUE(UniteEleve.Trouver(i));
    UniteEleve.Enregistrement()[E::Historique] = 1;
    XiModifier(UniteEleve.Handle());
  }
  EXPECT_EQ(NombreElevesHistoriques(), 5u);
}

// Fills both persons of one guardian record, compares its image, then reads addresses and logins
// through a linked pupil and tries the letter recipient rules.
TEST_F(TablesEleves, GuardianImageTextsAndLetterRecipients)
{
  auto c = std::vector<uint8_t>(DispositionCivilite::Taille);
  EcrireTexte(c, DispositionCivilite::Texte, "Mme");
  const uint32_t lCivilite = InsererEnregistrement(UniteCivilite, 4, c);
  const uint32_t lSituation = InsererEnregistrement(UniteSituation, 5, {});
  std::vector<uint8_t> r(DispositionResponsable::Taille);
  // Values 1 to 16 make each of these bytes recognisable in the image.
  for (int i = 0; i < 16; ++i) r[DispositionResponsable::ValeursH + i] = static_cast<uint8_t>(i + 1);
  const std::string lLogin = CodeLogin("DUPONT.M"), lENT = CodeLogin("ENT1"), lMdp = CodeMotDePasse("mdp1");
  // The image below copies exactly 36 and 16 bytes out of these strings; with shorter codes memcpy
  // would read past their end.
  ASSERT_EQ(lLogin.size(), 36u);
  ASSERT_EQ(lMdp.size(), 16u);
  for (int32_t n = 1; n <= 2; ++n) {
    // Gives the offset of field f for person n, so one block of code fills both persons.
    auto o = [&](uint16_t f) { return DispositionResponsable::Champ(n, f); };
    EcrireTexte(r, o(P::Nom), "Dupont" + std::to_string(n));
    EcrireTexte(r, o(P::Prenom), "Marie");
    EcrireTexte(r, o(P::Adresse1), "1 rue A");
    // Person 2 gets neither a second address line nor a civility, which lets the address check
    // below show that an empty line is skipped.
    EcrireTexte(r, o(P::Adresse2), n == 1 ? "Bat B" : "");
    EcrireTexte(r, o(P::CodePostal), "75001");
    EcrireTexte(r, o(P::Ville), "Paris");
    EcrireTexte(r, o(P::EMail), "m@exemple.fr");
    EcrireU32(r, o(P::Situation), lSituation);
    EcrireU32(r, o(P::Civilite), n == 1 ? lCivilite : 0);
    r[o(P::MemeAdresse)] = 1;
    r[o(P::DrapeauM)] = 2;
    r[o(P::DestinataireCourrier)] = 1;
    EcrireTexte(r, o(P::MotDePasse), lMdp);
    EcrireTexte(r, o(P::TelFixe), "0102030405");
    EcrireTexte(r, o(P::Portable), "0612345678");
    r[o(P::AutorisationSMS)] = 1;
    r[o(P::AutorisationEMail)] = 1;
    r[o(P::DrapeauX)] = 3;
    r[o(P::Selectionne)] = 1;
    EcrireTexte(r, o(P::Login), lLogin);
    EcrireTexte(r, o(P::LoginENT), lENT);
  }
  const uint32_t lNumero = InsererEnregistrement(UniteResponsable, 9, r);
  TImageEssai im(700);
  im.U32(0, 9);
  for (int i = 0; i < 16; ++i) im.U8(4 + i, static_cast<uint8_t>(i + 1));
  for (int32_t n = 1; n <= 2; ++n) {
    // The image has a 20 byte head and then 340 bytes for each person: person 1 starts at 20,
    // person 2 at 360, and the total is 700.
    const size_t b = n == 1 ? 20 : 360;
    im.Texte(b, "Dupont" + std::to_string(n)).Texte(b + 21, "Marie").Texte(b + 47, "1 rue A");
    if (n == 1) im.Texte(b + 73, "Bat B");
    im.Texte(b + 99, "75001").Texte(b + 110, "Paris").Texte(b + 141, "m@exemple.fr").U32(b + 192, 5);
    im.U32(b + 200, n == 1 ? 4 : 0).U8(b + 204, 1).U8(b + 205, 2).U8(b + 206, 1);
    // Codes are stored as raw bytes without a length byte: 16 bytes from b + 207 end exactly where
    // the next field starts, at b + 223.
    std::memcpy(im.Octets.data() + b + 207, lMdp.data(), 16);
    im.Texte(b + 223, "0102030405").Texte(b + 244, "0612345678").U8(b + 265, 1).U8(b + 266, 1).U8(b + 267, 3);
    std::memcpy(im.Octets.data() + b + 268, lLogin.data(), 36);
    std::memcpy(im.Octets.data() + b + 304, lENT.data(), 36);
  }
  EXPECT_EQ(ImageCourante(UniteResponsable), im.Octets);
  InsererEnregistrement(UniteResponsable, 3, {});
  const std::string lSection = SectionTable(UniteResponsable);
  ASSERT_EQ(lSection.size(), UniteResponsable.TailleSection(2));
  // The empty record 3 takes the first 700 bytes, so the filled one is compared from there.
  EXPECT_EQ(lSection.substr(700), std::string(im.Octets.begin(), im.Octets.end()));
  std::vector<uint8_t> lRelu(DispositionResponsable::Taille), lImage(700);
  UniteResponsable.DepuisEnregistrementFichier(im.Octets.data(), lRelu.data());
  UniteResponsable.VersEnregistrementFichier(lRelu.data(), lImage.data(), 0, 1);
  EXPECT_EQ(lImage, im.Octets);

  // Texts through the pupil.
  InsererEnregistrement(UniteEleve, 1, Eleve("Dupont", "Luc", lNumero));
  std::string s;
  AdresseCompleteResponsableEleve(1, s);
  EXPECT_EQ(s, "1 rue A\r\nBat B\r\n75001 Paris");
  AdresseCompleteResponsableEleve(2, s);
  EXPECT_EQ(s, "1 rue A\r\n75001 Paris");
  // The postal form puts a line with civility, first name and name above the same address.
  AdressePostaleResponsableEleve(1, s);
  EXPECT_EQ(s, "Mme Marie Dupont1\r\n1 rue A\r\nBat B\r\n75001 Paris");
  LoginResponsableEleve(2, s);
  EXPECT_EQ(s, "DUPONT.M");
  MotDePasseResponsableEleve(1, s);
  EXPECT_EQ(s, "mdp1");
  LoginENTResponsableEleve(1, s);
  EXPECT_EQ(s, "ENT1");
  LibelleResponsableEleve(false, 2, true, s, false);
  EXPECT_EQ(s, "Dupont2 Marie");
  // Parks the table on record 3 and asks for a number that does not exist: the answer must be
  // empty and the position must still be 3.
  ASSERT_TRUE(UniteResponsable.Trouver(3));
  LoginResponsableDe(9999, 1, s);
  EXPECT_EQ(s, "");
  EXPECT_EQ(UniteResponsable.Ident(), 3u);
  // Two records of two persons make 4; taking off the two of the empty record 3 leaves 2.
  EXPECT_EQ(NombrePersonnesResponsablesMarquees(), 4 - 0 - 2);  // record 3 has no names

  // Letter recipients.
  struct Cas {
    // When Meme1 is 1, person 1's choice decides for both: {1, 1, 1} gives one letter, to person
    // 1, and {0, 1, 1} gives none. When it is 0 each person counts separately: {1, 0, 1} gives two
    // letters, with person 1 named as recipient, and {0, 0, 1} gives one, to person 2.
    uint8_t Dest1, Meme1, Dest2;
    int32_t Nombre, Destinataire;
  } lCas[] = {{1, 1, 1, 1, 1}, {0, 0, 1, 1, 2}, {1, 0, 1, 2, 1}, {0, 1, 1, 0, 0}};
  for (const Cas& k : lCas) {
    ASSERT_TRUE(UniteResponsable.Trouver(9));
    uint8_t* e = UniteResponsable.Enregistrement();
    e[DispositionResponsable::Champ(1, P::DestinataireCourrier)] = k.Dest1;
    e[DispositionResponsable::Champ(1, P::MemeAdresse)] = k.Meme1;
    e[DispositionResponsable::Champ(2, P::DestinataireCourrier)] = k.Dest2;
    XiModifier(e);
    EXPECT_EQ(NombreDestinatairesCourrierEleve(), k.Nombre);
    EXPECT_EQ(DestinataireCourrierResponsableEleve(), k.Destinataire);
  }
  ASSERT_TRUE(UniteResponsable.Trouver(9));
  // Both persons have the same mobile number. The question makes sense for person 2; person 1 does
  // not count as sharing with himself.
  EXPECT_TRUE(PortablePartageAvecResponsable1(2));
  EXPECT_FALSE(PortablePartageAvecResponsable1(1));
}

// Four pupils cover the possible situations: a bad number with consent, a good number with
// consent, no consent at all, and no guardian record. The same facts are then counted over a set
// of pupils.
TEST_F(TablesEleves, SmsReachOfGuardians)
{
  std::vector<uint8_t> a(DispositionResponsable::Taille), b(DispositionResponsable::Taille), c(DispositionResponsable::Taille);
  Personne(a, 1, 1, "061234567");   // nine characters: not valid
  Personne(a, 2, 0, "0612345678");  // valid but refuses SMS
  Personne(b, 1, 1, "0612345678");
  Personne(b, 2, 1, "");
  Personne(c, 1, 0, "");
  const uint32_t ra = InsererEnregistrement(UniteResponsable, 1, a), rb = InsererEnregistrement(UniteResponsable, 2, b),
                 rc = InsererEnregistrement(UniteResponsable, 3, c);
  const uint32_t ea = InsererEnregistrement(UniteEleve, 1, Eleve("A", "", ra));
  const uint32_t eb = InsererEnregistrement(UniteEleve, 2, Eleve("B", "", rb));
  const uint32_t ec = InsererEnregistrement(UniteEleve, 3, Eleve("C", "", rc));
  const uint32_t ed = InsererEnregistrement(UniteEleve, 4, Eleve("D", "", 0));
  // An empty number with consent counts as invalid. Pupil 2 therefore has two consenting persons,
  // one valid and one invalid, while pupil 1 has one consenting person and no valid number because
  // the good one belongs to the person who refuses.
  struct Cas {
    uint32_t Ident;
    int32_t Autorisant, Valides, Invalides;
    bool Aucun;
  } lCas[] = {{1, 1, 0, 1, false}, {2, 2, 1, 1, false}, {3, 0, 0, 0, true}, {4, 0, 0, 0, true}};
  for (const Cas& k : lCas) {
    ASSERT_TRUE(UniteEleve.Trouver(k.Ident));
    EXPECT_EQ(NombreResponsablesAutorisantSMSEleve(), k.Autorisant) << k.Ident;
    EXPECT_EQ(NombreResponsablesSMSEleve(), k.Valides) << k.Ident;
    EXPECT_EQ(NombreResponsablesPortableInvalideEleve(), k.Invalides) << k.Ident;
    EXPECT_EQ(AucunResponsableSMSEleve(), k.Aucun) << k.Ident;
  }
  TypeLongSet l;
  LongSetInitialiser(l);
  // The set holds record numbers as returned by the insertions, not idents.
  for (uint32_t n : {ea, eb, ec, ed}) LongSetAjouter(n, l);
  ASSERT_TRUE(UniteEleve.Trouver(3));
  // Pupil B is counted as reachable and also among those with an invalid number, so the three
  // totals add up to 5 for four pupils. C and D are the two without an SMS guardian.
  EXPECT_EQ(NombreElevesJoignablesParSMS(l), 1);
  EXPECT_EQ(NombreElevesSansResponsableSMS(l), 2);
  EXPECT_EQ(NombreElevesPortableInvalide(l), 2);
  // Counting goes through other pupils but must leave the table on the one found before.
  EXPECT_EQ(UniteEleve.Ident(), 3u);
  // Ends what LongSetInitialiser began; the set is not used after this.
  LongSetLiberer(l);

  // Two pupils sharing one record: both sheets in record order.
  InsererEnregistrement(UniteEleve, 5, Eleve("E", "eve", rb));
  // Pupils 2 and 5 point to the same guardian record, so starting from either one the text must
  // cover both.
  ASSERT_TRUE(UniteEleve.Trouver(2));
  std::string s;
  TexteConnexionElevesDuResponsableEleve(1, s);
  // No login or password was set, so the labels stand with nothing after them. B has no first
  // name, and no space is left behind the name.
  EXPECT_EQ(s, "B\r\n Identifiant : \r\n Mot de passe : \r\n E eve\r\n Identifiant : \r\n Mot de passe : \r\n ");
}

// Needs no tables, as the routines work on the text alone.
TEST(NumerosTelephone, ValidityAndPairs)
{
  // The cases fit ten characters that read as a non-zero whole number within 32 bits. Leading
  // spaces, a minus sign and a 0x prefix pass, an inner space does not, and 9912345678 is refused
  // although it has ten digits, being above 4294967295.
  struct Cas {
    const char* Numero;
    bool Valide;
  } lValides[] = {{"0612345678", true}, {"061234567", false}, {"0000000000", false}, {"06 2345678", false},
                  {"9912345678", false}, {"  61234567", true}, {"0x1234ABCD", true}, {"-612345678", true}, {"", false}};
  for (const Cas& c : lValides) EXPECT_EQ(NumeroTelephoneValide(c.Numero), c.Valide) << c.Numero;
  // Separators are dropped and the digits grouped again in pairs, so five ways of writing a number
  // end in the same text.
  for (const char* n : {"06 12 34 56 78", "06-12-34-56-78", "0612345678", "06.12.34.56.78", "06/12\\34 56.78"}) {
    std::string s;
    FormaterNumeroTelephone(n, s);
    EXPECT_EQ(s, "06 12 34 56 78") << n;
  }
  // Starts with a character in it, so the empty result shows that the output is cleared.
  std::string s = "x";
  FormaterNumeroTelephone("", s);
  EXPECT_EQ(s, "");
  FormaterNumeroTelephone("12345", s);
  // An odd number of digits leaves the last one alone in its group.
  EXPECT_EQ(s, "12 34 5");
  FormaterNumeroTelephone("1234567890123456789012", s);  // cut at 20
  // The input has 22 digits; cut at 20 they make ten pairs, and the final 12 is lost.
  EXPECT_EQ(s, "12 34 56 78 90 12 34 56 78 90");
}

// Covers a contact's image, the search by contact number within the current pupil, and what is
// written once the pupil is deleted.
TEST_F(TablesEleves, ContactsImageAndSearch)
{
  namespace T = DispositionTelephoneEleve;
  const uint32_t lEleve = InsererEnregistrement(UniteEleve, 77, Eleve("A", "b"));
  std::vector<uint8_t> t(T::Taille);
  EcrireU32(t, T::Eleve, lEleve);
  EcrireU32(t, T::Numero, 1);
  // 45 characters and the length byte take the bytes from 12 to 57, so the next field starts at
  // 58.
  EcrireTexte(t, T::Nom, std::string(45, 'n'));
  EcrireTexte(t, T::TelPersonnel, "0102030405");
  EcrireTexte(t, T::TelTravail, "0607080910");
  t[T::SMSPersonnel] = 1;
  t[T::SMSTravail] = 1;
  InsererEnregistrement(UniteTelephoneEleve, 9, t);
  // The record holds the pupil's record number, but the image must show his ident, 77, at offset
  // 4.
  const auto im = TImageEssai(104).U32(0, 9).U32(4, 77).U32(8, 1).Texte(12, std::string(45, 'n')).Texte(58, "0102030405")
                      .Texte(79, "0607080910").U8(100, 1).U8(101, 1).Octets;
  EXPECT_EQ(ImageCourante(UniteTelephoneEleve), im);
  InsererEnregistrement(UniteTelephoneEleve, 3, {});
  const std::string s = SectionTable(UniteTelephoneEleve);
  ASSERT_EQ(s.size(), UniteTelephoneEleve.TailleSection(2));
  EXPECT_EQ(s.substr(104), std::string(im.begin(), im.end()));
  ASSERT_TRUE(UniteEleve.Trouver(77));
  // The search uses the current pupil and leaves the contact table on the contact it finds, here
  // ident 9.
  EXPECT_TRUE(TrouverTelephoneEleve(1));
  EXPECT_EQ(UniteTelephoneEleve.Ident(), 9u);
  EXPECT_FALSE(TrouverTelephoneEleve(2));
  // The pupil deleted: its contacts are written with pupil ident 0.
  XiSupprimer(UniteEleve.Handle());
  ASSERT_TRUE(UniteTelephoneEleve.Trouver(9));
  // This byte held 77 while the pupil existed.
  EXPECT_EQ(ImageCourante(UniteTelephoneEleve)[4], 0);
}

// Goes from a company to the master linked to it and on to his pupils, checking images, what is
// shown to a connected teacher, and SMS counts.
TEST_F(TablesEleves, MastersAndCompanies)
{
  namespace M = DispositionMaitreDeStage;
  namespace EN = DispositionEntreprise;
  std::vector<uint8_t> en(EN::Taille);
  EcrireTexte(en, EN::Nom, "Societe");
  EcrireTexte(en, EN::Adresse1, "2 rue B");
  EcrireTexte(en, EN::Adresse2, "ZI");
  EcrireTexte(en, EN::CodePostal, "69000");
  EcrireTexte(en, EN::Ville, "Lyon");
  const uint32_t lEntreprise = InsererEnregistrement(UniteEntreprise, 8, en);
  // Names and address lines take 51 bytes each, hence 4, 55, 106 and 157; the postal code takes
  // 11, which puts the town at 168.
  const auto imEn = TImageEssai(200).U32(0, 8).Texte(4, "Societe").Texte(55, "2 rue B").Texte(106, "ZI").Texte(157, "69000")
                        .Texte(168, "Lyon").Octets;
  EXPECT_EQ(ImageCourante(UniteEntreprise), imEn);

  const std::string lLogin = CodeLogin("MAITRE1"), lMdp = CodeMotDePasse("pw");
  std::vector<uint8_t> m(M::Taille);
  EcrireTexte(m, M::Nom, "Leroy");
  EcrireTexte(m, M::Prenom, "Paul");
  EcrireTexte(m, M::EMail, "p@x.fr");
  m[M::DrapeauR] = 3;
  EcrireTexte(m, M::TelFixe, "0102030405");
  EcrireTexte(m, M::Portable, "");
  m[M::AutorisationSMS] = 1;
  EcrireU32(m, M::Entreprise, lEntreprise);
  m[M::DrapeauP] = 1;
  m[M::DrapeauQ] = 2;
  m[M::Selectionne] = 1;
  EcrireTexte(m, M::Login, lLogin);
  EcrireTexte(m, M::MotDePasse, lMdp);
  const uint32_t lMaitre = InsererEnregistrement(UniteMaitreDeStage, 9, m);
  TImageEssai im(216);
  im.U32(0, 9).Texte(4, "Leroy").Texte(25, "Paul").Texte(56, "p@x.fr").Texte(107, "0102030405").U8(149, 1).U32(152, 8);
  im.U8(160, 2).U8(161, 1).U8(162, 3);
  // As with guardians, the codes are raw bytes without a length. The password ends at 178 and the
  // login starts at 180, so byte 179 stays out of both.
  std::memcpy(im.Octets.data() + 163, lMdp.data(), 16);
  std::memcpy(im.Octets.data() + 180, lLogin.data(), 36);
  EXPECT_EQ(ImageCourante(UniteMaitreDeStage), im.Octets);
  InsererEnregistrement(UniteMaitreDeStage, 3, {});
  const std::string s = SectionTable(UniteMaitreDeStage);
  ASSERT_EQ(s.size(), UniteMaitreDeStage.TailleSection(2));
  EXPECT_EQ(s.substr(216), std::string(im.Octets.begin(), im.Octets.end()));

  ASSERT_TRUE(UniteMaitreDeStage.Trouver(9));
  std::string t;
  MotDePasseAffichableMaitreDeStage(t);
  EXPECT_EQ(t, "pw");
  LoginAffichableMaitreDeStage(t);
  EXPECT_EQ(t, "MAITRE1");
  // With a teacher connected the password is replaced by asterisks, while the login becomes an
  // empty text.
  ProfesseurConnecte = 2;
  MotDePasseAffichableMaitreDeStage(t);
  EXPECT_EQ(t, "*****");
  LoginAffichableMaitreDeStage(t);
  EXPECT_EQ(t, "");
  // Back to 0, so that the next check depends on the record's own masking flag alone.
  ProfesseurConnecte = 0;
  UniteMaitreDeStage.Enregistrement()[M::MotDePasseMasque] = 1;
  MotDePasseAffichableMaitreDeStage(t);
  EXPECT_EQ(t, "*****");

  // SMS counts: accepting with an empty mobile counts as invalid and as without mobile.
  std::vector<uint8_t> m2(M::Taille), m3(M::Taille);
  EcrireTexte(m2, M::Portable, "0612345678");
  m2[M::AutorisationSMS] = 1;
  EcrireTexte(m3, M::Portable, "0612345678");
  // Three masters: the first consents without a number, n2 consents with a good one, and n3 has a
  // good one but no consent. That gives one valid, one invalid, and two without a usable mobile,
  // the first and n3.
  const uint32_t n2 = InsererEnregistrement(UniteMaitreDeStage, 10, m2), n3 = InsererEnregistrement(UniteMaitreDeStage, 11, m3);
  TypeLongSet l;
  LongSetInitialiser(l);
  for (uint32_t n : {lMaitre, n2, n3}) LongSetAjouter(n, l);
  EXPECT_EQ(NombreMaitresDeStageAvecPortableValide(l), 1);
  EXPECT_EQ(NombreMaitresDeStageSansPortable(l), 2);
  EXPECT_EQ(NombreMaitresDeStagePortableInvalide(l), 1);
  // This count takes no set and covers the whole table, where ident 9 alone was selected.
  EXPECT_EQ(NombreMaitresDeStageMarques(), 1);
  LongSetLiberer(l);

  // Pupils of the master, and companies by record.
  auto e1 = Eleve("Alpha", "ANNE"), e2 = Eleve("Beta", "");
  EcrireU32(e1, DispositionEleve::MaitreDeStage, lMaitre);
  EcrireU32(e2, DispositionEleve::MaitreDeStage, lMaitre);
  InsererEnregistrement(UniteEleve, 1, e1);
  InsererEnregistrement(UniteEleve, 2, e2);
  ASSERT_TRUE(UniteMaitreDeStage.Trouver(9));
  LibelleElevesDeMaitreDeStage(t);
  EXPECT_EQ(t, "Alpha Anne, Beta");
  // Takes a record number, so the caller does not have to position the company table first.
  NomEntrepriseDe(lEntreprise, t);
  EXPECT_EQ(t, "Societe");
  ASSERT_TRUE(UniteEntreprise.Trouver(8));
  // The number kept in lEntreprise outlives the company. Asking for its town must give an empty
  // text and leave the table on the newly inserted company 12.
  XiSupprimer(UniteEntreprise.Handle());
  InsererEnregistrement(UniteEntreprise, 12, {});
  VilleEntrepriseDe(lEntreprise, t);
  EXPECT_EQ(t, "");
  EXPECT_EQ(UniteEntreprise.Ident(), 12u);
}

// Calls the routines with no table created and expects neutral answers: false, zero or an empty
// text. It does not use the fixture, which would create the tables.
TEST(TablesPersonnesVides, EveryRoutineIsSafeWithoutTables)
{
  TCaptureLien lien(false);
  // Frees the tables first, so the result does not depend on what ran before.
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteEleve, &UniteResponsable, &UniteTelephoneEleve,
                                                            &UniteMaitreDeStage, &UniteEntreprise, &UniteClasse,
                                                            &UniteProfesseur, &UniteCivilite}) {
    EXPECT_EQ(u->Nombre(), 0u);
    EXPECT_EQ(SectionTable(*u), "");
    EXPECT_FALSE(u->Trouver(1));
    EXPECT_EQ(u->Texte(8, 20), "");
  }
  // Not empty at the start, so the first text routine has to clear it; the later ones then show
  // that they add nothing.
  std::string s = "x";
  // Would end a walk with true at its first call, so a walk that answers false has not called it.
  auto lRappel = [](void*) { return true; };
  EXPECT_FALSE(PourChaqueEleve(lRappel, nullptr));
  EXPECT_FALSE(PourChaqueEleveMarque(lRappel, nullptr));
  EXPECT_FALSE(PourChaqueEleveDeResponsable(lRappel, nullptr));
  EXPECT_FALSE(PourChaqueEleveDeMaitreDeStage(lRappel, nullptr));
  EXPECT_FALSE(PourChaqueResponsable(lRappel, nullptr));
  EXPECT_FALSE(PourChaqueClasseDeProfesseurPrincipal(lRappel, nullptr));
  EXPECT_EQ(NombreElevesHistoriques(), 0u);
  EXPECT_EQ(NombreElevesMarques(), 0u);
  EXPECT_EQ(NombreResponsablesSMSEleve(), 0);
  EXPECT_EQ(NombreDestinatairesCourrierEleve(), 0);
  EXPECT_EQ(NombrePersonnesResponsablesMarquees(), 0);
  EXPECT_EQ(NombreMaitresDeStageMarques(), 0);
  EXPECT_FALSE(TrouverTelephoneEleve(1));
  TexteConnexionElevesDuResponsableEleve(1, s);
  EXPECT_EQ(s, "");
  LoginEleve(s);
  EXPECT_EQ(s, "");
  LoginResponsableDe(1, 1, s);
  EXPECT_EQ(s, "");
  MotDePasseAffichableMaitreDeStage(s);
  EXPECT_EQ(s, "");
  NomEntrepriseDe(1, s);
  EXPECT_EQ(s, "");
  CiviliteMaitreDeStage(s);
  EXPECT_EQ(s, "");
  // Unlike the other counts here, this one answers -1 and not 0 when there is nothing to count.
  EXPECT_EQ(NombreClassesAvantMarquees(), -1);
  EXPECT_FALSE(AllerAProfilDeProfesseur(1));
}
