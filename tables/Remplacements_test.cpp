// Routines made of several orders, run on both roads: here, and through a
// server that refuses each of their requests in turn. A refusal at any step
// leaves the records exactly as they were, or exactly as the whole routine
// makes them: never an old record gone before what replaces it exists, never
// days held twice, never a part of the change alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "platform/DateTime.h"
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
#include "tables/viescolaire/ComptageAbsences.h"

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

TEtat EtatSansIdents();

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
    const TEtat lAvant = Etat(), lAvantSansIdents = EtatSansIdents();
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
      // Exactly as before (idents aside: a record deleted before the refusal
      // is put back under a new one), or exactly as after.
      EXPECT_TRUE(e == lAvant || e == lApres || EtatSansIdents() == lAvantSansIdents)
          << "against before, lost: " << Ecart(lAvant, e) << " added: " << Ecart(e, lAvant)
          << "; against after, missing: " << Ecart(lApres, e) << " added: " << Ecart(e, lApres);
      if (c.Ecran && !(e == lApres)) {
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
  const auto lSansMotif = [](uint32_t aMotif) {
    ASSERT_TRUE(UniteMotifAbsence.AllerA(aMotif));
    XiSupprimer(UniteMotifAbsence.Enregistrement());
  };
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
      {"absence given the reason of the two after it, which merge only once it has it",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(7, 3), 200);
         lAbsenceSuivie(2, Place(8, 0), Place(8, 3), MotifNonCompte);
         Absence(3, Eleve, MotifNonCompte, Place(9, 0), Place(9, 3), 200);
       },
       [&] {
         UniteAbsence.Trouver(2);
         ModifierMotifAbsenceAbsence(Motif, true);
       },
       true},
      {"absence closed, its reason gone",
       [&] {
         lAbsenceSuivie(1, Place(7, 0), -1);
         lSansMotif(Motif);
       },
       [&] {
         UniteAbsence.Trouver(1);
         FermerAbsence(Place(9, 3), false);
       },
       true},
      {"absence opened, its reason gone",
       [&] {
         lAbsenceSuivie(1, Place(7, 0), Place(9, 3));
         lSansMotif(Motif);
       },
       [&] {
         UniteAbsence.Trouver(1);
         OuvrirAbsence(false);
       },
       true},
      {"absence whose reason has gone given the reason of its neighbours",
       [&] {
         Absence(1, Eleve, MotifNonCompte, Place(7, 0), Place(7, 3), 200);
         lAbsenceSuivie(2, Place(8, 0), Place(8, 3));
         lAbsenceSuivie(3, Place(9, 0), Place(9, 3), MotifNonCompte);
         lSansMotif(Motif);
       },
       [&] {
         UniteAbsence.Trouver(2);
         ModifierMotifAbsenceAbsence(MotifNonCompte, true);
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
      {"the last slot of a closed absence whose reason has gone erased",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(8, 1), 300);
         lGrille(2, Motif);
         lSansMotif(Motif);
       },
       [] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); }, "ZelAbsenceDecoupeMotifSupprime", true},
      {"a whole absence whose reason has gone given the reason of the next one",
       [&] {
         Absence(1, Eleve, Motif, Place(8, 0), Place(8, 3), 200);
         const uint32_t n = Absence(2, Eleve, MotifNonCompte, Place(9, 0), Place(9, 3), 300);
         SuiviDe(72, n);
         lGrille(2, MotifNonCompte);
         lSansMotif(Motif);
       },
       [] { SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 3), false); }, "ZelAbsenceMotifRefuse", true},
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

