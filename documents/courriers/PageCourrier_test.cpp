// What a letter holds outside its running text, printed through the user's
// print path into PDFs at two resolutions and read back with the PDF reader:
// text boxes, shapes' pictures and positioned paragraphs at their places,
// footnotes at their page's foot and endnotes after the body, each numbered
// as the letter says; the merge inside boxes, and the mail's notes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "documents/courriers/Publipostage.h"
#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImpressionLettreEssai.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/RemplirTable.h"

namespace PageCourrier_test_detail {
using namespace ImpressionLettreEssai;
constexpr int Resolutions[] = {300, 600};

// The printed words; the pages' count, and their sizes in mm.
std::vector<TMot> Mots(const std::string& aRtf, int aDpi, int* aPages = nullptr,
                       std::vector<std::pair<double, double>>* aTailles = nullptr) {
  TImpression i = Imprimer(aRtf, aDpi);
  if (aPages) *aPages = i.Pages;
  if (aTailles) *aTailles = std::move(i.Tailles);
  return std::move(i.Mots);
}

std::vector<const TMot*> Tous(const std::vector<TMot>& aMots, const QString& aTexte) {
  std::vector<const TMot*> r;
  for (const TMot& m : aMots)
    if (m.Texte == aTexte) r.push_back(&m);
  return r;
}
const TMot* Mot(const std::vector<TMot>& aMots, const QString& aTexte) {
  const auto r = Tous(aMots, aTexte);
  return r.empty() ? nullptr : r.front();
}
// The word printed just before (aApres: after) aTexte on its line, raised or not.
QString Voisin(const std::vector<TMot>& aMots, const QString& aTexte, bool aApres) {
  const TMot* m = Mot(aMots, aTexte);
  if (!m) return {};
  const TMot* r = nullptr;
  for (const TMot& x : aMots) {
    if (&x == m || x.Page != m->Page || x.Haut >= m->Bas || x.Bas <= m->Haut) continue;
    const double lEcart = aApres ? x.Gauche - m->Droite : m->Gauche - x.Droite;
    if (lEcart < -0.5 || lEcart > 5) continue;
    // The nearest line's: a raised word of the next line may reach into this one's.
    auto lCentre = [&](const TMot& w) { return std::abs((w.Haut + w.Bas) / 2 - (m->Haut + m->Bas) / 2); };
    if (!r || lCentre(x) < lCentre(*r)) r = &x;
  }
  return r ? r->Texte : QString();
}
QString Precedent(const std::vector<TMot>& aMots, const QString& aTexte) { return Voisin(aMots, aTexte, false); }
QString Suivant(const std::vector<TMot>& aMots, const QString& aTexte) { return Voisin(aMots, aTexte, true); }

// The darkest grey around a point of page one, printed at aDpi.
int Gris(const std::string& aRtf, int aDpi, double aXmm, double aYmm) {
  TPixels x;
  if (!Rasteriser(aRtf, aDpi, x, 1, 100)) return -1;
  int v = 255;
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) v = std::min(v, qGray(x.Couleur(aXmm + dx * 0.254, aYmm + dy * 0.254).rgb()));
  return v;
}

// A black PNG picture as the hexadecimal digits of a \pict.
std::string PngNoir() {
  QImage i(8, 8, QImage::Format_RGB32);
  i.fill(Qt::black);
  QByteArray o;
  QBuffer b(&o);
  b.open(QIODevice::WriteOnly);
  i.save(&b, "PNG");
  return o.toHex().toStdString();
}

const std::string Debut =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134"
    "\\margb1134\\f0\\fs24 ";

