// The period popups as the unit list registers them: the periods of a
// service's class (19, 43), a service's period relations (20) and the periods
// in which a service is active (21), rows read back in the list's order with
// their flags; a closed period of kind 19 clicked in the shown popup.
#include "tables/enseignement/RemplissagesPeriodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tables/enseignement/EssaiRelations.h"
#include "tables/grille/RemplissagesSelection.h"
#include "ui/EcnSelection.h"

using namespace EssaiRelations;

namespace RemplissagesPeriodes_test_detail {
struct LignePeriodes {
  int32_t Numero;
  bool Choix, Element;
  uint8_t Valeur, Genre;
  bool operator==(const LignePeriodes&) const = default;
};
void PrintTo(const LignePeriodes& l, std::ostream* os) {
  *os << "{" << l.Numero << (l.Choix ? " choix" : "") << (l.Element ? " element" : "") << " valeur " << int{l.Valeur}
      << " genre " << int{l.Genre} << "}";
}

// The shown rows in list order; their Ordre must grow with it.
std::vector<LignePeriodes> Lignes() {
  std::vector<LignePeriodes> r;
  int32_t lOrdre = -1;
  for (int32_t i = 1; i <= NombreLignesVisibles(); ++i) {
    if (!PositionnerLigneSelection(i)) break;
    const TypeLigneSelection& t = *TableSelection;
    EXPECT_TRUE(t.Visible);
    EXPECT_FALSE(t.Marque);
    EXPECT_LE(t.Hauteur, 1);
    EXPECT_GT(t.Ordre, lOrdre) << "row " << i;
    lOrdre = t.Ordre;
    r.push_back({t.Numero, t.Choix != 0, t.Element != 0, t.Valeur, t.Genre});
  }
  return r;
}

class RemplissagesPeriodesTest : public TRelationsTest {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    TRelationsTest::SetUp();
    // The school's own periods (kind 0): those flagged whole-year come first
    // in index 3 (by name); the walk stops at STAGE, so VOYAGE is not listed.
    ASSERT_TRUE(UnitePeriode.AllerA(7));
    uint8_t* e = UnitePeriode.Enregistrement();
    e[DispositionPeriode::Nom] = 6;
    std::memcpy(e + DispositionPeriode::Nom + 1, "PROJET", 6);
    e[DispositionPeriode::AnneeEntiere] = 1;
    XiModifier(e);
    for (auto [lNom, lDrapeau] : {std::pair{"OPTION", 1}, {"STAGE", 0}, {"VOYAGE", 1}}) {
      std::vector<uint8_t> p(DispositionPeriode::Taille, 0);
      EcrireTexte(p, DispositionPeriode::Nom, lNom);
      p[DispositionPeriode::AnneeEntiere] = static_cast<uint8_t>(lDrapeau);
      InsererEnregistrement(UnitePeriode, 20 + UnitePeriode.Nombre(), p);
    }
    S = Service(400, 1, Matiere, Profs[0], Classe1, 0);   // trimesters
    S2 = Service(420, 1, Matiere, Profs[1], Classe2, 0);  // semesters
    SG = Service(410, 1, Matiere, Profs[0], 0, Groupe);   // a group's, no class
    RelationService(50, S, 2, [](std::vector<uint8_t>& r) { r[PS::Active] = 0; });
    RelationService(51, S2, 4, [](std::vector<uint8_t>& r) { r[PS::Active] = 0; });
    RelationClasse(60, Classe1, 3, 1);  // grades closed
    RelationClasse(61, Classe1, 8, 1);
    RelationClasse(62, Classe2, 5, 1);
  }
  void TearDown() override {
    ContexteSelectionEleves = {};
    ReinitialiserSelectionServices();
    LibererSelection();
    TRelationsTest::TearDown();
  }
  void Preparer(uint8_t aGenre, uint32_t aService, bool aVide = false) {
    if (aService != 0) {
      ASSERT_TRUE(UniteService.AllerA(aService));
    }
    PreparerSelection(aGenre, 0, aVide, false);
  }
  uint32_t S = 0, S2 = 0, SG = 0;
};
}  // namespace RemplissagesPeriodes_test_detail

using namespace RemplissagesPeriodes_test_detail;

