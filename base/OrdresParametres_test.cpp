/*
 * Checks the orders that change the general parameters, from both ends. Byte images are built by
 * hand and passed through Aiguiller, as if pushed, and the tests then read the parameters, the
 * globals and the marks counted by the capture link. The Modifier functions are also called
 * directly: with true the change is applied in place, with false on a connected link it becomes a
 * captured request and the local value stays as it was. The tests start from the reset of
 * InitialiserParametresGeneraux under a fixed clock, so the expected old values are the ones that
 * reset writes.
 */
#include "base/OrdresParametres.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/ColonnesListes.h"
#include "base/GrilleHoraire.h"
#include "base/ParametresGeneraux.h"
#include "link/CodeTraitement.h"
#include "tables/enseignement/Cours.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/testsupport/CaptureLien.h"

namespace OrdresParametres_test_detail {
// Takes ints so that plain literals can be listed without narrowing errors; a value keeps its low
// 8 bits.
std::vector<uint8_t> Octets(std::initializer_list<int> aValeurs)
{
  std::vector<uint8_t> v;
  for (int x : aValeurs) v.push_back(static_cast<uint8_t>(x));
  return v;
}

// Copies the raw bytes of the value to the front of a zeroed buffer. aTaille must be at least
// sizeof(T), because the copy is sizeof(T) long whatever the buffer's size. A larger size leaves
// zeros behind the value: Image(D, 16) holds the date in bytes 0 to 7 and leaves bytes 8 to 15
// free for an index.
template <class T>
std::vector<uint8_t> Image(T aValeur, size_t aTaille = sizeof(T))
{
  std::vector<uint8_t> v(aTaille, 0);
  std::memcpy(v.data(), &aValeur, sizeof(T));
  return v;
}

// Builds a length-prefixed text: byte 0 is the length, the characters follow and zeros fill the
// rest. Texte("Paris", 31) gives 5, the five letters and 25 zeros. The characters are cut at
// aTaille - 1 but the length byte is not, so a text too long for the buffer announces more than it
// holds. aTaille must be at least 1.
std::vector<uint8_t> Texte(const std::string& aTexte, size_t aTaille)
{
  std::vector<uint8_t> v(aTaille, 0);
  v[0] = static_cast<uint8_t>(aTexte.size());
  std::memcpy(v.data() + 1, aTexte.data(), std::min(aTexte.size(), aTaille - 1));
  return v;
}

// The relay's dispatcher, by family.
bool Aiguiller(uint32_t aCode, const std::vector<uint8_t>& aDonnees, uint32_t aValeur = 0)
{
  const uint32_t d = static_cast<uint32_t>(aDonnees.size());
  // The mask drops the top four bits and the order number in the low 16, so 0x80060012 is routed
  // as family 0x60000. A family without a case is reported as not done.
  switch (aCode & 0x0FFF0000u) {
    // The one family that receives aValeur; it carries the entry number of the import suspension
    // slots.
    case 0x10000: return AppliquerOrdreParametre(aCode, aValeur, aDonnees.data(), d);
    case 0x20000: return AppliquerOrdreInfosEtablissement(aCode, aDonnees.data(), d);
    case 0x40000: return AppliquerOrdreLibellesHeures(aCode, aDonnees.data(), d);
    case 0x50000: return AppliquerOrdreDimensionsGrille(aCode, aDonnees.data(), d);
    case 0x60000: return AppliquerOrdreParametreDivers(aCode, aDonnees.data(), d);
    default: return false;
  }
}

// The link is a member, so it is constructed before SetUp runs and is in place during the reset.
class OrdresParametresTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The clock must be fixed before the reset, which derives the first day of the school year and
    // the current week from Date().
    DefinirHorloge([] { return EncodeDate(2025, 10, 6) + 0.5; });
    InitialiserParametresGeneraux();
  }
  void TearDown() override { DefinirHorloge(nullptr); }
  TCaptureLien lien{true};  // connected: pushed orders still apply here
};
}  // namespace OrdresParametres_test_detail