// Absences whose reason has gone are left apart by a merge: their reason
// could not be written again if a step were taken back.
TEST_F(TRemplacementsTest, AbsencesWhoseReasonHasGoneAreNotMerged) {
  for (const bool lServeur : {false, true}) {
    SCOPED_TRACE(lServeur ? "server road" : "here");
    Recommencer();
    Absence(1, Eleve, Motif, 0, Place(4, 3), 700);
    Absence(2, Eleve, Motif, Place(7, 0), Place(7, 3), 300);
    ASSERT_TRUE(UniteMotifAbsence.AllerA(Motif));
    XiSupprimer(UniteMotifAbsence.Enregistrement());
    const TEtat lAvant = Etat();
    std::optional<TServeurRefusant> s;
    if (lServeur) s.emplace();
    FusionnerAbsencesDEleve(Eleve);
    if (s) {
      s->Connecte = false;
      EXPECT_TRUE(s->Requetes.empty());
    }
    EXPECT_TRUE(Etat() == lAvant) << "lost: " << Ecart(lAvant, Etat()) << "; added: " << Ecart(Etat(), lAvant);
  }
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

// The class parts follow the classes of the group's pupils: a class left by
// the group's last pupil of it loses its parts of the group's service and
// sub-service, a class joined gets them. A refusal at any request leaves them
// as they were, or, once a part has gone, each as before or as after, and the
// operator is told which.
TEST_F(TRemplacementsTest, TheClassPartsOfLeftAndJoinedClassesFollowWholeOrAreToldPartlyMade) {
  struct TCasParts {
    const char* Nom;
    std::vector<uint32_t> Quittees, Rejointes;
  };
  const TCasParts lCas[] = {{"a class left", {ClasseA}, {}},
                            {"a class joined, the assessments of both services linked", {}, {ClasseB}},
                            {"one class left, another joined", {ClasseA}, {ClasseB}}};
  const auto lPreparer = [&] {
    Recommencer();
    PreparerGroupe();
    InsererDevoirLie(1, ServiceGroupe, Lundi + 15);
    std::vector<uint8_t> sm(DispositionSousMatiere::Taille, 0);
    EcrireU32(sm, DispositionSousMatiere::Matiere, Matiere);
    EcrireTexte(sm, DispositionSousMatiere::Libelle, "ORAL");
    // The assessment goes with the sub-service; the service gets another.
    ASSERT_TRUE(CreerSousService(ServiceGroupe, InsererEnregistrement(UniteSousMatiere, 300, sm), 256, true, true, 0));
    InsererDevoirLie(2, ServiceGroupe, Lundi + 25);
    for (uint32_t n = 1; n < 8; ++n)
      if (UniteRelationGroupeEleve.AllerA(n)) XiSupprimer(UniteRelationGroupeEleve.Enregistrement());
  };
  const auto lParts = [&](uint32_t aClasse) {
    uint32_t n = 0;
    for (uint32_t k = 1; k < 32; ++k)
      if (UniteService.AllerA(k) && UniteService.Valeur32(DispositionService::Classe) == aClasse) ++n;
    return n;
  };
  for (const TCasParts& c : lCas) {
    SCOPED_TRACE(c.Nom);
    lPreparer();
    const TEtat lAvant = Etat();
    ASSERT_GE(lParts(ClasseA), 2u);
    std::vector<TypeRequeteCapturee> lRequetes;
    {
      TServeurRefusant s;
      ReattacherServicesDeGroupe(Groupe, c.Quittees, c.Rejointes);
      s.Connecte = false;
      lRequetes = s.Requetes;
      EXPECT_TRUE(Messages().empty());
    }
    const TEtat lApres = Etat();
    EXPECT_EQ(lParts(ClasseA), c.Quittees.empty() ? 2u : 0u);
    EXPECT_EQ(lParts(ClasseB), c.Rejointes.empty() ? 0u : 2u);
    ASSERT_GE(lRequetes.size(), 2u);
    for (size_t k = 1; k <= lRequetes.size(); ++k) {
      lPreparer();
      TServeurRefusant s;
      s.RefuserNieme = static_cast<uint32_t>(k);
      ReattacherServicesDeGroupe(Groupe, c.Quittees, c.Rejointes);
      s.Connecte = false;
      const CodeTraitement lRefuse = s.Refusees.front();
      SCOPED_TRACE("request " + std::to_string(k) + " refused: " + NomCommande(lRefuse));
      EXPECT_TRUE(s.NonRepris.empty());
      ASSERT_FALSE(Messages().empty());
      const TEtat e = Etat();
      if (e == lAvant) {
        EXPECT_EQ(Messages().back().Texte, TraduireCle(lRefuse == CM_SUPPRIMER_SERVICE && !c.Quittees.empty()
                                                           ? "ZelGroupePartsQuitteesRefusees"
                                                           : "ZelGroupePartsRejointesRefusees"));
      } else {
        EXPECT_EQ(HorsAvantEtApres(lAvant, lApres, e), "");
        EXPECT_GT(lParts(ClasseA), 0u);
        EXPECT_EQ(Messages().back().Texte, TraduireCle("ZelGroupePartsQuitteesIncompletes"));
      }
    }
  }
}

namespace Remplacements_test_detail {

// Every loaded table counts as many records by each of its indexes as it holds; "" when so.
std::string ComptesDiscordants() {
  std::string s;
  for (TUniteTable* u : UnitesTables()) {
    if (!u->Existe()) continue;
    // Index 1 is the ident's, but for a table without idents.
    const size_t lIndex = u->Description().Index.size() + (u->Description().SansIdent ? 0 : 1);
    for (uint32_t i = 1; i <= lIndex; ++i) {
      uint32_t n = 0;
      u->EmpilerPosition();
      u->PourChaque(i, [](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
      u->DepilerPosition();
      if (n != u->Nombre())
        s += std::string(u->Description().Nom) + " holds " + std::to_string(u->Nombre()) + " records, its index " +
             std::to_string(i) + " " + std::to_string(n) + "; ";
    }
  }
  return s;
}

// The records of a and b that differ, by table and ident: those of one only,
// and the byte offsets (past the reference word) of those of both.
std::string Differences(const TEtat& a, const TEtat& b) {
  using TCle = std::pair<std::string, uint32_t>;
  const auto lParCle = [](const TEtat& e) {
    std::map<TCle, std::vector<uint8_t>> r;
    for (const auto& [t, v] : e) r[{t, LireChamp32(v.data())}] = v;
    return r;
  };
  const auto lA = lParCle(a), lB = lParCle(b);
  std::string s;
  for (const auto& [k, v] : lA) {
    const auto i = lB.find(k);
    if (i == lB.end()) {
      s += k.first + " " + std::to_string(k.second) + " first only; ";
      continue;
    }
    std::string o;
    for (size_t j = 0; j < std::min(v.size(), i->second.size()); ++j)
      if (v[j] != i->second[j]) o += " " + std::to_string(j + 4) + ":" + std::to_string(v[j]) + "/" + std::to_string(i->second[j]);
    if (!o.empty()) s += k.first + " " + std::to_string(k.second) + " at" + o + "; ";
  }
  for (const auto& [k, v] : lB)
    if (!lA.count(k)) s += k.first + " " + std::to_string(k.second) + " second only; ";
  return s;
}

// The multi-step routines the walk draws from.
enum class TRoutine : uint8_t {
  Saisie,          // grid entry or erase over one or two pupils and weeks
  OuvrirFermer,    // an absence opened or closed
  Fusion,          // a pupil's absences merged
  AutreMotif,      // an absence re-reasoned and merged with its neighbours
  Retards,         // lateness toggled
  Exclusions,      // exclusions of a course toggled
  AjoutGroupe,     // a group membership added
  RetraitGroupe,   // a group membership cut
  FusionGroupe,    // a pupil's group memberships merged
  Classe,          // a class change
  PartCreee,       // a class part made for the group's service
  PartDeplacee,    // a class part moved to another class
  PartsRattachees, // the group's class parts follow the classes left and joined
  Cours,           // courses of places deleted
  SousService,     // a sub-service made, the assessments moved to it
  RelationsDevoir, // an assessment's links moved to a class part
  MotifSupprime,   // a reason deleted under the records
  DossierSupprime, // a file deleted under its elements
  Nombre
};
constexpr size_t NombreRoutines = static_cast<size_t>(TRoutine::Nombre);
const char* const NomsRoutines[NombreRoutines] = {
    "grid entry",         "open or close",       "absence merge",        "another reason",
    "lateness toggled",   "exclusions toggled",  "group add",            "group remove",
    "group merge",        "class change",        "class part made",      "class part moved",
    "class parts follow", "courses deleted",     "sub-service made",     "assessment links moved",
    "reason deleted",     "file deleted"};
// Routines with a screen: a refusal that leaves the records as they were is told.
constexpr bool AvecEcran(TRoutine r) { return r <= TRoutine::Exclusions; }
// Routines whose records change one by one, each its own change: after a
// refusal each record reads as before or as after.
constexpr bool ParEnregistrement(TRoutine r) { return r == TRoutine::Cours; }

// One step of a walk, drawn from its seed; the pupils and records are named by
// the fixture's record numbers when it runs.
struct TPas {
  TRoutine Routine = TRoutine::Saisie;
  uint8_t Qui = 1;  // 1 the first pupil, 2 the second, 3 both
  int32_t Semaine = 2;
  bool DeuxSemaines = false;
  uint32_t A = 0, B = 0;  // week places, or a choice among records
  bool Unique = false;    // one place only; for a reason, merge
  uint8_t MotifChoisi = 0;
  bool Non = false;  // the answer to a question
  uint32_t Jour = 0, Duree = 0;
  uint32_t Choix = 0;
  // 0: nothing refused; else a draw that names the request refused, among the step's.
  uint32_t Refus = 0;
  // How the step is refused: one request, two, or every one from a rank on (the link lost).
  uint8_t GenreRefus = 0;
  uint32_t DemiJournees = 0;  // half-days the clock moves before the step
};

constexpr size_t NombreGenresRefus = 3;
const char* const NomsGenresRefus[NombreGenresRefus] = {"one request refused", "two requests refused",
                                                        "link lost from a request on"};

std::string Decrire(const TPas& p) {
  std::string s = NomsRoutines[static_cast<size_t>(p.Routine)];
  s += " (pupils " + std::to_string(p.Qui) + ", week " + std::to_string(p.Semaine) + (p.DeuxSemaines ? "+1" : "") +
       ", places " + std::to_string(p.A) + ".." + std::to_string(p.B) + (p.Unique ? ", single" : "") + ", reason " +
       std::to_string(p.MotifChoisi) + (p.Non ? ", answer no" : "") + ", days " + std::to_string(p.Jour) + "+" +
       std::to_string(p.Duree) + ", choice " + std::to_string(p.Choix) + ")";
  if (p.DemiJournees) s = "clock +" + std::to_string(p.DemiJournees) + " half-days, " + s;
  if (p.Refus)
    s += std::string(" with ") + NomsGenresRefus[p.GenreRefus] + " (draw " + std::to_string(p.Refus) + ")";
  return s;
}

// A walk of 15 to 30 steps, the clock moving between them, one of them (not
// of aSansRefus) with one or two requests refused, or the link lost from one on.
std::vector<TPas> Tirer(uint32_t aGraine, const std::set<TRoutine>& aSansRefus) {
  std::mt19937 h(aGraine);
  const auto lDe = [&](uint32_t n) { return static_cast<uint32_t>(h() % n); };
  std::vector<TPas> l(15 + lDe(16));
  for (TPas& p : l) {
    // The grid's changes come oftener than the others; a delete under the records seldom.
    const auto lSuppression = [](TRoutine r) { return r == TRoutine::MotifSupprime || r == TRoutine::DossierSupprime; };
    do {
      const uint32_t t = lDe(NombreRoutines + 6);
      p.Routine = static_cast<TRoutine>(t < NombreRoutines ? t : t % 6);
    } while (lSuppression(p.Routine) && lDe(4) != 0);
    p.Qui = static_cast<uint8_t>(1 + lDe(3));
    p.Semaine = 2 + static_cast<int32_t>(lDe(3));
    p.DeuxSemaines = lDe(4) == 0;
    p.A = lDe(20);
    p.B = std::min<uint32_t>(19, p.A + lDe(8));
    p.Unique = lDe(3) == 0;
    p.MotifChoisi = static_cast<uint8_t>(lDe(2));
    p.Non = lDe(4) == 0;
    p.Jour = lDe(150);
    p.Duree = lDe(60);
    p.Choix = lDe(1000);
    p.GenreRefus = static_cast<uint8_t>(lDe(NombreGenresRefus));
    p.DemiJournees = lDe(3);
  }
  const size_t lPremier = lDe(static_cast<uint32_t>(l.size()));
  const uint32_t lRefus = 1 + lDe(1000);
  for (size_t k = lPremier, n = 0; n < l.size(); ++n, k = (k + 1) % l.size())
    if (!aSansRefus.count(l[k].Routine)) {
      l[k].Refus = lRefus;
      break;
    }
  return l;
}

// What a refused step left, against the same step with nothing refused.
enum class TIssue : uint8_t { CommeAvant, CommeApres, EnPartie, NiLUnNiLAutre, PlacesDeuxFois };

struct TBilan {
  std::map<TRoutine, std::array<uint32_t, 5>> ParRoutine[NombreGenresRefus];
  uint32_t Pas = 0;
};

struct TFaute {
  size_t Pas = 0;
  std::string Texte;
  explicit operator bool() const { return !Texte.empty(); }
};

// Each record of e reads as one of aAvant or of aApres, and e holds each
// record both hold; "" when so. Idents aside: a record put back after its
// delete is made again under a new one.
std::string HorsAvantEtApresSansIdents(const TEtat& aAvant, const TEtat& aApres, const TEtat& e) {
  std::string s;
  for (const auto& r : e)
    if (!aAvant.count(r) && !aApres.count(r)) s += r.first + " record of neither; ";
  TEtat lCommuns;
  std::set_intersection(aAvant.begin(), aAvant.end(), aApres.begin(), aApres.end(),
                        std::inserter(lCommuns, lCommuns.end()));
  for (const auto& r : lCommuns)
    if (e.count(r) < lCommuns.count(r)) s += r.first + " record of both gone; ";
  return s;
}

class TMarcheTables : public TRemplacementsTest {
 protected:
  // The records the walk starts from: two pupils in classes A and B, a group
  // with a service, its assessments and a mark, adjoining absences with a
  // follow-up and a file element, lateness, an exclusion with its file, courses.
  void Monde() {
    Recommencer();
    PreparerGroupe();
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve2, Lundi, Lundi + 364));
    const uint32_t lSemestre = Periodes().second;
    Devoirs[0] = InsererDevoirLie(1, ServiceGroupe, Lundi + 15, lSemestre);
    Devoirs[1] = InsererDevoirLie(2, ServiceGroupe, Lundi + 40, lSemestre);
    // A mark of the pupil on the first assessment.
    std::vector<uint8_t> lNote(DispositionNoteDEleve::Taille, 0);
    EcrireU32(lNote, 0, 0x5101);
    EcrireU32(lNote, DispositionNoteDEleve::Eleve, Eleve);
    EcrireU32(lNote, DispositionNoteDEleve::Devoir, Devoirs[0]);
    std::memcpy(UniteNoteDEleve.Enregistrement(), lNote.data(), lNote.size());
    XiInserer(UniteNoteDEleve.Enregistrement());
    std::vector<uint8_t> sm(DispositionSousMatiere::Taille, 0);
    EcrireU32(sm, DispositionSousMatiere::Matiere, Matiere);
    EcrireTexte(sm, DispositionSousMatiere::Libelle, "ORAL");
    SousMatiere = InsererEnregistrement(UniteSousMatiere, 300, sm);
    Objets[0] = Exclusions();
    Objets[1] = Objet(12, 1);
    ExclusionDe(1, Eleve2, PlaceAn(2, 1, 2), Objets[0], true);
    Cours(1, 4, 2);
    Cours(2, 6, 2);
    Cours(3, 12, 1);
    const auto lSuivie = [&](uint32_t aIdent, uint32_t aEleve, int32_t aDebut, int32_t aFin) {
      const uint32_t n = Absence(aIdent, aEleve, Motif, aDebut, aFin, 300);
      SuiviDe(aIdent + 70, n);
      ElementDe(aIdent + 80, InsererEnregistrement(UniteDossier, aIdent + 40, {}), n);
    };
    lSuivie(1, Eleve, Place(7, 0), Place(8, 1));
    Absence(2, Eleve, Motif, Place(8, 2), Place(8, 3), 100);
    lSuivie(3, Eleve, Place(9, 0), Place(9, 3));
    lSuivie(4, Eleve2, Place(14, 0), Place(15, 1));
    const uint32_t lRetard = Retard(50, Eleve2, Place(15, 2));
    std::vector<uint8_t> f(DispositionSuivis::Taille, 0);
    EcrireU32(f, DispositionSuivis::Source, lRetard);
    f[DispositionSuivis::Genre] = GenreSuivis::Retard;
    InsererEnregistrement(UniteSuivis, 51, f);
  }

  std::vector<uint32_t> ElevesDe(const TPas& p) const {
    return p.Qui == 3 ? std::vector<uint32_t>{Eleve, Eleve2} : std::vector<uint32_t>{p.Qui == 1 ? Eleve : Eleve2};
  }
  // The grid shows the step's pupils and weeks, with its reason current.
  void Grille(const TPas& p) {
    Eleves(ElevesDe(p));
    TypeDomaine d;
    d.Inclure(p.Semaine);
    if (p.DeuxSemaines) d.Inclure(p.Semaine + 1);
    DefinirDomaineDeLaGrille(d);
    MotifAbsenceCourant = p.MotifChoisi ? MotifNonCompte : Motif;
    MotifRetardCourant = 0;
    ReconstruireEnsemblesAbsences();
  }
  // One of the step's pupil's absences made current; false when it has none.
  bool UneAbsence(const TPas& p) {
    const auto l = UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, ElevesDe(p).front()}});
    return !l.empty() && UniteAbsence.AllerA(l[p.Choix % l.size()]);
  }

  // aFaire run on the local road, whichever road the walk takes.
  void Hors(void (*aFaire)()) {
    const TypeLienServeur lLien = LienServeur();
    LienServeur() = {[] { return false; }, nullptr};
    aFaire();
    LienServeur() = lLien;
  }

  void Jouer(const TPas& p) {
    const uint32_t lEleve = ElevesDe(p).front(), lClasse = p.Choix % 2 ? ClasseB : ClasseA,
                   lAutreClasse = lClasse == ClasseA ? ClasseB : ClasseA;
    const TDateTime d = Lundi + p.Jour, f = d + p.Duree;
    Reponse() = p.Non ? mrNo : mrYes;
    switch (p.Routine) {
      case TRoutine::Saisie:
        Grille(p);
        SaisirIntervalleAbsence(p.A, p.DeuxSemaines ? p.B + 20 : p.B, p.Unique);
        break;
      case TRoutine::OuvrirFermer:
        if (!UneAbsence(p)) break;
        if (AbsenceOuverte())
          FermerAbsence(p.Unique ? 0 : static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut) + p.A),
                        false);
        else
          OuvrirAbsence(false);
        break;
      case TRoutine::Fusion:
        FusionnerAbsencesDEleve(lEleve);
        break;
      case TRoutine::AutreMotif:
        if (!UneAbsence(p)) break;
        ModifierMotifAbsenceAbsence(p.MotifChoisi ? MotifNonCompte : Motif, true);
        break;
      case TRoutine::Retards:
        Grille(p);
        BasculerRetardsPlace(p.A, 5 + static_cast<int32_t>(p.Choix % 3) * 5);
        break;
      case TRoutine::Exclusions:
        Eleves(ElevesDe(p));
        BasculerExclusionsDuCours(PlaceAn(p.Semaine, static_cast<int32_t>(p.A / 4 % 5), static_cast<int32_t>(p.A % 4)),
                                  Objets[p.MotifChoisi]);
        break;
      case TRoutine::AjoutGroupe:
        AjouterEleveAuGroupe(lEleve, Groupe, d, f);
        break;
      case TRoutine::RetraitGroupe:
        RetirerEleveDuGroupe(lEleve, Groupe, d, f);
        break;
      case TRoutine::FusionGroupe:
        FusionnerRelationsGroupeEleve(lEleve, Groupe);
        break;
      case TRoutine::Classe:
        AffecterEleveALaClasse(lEleve, lClasse, d, f);
        break;
      case TRoutine::PartCreee:
        if (UniteService.AllerA(ServiceGroupe)) CreerPartDeClasse(lClasse);
        break;
      case TRoutine::PartDeplacee:
        if (const uint32_t lPart = PartDuGroupe(); lPart && UniteService.AllerA(lPart))
          DeplacerPartDeClasse(lClasse, lAutreClasse);
        break;
      case TRoutine::PartsRattachees:
        if (p.Unique)
          ReattacherServicesDeGroupe(Groupe, {}, {lClasse});
        else
          ReattacherServicesDeGroupe(Groupe, {lClasse}, {});
        break;
      case TRoutine::Cours:
        SupprimerCoursDePlaces(p.A, p.B + 1);
        break;
      case TRoutine::SousService:
        CreerSousService(ServiceGroupe, SousMatiere, 256, true, true, 0);
        break;
      case TRoutine::RelationsDevoir:
        if (const uint32_t lPart = PartDuGroupe()) DeplacerRelationsDevoir(Devoirs[p.Choix % 2], ServiceGroupe, lPart);
        break;
      case TRoutine::MotifSupprime:
        // Another operator's delete, made here as its echo makes it.
        if (UniteMotifAbsence.AllerA(p.MotifChoisi ? MotifNonCompte : Motif))
          XiSupprimer(UniteMotifAbsence.Enregistrement());
        break;
      case TRoutine::DossierSupprime:
        if (UniteDossier.Nombre() == 0) break;
        for (uint32_t n = 1, k = p.Choix % UniteDossier.Nombre(); n < 1024; ++n)
          if (UniteDossier.AllerA(n) && k-- == 0) {
            Hors([] { SupprimerDossier(); });
            break;
          }
        break;
      case TRoutine::Nombre:
        break;
    }
    Reponse() = mrYes;
  }

  // Keys of the texts that tell a change refused and left as it was, and a change partly made.
  static bool Dit(const std::vector<TypeMessageEssai>& aMessages, size_t aDepuis,
                  std::initializer_list<const char*> aCles) {
    if (aMessages.size() <= aDepuis) return false;
    for (size_t i = aDepuis; i < aMessages.size(); ++i)
      for (const char* c : aCles)
        if (aMessages[i].Texte == TraduireCle(c)) return true;
    return false;
  }
  static bool DitRefus(size_t aDepuis) {
    return Dit(Messages(), aDepuis,
               {"ZelAbsenceCreationRefusee", "ZelAbsenceDecoupeMotifSupprime", "ZelAbsenceDecoupeRefusee", "ZelAbsenceMotifRefuse",
                "ZelAbsenceFermetureRefusee", "ZelAbsenceFusionRefusee", "ZelAbsenceOuvertureRefusee",
                "ZelAbsenceSuppressionRefusee", "ZelExclusionCreationRefusee", "ZelExclusionModificationRefusee",
                "ZelExclusionsCreationRefusee", "ZelExclusionsModificationRefusee", "ZelRetardCreationRefusee",
                "ZelRetardModificationRefusee", "ZelRetardSuppressionRefusee", "ZelRetardsCreationRefusee",
                "ZelRetardsModificationRefusee", "ZelRetardsSuppressionRefusee", "ZelGroupeRetraitRefuse",
                "ZelGroupePartsQuitteesRefusees", "ZelGroupePartsRejointesRefusees"});
  }
  static bool DitPartiel(size_t aDepuis) {
    return Dit(Messages(), aDepuis,
               {"ZelExclusionsModificationIncomplete", "ZelRetardsModificationIncomplete",
                "ZelRetardsSuppressionIncomplete", "ZelAbsenceRepriseIncomplete", "ZelGroupeRetraitIncomplet",
                "ZelGroupePartsQuitteesIncompletes", "ZelGroupePartsRejointesIncompletes",
                "ZelRetardsCreationIncomplete", "ZelExclusionsCreationIncomplete", "ZelGroupeFusionIncomplete"});
  }

  // The invariants after a step; "" when they hold.
  std::string Invariants() { return Incoherences({Eleve, Eleve2}) + ComptesDiscordants(); }

  // Each absence by pupil, places and half-days.
  using TAbsencesVues = std::set<std::tuple<uint32_t, int32_t, int32_t, int32_t>>;
  static TAbsencesVues AbsencesVues() {
    namespace A = DispositionAbsence;
    TAbsencesVues r;
    UniteAbsence.PourChaque(
        1,
        [](void* d) {
          const uint8_t* e = UniteAbsence.Enregistrement();
          static_cast<TAbsencesVues*>(d)->insert({UniteAbsence.Valeur32(A::Eleve), static_cast<int32_t>(LireChamp32(e + A::Debut)),
                                                  static_cast<int32_t>(LireChamp32(e + A::Fin)), static_cast<int32_t>(LireChamp32(e + A::DemiJournees))});
          return false;
        },
        &r);
    return r;
  }
  // Every absence whose places or half-days the step changed counts the
  // half-days its places give (by default, whole, or in proportion); "" when
  // so. One whose reason has gone is left out: a whole-record order cannot
  // name its reason, so its end and count travel in two.
  static std::string DemiJourneesHorsPlaces(const TAbsencesVues& aAvant) {
    namespace A = DispositionAbsence;
    std::string s;
    for (uint32_t n = 1; n <= 1024 && UniteAbsence.Nombre() != 0; ++n) {
      if (!UniteAbsence.AllerA(n)) continue;
      const uint8_t* e = UniteAbsence.Enregistrement();
      const int32_t lDebut = static_cast<int32_t>(LireChamp32(e + A::Debut)), lFin = static_cast<int32_t>(LireChamp32(e + A::Fin)),
                    lDemiJournees = static_cast<int32_t>(LireChamp32(e + A::DemiJournees));
      if (aAvant.count({UniteAbsence.Valeur32(A::Eleve), lDebut, lFin, lDemiJournees})) continue;
      const uint32_t lMotif = UniteAbsence.Valeur32(A::Motif);
      if (lMotif != 0 && !UniteMotifAbsence.LireSur(lMotif, false, [] { return true; })) continue;
      if (lDemiJournees != DemiJourneesParDefaut() && lDemiJournees != DemiJourneesEntieres() * 100 &&
          lDemiJournees != DemiJourneesProportionnelles())
        s += "absence " + std::to_string(UniteAbsence.Ident()) + " [" + std::to_string(lDebut) + ".." +
             std::to_string(lFin) + "] counts " + std::to_string(lDemiJournees) + " hundredths of half-days, its places " +
             std::to_string(DemiJourneesParDefaut()) + "; ";
    }
    return s;
  }

  // The requests refused in one step, by rank among the step's own: one, two,
  // or every one from a rank on (the link lost, the take-back's too).
  struct TRefus {
    size_t Pas = 0;
    uint8_t Genre = 0;
    uint32_t Rang = 0, Second = 0;
  };

  // The walk on one road, from the start, the clock moved before each step as
  // it says: each step's records are checked; aEtats gets the records before
  // the first step and after each one, aRequetes the requests of each step.
  // With aRefuse, the step aRefuse->Pas has its requests refused as it says,
  // and is weighed against aEtatsSansRefus, the records of the walk with
  // nothing refused, idents aside (aEtatsSansIdents gets them).
  TFaute Derouler(const std::vector<TPas>& aPas, bool aServeur, std::vector<TEtat>* aEtats,
                  std::vector<size_t>* aRequetes, const std::vector<TEtat>* aEtatsLocaux,
                  std::optional<TRefus> aRefuse = {}, const std::vector<TEtat>* aEtatsSansRefus = nullptr,
                  TBilan* aBilan = nullptr, std::vector<TEtat>* aEtatsSansIdents = nullptr) {
    Monde();
    if (HasFatalFailure()) return {0, "the start records could not be laid"};
    // Wednesday of week 4 at noon, as the fixture starts.
    Maintenant = Lundi + 23.5;
    DefinirHorloge([this] { return Maintenant; });
    std::optional<TServeurRefusant> s;
    if (aServeur) s.emplace();
    TEtat lAvant = Etat();
    if (aEtats) aEtats->push_back(lAvant);
    if (aEtatsSansIdents) aEtatsSansIdents->push_back(EtatSansIdents());
    bool lLienPendant = false;
    for (size_t k = 0; k < aPas.size(); ++k) {
      const TPas& p = aPas[k];
      const auto lFaute = [&](const std::string& t) {
        return TFaute{k, "step " + std::to_string(k) + " (" + Decrire(p) + ")" + (aServeur ? ", server road" : ", here") +
                             ": " + t};
      };
      const bool lRefuse = aRefuse && aRefuse->Pas == k;
      Maintenant = std::min<TDateTime>(Maintenant + 0.5 * p.DemiJournees, Lundi + 360.5);
      if (lRefuse && !(EtatSansIdents() == (*aEtatsSansRefus)[k])) return lFaute("the walk does not replay the same");
      const size_t lMessages = Messages().size();
      const size_t lRequetes = s ? s->Requetes.size() : 0, lRefusees = s ? s->Refusees.size() : 0;
      const TAbsencesVues lVues = AbsencesVues();
      if (s) {
        const auto lRang = [&](uint32_t r) { return r ? static_cast<uint32_t>(lRequetes) + r : 0; };
        s->RefuserNieme = lRefuse ? lRang(aRefuse->Rang) : 0;
        s->RangsRefuses.assign(lRefuse && aRefuse->Genre == 1 ? 1 : 0, lRefuse ? lRang(aRefuse->Second) : 0);
        s->CoupureDes = lRefuse && aRefuse->Genre == 2 ? lRang(aRefuse->Rang) : 0;
      }
      Jouer(p);
      if (s) {
        s->Connecte = false;
        s->CoupureDes = 0;
      }
      const TEtat e = Etat();
      if (s) s->Connecte = true;
      if (aEtats) aEtats->push_back(e);
      if (aEtatsSansIdents) aEtatsSansIdents->push_back(EtatSansIdents());
      if (aRequetes) aRequetes->push_back(s ? s->Requetes.size() - lRequetes : 0);
      if (s && !s->NonRepris.empty()) return lFaute("the stand-in could not make " + s->NonRepris.front());
      const std::string lInvariants = Invariants() + DemiJourneesHorsPlaces(lVues);
      const bool lRefusFait = lRefuse && s->Refusees.size() > lRefusees;
      if (lRefusFait && aBilan && !lInvariants.empty())
        ++aBilan->ParRoutine[aRefuse->Genre][p.Routine][static_cast<size_t>(TIssue::PlacesDeuxFois)];
      if (!lInvariants.empty())
        return lFaute(lInvariants + (lRefusFait ? "after " + std::to_string(s->Refusees.size() - lRefusees) +
                                                      " refused: " + NomCommande(s->Refusees.back())
                                                : std::string()));
      // A link to a record gone travels as no ident: from then on the roads may
      // name it differently (the gone record here, none through the server).
      lLienPendant = lLienPendant || p.Routine == TRoutine::MotifSupprime;
      if (aEtatsLocaux && !lLienPendant && !(e == (*aEtatsLocaux)[k + 1]))
        return lFaute("the roads part (here, then server): " + Differences((*aEtatsLocaux)[k + 1], e));
      const bool lPartiel = DitPartiel(lMessages);
      if (!s && DitRefus(lMessages) && !lPartiel && !(e == lAvant))
        return lFaute("told as not made, yet lost " + Ecart(lAvant, e) + "; added " + Ecart(e, lAvant));
      if (lRefusFait) {
        // Idents aside: a record put back after its delete has a new one.
        const TEtat& lAvantS = (*aEtatsSansRefus)[k];
        const TEtat& lApres = (*aEtatsSansRefus)[k + 1];
        const TEtat lIci = EtatSansIdents();
        // Two refusals or the link lost may stop a change and its take-back
        // between two steps: told as partly made, its records need only be
        // sound (checked above).
        TIssue lIssue = lIci == lAvantS   ? TIssue::CommeAvant
                        : lIci == lApres ? TIssue::CommeApres
                        : (lPartiel && aRefuse->Genre != 0) ||
                                  ((lPartiel || ParEnregistrement(p.Routine)) &&
                                   HorsAvantEtApresSansIdents(lAvantS, lApres, lIci).empty())
                            ? TIssue::EnPartie
                            : TIssue::NiLUnNiLAutre;
        if (aBilan) ++aBilan->ParRoutine[aRefuse->Genre][p.Routine][static_cast<size_t>(lIssue)];
        const std::string lCode = NomCommande(s->Refusees.back());
        // A class part made or moved whose take-back the link lost leaves the
        // part (it holds no place), untold: its routines have no screen.
        if (lIssue == TIssue::NiLUnNiLAutre && aRefuse->Genre != 0 &&
            (p.Routine == TRoutine::PartCreee || p.Routine == TRoutine::PartDeplacee)) {
          lAvant = e;
          continue;
        }
        if (lIssue == TIssue::NiLUnNiLAutre)
          return lFaute("refused " + lCode + ": neither as before nor as after; against before, lost " +
                        Ecart(lAvantS, lIci) + " added " + Ecart(lIci, lAvantS) + "; against after, missing " +
                        Ecart(lApres, lIci) + " added " + Ecart(lIci, lApres) +
                        (lPartiel ? "; told as partly made" : ""));
        if (AvecEcran(p.Routine) && lIssue != TIssue::CommeApres && Messages().size() == lMessages)
          return lFaute("refused " + lCode + ": a change not made is not told");
        if (lIssue == TIssue::CommeApres && lPartiel) return lFaute("refused " + lCode + ": made, yet told otherwise");
      }
      lAvant = e;
    }
    return {};
  }

  // A walk checked: here, on the server road with nothing refused, and on the
  // server road with its one refused request.
  TFaute Verifier(const std::vector<TPas>& aPas, TBilan* aBilan) {
    std::vector<TEtat> lLocaux, lServeur, lSansRefus;
    std::vector<size_t> lRequetes;
    if (TFaute f = Derouler(aPas, false, &lLocaux, nullptr, nullptr)) return f;
    if (TFaute f = Derouler(aPas, true, &lServeur, &lRequetes, &lLocaux, {}, nullptr, nullptr, &lSansRefus))
      return f;
    if (aBilan) aBilan->Pas += static_cast<uint32_t>(aPas.size());
    // The refused step: the one drawn, or the next one that sends a request.
    const auto i = std::find_if(aPas.begin(), aPas.end(), [](const TPas& p) { return p.Refus != 0; });
    if (i == aPas.end()) return {};
    for (size_t k = static_cast<size_t>(i - aPas.begin()); k < aPas.size(); ++k)
      if (lRequetes[k] > 0 && !SansRefus.count(aPas[k].Routine)) {
        TRefus r;
        r.Pas = k;
        r.Genre = i->GenreRefus;
        r.Rang = 1 + i->Refus % static_cast<uint32_t>(lRequetes[k]);
        // The second one mostly a request of the take-back.
        r.Second = r.Rang + 1 + i->Refus / 7 % 3;
        return Derouler(aPas, true, nullptr, nullptr, nullptr, r, &lSansRefus, aBilan);
      }
    return {};
  }

  // The failing walk cut to its failing step, then each earlier step left out
  // while it still fails: the shortest walk found, described.
  std::string Reduire(uint32_t aGraine, std::vector<TPas> aPas, TFaute aFaute) {
    aPas.resize(aFaute.Pas + 1);
    for (size_t i = 0; i + 1 < aPas.size();) {
      std::vector<TPas> l = aPas;
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
      if (TFaute f = Verifier(l, nullptr)) {
        aPas = l;
        aPas.resize(std::min(aPas.size(), f.Pas + 1));
        aFaute = f;
      } else {
        ++i;
      }
    }
    std::string s = "seed " + std::to_string(aGraine) + ", shortest walk found:\n";
    for (size_t k = 0; k < aPas.size(); ++k) s += "  " + std::to_string(k) + ". " + Decrire(aPas[k]) + "\n";
    return s + aFaute.Texte;
  }

  uint32_t Devoirs[2] = {0, 0}, Objets[2] = {0, 0}, SousMatiere = 0;
  std::set<TRoutine> SansRefus;  // routines walked but never refused
  TDateTime Maintenant = 0;
};

