// Footnotes that do not fit under the rest of their page's body, in letters
// written with the word processor, printed through the user's print path at
// two resolutions and read back from the PDF: the paragraph holding the
// marks is split by lines where the word processor splits it, each mark's
// line on its note's page, and a note too long for the room left goes on at
// the next page's foot.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "documents/testsupport/ImpressionLettreEssai.h"

namespace NotesCoupees_test_detail {
using ImpressionLettreEssai::TImpression;
using ImpressionLettreEssai::TMot;
constexpr int ResolutionsNotes[] = {300, 600};

std::string Lettre(const std::string& aNom) {
  std::ifstream f(std::string(VESTRAL_LETTRES_ESSAI) + "/corpus/" + aNom, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A page's words in the order they are printed (the body's, then the notes').
std::vector<const TMot*> Page(const TImpression& i, int aPage) {
  std::vector<const TMot*> r;
  for (const TMot& m : i.Mots)
    if (m.Page == aPage) r.push_back(&m);
  return r;
}

// The place of the first word aTexte on the page, past aDepuis; the page's size when none.
size_t Rang(const std::vector<const TMot*>& aPage, const QString& aTexte, size_t aDepuis = 0) {
  for (size_t k = aDepuis; k < aPage.size(); ++k)
    if (aPage[k]->Texte == aTexte) return k;
  return aPage.size();
}

// The words from aDebut on lie below every word before them, above the page's bottom margin.
void SousLeCorps(const std::vector<const TMot*>& aPage, size_t aDebut) {
  ASSERT_LT(aDebut, aPage.size());
  double lCorps = 0, lNotes = 1e9, lBas = 0;
  for (size_t k = 0; k < aPage.size(); ++k)
    if (k < aDebut) {
      lCorps = std::max(lCorps, aPage[k]->Bas);
    } else {
      lNotes = std::min(lNotes, aPage[k]->Haut);
      lBas = std::max(lBas, aPage[k]->Bas);
    }
  EXPECT_LT(lCorps, lNotes);
  EXPECT_LT(lBas, 297 - 15 + 0.5);
}
}  // namespace NotesCoupees_test_detail

// A circular whose paragraph at page one's foot carries two notes: its lines
// down to the one after the first mark stay on page one with the first
// note, the line holding the second mark goes to page two with its note.
TEST(NotesCoupees, ParagrapheCoupeEntreSesDeuxNotes) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lRtf = Lettre("48-notes-coupees.rtf");
  for (const int lDpi : ResolutionsNotes) {
    SCOPED_TRACE(lDpi);
    const TImpression i = ImpressionLettreEssai::Imprimer(lRtf, lDpi);
    ASSERT_EQ(i.Pages, 2);
    const auto p1 = Page(i, 1), p2 = Page(i, 2);
    ASSERT_FALSE(p1.empty() || p2.empty());
    // Page one: the body down to "... de les rappeler à votre", then the first note.
    const size_t a = Rang(p1, "Article");
    ASSERT_LT(a, p1.size()) << i.Texte();
    ASSERT_GE(a, 2u);
    EXPECT_EQ(p1[a - 1]->Texte, "1");
    EXPECT_EQ(p1[a - 2]->Texte, "votre");
    EXPECT_EQ(p1.back()->Texte, QString::fromUtf8("répétées."));
    SousLeCorps(p1, a - 1);
    // Page two: the paragraph's rest, the second mark's line, then the second note.
    EXPECT_EQ(p2.front()->Texte, "enfant.");
    const size_t r = Rang(p2, QString::fromUtf8("Règlement"));
    ASSERT_LT(r, p2.size()) << i.Texte();
    EXPECT_EQ(p2[r - 1]->Texte, "2");
    EXPECT_EQ(p2[r - 2]->Texte, "principal");
    EXPECT_LT(Rang(p2, "prévoit"), r);
    SousLeCorps(p2, r - 1);
  }
}

// A note longer than the room left under its mark's line: the line stays,
// the note fills the page's foot and goes on at the next page's, under that
// page's body; the paragraph's rest starts the next page.
TEST(NotesCoupees, NoteLongueContinueAuPiedSuivant) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lRtf = Lettre("49-note-longue.rtf");
  for (const int lDpi : ResolutionsNotes) {
    SCOPED_TRACE(lDpi);
    const TImpression i = ImpressionLettreEssai::Imprimer(lRtf, lDpi);
    ASSERT_EQ(i.Pages, 2);
    const auto p1 = Page(i, 1), p2 = Page(i, 2);
    ASSERT_FALSE(p1.empty() || p2.empty());
    // Page one: the body down to the mark's line "... dispositions et de les", then the note's start.
    const size_t c = Rang(p1, "Conditions");
    ASSERT_LT(c, p1.size()) << i.Texte();
    ASSERT_GE(c, 2u);
    EXPECT_EQ(p1[c - 1]->Texte, "1");
    EXPECT_EQ(p1[c - 2]->Texte, "les");
    SousLeCorps(p1, c - 1);
    // Cut between two of its lines: "... à votre enfant. Les" | "élèves sont tenus ...".
    EXPECT_EQ(p1.back()->Texte, "Les");
    EXPECT_GT(p1.back()->Bas, 270);
    // Page two: the paragraph's rest first, the body's end, then the note's end at the foot.
    EXPECT_EQ(p2.front()->Texte, "rappeler");
    const size_t f = Rang(p2, QString::fromUtf8("distinguées."));
    ASSERT_LT(f + 1, p2.size()) << i.Texte();
    EXPECT_EQ(p2[f + 1]->Texte, QString::fromUtf8("élèves"));
    EXPECT_GT(p2[f + 1]->Haut, 200);
    EXPECT_EQ(p2.back()->Texte, QString::fromUtf8("intérieur."));
    EXPECT_GT(p2.back()->Bas, 270);
    SousLeCorps(p2, f + 1);
    EXPECT_EQ(Rang(p2, "Conditions"), p2.size());
  }
}

