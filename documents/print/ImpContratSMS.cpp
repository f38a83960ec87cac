/*
 * Builds the SMS contract as a flat list of one-row lines and prints it through a report whose
 * single column is drawn here. A click on button 1 or 2 sets the font and margins, measures, fills
 * FContrat with text already wrapped to the page, then prepares, launches and releases the report.
 * The report asks for its rows by number: QRVCLReport1Lire points FCourante at the line and
 * DessinerLigne draws it according to its Genre. FContrat therefore has to be complete before
 * Preparer and unchanged until the run ends.
 */
#include "documents/print/ImpContratSMS.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <cmath>

#include "documents/courriers/TexteRiche.h"
#include "documents/print/VclQrBande.h"
#include "documents/print/VclQrImprimante.h"
#include "documents/print/VclQrReport.h"
#include "documents/print/ZelRepImpression.h"
#include "documents/sms/GestionSMS.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TFicheImpContratSMS, TForm)

namespace ImpContratSMS_detail {
// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: it would match at every position and the loop
// would not end.
void RemplacerTout(std::string& s, const std::string& a, const std::string& b) {
  for (size_t p = s.find(a); p != std::string::npos; p = s.find(a, p + b.size())) s.replace(p, a.size(), b);
}
const char* const Ouverture = "[LineBold]";
const char* const Fermeture = "[/LineBold]";
}  // namespace ImpContratSMS_detail

// The returned function holds its own copies of the font, width and resolution, so it can outlive
// the caller's variables.
TCoupeurContrat CoupeurContrat(const TPoliceEtat& aPolice, int aLargeurPixels, int aDpi) {
  return [aPolice, aLargeurPixels, aDpi](const std::string& aTexte) {
    // Measured as on the printer: a device of the printer's resolution.
    QImage lPeripherique(1, 1, QImage::Format_RGB32);
    // Qt wants dots per metre: 600 dpi becomes 23622.
    lPeripherique.setDotsPerMeterX(static_cast<int>(std::lround(aDpi / 0.0254)));
    lPeripherique.setDotsPerMeterY(static_cast<int>(std::lround(aDpi / 0.0254)));
    TPoliceEtat p = aPolice;
    // Widths are measured in the regular style, whatever style the caller's font carries.
    p.Style = 0;
    const QFont f(PoliceEtatVersQFont(p), &lPeripherique);
    std::vector<std::string> r;
    const QString lTout = QStringDeCp1252(aTexte);
    // Empty pieces are kept, so two line ends in a row give an empty line between the texts.
    for (const QString& lLigne : lTout.split(QStringLiteral("\r\n"))) {
      QTextLayout l(lLigne, f, &lPeripherique);
      QTextOption o;
      // A word wider than the whole line is broken inside rather than running past the edge.
      o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      l.setTextOption(o);
      l.beginLayout();
      bool lVide = true;
      for (QTextLine t = l.createLine(); t.isValid(); t = l.createLine()) {
        t.setLineWidth(std::max(1, aLargeurPixels));
        // The space at a wrap point belongs to the line it ends, hence the trimming that follows.
        QString s = lLigne.mid(t.textStart(), t.textLength());
        while (s.endsWith(' ')) s.chop(1);
        r.push_back(Cp1252DeQString(s));
        lVide = false;
      }
      l.endLayout();
      // A piece for which the layout made no line still takes one empty row, so vertical spacing
      // is kept.
      if (lVide) r.emplace_back();
    }
    return r;
  };
}

void TContratSMS::AjouterLignesVides(int aNombre) {
  for (int i = 0; i < aNombre; ++i) AjouterLigneTexte(GenreLigneContrat::Vide, "");
}

void TContratSMS::AjouterLigneTexte(uint8_t aGenre, const std::string& aTexte) {
  TypeLigneContrat l;
  // Numbers start at 1 and follow the position in Lignes, which holds as long as lines are only
  // appended.
  l.Numero = static_cast<int32_t>(Lignes.size()) + 1;
  l.Genre = aGenre;
  l.Texte = aTexte.substr(0, 255);
  Lignes.push_back(l);
}

// The other fields are written through back() into the line just appended, so the blank line has
// to be added last.
void TContratSMS::AjouterLigneChamp(const std::string& aGauche, const std::string& aDroite, bool aLigneVide,
                                    const std::string& aValeur, uint8_t aDrapeau) {
  AjouterLigneTexte(GenreLigneContrat::Gras, aGauche);
  Lignes.back().Texte2 = aDroite.substr(0, 255);
  Lignes.back().Valeur = aValeur.substr(0, 20);
  Lignes.back().Drapeau = aDrapeau;
  if (aLigneVide) AjouterLignesVides(1);
}