// A text box holding aTexte, its edges and references given by aPlace.
std::string Boite(const std::string& aPlace, const std::string& aTexte) {
  return "{\\shp{\\*\\shpinst" + aPlace + "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard " + aTexte + "\\par}}}";
}
// The places of a box in a cell (edges aBords), as the cell tests put it:
// against the cell and its paragraph, as LibreOffice writes it (wrap
// aWrLibreOffice), against the page, and outside the cell.
struct TCasBoiteCellule {
  const char* Nom;
  std::string Forme;
  double X, Y;  // mm from the page's corner; < 0: that far from the anchor paragraph's text
};
std::vector<TCasBoiteCellule> CasBoiteCellule(const std::string& aBords, const char* aWrLibreOffice) {
  return {
      {"cellule et paragraphe", Boite(aBords + "\\shpwr3\\shpbxcolumn\\shpbypara", "ADRESSE Dupont"), -10, -20},
      {"comme LibreOffice l'ecrit",
       "{\\field{\\*\\fldinst SHAPE }{\\fldrslt{" +
           Boite(aBords + aWrLibreOffice + "\\shpbxignore\\shpbyignore{\\sp{\\sn posrelh}{\\sv 3}}", "ADRESSE Dupont") +
           "}}}",
       -10, -20},
      {"page",
       Boite("\\shpleft5102\\shptop1701\\shpright9919\\shpbottom3514\\shpwr3\\shpbxpage\\shpbypage", "ADRESSE Dupont"),
       5102 * MmParTwip, 1701 * MmParTwip},
      {"hors de la cellule",
       Boite(aBords + "\\shpwr3\\shpbxcolumn\\shpbypara{\\sp{\\sn fLayoutInCell}{\\sv 0}}", "ADRESSE Dupont"),
       (1134 + 567) * MmParTwip, -20},
  };
}
// A shape's picture in a cell (aLettre: the letter with aGroupe in the
// cell, its paragraph holding "APRES" next) fills its box (edges aBords)
// at its place: 10 mm across from the cell's text, 20 mm below its
// paragraph's top.
template <typename TLettre>
void ImageDansUneCellule(const TLettre& aLettre, const std::string& aBords) {
  const std::string lImage = "{\\shp{\\*\\shpinst" + aBords +
                             "\\shpbxcolumn\\shpbypara\\shpwr3{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw8\\pich8 " +
                             PngNoir() + "}}}}}";
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    const std::string lRtf = aLettre(lImage);
    const auto m = Mots(lRtf, lDpi);
    const TMot* s = Mot(m, "APRES");
    ASSERT_TRUE(s);
    EXPECT_LT(Gris(lRtf, lDpi, s->Gauche + 10 + 30, s->Haut + 20 + 10), 60);
    EXPECT_GT(Gris(lRtf, lDpi, s->Gauche + 10 + 30, s->Haut - 3), 200);
  }
}
}  // namespace PageCourrier_test_detail

using namespace PageCourrier_test_detail;

// A box's text prints once, at its place against the page, the margins or
// its paragraph, whichever the letter names (the shape's words or its
// position properties; a positioned paragraph's too), and the running text
// keeps its place around a box it does not wrap.
TEST(PageCourrier, BoitesASaPlace) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  struct TCas {
    const char* Nom;
    std::string Rtf;
    double X, Y;  // mm from the page's corner; Y < 0: that far below the anchor paragraph's top
  };
  const std::string lBords = "\\shpleft5102\\shptop1701\\shpright9919\\shpbottom3514\\shpwr3";
  const TCas lCas[] = {
      {"page", Boite(lBords + "\\shpbxpage\\shpbypage", "ADRESSE Dupont"), 5102 * MmParTwip, 1701 * MmParTwip},
      {"marges", Boite(lBords + "\\shpbxmargin\\shpbymargin", "ADRESSE Dupont"), 6236 * MmParTwip,
       2835 * MmParTwip},
      {"proprietes", Boite(lBords + "\\shpbxignore\\shpbyignore{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}",
                           "ADRESSE Dupont"),
       5102 * MmParTwip, 1701 * MmParTwip},
      {"paragraphe", Boite(lBords + "\\shpbxcolumn\\shpbypara", "ADRESSE Dupont"), 6236 * MmParTwip,
       -1701 * MmParTwip},
      {"paragraphe positionne", "\\pard\\phpg\\pvpg\\posx5102\\posy1701\\absw4800 ADRESSE Dupont\\par\\pard ",
       5102 * MmParTwip, 1701 * MmParTwip},
  };
  for (const TCas& c : lCas)
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::string(c.Nom) + " at " + std::to_string(lDpi));
      const std::string lRtf = Debut + "\\pard REPERE\\par\\pard " + c.Rtf + "Suite\\par Fin\\par}";
      const auto m = Mots(lRtf, lDpi);
      ASSERT_EQ(Tous(m, "ADRESSE").size(), 1u);
      const TMot *a = Mot(m, "ADRESSE"), *r = Mot(m, "REPERE"), *s = Mot(m, "Suite");
      ASSERT_TRUE(r && s);
      EXPECT_NEAR(a->Gauche, c.X, 1.0);
      EXPECT_NEAR(a->Haut, c.Y >= 0 ? c.Y : s->Haut - c.Y, 1.5);
      EXPECT_EQ(Tous(m, "Dupont").size(), 1u);
      // The running text goes on as if the box were not there.
      EXPECT_EQ(s->Gauche, r->Gauche);
      EXPECT_NEAR(s->Haut - r->Haut, Mot(m, "Fin")->Haut - s->Haut, 0.2);
    }
}

