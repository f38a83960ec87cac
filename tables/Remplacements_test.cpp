// Routines made of several orders, run on both roads: here, and through a
// server that refuses each of their requests in turn. A refusal at any step
// leaves the records exactly as they were, or exactly as the whole routine
// makes them: never an old record gone before what replaces it exists, never
// days held twice, never a part of the change alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "link/CodeTraitement.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/EssaiDevoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/Matieres.h"
#include "tables/testsupport/ServeurRefusant.h"

namespace Remplacements_test_detail {

// Every record of every loaded table, by table name, without its reference word.
using TEtat = std::multiset<std::pair<std::string, std::vector<uint8_t>>>;

TEtat Etat() {
  TEtat r;
  for (TUniteTable* u : UnitesTables()) {
    if (!u->Existe()) continue;
    struct C {
      TUniteTable* u;
      TEtat* r;
    } c{u, &r};
    u->PourChaque(
        1,
        [](void* d) {
          auto* c = static_cast<C*>(d);
          const uint8_t* e = c->u->Enregistrement();
          c->r->insert({c->u->Description().Nom, std::vector<uint8_t>(e + 4, e + c->u->Description().TailleMemoire)});
          return false;
        },
        &c);
  }
  return r;
}

// Tables of the records of a that b does not hold.
std::string Ecart(const TEtat& a, const TEtat& b) {
  TEtat d;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(d, d.end()));
  std::string s;
  for (const auto& [t, e] : d) s += t + " ";
  return s;
}

struct TCas {
  const char* Nom;
  std::function<void()> Preparer;
  std::function<void()> Executer;
  // The routine has a screen: a refusal that leaves things as they were is told.
  bool Ecran = false;
  // Its records change one by one, each its own change (a course, a pupil's
  // exclusion: a delete cannot be taken back): after a refusal each record
  // reads exactly as before or exactly as after.
  bool ParEnregistrement = false;
};

// Each record of e (by table and ident) reads as in aAvant or as in aApres,
// and each record of both that e lacks is one of them lacks too; "" when so.
std::string HorsAvantEtApres(const TEtat& aAvant, const TEtat& aApres, const TEtat& e) {
  using TCle = std::pair<std::string, uint32_t>;
  const auto lParCle = [](const TEtat& a) {
    std::map<TCle, std::vector<uint8_t>> r;
    for (const auto& [t, v] : a) r[{t, LireChamp32(v.data())}] = v;
    return r;
  };
  const auto lAvant = lParCle(aAvant), lApres = lParCle(aApres), lIci = lParCle(e);
  std::set<TCle> lCles;
  for (const auto* m : {&lAvant, &lApres, &lIci})
    for (const auto& [k, v] : *m) lCles.insert(k);
  std::string s;
  for (const TCle& k : lCles) {
    const auto lLire = [&](const std::map<TCle, std::vector<uint8_t>>& m) {
      const auto i = m.find(k);
      return i == m.end() ? std::optional<std::vector<uint8_t>>{} : i->second;
    };
    const auto i = lLire(lIci);
    if (i != lLire(lAvant) && i != lLire(lApres)) s += k.first + " " + std::to_string(k.second) + " ";
  }
  return s;
}

class TRemplacementsTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    TEssaiGrille::SetUp();
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteMatiere, &UniteSousMatiere, &UniteDevoir,
                                                              &UniteNoteDEleve, &UniteRelationDevoirService,
                                                              &UniteCours, &UniteActionDeSuivi, &UniteObjetDossier})
      u->CreerTable();
  }
  // The fixture laid anew, tables and settings as a test starts with them.
  void Recommencer() {
    TearDown();
    SetUp();
  }
  // A group with one main service and a pupil of class A in it over most of the year.
  void PreparerGroupe() {
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, Lundi + 364));
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Libelle, "ANGLAIS");
    Matiere = InsererEnregistrement(UniteMatiere, 30, m);
    Prof = InsererEnregistrement(UniteProfesseur, 71, {});
    Groupe = InsererEnregistrement(UniteGroupe, 90, {});
    std::vector<uint8_t> s(DispositionService::Taille, 0);
    s[DispositionService::Principal] = 1;
    EcrireU32(s, DispositionService::Matiere, Matiere);
    EcrireU32(s, DispositionService::Professeur, Prof);
    EcrireU32(s, DispositionService::Groupe, Groupe);
    ASSERT_TRUE(CreerService(s.data()));
    ServiceGroupe = UniteService.NumeroCourant();
    ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  }
  // A mark of the pupil on an assessment of the group's service; aReference names it in orders.
  void NoteDuGroupe(uint32_t aIdent, TDateTime aDate, uint32_t aReference) {
    const uint32_t lDevoir = InsererDevoirLie(aIdent, ServiceGroupe, aDate);
    std::vector<uint8_t> n(DispositionNoteDEleve::Taille, 0);
    EcrireU32(n, 0, aReference);
    EcrireU32(n, DispositionNoteDEleve::Eleve, Eleve);
    EcrireU32(n, DispositionNoteDEleve::Devoir, lDevoir);
    uint8_t* e = UniteNoteDEleve.Enregistrement();
    std::memcpy(e, n.data(), n.size());
    XiInserer(e);
  }
  // Notation periods: a first term (kind 1, number 2) and a first half-year
  // (kind 2, number 1); class B is marked by terms.
  std::pair<uint32_t, uint32_t> Periodes() {
    if (!UnitePeriode.Existe()) UnitePeriode.CreerTable();
    std::vector<uint8_t> p(DispositionPeriode::Taille, 0);
    p[DispositionPeriode::Genre] = 1;
    p[DispositionPeriode::Numero] = 2;
    const uint32_t lTrimestre = InsererEnregistrement(UnitePeriode, 201, p);
    p[DispositionPeriode::Genre] = 2;
    p[DispositionPeriode::Numero] = 1;
    const uint32_t lSemestre = InsererEnregistrement(UnitePeriode, 202, p);
    if (UniteClasse.AllerA(ClasseB)) {
      UniteClasse.Enregistrement()[DispositionClasse::GenreNotation] = 1;
      XiModifier(UniteClasse.Enregistrement());
    }
    return {lTrimestre, lSemestre};
  }
  // The group service's first class part.
  uint32_t PartDuGroupe() {
    uint32_t lPart = 0;
    UniteService.AllerA(ServiceGroupe);
    PourChaqueServiceRattache(
        [](void* d) { return *static_cast<uint32_t*>(d) = XiNumeroCourant(UniteService.Handle()), true; }, &lPart);
    return lPart;
  }
  // An exclusion of aEleve at aPlace on the topic aObjet, with a file element when aDossier.
  void ExclusionDe(uint32_t aIdent, uint32_t aEleve, int32_t aPlace, uint32_t aObjet, bool aDossier) {
    namespace P = DispositionPunition;
    std::vector<uint8_t> p(P::Taille, 0);
    EcrireU32(p, P::Eleve, aEleve);
    EcrireU32(p, P::Nature, NatureExclusion);
    EcrireU32(p, P::Objet, aObjet);
    EcrireU32(p, P::PlaceExclusion, static_cast<uint32_t>(aPlace));
    EcrireDouble(p, P::DateDemande, Lundi + 8);
    const uint32_t n = InsererEnregistrement(UnitePunition, aIdent, p);
    if (!aDossier) return;
    std::vector<uint8_t> e(DispositionElementDossier::Taille, 0);
    e[DispositionElementDossier::Genre] = GenreElementDossier::Punition;
    EcrireU32(e, DispositionElementDossier::Cible, n);
    EcrireU32(e, DispositionElementDossier::Dossier, InsererEnregistrement(UniteDossier, aIdent + 40, {}));
    InsererEnregistrement(UniteElementDossier, aIdent + 80, e);
  }
  // The exclusion nature; a topic that imposes no file (11) is returned.
  uint32_t Exclusions() {
    std::vector<uint8_t> n(DispositionNature::Taille, 0);
    n[DispositionNature::Genre] = GenrePunitionNature::Exclusion;
    NatureExclusion = InsererEnregistrement(UniteNaturePunition, 31, n);
    return Objet(11, 0);
  }
  uint32_t Objet(uint32_t aIdent, uint8_t aImpose) {
    std::vector<uint8_t> o(DispositionObjetDossier::Taille, 0);
    o[DispositionObjetDossier::DossierImpose] = aImpose;
    return InsererEnregistrement(UniteObjetDossier, aIdent, o);
  }
  uint32_t Cours(uint32_t aIdent, uint32_t aPlace, uint32_t aDuree) {
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Place, aPlace);
    EcrireU32(c, DispositionCours::Duree, aDuree);
    return InsererEnregistrement(UniteCours, aIdent, c);
  }

  // Runs the case here, then through the server with nothing refused, then
  // once for each of its requests refused.
  void Passer(const TCas& c) {
    Recommencer();
    c.Preparer();
    const TEtat lAvant = Etat();
    c.Executer();
    const TEtat lLocal = Etat();
    EXPECT_NE(lLocal, lAvant) << "the routine changes something here";

    Recommencer();
    c.Preparer();
    std::vector<TypeRequeteCapturee> lRequetes;
    {
      TServeurRefusant s;
      c.Executer();
      s.Connecte = false;
      EXPECT_TRUE(s.NonRepris.empty()) << s.NonRepris.front();
      lRequetes = s.Requetes;
    }
    const TEtat lApres = Etat();
    EXPECT_TRUE(lApres == lLocal) << "here only: " << Ecart(lLocal, lApres)
                                  << "; server only: " << Ecart(lApres, lLocal);
    EXPECT_FALSE(lRequetes.empty());
    for (size_t k = 1; k <= lRequetes.size(); ++k) {
      SCOPED_TRACE("request " + std::to_string(k) + " refused: " + NomCommande(lRequetes[k - 1].Code));
      Recommencer();
      c.Preparer();
      TServeurRefusant s;
      s.RefuserNieme = static_cast<uint32_t>(k);
      c.Executer();
      s.Connecte = false;
      EXPECT_TRUE(s.NonRepris.empty());
      const TEtat e = Etat();
      if (c.ParEnregistrement) {
        EXPECT_EQ(HorsAvantEtApres(lAvant, lApres, e), "");
        if (c.Ecran && !(e == lApres)) {
          EXPECT_FALSE(Messages().empty()) << "a change not wholly made is told";
        }
        continue;
      }
      // Exactly as before, or exactly as after.
      EXPECT_TRUE(e == lAvant || e == lApres)
          << "against before, lost: " << Ecart(lAvant, e) << " added: " << Ecart(e, lAvant)
          << "; against after, missing: " << Ecart(lApres, e) << " added: " << Ecart(e, lApres);
      if (c.Ecran && e == lAvant) {
        EXPECT_FALSE(Messages().empty()) << "a change left undone is told";
      }
    }
  }

  uint32_t Matiere = 0, Prof = 0, Groupe = 0, ServiceGroupe = 0, NatureExclusion = 0;
};

}  // namespace Remplacements_test_detail

using namespace Remplacements_test_detail;