void TContratSMS::AjouterLigneCase(const std::string& aTexte) { AjouterLigneTexte(GenreLigneContrat::Case, aTexte); }

// Wraps the text twice: first with the bold markers in place, to learn which rows they cover, then
// without them, to get the rows to print. The flags pass from one to the other by row index, and
// bold applies to whole rows, not to the marked words alone.
void TContratSMS::AjouterParagrapheContrat(const std::string& aTexte, const TCoupeurContrat& aCoupeur,
                                           bool aLigneVide) {
  using namespace ImpContratSMS_detail;
  std::string t = aTexte;
  RemplacerTout(t, "[CRLF]", "\r\n");
  std::vector<std::string> l = aCoupeur(t);
  std::vector<bool> lGras(l.size(), false);
  bool lMarque = false;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].find(Ouverture) == std::string::npos) continue;
    // An opening marker in row 1 and its closing one in row 3 flag rows 1, 2 and 3, and the scan
    // goes on at row 4. Both in one row flag that row alone; without a closing marker the flags
    // run to the last row.
    lGras[i] = lMarque = true;
    if (l[i].find(Fermeture) != std::string::npos) continue;
    size_t j = i + 1;
    for (; j < l.size(); ++j) {
      lGras[j] = true;
      if (l[j].find(Fermeture) != std::string::npos) break;
    }
    i = j;
  }
  // Unmarked text keeps its first wrapping, which is already the one to print.
  if (lMarque) {
    RemplacerTout(t, Ouverture, "");
    RemplacerTout(t, Fermeture, "");
    l = aCoupeur(t);
  }
  // The first row is the paragraph's heading even when it was flagged bold. The index test covers
  // a second wrapping with more rows than there are flags.
  for (size_t i = 0; i < l.size(); ++i)
    AjouterLigneTexte(i == 0                         ? GenreLigneContrat::Titre
                      : i < lGras.size() && lGras[i] ? GenreLigneContrat::Gras
                                                     : GenreLigneContrat::Texte,
                      l[i]);
  if (aLigneVide) AjouterLignesVides(1);
}

// The order of the calls is the order on paper. Lines are appended to what the contract already
// holds, so the caller passes an empty one.
void RemplirContratSMS(TContratSMS& c, const TCoupeurContrat& aCoupeur, const std::string& aNumeroClient) {
  c.AjouterLigneChamp(TraduireCle("ImpressionContratSMSClientNom"), TraduireCle("ImpressionContratSMSClientQualité"),
                      false);
  c.AjouterLigneChamp(TraduireCle("ImpressionContratSMSEtbNom"), TraduireCle("ImpressionContratSMSEtbNoRNE"), false);
  // The number 00000 is printed as a blank.
  c.AjouterLigneChamp(TraduireCle("ImpressionContratSMSClientEmail"), TraduireCle("ImpressionContratSMSClientNo"),
                      false, aNumeroClient == "00000" ? "" : aNumeroClient);
  c.AjouterLigneChamp(TraduireCle("ImpressionContratSMScommande"), "", false);
  c.AjouterLigneCase("VESTRAL");
  c.AjouterLigneCase("KAL");
  c.AjouterLigneChamp(TraduireCle("ImpressionContratSMSfacturation"), "", true);
  for (const char* k :
       {"ImpressionContratSMSConditionsAcces", "ImpressionContratSMSDescriptionTechnique",
        "ImpressionContratSMSMiseEnOeuvre", "ImpressionContratSMSTarifUHT", "ImpressionContratSMSConditionsPaiement",
        "ImpressionContratSMSUtilisationService", "ImpressionContratSMSConfidentialiteEtDisponibilite"})
    c.AjouterParagrapheContrat(TraduireCle(k), aCoupeur, true);
  c.AjouterLigneChamp(TraduireCle("ImpressionContratSMSSignatureDate"),
                      TraduireCle("ImpressionContratSMSSignatureCachetEtb"), true);
}

