// Timetable courses: who teaches which subject to which class or group, from
// which open week place, for how many places, in which weeks. Cancellations,
// substitute relations and lesson-log entries live in tables of their own; they
// are reached through the hooks below (none: nothing cancelled, replaced or logged).
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionCours {
constexpr uint16_t Numero = 8, Matiere = 12, Professeur = 16, SecondProfesseur = 20, Classe = 24, Groupe = 28,
                   Place = 32, Duree = 36, Attribut = 40, Semaines = 41, Texte = 48, SemainesMarquees = 79, Genre = 86,
                   Taille = 88;
}
namespace GenreCours {
constexpr uint8_t Normal = 0, Annule = 1, Modifie = 2, Permanence = 3;
}

class TUniteCours : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  void CascadeSuppression() override;
};

extern TUniteCours UniteCours;
VESTRAL_ROUTINES_TABLE(Cours, UniteCours)
inline void CreerTableCours() { UniteCours.CreerTable(); }
inline bool TrouverCours(uint32_t aIdent) { return UniteCours.Trouver(aIdent); }

// Links to the course tables of the other units (null: none).
struct TypeProceduresCours {
  uint32_t (*CoursOrigine)(uint32_t aCours) = nullptr;  // the course a changed course replaces
  // A cancellation or a substitute relation of the course covers the week.
  bool (*AnnuleOuRemplaceEnSemaine)(uint32_t aCours, uint32_t aSemaine) = nullptr;
  // One of the course's cancellations covering the week comes from a teacher's absence.
  bool (*AnnuleParAbsence)(uint32_t aCours, uint32_t aSemaine) = nullptr;
  bool (*AvecCahierDeTexte)(uint32_t aCours) = nullptr;
  // The course's lesson-log entries, substitute relations and cancellations deleted.
  void (*SupprimerDependances)(uint32_t aCours) = nullptr;
};
extern TypeProceduresCours ProceduresCours;

void ViderEnregistrementCours(uint8_t* aEnregistrement);
bool CoursAvecCahierDeTexte(uint32_t aCours);
bool MemesProfesseursCours(uint32_t aCoursA, uint32_t aCoursB);
// 0..7 against the course it replaces: 6 none, 7 cannot be compared.
int32_t EtatCours(uint32_t aCours);
void LibelleEtatCours(uint32_t aCours, uint32_t aSemaine, std::string& aTexte);
uint8_t GenreDeCours(uint32_t aCours);
bool CoursEnSemaine(uint32_t aSemaine);  // marked weeks of the current course
bool CoursAnnuleOuRemplaceEnSemaine(uint32_t aSemaine);
bool CoursAnnuleOuRemplace(uint32_t aCours, uint32_t aSemaine);
void LibelleProfesseursCours(int32_t aFormat, const std::string& aSeparateur, bool aAvecCivilite, std::string& aTexte);

// Walkers (position kept).
bool PourChaqueCours(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeGenre(uint8_t aGenre, TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeClasseToutesSemaines(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeGroupeToutesSemaines(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeClasse(uint32_t aSemaine, TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeGroupe(uint32_t aSemaine, TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeProfesseur(uint32_t aSemaine, TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeServiceClasse(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoursDeServiceGroupe(TypeRappelTable aRappel, void* aDonnees);
// Teacher walks over a span of year places [aPremiere, aDerniere]: each course
// of the current teacher (and, for the second one, of the current subject) is
// given once per week of the span in which it runs on an open half-day and
// meets the span; a later week's answer replaces an earlier one, and the walk
// stops after the first course whose last answer is true.
bool PourChaqueCoursDeProfesseurEntrePlaces(TypeRappelTable aRappel, uint32_t aPremiere, uint32_t aDerniere,
                                            void* aDonnees);
bool PourChaqueCoursDeProfesseurEtMatiereEntrePlaces(TypeRappelTable aRappel, uint32_t aPremiere, uint32_t aDerniere,
                                                     void* aDonnees);
// A course of kind aGenre starts inside the current course's span, runs in the
// week and, with the teacher test, has the current teacher, or, with the class
// test, a class or group the current pupil is in during FiltrePeriode; aCours gets it.
bool ExisteCoursDeGenreSurCours(uint8_t aGenre, uint32_t aSemaine, bool aTestProfesseur, bool aTestClasse,
                                uint32_t& aCours);
bool ExisteCoursSubstitutSurCours(uint32_t aSemaine, bool aTestProfesseur, bool aTestClasse);
bool ExisteCoursPermanenceSurCours(uint32_t aSemaine, bool aTestProfesseur, bool aTestClasse);
// The half-day of an open week place is closed in the base's half-days.
bool DemiJourneeFermeeDePlaceSemaine(uint32_t aPlace);
// Week shown by the pupil day view, against which the week walks look for a
// substitute or standby course over a cancelled one; 0 while none is shown
// (the walked week is then used).
extern uint32_t SemaineAfficheeJourneeEleve;
// Teacher (record number) of the course the current pupil has at a date-time:
// the courses of the pupil's classes on that day first, then of the groups; 0 when none.
uint32_t ProfesseurDEleveADate(TDateTime aDateHeure);

// Change orders. Deleting is refused for a course with a lesson-log entry; the
// result is always false, as every delete order of this family.
bool SupprimerCours();
bool OuvrirCours();
// Every course whose span meets [aDebut, aFin) (open week places) deleted.
void SupprimerCoursDePlaces(uint32_t aDebut, uint32_t aFin);
// Half-day aApresMidi of open-day ordinal aJour.
void SupprimerCoursDeDemiJournee(uint32_t aJour, bool aApresMidi);

// Pushed orders of family 0x460000: the open order re-creates the table.
bool ExecuterOrdreCours(uint32_t aCode);
