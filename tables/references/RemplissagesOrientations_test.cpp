// The receiving-establishment popup (kind 40) as the unit list registers it:
// establishments put in out of name order, linked to two orientations, a
// speciality and a speciality-option pair, one teaching an LV1; the popup
// prepared and its rows read back in the list's order.
#include "tables/references/RemplissagesOrientations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/testsupport/RemplirTable.h"
#include "ui/EcnSelection.h"

namespace RemplissagesOrientations_test_detail {
struct LigneOrientations {
  int32_t Numero, Ordre;
  bool Choix, Element, Visible;
  friend bool operator==(const LigneOrientations&, const LigneOrientations&) = default;
};
std::ostream& operator<<(std::ostream& o, const LigneOrientations& l) {
  return o << "{" << l.Numero << ", " << l.Ordre << ", " << l.Choix << l.Element << l.Visible << "}";
}

// Every row in the list's order, hidden ones last.
std::vector<LigneOrientations> Lignes() {
  std::vector<LigneOrientations> r;
  for (int32_t i = 1; PositionnerLigneSelection(i); ++i) {
    const TypeLigneSelection& t = *TableSelection;
    EXPECT_EQ(t.Genre, 40);
    EXPECT_EQ(t.Marque, 0);
    r.push_back({t.Numero, t.Ordre, t.Choix != 0, t.Element != 0, t.Visible != 0});
  }
  return r;
}

class PopupEtablissementsAccueil : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    for (TUniteTable* u : {&UniteOrientation, &UniteSpecialite, &UniteOption, &UniteLV1, &UniteEtablissementAccueil,
                           &UniteRelationSpecialiteOption, &UniteRelationOptionEtablissementAccueil,
                           &UniteRelationEtablissementAccueilLV1, &UniteRelationSpecialiteEtablissementAccueil,
                           &UniteRelationOrientationEtablissementAccueil})
      u->CreerTable();
    // Record numbers 1 to 5, by name: ALPHA 3, BRAVO 4, CHARLIE 2, DELTA 5, ZETA 1.
    uint32_t lIdent = 100;
    for (const char* n : {"ZETA", "CHARLIE", "ALPHA", "BRAVO", "DELTA"}) {
      std::vector<uint8_t> e(DispositionEtablissementAccueil::Taille, 0);
      EcrireTexte(e, DispositionEtablissementAccueil::Nom, n);
      EcrireTexte(e, DispositionEtablissementAccueil::Code, std::to_string(++lIdent));
      InsererEnregistrement(UniteEtablissementAccueil, lIdent, e);
    }
    Generale = InsererEnregistrement(UniteOrientation, 1, {});
    Pro = InsererEnregistrement(UniteOrientation, 2, {});
    Sciences = InsererEnregistrement(UniteSpecialite, 1, {});
    Latin = InsererEnregistrement(UniteOption, 1, {});
    Musique = InsererEnregistrement(UniteOption, 2, {});
    Anglais = InsererEnregistrement(UniteLV1, 1, {});
    Lier(UniteRelationSpecialiteOption, Sciences, Latin);
    Paire = Lier(UniteRelationSpecialiteOption, Sciences, Musique);
    for (uint32_t e : {2u, 3u, 4u, 5u}) Lier(UniteRelationOrientationEtablissementAccueil, Generale, e);
    Lier(UniteRelationOrientationEtablissementAccueil, Pro, 1);
    for (uint32_t e : {2u, 3u, 5u}) Lier(UniteRelationSpecialiteEtablissementAccueil, Sciences, e);
    for (uint32_t e : {3u, 5u}) Lier(UniteRelationOptionEtablissementAccueil, Paire, e);
    Lier(UniteRelationEtablissementAccueilLV1, 3, Anglais);
    Lier(UniteRelationEtablissementAccueilLV1, 1, Anglais);
    // The current orientation, no current speciality nor option.
    UniteOrientation.AllerA(Generale);
    UniteSpecialite.AllerA(0);
    UniteOption.AllerA(0);
  }
  void TearDown() override { LibererSelection(); }
  static uint32_t Lier(TUniteTable& u, uint32_t aPremier, uint32_t aSecond) {
    static uint32_t lIdent = 1000;
    std::vector<uint8_t> e(DispositionRelationOrientations::Taille, 0);
    EcrireU32(e, DispositionRelationOrientations::Premier, aPremier);
    EcrireU32(e, DispositionRelationOrientations::Second, aSecond);
    return InsererEnregistrement(u, ++lIdent, e);
  }
  uint32_t Generale = 0, Pro = 0, Sciences = 0, Latin = 0, Musique = 0, Anglais = 0, Paire = 0;
};
}  // namespace RemplissagesOrientations_test_detail