// A paragraph whose note comes near the page's foot, after more and more
// lines before it: split by lines, never losing or doubling a word, its
// mark's line always on its note's page and the body above the notes; kept
// whole (\keep) it goes whole; under widow and orphan control (\widctlpar)
// it leaves two lines at least on either page.
TEST(NotesCoupees, CoupeGardeVeuvesEtParagraphesEntiers) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lDebut =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134"
      "\\margb1134\\f0\\fs24 ";
  std::string lNote = "{\\super\\chftn}{\\*\\footnote\\pard\\plain\\fs24{\\super\\chftn} NOTE";
  for (int k = 1; k <= 40; ++k) lNote += " Renvoi" + std::to_string(k);
  lNote += "}";
  // The paragraph's lines on each page, told by their tops.
  auto lLignes = [](const TImpression& i, int aPage) {
    std::vector<int> r;
    for (const TMot& m : i.Mots)
      if (m.Page == aPage && m.Texte.startsWith("Mot") &&
          std::find(r.begin(), r.end(), static_cast<int>(m.Haut * 2)) == r.end())
        r.push_back(static_cast<int>(m.Haut * 2));
    return r.size();
  };
  bool lCoupe = false, lVeuve = false;
  for (int n = 44; n <= 51; ++n) {
    size_t lSimple = 0;  // the paragraph's lines on page one, plainly split
    for (const std::string lGenre : {"", "\\widctlpar", "\\keep"}) {
      SCOPED_TRACE(std::to_string(n) + " lines before, " + lGenre);
      std::string r = lDebut;
      for (int k = 1; k <= n; ++k) r += "\\pard Ligne" + std::to_string(k) + "\\par ";
      r += "\\pard" + lGenre;
      for (int k = 1; k <= 100; ++k) r += " Mot" + std::to_string(k) + (k == 20 ? " " + lNote : "");
      const TImpression i = ImpressionLettreEssai::Imprimer(r + "\\par}", 300);
      ASSERT_TRUE(i.Imprimee);
      for (int k = 1; k <= 100; ++k) {
        const QString x = "Mot" + QString::number(k);
        ASSERT_TRUE(i.Mot(x) && !i.Mot(x, 1)) << x.toStdString();
      }
      const TMot *lMarque = i.Mot("Mot20"), *lRenvoi = i.Mot("NOTE");
      ASSERT_TRUE(lRenvoi && !i.Mot("NOTE", 1));
      EXPECT_EQ(lMarque->Page, lRenvoi->Page);
      for (const TMot& m : i.Mots)
        if (m.Page == lRenvoi->Page && (m.Texte.startsWith("Mot") || m.Texte.startsWith("Ligne"))) {
          EXPECT_LT(m.Bas, lRenvoi->Haut) << m.Texte.toStdString();
        }
      const size_t a = lLignes(i, 1), b = lLignes(i, 2);
      if (lGenre.empty()) {
        lSimple = a;
        lCoupe = lCoupe || (a > 0 && b > 0);
      } else if (lGenre == "\\keep") {
        EXPECT_TRUE(a == 0 || b == 0) << a << " " << b;
      } else {
        EXPECT_TRUE(a == 0 || b == 0 || (a >= 2 && b >= 2)) << a << " " << b;
        lVeuve = lVeuve || lSimple == 1;
      }
    }
  }
  // The paragraph was split, one of its lines alone on page one once.
  EXPECT_TRUE(lCoupe);
  EXPECT_TRUE(lVeuve);
}