// A shape's picture fills its box at its place, once; text past the
// bound on boxes a letter may hold shows where it stands.
TEST(PageCourrier, ImageDUneFormeEtBoitesAuDelaDeLaBorne) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lImage =
      "{\\shp{\\*\\shpinst\\shpleft5670\\shptop2835\\shpright8505\\shpbottom4252\\shpbxpage\\shpbypage\\shpwr3"
      "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw8\\pich8 " +
      PngNoir() + "}}}{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + PngNoir() + "}}}}}";
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    const std::string lRtf = Debut + "\\pard REPERE " + lImage + "Suite\\par}";
    // Inside the box (50 x 25 mm from 100, 50 mm), not beside it, nor where the text is.
    EXPECT_LT(Gris(lRtf, lDpi, 125, 62), 60);
    EXPECT_GT(Gris(lRtf, lDpi, 96, 62), 200);
    EXPECT_GT(Gris(lRtf, lDpi, 125, 46), 200);
  }
  std::string lBoites;
  for (int k = 0; k < 300; ++k) lBoites += Boite("\\shpleft0\\shptop0\\shpright2000\\shpbottom500", "B" + std::to_string(k));
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(Debut + "\\pard A" + lBoites + "Z\\par}"));
  const std::string b = t.TexteBrut();
  for (int k = 0; k < 300; ++k) EXPECT_NE(b.find("B" + std::to_string(k) + "\r\n"), std::string::npos) << k;
  int lPages = 0;
  const auto m = Mots(Debut + "\\pard A" + lBoites + "Z\\par}", 300, &lPages);
  EXPECT_EQ(Tous(m, "B299").size(), 1u);
  EXPECT_EQ(Tous(m, "B0").size(), 1u);
}

// The merge fills a box's markers as the running text's, and the mail
// shows the box's text where it stands and the notes after the body.
TEST(PageCourrier, FusionDansUneBoiteEtCourriel) {
  UniteEleve.CreerTable();
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  InsererEnregistrement(UniteEleve, 3, e);
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(Debut + "\\pard REPERE " +
                           Boite("\\shpleft5102\\shptop1701\\shpright9919\\shpbottom3514\\shpbxpage\\shpbypage",
                                 "Famille \\'abNom\\'bb") +
                           "Suite{\\super\\chftn}{\\*\\footnote\\pard{\\super\\chftn} NOTEUN}\\par}"));
  ContexteFusion c;
  ASSERT_TRUE(FusionnerEleve(t, c));
  EXPECT_EQ(t.TexteBrut(), "REPERE \r\nFamille DURAND\r\nSuite1\r\n");
  const std::string r = t.EnregistrerRTF();
  EXPECT_NE(r.find("DURAND"), std::string::npos);
  EXPECT_EQ(r.find("\\'abNom"), std::string::npos) << r;
  const std::string h = t.EnregistrerHTML();
  const size_t a = h.find("REPERE"), b = h.find("Famille DURAND"), s = h.find("Suite"), n = h.find("NOTEUN");
  EXPECT_TRUE(a < b && b < s && s < n && n != std::string::npos) << h;
}

// The merge fills the markers of the page header and footer too: in their
// text, their table cells and the boxes in those cells, as the body's.
TEST(PageCourrier, FusionDansLEnTeteEtSesBoites) {
  UniteEleve.CreerTable();
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  InsererEnregistrement(UniteEleve, 3, e);
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(
      Debut +
      "{\\header\\pard Dossier \\'abNom\\'bb\\par\\trowd\\cellx5000\\cellx10000\\pard\\intbl LOGO\\cell\\pard\\intbl " +
      Boite("\\shpleft567\\shptop340\\shpright3967\\shpbottom1099\\shpbxcolumn\\shpbypara", "Famille \\'abNom\\'bb") +
      "Suivi \\'abnom\\'bb\\cell\\row\\pard\\par}{\\footer\\pard Pied \\'abNom\\'bb\\par}\\pard Corps "
      "\\'abNom\\'bb\\par}"));
  ContexteFusion c;
  ASSERT_TRUE(FusionnerEleve(t, c));
  const std::string r = t.EnregistrerRTF();
  EXPECT_EQ(r.find("\\'abNom"), std::string::npos) << r;
  EXPECT_EQ(r.find("\\'abnom"), std::string::npos) << r;
  size_t n = 0;
  for (size_t k = r.find("DURAND"); k != std::string::npos; k = r.find("DURAND", k + 1)) ++n;
  EXPECT_EQ(n, 5u) << r;
  EXPECT_EQ(t.TexteBrut(), "Corps DURAND\r\n");
  const QString h = t.EnTete().toPlainText();
  EXPECT_TRUE(h.contains("Dossier DURAND") && h.contains("Famille DURAND") && h.contains("Suivi DURAND"))
      << h.toStdString();
  EXPECT_TRUE(t.PiedDePage().toPlainText().contains("Pied DURAND"));
}