using namespace OrdresParametres_test_detail;

// Each value sent differs from the one the reset left, since an unchanged value would not mark the
// base and the final count would fall short.
TEST_F(OrdresParametresTest, PushedOrdersChangeTheParametersAndMarkTheBase)
{
  TypeParametresBase& p = Parametres();
  lien.Connecte = false;
  const TDateTime D = EncodeDate(2026, 2, 2);
  // A dated table entry travels as the 8-byte date followed by its index at byte 8, here entry 3.
  std::vector<uint8_t> lTableau = Image(D, 16);
  lTableau[8] = 3;
  // Here the value comes first as four bytes, with the index in byte 4: -7 goes to entry 4.
  std::vector<uint8_t> lChoix = Image<int32_t>(-7, 8);
  lChoix[4] = 4;
  // A slot image is 24 bytes, with the active flag at byte 0 and the start at byte 8; the last
  // eight bytes stay zero.
  std::vector<uint8_t> lCreneau(24, 0);
  lCreneau[0] = 1;
  std::memcpy(lCreneau.data() + 8, &D, 8);

  EXPECT_TRUE(Aiguiller(CM_MODIFIER_PREMIEREDATE, Image(D)));
  EXPECT_EQ(p.PremiereDate, D);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_TABLEAUDATE, lTableau));
  EXPECT_EQ(p.TableauDate[3], D);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_CHOIXPARNOTATION, lChoix));
  EXPECT_EQ(p.ChoixParNotation[4], -7);
  // Entry numbers of the slots count from 1 in the order, so number 2 lands in array index 1.
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT, lCreneau, 2));
  EXPECT_EQ(p.CreneauxSuspensionImport[1].Actif, 1);
  EXPECT_EQ(p.CreneauxSuspensionImport[1].De, D);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_PREMIERJOURDELASEMAINE, Image<int32_t>(1)));
  EXPECT_EQ(PremierJourDeLaSemaine, 1);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_ANNEESCOLAIRE, Texte("2031-2032", 13)));
  EXPECT_EQ(p.AnneeScolaire.Texte(), "2031-2032");
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_VILLEETABLISSEMENT, Texte("Paris", 31)));
  EXPECT_EQ(p.VilleEtablissement.Texte(), "Paris");
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_ECARTCORVIXBAS, Image<int32_t>(9)));
  EXPECT_EQ(EcartCorvixBas, 9);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_BREVETAPP, Octets({1})));
  EXPECT_EQ(BrevetApp, 1);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_PARAMETRE_RELEVE, Octets({1, 2, 3, 4, 5, 6})));
  EXPECT_EQ(ParametreReleve[5], 6);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_HEURESPARJOUR, Image<int32_t>(11)));
  EXPECT_EQ(p.HeuresParJour, 11);
  // Eleven orders were applied, one mark for each, and applying them sent nothing back to the
  // server.
  EXPECT_EQ(lien.Marques, 11);
  EXPECT_TRUE(lien.Requetes.empty());
}