namespace NotesCoupees_test_detail {
// A4 with 20 mm margins, 12 pt sans; the body ends 277 mm down.
const std::string DebutLettre =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134"
    "\\margb1134\\f0\\fs24 ";
constexpr double BasCorps = 297 - 20;

// A footnote's mark and its text: "NOTE" then aMots words aMot1, aMot2...
std::string Note(const std::string& aMot, int aMots) {
  std::string r = "{\\super\\chftn}{\\*\\footnote\\pard\\plain\\fs24{\\super\\chftn} NOTE";
  for (int k = 1; k <= aMots; ++k) r += " " + aMot + std::to_string(k);
  return r + "}";
}

// Each of aMot1 to aMot<aMots> is printed once.
void ChacunUneFois(const TImpression& i, const std::string& aMot, int aMots) {
  for (int k = 1; k <= aMots; ++k) {
    const QString x = QString::fromStdString(aMot) + QString::number(k);
    EXPECT_TRUE(i.Mot(x) && !i.Mot(x, 1)) << x.toStdString() << " in " << i.Texte();
  }
}
}  // namespace NotesCoupees_test_detail

// A note still going on past the body's last page: pages are added whose
// body is empty and whose foot holds the note's rest; every line of the
// note printed once, none over the body nor below its bottom. The letter
// ends with the mark's paragraph, or with an empty one after it.
TEST(NotesCoupees, NoteContinueSurDesPagesAjoutees) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  for (const auto& [n, lMots, lFin] :
       {std::tuple<int, int, std::string>{38, 150, "}"}, {38, 700, "\\par}"}, {44, 700, "}"}, {48, 150, "\\par}"}}) {
    SCOPED_TRACE(std::to_string(n) + " lines before, " + std::to_string(lMots) + " words, " + lFin);
    std::string r = DebutLettre;
    for (int k = 1; k <= n; ++k) r += "\\pard Ligne" + std::to_string(k) + "\\par ";
    r += "\\pard Fin" + Note("Renvoi", lMots) + " du courrier." + lFin;
    for (const int lDpi : ResolutionsNotes) {
      SCOPED_TRACE(lDpi);
      const TImpression i = ImpressionLettreEssai::Imprimer(r, lDpi);
      ASSERT_TRUE(i.Imprimee);
      ChacunUneFois(i, "Ligne", n);
      ChacunUneFois(i, "Renvoi", lMots);
      const TMot *lFin = i.Mot("Fin"), *lNote = i.Mot("NOTE");
      ASSERT_TRUE(lFin && lNote);
      EXPECT_EQ(lFin->Page, 1);
      EXPECT_EQ(lNote->Page, 1);
      // Page by page: the note's words below the body's, all above the body's bottom.
      for (int p = 1; p <= i.Pages; ++p) {
        double lCorps = 0, lNotes = 1e9;
        for (const TMot& m : i.Mots) {
          if (m.Page != p) continue;
          EXPECT_LT(m.Bas, BasCorps + 0.5) << m.Texte.toStdString() << " page " << p;
          if (m.Texte == "1") continue;  // the mark, in the body and before the note
          const bool lDeNote = m.Texte.startsWith("Renvoi") || m.Texte == "NOTE";
          if (lDeNote)
            lNotes = std::min(lNotes, m.Haut);
          else
            lCorps = std::max(lCorps, m.Bas);
        }
        EXPECT_LT(lCorps, lNotes) << "page " << p;
      }
      // The note's end on the last page, alone, at its foot.
      const TMot* lDernier = i.Mot("Renvoi" + QString::number(lMots));
      ASSERT_TRUE(lDernier);
      EXPECT_EQ(lDernier->Page, i.Pages);
      EXPECT_GT(lDernier->Bas, BasCorps - 8);
      // Past page one, the note alone.
      EXPECT_GE(i.Pages, lMots > 150 ? 3 : 2);
      for (const TMot& m : i.Mots) {
        if (m.Page > 1) {
          EXPECT_TRUE(m.Texte.startsWith("Renvoi")) << m.Texte.toStdString();
        }
      }
    }
  }
}

