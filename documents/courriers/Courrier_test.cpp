// Stored letters: the read request and the written record byte by byte, the
// older stored layouts and their category rules, the automatic address, the
// sent-letter names, the RTF subset kept through a round trip, and the letter
// as a family reads it by mail.
#include "documents/courriers/Courrier.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "documents/courriers/PageCourrier.h"
#include "link/CodeTraitement.h"
#include "platform/BoucleEvenements.h"
#include "platform/Forms.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "users/CourrierHTML.h"
#include "users/ParametresInternet.h"
#include "users/testsupport/DossierReglages.h"
#include "users/testsupport/LecteurMime.h"
#include "users/testsupport/ServeurSmtpTest.h"

namespace Courrier_test_detail {
// Replaces the read request. The hook is a plain function pointer and cannot carry state, so the
// answer to give and the requests received live in function statics. It returns 1 each time, so an
// empty Reponse plays the server's answer that the letter does not exist.
struct TLectureEssai {
  static std::vector<uint8_t>& Reponse() {
    static std::vector<uint8_t> r;
    return r;
  }
  static std::vector<TypeRequeteCapturee>& Requetes() {
    static std::vector<TypeRequeteCapturee> r;
    return r;
  }
  static uint8_t Lire(uint32_t c, uint32_t v, uint32_t n, const void* d, bool w, std::vector<uint8_t>& r) {
    const uint8_t* o = static_cast<const uint8_t*>(d);
    // Copies the request bytes, because the caller's buffer is gone by the time a test looks at
    // them.
    Requetes().push_back({c, v, std::vector<uint8_t>(o, o + n), w});
    r = Reponse();
    return 1;
  }
};

// Clears the shared statics before each test and puts the default request back after it, so that
// no answer or hook leaks from one test into the next.
class Courriers : public ::testing::Test {
 protected:
  void SetUp() override {
    TLectureEssai::Requetes().clear();
    TLectureEssai::Reponse().clear();
    RequetesCourrier().Lire = &TLectureEssai::Lire;
  }
  void TearDown() override { ReinitialiserRequetesCourrier(); }

  // A stored letter: a header of aTaille bytes built by aRemplir, aTrailing bytes, then the RTF.
  static std::vector<uint8_t> Flux(size_t aTaille, const std::function<void(TImageEssai&)>& aRemplir, size_t aTrailing,
                                   const std::string& aRTF) {
    TImageEssai h(aTaille);
    aRemplir(h);
    std::vector<uint8_t> f = h.Octets;
    // The filler is not zero and not RTF, so a loader that skips too few or too many bytes hands a
    // damaged body to the RTF reader.
    f.insert(f.end(), aTrailing, 0xEE);
    f.insert(f.end(), aRTF.begin(), aRTF.end());
    return f;
  }
};
}  // namespace Courrier_test_detail
using Courrier_test_detail::Courriers;
using Courrier_test_detail::TLectureEssai;

