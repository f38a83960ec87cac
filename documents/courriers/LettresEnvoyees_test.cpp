// Letters of the corpus as Word 6/95, Word 97 and WordPad write old-style
// lists, letters to families in Polish, Ukrainian and Japanese, and letters
// with page fields, sections, merged cells and heading rows, mailed
// through the letters' mail path to the loopback server and read back by a
// mail client's MIME parser: every label and word arrives.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "documents/courriers/Courrier.h"
#include "platform/BoucleEvenements.h"
#include "users/CourrierHTML.h"
#include "users/ParametresInternet.h"
#include "users/testsupport/DossierReglages.h"
#include "users/testsupport/LecteurMime.h"
#include "users/testsupport/ServeurSmtpTest.h"

namespace LettresEnvoyees_test_detail {
std::string Lettre(const std::string& aNom) {
  std::ifstream f(std::string(VESTRAL_LETTRES_ESSAI) + "/corpus/" + aNom, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The text a mail client shows of an HTML body: no tags, references decoded.
QString TexteHtml(const QString& aHtml) {
  QString t = aHtml;
  t.remove(QRegularExpression(QStringLiteral("<head>.*</head>"), QRegularExpression::DotMatchesEverythingOption));
  t.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString());
  QString r;
  qsizetype lFait = 0;
  static const QRegularExpression lReference(QStringLiteral("&#(\\d+);"));
  for (auto it = lReference.globalMatch(t); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const char32_t u = m.captured(1).toUInt();
    r += t.mid(lFait, m.capturedStart() - lFait) + QString::fromUcs4(&u, 1);
    lFait = m.capturedEnd();
  }
  r += t.mid(lFait);
  r.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  return r.simplified();
}
}  // namespace LettresEnvoyees_test_detail

class LettresEnvoyees : public DossierReglages {};

TEST_F(LettresEnvoyees, ListesEtPagesDeCodeArrivent) {
  using namespace LettresEnvoyees_test_detail;
  if (!LecteurMimeDisponible()) GTEST_SKIP() << "python3's email package missing";
  TBoucleEvenements::Instance();
  TypeInfosInternet i;
  i.ServeurSMTP = "127.0.0.1";
  i.Email = "vie.scolaire@college.test";
  i.Nom = "Vie scolaire";
  struct TCas {
    const char* Lettre;
    std::vector<const char16_t*> Mots;
  };
  const std::vector<TCas> lCas = {
      {"64-reglement-word6.rtf",
       {u"I. Horaires", u"II. Absences", u"III. Sanctions", u"1. Le coll\u00e8ge", u"8. Les punitions",
        u"10. R\u00e8gle", u"a) la famille", u"b) l'\u00e9l\u00e8ve", u"\u2022 les t\u00e9l\u00e9phones"}},
      {"65-sortie-wordpad.rtf", {u"1. l'autorisation", u"2. une participation", u"3. un pique-nique", u"\u2022 retour"}},
      {"66-conseil-word97.rtf", {u"1. bilan", u"4. questions", u"\u2022 le carnet"}},
      {"67-lettre-polonaise.rtf", {u"Panie \u0141ukaszu", u"\u017c\u00f3\u0142ta \u017ad\u017ab\u0142o", u"syn \u0141ukasz"}},
      {"68-lettre-ukrainienne.rtf", {u"\u041f\u0440\u0438\u0432\u0456\u0442, \u0448\u0430\u043d\u043e\u0432\u043d\u0430"}},
      {"69-lettre-japonaise.rtf", {u"\u4fdd\u8b77\u8005\u306e\u7686\u69d8\u3078", u"\u51fa\u5e2d\u3092\u304a\u9858\u3044"}},
      // Page fields, sections, merged cells, landscape tables, underlines.
      {"70-pied-page-sur-pages.rtf", {u"Convocation", u"Deuxi\u00e8me page."}},
      {"71-numerotation-romaine.rtf", {u"Bulletin trimestriel", u"Premier chapitre.", u"Troisi\u00e8me chapitre."}},
      {"72-titre-fusionne.rtf",
       {u"Sortie au mus\u00e9e", u"R\u00e9partition des \u00e9l\u00e8ves par groupe pour la visite du mus\u00e9e des Beaux-Arts"}},
      {"73-marges-miroir.rtf", {u"R\u00e8glement int\u00e9rieur", u"Article 3."}},
      {"74-tableau-paysage-section.rtf", {u"Emploi du temps des salles", u"Maths 6e", u"Anglais 3e"}},
      {"75-page-blanche.rtf", {u"Dossier d'inscription", u"Page trois : fiche de renseignements."}},
      {"76-liste-salles-entete.rtf", {u"Liste des salles", u"S001", u"S140"}},
      {"77-soulignements.rtf",
       {u"Mots soulign\u00e9s : simple, double, mots, pointill\u00e9", u"doublement barr\u00e9 puis normal."}},
      // The body's page fields: the mail is one page, and shows the results the letter saved.
      {"78-bulletin-pages-corps.rtf",
       {u"Bulletin page 1 sur 2", u"Bulletin page 3 sur 2", u"Math\u00e9matiques : Des progr\u00e8s r\u00e9guliers"}},
  };
  for (size_t k = 0; k < lCas.size(); ++k) {
    const TCas& c = lCas[k];
    const std::string lRtf = Lettre(c.Lettre);
    ASSERT_FALSE(lRtf.empty()) << c.Lettre;
    // A session of its own: the stand-in keeps a connection a few seconds only.
    TServeurSmtpTest serveur;
    ASSERT_NE(serveur.Port(), 0);
    i.PortSMTP = std::to_string(serveur.Port());
    EnregistrerParametresInternet(i);
    TZelCourrier lCourrier(nullptr, true);
    TEnteteCourrier lEntete;
    lEntete.DefinirVersion(9);
    std::vector<uint8_t> lFlux(lEntete.Octets.begin(), lEntete.Octets.end());
    lFlux.insert(lFlux.end(), lRtf.begin(), lRtf.end());
    ASSERT_TRUE(lCourrier.ChargerFlux(lFlux)) << c.Lettre;
    TCourrierHTML lMail;
    lCourrier.PreparerMail(lMail, 0);
    lMail.AdresseDestinataire = "famille@famille.test";
    lMail.NomDestinataire = "Famille";
    ASSERT_TRUE(lMail.Envoyer()) << c.Lettre << ": " << lMail.DerniereErreur;
    ASSERT_EQ(TBoucleEvenements::Instance().AttendreQue([&] { return !serveur.Messages().empty(); }, 10000),
              TBoucleEvenements::TResultatAttente::Condition)
        << c.Lettre;
    QJsonObject m;
    std::string lErreur;
    ASSERT_TRUE(LireMessageMime(serveur.Messages()[0], m, lErreur)) << lErreur;
    EXPECT_EQ(m["defects"].toInt(), 0) << c.Lettre;
    const QString t = TexteHtml(m["html"].toString());
    for (const char16_t* w : c.Mots)
      EXPECT_TRUE(t.contains(QString::fromUtf16(w))) << c.Lettre << ": " << QString::fromUtf16(w).toStdString()
                                                      << "\n" << t.toStdString();
    TCourrierHTML::Deconnecter();
  }
}