// A footnote's mark is its number in the text; the note prints at the foot
// of the mark's page, the body ending above it and going on on the next
// page; endnotes print after the body. Numbers as the letter says.
TEST(PageCourrier, NotesNumeroteesAuPiedEtALaFin) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  std::string lCorps;
  for (int k = 1; k <= 60; ++k) {
    lCorps += "\\pard Ligne" + std::to_string(k);
    if (k == 40) lCorps += "{\\super\\chftn}{\\*\\footnote\\pard\\plain\\fs24{\\super\\chftn} NOTEUN}";
    if (k == 50) lCorps += "{\\super\\chftn}{\\*\\footnote\\ftnalt\\pard\\plain\\fs24{\\super\\chftn} FINUN}";
    lCorps += "\\par ";
  }
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    int lPages = 0;
    const auto m = Mots(Debut + lCorps + "}", lDpi, &lPages);
    const TMot *n = Mot(m, "NOTEUN"), *f = Mot(m, "FINUN");
    ASSERT_TRUE(n && f);
    EXPECT_EQ(Precedent(m, "NOTEUN"), "1");
    EXPECT_EQ(Precedent(m, "FINUN"), "i");
    EXPECT_EQ(Suivant(m, "Ligne40"), "1");
    EXPECT_EQ(Suivant(m, "Ligne50"), "i");
    // At the foot of page one, above the bottom margin; the body above it.
    EXPECT_EQ(n->Page, 1);
    EXPECT_GT(n->Haut, 250);
    EXPECT_LT(n->Bas, 297 - 20 + 0.5);
    for (const TMot& x : m) {
      if (x.Page == 1 && x.Texte.startsWith("Ligne")) {
        EXPECT_LT(x.Bas, n->Haut - 2) << x.Texte.toStdString();
      }
    }
    for (int k = 1; k <= 60; ++k) EXPECT_EQ(Tous(m, "Ligne" + QString::number(k)).size(), 1u) << k;
    // The endnote on a page of its own after the body's.
    EXPECT_EQ(f->Page, lPages);
    EXPECT_EQ(Mot(m, "Ligne60")->Page, lPages - 1);
  }
  struct TCas {
    const char* Mots;
    bool Fin;
    const char* Numeros;  // of two notes
  };
  const TCas lCas[] = {
      {"", false, "1 2"},         {"\\ftnnalc", false, "a b"},        {"\\ftnnruc\\ftnstart3", false, "III IV"},
      {"\\ftnnchi", false, "* \xE2\x80\xA0"}, {"\\aftnnar", true, "1 2"},   {"\\fet1\\aftnnauc", false, "A B"},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Mots);
    std::string r = Debut + c.Mots + "\\pard Texte";
    for (const char* x : {"UN", "DEUX"})
      r += std::string("{\\super\\chftn}{\\*\\footnote") + (c.Fin ? "\\ftnalt" : "") + "\\pard{\\super\\chftn} NOTE" +
           x + "} et ";
    const auto m = Mots(r + "\\par}", 300);
    const QString lNumeros = QString::fromUtf8(c.Numeros);
    EXPECT_EQ(Precedent(m, "NOTEUN"), lNumeros.section(' ', 0, 0));
    EXPECT_EQ(Precedent(m, "NOTEDEUX"), lNumeros.section(' ', 1, 1));
  }
}

// A picture whose paragraph starts a page (its space before left on the
// page before) is drawn once there.
TEST(PageCourrier, ImageEnHautDePageDessineeUneFois) {
  if (!OutilsPdf() || std::system("pdfimages -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils missing";
  // Lines before the picture: it starts page two at some of them, its space before on page one.
  for (int n = 46; n <= 53; ++n)
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::to_string(n) + " lines at " + std::to_string(lDpi));
      std::string r = Debut;
      for (int k = 0; k < n; ++k) r += "\\pard Ligne" + std::to_string(k) + "\\par ";
      r += "\\pard\\sb240 {\\pict\\pngblip\\picwgoal2000\\pichgoal1000 " + PngNoir() + "}\\par\\pard Apres\\par}";
      QTemporaryDir d;
      ASSERT_TRUE(ImprimerPdf(r, lDpi, d.path() + "/l.pdf"));
      QProcess p;
      p.start("pdfimages", {"-list", d.path() + "/l.pdf"});
      p.waitForFinished(60000);
      const QStringList l = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
      EXPECT_EQ(l.size(), 3) << l.join('\n').toStdString();  // two lines of heading, one picture
    }
}