TEST_F(TRemplacementsTest, ARefusalAtAnyStepLosesNothing) {
  const int32_t lDebut = PlaceAn(2, 0, 0), lFin = PlaceAn(2, 4, 3);
  uint32_t lDevoir = 0, lSousMatiere = 0, lObjet = 0;
  // Absences with a follow-up and a file element that must follow them.
  const auto lAbsenceSuivie = [&](uint32_t aIdent, int32_t aDebut, int32_t aFin, uint32_t aMotif = 0) {
    const uint32_t n = Absence(aIdent, Eleve, aMotif ? aMotif : Motif, aDebut, aFin, 300);
    SuiviDe(aIdent + 70, n);
    ElementDe(aIdent + 80, InsererEnregistrement(UniteDossier, aIdent + 40, {}), n);
  };
  // The grid shows week aSemaine of the pupil; the current reason is aMotif.
  const auto lGrille = [&](uint32_t aMotif, int32_t aSemaine = 2) {
    Eleves({Eleve});
    Semaines({aSemaine});
    MotifAbsenceCourant = aMotif;
    ReconstruireEnsemblesAbsences();
  };
  const TCas lCas[] = {
      {"closed absence, a slot erased inside it",
       [&] {
         lAbsenceSuivie(1, lDebut, lFin);
         lGrille(Motif);
       },
       [&] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, true},
      {"open absence, a slot erased inside it: closed there, then cut",
       [&] {
         lAbsenceSuivie(1, Place(7, 0), -1);
         lGrille(Motif, 3);
       },
       [&] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, true},
      {"a slot inside an absence given another reason",
       [&] {
         lAbsenceSuivie(1, Place(7, 0), Place(11, 3));
         lGrille(MotifNonCompte);
       },
       [&] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, true},
      {"a new absence right after another, merged into it",
       [&] {
         lAbsenceSuivie(1, Place(7, 0), Place(7, 3));
         lGrille(Motif);
       },
       [&] { SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 3), false); }, true},
      {"absence merge",
       [&] {
         Absence(1, Eleve, Motif, 0, Place(4, 3), 700);
         lAbsenceSuivie(2, Place(7, 0), Place(7, 3));
       },
       [&] { FusionnerAbsencesDEleve(Eleve); }, true},
      {"absence merge, the next one starting inside the first",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(11, 3), 700);
         lAbsenceSuivie(2, Place(7, 0), Place(8, 0));
       },
       [&] { FusionnerAbsencesDEleve(Eleve); }, true},
      {"absence closed", [&] { lAbsenceSuivie(1, Place(7, 0), -1); },
       [&] {
         UniteAbsence.Trouver(1);
         FermerAbsence(Place(9, 3), false);
       },
       true},
      {"absence opened", [&] { lAbsenceSuivie(1, Place(7, 0), Place(9, 3)); },
       [&] {
         UniteAbsence.Trouver(1);
         OuvrirAbsence(false);
       },
       true},
      {"absence given the reason of the one before, and merged",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(7, 3), 200);
         lAbsenceSuivie(2, Place(8, 0), Place(8, 3), MotifNonCompte);
       },
       [&] {
         UniteAbsence.Trouver(2);
         ModifierMotifAbsenceAbsence(Motif, true);
       },
       true},
      {"absences moved onto a new first date",
       [&] {
         Absence(1, Eleve, Motif, 10, 12);
         lAbsenceSuivie(2, 40, 43);
         Absence(3, Eleve2, Motif, 60, -1);
         DebutPremiereSemaine[0] = Lundi + 7;
       },
       [&] { RecalerAbsencesSurPremiereDate(Lundi); }},
      {"group membership split, with the mark of the removed days",
       [&] {
         PreparerGroupe();
         NoteDuGroupe(1, Lundi + 15, 0x5101);
       },
       [&] { RetirerEleveDuGroupe(Eleve, Groupe, Lundi + 10, Lundi + 20); }},
      {"group membership shortened off a class, its class part deleted",
       [&] {
         PreparerGroupe();
         // The pupil leaves class A for class B on day 51: the group's days left are B's.
         for (uint32_t n = 1; n < 8; ++n)
           if (UniteRelationClasseEleve.AllerA(n)) {
             const TDateTime f = Lundi + 50;
             std::memcpy(UniteRelationClasseEleve.Enregistrement() + DispositionRelationClasseEleve::Fin, &f, 8);
             XiModifier(UniteRelationClasseEleve.Enregistrement());
           }
         ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve, Lundi + 51, Lundi + 364));
         ASSERT_NE(PartDuGroupe(), 0u);
       },
       [&] { RetirerEleveDuGroupe(Eleve, Groupe, Lundi, Lundi + 50); }},
      {"group memberships merged",
       [&] {
         PreparerGroupe();
         ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, Groupe, Lundi, Lundi + 9));
         ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve2, Lundi + 10, Lundi + 30));
       },
       [&] { FusionnerRelationsGroupeEleve(Eleve2, Groupe); }},
      {"class split", [&] { PreparerGroupe(); },
       [&] { AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 10, Lundi + 20); }},
      {"class part moved", [&] { PreparerGroupe(); },
       [&] {
         ASSERT_TRUE(UniteService.AllerA(PartDuGroupe()));
         DeplacerPartDeClasse(ClasseA, ClasseB);
       }},
      {"lateness re-reasoned",
       [&] {
         const uint32_t n = Retard(50, Eleve, PlaceAn(2, 1, 2), 4);
         // Its follow-up and file element stay with it.
         std::vector<uint8_t> f(DispositionSuivis::Taille, 0);
         EcrireU32(f, DispositionSuivis::Source, n);
         f[DispositionSuivis::Genre] = GenreSuivis::Retard;
         InsererEnregistrement(UniteSuivis, 51, f);
         std::vector<uint8_t> d(DispositionElementDossier::Taille, 0);
         EcrireU32(d, DispositionElementDossier::Dossier, InsererEnregistrement(UniteDossier, 52, {}));
         d[DispositionElementDossier::Genre] = GenreElementDossier::Retard;
         EcrireU32(d, DispositionElementDossier::Cible, n);
         InsererEnregistrement(UniteElementDossier, 53, d);
         Eleves({Eleve});
         Semaines({2});
         MotifRetardCourant = 0;
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); }, true},
      {"class part made, the group's assessments linked to it",
       [&] {
         PreparerGroupe();
         const auto [lTrimestre, lSemestre] = Periodes();
         InsererDevoirLie(1, ServiceGroupe, Lundi + 15, lSemestre);
         InsererDevoirLie(2, ServiceGroupe, Lundi + 25, lSemestre);
         (void)lTrimestre;
       },
       [&] {
         ASSERT_TRUE(UniteService.AllerA(ServiceGroupe));
         CreerPartDeClasse(ClasseB);
       }},
      {"class part moved, its assessment links given the new class's periods",
       [&] {
         PreparerGroupe();
         const auto [lTrimestre, lSemestre] = Periodes();
         for (uint32_t i : {1u, 2u}) {
           InsererDevoirLie(i, PartDuGroupe(), Lundi + 10.0 * i, lSemestre);
           ASSERT_TRUE(UniteRelationDevoirService.Trouver(i));
           EcrireChamp32(
               UniteRelationDevoirService.Enregistrement() + DispositionRelationDevoirService::PeriodeSecondaire,
               lTrimestre);
           XiModifier(UniteRelationDevoirService.Enregistrement());
         }
       },
       [&] {
         ASSERT_TRUE(UniteService.AllerA(PartDuGroupe()));
         DeplacerPartDeClasse(ClasseA, ClasseB);
       }},
      {"class part deleted, its class having left the group",
       [&] {
         PreparerGroupe();
         InsererDevoirLie(1, PartDuGroupe(), Lundi + 10, Periodes().second);
         for (uint32_t n = 1; n < 8; ++n)
           if (UniteRelationGroupeEleve.AllerA(n)) XiSupprimer(UniteRelationGroupeEleve.Enregistrement());
       },
       [&] { ReattacherServicesDeGroupe(Groupe, {ClasseA}, {}); }},
      {"assessment relations moved to a class part",
       [&] {
         PreparerGroupe();
         lDevoir = InsererDevoirLie(1, ServiceGroupe, Lundi + 15);
       },
       [&] { DeplacerRelationsDevoir(lDevoir, ServiceGroupe, PartDuGroupe()); }},
      {"assessments moved to the sub-service named like the subject",
       [&] {
         PreparerGroupe();
         InsererDevoirLie(1, ServiceGroupe, Lundi + 15);
         std::vector<uint8_t> sm(DispositionSousMatiere::Taille, 0);
         EcrireU32(sm, DispositionSousMatiere::Matiere, Matiere);
         EcrireTexte(sm, DispositionSousMatiere::Libelle, "ORAL");
         lSousMatiere = InsererEnregistrement(UniteSousMatiere, 300, sm);
       },
       [&] { CreerSousService(ServiceGroupe, lSousMatiere, 256, true, true, 0); }},
      {"lateness of two pupils turned off, with a follow-up and a file element",
       [&] {
         const uint32_t n = Retard(50, Eleve, PlaceAn(2, 1, 2));
         std::vector<uint8_t> f(DispositionSuivis::Taille, 0);
         EcrireU32(f, DispositionSuivis::Source, n);
         f[DispositionSuivis::Genre] = GenreSuivis::Retard;
         InsererEnregistrement(UniteSuivis, 51, f);
         std::vector<uint8_t> d(DispositionElementDossier::Taille, 0);
         EcrireU32(d, DispositionElementDossier::Dossier, InsererEnregistrement(UniteDossier, 52, {}));
         d[DispositionElementDossier::Genre] = GenreElementDossier::Retard;
         EcrireU32(d, DispositionElementDossier::Cible, n);
         InsererEnregistrement(UniteElementDossier, 53, d);
         Retard(54, Eleve2, PlaceAn(2, 1, 2));
         Eleves({Eleve, Eleve2});
         Semaines({2});
         MotifRetardCourant = 0;
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); }, true, true},
      // The reasons' table is not loaded here: a reason given back could not
      // be named to the server, so one lateness changes its reason.
      {"lateness of two pupils given the current reason and duration",
       [&] {
         Retard(50, Eleve, PlaceAn(2, 1, 2), 4);
         Retard(51, Eleve2, PlaceAn(2, 1, 2));
         Eleves({Eleve, Eleve2});
         Semaines({2});
         MotifRetardCourant = 0;
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); }, true},
      {"lateness re-reasoned for one pupil, given to the other",
       [&] {
         Retard(50, Eleve, PlaceAn(2, 1, 2), 4);
         Eleves({Eleve, Eleve2});
         Semaines({2});
         MotifRetardCourant = 0;
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); }, true},
      {"lateness given to two pupils",
       [&] {
         Eleves({Eleve, Eleve2});
         Semaines({2});
         MotifRetardCourant = 0;
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); }, true},
      {"exclusions of two pupils removed, one with its file",
       [&] {
         lObjet = Exclusions();
         ExclusionDe(1, Eleve, PlaceAn(2, 1, 2), lObjet, false);
         ExclusionDe(2, Eleve2, PlaceAn(2, 1, 2), lObjet, true);
         Eleves({Eleve, Eleve2});
       },
       [&] { BasculerExclusionsDuCours(PlaceAn(2, 1, 2), lObjet); }, true, true},
      {"exclusions given the new topic, one removed",
       [&] {
         lObjet = Exclusions();
         ExclusionDe(1, Eleve, PlaceAn(2, 1, 2), lObjet, false);
         ExclusionDe(2, Eleve2, PlaceAn(2, 1, 2), Objet(13, 0), false);
         Eleves({Eleve, Eleve2});
       },
       [&] { BasculerExclusionsDuCours(PlaceAn(2, 1, 2), lObjet); }, true},
      {"exclusions given a topic that imposes a file",
       [&] {
         Exclusions();
         lObjet = Objet(12, 1);
         ExclusionDe(1, Eleve, PlaceAn(2, 1, 2), Objet(13, 0), false);
         ExclusionDe(2, Eleve2, PlaceAn(2, 1, 2), Objet(14, 0), false);
         Eleves({Eleve, Eleve2});
       },
       [&] { BasculerExclusionsDuCours(PlaceAn(2, 1, 2), lObjet); }, true},
      {"exclusions made for two pupils, on a topic that imposes a file",
       [&] {
         Exclusions();
         lObjet = Objet(12, 1);
         Eleves({Eleve, Eleve2});
       },
       [&] { BasculerExclusionsDuCours(PlaceAn(2, 1, 2), lObjet); }, true},
      {"courses of closed places deleted",
       [&] {
         Cours(1, 4, 2);
         Cours(2, 6, 2);
         Cours(3, 12, 1);
       },
       [&] { SupprimerCoursDePlaces(4, 8); }, false, true},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    Passer(c);
  }
}