// Follows one letter through a read that finds nothing and a store, comparing both requests with
// images built field by field.
TEST_F(Courriers, RequeteDeLectureEtEnregistrement) {
  TZelCourrier c(nullptr, true);
  c.Entete().Octets[TEnteteCourrier::OffsetCategorie] = 4;
  c.Entete().DefinirVersion(5);
  EXPECT_FALSE(c.ChargerCourrier("Lettre 1", true));  // empty answer: no such letter
  ASSERT_EQ(TLectureEssai::Requetes().size(), 1u);
  const auto& r = TLectureEssai::Requetes()[0];
  EXPECT_EQ(r.Code, 0x80090001u);
  EXPECT_EQ(r.Valeur, 0u);
  EXPECT_TRUE(r.Attente);
  // The header starts at 256 in the request, so its category, offset 361, lands at 617. The
  // version set above travels as 5, because only a store changes it.
  std::vector<uint8_t> lAttendu = TImageEssai(656).Texte(0, "Lettre 1").U32(256, 5).U8(256 + 361, 4).Octets;
  EXPECT_EQ(r.Donnees, lAttendu);

  ASSERT_TRUE(c.Texte()->ChargerRTF("{\\rtf1\\ansi Cher \\b Monsieur\\b0 ,\\par fin}"));
  TCaptureLien lien(true);
  lien.OctetsReponse = TImageEssai(256).Texte(0, "LETTRE_0042").Octets;
  std::string lNom = "Lettre 1";
  ASSERT_TRUE(c.EnregistrerCourrier(lNom, 8));
  // The server's name has 11 characters and the limit passed is 8, which leaves LETTRE_0.
  EXPECT_EQ(lNom, "LETTRE_0");
  ASSERT_EQ(lien.Requetes.size(), 1u);
  const auto& w = lien.Requetes[0];
  EXPECT_EQ(w.Code, 0x80090005u);
  EXPECT_EQ(w.Valeur, 0u);
  EXPECT_TRUE(w.Attente);
  // Saving again must give the bytes that were sent, so the text can be compared with the record
  // without keeping a copy.
  const std::string lRTF = c.Texte()->EnregistrerRTF();
  const uint32_t s = 400 + static_cast<uint32_t>(lRTF.size());
  ASSERT_EQ(w.Donnees.size(), s + 664);
  EXPECT_EQ(std::vector<uint8_t>(w.Donnees.begin(), w.Donnees.begin() + 256),
            TImageEssai(256).Texte(0, "Lettre 1").Octets);
  // The header that went out as version 5 is stored as version 9, and its category is left alone.
  std::vector<uint8_t> lEntete = TImageEssai(400).U32(0, 9).U8(361, 4).Octets;
  EXPECT_EQ(std::vector<uint8_t>(w.Donnees.begin() + 256, w.Donnees.begin() + 656), lEntete);
  uint32_t lS;
  std::memcpy(&lS, w.Donnees.data() + 656, 4);
  EXPECT_EQ(lS, s);
  // The stream repeats the header right after the size field at 656, so it runs from 660 to 1060
  // and the RTF follows.
  EXPECT_EQ(std::vector<uint8_t>(w.Donnees.begin() + 660, w.Donnees.begin() + 1060), lEntete);
  EXPECT_EQ(std::string(w.Donnees.begin() + 1060, w.Donnees.begin() + 660 + s), lRTF);
  // The size counts the header and RTF only, so these last four bytes lie outside it.
  EXPECT_EQ(std::vector<uint8_t>(w.Donnees.end() - 4, w.Donnees.end()), std::vector<uint8_t>(4, 0));

  // A failed store is a failure; the name is left alone.
  lien.Reponse = 0;
  lNom = "Lettre 1";
  EXPECT_FALSE(c.EnregistrerCourrier(lNom, 255));
  EXPECT_EQ(lNom, "Lettre 1");
}

