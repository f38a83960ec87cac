/*
 * Works out which records of each table go into the file of the current teacher, by filling one
 * set per table. Starting from the teacher's services, and those of the classes the teacher heads,
 * it closes each service over what it refers to: classes, pupils, groups, subjects, assessments,
 * remarks and orientation data. The rules are callbacks handed to table enumerations; they share
 * one TFermeture through a void pointer and read the current record of the table units. Position
 * is therefore shared state, and code that moves a table which a caller is still using pushes and
 * pops its position. Later passes filter on sets filled by earlier ones, so their order matters.
 */
#include "base/SousEnsembleProfesseur.h"

#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/LongSet.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Sanctions.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Examens.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "tables/references/Coefficients.h"
#include "tables/references/Matieres.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/references/RelationNiveauMetaMatiere.h"
#include "tables/references/TablesPortees.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace SousEnsembleProfesseur_detail {
namespace DS = DispositionService;

// Context of one build, passed to the rules as void*. Record numbers and idents both appear: the
// fields here hold record numbers, as links between records do, while most of the subset's sets
// hold idents, with IdentDe converting between the two.
struct TFermeture {
  TypeEnsemblesParTable* Ensembles;
  uint32_t Professeur;             // record number
  std::vector<uint32_t> Services;  // record numbers of the services closed
  TDateTime Debut = 0, Fin = 0;    // the school year
  uint32_t Classe = 0;             // record number of the class of the service being closed
  // The orientation walks of a level, an orientation or a host establishment depend on
  // nothing but the specialty set: each record's walk is kept with the size that set
  // had when it started, and one started again on the same set adds nothing new.
  // Every service of a level would walk the level's whole orientation tree again.
  std::unordered_map<uint32_t, int32_t> Niveaux, Orientations, Etablissements;
  // (pupil, class) record numbers of the memberships over the school year, read once per subset:
  // a group member's class is checked without a search per member.
  std::unordered_set<uint64_t> ElevesEnClasse;
  // The member walks made: a class's, a group's for a class. Made again they would add nothing
  // (each membership is kept once), and every service of a class would walk them all again.
  std::unordered_set<uint32_t> ClassesParcourues;
  // Keyed by (group, class), because the member rule filters on the class being closed: group 4
  // used by classes 7 and 9 has to be walked once for each.
  std::unordered_set<uint64_t> GroupesParcourus;
};

// The first number fills the high 32 bits, so the order of the arguments matters: Paire(2, 5) is
// 0x0000000200000005 and Paire(5, 2) is another key. Callers put the class second.
uint64_t Paire(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

// The class memberships that meet [Debut, Fin], as EleveDansClasseSurPeriode reads them.
void IndexerElevesEnClasse(TFermeture& f) {
  if (!UniteRelationClasseEleve.Existe()) return;
  namespace R = DispositionRelationClasseEleve;
  void* h = UniteRelationClasseEleve.Handle();
  // The scan goes through the whole table, so the caller's current membership is saved and
  // restored around it.
  UniteRelationClasseEleve.EmpilerPosition();
  for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1)) {
    const uint8_t* e = UniteRelationClasseEleve.Enregistrement();
    uint32_t lClasse, lEleve;
    TDateTime lDebut, lFin;
    // The fields are copied out of the raw record bytes, which avoids reading a number through a
    // pointer that may not be aligned for it.
    std::memcpy(&lClasse, e + R::Classe, 4);
    std::memcpy(&lEleve, e + R::Eleve, 4);
    std::memcpy(&lDebut, e + R::Debut, 8);
    std::memcpy(&lFin, e + R::Fin, 8);
    // Two periods meet when each ends no earlier than the other begins. Both bounds count, so a
    // membership that ends on the first day of the year is kept. Record number 0 means no class.
    if (lClasse != 0 && lFin >= f.Debut && lDebut <= f.Fin) f.ElevesEnClasse.insert(Paire(lEleve, lClasse));
  }
  UniteRelationClasseEleve.DepilerPosition();
}

// Null means that the table has no set in the subset, either because the number names no table or
// because its records are not selected one by one. Ajouter and Contient both answer false in that
// case.
TypeLongSet* Ensemble(TypeEnsemblesParTable& e, int32_t aTable) {
  const int16_t s = SlotSousEnsembleDeTable[aTable];
  return s < 0 ? nullptr : &e.Ensembles[static_cast<size_t>(s)];
}

// The result is true when the value is new to the set, and several rules use that as their test
// for doing the dependent work once. A value of 0 stands for an empty link and is refused.
bool Ajouter(TypeEnsemblesParTable& e, int32_t aTable, uint32_t aValeur) {
  TypeLongSet* s = Ensemble(e, aTable);
  return s && aValeur != 0 && LongSetAjouter(aValeur, *s);
}

bool Contient(TypeEnsemblesParTable& e, int32_t aTable, uint32_t aValeur) {
  TypeLongSet* s = Ensemble(e, aTable);
  // Receives the position found by the search, which is not needed here.
  int32_t p;
  return s && LongSetChercher(aValeur, *s, p);
}

// True when the walk of record aNumero (kept in aParcourus) must run: never run, or
// run last on a smaller specialty set. Marks it run on the set as it stands.
bool AParcourir(TFermeture& f, std::unordered_map<uint32_t, int32_t>& aParcourus, uint32_t aNumero) {
  // The specialty set can grow during a walk, and the rule for hosts depends on it. A level first
  // walked with 0 specialties is noted as 0; if that walk adds 3, the next service finds 3 and
  // walks again; the one after finds 3 noted and skips. Values are not removed from the set during
  // a build, so an equal size means an equal set.
  const TypeLongSet* s = Ensemble(*f.Ensembles, NumeroTable::Specialite);
  const int32_t lTaille = s ? s->Nombre : 0;
  // An existing entry is left untouched by try_emplace, so it->second is still the size noted at
  // the last walk.
  const auto [it, lNouveau] = aParcourus.try_emplace(aNumero, lTaille);
  if (!lNouveau && it->second == lTaille) return false;
  it->second = lTaille;
  return true;
}

// Ident of record aNumero of table aTable (0 when it does not load).
uint32_t IdentDe(int32_t aTable, uint32_t aNumero) {
  // The conversion works in place: the variable goes in as a record number and comes out as an
  // ident.
  int32_t lLien = static_cast<int32_t>(aNumero);
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !ConvertirLienEnIdentifiant(lLien, u->Handle())) return 0;
  return static_cast<uint32_t>(lLien);
}

// The usual way to follow a link field: the field holds a record number, the set wants an ident.
// An empty link, or one whose record does not load, adds nothing.
void AjouterLien(TypeEnsemblesParTable& e, int32_t aTable, uint32_t aNumero) {
  if (aNumero) Ajouter(e, aTable, IdentDe(aTable, aNumero));
}