// A section on paper of its own prints on it: a landscape section between
// portrait pages fills its wider, lower page, and the letter goes on on
// portrait paper after it.
TEST(PageCourrier, SectionSurSonPapier) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  std::string lLarge, lLignes;
  for (int k = 0; k < 40; ++k) lLarge += "mot" + std::to_string(k) + " ";
  for (int k = 0; k < 45; ++k) lLignes += "\\pard L" + std::to_string(k) + "\\par ";
  for (const char* lPaysage : {"\\pgwsxn16838\\pghsxn11906", "\\pgwsxn11906\\pghsxn16838\\lndscpsxn"})
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::string(lPaysage) + " at " + std::to_string(lDpi));
      const std::string r = Debut + "\\pard PREMIERE\\par\\sect\\sectd" + lPaysage + "\\pard " + lLarge + "\\par " +
                            lLignes + "\\sect\\sectd\\pard DERNIERE\\par}";
      int lPages = 0;
      std::vector<std::pair<double, double>> t;
      const auto m = Mots(r, lDpi, &lPages, &t);
      ASSERT_GE(lPages, 4);
      ASSERT_EQ(t.size(), static_cast<size_t>(lPages));
      EXPECT_NEAR(t[0].first, 210, 1);
      for (int p = 1; p < lPages - 1; ++p) {
        EXPECT_NEAR(t[static_cast<size_t>(p)].first, 297, 1) << p;
        EXPECT_NEAR(t[static_cast<size_t>(p)].second, 210, 1) << p;
      }
      EXPECT_NEAR(t.back().first, 210, 1);
      // The wide paragraph's first line runs past a portrait page's width.
      EXPECT_GT(Mot(m, "mot20")->Droite, 200);
      EXPECT_EQ(Mot(m, "mot0")->Page, 2);
      for (const TMot& x : m) {
        EXPECT_LT(x.Droite, t[static_cast<size_t>(x.Page - 1)].first - 19) << x.Texte.toStdString();
        EXPECT_LT(x.Bas, t[static_cast<size_t>(x.Page - 1)].second - 19) << x.Texte.toStdString();
      }
      for (int k = 0; k < 45; ++k) EXPECT_EQ(Tous(m, "L" + QString::number(k)).size(), 1u) << k;
      EXPECT_EQ(Mot(m, "DERNIERE")->Page, lPages);
    }
}

// The running text keeps clear of a box that asks for room: beside it on
// the side the letter names (the larger one when both), or above and below
// it; none of its words under the box or in the room around it, none lost.
// The room is the layout's: the letter's bytes and its mail are as read.
TEST(PageCourrier, TexteAutourDesBoites) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  std::string lTexte;
  for (int p = 0; p < 10; ++p) {
    lTexte += "\\pard\\qj ";
    for (int k = 0; k < 22; ++k) lTexte += "p" + std::to_string(p) + "m" + std::to_string(k) + " ";
    lTexte += "\\par ";
  }
  struct TCas {
    const char* Nom;
    std::string Forme;
    double Gauche, Droite;  // the box's edges, mm from the page's left edge
    int Cote;               // where its text goes: -1 left of it, 1 right of it, 0 above and below
  };
  const std::string lADroite = "\\shpleft5102\\shptop1701\\shpright9919\\shpbottom3514\\shpbxpage\\shpbypage";
  const std::string lAGauche = "\\shpleft0\\shptop1701\\shpright2835\\shpbottom3514\\shpbxmargin\\shpbypage";
  const TCas lCas[] = {
      {"autour", lADroite + "\\shpwr2\\shpwrk0", 90, 175, -1},
      {"serre", lADroite + "\\shpwr4", 90, 175, -1},
      {"a droite", lAGauche + "\\shpwr2\\shpwrk2", 20, 70, 1},
      {"dessus et dessous", lADroite + "\\shpwr1", 90, 175, 0},
      {"cote trop etroit", "\\shpleft1134\\shptop1701\\shpright10300\\shpbottom3514\\shpbxpage\\shpbypage\\shpwr2", 20,
       181.7, 0},
  };
  for (const TCas& c : lCas)
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::string(c.Nom) + " at " + std::to_string(lDpi));
      const std::string lRtf = Debut + "\\pard " + Boite(c.Forme, "ADRESSE") + lTexte + "}";
      const auto m = Mots(lRtf, lDpi);
      ASSERT_EQ(Tous(m, "ADRESSE").size(), 1u);
      const double lHaut = 1701 * MmParTwip, lBas = 3514 * MmParTwip, e = c.Cote == 0 ? 0 : 3.0;
      int lACote = 0;
      for (int p = 0; p < 10; ++p)
        for (int k = 0; k < 22; ++k) {
          const QString n = "p" + QString::number(p) + "m" + QString::number(k);
          ASSERT_EQ(Tous(m, n).size(), 1u) << n.toStdString();
          const TMot& x = *Mot(m, n);
          if (x.Page != 1 || x.Bas <= lHaut + 0.2 || x.Haut >= lBas - 0.2) continue;
          EXPECT_TRUE(x.Droite <= c.Gauche - e + 0.2 || x.Gauche >= c.Droite + e - 0.2) << n.toStdString();
          EXPECT_NE(c.Cote, 0) << n.toStdString() << " beside a box the text goes below";
          if (c.Cote < 0 ? x.Droite <= c.Gauche : x.Gauche >= c.Droite) ++lACote;
        }
      if (c.Cote != 0) EXPECT_GT(lACote, 10);
    }
  // Laid out around a box, the letter saves and mails as it was read.
  const std::string lRtf = Debut + "\\pard " + Boite(lADroite + "\\shpwr2", "ADRESSE") + lTexte + "}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  QImage i(2480, 3508, QImage::Format_RGB32);
  ASSERT_FALSE(t.MettreEnPage(&i, 300, 300, 2480, 3508).isEmpty());
  EXPECT_EQ(t.EnregistrerRTF(), lRtf);
  const QString lHtml = QString::fromStdString(t.EnregistrerHTML());
  EXPECT_TRUE(lHtml.contains("p9m21"));
  EXPECT_FALSE(lHtml.contains(QRegularExpression("<p[^>]*margin-(top|left|right):[1-9]"))) << lHtml.toStdString();
}