TEST_F(RemplissagesPeriodesTest, ClassPeriodsByKindThenOwnPeriodsOpenOnesAreItems) {
  // Eleve is in Classe1 all year; in the group from the tenth day.
  std::vector<uint8_t> m(DispositionRelationGroupeEleve::Taille, 0);
  EcrireU32(m, DispositionRelationGroupeEleve::Groupe, Groupe);
  EcrireU32(m, DispositionRelationGroupeEleve::Eleve, Eleve);
  EcrireDouble(m, DispositionRelationGroupeEleve::Debut, DebutAnnee + 10);
  EcrireDouble(m, DispositionRelationGroupeEleve::Fin, DebutAnnee + 363);
  InsererEnregistrement(UniteRelationGroupeEleve, 700, m);
  ASSERT_TRUE(UniteGroupe.AllerA(Groupe));
  ContexteSelectionEleves = {DebutAnnee + 20, DebutAnnee + 30};

  struct Cas {
    uint8_t Genre;
    uint32_t Service;
    bool Vide;
    std::vector<LignePeriodes> Attendu;
  };
  const LignePeriodes Vide19{0, true, true, 0, 19};
  auto P = [](int32_t n, bool aElement) { return LignePeriodes{n, true, aElement, 0, 13}; };
  const std::vector<Cas> lCas = {
      // Trimesters: 2 inactive for the service, 3 and OPTION closed for the class.
      {19, S, false, {P(1, true), P(2, false), P(3, false), P(8, false), P(7, true)}},
      {19, S, true, {Vide19, P(1, true), P(2, false), P(3, false), P(8, false), P(7, true)}},
      // Semesters: S2 is inactive in the first, the second is closed for the class.
      {19, S2, false, {P(4, false), P(5, false), P(8, true), P(7, true)}},
      // A group's service has no class: nothing.
      {19, SG, false, {}},
      {19, SG, true, {}},
      // Kind 43 takes the class of the group's first pupil at the context date.
      {43, SG, false, {P(1, true), P(2, true), P(3, false), P(8, false), P(7, true)}},
      {43, SG, true, {{0, true, true, 0, 43}, P(1, true), P(2, true), P(3, false), P(8, false), P(7, true)}},
      // ... but the service's own class first.
      {43, S2, false, {P(4, false), P(5, false), P(8, true), P(7, true)}},
  };
  for (const Cas& c : lCas) {
    Preparer(c.Genre, c.Service, c.Vide);
    EXPECT_EQ(Lignes(), c.Attendu) << "kind " << int{c.Genre} << " service " << c.Service
                                   << (c.Vide ? " with" : " without") << " the empty choice";
  }
  // Before the pupil joins the group, kind 43 finds no class.
  ContexteSelectionEleves = {DebutAnnee + 1, DebutAnnee + 5};
  Preparer(43, SG);
  EXPECT_EQ(Lignes(), std::vector<LignePeriodes>{});
}

TEST_F(RemplissagesPeriodesTest, PeriodKindsSearchNothingAfterAKindThatSearches) {
  UniteNiveau.AllerA(Niveau1);
  PreparerSelection(1, 0, false, false);
  ASSERT_TRUE(FicheSelection()->Recherche);
  for (uint8_t g : {19, 20, 21, 43}) {
    Preparer(g, S);
    EXPECT_FALSE(FicheSelection()->Recherche) << "kind " << int{g};
    PreparerSelection(1, 0, false, false);
  }
}

TEST_F(RemplissagesPeriodesTest, ServiceRelationsFlaggedAndApplyingToTheService) {
  // In ident order (index 3): 30 (period 7), 31 (none), 32 (period 4), 33 (period 1), 34 (period 3).
  auto lRelation = [&](uint32_t aIdent, uint32_t aPeriode, uint8_t aDrapeau, uint32_t aValeur, uint32_t aService = 0) {
    return RelationService(aIdent, aService ? aService : S, aPeriode, [=](std::vector<uint8_t>& r) {
      r[PS::DrapeauLibre] = aDrapeau;
      std::memcpy(r.data() + PS::ValeurLibre, &aValeur, 4);
    });
  };
  const uint32_t R1 = lRelation(33, 1, 1, 3);
  lRelation(32, 4, 1, 9);  // a semester: not a period of a trimester class's service
  const uint32_t R7 = lRelation(30, 7, 1, 0x105);
  lRelation(31, 0, 1, 9);                          // without period
  lRelation(34, 3, 0, 9);                          // flag not set
  const uint32_t R5 = lRelation(29, 5, 1, 9, S2);  // of another service
  lRelation(36, 1, 1, 9, S2);                      // a trimester: not a period of S2's semestrial class
  Preparer(20, S);
  EXPECT_EQ(Lignes(), (std::vector<LignePeriodes>{{static_cast<int32_t>(R7), false, true, 5, 20},
                                          {static_cast<int32_t>(R1), false, true, 3, 20}}));
  Preparer(20, S2);
  EXPECT_EQ(Lignes(), (std::vector<LignePeriodes>{{static_cast<int32_t>(R5), false, true, 9, 20}}));
}