// Declared ahead because Collecter and its callbacks call each other.
void Collecter(TypeLongSet& aLocal);

bool CollecterRappel(void* d) {
  Collecter(*static_cast<TypeLongSet*>(d));
  return false;
}

// For a regrouped service the collection starts again from that service's root, or from the
// service itself when it reports none. The position is put back so that the enumeration finds its
// own record again.
bool CollecterRacineRappel(void* d) {
  UniteService.EmpilerPosition();
  if (const uint32_t r = ServiceRacine()) UniteService.AllerA(r);
  Collecter(*static_cast<TypeLongSet*>(d));
  UniteService.DepilerPosition();
  return false;
}

// Gathers the record numbers of the services connected to the current one, by recursion over
// attached services, sub-services, regrouped services and the service this one is attached to. It
// works on the current service, so each caller positions the table first.
void Collecter(TypeLongSet& aLocal) {
  const uint32_t n = XiNumeroCourant(UniteService.Handle());
  // The number is added before any link is followed, which is what ends the recursion. If A leads
  // to B and B leads back to A, the second arrival at A finds it in the set and returns.
  if (!LongSetAjouter(n, aLocal)) return;
  if (UniteService.Valeur32(DS::Groupe) != 0) PourChaqueServiceRattache(&CollecterRappel, &aLocal);
  if (ServicePrincipal()) PourChaqueSousServiceDeService(&CollecterRappel, &aLocal);
  PourChaqueServiceRegroupe(&CollecterRacineRappel, &aLocal);
  // Follows the attachment upwards too, so a collection that begins on an attached service still
  // reaches the one it hangs from. The pop runs whether or not that service is found.
  if (const uint32_t lRattachement = UniteService.Valeur32(DS::Rattachement)) {
    UniteService.EmpilerPosition();
    if (TrouverService(lRattachement)) Collecter(aLocal);
    UniteService.DepilerPosition();
  }
}

// Remark rule (current remark): its class, when it has one, is in the class set.
bool RegleAppreciation(void* d) {
  // Used for the remarks of a service, of a pupil and of a class. A remark without a class passes
  // the first test; one with a class depends on what the class set holds at that moment, so
  // classes must be added beforehand.
  TypeEnsemblesParTable& e = *static_cast<TFermeture*>(d)->Ensembles;
  const uint32_t c = UniteAppreciation.Valeur32(DispositionAppreciation::Classe);
  if (c != 0 && !Contient(e, NumeroTable::Classe, IdentDe(NumeroTable::Classe, c))) return false;
  const uint32_t lNumero = XiNumeroCourant(UniteAppreciation.Handle());
  // Passing the class test is not enough: AppreciationRetenue can still turn the remark down.
  if (AppreciationRetenue(lNumero)) Ajouter(e, NumeroTable::Appreciation, UniteAppreciation.Ident());
  return false;
}

// Coefficient rule (current general coefficient): kept when its subject is carried.
bool RegleCoefficient(void* d) {
  // Runs in the class pass, after the services have filled the subject set. A coefficient without
  // a subject, or for a subject not carried, is left out together with its coefficient set.
  TypeEnsemblesParTable& e = *static_cast<TFermeture*>(d)->Ensembles;
  const uint32_t m =
      IdentDe(NumeroTable::Matiere, UniteCoefficientGeneral.Valeur32(DispositionCoefficientGeneral::Matiere));
  if (!m || !Contient(e, NumeroTable::Matiere, m)) return false;
  AjouterLien(e, NumeroTable::JeuCoefficient,
              UniteCoefficientGeneral.Valeur32(DispositionCoefficientGeneral::JeuCoefficient));
  Ajouter(e, NumeroTable::CoefficientGeneral, UniteCoefficientGeneral.Ident());
  return false;
}

bool AjouterSousMatiere(void* d) {
  Ajouter(*static_cast<TFermeture*>(d)->Ensembles, NumeroTable::SousMatiere, UniteSousMatiere.Ident());
  return false;
}

// Adds the ident of the unit's current record and tells whether it was new, so a rule can go on to
// the linked records on the first visit alone.
bool AjouterCourant(TFermeture& f, int32_t aTable, TUniteTable& u) { return Ajouter(*f.Ensembles, aTable, u.Ident()); }

// This callback and the three after it add the record the enumeration stands on. RegleEleve uses
// them when the teacher heads the pupil's class.
bool AjouterAbsence(void* d) {
  AjouterCourant(*static_cast<TFermeture*>(d), NumeroTable::Absence, UniteAbsence);
  return false;
}
bool AjouterRetard(void* d) {
  AjouterCourant(*static_cast<TFermeture*>(d), NumeroTable::Retard, UniteRetard);
  return false;
}
bool AjouterPunition(void* d) {
  AjouterCourant(*static_cast<TFermeture*>(d), NumeroTable::Punition, UnitePunition);
  return false;
}
bool AjouterSanction(void* d) {
  AjouterCourant(*static_cast<TFermeture*>(d), NumeroTable::Sanction, UniteSanction);
  return false;
}

bool RegleRelationMatiereEleve(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // The subject's ident is read from the subject table's current record, not from a link in the
  // relation, so the rule relies on the enumeration having placed that table.
  if (AjouterCourant(f, NumeroTable::RelationMatiereEleve, UniteRelationMatiereEleve))
    AjouterCourant(f, NumeroTable::Matiere, UniteMatiere);
  return false;
}

bool RegleRelationJeuCoefficient(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  if (AjouterCourant(f, NumeroTable::RelationEleveJeuCoefficient, UniteRelationEleveJeuCoefficient))
    AjouterLien(*f.Ensembles, NumeroTable::JeuCoefficient,
                UniteRelationEleveJeuCoefficient.Valeur32(DispositionRelationEleveJeuCoefficient::JeuCoefficient));
  return false;
}

// A history record goes with its links when it is new to the set.
void AjouterHistorique(TFermeture& f) {
  TypeEnsemblesParTable& e = *f.Ensembles;
  namespace DH = DispositionHistorique;
  // Stopping on a record already taken avoids converting its six links again.
  if (!AjouterCourant(f, NumeroTable::Historique, UniteHistorique)) return;
  AjouterLien(e, NumeroTable::Matiere, UniteHistorique.Valeur32(DH::Matiere));
  AjouterLien(e, NumeroTable::MetaMatiere, UniteHistorique.Valeur32(DH::MetaMatiere));
  AjouterLien(e, NumeroTable::Niveau, UniteHistorique.Valeur32(DH::Niveau));
  AjouterLien(e, NumeroTable::Professeur, UniteHistorique.Valeur32(DH::Professeur));
  // The classes, levels and meta-subjects added here also feed the later passes, which work from
  // those sets. A class known through a past year is therefore visited by the class pass too.
  AjouterLien(e, NumeroTable::Classe, UniteHistorique.Valeur32(DH::Classe));
  AjouterLien(e, NumeroTable::Etablissement, UniteHistorique.Valeur32(DH::Etablissement));
}

