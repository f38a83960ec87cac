// A letter keeps everything it holds: a merge changes its markers and blocks
// and nothing else (pictures, binary data, page header and footer, fields,
// tables and unknown destinations go through byte for byte), an edit of the
// view changes only what was edited, and the printed letter shows its
// pictures, its tables in columns and its header on every page.
#include "documents/courriers/TexteRiche.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>

#include "documents/courriers/Courrier.h"
#include "documents/courriers/Publipostage.h"
#include "documents/courriers/SortieCourriers.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/RemplirTable.h"

namespace TexteRiche_test_detail {
std::string Remplacer(std::string s, const std::string& a, const std::string& b) {
  for (size_t p = s.find(a); p != std::string::npos; p = s.find(a, p + b.size())) s.replace(p, a.size(), b);
  return s;
}

std::string Image(const char* aFormat, Qt::GlobalColor aCouleur) {
  QImage i(20, 10, QImage::Format_RGB32);
  i.fill(aCouleur);
  QByteArray o;
  QBuffer b(&o);
  b.open(QIODevice::WriteOnly);
  i.save(&b, aFormat);
  return o.toStdString();
}

std::string Hexa(const std::string& aOctets) {
  static const char* const h = "0123456789abcdef";
  std::string r;
  for (size_t i = 0; i < aOctets.size(); ++i) {
    if (i % 32 == 0) r += "\r\n";
    r += h[static_cast<unsigned char>(aOctets[i]) >> 4];
    r += h[static_cast<unsigned char>(aOctets[i]) & 15];
  }
  return r;
}

// A school's letter model. @NOM@ and @PRENOM@ stand where the fields are;
// the binary picture's bytes end with braces, a backslash and a marker that
// are data, not markup.
std::string Modele(int aLignes = 0) {
  const std::string lJpeg = Image("JPEG", Qt::blue) + "}{\\\xABNom\xBB";
  std::string r =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}\r\n"
      "\\paperw11906\\margl1134\\margr1134\\margt1700\\margb1700\\headery500\\footery500\r\n"
      "{\\header\\pard\\qc\\f0\\fs20 En-t\\'eate du coll\\'e8ge\\par}\r\n"
      "{\\footer\\pard\\qr\\f0\\fs18 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\r\n"
      "{\\*\\vestralinconnu ne pas toucher \\'abNom\\'bb}\r\n"
      "\\pard\\plain\\f0\\fs24 {\\*\\shppict{\\pict\\pngblip\\picw20\\pich10\\picwgoal1500\\pichgoal750 " +
      Hexa(Image("PNG", Qt::red)) +
      "}}{\\nonshppict{\\pict\\wmetafile8\\picw529\\pich265 0100090000}}\\par\r\n"
      "Madame \\'ab{\\b @NOM@}\\'bb, \\'abPr\\'e9nom\\'bb @PRENOM@.\\par\r\n"
      "{\\pict\\jpegblip\\picwgoal1500\\pichgoal750\\bin" +
      std::to_string(lJpeg.size()) + " " + lJpeg +
      "}\\par\r\n"
      "{\\pict\\emfblip\\picwgoal900\\pichgoal450 0100000000}\\par\r\n"
      "\\trowd\\trgaph70\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx3000"
      "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6000\r\n"
      "\\pard\\intbl A1\\cell \\'abNom\\'bb\\cell\\row\r\n"
      "\\trowd\\trgaph70\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx3000"
      "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6000\r\n"
      "\\pard\\intbl A2\\cell B2\\cell\\row\r\n"
      "\\pard Fin de page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}.\\par\r\n";
  for (int i = 0; i < aLignes; ++i) r += "Ligne " + std::to_string(i) + "\\par\r\n";
  return r + "}";
}

std::string AvecMarqueurs(std::string aModele) { return Remplacer(Remplacer(aModele, "@NOM@", "Nom"), "@PRENOM@", ""); }

