// The report printed to PDF and checked from outside with poppler's tools:
// page count and size, texts in order, pixels of the frame edges.
#include "documents/print/VclQrReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "ui/VclDialogue.h"

namespace {

// Stands in for the message box: a refusal is kept as title|text and no window opens. The list is
// static, so it outlives a test and SetUp has to clear it.
struct MessagesEtatEssai {
  static std::vector<std::string>& Textes() {
    static std::vector<std::string> t;
    return t;
  }
  static int Capter(bool, const std::string& aTexte, const std::string& aTitre, uint8_t, uint8_t, TControl*, int, int,
                    int, bool) {
    Textes().push_back(aTitre + "|" + aTexte);
    return 0;
  }
};

// Returns the standard output only. A tool that cannot start gives an empty text, so checks that
// look for something in it fail.
std::string ExecuterOutilEtat(const QString& aProgramme, const QStringList& aArguments) {
  QProcess p;
  p.start(aProgramme, aArguments);
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}

struct InfoPdfEssai {
  int Pages = 0;
  double Largeur = 0, Hauteur = 0;
};

// Fields without a match stay 0, so unreadable output fails the comparison with the expected size
// and page count.
InfoPdfEssai LireInfoPdf(const std::string& aSortie) {
  InfoPdfEssai i;
  QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromStdString(aSortie));
  if (m.hasMatch()) i.Pages = m.captured(1).toInt();
  m = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(QString::fromStdString(aSortie));
  if (m.hasMatch()) {
    i.Largeur = m.captured(1).toDouble();
    i.Hauteur = m.captured(2).toDouble();
  }
  return i;
}

void SauverPngEtatSiDemande(const QImage& aPage) {
  QByteArray lDossier = qgetenv("VESTRAL_SAVE_PNG");
  if (!lDossier.isEmpty()) aPage.save(QString::fromUtf8(lDossier) + "/etat_page.png");
}

// A list of rows: three columns, the middle one holding a text that may be cut.
class ListeEtatEssai : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock, so the date line and the year of the notice can be searched word for word.
    // The time is a fraction of a day added to the whole days of the date.
    DefinirHorloge([] {
      TDateTime lHeure = 0;
      TryEncodeTime(10, 30, 0, 0, lHeure);
      return EncodeDate(2026, 12, 14) + lHeure;
    });
    MessagesEtatEssai::Textes().clear();
    CrochetMessageKal = &MessagesEtatEssai::Capter;
    ASSERT_TRUE(dossier_.isValid());
    etat_.Police.Nom = "Arial";
    etat_.Police.Taille = 10;
    etat_.Page.MargeHaut = 10;
    etat_.Page.MargeBas = 20;
    etat_.Page.MargeGauche = 15;
    etat_.Page.MargeDroite = 10;
    etat_.TitrePage = "Liste des \xE9l\xE8ves";
    etat_.PiedPage = "Pied de la liste";
    etat_.Encadrement = true;
    etat_.Cible.Genre = gcPdf;
    etat_.Cible.Resolution = 300;
    // Cells print courante_, the line last made current here, so a wrong reading order would show
    // in the page text.
    etat_.OnLire = [this](TQRVCLBande*, uint32_t n) {
      courante_ = n;
      return true;
    };
    etat_.OnDefinirColonne = [this](TQRVCLReport*, TQRVCLBande*& b) {
      // The letter after the number ends it: a search for R1a cannot stop at R10a.
      b->AjouterColonne(0, 0, 30, [this](TQRVCLBande* ab, uint32_t, EtatCellule& e, TCanevasEtat& c, TRect& r) {
        ab->EcrireTexte(c, r, e.LigneFixe ? "Num" : (e.LigneLue ? "R" + std::to_string(courante_) + "a" : ""), DT_LEFT,
                        false, "");
      });
      // The width is read when a band is built and the text when a cell is drawn, so a test sets
      // both before Imprimer.
      b->AjouterColonne(0, 0, largeurTexte_,
                        [this](TQRVCLBande* ab, uint32_t, EtatCellule& e, TCanevasEtat& c, TRect& r) {
                          if (e.LigneLue) ab->EcrireTexte(c, r, texte_, DT_LEFT, true, "...");
                        });
      b->AjouterColonne(0, 0, 25, [this](TQRVCLBande* ab, uint32_t, EtatCellule& e, TCanevasEtat& c, TRect& r) {
        if (e.LigneLue) ab->EcrireTexte(c, r, "Z" + std::to_string(courante_), DT_RIGHT, false, "");
      });
    };
  }
  void TearDown() override {
    // Both hooks are global and would otherwise reach the tests run after this one.
    CrochetMessageKal = nullptr;
    DefinirHorloge(nullptr);
  }
  std::string Pdf() { return (dossier_.path() + "/liste.pdf").toStdString(); }
  std::string Info() { return ExecuterOutilEtat("pdfinfo", {QString::fromStdString(Pdf())}); }
  std::string Texte() { return ExecuterOutilEtat("pdftotext", {"-layout", QString::fromStdString(Pdf()), "-"}); }
  // Renders a single page. The -singlefile option leaves the page number out of the name, so p.png
  // is replaced on each call. A failed first rendering gives a null image.
  QImage PageRendue(int aPage, int aDpi) {
    QString lBase = dossier_.path() + "/p";
    ExecuterOutilEtat("pdftoppm",
                      {"-r", QString::number(aDpi), "-f", QString::number(aPage), "-l", QString::number(aPage), "-png",
                       "-singlefile", QString::fromStdString(Pdf()), lBase});
    return QImage(lBase + ".png");
  }
  bool Imprimer(uint32_t aLignes) {
    if (!etat_.Preparer(aLignes, true)) return false;
    etat_.Cible.FichierPdf = Pdf();
    return etat_.Lancer(false);
  }
  // Looks at the 3 by 3 pixels around the point, since rounding millimetres to pixels can miss a
  // thin line by one. The point must lie at least one pixel inside the image.
  static bool Sombre(const QImage& i, int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (qGray(i.pixel(x + dx, y + dy)) < 160) return true;
    return false;
  }

  QTemporaryDir dossier_;
  TQRVCLReport etat_;
  uint32_t courante_ = 0;
  double largeurTexte_ = 60;
  std::string texte_ = "court";
};