// Context of the two history callbacks. HistoriqueTous reads Principal and HistoriqueAnnee reads
// Niveau4eme, which is a record number, 0 until the level has been looked up.
struct THistorique {
  TFermeture* Fermeture;
  bool Principal;
  uint32_t Niveau4eme;  // year mode: the level coded "4EME"
};

bool HistoriqueTous(void* d) {
  auto& h = *static_cast<THistorique*>(d);
  const uint32_t m = UniteHistorique.Valeur32(DispositionHistorique::MetaMatiere);
  // In this mode a history record without a meta-subject is left out, even for the teacher who
  // heads the class.
  if (m == 0) return false;
  bool lPris = h.Principal;
  // A teacher who does not head the class gets the record when MetaMatiereDeProfesseurDansClasse
  // agrees. That function takes no argument, so the meta-subject, the teacher and the class being
  // closed are first made current; if one of them does not load, the record is left out.
  if (!lPris && UniteMetaMatiere.Existe() && UniteClasse.Existe()) {
    UniteMetaMatiere.EmpilerPosition();
    UniteProfesseur.EmpilerPosition();
    UniteClasse.EmpilerPosition();
    lPris = UniteMetaMatiere.AllerA(m) && UniteProfesseur.AllerA(h.Fermeture->Professeur) &&
            UniteClasse.AllerA(h.Fermeture->Classe) && MetaMatiereDeProfesseurDansClasse();
    UniteClasse.DepilerPosition();
    UniteProfesseur.DepilerPosition();
    UniteMetaMatiere.DepilerPosition();
  }
  if (lPris) AjouterHistorique(*h.Fermeture);
  return false;
}

bool HistoriqueAnnee(void* d) {
  auto& h = *static_cast<THistorique*>(d);
  // Both conditions must hold: the record is marked as shown and its level is the one found for
  // code 4EME. The year itself was already given to the enumeration.
  if (UniteHistorique.Octet(DispositionHistorique::Affiche) == 0) return false;
  if (UniteHistorique.Valeur32(DispositionHistorique::Niveau) != h.Niveau4eme) return false;
  AjouterHistorique(*h.Fermeture);
  return false;
}

// Searches the levels one by one and returns the record number of the first with this code. It
// gives 0 when the table does not exist or no level matches, and callers treat that as not found.
uint32_t NiveauDeCode(const char* aCode) {
  if (!UniteNiveau.Existe()) return 0;
  void* h = UniteNiveau.Handle();
  uint32_t r = 0;
  UniteNiveau.EmpilerPosition();
  // The r == 0 condition ends the loop at the first match.
  for (bool ok = XiPremier(h, 1); ok && StatutXi > 0 && r == 0; ok = XiSuivant(h, 1))
    if (UniteNiveau.Texte(DispositionNiveau::Code, 10) == aCode) r = XiNumeroCourant(h);
  UniteNiveau.DepilerPosition();
  return r;
}

// Has two modes. With aTous the enumeration gets -1 as its year and HistoriqueTous filters the
// records; otherwise one past year is read, for pupils accepted by EleveEnTroisieme. aPrincipal
// counts in the first mode alone.
void SelectionHistorique(TFermeture& f, bool aTous, bool aPrincipal) {
  if (!UniteHistorique.Existe()) return;
  THistorique h{&f, aPrincipal, 0};
  if (aTous) {
    PourChaqueHistoriqueDEleve(&HistoriqueTous, &h, -1, true);
    return;
  }
  const int32_t lAnnee = AnneeDeDate(Parametres().PremiereDate);
  // lAnnee - 1 and lAnnee - 2 are computed below, so a year of 1 or less stops here, as does a
  // pupil EleveEnTroisieme turns down.
  if (lAnnee <= 1 || !EleveEnTroisieme()) return;
  h.Niveau4eme = NiveauDeCode("4EME");
  if (h.Niveau4eme == 0) return;
  const bool lRedoublant = UniteEleve.Octet(DispositionEleve::DrapeauB) != 0;
  // With lAnnee at 2025 the year asked for is 2024, or 2023 when DrapeauB is set, since the
  // repeated year lies in between.
  PourChaqueHistoriqueDEleve(&HistoriqueAnnee, &h, lAnnee - (lRedoublant ? 2 : 1), true);
}

bool RegleOrientationEleve(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  TypeEnsemblesParTable& e = *f.Ensembles;
  namespace DO = DispositionOrientationEleve;
  AjouterCourant(f, NumeroTable::OrientationEleve, UniteOrientationEleve);
  if (const uint32_t c = UniteOrientationEleve.Valeur32(DO::Commentaire); c && UniteCommentaireOrientation.Existe()) {
    UniteCommentaireOrientation.EmpilerPosition();
    // The comment is loaded so that its ident can be read from its own record. The pop stands
    // outside the test and so also runs when the load fails.
    if (UniteCommentaireOrientation.AllerA(c))
      AjouterCourant(f, NumeroTable::CommentaireOrientation, UniteCommentaireOrientation);
    UniteCommentaireOrientation.DepilerPosition();
  }
  AjouterLien(e, NumeroTable::Zone, UniteOrientationEleve.Valeur32(DO::Zone));
  return false;
}

bool RegleExamenMetaMatiere(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::RelationExamenScolaireMetaMatiere, UniteRelationExamenScolaireMetaMatiere);
  AjouterLien(
      *f.Ensembles, NumeroTable::MetaMatiere,
      UniteRelationExamenScolaireMetaMatiere.Valeur32(DispositionRelationExamenScolaireMetaMatiere::MetaMatiere));
  return false;
}

// Takes a record number and makes that exam current, because the enumeration of its meta-subjects
// starts from the current exam.
void RegleExamenScolaire(TFermeture& f, uint32_t aExamen) {
  if (!UniteExamenScolaire.Existe()) return;
  UniteExamenScolaire.EmpilerPosition();
  if (UniteExamenScolaire.AllerA(aExamen)) {
    AjouterCourant(f, NumeroTable::ExamenScolaire, UniteExamenScolaire);
    if (UniteRelationExamenScolaireMetaMatiere.Existe())
      PourChaqueMetaMatiereDExamenScolaire(&RegleExamenMetaMatiere, &f);
  }
  UniteExamenScolaire.DepilerPosition();
}