TEST_F(OrdresParametresTest, UnchangedValuesUnknownCodesAndShortImagesChangeNothing)
{
  lien.Connecte = false;
  // A value equal to the one held is reported as done, yet it does not mark the base.
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_NOMETABLISSEMENT, Texte("TARVELLE SOFT", 256)));
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_AFFICHERMOYENNEGENERALE, Octets({1})));
  EXPECT_EQ(lien.Marques, 0);

  EXPECT_FALSE(Aiguiller(0x80060012, Image<int32_t>(3)));  // CM_MODIFIER_DUREE_RETARD_DEFAUT
  EXPECT_FALSE(Aiguiller(0x80010013, Image<int32_t>(3)));
  // The size of the image must match the parameter's: 200 bytes are refused even though the text
  // itself would fit.
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_NOMETABLISSEMENT, Texte("X", 200)));  // 256 bytes expected
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_LIBELLESHEUREDEBUT, std::vector<uint8_t>(3487, 0)));
  EXPECT_EQ(DureeRetardDefaut, 5);
  EXPECT_EQ(Parametres().NomEtablissement.Texte(), "TARVELLE SOFT");

  // Indexes and entry numbers out of range write nothing and are not done.
  const TDateTime lAvant = Parametres().TableauDate[4];
  std::vector<uint8_t> lTableau = Image(123.0, 16);
  // The table has five dates, so index 5 is the first one past its end; the last entry is compared
  // to show that it was left alone.
  lTableau[8] = 5;
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_TABLEAUDATE, lTableau));
  EXPECT_EQ(Parametres().TableauDate[4], lAvant);
  // The images are filled with 1, so a write into the first slot would show up as Actif equal to
  // 1. Numbers 3 and 0 lie just outside the two slots.
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT, std::vector<uint8_t>(24, 1), 3));
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT, std::vector<uint8_t>(24, 1), 0));
  EXPECT_EQ(Parametres().CreneauxSuspensionImport[0].Actif, 0);
  EXPECT_EQ(lien.Marques, 0);
}

TEST_F(OrdresParametresTest, TextsAreCutAndHostileLengthBytesRefused)
{
  lien.Connecte = false;
  const std::string lAvant = Parametres().CPEtablissement.Texte();
  std::vector<uint8_t> lCP = Texte("75001", 11);
  // The field holds 10 characters. A length byte of 250 refuses the whole order and keeps the old
  // text, whereas 10, the largest length that fits, is accepted with the zero bytes behind "75001"
  // counted in.
  lCP[0] = 250;
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_CPETABLISSEMENT, lCP));
  EXPECT_EQ(Parametres().CPEtablissement.Texte(), lAvant);
  lCP[0] = 10;
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_CPETABLISSEMENT, lCP));
  EXPECT_EQ(Parametres().CPEtablissement.Longueur(), 10u);
  // A text given directly is cut to the field instead of being refused: 15 characters become 10
  // here, and 45 become 30 below.
  EXPECT_TRUE(ModifierCPEtablissement("123456789012345", true));
  EXPECT_EQ(Parametres().CPEtablissement.Texte(), "1234567890");
  EXPECT_TRUE(ModifierDepartementEtablissement(std::string(45, 'D'), true));
  EXPECT_EQ(Parametres().DepartementEtablissement.Longueur(), 30u);
}

// On a connected link, false as the last argument sends the change and leaves the local value and
// the marks alone.
TEST_F(OrdresParametresTest, LocalChangesGoToTheServerWithTheirImages)
{
  // The text is cut before it is sent, so the server receives 10 characters and the matching
  // length byte, not 13.
  EXPECT_TRUE(ModifierCPEtablissement("0123456789ABC", false));
  EXPECT_TRUE(ModifierTableauDate(2, false, 45000.5));
  // The reset leaves this slot inactive but with hours from 1/3 to 1/2, so zero hours are a real
  // change and the request goes out.
  EXPECT_TRUE(ModifierCreneauxSuspensionImport(std::vector<uint8_t>(24, 0).data() /*inactive, 0-0*/, 1, false));
  EXPECT_FALSE(ModifierPremierJourDeLaSemaine(2, false));  // unchanged: nothing sent
  EXPECT_FALSE(ModifierPlacesParJour(0, false));           // refused
  ASSERT_EQ(lien.Requetes.size(), 3u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_MODIFIER_CPETABLISSEMENT);
  EXPECT_EQ(lien.Requetes[0].Donnees, Texte("0123456789", 11));
  std::vector<uint8_t> lTableau = Image(45000.5, 16);
  lTableau[8] = 2;
  EXPECT_EQ(lien.Requetes[1].Donnees, lTableau);
  EXPECT_EQ(lien.Requetes[2].Valeur, 1u);
  EXPECT_EQ(lien.Requetes[2].Donnees.size(), 24u);
  EXPECT_FALSE(lien.Requetes[0].Attente);
  // The local copy keeps its old value; the sender does not apply its own change when it sends it.
  EXPECT_NE(Parametres().CPEtablissement.Texte(), "0123456789");
  EXPECT_EQ(lien.Marques, 0);
  // The server's answer becomes the result of the call: with an answer of 0 the change is reported
  // as not done.
  lien.Reponse = 0;
  EXPECT_FALSE(ModifierVilleEtablissement("Lyon", false));
}

