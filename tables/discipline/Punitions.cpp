/*
 * Keeps the table of punishments: its record and image layout, the orders that create, change and
 * delete records, and the texts drawn from them for lists and mail merge. Orders work on the
 * current record of UnitePunition, so a caller must place the table first; reading helpers go
 * through OD::Sur, which keeps the position. When LienEstHorsModeExclusif() holds, an order goes
 * to the server as it is; otherwise the derived fields and the linked files are worked out here.
 * For an exclusion, the place in the year leads to the course, and the course to the subject and
 * the requesting teacher.
 */
#include "tables/discipline/Punitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/NetXi.h"
#include "store/LongSet.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/JournalReprise.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/OutilsDiscipline.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Discipline.h"
#include "tables/references/TextesHoraires.h"
#include "ui/VclDialogue.h"

namespace OD = OutilsDiscipline;

namespace Punitions_detail {
namespace P = DispositionPunition;

// Each row gives the kind of field, its offset in memory, its offset in the image and its size,
// then the linked table for a link. The two person links have -1 because their table depends on a
// kind byte; TableLiee settles it. The copy of 2 bytes at 596 carries both NombreCourriers and
// EtatEnvoi, so these must stay neighbours in memory. Key numbers are used by the searches below:
// changing the order of the keys or of their parts changes what those searches find.
TypeDescriptionTable DescriptionPunition() {
  return {"TablePunition",
          NumeroTable::Punition,
          0x8A,
          P::Taille,
          616,
          {{OD::G::Lien, P::Eleve, 4, 4, NumeroTable::Eleve},
           {OD::G::Lien, P::Nature, 8, 4, NumeroTable::NaturePunition},
           {OD::G::Copie, P::DateDemande, 16, 8},
           {OD::G::Copie, P::GenreDemandeur, 24, 1},
           {OD::G::Lien, P::Demandeur, 28, 4, -1},
           {OD::G::Lien, P::Objet, 32, 4, NumeroTable::ObjetDossier},
           {OD::G::Texte, P::CommentaireDemande, 36, 255},
           {OD::G::Copie, P::DateExecution, 296, 8},
           {OD::G::Lien, P::Lieu, 304, 4, NumeroTable::LieuDossier},
           {OD::G::Copie, P::GenreSurveillant, 308, 1},
           {OD::G::Lien, P::Surveillant, 312, 4, -1},
           {OD::G::Texte, P::Commentaire, 316, 255},
           {OD::G::Copie, P::DateReport, 576, 8},
           {OD::G::Copie, P::Reglee, 584, 1},
           {OD::G::Lien, P::LettreType, 588, 4, NumeroTable::LettreType},
           {OD::G::Lien, P::SMSType, 592, 4, NumeroTable::SMSType},
           {OD::G::Copie, P::NombreCourriers, 596, 2},
           {OD::G::Copie, P::PlaceExclusion, 600, 4},
           {OD::G::Lien, P::MatiereExclusion, 604, 4, NumeroTable::Matiere},
           {OD::G::Copie, P::Duree, 608, 4},
           {OD::G::Copie, P::CreneauExecution, 612, 4}},
          // 2 nature; 3 pupil, request date; 4 pupil, nature, request date; 5 pupil, exclusion place, nature.
          {{false, {{P::Nature, 4, &ComparaisonEntiersLongs}}},
           {false, {{P::Eleve, 4, &ComparaisonEntiersLongs}, {P::DateDemande, 8, &ComparaisonDates}}},
           {false,
            {{P::Eleve, 4, &ComparaisonEntiersLongs},
             {P::Nature, 4, &ComparaisonEntiersLongs},
             {P::DateDemande, 8, &ComparaisonDates}}},
           {false,
            {{P::Eleve, 4, &ComparaisonEntiersLongs},
             {P::PlaceExclusion, 4, &ComparaisonEntiersLongs},
             {P::Nature, 4, &ComparaisonEntiersLongs}}}}};
}

// A nature that cannot be read gives 0, the same value as a nature whose kind is 0.
uint8_t GenreDeNature(uint32_t aNature) {
  uint8_t r = 0;
  OD::Sur(UniteNaturePunition, aNature, [&] { r = UniteNaturePunition.Octet(DispositionNature::Genre); });
  return r;
}

TDateTime DebutAnnee() { return DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]; }

// Texts of a teacher or an agent by person kind.
std::string NomPersonne(uint8_t aGenre, uint32_t aPersonne) {
  std::string r;
  // Kind 0, kinds above 6 and persons that cannot be read all leave the text empty.
  if (aGenre == 1)
    OD::Sur(UniteProfesseur, aPersonne, [&] { r = UniteProfesseur.Texte(DispositionProfesseur::Nom, 30); });
  else if (aGenre >= 2 && aGenre <= 6)
    OD::Sur(UniteAgent, aPersonne, [&] { r = UniteAgent.Texte(DispositionAgent::Nom, 25); });
  return r;
}
// Only kind 6 is shown by the person's name; the other kinds get the label of the kind and ignore
// aPersonne.
std::string LibellePersonne(uint8_t aGenre, uint32_t aPersonne) {
  return aGenre == 6 ? NomPersonne(aGenre, aPersonne) : LibelleGenreAgent(aGenre);
}
std::string CivilitePersonne(uint8_t aGenre, uint32_t aPersonne) {
  std::string r;
  if (aGenre != 1) return r;
  uint32_t lCivilite = 0;
  OD::Sur(UniteProfesseur, aPersonne, [&] { lCivilite = UniteProfesseur.Valeur32(DispositionProfesseur::Civilite); });
  // The title is a second link, followed from the teacher's record. Its table is looked up by
  // number because it may not be part of the program; the text is then empty.
  if (TUniteTable* c = UniteDeNumero(NumeroTable::Civilite))
    OD::Sur(*c, lCivilite, [&] { r = c->Texte(DispositionCivilite::Texte, 20); });
  return r;
}