// Exclusions toggled where one goes and another loses its file: neither can be
// taken back, so the second refused leaves the first made; each exclusion reads
// as before or as after, and the operator is told which of the two it is.
TEST_F(TRemplacementsTest, ExclusionsThatCannotAllBeTakenBackAreToldWhenPartlyMade) {
  uint32_t lObjet = 0;
  const auto lPreparer = [&] {
    Recommencer();
    lObjet = Exclusions();
    ExclusionDe(1, Eleve, PlaceAn(2, 1, 2), lObjet, false);
    ExclusionDe(2, Eleve2, PlaceAn(2, 1, 2), Objet(12, 1), true);
    Eleves({Eleve, Eleve2});
  };
  lPreparer();
  const TEtat lAvant = Etat();
  BasculerExclusionsDuCours(PlaceAn(2, 1, 2), lObjet);
  const TEtat lApres = Etat();
  ASSERT_NE(lApres, lAvant);
  const char* lCles[] = {"ZelExclusionsModificationRefusee", "ZelExclusionsModificationIncomplete"};
  for (uint32_t k = 1; k <= 2; ++k) {
    SCOPED_TRACE("request " + std::to_string(k) + " refused");
    lPreparer();
    TServeurRefusant s;
    s.RefuserNieme = k;
    BasculerExclusionsDuCours(PlaceAn(2, 1, 2), lObjet);
    s.Connecte = false;
    EXPECT_EQ(s.Requetes.size(), k);
    const TEtat e = Etat();
    if (k == 1) {
      EXPECT_TRUE(e == lAvant) << "lost: " << Ecart(lAvant, e) << "; added: " << Ecart(e, lAvant);
    }
    EXPECT_EQ(HorsAvantEtApres(lAvant, lApres, e), "");
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().Texte, TraduireCle(lCles[k - 1]));
  }
}

// Lateness turned off for two pupils goes by one delete each, as the main
// server takes them: the second refused leaves the first gone, and the
// operator is told the change is partly made.
TEST_F(TRemplacementsTest, LatenessOfTwoPupilsGoByOneDeleteEachAndAPartlyMadeChangeIsTold) {
  const auto lPreparer = [&] {
    Recommencer();
    Retard(50, Eleve, PlaceAn(2, 1, 2));
    Retard(51, Eleve2, PlaceAn(2, 1, 2));
    Eleves({Eleve, Eleve2});
    Semaines({2});
    MotifRetardCourant = 0;
  };
  const char* lCles[] = {"ZelRetardsSuppressionRefusee", "ZelRetardsSuppressionIncomplete"};
  for (uint32_t k = 0; k <= 2; ++k) {
    SCOPED_TRACE(k == 0 ? std::string("nothing refused") : "delete " + std::to_string(k) + " refused");
    lPreparer();
    TServeurRefusant s;
    s.RefuserNieme = k;
    BasculerRetardsPlace(PlaceSem(1, 2), 15);
    s.Connecte = false;
    std::vector<uint32_t> lCodes;
    for (const auto& r : s.Requetes) lCodes.push_back(r.Code);
    EXPECT_EQ(lCodes, std::vector<uint32_t>(k == 1 ? 1 : 2, CM_SUPPRIMER_RETARD));
    EXPECT_EQ(UniteRetard.Nombre(), k == 0 ? 0u : k == 1 ? 2u : 1u);
    if (k == 0) {
      EXPECT_TRUE(Messages().empty());
    } else {
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back().Texte, TraduireCle(lCles[k - 1]));
    }
  }
}

