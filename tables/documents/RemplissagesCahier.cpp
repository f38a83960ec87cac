/*
 * Fills the popup lists of homework and courses from the current lesson-log entry. Registration
 * puts one filler per kind in FillerSelection; a filler adds the empty choice if the list allows
 * it, then has a table walk call back once per record found, and the callback inserts the row.
 * Everything starts from the current records of the tables, so the caller must position the entry,
 * and the document for the marks, beforehand. The course filler moves other tables while it works
 * and puts their positions back.
 */
#include "tables/documents/RemplissagesCahier.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "core/Domaine.h"
#include "platform/DateTime.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/documents/CahierDeTexte.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Matieres.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/personnes/Professeurs.h"
#include "ui/EcnSelection.h"

namespace RemplissagesCahier_detail {
constexpr uint8_t GenreTravaux = 52, GenreCoursEntree = 53;
// Rows carry their record's position in this index as their order. Positions count the whole
// table: homework valued 10, 20, 30 and 40, with the first belonging to another entry, gives
// orders 2, 3 and 4.
constexpr uint32_t IndexOrdre = 2;

bool Vide() { return FicheSelection()->VideAutorise; }
// Gives 0 when no entry is current, which both fillers test before walking.
uint32_t Entree() { return UniteCahierDeTexte.NumeroCourant(); }
uint32_t Document() { return UniteDocumentJoint.NumeroCourant(); }

// Kind 52: the homework items of the current entry, marked when the current
// document is attached to them; the empty choice stands for the entry itself.
bool AjouterTravail(void*) {
  // Cleared on the first record reached, so a walk that finds nothing leaves it as it was.
  PremierRemplissageSelection = false;
  void* h = UniteTravailAFaire.Handle();
  const uint32_t n = XiNumeroCourant(h);
  InsererLigneSelection({.Element = true,
                         .Marque = Document() != 0 && ExisteRelationDocumentTravail(Document(), n),
                         .Genre = GenreTravaux,
                         .Numero = static_cast<int32_t>(n),
                         .Ordre = static_cast<int32_t>(XiPosition(h, IndexOrdre))});
  // False lets the walk continue with the next item.
  return false;
}

void RemplirTravaux() {
  const uint32_t lEntree = Entree();
  // The empty choice is added before the entry is tested, so it shows even when there is no entry.
  if (Vide())
    InsererLigneSelection(
        {.Choix = true,
         .Element = true,
         .Marque = lEntree != 0 && Document() != 0 && ExisteRelationDocumentCahier(Document(), lEntree),
         .Genre = GenreTravaux});
  if (lEntree == 0 || !UniteTravailAFaire.Existe()) return;
  PourChaqueTravailAFaireDeCahier(&AjouterTravail, lEntree, nullptr);
}

// Kind 53: what the entry's course says, and the options of the kind.
struct TParcoursCours {
  // What a course is compared with, read from the entry's own course before the walk starts.
  uint32_t Classe, Groupe, Semaine;
  TDateTime Date;
  bool ToutesClasses, TousJours;
  // Courses already listed, since one running in several of the entry's weeks comes back for each.
  std::set<uint32_t> Listes;
};

TDateTime DateDansSemaine(uint32_t aPlace, uint32_t aSemaine) {
  return DateDePlace(PlaceAnneeDePlaceSemaine(aPlace, aSemaine));
}

// The walk gives a course once per week it runs in: one row each.
bool AjouterCours(void* aDonnees) {
  auto& p = *static_cast<TParcoursCours*>(aDonnees);
  PremierRemplissageSelection = false;
  namespace C = DispositionCours;
  // The group counts too: a course for a group of the class does not match a course of the whole
  // class.
  const bool lMemeClasse = UniteCours.Valeur32(C::Classe) == p.Classe && UniteCours.Valeur32(C::Groupe) == p.Groupe;
  // Both dates are taken in the entry's first week, so this compares days of the week whatever
  // week the walk is in. With 4 places a day, places 1 and 3 are both Monday and place 4 is
  // Tuesday.
  const bool lMemeJour = DateDansSemaine(UniteCours.Valeur32(C::Place), p.Semaine) == p.Date;
  if (!(p.ToutesClasses || lMemeClasse) || !(p.TousJours || lMemeJour)) return false;
  void* h = UniteCours.Handle();
  const uint32_t n = XiNumeroCourant(h);
  if (!p.Listes.insert(n).second) return false;
  InsererLigneSelection({.Element = true,
                         .Genre = GenreCoursEntree,
                         .Numero = static_cast<int32_t>(n),
                         .Ordre = static_cast<int32_t>(XiPosition(h, IndexOrdre))});
  return false;
}

// Reads the entry's course and weeks, turns the weeks into a range of year places, then walks the
// teacher's courses over that range.
void RemplirCours() {
  if (Vide()) InsererLigneSelection({.Choix = true, .Element = true, .Genre = GenreCoursEntree});
  const uint32_t lEntree = Entree();
  if (lEntree == 0 || !UniteCours.Existe()) return;
  namespace C = DispositionCours;
  TypeDomaine lSemaines;
  // The set holds one bit per week: week 2 is bit 2 of the first byte.
  std::memcpy(lSemaines.Octets.data(), UniteCahierDeTexte.Enregistrement() + DispositionCahierDeTexte::Semaines, 7);
  const uint32_t lCours = UniteCahierDeTexte.Valeur32(DispositionCahierDeTexte::Cours);
  const int32_t lPremiereSemaine = TMethodesDomaine::PremiereSemaine(lSemaines);
  // A first week of 0 or less means that the entry has no week, so there is no range to walk.
  if (lCours == 0 || lPremiereSemaine <= 0) return;
  UniteCours.EmpilerPosition();
  const bool lCoursLu = UniteCours.AllerA(lCours);
  const uint32_t lProfesseur = UniteCours.Valeur32(C::Professeur), lMatiere = UniteCours.Valeur32(C::Matiere);
  TParcoursCours p{UniteCours.Valeur32(C::Classe),
                   UniteCours.Valeur32(C::Groupe),
                   static_cast<uint32_t>(lPremiereSemaine),
                   DateDansSemaine(UniteCours.Valeur32(C::Place), static_cast<uint32_t>(lPremiereSemaine)),
                   OptionsGenreSelection[GenreCoursEntree][1] != 0,
                   OptionsGenreSelection[GenreCoursEntree][5] != 0,
                   {}};
  // Restored before lCoursLu is tested, so that a course that was not found leaves the position
  // unchanged too.
  UniteCours.DepilerPosition();
  if (!lCoursLu || lProfesseur == 0) return;
  // The entry's weeks as two year places: the first of the first day, the last of the last day.
  TDateTime lPremiere = 0, lDerniere = 0;
  BornesDatesDomaine(lSemaines, lPremiere, lDerniere);
  const int32_t lParJour = std::max(Parametres().PlacesParJour, 1);
  // The last day is extended to its last place: with 4 places a day, a day starting at place 36
  // gives b = 39. Keeping a at 0 or more, and b no lower than a, lets both be cast to unsigned
  // below.
  const int32_t a = std::max(PlaceDeDate(lPremiere), 0), b = PlaceDeDate(lDerniere) + lParJour - 1;
  if (b < a) return;
  const bool lToutesMatieres = OptionsGenreSelection[GenreCoursEntree][7] != 0;
  // The walks take the current teacher and subject: the entry's, then the caller's again.
  const bool lAvecProfesseurs = UniteProfesseur.Existe(), lAvecMatieres = UniteMatiere.Existe();
  // Each position is saved only if its table exists, and the same flags guard the restoring below,
  // so the two stay paired.
  if (lAvecProfesseurs) UniteProfesseur.EmpilerPosition();
  if (lAvecMatieres) UniteMatiere.EmpilerPosition();
  if (lAvecProfesseurs && UniteProfesseur.AllerA(lProfesseur)) {
    if (lToutesMatieres)
      PourChaqueCoursDeProfesseurEntrePlaces(&AjouterCours, static_cast<uint32_t>(a), static_cast<uint32_t>(b), &p);
    else if (lAvecMatieres && UniteMatiere.AllerA(lMatiere))
      PourChaqueCoursDeProfesseurEtMatiereEntrePlaces(&AjouterCours, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                                      &p);
  }
  if (lAvecMatieres) UniteMatiere.DepilerPosition();
  if (lAvecProfesseurs) UniteProfesseur.DepilerPosition();
}
}  // namespace RemplissagesCahier_detail

// Must run before a list of either kind is prepared, as the kind number is the index of its
// filler.
void EnregistrerRemplissagesCahier() {
  using namespace RemplissagesCahier_detail;
  FillerSelection[GenreTravaux] = &RemplirTravaux;
  FillerSelection[GenreCoursEntree] = &RemplirCours;
}

void RetirerRemplissagesCahier() {
  using namespace RemplissagesCahier_detail;
  FillerSelection[GenreTravaux] = nullptr;
  FillerSelection[GenreCoursEntree] = nullptr;
}
