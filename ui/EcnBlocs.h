// Blocks of a day of courses: a run of consecutive places of one day with the
// courses that cover them, and the shape laid over the run's cells of the
// header grid that paints the courses' texts, place colours and marks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Controls.h"

class TKalJourneeCours;
class TCustomGrille;
class TBlocShape;

class TBloc {
 public:
  // With a parent grid the shape is created, of that kind, over the grid's cells.
  TBloc(TCustomGrille* aGrille, TCustomGrille* aGrilleParent, uint8_t aGenre, TKalJourneeCours* aJour);
  ~TBloc();
  TBloc(const TBloc&) = delete;
  TBloc& operator=(const TBloc&) = delete;

  TBlocShape* Forme = nullptr;
  int32_t Debut = 0;
  int32_t Longueur = 0;
  std::vector<uint32_t> Cours;  // sorted record numbers
  uint8_t Alternance = 3;
  TKalJourneeCours* Jour = nullptr;
  TCustomGrille* Grille = nullptr;

  // Merges the courses and derives start, length and alternation from them.
  void AffecterCours(const std::vector<uint32_t>& aCours);
  void AffecterDebut(int32_t n);
  void AffecterLongueur(int32_t n);
  void Vider() { Cours.clear(); }
  int32_t NombreCoursBloc() const { return static_cast<int32_t>(Cours.size()); }
  uint32_t CoursNumero(int32_t i) const { return Cours.at(static_cast<size_t>(i - 1)); }
  void AfficherForme(bool aVisible);
  uint8_t AnalyserAlternances() const;
  void PositionnerForme();
};

class TBlocShape : public TGraphicControl {
  VESTRAL_CLASSE(TBlocShape)
 public:
  TBlocShape(TComponent* AOwner, uint8_t aGenre, TBloc* aBloc);
  ~TBlocShape() override;

  uint8_t GenreBloc = 1;
  TBloc* Bloc = nullptr;
  int Epaisseur = 2;
  bool SansCadre = false;
  std::unique_ptr<TObject> Objet;  // an object the owning screen hangs on the shape
  int32_t Debut = 0, Longueur = 0;
  uint8_t Alternance = 3;

  void Paint() override;
  // The mouse goes through to the grid but for plain blocks and selection frames.
  bool TesterPoint(int X, int Y) override { return CMHitTest(); }
  int CMHitTest() const { return GenreBloc == 1 || GenreBloc == 3 ? 1 : 0; }
  void MouseDown(TMouseButton, TShiftState, int, int) override {}
  void MouseMove(TShiftState, int, int) override {}
  void MouseUp(TMouseButton, TShiftState, int, int) override {}
  TColor CouleurPlace(int32_t aPlace) const;
  static TColor CouleurCourante() { return static_cast<TColor>(0x3399FF); }
  bool EstCoursSelectionne(uint32_t aCours) const;

 private:
  void PeindreCadreSelection(TCanvas& C, TRect R);
  void PeindreCadreDepot(TCanvas& C, TRect R);
  void PeindreCours(TCanvas& C, uint32_t aCours, const TRect& R);
};

// Neutral background of the blocks and the teacher screen's selected course.
constexpr TColor CouleurFondBlocs = static_cast<TColor>(0x808080);
constexpr TColor GrisPlaceBlocs = static_cast<TColor>(0x949494);
extern uint32_t CoursSelectionneBlocs;