// A membership destroyed whose mark cannot be deleted is made again over its
// days: the pupil stays in the group with the mark, under a new ident.
TEST_F(TRemplacementsTest, AMembershipDestroyedWhoseMarkStaysIsMadeAgain) {
  PreparerGroupe();
  NoteDuGroupe(1, Lundi + 15, 0x5101);
  const auto lMemberships = [] {
    std::vector<std::tuple<uint32_t, uint32_t, TDateTime, TDateTime>> l;
    for (uint32_t n = 1; n < 16; ++n)
      if (UniteRelationGroupeEleve.AllerA(n)) {
        const uint8_t* e = UniteRelationGroupeEleve.Enregistrement();
        TDateTime d, f;
        std::memcpy(&d, e + DispositionRelationGroupeEleve::Debut, 8);
        std::memcpy(&f, e + DispositionRelationGroupeEleve::Fin, 8);
        l.emplace_back(UniteRelationGroupeEleve.Valeur32(DispositionRelationGroupeEleve::Eleve),
                       UniteRelationGroupeEleve.Valeur32(DispositionRelationGroupeEleve::Groupe), d, f);
      }
    return l;
  };
  const auto lAvant = lMemberships();
  const uint32_t lParts = UniteService.Nombre(), lNotes = UniteNoteDEleve.Nombre();
  TServeurRefusant s;
  s.CodesRefuses = {CM_SUPPRIMER_NOTE_D_ELEVE};
  RetirerEleveDuGroupe(Eleve, Groupe, Lundi, Lundi + 100);
  s.Connecte = false;
  EXPECT_TRUE(s.NonRepris.empty());
  EXPECT_EQ(s.Acceptees, (std::vector<uint32_t>{CM_DETRUIRE_RELATION_GROUPE_ELEVE, CM_CREER_RELATION_GROUPE_ELEVE}));
  EXPECT_EQ(lMemberships(), lAvant);
  EXPECT_EQ(UniteNoteDEleve.Nombre(), lNotes);
  EXPECT_EQ(UniteService.Nombre(), lParts) << "the class keeps its part";
}

// A step that cannot be made (a reason or a file gone) changes nothing: the
// records read exactly as before, and the operator is told what was not done.
// A reason that has gone is seen before the first change, so the server road
// sends nothing.
TEST_F(TRemplacementsTest, AStepThatCannotBeMadeLeavesTheRecordsAsTheyWere) {
  const auto lSansMotif = [](uint32_t aMotif) {
    ASSERT_TRUE(UniteMotifAbsence.AllerA(aMotif));
    XiSupprimer(UniteMotifAbsence.Enregistrement());
  };
  const auto lGrille = [&](int32_t aSemaine, uint32_t aMotif) {
    Eleves({Eleve});
    Semaines({aSemaine});
    MotifAbsenceCourant = aMotif;
    ReconstruireEnsemblesAbsences();
  };
  struct TCasLocal {
    const char* Nom;
    std::function<void()> Preparer, Executer;
    const char* Cle;
    bool LesDeuxRoutes;
  };
  const TCasLocal lCas[] = {
      {"a slot erased inside an open absence kept open, whose reason has gone",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), -1, 300);
         lGrille(3, Motif);
         lSansMotif(Motif);
         Reponse() = mrNo;  // not closed there
       },
       [] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, "ZelAbsenceDecoupeMotifSupprime", true},
      {"a slot erased inside an open absence closed there, whose reason has gone",
       [&] {
         const uint32_t n = Absence(1, Eleve, Motif, Place(7, 0), -1, 300);
         SuiviDe(71, n);
         lGrille(3, Motif);
         lSansMotif(Motif);
       },
       [] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, "ZelAbsenceDecoupeMotifSupprime", true},
      {"a slot erased inside a closed absence whose reason has gone",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(8, 1), 300);
         lGrille(2, Motif);
         lSansMotif(Motif);
       },
       [] { SaisirIntervalleAbsence(PlaceSem(0, 2), PlaceSem(0, 2), false); }, "ZelAbsenceDecoupeMotifSupprime", true},
      {"a slot given a reason that has gone",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(11, 3), 300);
         lGrille(2, MotifNonCompte);
         lSansMotif(MotifNonCompte);
       },
       [] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, "ZelAbsenceCreationRefusee", true},
      {"a merge whose file element cannot follow: the first absence keeps its end and half-days",
       [&] {
         Absence(1, Eleve, Motif, 0, Place(4, 3), 700);
         ElementDe(80, 999, Absence(2, Eleve, Motif, Place(7, 0), Place(7, 3), 100));  // its file has gone
       },
       [&] { FusionnerAbsencesDEleve(Eleve); }, "ZelAbsenceFusionRefusee", false},
  };
  for (const TCasLocal& c : lCas)
    for (const bool lServeur : {false, true}) {
      if (lServeur && !c.LesDeuxRoutes) continue;
      SCOPED_TRACE(std::string(c.Nom) + (lServeur ? ", server road" : ", here"));
      Recommencer();
      c.Preparer();
      const TEtat lAvant = Etat();
      std::optional<TServeurRefusant> s;
      if (lServeur) s.emplace();
      c.Executer();
      if (s) {
        s->Connecte = false;
        EXPECT_TRUE(s->Requetes.empty()) << NomCommande(s->Requetes.front().Code);
      }
      EXPECT_TRUE(Etat() == lAvant) << "lost: " << Ecart(lAvant, Etat()) << "; added: " << Ecart(Etat(), lAvant);
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back().Texte, TraduireCle(c.Cle));
    }
}

// A slot erased inside an open absence closes it there: the days before it
// stay with the absence, its follow-ups and file element.
TEST_F(TRemplacementsTest, ASlotErasedInsideAnOpenAbsenceKeepsTheDaysBeforeIt) {
  const uint32_t n = Absence(1, Eleve, Motif, Place(7, 0), -1, 300);
  SuiviDe(71, n);
  ElementDe(81, InsererEnregistrement(UniteDossier, 41, {}), n);
  Eleves({Eleve});
  Semaines({3});
  MotifAbsenceCourant = Motif;
  ReconstruireEnsemblesAbsences();
  SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false);
  using T = std::tuple<int32_t, int32_t, uint32_t>;
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<T>{T{Place(7, 0), Place(15, 0), Motif}}));
  EXPECT_EQ(SuivisDe(n), 1u);
  EXPECT_EQ(ElementsDe(n), 1u);
  for (const auto& m : Messages()) EXPECT_EQ(m.Genre, gmkConfirmation) << m.Texte;
}