uint32_t NombreVariable(const char* aNom, uint32_t aDefaut) {
  const char* v = std::getenv(aNom);
  return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : aDefaut;
}

}  // namespace Remplacements_test_detail

// Seeded walks over every routine of several orders, the clock moving between
// steps, here and on the server road with one step refused (one request, two,
// or every one from a rank on, its take-back's included: the link lost):
// after every step no place is held twice, every absence the step changed
// counts the half-days of its places, and both roads read the same; the
// refused step reads as before or as after (record by record where it is told
// as partly made), and a change not made is told. A failing walk is cut to its shortest form and printed with
// its seed. VESTRAL_MARCHE_GRAINES sets the number of seeds (from
// VESTRAL_MARCHE_PREMIERE); VESTRAL_MARCHE_BILAN=1 prints, by routine, how the
// refused steps ended.
TEST_F(TMarcheTables, SeededWalksOfEveryRoutineStayWhole) {
  const uint32_t lPremiere = NombreVariable("VESTRAL_MARCHE_PREMIERE", 1),
                 lGraines = NombreVariable("VESTRAL_MARCHE_GRAINES", 300);
  const bool lBilanDemande = NombreVariable("VESTRAL_MARCHE_BILAN", 0) != 0;
  TBilan lBilan;
  uint32_t lEchecs = 0;
  for (uint32_t g = lPremiere; g < lPremiere + lGraines; ++g) {
    const std::vector<TPas> l = Tirer(g, SansRefus);
    const TFaute f = Verifier(l, &lBilan);
    if (!f) continue;
    ++lEchecs;
    if (lBilanDemande && lEchecs > 20) continue;
    ADD_FAILURE() << Reduire(g, l, f);
    if (!lBilanDemande) break;
  }
  if (lBilanDemande) {
    std::printf("%u seeds, %u steps, %u failing walks\nrefused steps by routine: as before / as after / partly "
                "(told) / neither / places held twice or counts off\n",
                lGraines, lBilan.Pas, lEchecs);
    for (size_t g = 0; g < NombreGenresRefus; ++g) {
      std::printf(" %s\n", NomsGenresRefus[g]);
      for (const auto& [r, n] : lBilan.ParRoutine[g])
        std::printf("  %-24s %5u %5u %5u %5u %5u\n", NomsRoutines[static_cast<size_t>(r)], n[0], n[1], n[2], n[3],
                    n[4]);
    }
  }
}