using namespace RemplissagesOrientations_test_detail;

TEST_F(PopupEtablissementsAccueil, ListsTheOrientationsEstablishmentsThatOfferTheSpecialityAndOption) {
  struct Cas {
    const char* Quoi;
    uint32_t Specialite, Option;
    std::vector<LigneOrientations> Lignes;
  };
  const LigneOrientations Vide{0, 0, true, true, true};
  const std::vector<Cas> lCas = {
      // ZETA belongs to the other orientation.
      {"neither",
       0,
       0,
       {Vide,
        {3, 1, false, true, true},
        {4, 2, false, true, true},
        {2, 3, false, true, true},
        {5, 4, false, true, true}}},
      {"speciality",
       Sciences,
       0,
       {Vide, {3, 1, false, true, true}, {2, 3, false, true, true}, {5, 4, false, true, true}}},
      {"pair", Sciences, Musique, {Vide, {3, 1, false, true, true}, {5, 4, false, true, true}}},
      // A pair no establishment offers, or an option without speciality: none matches.
      {"pair offered nowhere", Sciences, Latin, {Vide}},
      {"option alone", 0, Musique, {Vide}},
  };
  for (const Cas& c : lCas) {
    UniteSpecialite.AllerA(c.Specialite);
    UniteOption.AllerA(c.Option);
    UniteRelationSpecialiteOption.AllerA(1);
    PreparerSelection(40, 0, false, false);
    EXPECT_EQ(Lignes(), c.Lignes) << c.Quoi;
    EXPECT_EQ(NombreLignesVisibles(), static_cast<int32_t>(c.Lignes.size())) << c.Quoi;
    // The caller's current records stay.
    EXPECT_EQ(UniteRelationSpecialiteOption.NumeroCourant(), 1u) << c.Quoi;
    EXPECT_EQ(UniteSpecialite.NumeroCourant(), c.Specialite) << c.Quoi;
    EXPECT_EQ(UniteOrientation.NumeroCourant(), Generale) << c.Quoi;
  }
  // The reserved first establishment (ZETA, of the other orientation) only with the empty choice.
  UniteSpecialite.AllerA(0);
  UniteOption.AllerA(0);
  UniteOrientation.AllerA(Pro);
  PreparerSelection(40, 0, false, false);
  EXPECT_EQ(Lignes(), std::vector<LigneOrientations>{Vide});
  PreparerSelection(40, 0, true, false);
  EXPECT_EQ(Lignes(), (std::vector<LigneOrientations>{Vide, {1, 5, false, true, true}}));
}

TEST_F(PopupEtablissementsAccueil, TheLV1FilterShowsOnlyTheEstablishmentsTeachingTheEntrysLV1) {
  OptionsGenreSelection[40][1] = 1;
  // No subject list gives this program an LV1: with the filter on, only the empty choice shows.
  PreparerSelection(40, 0, false, false);
  EXPECT_EQ(NombreLignesVisibles(), 1);
  const std::vector<LigneOrientations> lSansLV1 = {{0, 0, true, true, true},
                                       {3, 1, false, true, false},
                                       {4, 2, false, true, false},
                                       {2, 3, false, true, false},
                                       {5, 4, false, true, false}};
  EXPECT_EQ(Lignes(), lSansLV1);
  // An entry whose LV1 is known: the establishments teaching it.
  PreparerSelection(0, 0, false, false);
  RemplirEtablissementsAccueil(Anglais);
  EXPECT_EQ(NombreLignesVisibles(), 2);
  ASSERT_TRUE(PositionnerLigneSelection(2));
  EXPECT_EQ(TableSelection->Numero, 3);
  // Filter off: every establishment, whatever the LV1.
  OptionsGenreSelection[40][1] = 0;
  PreparerSelection(0, 0, false, false);
  RemplirEtablissementsAccueil(Anglais);
  EXPECT_EQ(NombreLignesVisibles(), 5);
}

TEST_F(PopupEtablissementsAccueil, TypingANameSelectsItsRow) {
  PreparerSelection(40, 0, true, false);
  ASSERT_TRUE(FicheSelection()->Recherche);
  struct Cas {
    std::string Texte;
    int32_t LigneOrientations;
  };
  // Rows: the empty choice, ALPHA, BRAVO, CHARLIE, DELTA. ZETA is not listed; past
  // the last name nothing is found: the record count.
  for (const Cas& c : std::vector<Cas>{{"B", 3}, {"AL", 2}, {"CHARLIEX", 5}, {"Z", 5}, {"ZZ", 5}, {"", 2}})
    EXPECT_EQ(FicheSelection()->Recherche(c.Texte), c.LigneOrientations) << c.Texte;
}