TEST_F(ListeEtatEssai, PagesTextesEtCadreDeUnACinqCentsLignes) {
  for (uint32_t lLignes : {1u, 37u, 500u}) {
    SCOPED_TRACE(lLignes);
    ASSERT_TRUE(Imprimer(lLignes));
    const uint32_t P = etat_.LignesParPage;
    ASSERT_GT(P, 10u);
    // Rounds up by another formula than Preparer's: with P = 40, 37 lines give 76 / 40 = 1 page
    // and 500 give 539 / 40 = 13.
    const uint32_t lPages = (lLignes + P - 1) / P;
    EXPECT_EQ(etat_.NombrePages, lPages);
    InfoPdfEssai lInfo = LireInfoPdf(Info());
    EXPECT_EQ(lInfo.Pages, static_cast<int>(lPages));
    EXPECT_NEAR(lInfo.Largeur, 595.3, 0.5);  // A4 portrait, in points
    EXPECT_NEAR(lInfo.Hauteur, 841.9, 0.5);

    std::string t = Texte();
    size_t lPos = 0;
    for (uint32_t p = 1; p <= lPages; ++p) {
      // pdftotext answers in UTF-8, so an accented letter takes two bytes here against one in
      // TitrePage.
      size_t lTitre = t.find("Liste des \xC3\xA9l\xC3\xA8ves", lPos);
      ASSERT_NE(lTitre, std::string::npos) << p;
      // The line break after the number keeps page 1 from matching page 10.
      size_t lNumero = t.find("Page : " + std::to_string(p) + "\n", lPos);
      ASSERT_NE(lNumero, std::string::npos) << p;
      EXPECT_NE(t.rfind("14/12/2026 10:30:00", lNumero), std::string::npos);
      // One past this title, so the next page has to bring a title of its own.
      lPos = lTitre + 1;
    }
    EXPECT_NE(t.find("Pied de la liste"), std::string::npos);
    EXPECT_NE(t.find("Tarvelle Soft 2026"), std::string::npos);
    // Cells in order, the three of a row on one line.
    size_t lCurseur = 0;
    for (uint32_t n = 1; n <= lLignes; ++n) {
      std::string lCellule = "R" + std::to_string(n) + "a";
      size_t lIci = t.find(lCellule + " ", lCurseur);
      ASSERT_NE(lIci, std::string::npos) << lCellule;
      size_t lFin = t.find('\n', lIci);
      std::string lLigne = t.substr(lIci, lFin - lIci);
      EXPECT_NE(lLigne.find("court"), std::string::npos) << lLigne;
      EXPECT_NE(lLigne.find("Z" + std::to_string(n)), std::string::npos) << lLigne;
      lCurseur = lFin;
    }
  }

  // Frame of the last page of 500 lines, at 100 dpi: left edge at the left
  // margin, top edge above the first data row, bottom edge under the last line.
  const int lDpi = 100;
  QImage lPage = PageRendue(static_cast<int>(etat_.NombrePages), lDpi);
  ASSERT_FALSE(lPage.isNull());
  EXPECT_EQ(lPage.width(), std::lround(210 / 25.4 * lDpi));
  auto px = [&](double mm) { return static_cast<int>(std::lround(mm * lDpi / 25.4)); };
  const double H = etat_.HauteurLigne, Y0 = etat_.Page.MargeHaut + etat_.HauteurEntete;
  // Lines left for the last page: with 40 per page, 500 - 12 * 40 = 20.
  const uint32_t lDernieres = 500 - (etat_.NombrePages - 1) * etat_.LignesParPage;
  // The fixed rows stand above the frame, so its top lies LignesFixes rows under the band's top.
  const double lHautCadre = Y0 + etat_.LignesFixes * H, lBasCadre = Y0 + (etat_.LignesFixes + lDernieres) * H;
  const double lMilieu = (lHautCadre + lBasCadre) / 2;
  EXPECT_TRUE(Sombre(lPage, px(15), px(lMilieu)));                 // left edge
  EXPECT_TRUE(Sombre(lPage, px(15 + 30 + 60 + 25), px(lMilieu)));  // right edge
  // 45 mm is the border between the first two columns, blank since TraitsColonnes is off.
  EXPECT_FALSE(Sombre(lPage, px(15 + 30), px(lMilieu)));           // no column line asked
  EXPECT_FALSE(Sombre(lPage, px(10), px(lMilieu)));                // outside
  EXPECT_TRUE(Sombre(lPage, px(15 + 100), px(lHautCadre)));        // top edge, in the empty part of the row
  EXPECT_TRUE(Sombre(lPage, px(15 + 100), px(lBasCadre)));         // bottom edge under the last line
  // Three rows lower the page is blank: the frame follows the lines and does not run to the foot
  // of the page.
  EXPECT_FALSE(Sombre(lPage, px(15 + 100), px(lBasCadre + 3 * H)));
  SauverPngEtatSiDemande(lPage);
}