namespace Remplacements_test_detail {
// The rank, among aRequetes, of the aFois-th request of code aCode; 0 when none.
uint32_t RangDe(const std::vector<TypeRequeteCapturee>& aRequetes, uint32_t aCode, uint32_t aFois) {
  for (size_t i = 0; i < aRequetes.size(); ++i)
    if (aRequetes[i].Code == aCode && --aFois == 0) return static_cast<uint32_t>(i + 1);
  return 0;
}
bool DitCle(const std::vector<TypeMessageEssai>& aMessages, const char* aCle) {
  return std::any_of(aMessages.begin(), aMessages.end(),
                     [&](const TypeMessageEssai& m) { return m.Texte == TraduireCle(aCle); });
}
}  // namespace Remplacements_test_detail

// A change for two pupils whose second request is refused, then the first
// request of its take-back: the first pupil keeps what he was given, and the
// operator reads that the change is partly made, never that nothing changed.
TEST_F(TRemplacementsTest, ATakeBackRefusedIsToldAsPartlyMade) {
  struct TCasReprise {
    const char* Nom;
    std::function<void()> Preparer, Executer;
    const char* Cle;
  };
  const int32_t lPlace = PlaceAn(2, 1, 2);
  uint32_t lObjet = 0;
  const auto lGrille = [&] {
    Eleves({Eleve, Eleve2});
    Semaines({2});
    MotifRetardCourant = 0;
  };
  const TCasReprise lCas[] = {
      {"lateness created", lGrille, [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); }, "ZelRetardsCreationIncomplete"},
      {"lateness given another duration and reason",
       [&] {
         Retard(50, Eleve, lPlace, 4);
         Retard(51, Eleve2, lPlace, 4);
         lGrille();
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 25); }, "ZelRetardsModificationIncomplete"},
      {"exclusions created",
       [&] {
         lObjet = Exclusions();
         Eleves({Eleve, Eleve2});
       },
       [&] { BasculerExclusionsDuCours(lPlace, lObjet); }, "ZelExclusionsCreationIncomplete"},
      {"exclusions given another topic",
       [&] {
         lObjet = Exclusions();
         const uint32_t lAutre = Objet(12, 0);
         ExclusionDe(1, Eleve, lPlace, lAutre, false);
         ExclusionDe(2, Eleve2, lPlace, lAutre, false);
         Eleves({Eleve, Eleve2});
       },
       [&] { BasculerExclusionsDuCours(lPlace, lObjet); }, "ZelExclusionsModificationIncomplete"},
  };
  for (const TCasReprise& c : lCas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    c.Preparer();
    const TEtat lAvant = Etat();
    uint32_t lRequetes = 0;
    {
      TServeurRefusant s;
      c.Executer();
      s.Connecte = false;
      lRequetes = static_cast<uint32_t>(s.Requetes.size());
    }
    ASSERT_GE(lRequetes, 2u) << "one request a pupil at least";
    Recommencer();
    c.Preparer();
    ASSERT_TRUE(Etat() == lAvant);
    TServeurRefusant s;
    s.RangsRefuses = {2, 3};
    c.Executer();
    s.Connecte = false;
    ASSERT_EQ(s.Refusees.size(), 2u) << "the second request and the take-back's";
    EXPECT_FALSE(Etat() == lAvant) << "the first pupil keeps his";
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().Texte, TraduireCle(c.Cle));
  }
}

