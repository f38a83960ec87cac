// Edits made in a letter's view are saved as they show: text typed in the
// cell it was typed in, formatting over exactly the runs it covers,
// deletions of text, pictures and rows carried; an edit that cannot be
// carried back is refused with a message and undone. Each case saves,
// reloads and compares the reloaded view with the edited one.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextTable>
#include <algorithm>
#include <functional>

#include "documents/courriers/TexteRiche.h"

namespace TexteRicheEdition_test_detail {
// A letter written by a word processor: a two-row letterhead table opens it
// (empty cells at the start and in the middle of rows), then paragraphs with
// a picture.
std::string LettreEnTete() {
  QFile f(QStringLiteral(VESTRAL_SOURCE_DIR "/documents/courriers/lettres-essai/lettre-entete.rtf"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll().toStdString();
}

// What the view shows, one line per character: the character, the cell that
// holds it, and its formatting (pictures by their size).
std::vector<std::string> Vue(const QTextDocument& d) {
  std::vector<std::string> r;
  const QString t = d.toRawText();
  for (int p = 0; p < t.size(); ++p) {
    QTextCursor c(const_cast<QTextDocument*>(&d));
    c.setPosition(p + 1);
    const QTextCharFormat f = c.charFormat();
    QString l = QString(t[p]);
    if (QTextTable* lTable = c.currentTable()) {
      const QTextTableCell k = lTable->cellAt(p);
      if (k.isValid()) l += QStringLiteral(" @%1,%2").arg(k.row()).arg(k.column());
    }
    if (t[p] == QChar::ObjectReplacementCharacter)
      l += QStringLiteral(" image %1x%2").arg(f.toImageFormat().width()).arg(f.toImageFormat().height());
    else if (t[p] != QChar::ParagraphSeparator && t[p].unicode() != 0xFDD0 && t[p].unicode() != 0xFDD1)
      l += QStringLiteral(" %1%2%3 %4 %5")
               .arg(f.fontWeight() >= QFont::Bold ? "b" : "-")
               .arg(f.fontItalic() ? "i" : "-")
               .arg(f.fontUnderline() ? "u" : "-")
               .arg(f.font().resolve(d.defaultFont()).pointSizeF())
               .arg(f.font().resolve(d.defaultFont()).family());
    r.push_back(l.toStdString());
  }
  return r;
}

QTextTable* PremiereTable(QTextDocument& d) {
  for (QTextFrame* f : d.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) return t;
  return nullptr;
}

// Edits the view, saves, and checks that the saved letter loads and shows
// what the edited view showed.
void EditerEtComparer(const std::string& aLettre, const std::function<void(TTexteRiche&)>& aEdition,
                      std::string* aEnregistre = nullptr) {
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(aLettre));
  aEdition(t);
  const std::vector<std::string> lEditee = Vue(t.Document());
  const std::string s = t.EnregistrerRTF();
  EXPECT_EQ(t.EditionRefusee(), "");
  EXPECT_EQ(s.substr(0, 6), "{\\rtf1");
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(s));
  EXPECT_EQ(Vue(u.Document()), lEditee) << s;
  EXPECT_EQ(Vue(t.Document()), lEditee) << "the view after saving";
  if (aEnregistre) *aEnregistre = s;
}

void Taper(TTexteRiche& t, int aPosition, const QString& aTexte) {
  QTextCursor c(&t.Document());
  c.setPosition(aPosition);
  c.insertText(aTexte);
}
}  // namespace TexteRicheEdition_test_detail
using namespace TexteRicheEdition_test_detail;