// A table crossing page one's end, its notes' page further on: Qt's cut of
// the table stays (the page holds no note), its first rows on page one.
TEST(NotesCoupees, TableauCoupeSansNoteSurSaPage) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  std::string r = DebutLettre;
  for (int k = 1; k <= 40; ++k) r += "\\pard Ligne" + std::to_string(k) + "\\par ";
  for (int k = 1; k <= 30; ++k)
    r += "\\trowd\\cellx3000\\cellx9000\\pard\\intbl Rang" + std::to_string(k) + "\\cell Valeur" + std::to_string(k) +
         "\\cell\\row ";
  r += "\\pard Apres" + Note("Renvoi", 5) + " le tableau.\\par}";
  for (const int lDpi : ResolutionsNotes) {
    SCOPED_TRACE(lDpi);
    const TImpression i = ImpressionLettreEssai::Imprimer(r, lDpi);
    ASSERT_TRUE(i.Imprimee);
    ChacunUneFois(i, "Rang", 30);
    const TMot *a = i.Mot("Rang1"), *b = i.Mot("Rang30"), *lNote = i.Mot("NOTE"), *lApres = i.Mot("Apres");
    ASSERT_TRUE(a && b && lNote && lApres);
    EXPECT_EQ(a->Page, 1);
    EXPECT_LT(a->Haut, 240);
    EXPECT_EQ(b->Page, 2);
    EXPECT_EQ(lApres->Page, 2);
    EXPECT_EQ(lNote->Page, 2);
    for (const TMot& m : i.Mots) EXPECT_LT(m.Bas, BasCorps + 0.5) << m.Texte.toStdString();
  }
}