// A merge never ends an absence before its own end, whichever of two
// absences starting on the same day comes first.
TEST_F(TRemplacementsTest, AMergeNeverShortensAnAbsence) {
  for (const bool lLongueDAbord : {true, false}) {
    SCOPED_TRACE(lLongueDAbord ? "the longer one first" : "the shorter one first");
    Recommencer();
    if (lLongueDAbord) Absence(1, Eleve, Motif, Place(7, 0), Place(11, 3));
    Absence(2, Eleve, Motif, Place(7, 0), Place(8, 0));
    if (!lLongueDAbord) Absence(3, Eleve, Motif, Place(7, 0), Place(11, 3));
    FusionnerAbsencesDEleve(Eleve);
    const auto l = AbsencesDe(Eleve);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(std::get<0>(l[0]), Place(7, 0));
    EXPECT_EQ(std::get<1>(l[0]), Place(11, 3));
  }
}

// A delete tells whether it was made: true when the server took it, false
// when it refused it (the record then stays).
TEST_F(TRemplacementsTest, ADeleteTellsWhetherItWasMade) {
  struct TSuppression {
    const char* Nom;
    TUniteTable& Table;
    std::function<bool()> Supprimer;
  };
  const TSuppression lCas[] = {
      {"absence", UniteAbsence, [] { return SupprimerAbsence(); }},
      {"file", UniteDossier, [] { return SupprimerDossier(); }},
      {"file element", UniteElementDossier, [] { return SupprimerElementDossier(); }},
      {"punishment", UnitePunition, [] { return SupprimerPunition(); }},
      {"class membership", UniteRelationClasseEleve, [] { return DetruireRelationClasseEleve(); }},
      {"assessment link", UniteRelationDevoirService, [] { return DetruireRelationDevoirService(); }},
  };
  for (const TSuppression& c : lCas)
    for (const bool lRefuse : {false, true}) {
      SCOPED_TRACE(std::string(c.Nom) + (lRefuse ? ", refused" : ", made"));
      Recommencer();
      const uint32_t n = InsererEnregistrement(c.Table, 7, {});
      ASSERT_TRUE(c.Table.AllerA(n));
      TServeurRefusant s;
      s.RefuserNieme = lRefuse ? 1 : 0;
      EXPECT_EQ(c.Supprimer(), !lRefuse);
      s.Connecte = false;
      EXPECT_EQ(s.Requetes.size(), 1u);
      EXPECT_EQ(c.Table.AllerA(n), lRefuse);
    }
}

namespace Remplacements_test_detail {

// No place of a pupil held twice (absences, and memberships of one group),
// and every follow-up and file element on a record that is there; "" when so.
std::string Incoherences(const std::vector<uint32_t>& aEleves) {
  namespace A = DispositionAbsence;
  namespace RG = DispositionRelationGroupeEleve;
  std::string s;
  UniteAbsence.EmpilerPosition();
  for (uint32_t lEleve : aEleves) {
    int64_t lFin = -1;
    for (uint32_t n : UniteAbsence.NumerosAvecCle(2, {{A::Eleve, 4, lEleve}})) {
      if (!UniteAbsence.AllerA(n)) continue;
      const int32_t d = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut));
      if (d <= lFin)
        s += "absence " + std::to_string(UniteAbsence.Ident()) + " starts at " + std::to_string(d) +
             " inside the one before (to " + std::to_string(lFin) + "); ";
      lFin = std::max<int64_t>(lFin, FinEffectiveAbsence());
    }
  }
  UniteAbsence.DepilerPosition();
  // Memberships of the group, pupil by pupil, in start order.
  std::map<uint32_t, std::vector<std::pair<TDateTime, TDateTime>>> lPeriodes;
  UniteRelationGroupeEleve.PourChaque(
      1,
      [](void* d) {
        auto& l = *static_cast<std::map<uint32_t, std::vector<std::pair<TDateTime, TDateTime>>>*>(d);
        const uint8_t* e = UniteRelationGroupeEleve.Enregistrement();
        TDateTime lDebut, lFin;
        std::memcpy(&lDebut, e + RG::Debut, 8);
        std::memcpy(&lFin, e + RG::Fin, 8);
        l[UniteRelationGroupeEleve.Valeur32(RG::Eleve) * 1000 + UniteRelationGroupeEleve.Valeur32(RG::Groupe)]
            .emplace_back(lDebut, lFin);
        return false;
      },
      &lPeriodes);
  for (auto& [k, l] : lPeriodes) {
    std::sort(l.begin(), l.end());
    for (size_t i = 1; i < l.size(); ++i)
      if (l[i].first <= l[i - 1].second) s += "membership days held twice; ";
  }
  // Follow-ups and file elements of absences and lateness.
  struct TCible {
    TUniteTable* Table;
    uint32_t Numero;
  };
  std::vector<TCible> lCibles;
  UniteSuivis.PourChaque(
      1,
      [](void* d) {
        const uint8_t g = UniteSuivis.Octet(DispositionSuivis::Genre);
        if (g == GenreSuivis::Absence || g == GenreSuivis::Retard)
          static_cast<std::vector<TCible>*>(d)->push_back(
              {g == GenreSuivis::Absence ? static_cast<TUniteTable*>(&UniteAbsence) : &UniteRetard,
               UniteSuivis.Valeur32(DispositionSuivis::Source)});
        return false;
      },
      &lCibles);
  UniteElementDossier.PourChaque(
      1,
      [](void* d) {
        const uint8_t g = UniteElementDossier.Octet(DispositionElementDossier::Genre) & 0x7F;
        if (g == GenreElementDossier::Absence || g == GenreElementDossier::Retard)
          static_cast<std::vector<TCible>*>(d)->push_back(
              {g == GenreElementDossier::Absence ? static_cast<TUniteTable*>(&UniteAbsence) : &UniteRetard,
               UniteElementDossier.Valeur32(DispositionElementDossier::Cible)});
        return false;
      },
      &lCibles);
  for (const TCible& c : lCibles)
    if (!c.Table->LireSur(c.Numero, false, [] { return true; }))
      s += std::string("a follow-up or element on a ") + c.Table->Description().Nom + " that has gone; ";
  return s;
}

}  // namespace Remplacements_test_detail

namespace Remplacements_test_detail {
// Etat() without the idents: a record put back after its delete is made again
// under a new ident, and maybe under another record number: a follow-up's or
// file element's absence is named by its pupil and start.
TEtat EtatSansIdents() {
  const auto lAbsence = [](std::vector<uint8_t>& e, uint16_t aGenre, uint16_t aCible) {
    // Offsets in memory, less the reference word and the ident.
    if ((e[aGenre - 8] & 0x7F) != 0) return;
    const uint32_t n = LireChamp32(&e[aCible - 8]);
    uint32_t lNom = 0;
    UniteAbsence.LireSur(n, false, [&] {
      lNom = UniteAbsence.Valeur32(DispositionAbsence::Debut) << 8 ^ UniteAbsence.Valeur32(DispositionAbsence::Eleve);
      return true;
    });
    EcrireChamp32(&e[aCible - 8], lNom);
  };
  TEtat r;
  for (const auto& [t, e] : Etat()) {
    std::vector<uint8_t> v(e.begin() + 4, e.end());
    if (t == UniteElementDossier.Description().Nom)
      lAbsence(v, DispositionElementDossier::Genre, DispositionElementDossier::Cible);
    if (t == UniteSuivis.Description().Nom) lAbsence(v, DispositionSuivis::Genre, DispositionSuivis::Source);
    r.insert({t, v});
  }
  return r;
}
}  // namespace Remplacements_test_detail