TFicheImpContratSMS::TFicheImpContratSMS(TComponent* AOwner) : TForm(AOwner) {
  Name = "FicheImpContratSMS";
  BorderStyle = bsfDialog;
  Position = poScreenCenter;
  SetVisible(false);
  Font().Name = "Arial";
  Font().Height = -11;
  // The report is given no owner, so the destructor deletes it; the panel is created with the form
  // as its owner.
  QRVCLReport1 = new TQRVCLReport();
  // Two fixed rows make room for the page title, which is drawn from the first over both.
  QRVCLReport1->LignesFixes = 2;
  QRVCLReport1->OnDefinirColonne = [this](TQRVCLReport*, TQRVCLBande*& b) { QRVCLReport1DefinirColonne(b); };
  QRVCLReport1->OnLire = [this](TQRVCLBande*, uint32_t n) { return QRVCLReport1Lire(n); };
  QRVCLImprimante1 = new TQRVCLImprimante(this);
  QRVCLImprimante1->SetParent(this);
  QRVCLImprimante1->SetAlign(alClient);
  QRVCLImprimante1->SetEtat(QRVCLReport1);
  QRVCLImprimante1->OnOnRecupererNoImpression = [](TObject*, uint32_t& n) { n = NumeroImpressionContratSMS; };
  QRVCLImprimante1->OnInitialiserLesParametres = [this](TObject*) { QRVCLImprimante1InitialiserLesParametres(); };
  QRVCLImprimante1->OnClickButton = [this](TObject*, uint32_t b) { QRVCLImprimante1ClickButton(b); };
  OnShow = [this](TObject*) { FormShow(); };
  OnActivate = [this](TObject*) { FormActivate(); };
}

TFicheImpContratSMS::~TFicheImpContratSMS() {
  // The panel (freed with the form) must not reach the report afterwards.
  QRVCLImprimante1->SetEtat(nullptr);
  delete QRVCLReport1;
}

void TFicheImpContratSMS::FormShow() {
  SetClientWidth(430);
  SetClientHeight(155);
  SetCaption(TraduireCle("ImpressionContratSMSTitreFenetre"));
  QRVCLImprimante1->AfficherNoirEtBlanc(false);
  QRVCLImprimante1->SetSelectionPortrait(true);
  QRVCLImprimante1->SetNumeroPageAffichage(false);
  QRVCLImprimante1->SetEnteteAffichage(false);
  QRVCLImprimante1->SetPiedAffichage(false);
  QRVCLImprimante1->SetMiseEnPageAffichage(false);
  // The title is read back from the caption, so the caption has to be set before this.
  QRVCLImprimante1->SetA_Titre(Caption());
  QRVCLImprimante1->CreateWnd();
}

void TFicheImpContratSMS::FormActivate() {
  if (QRVCLReport1 && QRVCLReport1->FermerFiche) Close();
}

// The header, footer and layout options repeat what FormShow sets; the date and the separating
// line are turned off only here.
void TFicheImpContratSMS::QRVCLImprimante1InitialiserLesParametres() {
  QRVCLImprimante1->SetDateAffichage(false);
  QRVCLImprimante1->SetEnteteAffichage(false);
  QRVCLImprimante1->SetPiedAffichage(false);
  QRVCLImprimante1->SetImprimerTraitSeparation(false);
  QRVCLImprimante1->SetMiseEnPageAffichage(false);
}

// Button 3 cancels and an unknown number does nothing. Buttons 1 and 2 build the same contract and
// differ only in the flag given to Lancer.
void TFicheImpContratSMS::QRVCLImprimante1ClickButton(uint32_t aBouton) {
  if (aBouton == 3) {
    SetModalResult(mrCancel);
    return;
  }
  if (aBouton != 1 && aBouton != 2) return;
  TQRVCLReport& r = *QRVCLReport1;
  r.Police.Nom = "Times New Roman";
  r.Police.Taille = 9;
  r.Police.Style = 0;
  r.Page.MargeGauche = r.Page.MargeDroite = r.Page.MargeHaut = r.Page.MargeBas = 10;
  r.ImprimeDate = r.ImprimeEnteteDePage = r.ImprimePiedDePage = r.ImprimeNumeroPage = false;
  // Starts from an empty contract, otherwise a second click would append the whole text again.
  FContrat = TContratSMS();
  r.Mesurer();
  // The wrapping edit: the printable width less 1 mm at the printer's resolution.
  const int lDpi = r.Cible.Genre == gcPdf ? r.Cible.Resolution : 600;
  // On a page 210 mm wide this is 210 - 10 - 10 - 1 = 189 mm, or 4465 pixels at 600 dpi.
  const double lLargeurMm = r.Page.Largeur() - r.Page.MargeGauche - r.Page.MargeDroite - 1;
  RemplirContratSMS(FContrat, CoupeurContrat(r.Police, static_cast<int>(std::lround(lLargeurMm * lDpi / 25.4)), lDpi),
                    NumeroClientSMS());
  // The row count comes from the filled contract. Liberer follows a successful Preparer whether or
  // not Lancer succeeds, and the form closes with mrOk only when it does; otherwise it stays open
  // for another try.
  if (r.Preparer(static_cast<uint32_t>(FContrat.Lignes.size()), true)) {
    if (r.Lancer(aBouton == 1)) SetModalResult(mrOk);
    r.Liberer();
  }
}