TEST_F(Courriers, AnciennesDispositions) {
  TZelCourrier c(nullptr, true);
  // Version 5, N = 2: 384-byte header, 40 bytes skipped, then the body.
  TLectureEssai::Reponse() = Flux(
      384, [](TImageEssai& h) { h.U32(0, 5).U8(361, 4).U32(372, 2).U32(376, 2).U8(380, 0x5A).Texte(268, "DURAND"); },
      40, "{\\rtf1\\ansi Bonjour}");
  // The count of 2 at offset 372 makes 2 * 20 = 40 bytes to skip after the 384-byte header.
  ASSERT_TRUE(c.ChargerCourrier("v5", false));
  EXPECT_EQ(c.Texte()->TexteBrut(), "Bonjour");
  // Loading converts the layout but keeps the version read; 9 is written only when the letter is
  // stored.
  EXPECT_EQ(c.Entete().Version(), 5);
  // Category 4 is above 2, so this old version gives 10.
  EXPECT_EQ(c.Entete().Categorie(), 10);
  EXPECT_EQ(c.Entete().Personne(), 2);
  // This byte was stored at 380 and moves down with the person, which came from 376.
  EXPECT_EQ(c.Entete().Octets[376], 0x5A);
  // Versions up to 6 have no model date or modifiable flag, so the loader supplies 0 and 1.
  EXPECT_EQ(c.Entete().DateModele(), 0.0);
  EXPECT_EQ(c.Entete().OctetModifiable(), 1);

  // Version 8: categories renumbered from the letter-type name, case included.
  struct Cas {
    const char* nom;
    uint8_t categorie, attendu;
  };
  // The names show the exact match: "Retenue" gives 4 whatever its stored category, while
  // "retenue" falls to the shift and 4 becomes 9. For other names 2 stays and 3 becomes 8. The
  // last case leaves category 8 in the header, which the refusals below expect to find again.
  for (const Cas& k :
       {Cas{"Retenue", 7, 4}, Cas{"retenue", 4, 9}, Cas{"Devoir supl", 0, 3}, Cas{"Exclusion_cours", 1, 5},
        Cas{"TIG", 9, 6}, Cas{"site internet", 2, 12}, Cas{"Autre", 2, 2}, Cas{"Autre", 3, 8}}) {
    TLectureEssai::Reponse() = Flux(
        400, [&](TImageEssai& h) { h.U32(0, 8).Texte(336, k.nom).U8(361, k.categorie); }, 0, "{\\rtf1 x}");
    ASSERT_TRUE(c.ChargerCourrier("v8", false));
    EXPECT_EQ(c.Entete().Categorie(), k.attendu) << k.nom << int(k.categorie);
  }

  // Inconsistent streams leave the document as it was.
  const std::string lAvant = c.Texte()->TexteBrut();
  // In order: a count of -1; a count of 100, needing 2000 bytes where 40 follow; 300 bytes for a
  // 400-byte header; and a version 7 stream without the 20 bytes due after its header.
  for (const auto& f : {Flux(
                            384, [](TImageEssai& h) { h.U32(0, 5).U32(372, 0xFFFFFFFF); }, 0, "{\\rtf1 y}"),
                        Flux(
                            384, [](TImageEssai& h) { h.U32(0, 4).U32(372, 100); }, 40, "{\\rtf1 y}"),
                        Flux(
                            300, [](TImageEssai& h) { h.U32(0, 9); }, 0, ""),
                        Flux(
                            400, [](TImageEssai& h) { h.U32(0, 7); }, 0, "")}) {
    TLectureEssai::Reponse() = f;
    EXPECT_FALSE(c.ChargerCourrier("x", false));
    EXPECT_EQ(c.Texte()->TexteBrut(), lAvant);
    // The 8 left by the last accepted letter shows that a refused stream does not touch the header
    // either.
    EXPECT_EQ(c.Entete().Categorie(), 8);
  }
}