// Text typed into empty cells lands in them: the first cell of a table that
// opens the letter, a cell in the middle of a row, several at once with a
// word typed in the body too.
TEST(TexteRicheEdition, TexteTapeDansUneCelluleVide) {
  struct TCas {
    const char* Nom;
    std::vector<std::pair<int, int>> Cellules;
  };
  const TCas lCas[] = {{"first cell of the letter", {{0, 0}}},
                       {"middle of a row", {{1, 1}}},
                       {"last cell", {{0, 2}}},
                       {"several edits at once", {{0, 0}, {1, 1}, {0, 2}}}};
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    std::string s;
    EditerEtComparer(
        LettreEnTete(),
        [&](TTexteRiche& t) {
          QTextTable* lTable = PremiereTable(t.Document());
          ASSERT_NE(lTable, nullptr);
          for (auto [r, k] : c.Cellules)
            Taper(t, lTable->cellAt(r, k).firstPosition(), QStringLiteral("Tap\u00e9 %1%2").arg(r).arg(k));
          if (c.Cellules.size() > 1) Taper(t, t.Chercher("Monsieur"), QStringLiteral("cher "));
        },
        &s);
    TTexteRiche u;
    ASSERT_TRUE(u.ChargerRTF(s));
    QTextTable* lTable = PremiereTable(u.Document());
    ASSERT_NE(lTable, nullptr);
    for (auto [r, k] : c.Cellules)
      EXPECT_EQ(lTable->cellAt(r, k).firstCursorPosition().block().text(),
                QStringLiteral("Tap\u00e9 %1%2").arg(r).arg(k));
  }
}

// The same in a hand-made letter that is a table only: in the first cell,
// after the table, a new paragraph in a cell.
TEST(TexteRicheEdition, LettreFaiteDUneTableSeule) {
  const std::string m =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\f1\\cell "
      "B\\cell\\row}";
  const std::function<void(TTexteRiche&)> lEditions[] = {
      [](TTexteRiche& t) { Taper(t, PremiereTable(t.Document())->cellAt(0, 0).firstPosition(), QStringLiteral("A")); },
      [](TTexteRiche& t) { Taper(t, t.Taille(), QStringLiteral("Apr\u00e8s")); },
      [](TTexteRiche& t) { Taper(t, t.Chercher("B") + 1, QStringLiteral("\u2029C")); },
      [](TTexteRiche& t) {
        Taper(t, t.Chercher("B"), QStringLiteral("x\u2029"));
        Taper(t, t.Taille(), QStringLiteral("fin"));
      },
  };
  int i = 0;
  for (const auto& e : lEditions) {
    SCOPED_TRACE(++i);
    EditerEtComparer(m, e);
  }
}

// Bold over text, a picture and a table: each run turns bold where it is.
TEST(TexteRicheEdition, GrasSurTexteImageEtTable) {
  auto lGras = [](int aDebut, int aFin) {
    return [=](TTexteRiche& t) {
      QTextCursor c(&t.Document());
      c.setPosition(aDebut < 0 ? 0 : t.Chercher("Moulin"));
      c.setPosition(aFin < 0 ? t.Taille() : t.Chercher("s.") + 1, QTextCursor::KeepAnchor);
      QTextCharFormat f;
      f.setFontWeight(QFont::Bold);
      c.mergeCharFormat(f);
    };
  };
  EditerEtComparer(LettreEnTete(), lGras(-1, -1));
  EditerEtComparer(LettreEnTete(), lGras(0, 0));
}

// Deleting a picture, a row, or everything is saved: the picture does not
// come back on reload.
TEST(TexteRicheEdition, SuppressionsReportees) {
  struct TCas {
    const char* Nom;
    std::function<void(TTexteRiche&)> Edition;
    const char* Absent;
  };
  const TCas lCas[] = {
      {"picture",
       [](TTexteRiche& t) {
         QTextCursor c(&t.Document());
         c.setPosition(t.Chercher("Avant ") + 6);
         c.setPosition(c.position() + 1, QTextCursor::KeepAnchor);
         ASSERT_EQ(c.selectedText(), QString(QChar::ObjectReplacementCharacter));
         c.removeSelectedText();
       },
       "pngblip"},
      {"picture replaced by text",
       [](TTexteRiche& t) {
         QTextCursor c(&t.Document());
         c.setPosition(t.Chercher("Avant ") + 6);
         c.setPosition(c.position() + 1, QTextCursor::KeepAnchor);
         c.insertText(QStringLiteral("(logo)"));
       },
       "shppict"},
      {"first row", [](TTexteRiche& t) { PremiereTable(t.Document())->removeRows(0, 1); }, "Moulin"},
      {"second row", [](TTexteRiche& t) { PremiereTable(t.Document())->removeRows(1, 1); }, "Date"},
      {"whole table", [](TTexteRiche& t) { PremiereTable(t.Document())->removeRows(0, 2); }, "\\cell"},
      {"text across the picture",
       [](TTexteRiche& t) {
         QTextCursor c(&t.Document());
         c.setPosition(t.Chercher("Avant") + 2);
         c.setPosition(t.Chercher("Veuillez") + 3, QTextCursor::KeepAnchor);
         c.removeSelectedText();
       },
       "wmetafile"},
      {"select all and delete",
       [](TTexteRiche& t) {
         QTextCursor c(&t.Document());
         c.select(QTextCursor::Document);
         c.removeSelectedText();
       },
       "pict"},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    std::string s;
    EditerEtComparer(LettreEnTete(), c.Edition, &s);
    EXPECT_EQ(s.find(c.Absent), std::string::npos) << s;
  }
}