// Two refusals, or the link lost, in a group change: no day is held twice,
// and a change that could not be taken back is told as partly made.
TEST_F(TRemplacementsTest, AGroupChangeCutAnywhereHoldsNoDayTwiceAndIsTold) {
  struct TCasGroupe {
    const char* Nom;
    std::function<void()> Preparer, Executer;
    const char* Cle;
  };
  const TCasGroupe lCas[] = {
      {"a removal inside a membership", [&] { PreparerGroupe(); },
       [&] { RetirerEleveDuGroupe(Eleve, Groupe, Lundi + 1, Lundi + 5); }, "ZelGroupeRetraitIncomplet"},
      {"two memberships merged",
       [&] {
         PreparerGroupe();
         ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, Groupe, Lundi, Lundi + 9));
         ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve2, Lundi + 10, Lundi + 30));
       },
       [&] { FusionnerRelationsGroupeEleve(Eleve2, Groupe); }, "ZelGroupeFusionIncomplete"},
  };
  for (const TCasGroupe& c : lCas)
    for (const bool lCoupure : {false, true}) {
      SCOPED_TRACE(std::string(c.Nom) + (lCoupure ? ", link lost at the second request" : ", requests 2 and 3 refused"));
      Recommencer();
      c.Preparer();
      TServeurRefusant s;
      if (lCoupure)
        s.CoupureDes = 2;
      else
        s.RangsRefuses = {2, 3};
      c.Executer();
      s.Connecte = false;
      EXPECT_TRUE(s.NonRepris.empty());
      EXPECT_EQ(s.Refusees.size(), 2u);
      EXPECT_EQ(Incoherences({Eleve, Eleve2}), "");
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back().Texte, TraduireCle(c.Cle));
    }
}