// A paragraph begun on page one whose marks on page two carry notes too
// long for the rest of that page: split again there by lines, each mark's
// line on its note's page, the body above the notes, every word once; under
// widow and orphan control, two lines at least of it on each page.
TEST(NotesCoupees, ParagrapheCommenceCoupeDeNouveau) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  auto lNote = [](const std::string& aNom, const std::string& aMot) {
    std::string r = "{\\super\\chftn}{\\*\\footnote\\pard\\plain\\fs24{\\super\\chftn} " + aNom;
    for (int k = 1; k <= 300; ++k) r += " " + aMot + std::to_string(k);
    return r + "}";
  };
  bool lTroisPages = false;
  for (const int n : {20, 30}) {
    for (const int lSeconde : {500, 560, 620}) {
      for (const std::string lGenre : {"", "\\widctlpar"}) {
        SCOPED_TRACE(std::to_string(n) + " lines before, second mark at " + std::to_string(lSeconde) + " " + lGenre);
        std::string r = DebutLettre;
        for (int k = 1; k <= n; ++k) r += "\\pard Ligne" + std::to_string(k) + "\\par ";
        r += "\\pard" + lGenre;
        for (int k = 1; k <= 700; ++k) {
          r += " Mot" + std::to_string(k);
          if (k == 440) r += lNote("PREMIERE", "Alpha");
          if (k == lSeconde) r += lNote("SECONDE", "Beta");
        }
        r += "\\par\\pard Fin.\\par}";
        const TImpression i = ImpressionLettreEssai::Imprimer(r, 300);
        ASSERT_TRUE(i.Imprimee);
        ChacunUneFois(i, "Mot", 700);
        ChacunUneFois(i, "Alpha", 300);
        ChacunUneFois(i, "Beta", 300);
        const TMot *a = i.Mot("Mot440"), *b = i.Mot("Mot" + QString::number(lSeconde));
        const TMot *lA = i.Mot("PREMIERE"), *lB = i.Mot("SECONDE"), *lPremier = i.Mot("Mot1"),
                   *lDernier = i.Mot("Mot700");
        ASSERT_TRUE(a && b && lA && lB && lPremier && lDernier);
        EXPECT_EQ(lPremier->Page, 1);
        EXPECT_EQ(a->Page, lA->Page);
        EXPECT_EQ(b->Page, lB->Page);
        lTroisPages = lTroisPages || lDernier->Page == 3;
        for (int p = 1; p <= i.Pages; ++p) {
          double lCorps = 0, lNotes = 1e9;
          std::vector<int> lLignes;  // the paragraph's lines on the page, by their tops
          for (const TMot& m : i.Mots) {
            if (m.Page != p) continue;
            EXPECT_LT(m.Bas, BasCorps + 0.5) << m.Texte.toStdString() << " page " << p;
            if (m.Texte == "1" || m.Texte == "2") continue;  // the marks
            const bool lDeNote = m.Texte.startsWith("Alpha") || m.Texte.startsWith("Beta") || m.Texte == "PREMIERE" ||
                                 m.Texte == "SECONDE";
            if (lDeNote) {
              lNotes = std::min(lNotes, m.Haut);
            } else {
              lCorps = std::max(lCorps, m.Bas);
              if (m.Texte.startsWith("Mot") &&
                  std::find(lLignes.begin(), lLignes.end(), static_cast<int>(m.Haut * 2)) == lLignes.end())
                lLignes.push_back(static_cast<int>(m.Haut * 2));
            }
          }
          EXPECT_LT(lCorps, lNotes) << "page " << p << " " << i.Texte();
          if (!lGenre.empty() && !lLignes.empty()) EXPECT_GE(lLignes.size(), 2u) << "page " << p;
        }
      }
    }
  }
  // Split again at least once: the paragraph's end on page three.
  EXPECT_TRUE(lTroisPages);
}

// The word processor's circular whose long paragraph runs from page one onto
// page two, where five marks carry notes: it is split again on page two
// where the word processor splits it, each page holding its notes under its
// body (one, five, then four), none lost.
TEST(NotesCoupees, CirculaireCoupeeDeNouveauEnPageDeux) {
  using namespace NotesCoupees_test_detail;
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lRtf = Lettre("54-paragraphe-suite-notes.rtf");
  for (const int lDpi : ResolutionsNotes) {
    SCOPED_TRACE(lDpi);
    const TImpression i = ImpressionLettreEssai::Imprimer(lRtf, lDpi);
    ASSERT_EQ(i.Pages, 3) << i.Texte();
    const std::vector<const TMot*> p[] = {Page(i, 1), Page(i, 2), Page(i, 3)};
    const size_t lNotes[] = {1, 5, 4};
    for (size_t k = 0; k < 3; ++k) {
      ASSERT_FALSE(p[k].empty());
      EXPECT_EQ(static_cast<size_t>(
                    std::count_if(p[k].begin(), p[k].end(), [](const TMot* m) { return m->Texte == "Article"; })),
                lNotes[k])
          << "page " << k + 1 << ": " << i.Texte();
    }
    EXPECT_EQ(p[0].front()->Texte, "Lettre");
    EXPECT_EQ(p[1].front()->Texte, "ces");
    EXPECT_EQ(p[2].front()->Texte, "responsables");
    // Pages one and three: the body, then its notes below it (their numbers read first).
    for (const size_t k : {0, 2}) {
      size_t a = Rang(p[k], "Article");
      ASSERT_LT(a, p[k].size());
      bool lNombre = true;
      while (a > 0 && lNombre) {
        p[k][a - 1]->Texte.toInt(&lNombre);
        if (lNombre) --a;
      }
      SousLeCorps(p[k], a);
    }
  }
}