// Text outside Windows-1252 typed into letters that skip 0, 1 or 2
// characters after \uN: the text shows as typed and what follows it stays.
TEST(TexteRicheEdition, UnicodeSelonUc) {
  const std::pair<const char*, const char*> lCas[] = {
      {"\\uc0", "\u20ac\u20ac\u20ac"}, {"\\uc1", "\u20ac\u20ac"}, {"\\uc2", "\u20ac"}, {"", "\u20ac\u20ac"}};
  for (const auto& [lUc, lEuros] : lCas) {
    SCOPED_TRACE(lUc);
    const std::string m = std::string("{\\rtf1\\ansi") + lUc + " Avant \\u8364\\'80\\'80 fin\\par apr\\'e8s}";
    std::string s;
    EditerEtComparer(m, [](TTexteRiche& t) { Taper(t, t.Chercher("fin"), QStringLiteral("\u03a9\u2190x")); }, &s);
    TTexteRiche u;
    ASSERT_TRUE(u.ChargerRTF(s));
    EXPECT_EQ(u.Document().toPlainText(),
              QStringLiteral("Avant %1 \u03a9\u2190xfin\napr\u00e8s").arg(QString::fromUtf8(lEuros)))
        << s;
  }
}

// An insertion (an empty range) where there is no character: an empty letter,
// the end of the text.
TEST(TexteRicheEdition, InsertionSansCaractere) {
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}}"));
  t.Remplacer(0, 0, "Madame,\r\nBonjour");
  EXPECT_EQ(t.TexteBrut(), "Madame,\r\nBonjour");
  t.Remplacer(t.Taille(), 0, " \xE0 vous");
  EXPECT_EQ(t.TexteBrut(), "Madame,\r\nBonjour \xE0 vous");
  t.Remplacer(t.Chercher("Bonjour"), 0, "Bien ");
  EXPECT_EQ(t.TexteBrut(), "Madame,\r\nBien Bonjour \xE0 vous");
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(t.EnregistrerRTF()));
  EXPECT_EQ(u.TexteBrut(), "Madame,\r\nBien Bonjour \xE0 vous");
  EXPECT_EQ(Vue(u.Document()), Vue(t.Document()));
}

// An edit that cannot be carried back (a table or a picture put in by the
// editor) is refused with a message and undone; the letter keeps its bytes.
TEST(TexteRicheEdition, EditionImpossibleRefuseeEtAnnulee) {
  const std::function<void(QTextCursor&)> lEditions[] = {
      [](QTextCursor& c) { c.insertTable(1, 2); },
      [](QTextCursor& c) {
        QTextImageFormat f;
        f.setName(QStringLiteral("vestral-image:1"));
        c.insertImage(f);
      },
  };
  for (const auto& e : lEditions) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(LettreEnTete()));
    const std::vector<std::string> lAvant = Vue(t.Document());
    QTextCursor c(&t.Document());
    c.setPosition(t.Chercher("Veuillez"));
    e(c);
    EXPECT_EQ(t.EnregistrerRTF(), LettreEnTete());
    EXPECT_NE(t.EditionRefusee(), "");
    EXPECT_EQ(Vue(t.Document()), lAvant);
    // The next edit is carried again.
    Taper(t, t.Chercher("Veuillez"), QStringLiteral("Merci. "));
    EXPECT_NE(t.EnregistrerRTF().find("Merci. Veuillez"), std::string::npos);
    EXPECT_EQ(t.EditionRefusee(), "");
  }
}

