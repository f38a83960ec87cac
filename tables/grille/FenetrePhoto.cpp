/*
 * Shows a pupil's photo in a small borderless window kept at a saved place for each context, and
 * lays out the pupil list's columns from a table of definitions. Showing a photo sets the context
 * and size, places the window, then loads the picture if that context has the window switched on;
 * the right to see photos decides last whether it appears. Window, positions and callbacks are
 * shared globals, so the window must exist beforehand, otherwise placing, loading and showing do
 * nothing.
 */
#include "tables/grille/FenetrePhoto.h"

#include <QImage>
#include <algorithm>

#include "store/Xi.h"
#include "tables/grille/PhotoEleve.h"
#include "tables/personnes/Eleves.h"
#include "ui/vclliste.h"
#include "users/Droits.h"

VESTRAL_CLASSE_IMPL(TFenetrePhoto, TForm)

std::array<TypePositionPhoto, NombreContextesPhoto> PositionsPhoto{};
int32_t ParametreAffichagePhoto = 0;
int32_t ReglageJeuCoeffA = 0, ReglageJeuCoeffB = 0;

TFenetrePhoto::TFenetrePhoto(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsfNone;
  SetBounds(0, 0, 80, 100);
  Cadre = new TPanel(this);
  Cadre->SetParent(this);
  Cadre->SetAlign(alClient);
  Image = new TImage(this);
  Image->SetParent(Cadre);
  Image->SetAlign(alClient);
  Image->Stretch = true;
  Etiquette = new TLabel(this);
  Etiquette->SetParent(Cadre);
  Etiquette->SetAutoSize(false);
  Etiquette->SetBounds(0, 38, 78, 22);
  Etiquette->Font().Style = fsBold;
  Etiquette->Font().SetSize(14);
  Etiquette->Alignment = taCenter;
  Etiquette->SetVisible(false);
}

TFenetrePhoto*& FenetrePhoto() {
  static TFenetrePhoto* f = nullptr;
  return f;
}

TypeProceduresFenetrePhoto& ProceduresFenetrePhoto() {
  static TypeProceduresFenetrePhoto p;
  return p;
}

void PositionnerFenetrePhoto(int32_t aContexte) {
  TFenetrePhoto* f = FenetrePhoto();
  if (!f || aContexte < 0 || static_cast<size_t>(aContexte) >= NombreContextesPhoto) return;
  const TypePositionPhoto& p = PositionsPhoto[static_cast<size_t>(aContexte)];
  const TRect d = Screen().DesktopRect();
  int32_t x = p.Gauche, y = p.Haut;
  // A left of 0 counts as not set, so a zeroed position falls to the branches below. With one
  // monitor the window goes to the top right of the reference zone: a right edge of 1000 and a
  // width of 80 give x = 900.
  if (!(x >= 1 && x <= d.Width() && y >= 0 && y <= d.Height())) {
    if (ProceduresFenetrePhoto().NombreMoniteurs() <= 1) {
      const TRect z = ProceduresFenetrePhoto().ZoneReference();
      x = z.Right - f->Width() - 20;
      y = z.Top + ProceduresFenetrePhoto().HauteurEnTeteReference() + 20;
    } else {
      x += d.Left;
      y += d.Top;
    }
  }
  f->SetBounds(x, y, f->Width(), f->Height());
}

void ChargerPhotoEleve(uint32_t aEleve) {
  TFenetrePhoto* f = FenetrePhoto();
  if (!f) return;
  f->Image->SetVisible(true);
  f->Etiquette->SetVisible(false);
  std::unique_ptr<TJPEGImage> j;
  if (UniteEleve.Existe()) {
    // Reading the photo may move the pupil table, so the caller's current record is put back
    // afterwards.
    XiSauverPosition(UniteEleve.Handle());
    j = PhotoEleveJPEG(aEleve);
    XiRestaurerPosition(UniteEleve.Handle());
  }
  if (!j || ParametreAffichagePhoto > 1) {
    f->Image->SetVisible(false);
    f->Image->Picture = TBitmap();
    f->SetColor(clInfoBk);
    f->Cadre->SetColor(clInfoBk);
    f->Etiquette->SetColor(clInfoBk);
    f->Etiquette->SetCaption("?");
    f->Etiquette->SetVisible(true);
  } else {
    TBitmap b;
    b.SetSize(j->Width(), j->Height());
    QImage& q = b.Image();
    // The alpha byte is forced to 255, since the JPEG pixels bring no transparency of their own.
    for (int32_t y = 0; y < j->Height(); ++y)
      for (int32_t x = 0; x < j->Width(); ++x) q.setPixel(x, y, 0xFF000000u | j->Pixel(x, y));
    f->Image->Picture = b;
  }
  f->Cadre->SetVisible(true);
  f->Invalidate();
}

void SynchroniserBoutonsPhoto() { ProceduresFenetrePhoto().BoutonsPhoto(FenetrePhoto() && FenetrePhoto()->Visible()); }

void AfficherPhotoEleve(uint32_t aEleve, int32_t aContexte) {
  TFenetrePhoto* f = FenetrePhoto();
  if (!f || aContexte < 0 || static_cast<size_t>(aContexte) >= NombreContextesPhoto) return;
  f->Contexte = aContexte;
  f->BorderStyle = bsfNone;
  f->SetCaption("");
  f->Cadre->BorderWidth = 1;  // the form has no border of its own
  // Size comes before placement, because the fallback position is worked out from the window's
  // width.
  f->SetBounds(f->Left(), f->Top(), 80, 100);
  PositionnerFenetrePhoto(aContexte);
  const bool lAffichee = PositionsPhoto[static_cast<size_t>(aContexte)].Affichee != 0;
  if (lAffichee) {
    SynchroniserBoutonsPhoto();
    ChargerPhotoEleve(aEleve);
  }
  f->SetVisible(lAffichee && DroitAccesPhotosEleves());
}

void InitialiserColonnesListeEleves(TKalStringList* aListe, const std::vector<TypeDefinitionColonneEleve>& aColonnes,
                                    int32_t aTaille) {
  if (!aListe) return;
  aListe->SetVisible(false);
  // Sizes 1 to 10 become indexes 0 to 9; anything outside is brought to the nearest end, so 0
  // gives index 0 and 15 gives 9.
  const size_t t = static_cast<size_t>(std::clamp(aTaille, 1, 10) - 1);
  // Definitions before ColEleveBidon are skipped; without that entry no column is touched.
  auto lDebut = std::find_if(aColonnes.begin(), aColonnes.end(),
                             [](const TypeDefinitionColonneEleve& c) { return c.Nom == "ColEleveBidon"; });
  for (auto i = lDebut; i != aColonnes.end(); ++i) {
    const int id = aListe->ChercherColonne(i->Nom);
    if (id < 0) continue;
    aListe->SetLargeurColonne(id, i->Largeurs[t]);
    aListe->DeplacerColonne(id, i->Position);
    // Option bits: 1 allowed, 2 shown, 4 editable. A value of 5 is allowed and editable but
    // hidden.
    aListe->SetColonneAutorisee(id, (i->Options & 1) != 0);
    bool lAffichee = (i->Options & 2) != 0;
    if (i->Nom == "ColEleveJeuCoeff" && ReglageJeuCoeffA == 2 && ReglageJeuCoeffB == 5) lAffichee = true;
    aListe->SetColonneAffichee(id, lAffichee);
    aListe->SetColonneEditable(id, (i->Options & 4) != 0);
  }
  aListe->SetVisible(true);
}
