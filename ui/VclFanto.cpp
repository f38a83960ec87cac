/*
 * Keeps one floating window that goes with the mouse while rows are dragged or a label is shown. A
 * Preparer call replaces whatever FantomeCourant holds, a Placer call then moves and shows it, and
 * DetruireFantome ends it; placing without a window does nothing. Paint either fits the window to
 * its caption or draws one line in the size it was given.
 */
#include "ui/VclFanto.h"

#include "ui/VclCouleurs.h"

VESTRAL_CLASSE_IMPL(TFantome, TForm)

TFantome* FantomeCourant = nullptr;

namespace VclFanto_detail {
void Creer(const TListePourFantome& l) {
  DetruireFantome();
  FantomeCourant = new TFantome(&Application());
  FantomeCourant->PlaceSousPoint = true;
  FantomeCourant->SetClientWidth(l.DefaultColWidth);
  FantomeCourant->SetClientHeight(l.DefaultRowHeight);
  // Assign copies the whole font, so the Preparer functions change colour, name and style only
  // after Creer; set before, they would be lost.
  FantomeCourant->Font().Assign(l.Police);
  FantomeCourant->Canvas().Brush = l.Pinceau;
  FantomeCourant->Canvas().Pen = l.Plume;
}
}  // namespace VclFanto_detail

TFantome::TFantome(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsfNone;
  BorderIcons = 0;
  FormStyle = fsStayOnTop;
  Scaled = false;
  Position = poDesigned;
  SetClientWidth(132);
  SetClientHeight(23);
}

void TFantome::Paint() {
  TCanvas& c = Canvas();
  c.Font = Font();
  c.SetBkMode(TRANSPARENT);
  unsigned rtl = UseRightToLeftReading() ? DT_RTLREADING : 0;
  if (Encadre || ModeEtiquette) {
    TRect r = Rect(0, 0, ClientWidth(), 0);
    c.DrawText(Caption(), r, DT_CALCRECT | DT_WORDBREAK | DT_VCENTER | rtl);
    // DT_CALCRECT has reduced r to the wrapped text. Two lines of 14 pixels with a widest of 42
    // give a window of 48 by 32.
    int w = r.Width() + 6, h = r.Height() + 4;
    if (w != Width() || h != Height()) TForm::SetBounds(Left(), Top(), w, h);
    c.Brush.Color = Color();
    c.FillRect(Rect(0, 0, w, h));
    TRect t = Rect(3, 1, r.Width() + 6, r.Height() + 4);
    c.DrawText(Caption(), t, DT_WORDBREAK | rtl);
    TRect cadre = Rect(0, 0, w, h);
    c.Frame3D(cadre, Encadre ? clWhite : c.Font.Color, c.Font.Color, 1);
  } else {
    int tw = c.TextWidth(Caption());
    unsigned f = DT_SINGLELINE | DT_VCENTER | rtl;
    // A caption that does not fit stays left-aligned, which keeps its beginning visible.
    if (ClientWidth() >= tw + 2) f |= DT_CENTER;
    DessinerTexteTransparent(c, Rect(0, 0, ClientWidth(), ClientHeight()), Caption(), f);
  }
  c.SetBkMode(OPAQUE);
  TForm::Paint();
}

void PreparerFantomeGlisser(const TListePourFantome& aListe) {
  VclFanto_detail::Creer(aListe);
  TFantome* f = FantomeCourant;
  f->SetCaption("S\xE9lection");
  f->SetColor(aListe.ModeEnCours == 4 ? clRed : clGreen);
  f->Font().Color = clWhite;
}

void PreparerFantomeBulle(const TListePourFantome& aListe) {
  VclFanto_detail::Creer(aListe);
  TFantome* f = FantomeCourant;
  f->ModeEtiquette = true;
  f->Font().Color = clBlack;
  f->Font().Name = "Arial";
  f->Font().Style = 0;
  f->SetColor(0xE1FFFF);
}

void PlacerFantome(TPoint aPoint, bool aGarderSurEcran) {
  TFantome* f = FantomeCourant;
  if (!f) return;
  TRect d = Screen().DesktopRect();
  const int L = d.Left, T = d.Top, W = d.Width(), H = d.Height();
  // The width follows the caption; the placement uses that width.
  TCanvas c;
  c.Font = f->Font();
  int w = c.TextWidth(f->Caption()) + 10, h = f->Height();
  // On a desktop starting at 0, 800 wide, with w = 100: X = 10 gives 13, X = 750 is past 697 and
  // gives 697.
  int gauche = aPoint.X < L ? L + 3 : aPoint.X > W - w - 3 ? W - w - 3 : aPoint.X + 3;
  int haut = aPoint.Y < T ? T + 3 : aPoint.Y > H - h - 3 ? H - h - 3 : aPoint.Y + 3;
  // The 3 pixel offset can still pass the margin: X = 696 gives 699, which this pulls back to 697.
  // The left and top limits come last and win when the window is too large.
  if (aGarderSurEcran) {
    if (gauche + w > W - 3) gauche = W - w - 3;
    if (gauche < L + 3) gauche = L + 3;
    if (haut + h > H - 3) haut = H - h - 3;
    if (haut < T + 3) haut = T + 3;
  }
  f->SetBounds(gauche, haut, w, h);
  if (!f->Visible()) f->Show();
  f->Invalidate();
}

void PlacerFantomeLigne(TPoint aPoint, TPoint aPointDansListe, int aLargeurListe, int aHauteurListe) {
  PlacerFantome(aPoint, false);
  TFantome* f = FantomeCourant;
  if (!f) return;
  bool dedans = Rect(0, 0, aLargeurListe, aHauteurListe).Contient(aPointDansListe);
  // Replaces the colours chosen by the Preparer call on each move, according to the point in list
  // coordinates.
  f->SetColor(dedans ? clYellow : clRed);
  f->Font().Color = dedans ? clBlack : clWhite;
  f->Invalidate();
}

void DetruireFantome() {
  TFantome* f = FantomeCourant;
  if (!f) return;
  // The pointer is cleared before Hide and delete, so a nested call finds nothing to destroy.
  FantomeCourant = nullptr;
  f->Hide();
  delete f;
}
