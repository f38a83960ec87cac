// The lesson-log popups as the unit list registers them: the current entry's
// homework (kind 52) marked by the current document's links, its mark toggled
// by a click in the popup; the courses of the entry's teacher over its weeks
// (kind 53) kept by the kind's options. Records are put in out of index order.
#include "tables/documents/RemplissagesCahier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/documents/CahierDeTexte.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/EnregistrementsEssai.h"
#include "tables/testsupport/RemplirTable.h"
#include "ui/EcnSelection.h"

namespace RemplissagesCahier_test_detail {
struct LigneCahier {
  int32_t Numero, Ordre;
  bool Choix, Element, Marque;
  friend bool operator==(const LigneCahier&, const LigneCahier&) = default;
};
std::ostream& operator<<(std::ostream& o, const LigneCahier& l) {
  return o << "{" << l.Numero << ", " << l.Ordre << ", " << l.Choix << l.Element << l.Marque << "}";
}

// The shown rows, in the list's order.
std::vector<LigneCahier> Lignes(uint8_t aGenre) {
  std::vector<LigneCahier> r;
  for (int32_t i = 1; i <= NombreLignesVisibles(); ++i) {
    if (!PositionnerLigneSelection(i)) break;
    const TypeLigneSelection& t = *TableSelection;
    EXPECT_EQ(t.Genre, aGenre);
    EXPECT_TRUE(t.Visible);
    r.push_back({t.Numero, t.Ordre, t.Choix != 0, t.Element != 0, t.Marque != 0});
  }
  return r;
}
std::vector<int32_t> Numeros() {
  std::vector<int32_t> r;
  for (int32_t i = 1; i <= NombreLignesVisibles() && PositionnerLigneSelection(i); ++i)
    r.push_back(TableSelection->Numero);
  return r;
}

class PopupsCahierDeTexte : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteCahierDeTexte, &UniteTravailAFaire,
                                                              &UniteDocumentJoint, &UniteRelationDocumentJointTAF})
      u->CreerTable();
  }
  void TearDown() override {
    CrochetSelectionAffichee = nullptr;
    LibererSelection();
  }
  uint32_t Entree(uint32_t aIdent, uint32_t aCours, std::initializer_list<uint32_t> aSemaines) {
    std::vector<uint8_t> e(DispositionCahierDeTexte::Taille, 0);
    EcrireU32(e, DispositionCahierDeTexte::Cours, aCours);
    for (uint32_t w : aSemaines) e[DispositionCahierDeTexte::Semaines + w / 8] |= static_cast<uint8_t>(1u << (w % 8));
    return InsererEnregistrement(UniteCahierDeTexte, aIdent, e);
  }
  uint32_t Travail(uint32_t aIdent, uint32_t aEntree, uint32_t aValeur) {
    std::vector<uint8_t> e(DispositionTravailAFaire::Taille, 0);
    EcrireU32(e, DispositionTravailAFaire::CahierDeTexte, aEntree);
    EcrireU32(e, DispositionTravailAFaire::Valeur1, aValeur);
    return InsererEnregistrement(UniteTravailAFaire, aIdent, e);
  }
  uint32_t Relation(uint32_t aIdent, uint32_t aDocument, uint32_t aTravail, uint32_t aEntree) {
    namespace R = DispositionRelationDocumentJointTAF;
    std::vector<uint8_t> e(R::Taille, 0);
    EcrireU32(e, R::Document, aDocument);
    EcrireU32(e, R::TravailAFaire, aTravail);
    EcrireU32(e, R::CahierDeTexte, aEntree);
    return InsererEnregistrement(UniteRelationDocumentJointTAF, aIdent, e);
  }
};

// Homework of two entries; index 2 orders them by their first value.
class PopupTravaux : public PopupsCahierDeTexte {
 protected:
  void SetUp() override {
    PopupsCahierDeTexte::SetUp();
    E1 = Entree(11, 0, {});
    E2 = Entree(12, 0, {});
    T1 = Travail(21, E1, 40);
    T2 = Travail(22, E2, 10);
    T3 = Travail(23, E1, 30);
    T4 = Travail(24, E1, 20);
    Document = InsererEnregistrement(UniteDocumentJoint, 31, {});
    Autre = InsererEnregistrement(UniteDocumentJoint, 32, {});
    Relation(41, Document, T3, 0);
    Relation(42, Document, 0, E1);
    Relation(43, Autre, T1, 0);
    UniteCahierDeTexte.AllerA(E1);
    UniteDocumentJoint.AllerA(Document);
  }
  uint32_t E1 = 0, E2 = 0, T1 = 0, T2 = 0, T3 = 0, T4 = 0, Document = 0, Autre = 0;
};
}  // namespace RemplissagesCahier_test_detail