class TexteRiche : public ::testing::Test {
 protected:
  void SetUp() override {
    UniteEleve.CreerTable();
    std::vector<uint8_t> e(DispositionEleve::Taille, 0);
    EcrireTexte(e, DispositionEleve::Nom, "L\xC9ON {A}\\");
    EcrireTexte(e, DispositionEleve::Prenom, "ANNE");
    InsererEnregistrement(UniteEleve, 3, e);
  }
  // The name escaped for RTF.
  static constexpr const char* NomRTF = "L\\'c9ON \\{A\\}\\\\";
};

// A letter written by a word processor (documents/courriers/lettres-essai).
std::string LettreEssai(const char* aNom) {
  QFile f(QStringLiteral(VESTRAL_LETTRES_ESSAI "/") + QString::fromLatin1(aNom));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << aNom;
  return f.readAll().toStdString();
}

// A letter written out for a look with a word processor, when asked.
void Garder(const char* aNom, const std::string& aOctets) {
  const QByteArray lDossier = qgetenv("VESTRAL_SAVE_RTF");
  if (lDossier.isEmpty()) return;
  QFile f(QString::fromLocal8Bit(lDossier) + "/" + QString::fromLatin1(aNom));
  if (f.open(QIODevice::WriteOnly)) f.write(aOctets.data(), static_cast<qint64>(aOctets.size()));
}

QTextTable* PremiereTable(const QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    if (QTextTable* t = QTextCursor(b).currentTable()) return t;
  return nullptr;
}

std::string Cellule(QTextTable* t, int aLigne, int aColonne) {
  const QTextTableCell c = t->cellAt(aLigne, aColonne);
  QTextCursor k = c.firstCursorPosition();
  k.setPosition(c.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return Cp1252DeQString(k.selectedText());
}

std::string Outil(const QString& aProgramme, const QStringList& aArguments) {
  QProcess p;
  p.start(aProgramme, aArguments);
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}
}  // namespace TexteRiche_test_detail
using namespace TexteRiche_test_detail;

// The merged letter is what is saved, whether or not it was ever laid out.
TEST_F(TexteRiche, ChangementVuSansMiseEnPage) {
  const std::string m = "{\\rtf1\\ansi Cher \\'abNom\\'bb,\\par fin}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(m));
  ASSERT_TRUE(FusionnerEleve(t, ContexteFusion{}));
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1\\ansi Cher " + std::string(NomRTF) + ",\\par fin}");

  ASSERT_TRUE(t.ChargerRTF(m));
  t.Remplacer(t.Chercher("fin"), 3, "FIN");
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1\\ansi Cher \\'abNom\\'bb,\\par FIN}");

  // An edit through the view itself.
  ASSERT_TRUE(t.ChargerRTF(m));
  QTextCursor c(&t.Document());
  c.setPosition(t.Chercher("fin") + 3);
  c.insertText(QStringLiteral("!"));
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1\\ansi Cher \\'abNom\\'bb,\\par fin!}");
}

// A letter stored in the version-7 layout is saved with the address block
// its conversion put in, and a merged letter is stored merged.
TEST_F(TexteRiche, LettreConvertieEtFusionneeStockeeTelle) {
  std::vector<uint8_t> lFlux(420, 0);
  lFlux[0] = 7;
  const std::string lRTF = "{\\rtf1\\ansi\\margt2000 \\'abAdresse auto.\\'bb\\par Madame \\'abNom\\'bb,}";
  lFlux.insert(lFlux.end(), lRTF.begin(), lRTF.end());
  TZelCourrier c(nullptr, true);
  ASSERT_TRUE(c.ChargerFlux(lFlux));
  auto lStocke = [&] {
    const std::vector<uint8_t> r = c.EnregistrementCourrier("x");
    return std::string(r.begin() + 660 + 400, r.end() - 4);
  };
  const std::string a = lStocke();
  EXPECT_NE(a.find("\\tab \\'abCivResp.\\'bb \\'abNomFamResp.\\'bb \\'abPr\\'e9nomResp.\\'bb\\par"), std::string::npos)
      << a;
  EXPECT_EQ(a.find("Adresse auto."), std::string::npos) << a;
  ASSERT_TRUE(c.FusionnerEleve(ContexteFusion{}));
  const std::string b = lStocke();
  EXPECT_NE(b.find(std::string("Madame ") + NomRTF + ","), std::string::npos) << b;
  EXPECT_EQ(b.find("\\'abCivResp."), std::string::npos) << b;
}