// Loads the same RTF twice: as version 9, where the marker is ordinary text, and as version 7,
// where it becomes the address block.
TEST_F(Courriers, AdresseAutomatique) {
  TZelCourrier c(nullptr, true);
  const std::string lRTF = "{\\rtf1\\ansi\\margl7000\\margt2000 \\'abAdresse auto.\\'bb\\par Madame,}";
  TLectureEssai::Reponse() = Flux(
      400, [](TImageEssai& h) { h.U32(0, 9); }, 0, lRTF);
  ASSERT_TRUE(c.ChargerCourrier("v9", false));
  EXPECT_EQ(c.Texte()->TexteBrut(),
            "\xAB"
            "Adresse auto.\xBB\r\nMadame,");
  EXPECT_EQ(c.Texte()->MargeGauche, 7000);

  TLectureEssai::Reponse() = Flux(
      400, [](TImageEssai& h) { h.U32(0, 7); }, 20, lRTF);
  ASSERT_TRUE(c.ChargerCourrier("v7", false));
  // The left margin drops from 7000 to its cap of 6180 twips; the top margin is already under its
  // cap of 2494 and stays.
  EXPECT_EQ(c.Texte()->MargeGauche, 6180);
  EXPECT_EQ(c.Texte()->MargeHaut, 2000);
  // n = trunc((2506 - 2000) / 229.606245) = 2: three blank lines, the address, five blank lines.
  const std::string lAttendu =
      " \r\n \r\n \r\n\t\xAB"
      "CivResp.\xBB \xAB"
      "NomFamResp.\xBB \xABPr\xE9nomResp.\xBB\r\n\t\xAB"
      "AdrLigne1Resp.\xBB\r\n\t\xAB"
      "AdrLigne2Resp.\xBB\r\n\t\xAB"
      "CodePostalResp.\xBB \xAB"
      "VilleResp.\xBB\r\n \r\n \r\n \r\n \r\n \r\n\r\nMadame,";
  // The empty line before "Madame," is the marker's own paragraph: its text was removed but its
  // end remains.
  EXPECT_EQ(c.Texte()->TexteBrut(), lAttendu);
  // Block 3 is the first address line, since the three blank lines are blocks 0 to 2.
  const QTextBlock b = c.Texte()->Document().findBlockByNumber(3);
  ASSERT_EQ(b.blockFormat().tabPositions().size(), 1);
  // The view's tab stops are in Qt's scaled units, from the line's start.
  EXPECT_DOUBLE_EQ(b.blockFormat().tabPositions()[0].position, (6191 - 6180) * TexteRiche_detail::UnitesParTwip());
}

TEST_F(Courriers, CourrierEnvoye) {
  TZelCourrier c(nullptr, true);
  TCaptureLien lien(true);
  // The server completes the prefix it was sent, and the caller must get this full name back.
  lien.OctetsReponse = TImageEssai(256).Texte(0, ".ACR0001").Octets;
  std::string lNom;
  ASSERT_TRUE(c.EnregistrerCourrierEnvoye(12, 2, lNom));
  EXPECT_EQ(lNom, ".ACR0001");
  ASSERT_EQ(lien.Requetes.size(), 1u);
  // The first byte is the ShortString length, 4, followed by the prefix for category 12.
  EXPECT_EQ(std::string(lien.Requetes[0].Donnees.begin(), lien.Requetes[0].Donnees.begin() + 5), "\x04.ACR");
  EXPECT_EQ(c.Entete().Categorie(), 12);
  EXPECT_EQ(c.Entete().Personne(), 2);
  // Person 0 leaves the recipient already in the header. The kind letter is at index 4, after the
  // length byte and ".AC", and category 3 shows the fallback to O.
  for (const auto& [cat, lettre] : {std::pair{11, 'P'}, {13, 'M'}, {3, 'O'}}) {
    ASSERT_TRUE(c.EnregistrerCourrierEnvoye(static_cast<uint8_t>(cat), 0, lNom));
    EXPECT_EQ(static_cast<char>(lien.Requetes.back().Donnees[4]), lettre);
  }
  ConserverCourriersEnvoyes = 0;
  EXPECT_FALSE(c.EnregistrerCourrierEnvoye(12, 2, lNom));
  // One store plus three in the loop make four, so the call with the setting off sent nothing.
  EXPECT_EQ(lien.Requetes.size(), 4u);
  // The setting is a global, so it is put back for the tests that run after this one.
  ConserverCourriersEnvoyes = 1;
}