// Edits at random places (typing, deleting, formatting, several before one
// save): each is saved as it shows, or refused with the letter unchanged.
TEST(TexteRicheEdition, EditionsAuHasard) {
  const std::string lLettres[] = {
      LettreEnTete(),
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\pard\\qc {\\b Titre}\\par\\pard "
      "Un {\\cf1 rouge} \\u8364? et {\\i pench\\'e9}\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell "
      "\\cell\\row\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\\pard Fin.\\par}"};
  uint32_t lGraine = 57;
  auto lHasard = [&](uint32_t n) { return lGraine = lGraine * 1103515245u + 12345u, (lGraine >> 8) % n; };
  int lRefusees = 0, lReportees = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string& m = lLettres[i % 2];
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(m));
    const std::vector<std::string> lAvant = Vue(t.Document());
    for (uint32_t e = 1 + lHasard(3); e > 0; --e) {
      QTextCursor c(&t.Document());
      const int n = t.Taille();
      c.setPosition(static_cast<int>(lHasard(static_cast<uint32_t>(n) + 1)));
      c.setPosition(std::min(n, c.position() + static_cast<int>(lHasard(8))), QTextCursor::KeepAnchor);
      switch (lHasard(4)) {
        case 0: c.insertText(QStringLiteral("x\u00e9\u03a9")); break;
        case 1: c.removeSelectedText(); break;
        case 2: c.insertText(QStringLiteral("\u2029")); break;
        default: {
          QTextCharFormat f;
          f.setFontWeight(lHasard(2) ? QFont::Bold : QFont::Normal);
          f.setFontItalic(lHasard(2));
          c.mergeCharFormat(f);
        }
      }
    }
    const std::vector<std::string> lEditee = Vue(t.Document());
    const std::string s = t.EnregistrerRTF();
    TTexteRiche u;
    ASSERT_TRUE(u.ChargerRTF(s));
    if (t.EditionRefusee().empty()) {
      ++lReportees;
      EXPECT_EQ(Vue(u.Document()), lEditee) << i << "\n" << s;
    } else {
      ++lRefusees;
      EXPECT_EQ(s, m) << i;
      EXPECT_EQ(Vue(t.Document()), lAvant) << i;
    }
  }
  // Refused: edits a paragraph's or a table's structure cannot take (paragraphs
  // of different alignments joined, a selection across a table's edge).
  EXPECT_LT(lRefusees, lReportees / 4);
}

// Margins set and text typed before one save: both are kept, whether the
// letter gave that margin or not.
TEST(TexteRicheEdition, MargesEtEditionEnsemble) {
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1\\ansi\\margl1000 Cher ami,\\par fin}"));
  t.MargeGauche = 1500;
  t.MargeHaut = 2000;
  Taper(t, t.Chercher("fin"), QStringLiteral("La "));
  const std::string s = t.EnregistrerRTF();
  EXPECT_EQ(t.MargeGauche, 1500);
  EXPECT_EQ(t.MargeHaut, 2000);
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(s));
  EXPECT_EQ(u.MargeGauche, 1500) << s;
  EXPECT_EQ(u.MargeHaut, 2000) << s;
  EXPECT_EQ(u.TexteBrut(), "Cher ami,\r\nLa fin");
}

// A letter with a table within a table (an invoice's payment schedule in a
// cell): saved untouched it keeps its bytes; text typed in the nested table,
// in its cell and after it is saved where it was typed.
TEST(TexteRicheEdition, TableImbriquee) {
  QFile f(QStringLiteral(VESTRAL_SOURCE_DIR "/documents/courriers/lettres-essai/corpus/30-facture-echeancier.rtf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string lLettre = f.readAll().toStdString();
  {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(lLettre));
    EXPECT_EQ(t.EnregistrerRTF(), lLettre);
  }
  for (const char* lApres : {"15 mars", "66,15", "Pr\xE9l\xE8vement"}) {
    SCOPED_TRACE(lApres);
    std::string s;
    EditerEtComparer(
        lLettre,
        [&](TTexteRiche& t) {
          const int p = t.Chercher(lApres);
          ASSERT_GE(p, 0);
          Taper(t, p + t.Longueur(lApres), QStringLiteral(" (tap\u00e9)"));
        },
        &s);
    TTexteRiche u;
    ASSERT_TRUE(u.ChargerRTF(s));
    EXPECT_GE(u.Chercher(std::string(lApres) + " (tap\xE9)"), 0);
  }
}
