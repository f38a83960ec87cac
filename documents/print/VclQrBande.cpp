/*
 * Prints one page of a report's table, or measures it while the report's EnMesure is set. The
 * measuring pass leaves the row height and rows per page in the report, and later Print calls read
 * them back, so measuring has to come first. Print then walks rows and columns, gives each cell to
 * its column's procedure and draws the edges afterwards. The line counter lives in the report and
 * runs on from band to band, while the print origin sits in globals that RectangleLignes reads.
 */
#include "documents/print/VclQrBande.h"

#include <cmath>

#include "documents/print/VclQrReport.h"

int32_t NombreColonnesAjoutees = 0;
double OrigineBandeX = 0;
double OrigineBandeY = 0;

TQRVCLBande::TQRVCLBande(TQRVCLReport* aEtat) : etat_(aEtat) { NombreColonnesAjoutees = 0; }

TQRVCLBande::~TQRVCLBande() { ViderColonnes(); }

// Appends on the right; the position is the size before insertion plus one. The global counter is
// zeroed by the constructor, not by ViderColonnes, so it can differ from colonnes_.size().
void TQRVCLBande::AjouterColonne(uint8_t AOctet, int32_t AValeur, double ALargeur, ProcDessinCellule AProcedure) {
  ++NombreColonnesAjoutees;
  ColonneBande lColonne;
  lColonne.Numero = static_cast<double>(colonnes_.size() + 1);
  lColonne.Largeur = ALargeur;
  lColonne.Octet = AOctet;
  lColonne.Valeur = AValeur;
  lColonne.Procedure = std::move(AProcedure);
  colonnes_.push_back(std::move(lColonne));
}

void TQRVCLBande::ViderColonnes() { colonnes_.clear(); }

void TQRVCLBande::AppliquerCouleurTexte(TCanevasEtat& ACanvas, TColor ACouleur, TFontStyles AStyle) const {
  if (etat_ && !etat_->Couleur && ACouleur != clBlack && ACouleur != clGray && ACouleur != clSilver &&
      ACouleur != clBtnFace)
    ACouleur = clBlack;
  ACanvas.Font.Couleur = ACouleur;
  ACanvas.Font.Style = AStyle;
}

void TQRVCLBande::TracerBords(TCanevasEtat& ACanvas, const TRect& ARect, TColor ACouleur, uint8_t ABords) {
  ACanvas.CouleurStylo = ACouleur;
  if (ABords == 0) return;
  if (ABords & BordHaut) {
    ACanvas.MoveTo(ARect.Left, ARect.Top);
    ACanvas.LineTo(ARect.Right, ARect.Top);
  }
  if (ABords & BordDroit) {
    ACanvas.MoveTo(ARect.Right, ARect.Top);
    ACanvas.LineTo(ARect.Right, ARect.Bottom);
  }
  if (ABords & BordBas) {
    ACanvas.MoveTo(ARect.Right, ARect.Bottom);
    ACanvas.LineTo(ARect.Left, ARect.Bottom);
  }
  if (ABords & BordGauche) {
    ACanvas.MoveTo(ARect.Left, ARect.Bottom);
    ACanvas.LineTo(ARect.Left, ARect.Top);
  }
}

// Uses the origin and row height stored by Print, so call it from a cell procedure. With 5 mm rows
// and an origin at 20 mm, rows 2 to 4 span 30 to 45 mm.
void TQRVCLBande::RectangleLignes(const TCanevasEtat& ACanvas, TRect& ARect, uint32_t APremiere,
                                  uint32_t ADerniere) const {
  ARect.Top = ACanvas.PositionY(APremiere * HauteurLigne + OrigineBandeY);
  ARect.Bottom = ACanvas.PositionY((ADerniere + 1.0) * HauteurLigne + OrigineBandeY);
}

bool TQRVCLBande::AjusterTexte(std::string& ATexte, const TCanevasEtat& ACanvas, int ALargeur,
                               const std::string& ASuffixe, const TRect& ARect) {
  if (ATexte.empty()) return false;
  int lLargeur = ALargeur == 0 ? ARect.Width() : ALargeur;
  // Reserves one "i" on each side, the same inset EcrireTexte applies before drawing.
  int w = lLargeur - 2 * ACanvas.TextWidth("i");
  if (w <= 0) {
    ATexte.clear();
    return false;
  }
  // A text that fits is drawn whole, without the suffix: the suffix only marks a cut.
  if (ACanvas.TextWidth(ATexte) < w) return false;
  std::string lCourt = ATexte;
  while (!lCourt.empty() && ACanvas.TextWidth(lCourt + ASuffixe) >= w) lCourt.pop_back();
  ATexte = lCourt + ASuffixe;
  return true;
}

void TQRVCLBande::EcrireTexte(TCanevasEtat& ACanvas, TRect ARect, std::string ATexte, uint32_t AFormat, bool ATronquer,
                              const std::string& ASuffixe) const {
  if (ATexte.size() > 255) ATexte.resize(255);
  if (ATronquer) AjusterTexte(ATexte, ACanvas, 0, ASuffixe, ARect);
  TModeFond lAncien = ACanvas.ModeFond;
  ACanvas.ModeFond = mfTransparent;
  int lI = ACanvas.TextWidth("i");
  ARect.Left += lI;
  ARect.Right -= lI;
  if (!(AFormat & DT_WORDBREAK)) AFormat |= DT_SINGLELINE;
  ACanvas.DrawText(ATexte, ARect, AFormat);
  ACanvas.ModeFond = lAncien;
}