// Time of boundary aBorne of the daily hour grid (the end of the last slot past it).
TDateTime HeureDeBorne(int32_t aBorne) {
  const TypeParametresBase& p = Parametres();
  // Boundaries count from 0. With 10 start labels, -1 is read as 0, 9 gives the start of the tenth
  // slot, and 10 or more gives the last end label.
  if (aBorne < 0) aBorne = 0;
  if (static_cast<size_t>(aBorne) < p.LibellesHeuresDebut.size())
    return p.LibellesHeuresDebut[static_cast<size_t>(aBorne)].Heure;
  if (!p.LibellesHeuresFin.empty()) return p.LibellesHeuresFin.back().Heure;
  return 0;
}

// "08:30" -> "08h30"; "8:30" -> "08h30".
std::string NormaliserTexteHeure(std::string aTexte) {
  // The padding has to come first: "8:30" becomes "08:30", which then has the 5 characters the
  // next test asks for. Other lengths pass unchanged.
  if (aTexte.size() == 4) aTexte.insert(aTexte.begin(), '0');
  if (aTexte.size() == 5) aTexte[2] = 'h';
  return aTexte;
}

// aTexte over the listed punishments of kind aGenre (position kept).
template <typename F>
std::string ParListe(const std::vector<uint32_t>& aListe, uint8_t aGenre, F aTexte) {
  std::string r;
  for (uint32_t n : aListe)
    OD::Sur(UnitePunition, n, [&] {
      // Texts are joined in the order of the list, and a number listed twice counts twice. Callers
      // that only count or add up do so inside aTexte and return an empty string.
      if (GenreDeNature(UnitePunition.Valeur32(P::Nature)) == aGenre) r += aTexte(UnitePunition.Enregistrement());
    });
  return r;
}

// Mode of a modify order on the current punishment: the server gets aDonnees,
// here aAppliquer changes a copy of the record that is then stored.
template <typename F>
bool ModificationPunition(CodeTraitement aCode, const void* aDonnees, uint32_t aTaille, F aAppliquer) {
  if (!UnitePunition.Existe()) return false;
  // aAppliquer is not run on this path: the server receives only the ident and the raw data, and a
  // result of 0 means refused. The command is popped before returning, so the stack stays balanced
  // whatever the answer.
  if (LienEstHorsModeExclusif()) {
    EmpilerCommande(aCode);
    const bool r = LienRequete(aCode, UnitePunition.Ident(), aTaille, aDonnees, false) != 0;
    DepilerCommande();
    return r;
  }
  // Changes go to a copy so that a callback can alter several fields, and look into other tables,
  // before one single Modifier stores them together.
  std::vector<uint8_t> lCopie(UnitePunition.Enregistrement(), UnitePunition.Enregistrement() + P::Taille);
  aAppliquer(lCopie.data());
  return UnitePunition.Modifier(aCode, lCopie.data());
}

// Looks only for the first nature of the exclusion kind, using the full key 5 (pupil, place,
// nature). aPunition gets the first match, or 0 when there is none.
bool ExclusionAlaPlace(uint32_t aEleve, int32_t aPlace, uint32_t& aPunition) {
  const uint32_t lNature = PremiereNaturePunitionDeGenre(GenrePunitionNature::Exclusion);
  const std::vector<uint32_t> n = UnitePunition.NumerosAvecCle(
      5, {{P::Eleve, 4, aEleve}, {P::PlaceExclusion, 4, static_cast<uint32_t>(aPlace)}, {P::Nature, 4, lNature}});
  aPunition = n.empty() ? 0 : n.front();
  return !n.empty();
}

}  // namespace Punitions_detail

using namespace Punitions_detail;

TUnitePunition UnitePunition(DescriptionPunition());
TypeFiltrePunition FiltrePunition;

int16_t TUnitePunition::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  uint8_t lGenre;
  if (aChamp.OffsetMemoire == P::Demandeur)
    lGenre = aEnregistrement[P::GenreDemandeur];
  else if (aChamp.OffsetMemoire == P::Surveillant)
    lGenre = aEnregistrement[P::GenreSurveillant];
  else
    return aChamp.TableLiee;
  // Kind 0 has no table, so its link has nothing to lead to; 1 means a teacher and every other
  // value an agent. The kind byte must therefore be set together with the link, or the number is
  // looked up in the wrong table.
  return lGenre == 0 ? -1 : lGenre == 1 ? NumeroTable::Professeur : NumeroTable::Agent;
}