// Pupil rule (current pupil): the pupil once, with what a teacher file carries of it.
void RegleEleve(TFermeture& f) {
  TypeEnsemblesParTable& e = *f.Ensembles;
  namespace DE = DispositionEleve;
  // A pupil can be reached through a class and through several groups. The first arrival does all
  // the work below, and later ones stop here.
  if (!AjouterCourant(f, NumeroTable::Eleve, UniteEleve)) return;
  if (UniteRelationMatiereEleve.Existe()) PourChaqueRelationMatiereEleveDEleve(&RegleRelationMatiereEleve, &f, 1);
  if (UniteRelationEleveJeuCoefficient.Existe())
    PourChaqueRelationEleveJeuCoefficientDEleve(&RegleRelationJeuCoefficient, &f);
  // The previous establishment and the two others are handled alike; empty links add nothing.
  for (uint16_t o : {DE::EtablissementPrecedent, DE::EtablissementB, DE::EtablissementA})
    AjouterLien(e, NumeroTable::Etablissement, UniteEleve.Valeur32(o));
  for (uint16_t o : {DE::MEFB, DE::MEFA}) AjouterLien(e, NumeroTable::MEF, UniteEleve.Valeur32(o));
  // Two separate rights decide what follows. Heading the pupil's class opens absences, lateness,
  // punishments, sanctions and history. The teacher's profile setting opens the full history,
  // which another teacher gets filtered by meta-subject.
  const bool lPrincipal = EstProfesseurPrincipalDeClasseDEleve(f.Professeur);
  const bool lHistoriqueTous = AutorisationProfesseurCase7(f.Professeur) != 0;
  if (lPrincipal) {
    if (UniteAbsence.Existe()) PourChaqueAbsenceDEleve(&AjouterAbsence, &f);
    if (UniteRetard.Existe()) PourChaqueRetardDEleve(&AjouterRetard, &f);
    if (UnitePunition.Existe()) PourChaquePunitionDEleve(&AjouterPunition, &f);
    if (UniteSanction.Existe()) PourChaqueSanctionDEleve(&AjouterSanction, &f);
    // The teacher who heads the class gets some history in either case: the whole of it when the
    // profile allows, otherwise the single year picked by SelectionHistorique.
    SelectionHistorique(f, lHistoriqueTous, true);
  } else if (lHistoriqueTous) {
    // Without the head role there is no single-year mode: the profile must allow the full history,
    // and each record is then checked against what the teacher teaches.
    SelectionHistorique(f, true, false);
  }
  if (UniteOrientationEleve.Existe()) PourChaqueOrientationDEleve(&RegleOrientationEleve, &f);
  if (const uint32_t x = UniteEleve.Valeur32(DE::ExamenScolaire)) RegleExamenScolaire(f, x);
}

bool RegleMembreClasse(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // The pupil's rule runs when the membership is new. A pupil with two memberships in the class
  // gets both relations added, and RegleEleve drops the second visit.
  if (AjouterCourant(f, NumeroTable::RelationClasseEleve, UniteRelationClasseEleve)) RegleEleve(f);
  return false;
}

bool RegleMembreGroupe(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // A group can mix pupils of several classes. Those kept have a membership over the year in the
  // class of the service being closed, looked up by (pupil, class). With no class being closed, no
  // member is kept.
  if (f.Classe == 0 || !f.ElevesEnClasse.count(Paire(UniteEleve.NumeroCourant(), f.Classe))) return false;
  if (AjouterCourant(f, NumeroTable::RelationGroupeEleve, UniteRelationGroupeEleve)) RegleEleve(f);
  return false;
}

// Orientation rule (current level-orientation relation).
bool RegleOptionEtablissement(void* d) {
  // The host establishment goes in with the relation, so that the relation does not point to an
  // establishment left out of the file.
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::EtablissementAccueil, UniteEtablissementAccueil);
  AjouterCourant(f, NumeroTable::RelationOptionEtablissementAccueil, UniteRelationOptionEtablissementAccueil);
  return false;
}

bool RegleOptionDeSpecialite(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::Option, UniteOption);
  AjouterCourant(f, NumeroTable::RelationSpecialiteOption, UniteRelationSpecialiteOption);
  // Goes one level deeper, from the specialty-option relation the outer enumeration stands on to
  // the establishments that offer it.
  PourChaqueEtablissementAccueilDeRelationSpecialiteOption(&RegleOptionEtablissement, &f);
  return false;
}

bool RegleSpecialite(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // This is the one place that adds to the specialty set, whose size AParcourir compares to decide
  // whether a walk must run again.
  AjouterCourant(f, NumeroTable::Specialite, UniteSpecialite);
  PourChaqueOptionDeSpecialite(&RegleOptionDeSpecialite, &f);
  AjouterLien(*f.Ensembles, NumeroTable::SecteurDActivite, UniteSpecialite.Valeur32(DispositionSpecialite::Secteur));
  return false;
}

bool RegleSpecialiteDAccueil(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // An establishment may offer specialties that belong to orientations not carried. Its relation
  // is kept when the specialty is already in the set, so the result depends on the specialties
  // having been added first.
  if (Contient(*f.Ensembles, NumeroTable::Specialite, UniteSpecialite.Ident()))
    AjouterCourant(f, NumeroTable::RelationSpecialiteEtablissementAccueil, UniteRelationSpecialiteEtablissementAccueil);
  return false;
}

bool RegleLV1DAccueil(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::LV1, UniteLV1);
  AjouterCourant(f, NumeroTable::RelationEtablissementAccueilLV1, UniteRelationEtablissementAccueilLV1);
  return false;
}

bool RegleEtablissementDOrientation(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::EtablissementAccueil, UniteEtablissementAccueil);
  AjouterCourant(f, NumeroTable::RelationOrientationEtablissementAccueil, UniteRelationOrientationEtablissementAccueil);
  // The establishment and its relation to this orientation are added above on each visit, because
  // the same establishment can serve several orientations. The walk of its own specialties and
  // languages is what gets skipped when nothing has changed.
  if (!AParcourir(f, f.Etablissements, XiNumeroCourant(UniteEtablissementAccueil.Handle()))) return false;
  PourChaqueSpecialiteDEtablissementAccueil(&RegleSpecialiteDAccueil, &f);
  PourChaqueLV1DEtablissementAccueil(&RegleLV1DAccueil, &f);
  AjouterLien(*f.Ensembles, NumeroTable::Zone,
              UniteEtablissementAccueil.Valeur32(DispositionEtablissementAccueil::Zone));
  return false;
}