// Closing a half-day deletes the courses over it, only when the grid is frozen.
TEST_F(OrdresParametresTest, AClosedHalfDayOfAFrozenGridDeletesTheCoursesOverIt)
{
  lien.Connecte = false;
  CreerTableCours();
  // Only the place and the duration matter here; the other bytes of the course record stay zero.
  auto lCours = [](uint32_t aIdent, uint32_t aPlace, uint32_t aDuree) {
    std::vector<uint8_t> e(DispositionCours::Taille, 0);
    EcrireU32(e, DispositionCours::Place, aPlace);
    EcrireU32(e, DispositionCours::Duree, aDuree);
    InsererEnregistrement(UniteCours, aIdent, e);
  };
  // With 20 places a day and the half-day at 10, Wednesday covers places 40 to 59 and its
  // afternoon starts at 50. This course takes 48 to 51 and so crosses the limit; the next one
  // takes 40 to 49 and ends just before it.
  lCours(1, 48, 4);   // Wednesday, morning into afternoon
  lCours(2, 40, 10);  // Wednesday morning
  lCours(3, 60, 2);   // Thursday
  std::vector<uint8_t> lDemiJournees(Parametres().DemiJourneesOuvertes.begin(),
                                     Parametres().DemiJourneesOuvertes.end());
  // Two entries a day from Monday, morning then afternoon: day 2 gives index 5.
  lDemiJournees[2 * 2 + 1] = 0;  // Wednesday afternoon
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_DJETABLISSEMENT, lDemiJournees));
  EXPECT_EQ(lien.Marques, 1);
  EXPECT_EQ(NombreCours(), 3u) << "a grid that is not frozen keeps its courses";

  ModifierGeleParametreGrille(1, true);
  // Opens every other half-day, so the Wednesday afternoon is the only closed one that could cost
  // a course.
  std::fill(lDemiJournees.begin(), lDemiJournees.end(), 1);
  lDemiJournees[2 * 2 + 1] = 0;
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_DJETABLISSEMENT, lDemiJournees));
  EXPECT_EQ(NombreCours(), 2u);
  EXPECT_FALSE(TrouverCours(1));
  EXPECT_TRUE(TrouverCours(2));
  EXPECT_TRUE(TrouverCours(3));
  // The course table outlives the fixture's reset, so the test releases it itself.
  LibererTableCours();
}

TEST_F(OrdresParametresTest, PlacesPerDayIsBoundedAndResizesTheHourLabels)
{
  lien.Connecte = false;
  // Refused values leave both dimensions at the 20 and 2 of the reset and the base unmarked.
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_PLACESPARJOUR, Image<int32_t>(0)));
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_PLACESPARJOUR, Image<int32_t>(145)));
  EXPECT_FALSE(Aiguiller(CM_MODIFIER_PLACESPARHEURE, Image<int32_t>(-1)));
  EXPECT_EQ(Parametres().PlacesParJour, 20);
  EXPECT_EQ(Parametres().PlacesParHeure, 2);
  EXPECT_EQ(lien.Marques, 0);

  EXPECT_TRUE(Aiguiller(CM_MODIFIER_PLACESPARJOUR, Image<int32_t>(24)));
  // The labels run from index 0 to the number of places, so 24 places need 25 entries. At 30
  // minutes a place, label 24 is 12 hours after the first one: 8h00 becomes 20h00.
  EXPECT_EQ(Parametres().LibellesHeuresDebut.size(), 25u);
  EXPECT_EQ(Parametres().LibellesHeuresFin.size(), 25u);
  EXPECT_EQ(LibelleHeure(24), "20h00");
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_PLACESPARJOUR, Image<int32_t>(4)));
  EXPECT_EQ(Parametres().LibellesHeuresDebut.size(), 5u);
  EXPECT_EQ(LibelleHeure(4), "10h00");
}