// Works on the current record, which must be the new punishment. ModifierObjetDossierPunition
// applies the same rule when a topic changes later.
void TUnitePunition::ApresCreation() {
  if (ObjetImposeDossier(Valeur32(P::Objet))) CreerDossierDePunition();
}

// SansCascade is set by SupprimerPunition just before the delete and reset after it. The elements
// are found by the punishment's record number, so this must run while that record is still
// current.
void TUnitePunition::CascadeSuppression() {
  const uint8_t lSansCascade = SansCascade;
  SupprimerElementsDeCible(GenreElementDossier::Punition, XiNumeroCourant(Handle()), lSansCascade);
}

void LibererFiltrePunition() {
  // The sets are freed before the reset, since the assignment below overwrites what is needed to
  // free them.
  for (TypeLongSet& e : FiltrePunition.Ensembles) LongSetLiberer(e);
  FiltrePunition = {};
}

void ViderEnregistrementPunition(uint8_t* aEnregistrement) { std::memset(aEnregistrement, 0, P::Taille); }

uint8_t GenrePunition() { return UnitePunition.Existe() ? GenreDeNature(UnitePunition.Valeur32(P::Nature)) : 0; }

// Finds the course the pupil would have had at the exclusion's place. Both results are 0 when the
// week place is not open, the pupil is not found or no course matches.
void CoursDeLExclusion(const uint8_t* aPunition, TDateTime aDate, uint32_t& aMatiere, uint32_t& aProfesseur) {
  aMatiere = aProfesseur = 0;
  OD::TRechercheCours r;
  bool lOuvert = false;
  // The call also fills r.Semaine and lOuvert. CoursCorrespond needs both place and week: a course
  // at place 20 lasting 4 matches places 20 to 23, and only in weeks whose bit is set.
  r.PlaceSemaine = PlaceSemaineDePlaceAnnee(OD::Lire32(aPunition + P::PlaceExclusion), r.Semaine, lOuvert);
  if (!lOuvert || !UniteEleve.Existe()) return;
  // The class and group searches start from the current pupil, so the table is moved to the
  // punished one and its position given back afterwards.
  UniteEleve.EmpilerPosition();
  if (UniteEleve.AllerA(OD::Lire32(aPunition + P::Eleve))) {
    // Used as the end of the period, so that in practice only aDate limits which classes and
    // groups count.
    constexpr TDateTime Toujours = 9.2e18;
    ProceduresDiscipline.PourChaqueClasseDEleve(&OD::CoursDeClasseCorrespond, &r, true, aDate, Toujours);
    // Groups are searched only when no class course matched, so a class course wins over a group
    // course at the same place.
    if (!r.Trouve) PourChaqueGroupeDEleve(&OD::CoursDeGroupeCorrespond, &r, true, aDate, Toujours);
  }
  UniteEleve.DepilerPosition();
  aMatiere = r.Matiere;
  aProfesseur = r.Professeur;
}

void RenseignerCoursExclusion(uint8_t* aPunition, TDateTime aDate) {
  if (GenreDeNature(OD::Lire32(aPunition + P::Nature)) != GenrePunitionNature::Exclusion || NombreCours() == 0) return;
  uint32_t lMatiere, lProfesseur;
  CoursDeLExclusion(aPunition, aDate, lMatiere, lProfesseur);
  // The subject is written even when it is 0, which clears one left from an earlier place. The
  // requester is replaced only when a teacher was found; otherwise the one already entered stays.
  OD::Ecrire32(aPunition + P::MatiereExclusion, lMatiere);
  if (lProfesseur != 0) {
    aPunition[P::GenreDemandeur] = 1;
    OD::Ecrire32(aPunition + P::Demandeur, lProfesseur);
  }
}

void DeplacerPlaceExclusionALaDate(uint8_t* aPunition, TDateTime aDate) {
  if (GenreDeNature(OD::Lire32(aPunition + P::Nature)) != GenrePunitionNature::Exclusion) return;
  // The remainder keeps the position within the day while the date changes. With 48 places per
  // day, place 100 is position 4; if the new date stands at place 480, the result is 484.
  const int32_t lPlace =
      static_cast<int32_t>(OD::Lire32(aPunition + P::PlaceExclusion) % OD::PlacesParJour()) + PlaceDeDate(aDate);
  OD::Ecrire32(aPunition + P::PlaceExclusion, static_cast<uint32_t>(lPlace));
  // The course is searched with the request date held in the record, not with aDate, so a caller
  // must have stored the new date there first.
  RenseignerCoursExclusion(aPunition, OD::LireDouble(aPunition + P::DateDemande));
}