bool RegleOrientation(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // The relation belongs to the level, so it is added even when it leads to no orientation that
  // can be loaded.
  AjouterCourant(f, NumeroTable::RelationOrientationNiveau, UniteRelationOrientationNiveau);
  const uint32_t o = UniteRelationOrientationNiveau.Valeur32(DispositionRelationOrientationNiveau::Orientation);
  if (o == 0 || !UniteOrientation.Existe()) return false;
  UniteOrientation.EmpilerPosition();
  if (UniteOrientation.AllerA(o)) {
    AjouterCourant(f, NumeroTable::Orientation, UniteOrientation);
    // A second level that shares this orientation adds its own relation above, but walks the tree
    // below again only if the specialty set has grown since.
    if (AParcourir(f, f.Orientations, o)) {
      // Specialties come before establishments: RegleSpecialiteDAccueil keeps a relation by
      // looking in the specialty set that this line fills.
      if (UniteSpecialite.Existe()) PourChaqueSpecialiteDOrientation(&RegleSpecialite, &f);
      if (UniteEtablissementAccueil.Existe())
        PourChaqueEtablissementAccueilDOrientation(&RegleEtablissementDOrientation, &f);
    }
  }
  UniteOrientation.DepilerPosition();
  return false;
}

bool RegleAppreciationAnnuelleDeService(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  namespace DA = DispositionAppreciationAnnuelle;
  // The class is read from the current service and the level from the remark; both must be set.
  // The class must also be in the set already, which RegleService sees to before it starts this
  // walk.
  const uint32_t c = UniteService.Valeur32(DS::Classe);
  const uint32_t n = UniteAppreciationAnnuelle.Valeur32(DA::Niveau);
  if (c == 0 || n == 0 || !Contient(*f.Ensembles, NumeroTable::Classe, IdentDe(NumeroTable::Classe, c))) return false;
  AjouterLien(*f.Ensembles, NumeroTable::Niveau, n);
  AjouterLien(*f.Ensembles, NumeroTable::MetaMatiere, UniteAppreciationAnnuelle.Valeur32(DA::MetaMatiere));
  AjouterCourant(f, NumeroTable::AppreciationAnnuelle, UniteAppreciationAnnuelle);
  return false;
}

// The assessment relations of the current service, each relation's assessment with it.
void DevoirsDeService(TFermeture& f) {
  if (!UniteRelationDevoirService.Existe()) return;
  namespace RD = DispositionRelationDevoirService;
  const uint32_t lService = XiNumeroCourant(UniteService.Handle());
  UniteRelationDevoirService.EmpilerPosition();
  // The record numbers are gathered first and then visited one at a time, so moving the relation
  // table inside the loop does not disturb the search.
  for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, lService}}))
    if (UniteRelationDevoirService.AllerA(n) &&
        AjouterCourant(f, NumeroTable::RelationDevoirService, UniteRelationDevoirService))
      AjouterLien(*f.Ensembles, NumeroTable::Devoir, UniteRelationDevoirService.Valeur32(RD::Devoir));
  UniteRelationDevoirService.DepilerPosition();
}

// Brings the report-card model with the relation, so that a period of a carried class finds its
// model in the file.
bool RegleRelationPeriodeClasse(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::RelationPeriodeClasse, UniteRelationPeriodeClasse);
  AjouterLien(*f.Ensembles, NumeroTable::Bulletin,
              UniteRelationPeriodeClasse.Valeur32(DispositionRelationPeriodeClasse::Bulletin));
  return false;
}

// The period relations of the current class, with their report-card models.
void RelationsPeriodeDeClasse(TFermeture& f) {
  // Works on the current class, so the caller must have positioned it.
  if (UniteRelationPeriodeClasse.Existe()) PourChaqueRelationPeriodeClasseDeClasse(&RegleRelationPeriodeClasse, &f);
}

bool RegleRelationEleveService(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // Reads the pupil the enumeration has placed, and checks both that one is loaded and that it is
  // carried. The class and group walks of the same service have filled the pupil set before this
  // rule runs.
  if (UniteEleve.Existe() && XiNumeroCourant(UniteEleve.Handle()) != 0 &&
      Contient(*f.Ensembles, NumeroTable::Eleve, UniteEleve.Ident()))
    AjouterCourant(f, NumeroTable::RelationEleveService, UniteRelationEleveService);
  return false;
}

bool RegleRelationPeriodeService(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  AjouterCourant(f, NumeroTable::RelationPeriodeService, UniteRelationPeriodeService);
  if (UniteRelationEleveService.Existe()) PourChaqueEleveDeRelationPeriodeService(&RegleRelationEleveService, &f);
  return false;
}

// The period relations of the service that carries them (a class part's group service), and
// the carried pupils' relations to each.
void RelationsPeriodeDeService(TFermeture& f) {
  if (!UniteRelationPeriodeService.Existe()) return;
  // A service with both a class and a group is one class's part of a group, and its periods are
  // held by the group's service. This moves the current service, so the caller saves the position
  // around the call.
  if (UniteService.Valeur32(DS::Classe) != 0 && UniteService.Valeur32(DS::Groupe) != 0) AllerAServiceDeGroupe();
  PourChaqueRelationPeriodeServiceDeService(&RegleRelationPeriodeService, &f);
}