TEST_F(Courriers, AllerRetourRTF) {
  TTexteRiche t;
  ASSERT_TRUE(
      t.ChargerRTF("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times New Roman;}}"
                   "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}\\margl1000 "
                   "\\pard\\qc {\\f1\\fs28\\b Titre \\'e9t\\'e9}\\par "
                   "\\pard\\li720\\tx2000 {\\i\\cf1 a\\tab b\\line c \\u8364?}}"));
  // Text that is not RTF must be refused. The letter is then loaded again, so the checks below do
  // not depend on what the refused load left behind.
  EXPECT_FALSE(t.ChargerRTF("pas du RTF"));
  ASSERT_TRUE(
      t.ChargerRTF("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times New Roman;}}"
                   "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator x;}\\margl1000 "
                   "\\pard\\qc {\\f1\\fs28\\b Titre \\'e9t\\'e9}\\par "
                   "\\pard\\li720\\tx2000 {\\i\\cf1 a\\tab b\\line c \\u8364?}}"));
  // The first pass checks the text as loaded, then saves and reloads it; the second repeats the
  // same checks on what was saved, so anything lost in writing shows there.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(t.TexteBrut(), "Titre \xE9t\xE9\r\na\tb\r\nc \x80");
    EXPECT_EQ(t.MargeGauche, 1000);
    const QTextBlock b0 = t.Document().begin();
    EXPECT_TRUE(b0.blockFormat().alignment() & Qt::AlignHCenter);
    const QTextCharFormat f0 = b0.begin().fragment().charFormat();
    EXPECT_EQ(f0.fontWeight(), QFont::Bold);
    // RTF gives font sizes in half-points, so \fs28 is 14 points.
    EXPECT_DOUBLE_EQ(f0.fontPointSize(), 14);
    EXPECT_EQ(f0.fontFamilies().toStringList().value(0), "Times New Roman");
    const QTextBlock b1 = b0.next();
    EXPECT_DOUBLE_EQ(b1.blockFormat().leftMargin(), 720);  // twips
    ASSERT_EQ(b1.blockFormat().tabPositions().size(), 1);
    // RTF measures the tab from the page margin but the view from the line's start, so the 720
    // twips of indent come off: 2000 - 720 = 1280, then scaled.
    EXPECT_DOUBLE_EQ(b1.blockFormat().tabPositions()[0].position, (2000 - 720) * TexteRiche_detail::UnitesParTwip());
    const QTextCharFormat f1 = b1.begin().fragment().charFormat();
    EXPECT_TRUE(f1.fontItalic());
    EXPECT_EQ(f1.foreground().color(), QColor(255, 0, 0));
    const std::string r = t.EnregistrerRTF();
    ASSERT_TRUE(t.ChargerRTF(r)) << r;
  }
  // The finder folds ASCII letters only.
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1 \\'abNOM\\'bb \\'abPR\\'c9NOM\\'bb}"));
  EXPECT_EQ(t.Chercher("\xABNom\xBB"), 0);
  // é is 0xE9 and É is 0xC9 in code page 1252; since they are not folded together, the lower-case
  // spelling is not found.
  EXPECT_EQ(t.Chercher("\xABPr\xE9nom\xBB"), -1);
  // The first field takes five characters and the space one, so the second starts at 6.
  EXPECT_EQ(t.Chercher("\xABPR\xC9NOM\xBB"), 6);
}