// An absence change cut at any of its requests (the link lost from there on,
// its take-back's requests included): no place is held twice, and a change
// left partly made says so, never "as they were".
TEST_F(TRemplacementsTest, AnAbsenceChangeCutAnywhereHoldsNoPlaceTwice) {
  const auto lGrille = [&](uint32_t aMotif) {
    Eleves({Eleve});
    Semaines({2});
    MotifAbsenceCourant = aMotif;
    ReconstruireEnsemblesAbsences();
  };
  const TCas lCas[] = {
      // Places 28..33 cut at 32 by another reason: shortened, its end made again, 32 made.
      {"a slot of an absence given another reason",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(8, 1), 300);
         SuiviDe(71, 1);
         lGrille(MotifNonCompte);
       },
       [&] { SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 0), false); }},
      {"two absences merged",
       [&] {
         Absence(1, Eleve, Motif, Place(10, 0), Place(10, 3), 200);
         Absence(2, Eleve, Motif, Place(11, 0), Place(11, 3), 200);
         SuiviDe(72, 2);
       },
       [&] { FusionnerAbsencesDEleve(Eleve); }},
      {"an absence given the reason of the one before",
       [&] {
         Absence(1, Eleve, Motif, Place(7, 0), Place(7, 3), 200);
         Absence(2, Eleve, MotifNonCompte, Place(8, 0), Place(8, 3), 200);
       },
       [&] {
         UniteAbsence.Trouver(2);
         ModifierMotifAbsenceAbsence(Motif, true);
       }},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    c.Preparer();
    const TEtat lAvant = Etat();
    size_t lRequetes = 0;
    {
      TServeurRefusant s;
      c.Executer();
      s.Connecte = false;
      lRequetes = s.Requetes.size();
      EXPECT_TRUE(s.NonRepris.empty());
    }
    ASSERT_GE(lRequetes, 2u);
    for (uint32_t k = 1; k <= lRequetes; ++k) {
      SCOPED_TRACE("link lost from request " + std::to_string(k));
      Recommencer();
      c.Preparer();
      TServeurRefusant s;
      s.CoupureDes = k;
      c.Executer();
      s.Connecte = false;
      EXPECT_EQ(Incoherences({Eleve}), "");
      if (Etat() == lAvant) continue;
      // The first text read must not say "as they were".
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().front().Texte, TraduireCle("ZelAbsenceRepriseIncomplete"));
    }
  }
}