// Closes one service: adds it, then what it refers to directly, then what depends on it. The
// classes and pupils added in the first half are what the filters in the second half look up.
void RegleService(TFermeture& f) {
  TypeEnsemblesParTable& e = *f.Ensembles;
  void* h = UniteService.Handle();
  // The same service can be collected from several starting points. Being already in the set means
  // it was closed earlier, which also ends this call.
  if (!Ajouter(e, NumeroTable::Service, XiPosition(h, 2))) return;
  f.Services.push_back(XiNumeroCourant(h));
  TUniteTable* lSauves[] = {&UniteProfesseur,  &UniteClasse,     &UniteGroupe, &UniteMatiere,
                            &UniteSousMatiere, &UniteSurMatiere, &UniteMEF,    &UniteRelationMatiereMEF};
  // The branches below move these tables while an enumeration further up may be using them, so
  // their positions are saved here and given back at one point further down.
  for (TUniteTable* u : lSauves) u->EmpilerPosition();
  AjouterLien(e, NumeroTable::Professeur, UniteService.Valeur32(DS::Professeur));
  AjouterLien(e, NumeroTable::Professeur, UniteService.Valeur32(DS::SecondProfesseur));
  const uint32_t lClasseService = UniteService.Valeur32(DS::Classe);
  const uint32_t lClassePrecedente = f.Classe;
  // Rules run from here read the class through f.Classe, among them RegleMembreGroupe and
  // HistoriqueTous. The earlier value is put back at the end.
  f.Classe = lClasseService;
  if (lClasseService && UniteClasse.AllerA(lClasseService)) {
    Ajouter(e, NumeroTable::Classe, UniteClasse.Ident());
    // The second head teacher is looked at when the first is set.
    if (const uint32_t p1 = UniteClasse.Valeur32(DispositionClasse::ProfesseurPrincipal1)) {
      AjouterLien(e, NumeroTable::Professeur, p1);
      AjouterLien(e, NumeroTable::Professeur, UniteClasse.Valeur32(DispositionClasse::ProfesseurPrincipal2));
    }
    if (const uint32_t n = UniteClasse.Valeur32(DispositionClasse::Niveau)) {
      AjouterLien(e, NumeroTable::Niveau, n);
      if (UniteNiveau.Existe() && UniteRelationOrientationNiveau.Existe()) {
        UniteNiveau.EmpilerPosition();
        // The load is tested first, so a level that cannot be loaded is not noted as walked. The
        // enumeration then starts from the current level, hence the push and pop around it.
        if (UniteNiveau.AllerA(n) && AParcourir(f, f.Niveaux, n))
          PourChaqueRelationOrientationNiveauDeNiveau(&RegleOrientation, &f);
        UniteNiveau.DepilerPosition();
      }
    }
    AjouterLien(e, NumeroTable::ExamenScolaire, UniteClasse.Valeur32(DispositionClasse::ExamenScolaire));
    // insert().second is true the first time this class is met. Further services of the class skip
    // its members, who are already in the sets.
    if (UniteEleve.Existe() && UniteRelationClasseEleve.Existe() && f.ClassesParcourues.insert(lClasseService).second)
      PourChaqueEleveDeClasse(&RegleMembreClasse, &f, true, f.Debut, f.Fin);
    RelationsPeriodeDeClasse(f);
  }
  // The group is added whatever the class; its members are walked when the service has a class,
  // since the member rule filters on it.
  if (const uint32_t g = UniteService.Valeur32(DS::Groupe); g && UniteGroupe.AllerA(g)) {
    Ajouter(e, NumeroTable::Groupe, UniteGroupe.Ident());
    if (lClasseService && UniteEleve.Existe() && UniteRelationGroupeEleve.Existe() &&
        f.GroupesParcourus.insert(Paire(g, lClasseService)).second)
      PourChaqueEleveDeGroupe(&RegleMembreGroupe, &f, true, f.Debut, f.Fin);
  }
  if (ServicePrincipal()) {
    if (UniteService.Valeur32(DS::Matiere) == 0) {
      // A main service must name a subject: the placeholder subject stands in.
      std::vector<uint8_t> lService(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
      const uint32_t lUn = 1;
      std::memcpy(lService.data() + DS::Matiere, &lUn, 4);
      ModifierService(lService.data());
    }
    if (const uint32_t m = UniteService.Valeur32(DS::Matiere); m && UniteMatiere.AllerA(m)) {
      Ajouter(e, NumeroTable::Matiere, UniteMatiere.Ident());
      AjouterLien(e, NumeroTable::MetaMatiere, UniteMatiere.Valeur32(DispositionMatiere::MetaMatiere));
    }
  } else if (const uint32_t sm = UniteService.Valeur32(DS::Matiere); sm && UniteSousMatiere.AllerA(sm)) {
    // For a service that is not a main one, the field named Matiere is used as the number of a
    // sub-subject. The subject it belongs to is added as well.
    Ajouter(e, NumeroTable::SousMatiere, UniteSousMatiere.Ident());
    AjouterLien(e, NumeroTable::Matiere, UniteSousMatiere.Valeur32(DispositionSousMatiere::Matiere));
  }
  AjouterLien(e, NumeroTable::SurMatiere, UniteService.Valeur32(DS::SurMatiere));
  if (const uint32_t r = UniteService.Valeur32(DS::RelationMatiereMEF); r && UniteRelationMatiereMEF.AllerA(r)) {
    Ajouter(e, NumeroTable::RelationMatiereMEF, UniteRelationMatiereMEF.Ident());
    AjouterLien(e, NumeroTable::MEF, UniteRelationMatiereMEF.Valeur32(DispositionRelationMatiereMEF::MEF));
    // The subject of this relation is added in its own right, since it need not be the one the
    // service names; if it is the same, the set ignores the second addition.
    if (const uint32_t m = UniteRelationMatiereMEF.Valeur32(DispositionRelationMatiereMEF::Matiere);
        m && UniteMatiere.AllerA(m)) {
      Ajouter(e, NumeroTable::Matiere, UniteMatiere.Ident());
      AjouterLien(e, NumeroTable::MetaMatiere, UniteMatiere.Valeur32(DispositionMatiere::MetaMatiere));
    }
  }
  // Gives back the eight positions saved above, whichever branches ran.
  for (auto it = std::rbegin(lSauves); it != std::rend(lSauves); ++it) (*it)->DepilerPosition();
  // RelationsPeriodeDeService may move to the group's service. Without this push and pop, the
  // remark walks below would read the remarks of another service.
  UniteService.EmpilerPosition();
  if (lClasseService) DevoirsDeService(f);
  RelationsPeriodeDeService(f);
  UniteService.DepilerPosition();
  // Comes after the class has been added, because both remark rules check the class set.
  if (UniteAppreciation.Existe()) PourChaqueAppreciationDeService(&RegleAppreciation, &f);
  if (UniteAppreciationAnnuelle.Existe())
    PourChaqueAppreciationAnnuelleDeService(&RegleAppreciationAnnuelleDeService, &f);
  f.Classe = lClassePrecedente;
}

// Closure from the current service: its root, the services connected to it, each closed once.
bool FermetureService(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  UniteService.EmpilerPosition();
  // Holds the record numbers of the connected services. The collection is finished before the
  // first service is closed, so the moves made by RegleService cannot upset it.
  TypeLongSet lLocal;
  LongSetInitialiser(lLocal);
  // Starting from the root gives the same starting point whichever part of the service the
  // enumeration reached.
  if (const uint32_t r = ServiceRacine()) UniteService.AllerA(r);
  Collecter(lLocal);
  for (int32_t i = 0; i < lLocal.Nombre; ++i)
    if (UniteService.AllerA(lLocal.Elements[i])) RegleService(f);
  // The local set owns its storage and has to be released on the way out.
  LongSetLiberer(lLocal);
  UniteService.DepilerPosition();
  return false;
}

bool ServicesDeClasse(void* d) {
  // The same context pointer is passed on, so a class's services are closed exactly as the
  // teacher's own are.
  PourChaqueServiceDeClasse(&FermetureService, d, true);
  return false;
}
bool RegleNote(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // The pupil link is turned into an ident to look it up in the pupil set, but the mark itself is
  // added under its record number. Code that reads the mark set must not treat its values as
  // idents.
  const uint32_t lEleve = IdentDe(NumeroTable::Eleve, UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Eleve));
  if (lEleve && Contient(*f.Ensembles, NumeroTable::Eleve, lEleve))
    Ajouter(*f.Ensembles, NumeroTable::NoteDEleve, XiNumeroCourant(UniteNoteDEleve.Handle()));
  return false;
}