TEST_F(ListeEtatEssai, PaysageEtTexteTropLongCoupe) {
  etat_.Page.Portrait = false;
  texte_ = "Un texte beaucoup trop long pour tenir dans sa cellule de la liste";
  largeurTexte_ = 40;
  etat_.TraitsColonnes = true;
  ASSERT_TRUE(Imprimer(3));
  InfoPdfEssai lInfo = LireInfoPdf(Info());
  EXPECT_EQ(lInfo.Pages, 1);
  EXPECT_NEAR(lInfo.Largeur, 841.9, 0.5);
  EXPECT_NEAR(lInfo.Hauteur, 595.3, 0.5);
  std::string t = Texte();
  EXPECT_EQ(t.find(texte_), std::string::npos);
  size_t lIci = t.find("R1a ");
  ASSERT_NE(lIci, std::string::npos);
  std::string lLigne = t.substr(lIci, t.find('\n', lIci) - lIci);
  size_t lDebut = lLigne.find("Un texte");
  ASSERT_NE(lDebut, std::string::npos) << lLigne;
  size_t lSuffixe = lLigne.find("...", lDebut);
  ASSERT_NE(lSuffixe, std::string::npos) << lLigne;
  // More than 10 characters before the suffix show that the cut uses the room there is.
  EXPECT_GT(lSuffixe - lDebut, 10u);
  // Nothing of the text crosses the column line at the cell's right edge.
  const int lDpi = 150;
  QImage lPage = PageRendue(1, lDpi);
  auto px = [&](double mm) { return static_cast<int>(std::lround(mm * lDpi / 25.4)); };
  const double H = etat_.HauteurLigne, Y0 = etat_.Page.MargeHaut + etat_.HauteurEntete + H;
  const int x = px(15 + 30 + 40);
  EXPECT_TRUE(Sombre(lPage, x, px(Y0 + H / 2)));
  int lEncre = 0;
  // Starts 3 pixels right of the column line and stays 2 pixels inside the row, so that neither
  // this line nor the row's edges count as ink. px(2) is 12 here: the scan covers the first 2 mm
  // of the next cell, whose own text is right-aligned.
  for (int dx = 3; dx < px(2); ++dx)
    for (int y = px(Y0) + 2; y < px(Y0 + H) - 2; ++y) lEncre += qGray(lPage.pixel(x + dx, y)) < 128;
  EXPECT_EQ(lEncre, 0);
}