using namespace RemplissagesCahier_test_detail;

TEST_F(PopupTravaux, ListsTheEntrysHomeworkMarkedByTheCurrentDocument) {
  auto T = [](uint32_t n, int32_t o, bool m) { return LigneCahier{static_cast<int32_t>(n), o, false, true, m}; };
  PreparerSelection(52, 0, true, false);
  // The empty choice stands for the entry, to which the document is attached too.
  EXPECT_EQ(Lignes(52),
            (std::vector<LigneCahier>{{0, 0, true, true, true}, T(T4, 2, false), T(T3, 3, true), T(T1, 4, false)}));
  PreparerSelection(52, 0, false, false);
  EXPECT_EQ(Lignes(52), (std::vector<LigneCahier>{T(T4, 2, false), T(T3, 3, true), T(T1, 4, false)}));
  // Without a current document nothing is marked; without an entry only the empty choice.
  UniteDocumentJoint.AllerA(0);
  PreparerSelection(52, 0, true, false);
  EXPECT_EQ(Lignes(52),
            (std::vector<LigneCahier>{{0, 0, true, true, false}, T(T4, 2, false), T(T3, 3, false), T(T1, 4, false)}));
  UniteCahierDeTexte.AllerA(0);
  PreparerSelection(52, 0, true, false);
  EXPECT_EQ(Lignes(52), (std::vector<LigneCahier>{{0, 0, true, true, false}}));
}

TEST_F(PopupTravaux, AClickTogglesTheRowsMarkAndLeavesNothingSelected) {
  PreparerSelection(52, 0, true, false);
  TFicheSelection* f = FicheSelection();
  std::vector<std::vector<bool>> lMarques;
  std::vector<int> lSelectionnes;
  std::vector<bool> lValider;
  CrochetSelectionAffichee = [&](TFicheSelection* g) {
    TKalStringList* l = g->ListeSelection->Liste();
    const TPoint o = l->OrigineDansFiche();
    for (int lRang : {1, 2, 1}) {  // T4, T3, T4 again
      const TRect c = l->RectangleCellule(0, lRang);
      g->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
      std::vector<bool> m;
      for (int32_t i = 1; PositionnerLigneSelection(i); ++i) m.push_back(TableSelection->Marque != 0);
      lMarques.push_back(m);
      lSelectionnes.push_back(g->ListeSelection->GetNombreSelectionnes());
      lValider.push_back(g->BoutonValider->Enabled());
    }
    SauverPngSiDemande(g, "selection_travaux");
    g->InjecterTouche(VK_ESCAPE);
  };
  EXPECT_EQ(ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false), mrCancel);
  const std::vector<std::vector<bool>> lAttendu = {
      {true, true, true, false}, {true, true, false, false}, {true, false, false, false}};
  EXPECT_EQ(lMarques, lAttendu);
  EXPECT_EQ(lSelectionnes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(lValider, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(f->Visible());
}

// A calendar of 4 places a day (2 in the morning), Monday to Friday, from
// Monday 1 September 2025 (week 1); open week place = open-day ordinal x 4 + slot.
namespace RemplissagesCahier_test_detail {
class PopupCours : public PopupsCahierDeTexte {
 protected:
  void SetUp() override {
    PopupsCahierDeTexte::SetUp();
    TypeParametresBase& p = Parametres();
    p.PlacesParJour = 4;
    p.PlaceDemiJournee = 2;
    p.JoursParSemaine = 5;
    p.PlacesParSemaine = 20;
    p.PlacesParSemaineComplete = 28;
    p.JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
    p.DemiJourneesOuvertes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    p.PremiereDate = EncodeDate(2025, 9, 1);
    PremierJourDeLaSemaine = 2;
    DebutPremiereSemaine[0] = EncodeDate(2025, 9, 1);
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteCours, &UniteProfesseur, &UniteMatiere})
      u->CreerTable();
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    Autre = InsererEnregistrement(UniteProfesseur, 71, {});
    Maths = InsererEnregistrement(UniteMatiere, 30, {});
    Anglais = InsererEnregistrement(UniteMatiere, 31, {});
    // Index 2 orders by class, group, place: c4 E c6 c1 c3 c7 (class A), c5 (A, group), c2 (B).
    C1 = Cours(1, Prof, Maths, A, 0, 3, {2});       // Monday, same class
    C2 = Cours(2, Prof, Maths, B, 0, 2, {2});       // Monday, another class
    C3 = Cours(3, Prof, Maths, A, 0, 4, {2});       // Tuesday, same class
    C4 = Cours(4, Prof, Anglais, A, 0, 0, {2});     // Monday, same class, another subject
    C5 = Cours(5, Prof, Maths, A, Groupe, 2, {2});  // Monday, a group of the class
    C6 = Cours(6, Autre, Maths, A, 0, 2, {2});      // another teacher
    C7 = Cours(7, Prof, Maths, A, 0, 5, {3});       // outside the entry's weeks
    E = Cours(8, Prof, Maths, A, 0, 1, {1, 2, 3});  // the entry's course, Monday
    UniteCahierDeTexte.AllerA(Entree(11, E, {2}));
    UniteProfesseur.AllerA(Autre);
    UniteMatiere.AllerA(Anglais);
  }
  static uint32_t Cours(uint32_t aIdent, uint32_t aProf, uint32_t aMatiere, uint32_t aClasse, uint32_t aGroupe,
                        uint32_t aPlace, std::initializer_list<uint32_t> aSemaines) {
    return InsererCoursEssai(aIdent, aProf, aMatiere, aClasse, aGroupe, aPlace, aSemaines);
  }
  static constexpr uint32_t A = 7, B = 8, Groupe = 9;
  uint32_t Prof = 0, Autre = 0, Maths = 0, Anglais = 0, C1 = 0, C2 = 0, C3 = 0, C4 = 0, C5 = 0, C6 = 0, C7 = 0, E = 0;
};
}  // namespace RemplissagesCahier_test_detail