// Everything outside the fields goes through byte for byte; values are escaped.
TEST_F(TexteRiche, FusionOctetPourOctetHorsDesRubriques) {
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(AvecMarqueurs(Modele())));
  EXPECT_EQ(t.EnregistrerRTF(), AvecMarqueurs(Modele())) << "a load and save changes nothing";
  ASSERT_TRUE(FusionnerEleve(t, ContexteFusion{}));
  std::string lAttendu = Modele();
  lAttendu = Remplacer(lAttendu, "Madame \\'ab{\\b @NOM@}\\'bb, \\'abPr\\'e9nom\\'bb @PRENOM@.",
                       "Madame " + std::string(NomRTF) + "{\\b }, Anne .");
  lAttendu = Remplacer(lAttendu, "A1\\cell \\'abNom\\'bb\\cell", "A1\\cell " + std::string(NomRTF) + "\\cell");
  EXPECT_EQ(t.EnregistrerRTF(), lAttendu);
  EXPECT_NE(t.TexteBrut().find("Madame L\xC9ON {A}\\, Anne ."), std::string::npos) << t.TexteBrut();
  // The view: pictures, the table with its borders and cells, header and footer.
  int lImages = 0;
  QTextTable* lTable = nullptr;
  for (QTextBlock b = t.Document().begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) ++lImages;
    if (!lTable) lTable = QTextCursor(b).currentTable();
  }
  EXPECT_EQ(lImages, 3);
  ASSERT_NE(lTable, nullptr);
  EXPECT_EQ(lTable->rows(), 2);
  EXPECT_EQ(lTable->columns(), 2);
  const QTextTableCellFormat lCellule = lTable->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_GT(lCellule.topBorder(), 0);
  EXPECT_GT(lCellule.rightBorder(), 0);
  EXPECT_EQ(Cp1252DeQString(lTable->cellAt(0, 1).firstCursorPosition().block().text()), "L\xC9ON {A}\\");
  EXPECT_EQ(t.EnTete().toPlainText().trimmed().toStdString(), "En-tête du collège");
  EXPECT_EQ(t.PiedDePage().toPlainText().trimmed().toStdString(), "Page 1");
  EXPECT_EQ(t.TexteBrut().find("ne pas toucher"), std::string::npos);
  // A mail holds the pictures themselves.
  const std::string h = t.EnregistrerHTML();
  EXPECT_NE(h.find("src=\"data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(h.find("vestral-image:"), std::string::npos);
}

// Blocks: each copy holds the item's values; the bytes around the block stay.
TEST_F(TexteRiche, BlocsOctetPourOctetAutour) {
  static uint32_t lElement = 0;
  SourcesPublipostage().PositionnerElement = [](int32_t, uint32_t v) {
    lElement = v;
    return v <= 2;
  };
  SourcesPublipostage().RubriqueVieScolaire = [](int32_t i, const ContexteFusion&, std::string& s) {
    s = i == 0 ? "le {" + std::to_string(lElement) + "}" : "";
  };
  ContexteFusion c;
  c.Absences = {1, 2};
  const std::string lAvant = Remplacer(AvecMarqueurs(Modele()), "Fin de page", "");
  const std::string lBloc = "\\'a7*{\\i Absence} \\'abDebutAbsence\\'bb*\\'a7";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(Remplacer(lAvant, "\\pard  {\\field", "\\pard " + lBloc + " {\\field")));
  ASSERT_TRUE(FusionnerEleve(t, c));
  const std::string lCopies = "{{\\i Absence} le \\{1\\}\\par }{{\\i Absence} le \\{2\\}\\par }";
  std::string lAttendu = Remplacer(lAvant, "\\pard  {\\field", "\\pard " + lCopies + " {\\field");
  lAttendu = Remplacer(lAttendu, "\\'ab{\\b Nom}\\'bb, \\'abPr\\'e9nom\\'bb .", std::string(NomRTF) + "{\\b }, Anne .");
  lAttendu = Remplacer(lAttendu, "A1\\cell \\'abNom\\'bb\\cell", "A1\\cell " + std::string(NomRTF) + "\\cell");
  EXPECT_EQ(t.EnregistrerRTF(), lAttendu);
  EXPECT_NE(t.TexteBrut().find("Absence le {1}\r\nAbsence le {2}\r\n"), std::string::npos) << t.TexteBrut();

  // A block that starts inside a group and ends outside it keeps the document's groups whole.
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1 a{\\b b\\'a7*c}d*\\'a7e f}"));
  ASSERT_TRUE(FusionnerEleve(t, c));
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1 a{\\b b{cd\\par }{cd\\par }}e f}");
  c.Absences.clear();
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1 a{\\b b\\'a7*c}d*\\'a7e f}"));
  ASSERT_TRUE(FusionnerEleve(t, c));
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1 a{\\b b}e f}");
}