// A pushed letter type keeps the ident sent while its table is not held here (the relay's case).
TEST_F(OrdresParametresTest, PushedLetterTypeKeptAsSentWhenItsTableIsNotHeld)
{
  lien.Connecte = false;
  // A starting value different from the ones pushed below proves that 12 and then 0 were really
  // written.
  Parametres().LettreTypeAbsenceDeMotifInconnu = 77;
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU, Image<uint32_t>(12)));
  EXPECT_EQ(Parametres().LettreTypeAbsenceDeMotifInconnu, 12u);
  EXPECT_TRUE(Aiguiller(CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU, Image<uint32_t>(0)));
  EXPECT_EQ(Parametres().LettreTypeAbsenceDeMotifInconnu, 0u);
}

// An ident with no matching type is refused locally. Sending it as 0 would clear the parameter on
// the server, as 0 stands for no letter.
TEST_F(OrdresParametresTest, ALetterTypeThatIsNotThereIsNotSentAsNone) {
  EXPECT_FALSE(ModifierLettreTypeAbsenceDeMotifInconnu(99, false));
  EXPECT_FALSE(ModifierSMSTypeRetardDeMotifInconnu(99, false));
  EXPECT_TRUE(lien.Requetes.empty());
  // The reset leaves 0, so another value is needed for the explicit 0 below to be a change and to
  // be sent as four zero bytes.
  Parametres().LettreTypeAbsenceDeMotifInconnu = 77;
  EXPECT_TRUE(ModifierLettreTypeAbsenceDeMotifInconnu(0, false));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>(4, 0));
}

// The link is connected, but true applies the option here and lets the column follow at once.
TEST_F(OrdresParametresTest, StreamColumnFollowsTheOptionUnlessTeacherOneIsConnected)
{
  // The stream column of the classes list, as the list-column unit set it.
  auto lOptions = [] {
    for (const TypeColonneListe& c : ColonnesDeListe(7))
      if (c.NomColonne.Texte() == "ColClasseFiliere") return c.Options & 3;
    return -1;
  };
  const int lAvant = lOptions();
  ASSERT_GE(lAvant, 0);
  EXPECT_EQ(ProfesseurConnecte, 0);  // the start-up values of the teachers unit
  ProfesseurConnecte = 2;
  ModifierActiviteFiliere(1, true);
  EXPECT_EQ(lOptions(), 3);
  ProfesseurConnecte = 1;
  ModifierActiviteFiliere(0, true);
  EXPECT_EQ(lOptions(), 0);
  // Switching the option on again does not bring the column back, because the connected teacher is
  // still number 1.
  ModifierActiviteFiliere(1, true);
  EXPECT_EQ(lOptions(), 0) << "hidden while teacher 1 is connected";
  // Puts the two low bits back as they were found before the test ends.
  DefinirOptionsColonne(7, "ColClasseFiliere", false, 3);
  DefinirOptionsColonne(7, "ColClasseFiliere", true, static_cast<uint8_t>(lAvant));
  // The reset also clears the connected teacher, which this test left at 1.
  InitialiserParametresGeneraux();
  EXPECT_EQ(ProfesseurConnecte, 0);
  EXPECT_TRUE(AucunProfesseurConnecte);
}