// 9. The teacher's subject statistics, at carried meta-subjects and levels.
void RelationsProfMetaMatiere(TFermeture& f) {
  if (!UniteRelationProfMetaMatiere.Existe()) return;
  namespace RP = DispositionRelationProfMetaMatiere;
  TypeEnsemblesParTable& e = *f.Ensembles;
  UniteRelationProfMetaMatiere.EmpilerPosition();
  for (uint32_t n : UniteRelationProfMetaMatiere.NumerosAvecCle(4, {{RP::Professeur, 4, f.Professeur}})) {
    if (!UniteRelationProfMetaMatiere.AllerA(n)) continue;
    const uint32_t m = IdentDe(NumeroTable::MetaMatiere, UniteRelationProfMetaMatiere.Valeur32(RP::MetaMatiere));
    const uint32_t l = IdentDe(NumeroTable::Niveau, UniteRelationProfMetaMatiere.Valeur32(RP::Niveau));
    // A statistic is kept when its meta-subject and its level are both carried, so this has to run
    // once the services have been closed. A link that does not load gives 0 and rules the record
    // out.
    if (m && l && Contient(e, NumeroTable::MetaMatiere, m) && Contient(e, NumeroTable::Niveau, l))
      AjouterCourant(f, NumeroTable::RelationProfMetaMatiere, UniteRelationProfMetaMatiere);
  }
  UniteRelationProfMetaMatiere.DepilerPosition();
}

bool RegleNiveauMetaMatiere(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  // Relies on the enumeration having placed the level table on the relation's level.
  if (Contient(*f.Ensembles, NumeroTable::Niveau, UniteNiveau.Ident()))
    AjouterCourant(f, NumeroTable::RelationNiveauMetaMatiere, UniteRelationNiveauMetaMatiere);
  return false;
}

bool RegleSimulation(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  const uint32_t s = UniteRelationClasseSimulation.Valeur32(DispositionRelationClasseSimulation::Simulation);
  UniteSimulation.EmpilerPosition();
  if (s && UniteSimulation.AllerA(s)) {
    const uint32_t p = UniteSimulation.Valeur32(DispositionSimulation::Professeur);
    // A simulation without a teacher is open to all, and one with a teacher goes to that teacher
    // alone. The tests are chained: the relation must be new, then the simulation must be new, so
    // a simulation shared by two classes has its coefficients walked once.
    if ((p == 0 || p == f.Professeur) &&
        AjouterCourant(f, NumeroTable::RelationClasseSimulation, UniteRelationClasseSimulation) &&
        AjouterCourant(f, NumeroTable::Simulation, UniteSimulation) && UniteCoefficientGeneral.Existe())
      PourChaqueCoefficientGeneralDeSimulation(&RegleCoefficient, &f);
  }
  UniteSimulation.DepilerPosition();
  return false;
}

bool CollecterEleve(void* d) {
  // Keeps record numbers in a plain list, so the class pass can finish this enumeration before
  // starting others that work from the current pupil.
  static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteEleve.Handle()));
  return false;
}

// Annual-remark rule of the class pass: kept with its level, and its meta-subject when set.
bool RegleAppreciationAnnuelle(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  namespace DA = DispositionAppreciationAnnuelle;
  const uint32_t n = UniteAppreciationAnnuelle.Valeur32(DA::Niveau);
  // A remark without a level is left out. The meta-subject is optional, as an empty link adds
  // nothing.
  if (n == 0) return false;
  AjouterLien(*f.Ensembles, NumeroTable::Niveau, n);
  AjouterLien(*f.Ensembles, NumeroTable::MetaMatiere, UniteAppreciationAnnuelle.Valeur32(DA::MetaMatiere));
  AjouterCourant(f, NumeroTable::AppreciationAnnuelle, UniteAppreciationAnnuelle);
  return false;
}

bool RegleAppreciationAnnuelleSansService(void* d) {
  // A remark tied to a service is left to the closure of that service, where the class is checked
  // as well.
  if (UniteAppreciationAnnuelle.Valeur32(DispositionAppreciationAnnuelle::Service) != 0) return false;
  return RegleAppreciationAnnuelle(d);
}
}  // namespace SousEnsembleProfesseur_detail

using namespace SousEnsembleProfesseur_detail;

