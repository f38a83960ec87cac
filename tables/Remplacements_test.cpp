// Routines that delete and re-create records, run on both roads: here, and
// through a server that refuses each of their requests in turn. A refusal at
// any step must leave the records as they were, or the routine's result with
// only what a refused delete kept: never an old record gone before what
// replaces it exists, never days held twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "link/CodeTraitement.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/EssaiDevoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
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

bool Inclus(const TEtat& a, const TEtat& b) { return std::includes(b.begin(), b.end(), a.begin(), a.end()); }

TEtat Union(const TEtat& a, const TEtat& b) {
  TEtat r;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(r, r.end()));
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
  // The server road ends with the records the local road makes.
  bool MemesEnregistrements = true;
  // Requests whose refusal leaves the routine done but for them (a count, a
  // duration or a mark not updated, an old record not deleted): checked for
  // loss only.
  std::vector<uint32_t> Accessoires = {};
  // Requests whose refusal leaves a state this check cannot judge, told apart in the case.
  std::vector<uint32_t> HorsVerification = {};
};

// Records by table and ident.
std::set<std::pair<std::string, uint32_t>> Cles(const TEtat& a) {
  std::set<std::pair<std::string, uint32_t>> r;
  for (const auto& [t, e] : a) r.insert({t, LireChamp32(e.data())});
  return r;
}

// Nothing of before is gone but what the routine's result drops too, and then
// only once every record the result adds is there.
std::string Perte(const TEtat& aAvant, const TEtat& aApres, const TEtat& e) {
  const auto lAvant = Cles(aAvant), lApres = Cles(aApres), lIci = Cles(e);
  bool lRemplaces = true;
  for (const auto& k : lApres)
    if (!lAvant.count(k) && !lIci.count(k)) lRemplaces = false;
  std::string s;
  for (const auto& k : lAvant)
    if (!lIci.count(k) && (lApres.count(k) || !lRemplaces)) s += k.first + " " + std::to_string(k.second) + " ";
  return s;
}

class TRemplacementsTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    TEssaiGrille::SetUp();
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteMatiere, &UniteSousMatiere, &UniteDevoir, &UniteNoteDEleve,
                                             &UniteRelationDevoirService, &UniteCours, &UniteActionDeSuivi})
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
  // The group service's first class part.
  uint32_t PartDuGroupe() {
    uint32_t lPart = 0;
    UniteService.AllerA(ServiceGroupe);
    PourChaqueServiceRattache(
        [](void* d) { return *static_cast<uint32_t*>(d) = XiNumeroCourant(UniteService.Handle()), true; }, &lPart);
    return lPart;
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
    if (c.MemesEnregistrements)
      EXPECT_TRUE(lApres == lLocal) << "here only: " << Ecart(lLocal, lApres)
                                    << "; server only: " << Ecart(lApres, lLocal);
    EXPECT_FALSE(lRequetes.empty());
    const TEtat lPossible = Union(lAvant, lApres);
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
      if (std::count(c.HorsVerification.begin(), c.HorsVerification.end(), lRequetes[k - 1].Code)) continue;
      if (std::count(c.Accessoires.begin(), c.Accessoires.end(), lRequetes[k - 1].Code)) {
        EXPECT_EQ(Perte(lAvant, lApres, e), "");
        continue;
      }
      // As it was, or the routine's result plus what a refused delete kept.
      EXPECT_TRUE(e == lAvant || (Inclus(lApres, e) && Inclus(e, lPossible)))
          << "lost: " << Ecart(lAvant, e) << "; missing from the result: " << Ecart(lApres, e)
          << "; neither before nor after: " << Ecart(e, lPossible);
    }
  }

  uint32_t Matiere = 0, Prof = 0, Groupe = 0, ServiceGroupe = 0;
};

}  // namespace Remplacements_test_detail

using namespace Remplacements_test_detail;

TEST_F(TRemplacementsTest, ARefusalAtAnyStepLosesNothing) {
  const int32_t lDebut = PlaceAn(2, 0, 0), lFin = PlaceAn(2, 4, 3);
  uint32_t lDevoir = 0;
  // Absences with a follow-up and a file element that must follow them.
  const auto lAbsenceSuivie = [&](uint32_t aIdent, int32_t aDebut, int32_t aFin) {
    const uint32_t n = Absence(aIdent, Eleve, Motif, aDebut, aFin);
    SuiviDe(aIdent + 70, n);
    ElementDe(aIdent + 80, InsererEnregistrement(UniteDossier, aIdent + 40, {}), n);
  };
  const TCas lCas[] = {
      {"absence cut",
       [&] {
         lAbsenceSuivie(1, lDebut, lFin);
         Eleves({Eleve});
         Semaines({2});
         MotifAbsenceCourant = Motif;
         ReconstruireEnsemblesAbsences();
       },
       [&] { SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false); },
       true,
       {},
       // Its delete refused, the absence stays whole beside its parts, its
       // follow-ups and file element moved onto the part before.
       {CM_SUPPRIMER_ABSENCE}},
      {"absence merge",
       [&] {
         Absence(1, Eleve, Motif, 0, Place(4, 3));
         lAbsenceSuivie(2, Place(7, 0), Place(7, 3));
       },
       [&] { FusionnerAbsencesDEleve(Eleve); },
       true,
       {CM_MODIFIER_DJBULL_ABSENCE, CM_SUPPRIMER_ABSENCE}},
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
       [&] { RetirerEleveDuGroupe(Eleve, Groupe, Lundi + 10, Lundi + 20); },
       true,
       {CM_SUPPRIMER_NOTE_D_ELEVE}},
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
         Retard(50, Eleve, PlaceAn(2, 1, 2), 4);
         Eleves({Eleve});
         Semaines({2});
         MotifRetardCourant = 0;
       },
       [&] { BasculerRetardsPlace(PlaceSem(1, 2), 15); },
       // Here the lateness is made anew; the server road re-reasons it where it stands.
       false,
       {CM_MODIFIER_DUREE_RETARD}},
      {"assessment relations moved to a class part",
       [&] {
         PreparerGroupe();
         lDevoir = InsererDevoirLie(1, ServiceGroupe, Lundi + 15);
       },
       [&] { DeplacerRelationsDevoir(lDevoir, ServiceGroupe, PartDuGroupe()); }},
      {"courses of closed places deleted",
       [&] {
         Cours(1, 4, 2);
         Cours(2, 6, 2);
         Cours(3, 12, 1);
       },
       [&] { SupprimerCoursDePlaces(4, 8); }},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    Passer(c);
  }
}