// A box of a page header or footer prints at its place against the page,
// the margins or its paragraph, once on each page, not where it stands in
// the header; the header keeps its height without it.
TEST(PageCourrier, BoitesDEnTeteEtDePied) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lBords = "\\shpleft5102\\shptop567\\shpright9919\\shpbottom1134\\shpwr3";
  struct TCas {
    const char* Nom;
    std::string Groupe;
    double X, Y;  // mm from the page's corner
  };
  const TCas lCas[] = {
      {"en-tete, page", "{\\header\\pard " + Boite(lBords + "\\shpbxpage\\shpbypage", "LOGO") + "HAUT\\par}",
       5102 * MmParTwip, 567 * MmParTwip},
      {"en-tete, paragraphe", "{\\header\\pard " + Boite(lBords + "\\shpbxmargin\\shpbypara", "LOGO") + "HAUT\\par}",
       6236 * MmParTwip, (720 + 567) * MmParTwip},
      {"pied, marges", "{\\footer\\pard " + Boite(lBords + "\\shpbxmargin\\shpbymargin", "LOGO") + "BAS\\par}",
       6236 * MmParTwip, (1134 + 567) * MmParTwip},
      {"en-tete, paragraphe positionne", "{\\header\\pard HAUT\\par\\pard\\phpg\\pvpg\\posx5102\\posy567 LOGO\\par}",
       5102 * MmParTwip, 567 * MmParTwip},
  };
  std::string lLignes;
  for (int k = 0; k < 70; ++k) lLignes += "\\pard L" + std::to_string(k) + "\\par ";
  for (const TCas& c : lCas)
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::string(c.Nom) + " at " + std::to_string(lDpi));
      int lPages = 0;
      const auto m = Mots(Debut + c.Groupe + lLignes + "}", lDpi, &lPages);
      ASSERT_EQ(lPages, 2);
      const auto l = Tous(m, "LOGO");
      ASSERT_EQ(l.size(), 2u);
      for (const TMot* x : l) {
        EXPECT_NEAR(x->Gauche, c.X, 1.0);
        EXPECT_NEAR(x->Haut, c.Y, 1.5);
      }
      EXPECT_EQ(l[0]->Page, 1);
      EXPECT_EQ(l[1]->Page, 2);
      // The body starts where a header of one line puts it.
      EXPECT_NEAR(Mot(m, "L0")->Haut, 1134 * MmParTwip, 1.5);
    }
}