TEST_F(RemplissagesPeriodesTest, ActivePeriodsOfTheServiceValuedByEverySelectedService) {
  // No selection: every period's value is set.
  Preparer(21, S);
  std::vector<LignePeriodes> lAttendu;
  for (int32_t p : {1, 3, 4, 5, 6, 7, 8, 9, 10}) {
    const bool lConcerne = p <= 3 || p >= 7;  // trimesters and the school's own periods
    lAttendu.push_back({p, false, lConcerne, 1, 21});
  }
  EXPECT_EQ(Lignes(), lAttendu);
  // S and S2 selected: S2 is inactive in the first semester.
  LongSetAjouter(S, SelectionServices.Services);
  LongSetAjouter(S2, SelectionServices.Services);
  Preparer(21, S);
  lAttendu[2].Valeur = 0;
  EXPECT_EQ(Lignes(), lAttendu);
  ASSERT_TRUE(UnitePeriode.AllerA(4));
  EXPECT_FALSE(TousServicesActifsPeriode());
  ASSERT_TRUE(UnitePeriode.AllerA(5));
  EXPECT_TRUE(TousServicesActifsPeriode());
  // S2's list leaves its first semester out.
  Preparer(21, S2);
  std::vector<int32_t> lNumeros;
  for (const LignePeriodes& l : Lignes()) lNumeros.push_back(l.Numero);
  EXPECT_EQ(lNumeros, (std::vector<int32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
}

TEST_F(RemplissagesPeriodesTest, AClosedPeriodIsShownButCannotBeValidated) {
  Preparer(19, S);
  ASSERT_EQ(NombreLignesVisibles(), 5);
  // One column: the period, greyed when it cannot be chosen.
  TKalSortedStringList* lListe = FicheSelection()->ListeSelection;
  lListe->SupprimerColonnes();
  lListe->AjouterColonne(
      "1", 160, nullptr, nullptr,
      [](TKalCustomList*, int, int Row, TRect& R, TListKalDrawState) {
        if (!PositionnerLigneSelection(Row + 1)) return;
        std::string t = "P" + std::to_string(TableSelection->Numero);
        UnitePeriode.EmpilerPosition();
        if (UnitePeriode.AllerA(static_cast<uint32_t>(TableSelection->Numero)))
          t += " " + UnitePeriode.Texte(DispositionPeriode::Nom, 20);
        UnitePeriode.DepilerPosition();
        TCanvas& C = FicheSelection()->ListeSelection->Liste()->Canvas();
        C.Font.Color = TableSelection->Element ? clBlack : clGray;
        C.TextRect(R, R.Left + 2, R.Top + 2, t);
      },
      nullptr, "");
  bool lFermee = true, lOuverte = false, lInactive = true;
  CrochetSelectionAffichee = [&](TFicheSelection* f) {
    TKalStringList* l = f->ListeSelection->Liste();
    auto lClic = [&](int r) {
      const TRect c = l->RectangleCellule(0, r);
      const TPoint o = l->OrigineDansFiche();
      f->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
    };
    lClic(2);  // the third trimester: grades closed for the class
    lFermee = f->BoutonValider->Enabled();
    SauverPngSiDemande(f, "selection_periodes_fermee");
    lClic(1);  // the second: the service is not active in it
    lInactive = f->BoutonValider->Enabled();
    lClic(0);
    lOuverte = f->BoutonValider->Enabled();
    const TPoint o = f->BoutonValider->OrigineDansFiche();
    f->InjecterClic(o.X + f->BoutonValider->Width() / 2, o.Y + f->BoutonValider->Height() / 2);
    if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
  };
  const int32_t r = ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false);
  CrochetSelectionAffichee = nullptr;
  EXPECT_FALSE(lFermee);
  EXPECT_FALSE(lInactive);
  EXPECT_TRUE(lOuverte);
  ASSERT_EQ(r, mrOk);
  ASSERT_TRUE(PositionnerLigneSelection(FicheSelection()->ListeSelection->GetLigneSelectionnee(1)));
  EXPECT_EQ(TableSelection->Numero, 1);
}