// Converts pixels to millimetres through the canvas factors. A text height of 50 pixels,
// coefficient 1.2 and 12 pixels per mm give 5 mm rows; a 277 mm band then holds 55, or 53 data
// rows after 2 fixed ones.
void TQRVCLBande::Mesurer(TCanevasEtat& ACanvas) {
  TQRVCLReport& R = *etat_;
  HauteurLigne = ACanvas.TextHeight("T") * R.CoeffHauteurLigne / ACanvas.FacteurY();
  R.HauteurLigne = HauteurLigne;
  int64_t lLignes = HauteurLigne > 0 ? static_cast<int64_t>(std::trunc(Hauteur / HauteurLigne)) : 0;
  lLignes -= R.LignesFixes;
  R.LignesParPage = lLignes < 0 ? 0 : static_cast<uint32_t>(lLignes);
  R.LargeurCaractereW = ACanvas.TextWidth("W") / ACanvas.FacteurX();
  R.LargeurChiffre = ACanvas.TextWidth("9") / ACanvas.FacteurX();
  R.PixelsParPouceX = ACanvas.LogPixelsX();
  if (!R.TexteAMesurer.empty()) {
    if (!R.PoliceTexteAMesurer.empty()) ACanvas.Font.Nom = R.PoliceTexteAMesurer;
    if (R.TailleTexteAMesurer > 0) ACanvas.Font.Taille = R.TailleTexteAMesurer;
    ACanvas.Font.Style = R.StyleTexteAMesurer;
    int lPixels = ACanvas.TextWidth(R.TexteAMesurer);
    R.LargeurTexteMesure = lPixels / ACanvas.FacteurX();
    // Pixels in one usable line: 300 dpi over 190 mm gives 2244, so a text of 5000 pixels counts
    // as 2 + 1 = 3 lines.
    long lParLigne = std::lround(R.PixelsParPouceX * R.LargeurUtile / 25.4);
    R.NombreLignesTexteMesure = lParLigne > 0 ? static_cast<int32_t>(lPixels / lParLigne) + 1 : 1;
  }
  ACanvas.Font.Nom = R.Police.Nom;
  ACanvas.Font.Style = R.Police.Style;
  ACanvas.Font.Taille = R.Police.Taille;
}

void TQRVCLBande::Print(TCanevasEtat& ACanvas, double aX, double aY) {
  TQRVCLReport& R = *etat_;
  ACanvas.Font.Nom = R.Police.Nom;
  ACanvas.Font.Taille = R.Police.Taille;
  if (R.EnMesure) {
    Mesurer(ACanvas);
    return;
  }
  HauteurLigne = R.HauteurLigne;
  OrigineBandeX = aX;
  OrigineBandeY = aY;
  ACanvas.Font.Style = 0;
  const int64_t N = R.NombreLignes, K = R.LignesFinHorsCadre, P = R.LignesParPage, F = R.LignesFixes;
  // Makes the page's first data line current before the fixed rows are drawn; the counter itself
  // does not move yet.
  if (R.OnLire) R.OnLire(this, R.CompteurLignes + 1);
  for (int64_t r = 0; r < F + P; ++r) {
    EtatCellule lEtat;
    if (r >= F) {
      lEtat.LigneDonnees = true;
      // Counts past N too, so blank rows fill the page without being read.
      ++R.CompteurLignes;
      if (R.CompteurLignes <= N) {
        lEtat.LigneLue = true;
        if (R.OnLire) R.OnLire(this, R.CompteurLignes);
      }
    } else {
      lEtat.LigneFixe = true;
    }
    const int64_t C = R.CompteurLignes;
    lEtat.PremiereLigneDonnees = r == F;
    lEtat.DerniereLignePage = r == F + P - 1;
    lEtat.DerniereLigne = C == N;
    double x = aX;
    const size_t lNombre = colonnes_.size();
    for (size_t i = 0; i < lNombre; ++i) {
      ColonneBande& lColonne = colonnes_[i];
      TRect lRect{ACanvas.PositionX(x), ACanvas.PositionY(aY + r * HauteurLigne),
                  ACanvas.PositionX(x + lColonne.Largeur), ACanvas.PositionY(aY + (r + 1) * HauteurLigne)};
      // The procedure may enlarge lRect, for example with RectangleLignes, and the edges below
      // follow it. It must not add or clear columns, since lColonne refers into the vector.
      if (lColonne.Procedure) lColonne.Procedure(this, static_cast<uint32_t>(r), lEtat, ACanvas, lRect);
      if (N >= K) {
        uint8_t lBords = 0;
        if (R.TraitsColonnes && N - K >= C && !lEtat.LigneFixe) lBords |= BordGauche | BordDroit;
        if (R.Encadrement) {
          if (C % P == 1 && !(N == 1 && K == 1)) lBords |= BordHaut;
          if (N - K >= C) {
            if (C % P == 0) lBords |= BordBas;
            if (i == 0) lBords |= BordGauche;
            if (i + 1 == lNombre) lBords |= BordDroit;
          }
          if (N - K == C) lBords |= BordBas;
          if (K != 0 && N - K + 1 == C) lBords |= BordHaut;
        }
        if (R.TraitsLignes && N - K >= C && !lEtat.LigneFixe) lBords |= BordHaut | BordBas;
        TracerBords(ACanvas, lRect, clBlack, lBords);
      }
      x += lColonne.Largeur;
    }
  }
}