// A change that deletes several absences: a delete refused after others were
// made puts those back with their follow-ups and file elements, so the records
// read as before (idents aside), and the operator is told it was not made.
TEST_F(TRemplacementsTest, ADeleteRefusedAfterOthersPutsThemBack) {
  struct TCasSuppressions {
    const char* Nom;
    std::function<void()> Preparer, Executer;
    const char* Cle;
  };
  const auto lSuivie = [&](uint32_t aIdent, uint32_t aEleve, int32_t aDebut, int32_t aFin) {
    const uint32_t n = Absence(aIdent, aEleve, Motif, aDebut, aFin, 200);
    SuiviDe(aIdent + 70, n);
    ElementDe(aIdent + 80, InsererEnregistrement(UniteDossier, aIdent + 40, {}), n);
  };
  const TCasSuppressions lCas[] = {
      {"three absences merged into the one before them",
       [&] {
         Absence(1, Eleve, Motif, 28, 33, 300);
         Absence(2, Eleve, Motif, 40, 43, 200);
         lSuivie(3, Eleve, 44, 47);
         Absence(4, Eleve, Motif, 56, 57, 100);
       },
       [&] { FusionnerAbsencesDEleve(Eleve); }, "ZelAbsenceFusionRefusee"},
      {"an absence given the reason of those around it, the three merged",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(7, 3), 200);
         Absence(2, Eleve, MotifNonCompte, Place(8, 0), Place(8, 3), 200);
         lSuivie(3, Eleve, Place(9, 0), Place(9, 1));
       },
       [&] {
         UniteAbsence.Trouver(2);
         ModifierMotifAbsenceAbsence(Motif, true);
       },
       "ZelAbsenceFusionRefusee"},
      {"absences of two pupils over two weeks erased",
       [&] {
         uint32_t lIdent = 1;
         for (const uint32_t lEleve : {Eleve, Eleve2})
           for (const int32_t lSemaine : {2, 3})
             for (const int32_t lJour : {0, 1}) {
               lSuivie(lIdent, lEleve, PlaceAn(lSemaine, lJour, 0), PlaceAn(lSemaine, lJour, 1));
               ++lIdent;
             }
         Eleves({Eleve, Eleve2});
         Semaines({2, 3});
         MotifAbsenceCourant = Motif;
         ReconstruireEnsemblesAbsences();
       },
       [] { SaisirIntervalleAbsence(PlaceSem(0, 0), PlaceSem(1, 3), false); }, "ZelAbsenceSuppressionRefusee"},
  };
  for (const TCasSuppressions& c : lCas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    c.Preparer();
    std::vector<uint32_t> lCodes;
    {
      TServeurRefusant s;
      c.Executer();
      s.Connecte = false;
      for (const auto& r : s.Requetes) lCodes.push_back(r.Code);
    }
    ASSERT_GE(std::count(lCodes.begin(), lCodes.end(), CM_SUPPRIMER_ABSENCE), 2);
    bool lApresUneAutre = false;
    for (size_t k = 0; k < lCodes.size(); ++k) {
      if (lCodes[k] != CM_SUPPRIMER_ABSENCE) continue;
      if (!std::exchange(lApresUneAutre, true)) continue;
      SCOPED_TRACE("request " + std::to_string(k + 1) + " refused");
      Recommencer();
      c.Preparer();
      const TEtat lAvant = EtatSansIdents();
      TServeurRefusant s;
      s.RefuserNieme = static_cast<uint32_t>(k + 1);
      c.Executer();
      s.Connecte = false;
      EXPECT_TRUE(s.NonRepris.empty());
      const TEtat e = EtatSansIdents();
      EXPECT_TRUE(e == lAvant) << "lost: " << Ecart(lAvant, e) << "; added: " << Ecart(e, lAvant);
      EXPECT_EQ(Incoherences({Eleve, Eleve2}), "");
      std::vector<std::string> lTextes;
      for (const auto& m : Messages()) lTextes.push_back(m.Texte);
      EXPECT_EQ(lTextes, std::vector<std::string>{TraduireCle(c.Cle)});
    }
  }
}

// A pupil removed from a group over days that meet two memberships: both go,
// then the class part left without pupils. A refusal at any request puts the
// memberships back (idents aside) and tells the operator; once a mark has gone
// the removal is partly made: the membership it was in stays gone, the rest
// reads as before, and the operator is told so.
TEST_F(TRemplacementsTest, ARemovalFromAGroupIsMadeWholeOrToldPartlyMade) {
  for (const bool lAvecNote : {false, true}) {
    SCOPED_TRACE(lAvecNote ? "with a mark in the removed days" : "without marks");
    const auto lPreparer = [&] {
      Recommencer();
      PreparerGroupe();
      ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, Lundi + 150, Lundi + 200));
      ASSERT_NE(PartDuGroupe(), 0u);
      if (lAvecNote) NoteDuGroupe(1, Lundi + 15, 0x5101);
    };
    const auto lRetirer = [&] { RetirerEleveDuGroupe(Eleve, Groupe, Lundi, Lundi + 364); };
    lPreparer();
    const TEtat lAvantSansIdents = EtatSansIdents();
    const uint32_t lServices = UniteService.Nombre();
    size_t lNombre = 0;
    {
      TServeurRefusant s;
      lRetirer();
      s.Connecte = false;
      lNombre = s.Requetes.size();
      EXPECT_TRUE(Messages().empty());
    }
    EXPECT_EQ(UniteRelationGroupeEleve.Nombre(), 0u);
    EXPECT_LT(UniteService.Nombre(), lServices);
    ASSERT_GE(lNombre, lAvecNote ? 4u : 3u);
    for (size_t k = 1; k <= lNombre; ++k) {
      lPreparer();
      TServeurRefusant s;
      s.RefuserNieme = static_cast<uint32_t>(k);
      lRetirer();
      s.Connecte = false;
      SCOPED_TRACE("request " + std::to_string(k) + " refused: " + NomCommande(s.Refusees.front()));
      EXPECT_TRUE(s.NonRepris.empty());
      ASSERT_FALSE(Messages().empty());
      // The mark goes with the first membership: a refusal after it leaves the removal partly made.
      const bool lPartiel = lAvecNote && UniteNoteDEleve.Nombre() == 0;
      if (lPartiel) {
        // The first membership and its mark gone, the second one and the class part as they were.
        ASSERT_EQ(UniteRelationGroupeEleve.Nombre(), 1u);
        for (uint32_t n = 1; n < 16; ++n)
          if (UniteRelationGroupeEleve.AllerA(n)) {
            TDateTime d, f;
            std::memcpy(&d, UniteRelationGroupeEleve.Enregistrement() + DispositionRelationGroupeEleve::Debut, 8);
            std::memcpy(&f, UniteRelationGroupeEleve.Enregistrement() + DispositionRelationGroupeEleve::Fin, 8);
            EXPECT_EQ(d, Lundi + 150);
            EXPECT_EQ(f, Lundi + 200);
          }
        EXPECT_EQ(UniteService.Nombre(), lServices);
        EXPECT_EQ(Messages().back().Texte, TraduireCle("ZelGroupeRetraitIncomplet"));
      } else {
        EXPECT_TRUE(EtatSansIdents() == lAvantSansIdents)
            << "lost: " << Ecart(lAvantSansIdents, EtatSansIdents()) << "; added: "
            << Ecart(EtatSansIdents(), lAvantSansIdents);
        EXPECT_EQ(Messages().back().Texte, TraduireCle("ZelGroupeRetraitRefuse"));
      }
    }
  }
}