// A box or a shape's picture anchored in a table cell prints at its place
// against the cell (across) and its paragraph (down), or against the page
// or the margins when the letter says so, not where it stands in the cell;
// the cell's text keeps its place, or goes below a box wrapped above and
// below. The mail shows the box's text in its cell.
TEST(PageCourrier, BoitesDansUneCellule) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lBords = "\\shpleft567\\shptop1134\\shpright4534\\shpbottom2607";
  auto lLettre = [](const std::string& aForme) {
    return Debut + "\\pard REPERE\\par\\trowd\\trgaph108\\cellx5000\\cellx10000\\pard\\intbl GAUCHE\\cell\\pard\\intbl " +
           aForme + "APRES\\par\\pard\\intbl Deux\\cell\\row\\pard Fin\\par}";
  };
  for (const TCasBoiteCellule& c : CasBoiteCellule(lBords, "\\shpwr2"))
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::string(c.Nom) + " at " + std::to_string(lDpi));
      const auto m = Mots(lLettre(c.Forme), lDpi);
      ASSERT_EQ(Tous(m, "ADRESSE").size(), 1u);
      EXPECT_EQ(Tous(m, "Dupont").size(), 1u);
      const TMot *a = Mot(m, "ADRESSE"), *s = Mot(m, "APRES"), *g = Mot(m, "GAUCHE");
      ASSERT_TRUE(s && g && Mot(m, "Deux") && Mot(m, "Fin"));
      // The cell's text as if the box were not there.
      EXPECT_NEAR(s->Haut, g->Haut, 0.3);
      EXPECT_NEAR(Mot(m, "Deux")->Gauche, s->Gauche, 0.3);
      EXPECT_NEAR(a->Gauche, c.X >= 0 ? c.X : s->Gauche - c.X, 1.0);
      EXPECT_NEAR(a->Haut, c.Y >= 0 ? c.Y : s->Haut - c.Y, 1.5);
    }
  // Wrapped above and below: the cell's text goes below the box, the row with it.
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    const auto m = Mots(
        lLettre(Boite("\\shpleft567\\shptop0\\shpright4534\\shpbottom1473\\shpwr1\\shpbxcolumn\\shpbypara", "ADRESSE")),
        lDpi);
    const TMot *a = Mot(m, "ADRESSE"), *s = Mot(m, "APRES"), *g = Mot(m, "GAUCHE"), *f = Mot(m, "Fin");
    ASSERT_TRUE(a && s && g && f);
    EXPECT_NEAR(a->Haut, g->Haut, 0.5);
    EXPECT_GT(s->Haut, a->Haut + 1473 * MmParTwip);
    EXPECT_GT(f->Haut, s->Bas);
  }
  ImageDansUneCellule(lLettre, lBords);
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lLettre(Boite(lBords + "\\shpbxcolumn\\shpbypara", "ADRESSE Dupont"))));
  const std::string h = t.EnregistrerHTML();
  const size_t g = h.find("GAUCHE"), a = h.find("ADRESSE Dupont"), s = h.find("APRES"), f = h.find("</table>");
  EXPECT_TRUE(g < a && a < s && s < f && f != std::string::npos) << h;
  EXPECT_EQ(t.TexteBrut().find("ADRESSE Dupont\r\nAPRES"), t.TexteBrut().find("ADRESSE")) << t.TexteBrut();
}

// The room the layout gives the first paragraph's space before is no edit
// of the letter: laid out, it saves and mails as it was read.
TEST(PageCourrier, EspaceAvantDuPremierParagrapheNonEnregistre) {
  const std::string lRtf = Debut + "\\pard\\sb567\\sa113 Objet\\par \\pard\\sb0 Texte\\par }";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  // The paragraphs' markup (the body's own margin changes once laid out).
  auto lParagraphes = [&t] {
    const QRegularExpression p("<p [^>]*>[^<]*</p>");
    QStringList r;
    for (auto it = p.globalMatch(QString::fromStdString(t.EnregistrerHTML())); it.hasNext();)
      r << it.next().captured();
    return r;
  };
  const QStringList lHtml = lParagraphes();
  QImage i(2480, 3508, QImage::Format_RGB32);
  ASSERT_FALSE(t.MettreEnPage(&i, 300, 300, 2480, 3508).isEmpty());
  ASSERT_GT(t.Document().firstBlock().layout()->position().y(), 500);  // moved down
  EXPECT_EQ(t.EnregistrerRTF(), lRtf);
  EXPECT_EQ(lParagraphes(), lHtml);
  EXPECT_EQ(lHtml.size(), 2);
}

