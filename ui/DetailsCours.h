// The course-details screen of a day of courses: the course's texts and, when
// the owning screen gives one, its picture. While it is open the teacher
// view's blocks take their subjects' colours and the blocks with attached
// items show that picture beside the "Info" sign.
#pragma once

#include <cstdint>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

struct TypeCoursJournee;
class TCustomGrille;

class TFicheDetailsCours : public TForm {
  VESTRAL_CLASSE(TFicheDetailsCours)
 public:
  TFicheDetailsCours(TComponent* AOwner, const TypeCoursJournee& aCours, const TBitmap& aImage);

  TLabel* LabelMatiere = nullptr;
  TLabel* LabelProfesseurs = nullptr;
  TLabel* LabelGroupe = nullptr;
  TLabel* LabelCommentaire = nullptr;
  TLabel* LabelEtat = nullptr;  // hidden for a course without state
  TImage* Image = nullptr;      // hidden without a picture
  TButton* BtnFermer = nullptr;
};

bool DetailsCoursOuvert();
// The open screen's picture; empty when it is closed or holds none.
const TBitmap& ImageDetailsCours();

// Opens the screen modally on a course of the grid's days; the course becomes
// the selected one. False when no day of the grid holds the course.
bool OuvrirDetailsCours(TCustomGrille* aGrille, uint32_t aCours);
// The first course of the block over a cell (day column, row) of the grid; 0 none.
uint32_t GrilleCoursALaCellule(TCustomGrille* aGrille, int aColonne, int aLigne);
// For the owning screen's cell click: the screen opened on the course there.
bool GrilleOuvrirDetailsCoursALaCellule(TCustomGrille* aGrille, int aColonne, int aLigne);