// The grid's everyday changes in a seeded random order for two pupils, here
// and through a server that refuses one request now and then: after each step
// no place is held twice, follow-ups and file elements hang on a live record,
// and a step with a refused request leaves the records exactly as before it.
TEST_F(TRemplacementsTest, RandomWalksOfTheGridsChangesStayWhole) {
  for (uint32_t lGraine = 1; lGraine <= 40; ++lGraine)
    for (const bool lServeur : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(lGraine) + (lServeur ? ", server road" : ", here"));
      Recommencer();
      std::mt19937 lHasard(lGraine);
      const auto lDe = [&](uint32_t n) { return static_cast<uint32_t>(lHasard() % n); };
      const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 90, {});
      // A follow-up and a file element on a first absence and a lateness.
      const uint32_t lPremiere = Absence(1, Eleve, Motif, Place(7, 0), Place(8, 1), 300);
      SuiviDe(71, lPremiere);
      ElementDe(81, InsererEnregistrement(UniteDossier, 41, {}), lPremiere);
      const uint32_t lRetard = Retard(50, Eleve2, Place(15, 1));
      std::vector<uint8_t> f(DispositionSuivis::Taille, 0);
      EcrireU32(f, DispositionSuivis::Source, lRetard);
      f[DispositionSuivis::Genre] = GenreSuivis::Retard;
      InsererEnregistrement(UniteSuivis, 51, f);
      std::optional<TServeurRefusant> s;
      if (lServeur) s.emplace();
      for (int lPas = 0; lPas < 30; ++lPas) {
        const uint32_t lEleve = lDe(2) ? Eleve : Eleve2;
        const std::vector<uint32_t> lEleves =
            lDe(3) == 0 ? std::vector<uint32_t>{Eleve, Eleve2} : std::vector<uint32_t>{lEleve};
        const int32_t lSemaine = 2 + static_cast<int32_t>(lDe(3));
        const uint32_t a = lDe(20), b = std::min<uint32_t>(19, a + lDe(6));
        const TDateTime d = Lundi + lDe(120), lFin = d + lDe(30);
        std::string lNom;
        const std::function<void()> lEtape = [&]() -> std::function<void()> {
          switch (lDe(8)) {
            case 0:
            case 1:
              lNom = "slots " + std::to_string(a) + ".." + std::to_string(b) + " of week " + std::to_string(lSemaine);
              return [&, a, b] {
                Eleves(lEleves);
                Semaines({lSemaine});
                MotifAbsenceCourant = lDe(2) ? Motif : MotifNonCompte;
                ReconstruireEnsemblesAbsences();
                SaisirIntervalleAbsence(a, b, lDe(2) == 0);
              };
            case 2:
              lNom = "open or close";
              return [&] {
                const auto l = UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, lEleve}});
                if (l.empty() || !UniteAbsence.AllerA(l[lDe(static_cast<uint32_t>(l.size()))])) return;
                if (AbsenceOuverte())
                  FermerAbsence(0, false);
                else
                  OuvrirAbsence(false);
              };
            case 3:
              lNom = "merge";
              return [&] { FusionnerAbsencesDEleve(lEleve); };
            case 4:
              lNom = "another reason";
              return [&] {
                const auto l = UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, lEleve}});
                if (l.empty() || !UniteAbsence.AllerA(l[lDe(static_cast<uint32_t>(l.size()))])) return;
                ModifierMotifAbsenceAbsence(
                    UniteAbsence.Valeur32(DispositionAbsence::Motif) == Motif ? MotifNonCompte : Motif, true);
              };
            case 5:
              lNom = "lateness toggled";
              return [&, a] {
                Eleves(lEleves);
                Semaines({lSemaine});
                MotifRetardCourant = 0;
                BasculerRetardsPlace(a, 5 + static_cast<int32_t>(lDe(3)) * 5);
              };
            case 6:
              lNom = "group membership added";
              return [&] { AjouterEleveAuGroupe(lEleve, lGroupe, d, lFin); };
            default:
              lNom = "group membership cut";
              return [&] { RetirerEleveDuGroupe(lEleve, lGroupe, d, lFin); };
          }
        }();
        SCOPED_TRACE("step " + std::to_string(lPas) + ": " + lNom);
        // A record deleted and put back has a new ident.
        const TEtat lAvant = EtatSansIdents();
        size_t lRefusees = 0;
        const size_t lMessages = Messages().size();
        if (s) {
          lRefusees = s->Refusees.size();
          s->RefuserNieme = static_cast<uint32_t>(s->Requetes.size() + 1 + lDe(8));
        }
        lEtape();
        if (s) s->Connecte = false;
        const TEtat e = EtatSansIdents();
        const std::string lFaute = Incoherences({Eleve, Eleve2});
        if (s) {
          s->Connecte = true;
          EXPECT_TRUE(s->NonRepris.empty()) << s->NonRepris.front();
          // Lateness deleted one by one, marks: a refusal after the first is told as partly made.
          const bool lPartiel = Messages().size() > lMessages &&
                                (Messages().back().Texte == TraduireCle("ZelRetardsSuppressionIncomplete") ||
                                 Messages().back().Texte == TraduireCle("ZelRetardsModificationIncomplete") ||
                                 Messages().back().Texte == TraduireCle("ZelGroupeRetraitIncomplet"));
          if (s->Refusees.size() > lRefusees && !lPartiel) {
            EXPECT_TRUE(e == lAvant) << "refused " << NomCommande(s->Refusees.back()) << ": lost " << Ecart(lAvant, e)
                                     << "; added " << Ecart(e, lAvant);
          }
        }
        ASSERT_EQ(lFaute, "");
      }
    }
}