// The grid entry of the seed case: the new absence refused, then the
// take-back's delete of the part it made: the take-back stops there, and
// the first part is not lengthened back over the part still there.
TEST_F(TRemplacementsTest, ATakeBackStopsAtItsFirstRefusedStep) {
  for (const bool lCoupure : {false, true}) {
    SCOPED_TRACE(lCoupure ? "link lost" : "two refusals");
    Recommencer();
    Absence(1, Eleve, Motif, Place(7, 0), Place(8, 1), 300);
    Eleves({Eleve});
    Semaines({2});
    MotifAbsenceCourant = MotifNonCompte;
    ReconstruireEnsemblesAbsences();
    uint32_t k = 0;
    {
      TServeurRefusant s;
      SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 0), false);
      s.Connecte = false;
      k = RangDe(s.Requetes, CM_CREER_ABSENCE, 2);
    }
    ASSERT_NE(k, 0u) << "the part after, then the new absence";
    Recommencer();
    Absence(1, Eleve, Motif, Place(7, 0), Place(8, 1), 300);
    Eleves({Eleve});
    Semaines({2});
    MotifAbsenceCourant = MotifNonCompte;
    ReconstruireEnsemblesAbsences();
    TServeurRefusant s;
    if (lCoupure)
      s.CoupureDes = k;
    else
      s.RangsRefuses = {k, k + 1};
    SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 0), false);
    s.Connecte = false;
    EXPECT_EQ(Incoherences({Eleve}), "");
    EXPECT_EQ(s.Refusees.size(), 2u) << "nothing asked after the take-back's refused step";
    EXPECT_EQ(AbsencesDe(Eleve), (std::vector<std::tuple<int32_t, int32_t, uint32_t>>{
                                     {Place(7, 0), Place(7, 3), Motif}, {Place(8, 1), Place(8, 1), Motif}}));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().front().Texte, TraduireCle("ZelAbsenceRepriseIncomplete"));
    EXPECT_FALSE(DitCle(Messages(), "ZelAbsenceCreationRefusee"));
  }
}