bool CreerPunition(const uint8_t* aEnregistrement, bool aGarder) {
  if (!UnitePunition.Existe()) return false;
  // The record is sent as it was given: the course, letter and SMS types are not filled in on this
  // side.
  if (LienEstHorsModeExclusif()) return UnitePunition.Creer(CM_CREER_PUNITION, aEnregistrement);
  std::vector<uint8_t> lCopie(aEnregistrement, aEnregistrement + P::Taille);
  // aGarder keeps the subject and requester given by the caller, for instance when they are
  // already known.
  if (!aGarder) RenseignerCoursExclusion(lCopie.data(), OD::LireDouble(lCopie.data() + P::DateDemande));
  const uint32_t lNature = OD::Lire32(lCopie.data() + P::Nature);
  // The letter and SMS types always come from the nature when it can be read, even with aGarder,
  // and replace what the record held.
  OD::Sur(UniteNaturePunition, lNature, [&] {
    OD::Ecrire32(lCopie.data() + P::LettreType, UniteNaturePunition.Valeur32(DispositionNature::LettreType));
    OD::Ecrire32(lCopie.data() + P::SMSType, UniteNaturePunition.Valeur32(DispositionNature::SMSType));
  });
  return UnitePunition.Creer(CM_CREER_PUNITION, lCopie.data());
}

bool ModifierDateDemandePunition(TDateTime aDate) {
  return ModificationPunition(CM_MODIFIER_DATE_DEMANDE_PUNITION, &aDate, 8, [&](uint8_t* e) {
    // The date must be written before the move, because the course search below reads it back from
    // the record.
    std::memcpy(e + P::DateDemande, &aDate, 8);
    DeplacerPlaceExclusionALaDate(e, aDate);
  });
}

bool ModifierPlaceExclusionPunition(int32_t aPlace) {
  return ModificationPunition(CM_MODIFIER_PLACE_EXCLUSION_PUNITION, &aPlace, 4, [&](uint8_t* e) {
    OD::Ecrire32(e + P::PlaceExclusion, static_cast<uint32_t>(aPlace));
    // Another place can mean another course, so the subject and the requesting teacher are worked
    // out again, with the request date unchanged.
    RenseignerCoursExclusion(e, OD::LireDouble(e + P::DateDemande));
  });
}

bool ModifierObjetDossierPunition(uint32_t aObjet) {
  if (!UnitePunition.Existe()) return false;
  uint32_t lIdent = 0;
  // The server is given the topic's ident, while the local record stores its number. A topic that
  // cannot be resolved is refused before anything changes.
  if (!IdentDeLienResolu(NumeroTable::ObjetDossier, aObjet, lIdent)) return false;
  // Read before the change: afterwards the record holds only the new topic, and the files still
  // have to be found by the old one.
  const uint32_t lAncien = UnitePunition.Valeur32(P::Objet);
  if (!ModificationPunition(CM_MODIFIER_OBJET_DOSSIER_PUNITION, &lIdent, 4,
                            [&](uint8_t* e) { OD::Ecrire32(e + P::Objet, aObjet); }))
    return false;
  // The work on the linked files below belongs to the local path only.
  if (LienEstHorsModeExclusif()) return true;
  const uint32_t lPunition = XiNumeroCourant(UnitePunition.Handle());
  const bool lImpose = ObjetImposeDossier(aObjet);
  // Four cases follow. With a file and an imposing topic, the file takes the new topic; with a
  // file and a topic that imposes none, the file is deleted; without a file, an imposing topic
  // creates one; otherwise nothing is done.
  if (NombreElementsDeCible(GenreElementDossier::Punition, lPunition) != 0) {
    if (lImpose) {
      ReporterObjetSurDossiersDePunition(lAncien, aObjet);
    } else {
      // The element numbers are collected before the first delete. Deleting a file can take other
      // elements with it, and OD::Sur does nothing for a number that no longer exists.
      for (uint32_t lElement :
           UniteElementDossier.NumerosAvecCle(4, {{DispositionElementDossier::Genre, 1, GenreElementDossier::Punition},
                                                  {DispositionElementDossier::Cible, 4, lPunition}}))
        OD::Sur(UniteElementDossier, lElement, [] { SupprimerDossierDElementCourant(); });
    }
  } else if (lImpose) {
    CreerDossierDePunition();
  }
  MarquerBaseModifiee();
  return true;
}

bool SupprimerPunition(const uint8_t* aSansCascade) {
  // The option reaches CascadeSuppression through this member; null means 0. It is reset whatever
  // the result, so that it cannot affect the next delete.
  UnitePunition.SansCascade = aSansCascade ? *aSansCascade : 0;
  const bool r = UnitePunition.Supprimer(CM_SUPPRIMER_PUNITION);
  UnitePunition.SansCascade = 0;
  return r;
}

bool PourChaquePunition(TypeRappelTable aRappel, void* aDonnees) {
  return UnitePunition.PourChaque(0, aRappel, aDonnees);
}

bool PourChaquePunitionDEleve(TypeRappelTable aRappel, void* aDonnees) {
  // Only the first part of key 3 is given, so the current pupil's punishments come in order of
  // request date.
  return UnitePunition.PourChaqueAvecCle(3, {{P::Eleve, 4, UniteEleve.NumeroCourant()}}, aRappel, aDonnees);
}