// A box or a shape's picture anchored in a table cell of a page header (a
// letterhead table) prints on every page at its place against the cell
// (across) and its paragraph (down), or against the page or the margins
// when the letter says so, not where it stands in the cell; the cell's text
// keeps its place, or goes below a box wrapped above and below, the row and
// the header growing with it and the body starting below. The mail shows
// the box's text in its cell.
TEST(PageCourrier, BoitesDansUneCelluleDEnTete) {
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lBords = "\\shpleft567\\shptop1134\\shpright4534\\shpbottom2607";
  std::string lLignes;
  for (int k = 0; k < 70; ++k) lLignes += "\\pard L" + std::to_string(k) + "\\par ";
  auto lLettre = [&](const std::string& aForme) {
    return Debut + "{\\header\\trowd\\trgaph108\\cellx5000\\cellx10000\\pard\\intbl GAUCHE\\cell\\pard\\intbl " +
           aForme + "APRES\\par\\pard\\intbl Deux\\cell\\row\\pard\\par}" + lLignes + "}";
  };
  for (const TCasBoiteCellule& c : CasBoiteCellule(lBords, "\\shpwr3"))
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::string(c.Nom) + " at " + std::to_string(lDpi));
      int lPages = 0;
      const auto m = Mots(lLettre(c.Forme), lDpi, &lPages);
      ASSERT_EQ(lPages, 2);
      const auto a = Tous(m, "ADRESSE"), s = Tous(m, "APRES"), g = Tous(m, "GAUCHE"), d = Tous(m, "Deux");
      ASSERT_EQ(a.size(), 2u);
      ASSERT_EQ(s.size(), 2u);
      ASSERT_EQ(g.size(), 2u);
      ASSERT_EQ(d.size(), 2u);
      EXPECT_EQ(Tous(m, "Dupont").size(), 2u);
      for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(a[k]->Page, static_cast<int>(k) + 1);
        // The cell's text as if the box were not there, the table's cells side by side.
        EXPECT_NEAR(s[k]->Haut, g[k]->Haut, 0.3);
        EXPECT_NEAR(d[k]->Gauche, s[k]->Gauche, 0.3);
        EXPECT_GT(s[k]->Gauche, 5000 * MmParTwip + 1134 * MmParTwip);
        EXPECT_NEAR(a[k]->Gauche, c.X >= 0 ? c.X : s[k]->Gauche - c.X, 1.0);
        EXPECT_NEAR(a[k]->Haut, c.Y >= 0 ? c.Y : s[k]->Haut - c.Y, 1.5);
      }
      // The body starts below the header's table.
      EXPECT_GT(Mot(m, "L0")->Haut, d[0]->Bas);
    }
  // Wrapped above and below: the cell's text goes below the box, the row,
  // the header and the body's start with it, on every page.
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    int lPages = 0;
    const auto m = Mots(
        lLettre(Boite("\\shpleft567\\shptop0\\shpright4534\\shpbottom1473\\shpwr1\\shpbxcolumn\\shpbypara", "ADRESSE")),
        lDpi, &lPages);
    ASSERT_EQ(lPages, 2);
    const auto a = Tous(m, "ADRESSE"), s = Tous(m, "APRES"), g = Tous(m, "GAUCHE");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(s.size(), 2u);
    ASSERT_EQ(g.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_NEAR(a[k]->Haut, g[k]->Haut, 0.5);
      EXPECT_GT(s[k]->Haut, a[k]->Haut + 1473 * MmParTwip - 0.3);
    }
    const auto l0 = Tous(m, "L0");
    ASSERT_EQ(l0.size(), 1u);
    EXPECT_GT(l0[0]->Haut, Tous(m, "Deux")[0]->Bas);
    // Page 2 starts as low as page 1.
    for (const TMot& x : m)
      if (x.Page == 2 && x.Texte.startsWith('L')) {
        EXPECT_NEAR(x.Haut, l0[0]->Haut, 0.3) << x.Texte.toStdString();
        break;
      }
  }
  ImageDansUneCellule(lLettre, lBords);
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lLettre(Boite(lBords + "\\shpbxcolumn\\shpbypara", "ADRESSE Dupont"))));
  const std::string h = t.EnregistrerHTML();
  const size_t g = h.find("GAUCHE"), a = h.find("ADRESSE Dupont"), s = h.find("APRES"), f = h.find("</table>"),
               c = h.find("L0");
  EXPECT_TRUE(g < a && a < s && s < f && f < c && c != std::string::npos) << h;
  // A damaged letter: a header within a header's cell, a header replacing
  // one whose table is being read, a header amid a body's row. Each table
  // stays whole in its own text.
  {
    SCOPED_TRACE("en-tetes imbriques");
    const std::string lAbime =
        Debut + "{\\header\\trowd\\cellx3000\\pard\\intbl UN\\cell{\\header\\trowd\\cellx3000\\pard\\intbl DEUX\\cell" +
        Boite(lBords + "\\shpbxcolumn\\shpbypara\\shpwr1", "BOITE") + "}\\row}" +
        "{\\header\\trowd\\cellx3000\\pard\\intbl TROIS\\cell\\row}" +
        "\\trowd\\cellx3000\\cellx6000\\pard\\intbl CORPS\\cell{\\footer\\pard PIED\\par}\\pard\\intbl "
        "SUITE\\cell\\row\\pard FIN\\par}";
    const auto m = Mots(lAbime, 300);
    EXPECT_EQ(Tous(m, "TROIS").size(), 1u) << Pages(m);
    EXPECT_EQ(Tous(m, "PIED").size(), 1u) << Pages(m);
    const TMot *x = Mot(m, "CORPS"), *y = Mot(m, "SUITE"), *z = Mot(m, "FIN");
    ASSERT_TRUE(x && y && z) << Pages(m);
    EXPECT_NEAR(x->Haut, y->Haut, 0.3);
    EXPECT_GT(y->Gauche, x->Gauche + 40);
    EXPECT_GT(z->Haut, y->Bas);
  }
}
