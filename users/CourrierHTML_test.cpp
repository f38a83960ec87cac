/*
 * Runs the mail component against test SMTP servers and checks what they recorded: the command
 * transcript of a connection and the messages received. The first two tests call the free helper
 * functions directly; the others share a fixture that writes the internet settings, builds a
 * standard mail and collects message boxes. Order matters there: a server must exist before the
 * settings can take its port, and because the SMTP connection outlives the mail object,
 * Deconnecter runs before a test moves on to another server. Two tests read mails back through an
 * external MIME parser and are skipped without it.
 */
#include "users/CourrierHTML.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <fstream>

#include "platform/BoucleEvenements.h"
#include "platform/DateTime.h"
#include "users/MessagesUtilisateurs.h"
#include "users/ParametresInternet.h"
#include "users/testsupport/DossierReglages.h"
#include "users/testsupport/LecteurMime.h"
#include "users/testsupport/ServeurSmtpTest.h"

namespace CourrierHTML_test_detail {

TEST(CouperLignesMail, LongLinesAndLineBreaksKeepTheirOwnLines) {
  // 2500 characters with a maximum of 1000 give 1000, 1000 and 500: the remainder is inserted as a
  // new line and cut again, and "suite" stays a separate item after it.
  std::vector<std::string> l{std::string(2500, 'x'), "suite"};
  CouperLignesMail(l, 1000);
  EXPECT_EQ(l,
            (std::vector<std::string>{std::string(1000, 'x'), std::string(1000, 'x'), std::string(500, 'x'), "suite"}));
  // The CR LF lies within the maximum, so the cut falls there and the two characters themselves
  // disappear from the result.
  l = {"a\r\nb", "c"};
  CouperLignesMail(l, 1000);
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b", "c"}));
  // The lone dot is recognised by the CR LF on both sides of it, inside one item. The same call
  // then cuts at the line breaks, which is why three items come back, the middle one with two
  // dots.
  l = {"x\r\n.\r\ny"};
  DoublerPointsMail(l);
  EXPECT_EQ(l, (std::vector<std::string>{"x", "..", "y"}));
}

TEST(EnteteAdresse, ShapesQuotesAndEncodes) {
  EXPECT_EQ(EnteteAdresse("a@b.fr", ""), "<a@b.fr>");
  // Quotes inside the name are escaped with a backslash so that they cannot end the quoted string
  // early.
  EXPECT_EQ(EnteteAdresse("a@b.fr", "Dupont \"Jo\""), "\"Dupont \\\"Jo\\\"\" <a@b.fr>");
  // One byte above 127 is enough to encode the whole name. The five bytes C9 6C 69 73 65 give the
  // eight base64 characters yWxpc2U=, and an encoded word takes no quotes around it.
  EXPECT_EQ(EnteteAdresse("a@b.fr", "\xC9lise"), "=?windows-1252?B?yWxpc2U=?= <a@b.fr>");
  // One case per refusal: empty, line break, space, angle brackets, NUL. The last string needs its
  // explicit length 3, since a plain literal would stop at the NUL and leave a valid-looking "a".
  for (const std::string& mauvaise : {std::string(), std::string("a@b.fr\r\nRCPT TO:<x@y>"), std::string("a b@c"),
                                      std::string("<a@b>"), std::string("a\0b", 3)})
    EXPECT_FALSE(AdresseMailValide(mauvaise)) << mauvaise;
}

// Fixture for the sending tests. It replaces the user message box by a recorder, so that a failed
// send neither blocks the run nor goes unnoticed.
class CourrierSmtp : public DossierReglages {
 protected:
  void SetUp() override {
    DossierReglages::SetUp();
    // The instance is requested for its side effect alone, so that the event loop exists before a
    // send has to wait in it.
    TBoucleEvenements::Instance();
    // Each box is kept as "title|text". The list is static, so the lambda needs no capture and
    // holds no pointer to a fixture that may be gone.
    CrochetMessageUtilisateurs = [](const std::string& t, const std::string& titre) {
      boites.push_back(titre + "|" + t);
    };
    // Being static, the list survives from one test to the next and has to be emptied here.
    boites.clear();
  }
  // Undoes what a test may have left in global state: the fixed clock, the open SMTP connection,
  // the message hook. The connection is closed while the hook and the settings folder are still in
  // place; the base class goes last.
  void TearDown() override {
    DefinirHorloge(nullptr);
    TCourrierHTML::Deconnecter();
    CrochetMessageUtilisateurs = nullptr;
    DossierReglages::TearDown();
  }
  // Saves complete settings pointing at a local port. The account name is filled in only with
  // authentication on, whereas the password is set in both cases. Call it again after creating
  // another server, because the port is read from these settings.
  void Regler(uint16_t aPort, bool aAuthentification = false, const std::string& aNom = "Vie scolaire") {
    TypeInfosInternet i;
    i.ServeurSMTP = "127.0.0.1";
    i.PortSMTP = std::to_string(aPort);
    i.Email = "vie.scolaire@college.test";
    i.Nom = aNom;
    i.ReplyTo = "secretariat@college.test";
    i.UtiliserAuthentificationSMTP = aAuthentification;
    i.CompteSMTP = aAuthentification ? "compte" : "";
    i.MotDePasseSMTP = "MDP";
    EnregistrerParametresInternet(i);
  }
  // A mail with To, Cc and Bcc whose name and body hold Windows-1252 bytes. NomCopie stays empty,
  // to get a bare address in the Cc header, and the third line starts with a dot, to exercise the
  // doubling on the wire.
  TCourrierHTML Courrier(const std::string& aSujet) {
    TCourrierHTML c;
    c.AdresseDestinataire = "parent@famille.test";
    c.NomDestinataire = "M. Lef\xE8vre";
    c.AdresseCopie = "prof@college.test";
    c.AdresseCopieCachee = "archive@college.test";
    c.Sujet = aSujet;
    c.Lignes = {"<html><body>", "<p>Absence de l'\xE9l\xE8ve</p>", ".point en t\xEAte", "</body></html>"};
    return c;
  }
  static inline std::vector<std::string> boites;
};

TEST_F(CourrierSmtp, TwoHtmlMailsWithAnAttachmentOnOneConnection) {
  TServeurSmtpTest serveur;
  ASSERT_NE(serveur.Port(), 0);
  Regler(serveur.Port());
  const std::string joint = (dossier / "bulletin.pdf").string();
  // The length 11 is given because the content has a NUL after its first eight characters; the
  // bytes 00 FF 01 show that the attachment is treated as binary.
  std::ofstream(joint, std::ios::binary) << std::string("%PDF-1.4\0\xFF\x01", 11);

  // 150 characters, longer than the 100 the subject is cut to in the checks below.
  TCourrierHTML c = Courrier(std::string(150, 'S'));
  c.FichiersJoints = {joint};
  ASSERT_TRUE(c.Envoyer()) << c.DerniereErreur;
  TCourrierHTML c2 = Courrier("R\xE9union");
  // With a single recipient in the second mail, the Cc and Bcc commands found in the transcript
  // can only come from the first one.
  c2.AdresseCopie.clear();
  c2.AdresseCopieCachee.clear();
  ASSERT_TRUE(c2.Envoyer()) << c2.DerniereErreur;
  TCourrierHTML::Deconnecter();
  // The server records QUIT on its own schedule, so the test runs the event loop until the
  // transcript shows it instead of reading it at once.
  ASSERT_TRUE(
      TBoucleEvenements::Instance().AttendreQue(
          [&] { return !serveur.Connexions().empty() && serveur.Connexions()[0].find("QUIT") != std::string::npos; },
          5000) == TBoucleEvenements::TResultatAttente::Condition);

  const std::vector<std::string> connexions = serveur.Connexions();
  ASSERT_EQ(connexions.size(), 1u) << "the second mail reuses the connection";
  const std::string& d = connexions[0];
  // Envelope: To, Cc, Bcc in order; RSET after each mail; QUIT at the end.
  const size_t mail = d.find("MAIL FROM:<vie.scolaire@college.test>");
  // find returns the first occurrence, which for the address shared by both mails is the one in
  // the first envelope. Comparing positions then proves the order of the commands.
  const size_t to = d.find("RCPT TO:<parent@famille.test>");
  const size_t cc = d.find("RCPT TO:<prof@college.test>");
  const size_t bcc = d.find("RCPT TO:<archive@college.test>");
  const size_t rset = d.find("RSET\r\n");
  ASSERT_NE(mail, std::string::npos) << d;
  EXPECT_LT(mail, to);
  EXPECT_LT(to, cc);
  EXPECT_LT(cc, bcc);
  EXPECT_LT(bcc, rset);
  // The search restarts one character after the first RSET, so a hit is the reset that follows the
  // second mail.
  EXPECT_NE(d.find("RSET\r\n", rset + 1), std::string::npos);
  EXPECT_EQ(d.find("EHLO", d.find("EHLO") + 1), std::string::npos) << "one greeting only";
  EXPECT_EQ(d.find("AUTH"), std::string::npos);

  const std::vector<std::string> messages = serveur.Messages();
  ASSERT_EQ(messages.size(), 2u);
  const std::string& m = messages[0];
  EXPECT_NE(m.find("From: \"Vie scolaire\" <vie.scolaire@college.test>\r\n"), std::string::npos) << m;
  EXPECT_NE(m.find("Sender: \"Vie scolaire\" <vie.scolaire@college.test>\r\n"), std::string::npos);
  // The ten bytes of the name, E8 among them, become sixteen base64 characters ending in two
  // padding signs.
  EXPECT_NE(m.find("To: =?windows-1252?B?TS4gTGVm6HZyZQ==?= <parent@famille.test>\r\n"), std::string::npos);
  EXPECT_NE(m.find("Cc: <prof@college.test>\r\n"), std::string::npos);
  EXPECT_NE(m.find("Reply-To: <secretariat@college.test>\r\n"), std::string::npos);
  // The two checks together pin the cut: exactly 100 S before the line end here, and no run of 101
  // anywhere in the message.
  EXPECT_NE(m.find("Subject: " + std::string(100, 'S') + "\r\n"), std::string::npos);
  EXPECT_EQ(m.find(std::string(101, 'S')), std::string::npos);
  EXPECT_EQ(m.find("archive@"), std::string::npos) << "Bcc is never a header";
  EXPECT_NE(m.find("Content-Type: multipart/mixed; boundary="), std::string::npos);
  EXPECT_NE(m.find("Content-Type: text/html; charset=windows-1252\r\n"), std::string::npos);
  EXPECT_NE(m.find("Content-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
  // In quoted-printable the byte E9 is written =E9 and E8 is written =E8, while the tags and other
  // ASCII text remain readable.
  EXPECT_NE(m.find("<p>Absence de l'=E9l=E8ve</p>"), std::string::npos);
  EXPECT_NE(m.find("\r\n..point en t=EAte"), std::string::npos) << "a leading dot is doubled on the wire";
  EXPECT_NE(m.find("filename=\"bulletin.pdf\""), std::string::npos);
  EXPECT_NE(m.find("Content-Transfer-Encoding: base64\r\n"), std::string::npos);
  EXPECT_NE(m.find("JVBERi0xLjQA/wE="), std::string::npos) << "attachment bytes, base64";
  EXPECT_NE(messages[1].find("Subject: =?windows-1252?B?Uul1bmlvbg==?=\r\n"), std::string::npos) << messages[1];
  EXPECT_TRUE(boites.empty());
}

// A 1x1 picture and a 2x1 one, as the letter's HTML carries them.
const char* const kPng1 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR42mP4z8AAAAMBAQD3A0FDAAAAAElFTkSuQmCC";
const char* const kPng2 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR42mNgYPgPRAAFAgH/HnWEjwAAAABJRU5ErkJggg==";

// The mail as a mail client reads it: names and subject in the charset their
// bytes are in, dated, identified, and its pictures as parts the HTML refers
// to by cid: (each once, however often shown).
TEST_F(CourrierSmtp, ReadBackByAMimeParser) {
  if (!LecteurMimeDisponible()) GTEST_SKIP() << "python3 with its email package is not installed";
  TServeurSmtpTest serveur;
  // The byte 96 is an en dash in Windows-1252 but a control character in Latin-1, so a wrong
  // charset label would change the name that is read back.
  Regler(serveur.Port(), false, "Coll\xE8ge \x96 Vie scolaire");
  // The clock is fixed so that the Date header can be compared to the second; TearDown removes it.
  DefinirHorloge([] { return EncodeDate(2025, 2, 3) + EncodeTime(10, 15, 30, 0); });
  // The text is 82 bytes long, below the cut at 100. A base64 encoded word of 75 characters has
  // room for 42 bytes here (75 minus 19 of framing leaves 56 characters), so the subject needs at
  // least two words and a folded header.
  TCourrierHTML c =
      Courrier("Absence de l'\xE9l\xE8ve \x96 5 \x80, \x9cuvre \x92 \xAB fin \xBB " + std::string(40, 'x'));
  // Three img tags for two pictures: the first picture appears on two different lines, so
  // recognising the repeat has to work across the whole body and not line by line.
  c.Lignes = {"<html><body>",
              std::string("<p>Logo <img src=\"data:image/png;base64,") + kPng1 +
                  "\" width=\"10\" /> et <img "
                  "src=\"data:image/png;base64," +
                  kPng2 + "\" /></p>",
              std::string("<p>Encore <img src=\"data:image/png;base64,") + kPng1 + "\" /> \x80</p>", "</body></html>"};
  const std::string joint = (dossier / "note.txt").string();
  std::ofstream(joint, std::ios::binary) << "note";
  c.FichiersJoints = {joint};
  ASSERT_TRUE(c.Envoyer()) << c.DerniereErreur;
  ASSERT_EQ(serveur.Messages().size(), 1u);
  const std::string m = serveur.Messages()[0];
  QJsonObject r;
  std::string lErreur;
  ASSERT_TRUE(LireMessageMime(m, r, lErreur)) << lErreur;
  // The parser lists what it finds malformed; zero means a strict reader has nothing to object to.
  EXPECT_EQ(r["defects"].toInt(), 0) << m;
  EXPECT_EQ(r["subject"].toString(),
            QString::fromUtf8("Absence de l'élève – 5 €, œuvre ’ « fin » ") + QString(40, QChar('x')));
  EXPECT_EQ(r["from"].toString(), QString::fromUtf8("Collège – Vie scolaire"));
  EXPECT_EQ(r["addr_from"].toString(), "vie.scolaire@college.test");
  EXPECT_EQ(r["to"].toString(), QString::fromUtf8("M. Lefèvre"));
  // The subject folded on lines within RFC 5322's 78 characters, every encoded word within 75.
  const std::string lEntetes = m.substr(0, m.find("\r\n\r\n"));
  // The position is that of the CR LF before the header name, hence the + 2 to start on the line
  // itself.
  const size_t lSujet = lEntetes.find("\r\nSubject: ");
  ASSERT_NE(lSujet, std::string::npos) << lEntetes;
  // Walks the subject's first line and its continuations, which begin with a space; another first
  // character means the next header and ends the loop. The headers were cut before the blank line,
  // so their last line has no CR LF and min supplies its end.
  for (size_t i = lSujet + 2, j; i < lEntetes.size(); i = j + 2) {
    j = std::min(lEntetes.find("\r\n", i), lEntetes.size());
    if (i > lSujet + 2 && lEntetes[i] != ' ') break;
    EXPECT_LE(j - i, 78u) << lEntetes.substr(i, j - i);
  }
  // Matches an encoded word in either encoding, B or Q, so the limit is checked whichever one the
  // sender chooses.
  static const QRegularExpression lMotEncode(QStringLiteral("=\\?[^?]*\\?[BQ]\\?[^?]*\\?="));
  for (auto it = lMotEncode.globalMatch(QString::fromLatin1(lEntetes)); it.hasNext();) {
    const QString w = it.next().captured(0);
    EXPECT_LE(w.size(), 75) << w.toStdString();
    EXPECT_TRUE(w.startsWith("=?windows-1252?")) << w.toStdString();
  }
  // The date as written is the clock's wall time, with this machine's offset then.
  EXPECT_TRUE(r["date"].toString().startsWith("2025-02-03T10:15:30")) << r["date"].toString().toStdString();
  EXPECT_EQ(r["date"].toString(), r["date_local"].toString());
  EXPECT_NE(m.find("Date: Mon, 03 Feb 2025 10:15:30 "), std::string::npos) << lEntetes;
  // The identifier is 32 lowercase hexadecimal digits followed by the domain of the sender's
  // address.
  static const QRegularExpression lIdentifiant(QStringLiteral("^<[0-9a-f]{32}@college\\.test>$"));
  EXPECT_TRUE(lIdentifiant.match(r["message_id"].toString()).hasMatch()) << r["message_id"].toString().toStdString();

  // The pictures: parts of a related group beside the HTML, the attachment after it.
  QStringList lArbre;
  for (const auto& v : r["tree"].toArray()) lArbre << v.toString();
  // Each entry is the depth and the type of a part. Two image parts for three img tags show that
  // the repeated picture is stored once, and the attachment sits beside the related group, not
  // inside it.
  EXPECT_EQ(lArbre, (QStringList{"0 multipart/mixed", "1 multipart/related", "2 text/html", "2 image/png",
                                 "2 image/png", "1 application/octet-stream"}));
  const QString lHtml = r["html"].toString();
  EXPECT_FALSE(lHtml.contains("data:")) << lHtml.toStdString();
  EXPECT_TRUE(lHtml.contains(QString::fromUtf8("\" /> €</p>"))) << lHtml.toStdString();
  const QJsonArray lImages = r["images"].toArray();
  ASSERT_EQ(lImages.size(), 3);  // two pictures and the attachment
  // The payload must equal the original base64 text, and the cid must be used as often as the
  // picture is shown: twice for the first, once for the second.
  for (int k = 0; k < 2; ++k) {
    const QJsonObject i = lImages[k].toObject();
    EXPECT_EQ(i["base64"].toString(), QString::fromLatin1(k == 0 ? kPng1 : kPng2));
    EXPECT_EQ(i["disposition"].toString(), "inline");
    EXPECT_EQ(lHtml.count("src=\"cid:" + i["cid"].toString() + "\""), k == 0 ? 2 : 1) << lHtml.toStdString();
  }
  EXPECT_NE(lImages[0].toObject()["cid"], lImages[1].toObject()["cid"]);
  EXPECT_EQ(lImages[2].toObject()["disposition"].toString(), "attachment");

  // A second mail: pictures named anew, another identifier.
  TCourrierHTML c2 = Courrier("Suite");
  // The clock still stands at the same instant and the picture is one already sent, so an
  // identifier built from that time alone, or a cid built from the picture alone, would repeat and
  // fail here.
  c2.Lignes = {std::string("<p><img src=\"data:image/png;base64,") + kPng1 + "\" /></p>"};
  ASSERT_TRUE(c2.Envoyer()) << c2.DerniereErreur;
  QJsonObject r2;
  ASSERT_TRUE(LireMessageMime(serveur.Messages().at(1), r2, lErreur)) << lErreur;
  EXPECT_NE(r2["message_id"], r["message_id"]);
  EXPECT_NE(r2["images"].toArray()[0].toObject()["cid"], lImages[0].toObject()["cid"]);
  // Four parts without an attachment: the multipart/mixed root is there in any case.
  EXPECT_EQ(r2["tree"].toArray().size(), 4);  // mixed, related, html, picture
}

// Names and subjects longer than one encoded word, read back by a strict
// parser (its address parser keeps the space between two encoded words):
// whole, every word as written, every encoded word and line within its limit.
TEST_F(CourrierSmtp, LongNamesAndSubjectsReadWholeByAStrictParser) {
  if (!LecteurMimeDisponible()) GTEST_SKIP() << "python3 with its email package is not installed";
  TServeurSmtpTest serveur;
  ASSERT_NE(serveur.Port(), 0);
  Regler(serveur.Port(), false, "Coll\xE8ge Jean-Baptiste Lef\xE8vre \x96 Vie scolaire des \xE9l\xE8ves");
  // Names of 56 to 64 bytes, above the 42 that fit in one base64 encoded word. With the words put
  // around it, the longest subject is 19 + 64 + 13 = 96 bytes, still under the cut at 100.
  const std::string lCas[] = {
      "Madame et Monsieur Lef\xE8vre-Dupr\xE9, responsables l\xE9gaux de l'\xE9l\xE8ve",
      "\xC9tablissement r\xE9gional d'enseignement adapt\xE9 L\xE9on B\xE9rard",
      "M. Andr\xE9 \xC9tienne-Fran\xE7ois de La Rochefoucauld-Montb\xE9liard",
  };
  for (const std::string& n : lCas) {
    TCourrierHTML c = Courrier("Absence de l'\xE9l\xE8ve " + n + " le 3 f\xE9vrier");
    c.NomDestinataire = n;
    ASSERT_TRUE(c.Envoyer()) << c.DerniereErreur;
    // One server collects the mails of all the rounds, so the current one is the last.
    const std::string m = serveur.Messages().back();
    QJsonObject r;
    std::string lErreur;
    ASSERT_TRUE(LireMessageMime(m, r, lErreur)) << lErreur;
    const std::string lEntetes = m.substr(0, m.find("\r\n\r\n"));
    EXPECT_EQ(r["to"].toString(), QString::fromLatin1(n.c_str())) << lEntetes;
    // fromLatin1 maps the accented letters correctly but turns the byte 96 into U+0096; the
    // replacement gives the en dash U+2013 that Windows-1252 means.
    EXPECT_EQ(r["from"].toString(),
              QString::fromLatin1("Coll\xE8ge Jean-Baptiste Lef\xE8vre \x96 Vie scolaire des \xE9l\xE8ves")
                  .replace(QChar(0x96), QChar(0x2013)))
        << lEntetes;
    EXPECT_EQ(r["subject"].toString(), QString::fromLatin1(("Absence de l'\xE9l\xE8ve " + n + " le 3 f\xE9vrier").c_str()));
    // The lines of the headers that carry names and the subject, their folded ones included.
    bool lNom = false;
    // lNom remembers whether the current header is one of the five examined. A continuation line
    // starts with a space and keeps the previous value, so folded lines are measured with their
    // header.
    for (size_t i = 0, j; i < lEntetes.size(); i = j + 2) {
      j = std::min(lEntetes.find("\r\n", i), lEntetes.size());
      const std::string l = lEntetes.substr(i, j - i);
      if (l.empty() || l[0] != ' ')
        lNom = l.rfind("Subject:", 0) == 0 || l.rfind("From:", 0) == 0 || l.rfind("Sender:", 0) == 0 ||
               l.rfind("To:", 0) == 0 || l.rfind("Cc:", 0) == 0;
      if (lNom) EXPECT_LE(l.size(), 78u) << l;
    }
    static const QRegularExpression lMotEncode(QStringLiteral("=\\?[^?]*\\?[BQ]\\?[^?]*\\?="));
    for (auto it = lMotEncode.globalMatch(QString::fromLatin1(lEntetes)); it.hasNext();)
      EXPECT_LE(it.next().captured(0).size(), 75);
  }
}

// Lines of any length arrive whole: nothing cut inside a word or a tag.
TEST_F(CourrierSmtp, LongLinesArriveWhole) {
  TServeurSmtpTest serveur;
  ASSERT_NE(serveur.Port(), 0);
  Regler(serveur.Port());
  // 400 words make a line of more than 2800 characters, with the byte 80 after every seventh word
  // to place escapes at varying positions.
  std::string lLongue = "<p style=\"white-space: pre-wrap;\">";
  for (int i = 0; i < 400; ++i) lLongue += "mot" + std::to_string(i) + (i % 7 ? " " : " \x80 ");
  lLongue += "</p>";
  TCourrierHTML c = Courrier("Longue");
  c.Lignes = {"<html><body>", lLongue, "</body></html>"};
  ASSERT_TRUE(c.Envoyer()) << c.DerniereErreur;
  const std::vector<std::string> messages = serveur.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string& m = messages[0];
  // Finds the blank line that closes the headers of the quoted-printable part; the body starts
  // four characters further on.
  const size_t d = m.find("\r\n\r\n", m.find("Content-Transfer-Encoding: quoted-printable"));
  ASSERT_NE(d, std::string::npos) << m;
  // The decoded text runs to the end of the message and may include what follows the HTML, so the
  // lines are searched for in it and not compared as a whole.
  const std::string lCorps = DecoderQP(m.substr(d + 4));
  EXPECT_NE(lCorps.find("<html><body>\r\n" + lLongue + "\r\n</body></html>\r\n"), std::string::npos) << lCorps;
  // On the wire, no line of the body longer than quoted-printable allows.
  for (size_t i = d + 4, j; (j = m.find("\r\n", i)) != std::string::npos; i = j + 2) EXPECT_LE(j - i, 76u);
}

TEST_F(CourrierSmtp, RefusedRecipientAndDroppedConnectionAreClearErrors) {
  TServeurSmtpTest serveur;
  serveur.destinataireRefuse = "parent@famille.test";
  Regler(serveur.Port());
  TCourrierHTML c = Courrier("Refus");
  c.AdresseCopie.clear();
  c.AdresseCopieCachee.clear();
  EXPECT_FALSE(c.Envoyer());
  // The server's reply code must reach DerniereErreur; AfficherErreur then puts its introductory
  // sentence in front.
  EXPECT_NE(c.DerniereErreur.find("550"), std::string::npos) << c.DerniereErreur;
  EXPECT_NE(c.AfficherErreur().find("Message renvoy\xE9 par votre serveur SMTP : \r\n"), std::string::npos);
  // Drops the connection kept to the first server; the next send then opens one with the port
  // saved below.
  TCourrierHTML::Deconnecter();

  TServeurSmtpTest coupe;
  // This server closes the connection after DATA, so the failure comes in the middle of a mail,
  // once the envelope is accepted.
  coupe.couperApres = "DATA";
  Regler(coupe.Port());
  TCourrierHTML c2 = Courrier("Coupure");
  EXPECT_FALSE(c2.Envoyer());
  EXPECT_FALSE(c2.DerniereErreur.empty());
  // The connection is gone: no new one is opened only to reset it.
  EXPECT_EQ(coupe.Connexions().size(), 1u);
  TCourrierHTML::Deconnecter();

  // Nobody listening: one message box, then False.
  Regler(1);  // a port nothing listens on
  TCourrierHTML c3 = Courrier("Personne");
  EXPECT_FALSE(c3.Envoyer());
  // The count covers the whole test: the refused recipient and the cut connection showed no box,
  // the impossible connection showed one.
  ASSERT_EQ(boites.size(), 1u);
  // rfind with position 0 tests a prefix. The rest of the text carries the transport's message,
  // which is not fixed here.
  EXPECT_EQ(
      boites[0].rfind(
          "Envoi de mail impossible|Les param\xE8tres de connexion internet sont incorrects.\r\n\r\nMessage renvoy", 0),
      0u)
      << boites[0];
}

TEST_F(CourrierSmtp, InjectionIsRefusedAndLoginNeedsTls) {
  TServeurSmtpTest serveur;
  serveur.offrirAuth = true;
  Regler(serveur.Port());
  // The line break would add a Bcc header if the subject were copied as it stands.
  TCourrierHTML c = Courrier("Ligne\r\nBcc: x@y.z");
  EXPECT_FALSE(c.Envoyer());
  TCourrierHTML c2 = Courrier("ok");
  // The same attempt through the envelope: the address closes its bracket and appends a second
  // RCPT command.
  c2.AdresseDestinataire = "a@b.fr>\r\nRCPT TO:<x@y.z";
  EXPECT_FALSE(c2.Envoyer());
  TCourrierHTML::Deconnecter();
  // No mail may have been started. The loop also holds when no connection was opened at all.
  for (const auto& connexion : serveur.Connexions())
    EXPECT_EQ(connexion.find("MAIL FROM"), std::string::npos) << connexion;

  // With a login and a server that offers no STARTTLS: no credentials in the clear.
  TServeurSmtpTest sansTls;
  sansTls.offrirAuth = true;
  Regler(sansTls.Port(), true);
  TCourrierHTML c3 = Courrier("Auth");
  EXPECT_FALSE(c3.Envoyer());
  for (const auto& connexion : sansTls.Connexions()) EXPECT_EQ(connexion.find("AUTH"), std::string::npos) << connexion;
  // One box for the three failed sends taken together.
  EXPECT_EQ(boites.size(), 1u);

  // Incomplete settings: False, no connection, no message.
  TypeInfosInternet vide;
  EnregistrerParametresInternet(vide);
  // Without this, a connection still open could serve the next send despite the empty settings;
  // the box counted above is cleared for the same reason, to start from nothing.
  TCourrierHTML::Deconnecter();
  boites.clear();
  TCourrierHTML c4 = Courrier("Rien");
  EXPECT_FALSE(c4.Envoyer());
  EXPECT_TRUE(boites.empty());
}

// The transfer waits in a nested loop: a second send or a disconnection asked
// from that loop (a click, a timer) while the server holds a command.
TEST_F(CourrierSmtp, ReentryDuringAStalledSendIsRefusedOrDeferred) {
  // Four runs: the server stalls on one of two commands, and the call made meanwhile is either a
  // second send or a disconnection.
  for (const char* blocage : {"NOOP", "DATA"}) {
    for (const bool deconnexion : {false, true}) {
      SCOPED_TRACE(std::string(blocage) + (deconnexion ? " + Deconnecter" : " + Envoyer"));
      TServeurSmtpTest serveur;
      serveur.bloquerSur = blocage;
      Regler(serveur.Port());
      // second starts as true so that the later check for false proves that the nested Envoyer ran
      // and was refused.
      bool reentre = false, second = true;
      std::string erreurSecond;
      TMinuterie m;
      m.SetInterval(5);
      // Fires from the loop in which the first send is waiting. It does nothing until the server
      // reports that it holds the command, then acts a single time.
      m.OnTimer = [&] {
        if (reentre || !serveur.Bloque()) return;
        // Set before the nested call, so that a further tick during that call returns at once.
        reentre = true;
        if (deconnexion) {
          TCourrierHTML::Deconnecter();
        } else {
          TCourrierHTML c2 = Courrier("Second");
          second = c2.Envoyer();
          erreurSecond = c2.DerniereErreur;
        }
        // Lets the server answer the held command; without it the first send would go on waiting.
        serveur.Relacher();
      };
      m.SetEnabled(true);
      TCourrierHTML c = Courrier("Premier");
      const bool premier = c.Envoyer();
      m.SetEnabled(false);
      ASSERT_TRUE(reentre);
      EXPECT_TRUE(premier) << c.DerniereErreur;
      EXPECT_TRUE(boites.empty());
      if (!deconnexion) {
        EXPECT_FALSE(second);
        EXPECT_EQ(erreurSecond, "Un envoi de mail est d\xE9j\xE0 en cours");
      } else {
        // The disconnection waited for the send, then closed the connection.
        EXPECT_EQ(TBoucleEvenements::Instance().AttendreQue(
                      [&] {
                        const auto cx = serveur.Connexions();
                        return !cx.empty() && cx[0].find("QUIT") != std::string::npos;
                      },
                      5000),
                  TBoucleEvenements::TResultatAttente::Condition);
      }
      TCourrierHTML::Deconnecter();
      // One message and one connection in the four runs: the refused send left no trace and the
      // deferred disconnection did not disturb the mail under way.
      EXPECT_EQ(serveur.Messages().size(), 1u);
      EXPECT_EQ(serveur.Connexions().size(), 1u);
    }
  }
}

}  // namespace CourrierHTML_test_detail