TEST_F(PopupCours, TheOptionsKeepTheEntrysClassDayAndSubject) {
  struct Cas {
    bool ToutesClasses, TousJours, ToutesMatieres;
    std::vector<uint32_t> Cours;
  };
  const std::vector<Cas> lCas = {
      // Neither option: the courses of the entry's class on the entry's day.
      {false, false, false, {E, C1}},        {false, true, false, {E, C1, C3}},
      {true, false, false, {E, C1, C5, C2}}, {true, true, false, {E, C1, C3, C5, C2}},
      {false, false, true, {C4, E, C1}},     {true, true, true, {C4, E, C1, C3, C5, C2}},
  };
  for (const Cas& c : lCas) {
    OptionsGenreSelection[53][1] = c.ToutesClasses;
    OptionsGenreSelection[53][5] = c.TousJours;
    OptionsGenreSelection[53][7] = c.ToutesMatieres;
    PreparerSelection(53, 0, false, false);
    std::vector<LigneCahier> lAttendu;
    for (uint32_t n : c.Cours) {
      UniteCours.AllerA(n);
      lAttendu.push_back(
          {static_cast<int32_t>(n), static_cast<int32_t>(XiPosition(UniteCours.Handle(), 2)), false, true, false});
    }
    EXPECT_EQ(Lignes(53), lAttendu) << c.ToutesClasses << c.TousJours << c.ToutesMatieres;
    // The caller's teacher and subject stay current.
    EXPECT_EQ(UniteProfesseur.NumeroCourant(), Autre);
    EXPECT_EQ(UniteMatiere.NumeroCourant(), Anglais);
  }
  // The boxes of the popup set the options.
  TFicheSelection* f = FicheSelection();
  f->CheckBoxExtrait->SetChecked(false);
  f->CheckBoxTousLesProfs->SetChecked(false);
  f->CheckBoxToutesLesMatieres->SetChecked(false);
  f->OptionsDepuisCases();
  PreparerSelection(53, 0, true, false);
  EXPECT_EQ(Numeros(), (std::vector<int32_t>{0, static_cast<int32_t>(E), static_cast<int32_t>(C1)}));
}

TEST_F(PopupCours, WithoutAnEntryOrItsWeeksOnlyTheEmptyChoice) {
  OptionsGenreSelection[53][1] = OptionsGenreSelection[53][5] = OptionsGenreSelection[53][7] = 1;
  UniteCahierDeTexte.AllerA(Entree(12, E, {}));
  PreparerSelection(53, 0, true, false);
  EXPECT_EQ(Numeros(), (std::vector<int32_t>{0}));
  UniteCahierDeTexte.AllerA(0);
  PreparerSelection(53, 0, true, false);
  EXPECT_EQ(Numeros(), (std::vector<int32_t>{0}));
  // An entry over two weeks: each course once.
  UniteCahierDeTexte.AllerA(Entree(13, E, {2, 3}));
  PreparerSelection(53, 0, false, false);
  EXPECT_EQ(Numeros().size(), 7u);
}