// A control word never swallows the text that takes a marker's place.
TEST_F(TexteRiche, MotDeControleDelimite) {
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1\\b\\'abNom\\'bb\\b0\\'abNom\\'bb!}"));
  ASSERT_TRUE(FusionnerEleve(t, ContexteFusion{}));
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1\\b " + std::string(NomRTF) + "\\b0 " + NomRTF + "!}");
  EXPECT_EQ(t.TexteBrut(), "L\xC9ON {A}\\L\xC9ON {A}\\!");
}

// What \u skips ends with its group; hidden text is kept in the bytes but
// neither shown nor part of a marker it sits in.
TEST_F(TexteRiche, SautApresUnicodeEtTexteCache) {
  const std::string n = "L\xC9ON {A}\\";
  struct Cas {
    const char* rtf;
    std::string vu;
  };
  for (const Cas& k : {Cas{"{\\rtf1 {\\u8364}\\'abNom\\'bb}", "\x80" + n}, Cas{"{\\rtf1 {\\uc1\\u8364}X}", "\x80X"},
                       Cas{"{\\rtf1\\uc2 {\\u8364\\'80}ab}",
                           "\x80"
                           "ab"},
                       Cas{"{\\rtf1 \\u8364\\'80X\\uc2\\u8364 abX}", "\x80X\x80X"},
                       Cas{"{\\rtf1 A{\\v cach\\'e9}B \\v C\\v0 D\\v E\\plain F}", "AB DF"},
                       Cas{"{\\rtf1 \\'abNo{\\v x}m\\'bb}", n}}) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(k.rtf));
    ASSERT_TRUE(FusionnerEleve(t, ContexteFusion{}));
    EXPECT_EQ(t.TexteBrut(), k.vu) << k.rtf;
  }
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1 \\'abNo{\\v x}m\\'bb}"));
  ASSERT_TRUE(FusionnerEleve(t, ContexteFusion{}));
  EXPECT_EQ(t.EnregistrerRTF(), "{\\rtf1 " + std::string(NomRTF) + "{\\v x}}");
}

// A font is added at the end of the font table, whatever its entries hold.
TEST_F(TexteRiche, PoliceAjouteeEnFinDeTable) {
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}x}"));
  EXPECT_EQ(t.IndexPolice("Courier New"), 2);
  EXPECT_EQ(t.EnregistrerRTF(),
            "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}{\\f2\\fnil Courier New;}}x}");
  // A word processor's table: entries with alternate names inside them.
  ASSERT_TRUE(t.ChargerRTF(LettreEssai("absences-tableau.rtf")));
  EXPECT_EQ(t.IndexPolice("Courier New"), 7);
  const std::string r = t.EnregistrerRTF();
  EXPECT_NE(r.find("DejaVu Sans;}{\\f7\\fnil Courier New;}}\n{\\colortbl"), std::string::npos) << r.substr(0, 700);
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(r));
  EXPECT_EQ(u.IndexPolice("Courier New"), 7);
  EXPECT_EQ(u.IndexPolice("Liberation Sans"), 4);
}