// Arbitrary letter streams (every layout's version, random counts and RTF
// fragments) are loaded or refused without reading past the answer.
TEST_F(Courriers, FluxQuelconques) {
  // A fixed seed makes each run produce the same 300 streams, so a failure can be repeated.
  uint32_t lGraine = 12345;
  // A linear congruential generator whose low bits repeat quickly; the shift drops the lowest
  // eight before the remainders are taken.
  auto lHasard = [&] { return lGraine = lGraine * 1103515245u + 12345u, lGraine >> 8; };
  // Mixes unpaired braces, escapes cut short, and font, colour and tab numbers with no matching
  // entry or out of range.
  const char* const lMorceaux[] = {"{", "}", "\\",         "\\'",      "\\u",   "\\par", "\\fonttbl", "\\*",   "\\'ab",
                                   "x", ";", "\\colortbl", "\\red300", "\\f99", "\\cf7", "\\tx-5",    "\\uc9", "\\u-1"};
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 449, on both sides of the 376, 384 and 400-byte headers.
    std::vector<uint8_t> f(lHasard() % 450, 0);
    for (uint8_t& o : f) o = static_cast<uint8_t>(lHasard());
    if (f.size() >= 4) {
      // Versions run from -1 to 10, so values below the first layout and above the current one are
      // tried too.
      const int32_t v = static_cast<int32_t>(lHasard() % 12) - 1;
      std::memcpy(f.data(), &v, 4);
    }
    // A random 32-bit count would nearly always be refused. A count of 0 to 3 in about half the
    // streams that are long enough lets old layouts get past the size check and reach the RTF
    // reader.
    if (f.size() >= 376 && lHasard() % 2) {
      const int32_t n = static_cast<int32_t>(lHasard() % 4);
      std::memcpy(f.data() + 372, &n, 4);
    }
    const std::string lRTF = "{\\rtf1 ";
    f.insert(f.end(), lRTF.begin(), lRTF.end());
    for (int k = lHasard() % 20; k > 0; --k) {
      const std::string m = lMorceaux[lHasard() % std::size(lMorceaux)];
      f.insert(f.end(), m.begin(), m.end());
    }
    TZelCourrier c(nullptr, true);
    if (c.ChargerFlux(f)) {
      // An accepted letter must still give a whole record: 664 fixed bytes and a 400-byte header,
      // before any RTF.
      EXPECT_GE(c.EnregistrementCourrier("x").size(), 1064u);
    }
  }
}

namespace Courrier_test_detail {
// Adds to the settings folder what sending needs: the graphical application, then the event loop.
// Teardown goes in reverse, disconnecting the mail before the base class takes its turn.
class MailCourrier : public DossierReglages {
 protected:
  void SetUp() override {
    DossierReglages::SetUp();
    AssurerApplicationGraphique();
    TBoucleEvenements::Instance();
  }
  void TearDown() override {
    TCourrierHTML::Deconnecter();
    DossierReglages::TearDown();
  }
};
}  // namespace Courrier_test_detail
using Courrier_test_detail::MailCourrier;