// Only a cut text carries the suffix on the page: a name that fits prints as it is.
TEST_F(ListeEtatEssai, TexteQuiTientSansSuffixe) {
  texte_ = "Dupont";
  largeurTexte_ = 40;
  ASSERT_TRUE(Imprimer(3));
  const std::string t = Texte();
  size_t lIci = t.find("R2a ");
  ASSERT_NE(lIci, std::string::npos) << t;
  const std::string lLigne = t.substr(lIci, t.find('\n', lIci) - lIci);
  EXPECT_NE(lLigne.find("Dupont"), std::string::npos) << lLigne;
  // No other text on the page has three dots, so any found would come from a cell.
  EXPECT_EQ(t.find("..."), std::string::npos) << t;
}

// Each call meets a different refusal, in the order in which Preparer tests them; margins of 150 +
// 150 mm exceed the 297 mm height of the page.
TEST_F(ListeEtatEssai, Refus) {
  EXPECT_FALSE(etat_.Preparer(0, true));
  etat_.Page.MargeHaut = 150;
  etat_.Page.MargeBas = 150;
  EXPECT_FALSE(etat_.Preparer(5, true));
  etat_.Page.MargeHaut = 10;
  etat_.Page.MargeBas = 10;
  etat_.OnDefinirColonne = [](TQRVCLReport*, TQRVCLBande*&) {};
  EXPECT_FALSE(etat_.Preparer(5, true));
  EXPECT_EQ(etat_.Bande(0), nullptr);
  // The literals are split after the E9 escape because the next letter, e, is a hexadecimal digit
  // and would be read as part of it.
  std::vector<std::string> lAttendus = {
      "Impression impossible|Aucune donn\xE9"
      "e \xE0 imprimer.",
      "Impression impossible|L'espace d'impression est insuffisant.",
      "Impression impossible|Aucune colonne s\xE9lectionn\xE9"
      "e."};
  EXPECT_EQ(MessagesEtatEssai::Textes(), lAttendus);
}

// Margins changed after a measure (a damaged settings record) are measured
// again: refused when no line fits, else the pages hold what fits.
TEST_F(ListeEtatEssai, MargesChangeesApresLaMesure) {
  ASSERT_TRUE(etat_.Preparer(100, true));
  const uint32_t lAvant = etat_.LignesParPage;
  etat_.Liberer();
  etat_.Page.MargeHaut = 400;
  etat_.Page.MargeBas = 400;
  // AMesurer is false, yet the page differs from the one measured, so Preparer measures again.
  // With the old line count it would have built pages on which no line fits.
  EXPECT_FALSE(etat_.Preparer(100, false));
  EXPECT_EQ(etat_.Bande(0), nullptr);
  const std::vector<std::string> lAttendus = {"Impression impossible|L'espace d'impression est insuffisant."};
  EXPECT_EQ(MessagesEtatEssai::Textes(), lAttendus);
  etat_.Page.MargeHaut = 100;
  etat_.Page.MargeBas = 20;
  ASSERT_TRUE(etat_.Preparer(100, false));
  EXPECT_LT(etat_.LignesParPage, lAvant);
  EXPECT_GT(etat_.LignesParPage, 0u);
  EXPECT_EQ(etat_.NombrePages, (100 + etat_.LignesParPage - 1) / etat_.LignesParPage);
}