// A version-7 letter that opens with a table gets its address block inside
// the body, before the table: the stored copy loads and shows both.
TEST_F(TexteRiche, LettreV7OuvrantSurUnTableau) {
  std::vector<uint8_t> lFlux(420, 0);
  lFlux[0] = 7;
  const std::string lRTF = LettreEssai("absences-tableau.rtf");
  lFlux.insert(lFlux.end(), lRTF.begin(), lRTF.end());
  TZelCourrier c(nullptr, true);
  ASSERT_TRUE(c.ChargerFlux(lFlux));
  const std::vector<uint8_t> r = c.EnregistrementCourrier("x");
  const std::string a(r.begin() + 660 + 400, r.end() - 4);
  Garder("lettre-v7-convertie.rtf", a);
  ASSERT_EQ(a.substr(0, 6), "{\\rtf1") << a.substr(0, 200);
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(a));
  const std::string b = u.TexteBrut();
  const size_t lAdresse = b.find(
      "\t\xAB"
      "CivResp.\xBB");
  EXPECT_LT(lAdresse, b.find("D\xE9"
                             "but"))
      << b;
  EXPECT_EQ(b.find("Adresse auto."), std::string::npos) << b;
  QTextTable* lTable = PremiereTable(u.Document());
  ASSERT_NE(lTable, nullptr);
  EXPECT_EQ(lTable->rows(), 2);
  EXPECT_EQ(lTable->columns(), 3);
  EXPECT_EQ(Cellule(lTable, 0, 2), "Motif");
}

// A block whose markers lie in one table row repeats the row, once per item;
// the letter before the row goes through as it was.
TEST_F(TexteRiche, BlocDansUneLigneDeTableau) {
  static uint32_t lElement = 0;
  SourcesPublipostage().PositionnerElement = [](int32_t, uint32_t v) {
    lElement = v;
    return v <= 3;
  };
  SourcesPublipostage().RubriqueVieScolaire = [](int32_t i, const ContexteFusion&, std::string& s) {
    s = NomRubriqueVieScolaire(i) + " " + std::to_string(lElement);
  };
  const std::string m = LettreEssai("absences-tableau.rtf");
  const size_t lDebutLigne = m.find("\\row\\pard\\trowd") + 4;
  ContexteFusion c;
  c.Absences = {1, 2, 3};
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(m));
  ASSERT_TRUE(FusionnerEleve(t, c));
  const std::string r = t.EnregistrerRTF();
  Garder("absences-fusionnees.rtf", r);
  EXPECT_EQ(r.substr(0, lDebutLigne), m.substr(0, lDebutLigne));
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(r));
  QTextTable* lTable = PremiereTable(u.Document());
  ASSERT_NE(lTable, nullptr);
  ASSERT_EQ(lTable->rows(), 4) << Cp1252DeQString(u.Document().toPlainText());
  EXPECT_EQ(lTable->columns(), 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(Cellule(lTable, k, 0), "DebutAbsence " + std::to_string(k));
    EXPECT_EQ(Cellule(lTable, k, 1), "FinAbsence " + std::to_string(k));
    EXPECT_EQ(Cellule(lTable, k, 2), "MotifAbsence " + std::to_string(k));
  }
  EXPECT_NE(u.TexteBrut().find("Madame L\xC9ON {A}\\, voici les absences."), std::string::npos) << u.TexteBrut();

  // No item: the row goes, the heading stays.
  c.Absences.clear();
  ASSERT_TRUE(t.ChargerRTF(m));
  ASSERT_TRUE(FusionnerEleve(t, c));
  ASSERT_TRUE(u.ChargerRTF(t.EnregistrerRTF()));
  lTable = PremiereTable(u.Document());
  ASSERT_NE(lTable, nullptr);
  EXPECT_EQ(lTable->rows(), 1);

  // Rows written with their definition at their end, in a group of its own.
  const std::string lDefinition = "\\pard\\intbl{\\trowd\\cellx3000\\cellx6000\\row}\r\n";
  const std::string lAutre =
      "{\\rtf1\\ansi\r\n\\pard\\intbl D\\'e9but\\cell Motif\\cell" + lDefinition +
      "\\pard\\intbl \\'a7*\\'abDebutAbsence\\'bb\\cell{\\b \\'abMotifAbsence\\'bb}*\\'a7\\cell" + lDefinition +
      "\\pard Fin\\par}";
  c.Absences = {1, 2};
  ASSERT_TRUE(t.ChargerRTF(lAutre));
  ASSERT_TRUE(FusionnerEleve(t, c));
  ASSERT_TRUE(u.ChargerRTF(t.EnregistrerRTF()));
  lTable = PremiereTable(u.Document());
  ASSERT_NE(lTable, nullptr);
  ASSERT_EQ(lTable->rows(), 3) << t.EnregistrerRTF();
  EXPECT_EQ(Cellule(lTable, 2, 0), "DebutAbsence 2");
  EXPECT_EQ(Cellule(lTable, 2, 1), "MotifAbsence 2");
  EXPECT_EQ(u.TexteBrut().substr(u.TexteBrut().size() - 5), "Fin\r\n") << u.TexteBrut();
}