// A word processor's letter mailed: the HTML arrives whole (no line cut in a
// word or a tag), in the charset it declares, with every character the letter
// shows, its page header and logo at the top and its footer at the bottom.
TEST_F(MailCourrier, LettreEntiereDansLeMail) {
  using namespace Courrier_test_detail;
  TServeurSmtpTest serveur;
  ASSERT_NE(serveur.Port(), 0);
  TypeInfosInternet i;
  i.ServeurSMTP = "127.0.0.1";
  i.PortSMTP = std::to_string(serveur.Port());
  i.Email = "vie.scolaire@college.test";
  i.Nom = "Vie scolaire";
  // The mail object is given no server below, so the address and port must reach it through these
  // stored settings.
  EnregistrerParametresInternet(i);
  // Opened in binary mode so that the RTF bytes arrive with their line ends unchanged.
  std::ifstream f(std::filesystem::path(VESTRAL_LETTRES_ESSAI) / "entete-pied.rtf",
                  std::ios::binary);
  const std::string lRtf(std::istreambuf_iterator<char>(f), {});
  TZelCourrier c(nullptr, true);
  ASSERT_TRUE(c.Texte()->ChargerRTF(lRtf));
  TCourrierHTML m;
  c.PreparerMail(m, 1);
  m.AdresseDestinataire = "parent@famille.test";
  ASSERT_TRUE(m.Envoyer()) << m.DerniereErreur;
  const std::vector<std::string> lRecus = serveur.Messages();
  ASSERT_EQ(lRecus.size(), 1u);
  const std::string& r = lRecus[0];
  const size_t t = r.find("Content-Type: text/html; charset=");
  ASSERT_NE(t, std::string::npos) << r;
  const size_t t2 = t + std::strlen("Content-Type: text/html; charset=");
  const std::string lJeu = r.substr(t2, r.find("\r\n", t2) - t2);
  // Searches from the HTML part's type, so an earlier part's encoding line cannot match; the blank
  // line found here ends that part's headers.
  const size_t d = r.find("\r\n\r\n", r.find("Content-Transfer-Encoding: quoted-printable", t));
  ASSERT_NE(d, std::string::npos) << r;
  // The body starts after the four characters of the blank line and stops at the next MIME
  // boundary.
  const std::string lOctets = DecoderQP(r.substr(d + 4, r.find("\r\n--", d + 4) - d - 4));
  QString h = lJeu == "utf-8" ? QString::fromStdString(lOctets) : QStringDeCp1252(lOctets);
  const QRegularExpressionMatch lMeta = QRegularExpression("<meta charset=\"([^\"]+)\"").match(h);
  ASSERT_TRUE(lMeta.hasMatch()) << lOctets;
  // The charset in the page's own meta tag and the one in the MIME header must agree, or a reader
  // could decode the letter in two ways.
  EXPECT_EQ(lMeta.captured(1).toStdString(), lJeu);
  EXPECT_TRUE(lJeu == "windows-1252" || lJeu == "utf-8") << lJeu;
  static const QRegularExpression lReference("&#(\\d+);");
  // Turns numeric references back into characters, so that &#8364; compares as the euro sign. Each
  // replacement changes the length of the text, so the search restarts instead of using old
  // positions.
  for (QRegularExpressionMatch x = lReference.match(h); x.hasMatch(); x = lReference.match(h))
    h.replace(x.capturedStart(), x.capturedLength(),
              QString::fromUcs4(std::u32string(1, x.captured(1).toUInt()).data(), 1));
  EXPECT_TRUE(h.contains(QStringLiteral("Frais : 12 \u20AC ; c\u0153ur ; l\u2019\u00E9l\u00E8ve ; \u03A9m\u00E9ga.")))
      << lOctets;
  QString lLongue;
  // Builds 200 numbered words, mot0000 to mot0199, as one run of 1599 characters. That is beyond
  // the 998 characters SMTP allows on a line, so a mail that cut lines instead of encoding them
  // would break the run.
  for (int k = 0; k < 200; ++k) lLongue += QStringLiteral("%1mot%2").arg(k ? " " : "").arg(k, 4, 10, QChar('0'));
  EXPECT_TRUE(h.contains(lLongue)) << lOctets;
  // The logo is a part of its own the HTML refers to (clients block data: addresses).
  EXPECT_FALSE(h.contains("data:")) << lOctets;
  const QRegularExpressionMatch lCid = QRegularExpression("src=\"cid:([^\"]+)\"").match(h);
  ASSERT_TRUE(lCid.hasMatch()) << lOctets;
  // These checks need an outside MIME reader, so they run only where it is installed; the rest of
  // the test does not depend on it.
  if (LecteurMimeDisponible()) {
    QJsonObject lLu;
    std::string lErreur;
    ASSERT_TRUE(LireMessageMime(r, lLu, lErreur)) << lErreur;
    EXPECT_EQ(lLu["defects"].toInt(), 0);
    const QJsonArray lImages = lLu["images"].toArray();
    ASSERT_EQ(lImages.size(), 1);
    // The image part must carry the very identifier the HTML refers to, or the logo would not be
    // displayed.
    EXPECT_EQ(lImages[0].toObject()["cid"].toString(), lCid.captured(1));
    EXPECT_EQ(lImages[0].toObject()["type"].toString(), "image/png");
    const QByteArray lPng = QByteArray::fromBase64(lImages[0].toObject()["base64"].toString().toLatin1());
    // Decoding the image shows that its bytes came through the transfer encoding intact, beyond
    // merely being labelled PNG.
    EXPECT_FALSE(QImage::fromData(lPng, "PNG").isNull());
  }
  const qsizetype lEnTete = h.indexOf("ENTETE LIGNE UN"), lLogo = lCid.capturedStart(),
                  lCorps = h.indexOf("Madame, Monsieur,"), lPied = h.indexOf("PIED LIGNE UN");
  // indexOf gives -1 for missing text, which would satisfy the "before" comparisons, so the header
  // and logo are first required to exist. A missing body or footer fails the comparisons
  // themselves.
  EXPECT_GE(lEnTete, 0);
  EXPECT_GE(lLogo, 0);
  EXPECT_LT(lLogo, lCorps);
  EXPECT_LT(lEnTete, lCorps);
  EXPECT_LT(lCorps, lPied);
}