// An end before the absence's start is refused with a message, on both
// roads: given, or now before an open absence that starts later.
TEST_F(TRemplacementsTest, AnEndBeforeTheStartIsRefused) {
  for (const bool lServeur : {false, true})
    for (const bool lDonnee : {true, false}) {
      SCOPED_TRACE(std::string(lServeur ? "server road" : "here") + (lDonnee ? ", end given" : ", end from now"));
      Recommencer();
      const int32_t lDebut = lDonnee ? Place(14, 0) : Place(30, 0);
      Absence(1, Eleve, Motif, lDebut, -1, 300);
      SuiviDe(71, 1);
      const TEtat lAvant = Etat();
      std::optional<TServeurRefusant> s;
      if (lServeur) s.emplace();
      ASSERT_TRUE(UniteAbsence.Trouver(1));
      EXPECT_FALSE(FermerAbsence(lDonnee ? Place(10, 0) : 0, false));
      if (s) {
        s->Connecte = false;
        EXPECT_TRUE(s->Requetes.empty());
      }
      EXPECT_TRUE(Etat() == lAvant);
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages().back().Texte, TraduireCle("ZelAbsenceFinAvantDebut"));
    }
}

// Today is Wednesday of week 4; a pupil absent since Monday and not back.
// Friday entered after the open absence, from a day button of week 4 or from
// Friday of week 3 with weeks 3 and 4 shown, is refused on both roads: as the
// days pass, the open absence would run over it.
TEST_F(TRemplacementsTest, AnEntryAfterAnOpenAbsenceIsRefusedInEveryWeekShown) {
  struct TEntree {
    const char* Nom;
    std::initializer_list<int32_t> Semaines;
    uint32_t De, A;
  };
  const TEntree lEntrees[] = {{"day button of Friday, week 4", {4}, PlaceSem(4, 0), PlaceSem(4, 3)},
                              {"Friday of weeks 3 and 4", {3, 4}, PlaceSem(4, 1), PlaceSem(4, 1)}};
  for (const TEntree& c : lEntrees)
    for (const bool lServeur : {false, true}) {
      SCOPED_TRACE(std::string(c.Nom) + (lServeur ? ", server road" : ", here"));
      Recommencer();
      Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), -1, 300);
      Eleves({Eleve});
      Semaines(c.Semaines);
      MotifAbsenceCourant = Motif;
      ReconstruireEnsemblesAbsences();
      const auto lAvant = AbsencesDe(Eleve);
      std::optional<TServeurRefusant> s;
      if (lServeur) s.emplace();
      SaisirIntervalleAbsence(c.De, c.A, false);
      if (s) {
        s->Connecte = false;
        EXPECT_TRUE(s->Requetes.empty());
      }
      EXPECT_EQ(AbsencesDe(Eleve), lAvant);
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages().back().Texte, TraduireCle("EcnAffGrilleAbsRetEleveImpossibleSaisir"));
    }
}

// A base that already holds an open absence and an absence after it is
// repaired by closing the open one: it ends on the place before the next one.
TEST_F(TRemplacementsTest, AnOpenAbsenceRunIntoTheNextOneClosesBeforeIt) {
  for (const bool lServeur : {false, true}) {
    SCOPED_TRACE(lServeur ? "server road" : "here");
    Recommencer();
    Absence(1, Eleve, Motif, PlaceAn(3, 0, 0), -1, 300);
    Absence(2, Eleve, Motif, PlaceAn(3, 4, 0), PlaceAn(3, 4, 3), 200);
    ASSERT_NE(Incoherences({Eleve}), "") << "the clock has run the open one into Friday's";
    std::optional<TServeurRefusant> s;
    if (lServeur) s.emplace();
    ASSERT_TRUE(UniteAbsence.Trouver(1));
    EXPECT_TRUE(FermerAbsence(0, false));
    if (s) s->Connecte = false;
    EXPECT_EQ(AbsencesDe(Eleve), (std::vector<std::tuple<int32_t, int32_t, uint32_t>>{
                                     {PlaceAn(3, 0, 0), PlaceAn(3, 3, 3), Motif},
                                     {PlaceAn(3, 4, 0), PlaceAn(3, 4, 3), Motif}}));
    EXPECT_EQ(Incoherences({Eleve}), "");
  }
}