// Typing in the editor keeps the rest: the picture stays where it was.
TEST_F(TexteRiche, EditionGardeCeQuElleNeTouchePas) {
  const std::string m = AvecMarqueurs(Modele());
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(m));
  QTextCursor c(&t.Document());
  c.setPosition(t.Chercher("Madame"));
  c.insertText(QStringLiteral("Chère "));
  EXPECT_EQ(t.EnregistrerRTF(), Remplacer(m, "Madame \\'ab{", "Ch\\'e8re Madame \\'ab{"));

  // A word deleted and one made bold.
  ASSERT_TRUE(t.ChargerRTF(m));
  c = QTextCursor(&t.Document());
  const int p = t.Chercher("Fin de page");
  c.setPosition(p);
  c.setPosition(p + 4, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  c.setPosition(p);
  c.setPosition(p + 2, QTextCursor::KeepAnchor);
  QTextCharFormat f;
  f.setFontWeight(QFont::Bold);
  c.mergeCharFormat(f);
  const std::string r = t.EnregistrerRTF();
  EXPECT_EQ(r, Remplacer(m, "\\pard Fin de page", "\\pard {\\b\\i0\\ulnone\\strike0\\fs24\\f0 de} page")) << r;
  TTexteRiche u;
  ASSERT_TRUE(u.ChargerRTF(r));
  const int q = u.Chercher("de page");
  QTextCursor d(&u.Document());
  d.setPosition(q + 1);
  EXPECT_EQ(d.charFormat().fontWeight(), QFont::Bold);
}