TEST_F(ListeEtatEssai, EtatsDesCellulesEtLecturesSurLaDernierePage) {
  std::vector<std::pair<uint32_t, EtatCellule>> lVus;
  std::vector<uint32_t> lLus;
  etat_.LignesFixes = 2;
  etat_.OnLire = [&](TQRVCLBande*, uint32_t n) {
    lLus.push_back(n);
    return true;
  };
  etat_.OnDefinirColonne = [&](TQRVCLReport*, TQRVCLBande*& b) {
    b->AjouterColonne(
        0, 0, 30, [&](TQRVCLBande*, uint32_t l, EtatCellule& e, TCanevasEtat&, TRect&) { lVus.emplace_back(l, e); });
  };
  // A first measure gives P, from which N fills two pages and half of a third: P = 40 makes N =
  // 100.
  etat_.Mesurer();
  const uint32_t P = etat_.LignesParPage;
  const uint32_t N = 2 * P + P / 2;
  ASSERT_TRUE(Imprimer(N));
  ASSERT_EQ(etat_.NombrePages, 3u);
  // Rows past the last line reach the column's callback as well, while the measuring runs add
  // none.
  ASSERT_EQ(lVus.size(), 3 * (P + 2));
  // Page 3: rows 0 and 1 fixed, row 2 first data row, the last row of the page
  // beyond the last line: a data row not read.
  const size_t lDebut = 2 * (P + 2);
  EXPECT_TRUE(lVus[lDebut].second.LigneFixe);
  EXPECT_TRUE(lVus[lDebut + 2].second.PremiereLigneDonnees);
  EXPECT_TRUE(lVus[lDebut + 2].second.LigneLue);
  // With P = 40, page 3 begins at entry 84 and its last line is entry 105: two fixed rows, then
  // the 20th data row.
  const auto& lDerniere = lVus[lDebut + 1 + P / 2];
  EXPECT_TRUE(lDerniere.second.DerniereLigne);
  const auto& lFin = lVus.back();
  // Rows are numbered from 0, fixed ones included, so the last of P + 2 is P + 1.
  EXPECT_EQ(lFin.first, P + 1);
  EXPECT_TRUE(lFin.second.DerniereLignePage && lFin.second.LigneDonnees);
  EXPECT_FALSE(lFin.second.LigneLue);
  // OnLire: once before each page, then every line that exists, never beyond N.
  EXPECT_EQ(lLus.size(), N + 3);
  EXPECT_EQ(*std::max_element(lLus.begin(), lLus.end()), N);
  // A second run (print after preview) starts from line 1 again.
  lLus.clear();
  // No new Preparer: the same bands are printed again, so Generer has to restart the line counter
  // itself.
  etat_.Lancer(false);
  ASSERT_FALSE(lLus.empty());
  EXPECT_EQ(lLus.front(), 1u);
}

