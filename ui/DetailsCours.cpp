/*
 * Builds and runs the modal screen that shows one course, and finds the course under a grid cell.
 * A cell is turned into a block of the day column, the block into its first course, and
 * OuvrirDetailsCours copies that course's data before showing the form. While the form is up, two
 * file-level variables hold the open flag and the picture; blocks consult the flag when they
 * paint, so they are repainted on opening and again on closing.
 */
#include "ui/DetailsCours.h"

#include <algorithm>

#include "ui/EcnBlocs.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/Grille.h"
#include "ui/PreparationFiche.h"
#include "ui/TextesUi.h"

VESTRAL_CLASSE_IMPL(TFicheDetailsCours, TForm)

namespace DetailsCours_detail {
bool DetailsOuverts = false;
TBitmap ImageDetails;

// Adds one title and value row at y and moves y down 24, so rows stack in call order and the
// caller's y ends below the last.
TLabel* LigneDetails(TFicheDetailsCours* f, int& y, const std::string& aTitre, const std::string& aTexte) {
  auto* titre = new TLabel(f);
  titre->SetParent(f);
  titre->SetBounds(12, y, 130, 18);
  titre->SetCaption(aTitre);
  auto* texte = new TLabel(f);
  texte->SetParent(f);
  // Course texts may hold an "&", which must appear as typed rather than as a shortcut mark.
  texte->ShowAccelChar = false;
  texte->SetBounds(146, y, 250, 18);
  texte->Font().Style = fsBold;
  texte->SetCaption(aTexte);
  y += 24;
  return texte;
}

TBloc* BlocALaCellule(TCustomGrille* aGrille, int aColonne, int aLigne) {
  auto& jours = GrilleJours(aGrille);
  if (aColonne < 0 || aColonne >= static_cast<int>(jours.size())) return nullptr;
  TKalJourneeCours* j = jours[static_cast<size_t>(aColonne)];
  // The row counts from the day's first place: with a first place of 20, row 3 is place 23, which
  // a block starting at 22 with length 2 covers (22 and 23).
  const int32_t place = j->PremierePlace() + aLigne;
  for (int32_t k = 1; k <= j->Blocs().Nombre(); ++k) {
    TBloc* b = j->Blocs().Element(k);
    if (b && !b->Cours.empty() && place >= b->Debut && place < b->Debut + b->Longueur) return b;
  }
  return nullptr;
}

void RepeindreBlocs(TCustomGrille* aGrille) {
  for (TKalJourneeCours* j : GrilleJours(aGrille))
    for (int32_t k = 1; k <= j->Blocs().Nombre(); ++k)
      if (TBloc* b = j->Blocs().Element(k); b && b->Forme) b->Forme->Invalidate();
}
}  // namespace DetailsCours_detail
using namespace DetailsCours_detail;

TFicheDetailsCours::TFicheDetailsCours(TComponent* AOwner, const TypeCoursJournee& aCours, const TBitmap& aImage)
    : TForm(AOwner) {
  PreparerDialogue(*this, "FicheDetailsCours", 410);
  SetCaption(TexteUi("EcnKalJourEleveDetailsCours", "D\xE9tails du cours"));
  int y = 12;
  LabelMatiere = LigneDetails(this, y, TexteUi("EcnKalJourEleveMatiere", "Mati\xE8re :"), aCours.Matiere);
  LabelProfesseurs = LigneDetails(this, y, TexteUi("EcnKalJourEleveProfesseurs", "Professeurs :"), aCours.Professeurs);
  LabelGroupe = LigneDetails(this, y, TexteUi("EcnKalJourEleveGroupe", "Groupe ou classe :"), aCours.Groupe);
  LabelCommentaire = LigneDetails(this, y, TexteUi("EcnKalJourEleveCommentaire", "Commentaire :"), aCours.Commentaire);
  if (aCours.AvecEtat) {
    LabelEtat = LigneDetails(this, y, TexteUi("EcnKalJourEleveEtat", "\xC9tat :"), aCours.LibelleEtat);
    LabelEtat->Font().Color = aCours.Etat == 2 || aCours.Etat == 3 ? clBlue : clRed;
  }
  Image = new TImage(this);
  Image->SetParent(this);
  Image->Picture = aImage;
  if (!aImage.Empty()) {
    // Larger pictures are capped at 386 by 200, and the button is placed below the resulting
    // height.
    Image->SetBounds(12, y, std::min(aImage.Width(), 386), std::min(aImage.Height(), 200));
    y += Image->Height() + 8;
  } else {
    Image->SetVisible(false);
  }
  BtnFermer = new TButton(this);
  BtnFermer->SetParent(this);
  BtnFermer->SetBounds(410 - 110, y + 4, 100, 27);
  BtnFermer->SetCaption(TexteUi("ZelConstFermer", "Fermer"));
  BtnFermer->ModalResult = mrCancel;
  BtnFermer->Cancel = true;
  BtnFermer->Default = true;
  SetClientHeight(y + 40);
}

bool DetailsCoursOuvert() { return DetailsOuverts; }

const TBitmap& ImageDetailsCours() { return ImageDetails; }

bool OuvrirDetailsCours(TCustomGrille* aGrille, uint32_t aCours) {
  // One screen at a time: a click in the grid under an open screen opens no second one.
  if (DetailsOuverts || !aGrille || aCours == 0) return false;
  const TypeCoursJournee* d = nullptr;
  for (TKalJourneeCours* j : GrilleJours(aGrille))
    if ((d = j->DonneesCours(aCours))) break;
  if (!d) return false;
  const TypeCoursJournee donnees = *d;  // the days may be rebuilt while the screen is open
  const auto& p = ProceduresJourneeCours;
  TBitmap image;
  // A refused picture may have left something in image, so it is emptied.
  if (p.ImageCours && !p.ImageCours(aCours, image)) image = TBitmap();
  CoursSelectionneBlocs = aCours;
  TFicheDetailsCours fiche(nullptr, donnees, image);
  DetailsOuverts = true;
  ImageDetails = image;
  RepeindreBlocs(aGrille);
  // Its destructor runs however ShowModal ends, an exception included. Declared after fiche, it is
  // destroyed first; the flag and picture are reset before the repaint so the blocks paint in
  // their closed state.
  struct Fermeture {
    TCustomGrille* g;
    ~Fermeture() {
      DetailsOuverts = false;
      ImageDetails = TBitmap();
      RepeindreBlocs(g);
    }
  } fermeture{aGrille};
  fiche.ShowModal();
  return true;
}

uint32_t GrilleCoursALaCellule(TCustomGrille* aGrille, int aColonne, int aLigne) {
  TBloc* b = BlocALaCellule(aGrille, aColonne, aLigne);
  // AffecterCours keeps the list sorted, so the front is the lowest course number.
  return b ? b->Cours.front() : 0;
}

bool GrilleOuvrirDetailsCoursALaCellule(TCustomGrille* aGrille, int aColonne, int aLigne) {
  return OuvrirDetailsCours(aGrille, GrilleCoursALaCellule(aGrille, aColonne, aLigne));
}