// The merged letter printed through the letters' print path: its pictures,
// the table's cells in their columns, the header on every page.
TEST_F(TexteRiche, ImpressionMontreCeQueLaLettreContient) {
  QTemporaryDir lDossier;
  const QByteArray lGarde = qgetenv("VESTRAL_SAVE_PDF");
  const std::string lPdf =
      (lGarde.isEmpty() ? lDossier.path() : QString::fromLocal8Bit(lGarde)).toStdString() + "/courrier-fusionne.pdf";
  TZelCourrier lCourrier(nullptr, true);
  ASSERT_TRUE(lCourrier.Texte()->ChargerRTF(AvecMarqueurs(Modele(60))));
  ASSERT_TRUE(lCourrier.FusionnerEleve(ContexteFusion{}));
  TCibleImpression lCible;
  lCible.Genre = gcPdf;
  lCible.FichierPdf = lPdf;
  lCible.Resolution = 300;
  {
    TSortieCourriersImpression s(lCible);
    ASSERT_TRUE(s.Imprimer(lCourrier, 1));
    ASSERT_TRUE(s.Terminer());
  }
  const QString f = QString::fromStdString(lPdf);
  const std::string lImages = Outil("pdfimages", {"-list", f});
  // The PNG (20 x 10) and the JPEG; the metafile's empty frame is lines, not an image.
  EXPECT_TRUE(
      QRegularExpression("\\n\\s*1\\s+\\d+\\s+image\\s+20\\s+10\\s").match(QString::fromStdString(lImages)).hasMatch())
      << lImages;
  int lLignesImages = 0;
  for (const QString& l : QString::fromStdString(lImages).split('\n'))
    if (l.contains(QRegularExpression("^\\s*1\\s+\\d+\\s+image\\s"))) ++lLignesImages;
  EXPECT_GE(lLignesImages, 2) << lImages;

  const QString lTexte = QString::fromStdString(Outil("pdftotext", {"-layout", f, "-"}));
  EXPECT_TRUE(QRegularExpression("A1\\s{2,}LÉON \\{A\\}\\\\").match(lTexte).hasMatch()) << lTexte.toStdString();
  EXPECT_TRUE(QRegularExpression("A2\\s{2,}B2").match(lTexte).hasMatch()) << lTexte.toStdString();
  QStringList lPages = lTexte.split('\f');
  while (!lPages.isEmpty() && lPages.last().trimmed().isEmpty()) lPages.removeLast();
  ASSERT_GE(lPages.size(), 2) << lTexte.toStdString();
  for (int i = 0; i < lPages.size(); ++i) {
    EXPECT_TRUE(lPages[i].contains(QStringLiteral("En-tête du collège"))) << lPages[i].toStdString();
    EXPECT_TRUE(lPages[i].contains(QStringLiteral("Page %1").arg(i + 1))) << lPages[i].toStdString();
  }
}

// Hostile bytes: unbalanced groups, a \bin longer than what is left, huge
// parameters; loaded or refused, merged and saved without a fault.
TEST_F(TexteRiche, OctetsQuelconques) {
  const char* const lMorceaux[] = {"{",      "}",          "\\",        "\\'",     "\\bin",      "\\bin99999 ",
                                   "\\par",  "\\pict",     "\\header ", "\\trowd", "\\cellx-5",  "\\cell",
                                   "\\row",  "\\intbl",    "\\'ab",     "Nom",     "\\'bb",      "\\'a7*",
                                   "*\\'a7", "\\u-1",      "\\uc9",     "\\field", "\\fldrslt ", "\\*",
                                   "\\v",    "\\fonttbl ", "\\pard",    "\\u8364"};
  uint32_t lGraine = 4242;
  auto lHasard = [&] { return lGraine = lGraine * 1103515245u + 12345u, lGraine >> 8; };
  SourcesPublipostage().PositionnerElement = [](int32_t, uint32_t v) { return v <= 2; };
  ContexteFusion c;
  c.Absences = {1, 2};
  for (int i = 0; i < 300; ++i) {
    std::string r = "{\\rtf1 ";
    for (int k = lHasard() % 30; k > 0; --k) r += lMorceaux[lHasard() % std::size(lMorceaux)];
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(r));
    FusionnerEleve(t, c);
    const std::string s = t.EnregistrerRTF();
    TTexteRiche u;
    EXPECT_TRUE(u.ChargerRTF(s));
  }
  // Groups nested far deeper than a letter's.
  TTexteRiche t;
  const std::string lProfond =
      "{\\rtf1 a" + std::string(200000, '{') + "\\'abNom\\'bb" + std::string(200000, '}') + "b}";
  ASSERT_TRUE(t.ChargerRTF(lProfond));
  EXPECT_EQ(t.TexteBrut(),
            "a\xABNom\xBB"
            "b");
  FusionnerEleve(t, c);
  EXPECT_EQ(t.EnregistrerRTF(), Remplacer(lProfond, "\\'abNom\\'bb", NomRTF));
}