TEST_F(ListeEtatEssai, TitreRaccourciEtLancer) {
  etat_.TitrePage = std::string(300, 'W');
  // Mesurer would otherwise free the title before it can be read.
  etat_.LibererLibellesApresMesure = false;
  etat_.Mesurer();
  ASSERT_TRUE(etat_.LibelleTitre);
  // Refers into the label, so it holds only until ConstruireEnteteEtPied replaces the labels
  // below.
  const std::string& lTitre = etat_.LibelleTitre->Texte;
  ASSERT_LT(lTitre.size(), 300u);
  EXPECT_EQ(lTitre.back(), '.');
  EXPECT_LE(LargeurEcran(etat_.LibelleTitre->Police, lTitre) * 0.267, etat_.LargeurUtile);
  // Leaves 210 - 104 - 105.9 = 0.1 mm, too narrow even for the full stop; the shortening must
  // still end.
  etat_.Page.MargeGauche = 104;
  etat_.Page.MargeDroite = 105.9;
  etat_.TitrePage = "W";
  etat_.ConstruireEnteteEtPied();
  EXPECT_EQ(etat_.LibelleTitre->Texte, ".");

  int lApercus = 0;
  DefinirApercuEtat([&](TQRVCLReport&) { ++lApercus; });
  EXPECT_FALSE(etat_.Lancer(true));
  // Nothing is prepared and no file is named, so nothing is printed; the count below shows that a
  // print leaves the preview hook alone.
  EXPECT_TRUE(etat_.Lancer(false));
  DefinirApercuEtat(nullptr);
  EXPECT_EQ(lApercus, 1);
}

TEST(BandeEtat, AjusterTexteEtCouleurs) {
  QImage lImage(100, 100, QImage::Format_RGB32);
  lImage.setDotsPerMeterX(11811);  // 300 dpi
  lImage.setDotsPerMeterY(11811);
  TCanevasEtat c(&lImage, nullptr);
  c.Font.Taille = 10;
  const int i = c.TextWidth("i");
  std::string t = "abc";
  // The width of one i is kept free on each side, so a box of two leaves no room: the text becomes
  // empty and does not count as cut.
  EXPECT_FALSE(TQRVCLBande::AjusterTexte(t, c, 0, "...", TRect{0, 0, 2 * i, 10}));
  EXPECT_EQ(t, "");
  t = "";
  EXPECT_FALSE(TQRVCLBande::AjusterTexte(t, c, 0, "...", TRect{0, 0, 1000, 10}));
  // The suffix marks a cut: a text that fits keeps its own ending, or every cell
  // of a printed list would read as cut.
  // A text fits when it is narrower than the room; the suffix counts only once
  // a character has to go.
  const int lDupont = c.TextWidth("Dupont");
  // The last width holds abcdefgh... with one unit to spare, so the cut must stop exactly there.
  const struct {
    std::string texte;
    int largeur;  // room left once the two "i" margins are taken
    bool coupe;
    std::string attendu;
  } cas[] = {
      {"abc", 1000, false, "abc"},
      {"Dupont", lDupont + 1, false, "Dupont"},
      {"abcdefghijklmnopqrstuvwxyz", c.TextWidth("abcdefgh...") + 1, true, "abcdefgh..."},
  };
  for (const auto& k : cas) {
    t = k.texte;
    EXPECT_EQ(TQRVCLBande::AjusterTexte(t, c, k.largeur + 2 * i, "...", TRect{}), k.coupe) << k.texte;
    EXPECT_EQ(t, k.attendu) << k.texte;
  }
  // Exactly as wide as the room: cut.
  t = "Dupont";
  EXPECT_TRUE(TQRVCLBande::AjusterTexte(t, c, lDupont + 2 * i, "...", TRect{}));
  EXPECT_LT(t.size(), 9u);
  EXPECT_EQ(t.substr(t.size() - 3), "...");

  TQRVCLReport lEtat;
  TQRVCLBande lBande(&lEtat);
  // Without colour, red turns black while silver is kept; the style is still applied.
  lEtat.Couleur = false;
  lBande.AppliquerCouleurTexte(c, clRed, fsBold);
  EXPECT_EQ(c.Font.Couleur, clBlack);
  EXPECT_EQ(c.Font.Style, fsBold);
  lBande.AppliquerCouleurTexte(c, clSilver, 0);
  EXPECT_EQ(c.Font.Couleur, clSilver);
  lEtat.Couleur = true;
  lBande.AppliquerCouleurTexte(c, clRed, 0);
  EXPECT_EQ(c.Font.Couleur, clRed);
  EXPECT_EQ(NombreColonnesAjoutees, 0);
  lBande.AjouterColonne(1, 2, 30, nullptr);
  EXPECT_EQ(NombreColonnesAjoutees, 1);
  lBande.ViderColonnes();
  EXPECT_EQ(lBande.RecupereNombreColonnes(), 0);
}

}  // namespace