// A link of the letter arrives as a link, its address kept; one to anything
// but the web or mail arrives as its text only.
TEST_F(MailCourrier, LienDeLaLettreDansLeMail) {
  // Every check on the links reads the HTML through this reader, so without it the whole test is
  // skipped.
  if (!LecteurMimeDisponible()) GTEST_SKIP() << "python3 with its email package is not installed";
  TServeurSmtpTest serveur;
  TypeInfosInternet i;
  i.ServeurSMTP = "127.0.0.1";
  i.PortSMTP = std::to_string(serveur.Port());
  i.Email = "vie.scolaire@college.test";
  i.Nom = "Vie scolaire";
  EnregistrerParametresInternet(i);
  TZelCourrier c(nullptr, true);
  // The three links differ in form as well as address: a plain instruction, one in a nested group
  // with extra spaces, and a script address that must not become a link.
  ASSERT_TRUE(c.Texte()->ChargerRTF(
      "{\\rtf1\\ansi Voir {\\field{\\*\\fldinst HYPERLINK \"https://ent.college.test/absences?e=12&x=1\" }"
      "{\\fldrslt {\\ul\\cf1 l'espace num\\'e9rique}}} ou {\\field{\\*\\fldinst{ HYPERLINK  "
      "\"mailto:vie.scolaire@college.test\" }}{\\fldrslt \\'e9crire}}, pas {\\field{\\*\\fldinst HYPERLINK "
      "\"javascript:alert(1)\"}{\\fldrslt ceci}}.\\par}"));
  TCourrierHTML m;
  c.PreparerMail(m, 1);
  m.AdresseDestinataire = "parent@famille.test";
  ASSERT_TRUE(m.Envoyer()) << m.DerniereErreur;
  ASSERT_EQ(serveur.Messages().size(), 1u);
  QJsonObject lLu;
  std::string lErreur;
  ASSERT_TRUE(LireMessageMime(serveur.Messages()[0], lLu, lErreur)) << lErreur;
  QString h = lLu["html"].toString();
  static const QRegularExpression lReference("&#(\\d+);");
  for (QRegularExpressionMatch x = lReference.match(h); x.hasMatch(); x = lReference.match(h))
    h.replace(x.capturedStart(), x.capturedLength(), QChar(x.captured(1).toUInt()));
  // The lazy match stops at the first closing tag, so two links in one paragraph are not taken as
  // one.
  static const QRegularExpression lLien("<a href=\"([^\"]*)\"[^>]*>(.*?)</a>");
  QStringList lLiens;
  for (auto it = lLien.globalMatch(h); it.hasNext();) {
    const auto x = it.next();
    QString lTexte = x.captured(2);
    // Removes the tags inside the link, such as those for its underline and colour, and leaves the
    // words the reader sees.
    lTexte.remove(QRegularExpression("<[^>]*>"));
    lLiens << x.captured(1) + " | " + lTexte;
  }
  // The ampersand in the address is written &amp; in the HTML attribute. The list is compared
  // whole, so a third link would also fail here.
  EXPECT_EQ(lLiens,
            (QStringList{QString::fromUtf8("https://ent.college.test/absences?e=12&amp;x=1 | l'espace numérique"),
                         QString::fromUtf8("mailto:vie.scolaire@college.test | écrire")}))
      << h.toStdString();
  // The script address must be gone from the entire page, not just from the links, while its text
  // "ceci" is still shown.
  EXPECT_FALSE(h.contains("javascript")) << h.toStdString();
  EXPECT_TRUE(h.contains("ceci")) << h.toStdString();
}