bool PourChaqueExclusionDEleve(TypeRappelTable aRappel, void* aDonnees) {
  // As in ExclusionAlaPlace, only the first nature of the exclusion kind is followed; other
  // natures of that kind are not visited.
  const uint32_t lNature = PremiereNaturePunitionDeGenre(GenrePunitionNature::Exclusion);
  return UnitePunition.PourChaqueAvecCle(4, {{P::Eleve, 4, UniteEleve.NumeroCourant()}, {P::Nature, 4, lNature}},
                                         aRappel, aDonnees);
}

bool ExclusionDeLEleveALaPlace(int32_t aPlace) {
  uint32_t n;
  return ExclusionAlaPlace(UniteEleve.NumeroCourant(), aPlace, n);
}

bool ExclusionDUnElevePourPlace(const std::vector<uint32_t>& aEleves, int32_t aPlace) {
  uint32_t n;
  for (uint32_t e : aEleves)
    if (ExclusionAlaPlace(e, aPlace, n)) return true;
  return false;
}

namespace Punitions_detail {
// A topic change that drops the punishment's file (a topic that imposes none):
// the file could not be put back as it was.
bool PerdSonDossier(uint32_t aPunition, uint32_t aObjet) {
  // Must be asked before the topic changes, since the change itself deletes the elements counted
  // here.
  return !ObjetImposeDossier(aObjet) && NombreElementsDeCible(GenreElementDossier::Punition, aPunition) != 0;
}

// Deletes the punishments aNumeros one by one, in the order given, and stops
// at the first refused: a delete cannot be taken back. How many are gone.
size_t SupprimerPunitions(const std::vector<uint32_t>& aNumeros) {
  size_t r = 0;
  for (uint32_t n : aNumeros) {
    // The delete works on the current record, so each number is reached first; one that cannot be
    // reached stops the run like a refusal. With three numbers and the second refused, the result
    // is 1.
    if (!UnitePunition.AllerA(n) || !SupprimerPunition()) break;
    ++r;
  }
  return r;
}

void SignalerExclusion(const char* aCle) {
  MessageKal(true, TraduireCle(aCle), "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
}

// The exclusions at aPlace of the pupils that have one: removed when they
// have the topic aObjet, given it otherwise. One change: the topic changes
// that can be given back first, then the removals; the changes that drop a
// file last. A refusal after a step that cannot be taken back is told as
// partly made.
void BasculerExclusionsExistantes(const std::vector<uint32_t>& aEleves, int32_t aPlace, uint32_t aObjet) {
  // This pass only sorts the exclusions and changes nothing, so every choice rests on the state
  // before the first change. Pupils without an exclusion at the place are passed over.
  std::vector<uint32_t> lSupprimees, lReprenables, lSansReprise;
  for (uint32_t lEleve : aEleves) {
    uint32_t n;
    if (!ExclusionAlaPlace(lEleve, aPlace, n) || !UnitePunition.AllerA(n)) continue;
    if (UnitePunition.Valeur32(P::Objet) == aObjet)
      lSupprimees.push_back(n);
    else
      (PerdSonDossier(n, aObjet) ? lSansReprise : lReprenables).push_back(n);
  }
  TJournalReprise j;
  bool lFait = true;
  for (uint32_t n : lReprenables) {
    if (!UnitePunition.AllerA(n)) continue;
    // The ident and the old topic are read before the change, because the undo step finds the
    // record by ident and gives it that topic back.
    const uint32_t lIdent = UnitePunition.Ident(), lAncien = UnitePunition.Valeur32(P::Objet);
    if (!(lFait = ModifierObjetDossierPunition(aObjet))) break;
    // Noted only once the change is made, so that Defaire never tries to undo a refused one.
    j.Noter([lIdent, lAncien] { return UnitePunition.Trouver(lIdent) && ModifierObjetDossierPunition(lAncien); });
  }
  if (lFait) {
    const size_t lFaites = SupprimerPunitions(lSupprimees);
    lFait = lFaites == lSupprimees.size();
    // If some deletes were made before the refusal, the topic changes are kept as well and the
    // result is told as incomplete. If the very first was refused, everything can still be undone
    // below.
    if (!lFait && lFaites != 0) {
      j.Valider();
      SignalerExclusion("ZelExclusionsModificationIncomplete");
      return;
    }
  }
  if (!lFait) {
    // The message depends on the undo: if it fails, the change is told as incomplete; if it
    // succeeds, as refused, in the singular when only one exclusion was concerned.
    const bool lRepris = j.Defaire();
    SignalerExclusion(!lRepris ? "ZelExclusionsModificationIncomplete"
                      : lReprenables.size() + lSupprimees.size() + lSansReprise.size() == 1
                          ? "ZelExclusionModificationRefusee"
                          : "ZelExclusionsModificationRefusee");
    return;
  }
  // The journal is closed before the last group, whose changes drop files and are not noted in it.
  j.Valider();
  const bool lAucuneAvant = lReprenables.empty() && lSupprimees.empty();
  for (size_t i = 0; i < lSansReprise.size(); ++i) {
    if (UnitePunition.AllerA(lSansReprise[i]) && ModifierObjetDossierPunition(aObjet)) continue;
    // The first refused with nothing made before it leaves the exclusions as they were.
    SignalerExclusion(lAucuneAvant && i == 0 ? (lSansReprise.size() == 1 ? "ZelExclusionModificationRefusee"
                                                                         : "ZelExclusionsModificationRefusee")
                                             : "ZelExclusionsModificationIncomplete");
    return;
  }
}
}  // namespace Punitions_detail

void BasculerExclusionsDuCours(int32_t aPlace, uint32_t aObjet) {
  if (!UnitePunition.Existe()) return;
  const std::vector<uint32_t> lEleves = ProceduresDiscipline.ElevesSelectionnes();
  UniteEleve.EmpilerPosition();
  UnitePunition.EmpilerPosition();
  // One pupil with an exclusion at the place is enough to take this branch, and then no new
  // exclusion is created: out of three pupils with one excluded, only that one is touched.
  if (ExclusionDUnElevePourPlace(lEleves, aPlace)) {
    BasculerExclusionsExistantes(lEleves, aPlace, aObjet);
  } else {
    // The pupils' new exclusions are one change.
    TJournalReprise j;
    bool lFait = true;
    for (uint32_t lEleve : lEleves) {
      // The teacher search further down works on the current pupil, so this move is needed and not
      // just a check.
      if (!UniteEleve.AllerA(lEleve)) continue;
      std::vector<uint8_t> e(P::Taille, 0);
      OD::Ecrire32(e.data() + P::Eleve, lEleve);
      OD::Ecrire32(e.data() + P::Objet, aObjet);
      OD::Ecrire32(e.data() + P::PlaceExclusion, static_cast<uint32_t>(aPlace));
      const TDateTime lDate = DateDePlace(static_cast<uint32_t>(aPlace));
      std::memcpy(e.data() + P::DateDemande, &lDate, 8);
      OD::Ecrire32(e.data() + P::Nature, PremiereNaturePunitionDeGenre(GenrePunitionNature::Exclusion));
      const uint32_t lProf =
          ProceduresDiscipline.ProfesseurDuCoursDeLEleve(DateHeureDePlace(static_cast<uint32_t>(aPlace)));
      if (lProf != 0) {
        std::string lNom, lPrenom;
        OD::Sur(UniteProfesseur, lProf, [&] {
          lNom = UniteProfesseur.Texte(DispositionProfesseur::Nom, 30);
          lPrenom = UniteProfesseur.Texte(DispositionProfesseur::Prenom, 19);
        });
        std::string lTexte = TraduireCle("ZelEvenementExclusionDuCours") + " " + lNom + " " + lPrenom;
        // The comment is stored as a length byte followed by its characters, so 255 is the longest
        // text the byte can tell.
        if (lTexte.size() > 255) lTexte.resize(255);
        e[P::Commentaire] = static_cast<uint8_t>(lTexte.size());
        std::memcpy(e.data() + P::Commentaire + 1, lTexte.data(), lTexte.size());
      }
      if (!(lFait = CreerPunition(e.data(), false))) break;
      // Noted right after each creation, while the new punishment is the current record, so that a
      // later refusal can delete those already made.
      j.NoterCreation(UnitePunition, CM_SUPPRIMER_PUNITION);
    }
    if (lFait) {
      j.Valider();
    } else {
      const bool lRepris = j.Defaire();
      SignalerExclusion(!lRepris              ? "ZelExclusionsCreationIncomplete"
                        : lEleves.size() == 1 ? "ZelExclusionCreationRefusee"
                                              : "ZelExclusionsCreationRefusee");
    }
  }
  // No path returns between the two pushes and these pops, which restore the positions in reverse
  // order.
  UnitePunition.DepilerPosition();
  UniteEleve.DepilerPosition();
}

void RecalerPunitionsSurPremiereDate(TDateTime aAncienDebut) {
  const TDateTime lNouveau = DebutAnnee();
  if (NombrePunition() == 0 || lNouveau == aAncienDebut) return;
  DebuterModificationLocale(true, true);
  const double lP = OD::PlacesParJour();
  // The numbers are collected first because the changes below alter dates and places that are
  // parts of the keys.
  for (uint32_t n : OD::NumerosEnOrdre(UnitePunition)) {
    OD::Sur(UnitePunition, n, [&] {
      // A request date before the new start is moved to it. That order also moves an exclusion's
      // place, hence the return: shifting it again below would count the move twice.
      if (OD::LireDouble(UnitePunition.Enregistrement() + P::DateDemande) < lNouveau) {
        ModifierDateDemandePunition(lNouveau);
        return;
      }
      if (GenrePunition() != GenrePunitionNature::Exclusion) return;
      // A start 7 days later with 48 places per day gives a shift of 336, so place 1000 becomes
      // 664; a start 7 days earlier gives 1336.
      const int64_t lDecalage = static_cast<int64_t>(std::trunc((lNouveau - aAncienDebut) * lP));
      int64_t lPlace = static_cast<int64_t>(UnitePunition.Valeur32(P::PlaceExclusion)) - lDecalage;
      // Places outside 0 to 364 days fall back to 0: with 48 places per day, 17472 is kept and
      // 17473 becomes 0.
      if (lPlace < 0 || lPlace > 364 * static_cast<int64_t>(lP)) lPlace = 0;
      ModifierPlaceExclusionPunition(static_cast<int32_t>(lPlace));
    });
  }
  TerminerModificationLocale(nullptr);
}

uint32_t NombreRetenuesDeListe(const std::vector<uint32_t>& aListe) {
  uint32_t n = 0;
  // The comma expression counts each detention met and returns an empty text, so ParListe serves
  // here as a loop only.
  ParListe(aListe, GenrePunitionNature::Retenue, [&](const uint8_t*) { return ++n, std::string(); });
  return n;
}

std::string DureeRetenuesDeListe(const std::vector<uint32_t>& aListe) {
  uint32_t lMinutes = 0;
  ParListe(aListe, GenrePunitionNature::Retenue, [&](const uint8_t* e) {
    lMinutes += OD::Lire32(e + P::Duree);
    return std::string();
  });
  std::string r;
  TexteDuree(lMinutes, "", false, r);
  return r;
}

uint32_t NombreExclusionsDeListe(const std::vector<uint32_t>& aListe) {
  uint32_t n = 0;
  ParListe(aListe, GenrePunitionNature::Exclusion, [&](const uint8_t*) { return ++n, std::string(); });
  return n;
}

std::string TexteRetenuesDeListe(const std::vector<uint32_t>& aListe) {
  return ParListe(aListe, GenrePunitionNature::Retenue, [](const uint8_t* e) {
    const int32_t lCreneau = OD::LireI32(e + P::CreneauExecution);
    const int32_t lDuree = OD::LireI32(e + P::Duree);
    // The stored slot counts from 1, with 0 for none, while LibelleHeure counts from 0.
    const std::string lHeure = lCreneau == 0 ? OD::DixBlancs() : LibelleHeure(lCreneau - 1);
    std::string lFin = OD::DixBlancs();
    if (lDuree != 0) {
      // Minutes become a fraction of a day: a start at 08:00 with 90 minutes adds 0.0625 and gives
      // "09:30:00", cut to "09:30" and shown as "09h30".
      const TDateTime t = HeureDeBorne(lCreneau - 1) + lDuree / 1440.0;
      lFin = NormaliserTexteHeure(FormatDateTime("hh:nn:ss", t).substr(0, 5));
    }
    return "Le " + OD::TexteDate(OD::LireDouble(e + P::DateExecution)) + " de " + lHeure + " \xE0 " + lFin + "\n\r";
  });
}

std::string TexteExclusionsDeListe(const std::vector<uint32_t>& aListe) {
  return ParListe(aListe, GenrePunitionNature::Exclusion, [](const uint8_t* e) {
    return "Exclusion le :" + OD::TexteDate(OD::LireDouble(e + P::DateDemande)) + "\n\r";
  });
}

std::string TexteTIGDeListe(const std::vector<uint32_t>& aListe) {
  return ParListe(aListe, GenrePunitionNature::TIG, [](const uint8_t* e) {
    // A date of 0 is printed as ten blanks by TexteDate, so an undated task still gives a complete
    // line.
    return "TIG demand\xE9 le : " + OD::TexteDate(OD::LireDouble(e + P::DateDemande)) +
           ", execut\xE9 le : " + OD::TexteDate(OD::LireDouble(e + P::DateExecution)) + "\n\r";
  });
}

std::string TexteDevoirsDeListe(const std::vector<uint32_t>& aListe) {
  return ParListe(aListe, GenrePunitionNature::Devoir, [](const uint8_t* e) {
    return "Devoir demand\xE9 le : " + OD::TexteDate(OD::LireDouble(e + P::DateDemande)) +
           ", execut\xE9 le : " + OD::TexteDate(OD::LireDouble(e + P::DateExecution)) + "\n\r";
  });
}

std::string TexteAutresPunitionsDeListe(const std::vector<uint32_t>& aListe) {
  return ParListe(aListe, GenrePunitionNature::Autre, [](const uint8_t* e) {
    const uint8_t n = std::min<uint8_t>(e[P::Commentaire], 255);
    // The literal is split after \xE9 because the next letter, e, is a hexadecimal digit and would
    // be read as part of the escape.
    return "Autre punition demand\xE9"
           "e le : " +
           OD::TexteDate(OD::LireDouble(e + P::DateDemande)) +
           ", execut\xE9 le : " + OD::TexteDate(OD::LireDouble(e + P::DateExecution)) +
           " commentaire : " + std::string(reinterpret_cast<const char*>(e + P::Commentaire + 1), n) + "\n\r";
  });
}

// Gives the text of one mail merge field for a punishment. An unknown field number, a missing
// punishment or a punishment of another kind than the field's gives an empty text.
std::string ChampPublipostagePunition(int32_t aChamp, uint32_t aPunition) {
  // Fields by kind (-1: any kind).
  struct TChamp {
    // Several field numbers share one Quoi, which picks the case of the switch; Genre limits the
    // field to one kind of punishment.
    int32_t Numero;
    int8_t Genre;
    char Quoi;
  };
  // Field 12 is the request date for kind 1 and field 25 the same for kind 0. Upper and lower case
  // letters are different entries: 'N' names the requester, 'n' the supervisor. The numbers must
  // stay unique, as the search below keeps the last match.
  static constexpr TChamp Champs[] = {
      {12, 1, 'D'},  {25, 0, 'D'},  {33, 2, 'D'},  {42, 3, 'D'},  {49, 4, 'D'},  {13, 1, 'L'},  {26, 0, 'L'},
      {34, 2, 'L'},  {43, 3, 'L'},  {50, 4, 'L'},  {14, -1, 'C'}, {27, -1, 'C'}, {35, -1, 'C'}, {44, -1, 'C'},
      {51, -1, 'C'}, {15, -1, 'N'}, {28, -1, 'N'}, {36, -1, 'N'}, {45, -1, 'N'}, {52, -1, 'N'}, {16, 1, 'O'},
      {31, 0, 'O'},  {37, 2, 'O'},  {46, 3, 'O'},  {53, 4, 'O'},  {17, 1, 'T'},  {41, 2, 'T'},  {18, 1, 'E'},
      {38, 2, 'E'},  {47, 3, 'E'},  {54, 4, 'E'},  {19, 1, 'H'},  {39, 2, 'h'},  {20, 1, 'M'},  {32, 0, 'M'},
      {40, 2, 'M'},  {48, 3, 'M'},  {55, 4, 'M'},  {21, 1, 'S'},  {22, -1, 'c'}, {23, -1, 'n'}, {24, 1, 'P'},
      {29, 0, 'X'},  {30, 0, 'm'}};
  const TChamp* lChamp = nullptr;
  for (const TChamp& c : Champs)
    if (c.Numero == aChamp) lChamp = &c;
  std::string r;
  if (!lChamp) return r;
  OD::Sur(UnitePunition, aPunition, [&] {
    const uint8_t* e = UnitePunition.Enregistrement();
    // OD::Sur has made aPunition the current record, which is the one GenrePunition reads. Field
    // 33 on a punishment of kind 1 stops here with an empty text.
    if (lChamp->Genre >= 0 && GenrePunition() != lChamp->Genre) return;
    const uint8_t lGenreDem = e[P::GenreDemandeur], lGenreSur = e[P::GenreSurveillant];
    const uint32_t lDem = OD::Lire32(e + P::Demandeur), lSur = OD::Lire32(e + P::Surveillant);
    const int32_t lCreneau = OD::LireI32(e + P::CreneauExecution);
    switch (lChamp->Quoi) {
      case 'D':
        r = OD::TexteDate(OD::LireDouble(e + P::DateDemande));
        break;
      case 'L':
        r = LibellePersonne(lGenreDem, lDem);
        break;
      case 'C':
        r = CivilitePersonne(lGenreDem, lDem);
        break;
      case 'N':
        r = NomPersonne(lGenreDem, lDem);
        break;
      case 'O':
        OD::Sur(UniteObjetDossier, OD::Lire32(e + P::Objet),
                [&] { r = UniteObjetDossier.Texte(DispositionObjetDossier::Libelle, 40); });
        break;
      case 'T':
        TexteDuree(OD::Lire32(e + P::Duree), "", false, r);
        break;
      case 'E':
        r = OD::TexteDate(OD::LireDouble(e + P::DateExecution));
        break;
      case 'H':
        r = lCreneau == 0 ? OD::DixBlancs() : LibelleHeure(lCreneau - 1);
        break;
      case 'h':
        // Unlike 'H', this also needs an execution date: a slot without one is shown as blanks.
        r = (OD::LireDouble(e + P::DateExecution) != 0 && lCreneau != 0) ? LibelleHeure(lCreneau - 1) : OD::DixBlancs();
        break;
      case 'M':
        r = UnitePunition.Texte(P::CommentaireDemande, 255);
        break;
      case 'S':
        r = LibellePersonne(lGenreSur, lSur);
        break;
      case 'c':
        r = CivilitePersonne(lGenreSur, lSur);
        break;
      case 'n':
        r = NomPersonne(lGenreSur, lSur);
        break;
      case 'P':
        OD::Sur(UniteLieuDossier, OD::Lire32(e + P::Lieu),
                [&] { r = UniteLieuDossier.Texte(DispositionLieuDossier::Nom, 40); });
        break;
      case 'X': {
        uint32_t lSemaine;
        bool lOuvert;
        const int32_t lPlace = PlaceSemaineDePlaceAnnee(OD::Lire32(e + P::PlaceExclusion), lSemaine, lOuvert);
        // The week place is reduced to its slot in the day: with 48 places per day, 100 gives slot
        // 4. Places count from 0, so nothing is subtracted as for the execution slot.
        r = lPlace < 0 ? OD::DixBlancs()
                       : LibelleHeure(static_cast<int32_t>(static_cast<uint32_t>(lPlace) % OD::PlacesParJour()));
        break;
      }
      case 'm': {
        uint32_t lMatiere, lProf;
        // The course is searched anew from the place and request date; the subject stored in the
        // record is not used. A space always follows the label.
        CoursDeLExclusion(e, OD::LireDouble(e + P::DateDemande), lMatiere, lProf);
        LibelleMatiereDe(lMatiere, false, r);
        r += " ";
        break;
      }
    }
  });
  return r;
}