void TFicheImpContratSMS::QRVCLReport1DefinirColonne(TQRVCLBande*& aBande) {
  if (!aBande) return;
  // Clearing first keeps a repeated call from adding a second column; while the report is
  // measuring, the band is left with none.
  aBande->ViderColonnes();
  if (QRVCLReport1->EnMesure) return;
  const double lLargeur =
      QRVCLReport1->Page.Largeur() - QRVCLReport1->Page.MargeGauche - QRVCLReport1->Page.MargeDroite;
  aBande->AjouterColonne(0, 0, lLargeur, [this](TQRVCLBande* b, uint32_t l, EtatCellule& e, TCanevasEtat& c, TRect& r) {
    DessinerLigne(b, l, e, c, r);
  });
}

bool TFicheImpContratSMS::QRVCLReport1Lire(uint32_t aLigne) {
  // Report rows count from 1, so row 1 is element 0; row 0 or one past the end gives null and
  // false. The pointer goes into the vector and would dangle if lines were added during the run.
  FCourante = aLigne >= 1 && aLigne <= FContrat.Lignes.size() ? &FContrat.Lignes[aLigne - 1] : nullptr;
  return FCourante != nullptr;
}

// Draws one row in a size relative to the report's font. Blank lines and rows that were not read
// draw nothing but still take their height.
void TFicheImpContratSMS::DessinerLigne(TQRVCLBande* b, uint32_t aLigne, EtatCellule& e, TCanevasEtat& c, TRect& r) {
  const int S = QRVCLReport1->Police.Taille;
  const uint32_t lCentre = DT_VCENTER | DT_SINGLELINE;
  c.Font.Couleur = clBlack;
  if (e.LigneFixe) {
    if (aLigne == 0) {
      c.Font.Taille = S + 3;
      c.Font.Style = fsBold;
      TRect t = r;
      // The title's rectangle is two rows high: from 100 to 140 it becomes 100 to 180. The second
      // fixed row draws nothing, so it does not write over it.
      t.Bottom = r.Top + 2 * (r.Bottom - r.Top);
      b->EcrireTexte(c, t, TraduireCle("ImpressionContratSMSTitrePage"), DT_CENTER | lCentre, false, "");
    }
  } else if (e.LigneLue && FCourante && FCourante->Genre != GenreLigneContrat::Vide) {
    const TypeLigneContrat& l = *FCourante;
    TRect t = r;
    switch (l.Genre) {
      case GenreLigneContrat::Titre:
        c.Font.Taille = S + 2;
        c.Font.Style = fsBold;
        break;
      case GenreLigneContrat::Gras: {
        c.Font.Taille = S + 1;
        c.Font.Style = fsBold;
        // The last fifth of the row is kept for the value. In a row from 0 to 1000, the second
        // text ends at 800 and the value starts at 805; a value without a second text is not
        // drawn.
        const int lCinquieme = (r.Right - r.Left) / 5;
        if (!l.Texte2.empty()) {
          TRect d = r;
          d.Right = r.Right - lCinquieme;
          b->EcrireTexte(c, d, l.Texte2, DT_RIGHT | lCentre, false, "");
          if (!l.Valeur.empty()) {
            TRect v = r;
            v.Left = r.Right - lCinquieme + 5;
            b->EcrireTexte(c, v, l.Valeur, DT_LEFT | lCentre, false, "");
          }
        }
        break;
      }
      case GenreLigneContrat::Case: {
        c.Font.Taille = S + 1;
        c.Font.Style = fsBold;
        // The box is a square taken from the row height, with a margin of 5. For a row 60 high at
        // 0, it runs from 35 to 85 across and 5 to 55 down, and the text starts at 100.
        const int h = r.Bottom - r.Top;
        const int x = r.Left + 30;
        const TRect lCase{x + 5, r.Top + 5, x + h - 5, r.Bottom - 5};
        TQRVCLBande::TracerBords(c, lCase, clBlack, BordHaut | BordDroit | BordBas | BordGauche);
        t.Left = x + h + 10;
        break;
      }
      default:
        c.Font.Taille = S;
        c.Font.Style = 0;
        break;
    }
    b->EcrireTexte(c, t, l.Texte, DT_LEFT | lCentre, false, "");
  }
  // Puts back the report's size and regular style, so that a heading's font does not carry over to
  // what is drawn next on this canvas.
  c.Font.Taille = S;
  c.Font.Style = 0;
}

bool ImprimerContratSMS() {
  // The pointer is local, so each call starts with no form.
  TForm* lFiche = nullptr;
  return LancerFicheImpression(
      false, [] { return new TFicheImpContratSMS(nullptr); }, lFiche);
}

uint32_t ChercherMatiereLV1(uint8_t) { return 0; }