// Expects the sets to exist already and the teacher table to stand on the teacher concerned. It
// adds to the sets without emptying them first. Steps 7 to 11 read sets filled by steps 5 and 6,
// so they cannot be moved ahead of them.
void ConstruireSousEnsembleProfesseur(TypeEnsemblesParTable& e) {
  // 1. Ident 1 of five tables, where that record exists.
  for (int32_t t :
       {NumeroTable::Professeur, NumeroTable::Classe, NumeroTable::Groupe, NumeroTable::Matiere, NumeroTable::Niveau}) {
    TUniteTable* u = UniteDeNumero(t);
    if (!u || !u->Existe()) continue;
    u->EmpilerPosition();
    // The search is by ident, and 1 is added when the base has such a record.
    if (u->Trouver(1)) Ajouter(e, t, 1);
    u->DepilerPosition();
  }
  // 2. Every civility.
  if (TUniteTable* u = UniteDeNumero(NumeroTable::Civilite); u && u->Existe()) {
    void* h = u->Handle();
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1))
      Ajouter(e, NumeroTable::Civilite, u->Ident());
  }
  // Without a current teacher the subset stays at the records of ident 1 and the civilities.
  if (!UniteProfesseur.Existe() || XiNumeroCourant(UniteProfesseur.Handle()) == 0) return;
  TFermeture f{&e, XiNumeroCourant(UniteProfesseur.Handle()), {}};
  f.Debut = Parametres().PremiereDate;
  // 364 days after the first, both ends included, make 365: from 1 September 2025 to 31 August
  // 2026.
  f.Fin = f.Debut + 364;
  // Needs Debut and Fin, and has to come before the services are closed, because the group rule
  // looks pupils up in this index.
  IndexerElevesEnClasse(f);
  const uint32_t lIdentProfesseur = UniteProfesseur.Ident();
  // 3, 4. The teacher's profile and the teacher.
  UniteAutorisationProfesseur.EmpilerPosition();
  AjouterLien(e, NumeroTable::AutorisationProfesseur, UniteProfesseur.Valeur32(DispositionProfesseur::Autorisation));
  UniteAutorisationProfesseur.DepilerPosition();
  Ajouter(e, NumeroTable::Professeur, lIdentProfesseur);
  // 5, 6. The teacher's services, and the services of the classes the teacher heads.
  if (UniteService.Existe()) {
    PourChaqueServiceDeProfesseur(&FermetureService, &f);
    // The two enumerations may reach the same service; the service set makes sure it is closed
    // once.
    PourChaqueClasseDeProfesseurPrincipal(&ServicesDeClasse, &f);
  }
  // 7. Sub-subjects of the carried subjects.
  if (TypeLongSet* m = Ensemble(e, NumeroTable::Matiere); m && UniteMatiere.Existe() && UniteSousMatiere.Existe()) {
    // The loop runs over a copy of the idents, so it does not depend on the set's storage while
    // rules add values. A negative count is read as an empty set.
    const std::vector<uint32_t> lMatieres(m->Elements, m->Elements + std::max(m->Nombre, 0));
    UniteMatiere.EmpilerPosition();
    for (uint32_t i : lMatieres)
      if (UniteMatiere.Trouver(i)) PourChaqueSousMatiereDeMatiere(&AjouterSousMatiere, &f);
    UniteMatiere.DepilerPosition();
  }
  // 8. Marks of the carried assessments, for the carried pupils.
  if (TypeLongSet* d = Ensemble(e, NumeroTable::Devoir); d && UniteDevoir.Existe() && UniteNoteDEleve.Existe()) {
    const std::vector<uint32_t> lDevoirs(d->Elements, d->Elements + std::max(d->Nombre, 0));
    UniteDevoir.EmpilerPosition();
    // Each assessment is made current by ident, and its marks are then filtered by pupil in
    // RegleNote. Pupils must all have been added by now.
    for (uint32_t i : lDevoirs)
      if (UniteDevoir.Trouver(i)) PourChaqueNoteDeDevoir(&RegleNote, &f);
    UniteDevoir.DepilerPosition();
  }
  RelationsProfMetaMatiere(f);
  // 10. Level relations of the carried meta-subjects, at carried levels.
  if (TypeLongSet* m = Ensemble(e, NumeroTable::MetaMatiere);
      m && UniteMetaMatiere.Existe() && UniteRelationNiveauMetaMatiere.Existe()) {
    const std::vector<uint32_t> lMetas(m->Elements, m->Elements + std::max(m->Nombre, 0));
    UniteMetaMatiere.EmpilerPosition();
    // The level set is also final for this step's purpose: the class pass below can still add
    // levels, but their relations are not looked for again.
    for (uint32_t i : lMetas)
      if (UniteMetaMatiere.Trouver(i)) PourChaqueRelationNiveauMetaMatiereDeMetaMatiere(&RegleNiveauMetaMatiere, &f);
    UniteMetaMatiere.DepilerPosition();
  }
  // 11. Class pass.
  if (TypeLongSet* c = Ensemble(e, NumeroTable::Classe); c && UniteClasse.Existe()) {
    const std::vector<uint32_t> lClasses(c->Elements, c->Elements + std::max(c->Nombre, 0));
    UniteClasse.EmpilerPosition();
    for (uint32_t i : lClasses) {
      // A class that cannot be found, or whose name is empty, is passed over.
      if (!UniteClasse.Trouver(i) || UniteClasse.Texte(DispositionClasse::Nom, 30).empty()) continue;
      // Coefficients are taken for each carried class with a name; the steps after the next test
      // are for the classes this teacher heads.
      if (UniteCoefficientGeneral.Existe()) PourChaqueCoefficientGeneralDeClasse(&RegleCoefficient, &f);
      if (!EstProfesseurPrincipalDeClasse(f.Professeur, XiNumeroCourant(UniteClasse.Handle()))) continue;
      if (UniteRelationClasseSimulation.Existe() && UniteSimulation.Existe())
        PourChaqueRelationClasseSimulationDeClasse(&RegleSimulation, &f);
      if (UniteEleve.Existe() && UniteRelationClasseEleve.Existe()) {
        std::vector<uint32_t> lEleves;
        PourChaqueEleveDeClasse(&CollecterEleve, &lEleves, false, f.Debut, f.Fin);
        UniteEleve.EmpilerPosition();
        for (uint32_t lEleve : lEleves) {
          // The enumerations below start from the current pupil, so each one is made current in
          // turn and the original position is given back after the loop.
          if (!UniteEleve.AllerA(lEleve)) continue;
          if (UniteAppreciation.Existe()) PourChaqueAppreciationDEleve(&RegleAppreciation, &f);
          if (UniteAppreciationAnnuelle.Existe()) {
            PourChaqueAppreciationAnnuelleGeneraleDEleve(&RegleAppreciationAnnuelle, &f);
            // General annual remarks are taken with the callback above. This second enumeration
            // covers the pupil's annual remarks and keeps those not tied to a service; one met
            // twice is added once.
            PourChaqueAppreciationAnnuelleDEleve(&RegleAppreciationAnnuelleSansService, &f, -1);
          }
        }
        UniteEleve.DepilerPosition();
      }
      if (UniteAppreciation.Existe()) PourChaqueAppreciationDeClasse(&RegleAppreciation, &f);
    }
    UniteClasse.DepilerPosition();
  }
  // 12. Generic appreciations shared or of this teacher, with their families.
  if (UniteAppreciationGenerique.Existe()) {
    void* h = UniteAppreciationGenerique.Handle();
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1)) {
      const uint32_t lProf = UniteAppreciationGenerique.Valeur32(DispositionAppreciationGenerique::Professeur);
      // 0 marks an appreciation shared between teachers; one that belongs to another teacher is
      // skipped.
      if (lProf != 0 && lProf != f.Professeur) continue;
      const uint32_t lFamille = UniteAppreciationGenerique.Valeur32(DispositionAppreciationGenerique::Famille);
      UniteFamilleGenerique.EmpilerPosition();
      // The appreciation depends on its family: if the link is empty or does not load, neither is
      // added. The family's own teacher goes in with them.
      if (lFamille && UniteFamilleGenerique.AllerA(lFamille)) {
        AjouterLien(e, NumeroTable::Professeur,
                    UniteFamilleGenerique.Valeur32(DispositionFamilleGenerique::Professeur));
        Ajouter(e, NumeroTable::FamilleGenerique, UniteFamilleGenerique.Ident());
        Ajouter(e, NumeroTable::AppreciationGenerique, UniteAppreciationGenerique.Ident());
      }
      UniteFamilleGenerique.DepilerPosition();
    }
  }
}
