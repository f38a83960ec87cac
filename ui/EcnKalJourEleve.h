// The day of courses of a pupil (or a teacher) shown as one column of a header
// grid: the courses of the shown week that fall on the day's places, cut into
// blocks of consecutive places sharing courses, each drawn by its shape.
//
// The toolkit reads no data table: the units that own the courses, the grid
// screen and the week views fill ProceduresJourneeCours (nothing is collected
// and every place is neutral grey while they are not set).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "ui/Grille.h"
#include "ui/KalList.h"

// What the blocks need of one course, for the shown week.
struct TypeCoursJournee {
  int32_t Place = 0;       // first place (week place)
  int32_t Duree = 0;       // number of places
  uint8_t Alternance = 2;  // 0, 1, or 2 for both
  std::string Matiere, Professeurs, Groupe, Commentaire, SecondTexte;
  TColor CouleurMatiere = 0x949494;
  // Cancelled, moved or replaced in the week (strip), with the state and its text.
  bool AvecEtat = false;
  int32_t Etat = 0;
  std::string LibelleEtat;
  bool MarqueSemaine = false;  // the course's marked weeks hold the shown week (corner triangle)
  bool Remarque = false;       // the course has a remark (teacher view picture)
  bool ElementsJoints = false;  // items are attached to the course for the shown week
};

struct TypeProceduresJourneeCours {
  // The source record can be reached.
  std::function<bool(uint32_t aEleve, uint32_t aProfesseur)> AllerSource;
  // The courses of the pupil's classes and groups (or of the teacher) that run in the week.
  std::function<void(uint32_t aEleve, uint32_t aProfesseur, uint32_t aSemaine, std::vector<uint32_t>& aCours)>
      CollecterCours;
  std::function<bool(uint32_t aCours, uint32_t aSemaine, TypeCoursJournee& aDonnees)> LireCours;
  std::function<bool(uint32_t aCours, uint32_t aSemaine)> CoursDansSemaine;
  // The half-day of the week place is open.
  std::function<bool(int32_t aPlace)> DemiJourneeOuverte;
  std::function<int32_t()> NombreElevesChoisis;
  std::function<bool()> GrilleAbsencesActive;
  std::function<int32_t()> PlacesParJour;
  std::function<int32_t()> PlacesParSemaine;
  // Shown places of a day, for the grid's mode value (2 or another).
  std::function<int32_t(int32_t aModeGrille)> PlacesAffichees;
  std::function<int32_t()> TailleAffichage;    // display size setting (1..7)
  std::function<int32_t()> ModePlacesHeure;    // slots-per-hour mode e (6, 4, 2 or 1)

  // Painting, by block kind (0 absence grid, 6 pupil week view, 5 teacher view).
  std::function<TColor(uint8_t aGenre, int32_t aPlace)> CouleurPlace;
  std::function<bool(uint8_t aGenre, int32_t aPlace)> RetardALaPlace;
  std::function<bool(uint8_t aGenre, int32_t aPlace)> ExclusionALaPlace;
  // Absence grid: entry kind (0 absence, 1 lateness, 2 exclusion) and a place mixed for it.
  std::function<uint8_t()> GenreSaisieGrille;
  std::function<bool(int32_t aPlace)> PlaceMixteGrille;
  // The shown pupil has an exemption covering the course in the week.
  std::function<bool(uint32_t aCours, uint32_t aSemaine)> DispenseEnSemaine;
  // Sanction mark (0..4) of kind 1 or 3 of a day of the shown week; 0 none.
  std::function<uint8_t(int32_t aJour)> MarqueSanctionJour;
  // The teacher week view is the active screen: its colours (CouleurPlace of kind 5) hold.
  std::function<bool()> VueProfesseurActive;
  // The picture the course-details screen holds for a course; none when unset.
  std::function<bool(uint32_t aCours, TBitmap& aImage)> ImageCours;
};
extern TypeProceduresJourneeCours ProceduresJourneeCours;

class TBloc;

class TKalJourneeCours {
 public:
  TKalJourneeCours();
  ~TKalJourneeCours();
  TKalJourneeCours(const TKalJourneeCours&) = delete;
  TKalJourneeCours& operator=(const TKalJourneeCours&) = delete;

  TCustomGrille* Grille = nullptr;
  int32_t PremierePlace() const { return premierePlace_; }
  int32_t NombrePlaces() const { return nombrePlaces_; }
  int32_t PlacesParJour() const { return placesParJour_; }
  uint32_t Eleve() const { return eleve_; }
  uint32_t Professeur() const { return professeur_; }
  uint8_t ModeAlternance() const { return modeAlternance_; }
  void AffecterPremierePlace(int32_t n);
  void AffecterPlacesParJour(int32_t n);
  void AffecterEleve(uint32_t aEleve);
  void AffecterProfesseur(uint32_t aProfesseur);
  void AffecterModeAlternance(uint8_t aMode);
  void AffecterNombrePlaces(int32_t n);
  void Reconstruire();

  const std::vector<uint32_t>& CoursParPlace(int32_t i) const { return coursParPlace_[i]; }
  uint32_t CoursAlternance(int m, int32_t i) const { return coursAlternance_[m][i]; }
  TKalList& Blocs() { return blocs_; }
  int32_t Index() const;  // the day's column in its grid

 private:
  struct Cours {
    uint32_t Numero;
    TypeCoursJournee D;
  };
  void AjouterCours(uint32_t aCours);
  void LibererBlocs();
  void LibererPlaces();
  bool CompteCours(uint32_t aCours, int aMode) const;
  void Course(int32_t r, int aMode, int32_t& s, int32_t& fin, std::vector<uint32_t>& U) const;
  void ConstruireBlocs(int32_t aPremiere, int32_t aNombre, int aMode, bool aScinder);
  uint8_t GenreJour() const;

  int32_t premierePlace_ = 0, nombrePlaces_ = 0, placesParJour_ = 0;
  uint32_t eleve_ = 0, professeur_ = 0;
  uint8_t modeAlternance_ = 2;
  std::vector<std::vector<uint32_t>> coursParPlace_;  // sorted record numbers
  std::vector<uint32_t> coursAlternance_[2];
  std::vector<Cours> cours_;  // the collected courses of the week
 public:
  // What was read of a collected course (null when it is not one of the day's).
  const TypeCoursJournee* DonneesCours(uint32_t aCours) const;
 private:
  TKalList blocs_;
  friend class TBloc;
};

// Module state.
extern uint32_t SemaineAffichee;
extern bool ConflitPlaces;

// The grid's days (one a column) and the grid's own values they read.
std::vector<TKalJourneeCours*>& GrilleJours(TCustomGrille* aGrille);
void GrilleAffecterPremierJour(TCustomGrille* aGrille, double aPremierJour);
void GrilleCreerJours(TCustomGrille* aGrille, int32_t n);
void GrilleActualiserJour(TCustomGrille* aGrille, int32_t i, uint32_t aEleve);
void GrilleActualiserJours(TCustomGrille* aGrille, uint32_t aEleve);
void GrilleActualiserModeJour(TCustomGrille* aGrille, int32_t i, uint8_t aMode);
void GrilleActualiserModeJours(TCustomGrille* aGrille, uint8_t aMode);
int32_t GrilleNombreJours(TCustomGrille* aGrille);
void GrilleAffecterModeTexte(TCustomGrille* aGrille, uint8_t aMode);
uint8_t GrilleModeTexte(TCustomGrille* aGrille);

// Mark painters of the blocks.
int TailleTexteAjuste(TCanvas& aCanvas, TRect& aRect, const std::string& aTexte, bool aSansGras);
void HachurerCase(TCanvas& aCanvas, const TRect& aRect, int aPas, TColor aCouleur, int aJour, int aPlace,
                  TCustomGrille* aGrille);
void DessinerRetard(TCanvas& aCanvas, const TRect& aRect, bool aUni, int aPlace, int aJour, TColor aCouleur,
                    TCustomGrille* aGrille);
// The attached items' pictures: the course-details screen's picture and the
// "Info" sign at the bottom left, while the screen is open with a picture.
void DessinerImagesInfo(TCanvas& aCanvas, const TRect& aRect);
// A course's remark: image 0 of the school-life image list at the top left.
void DessinerImageRemarque(TCanvas& aCanvas, const TRect& aRect);
void DessinerExclusion(TCanvas& aCanvas, const TRect& aRect, bool aUni, int aPlace, int aJour, TColor aCouleur,
                       TCustomGrille* aGrille);
