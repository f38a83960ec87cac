/*
 * Checks the SMS order form from its line list up to the printed page. The first tests feed
 * paragraphs and the whole form through a line cutter and compare kinds, texts and numbers of the
 * resulting lines. The later ones drive the form object itself: preview, printing to a PDF whose
 * text is read back, and modal display. They create the print parameter table before the form, and
 * they replace the preview or modal step with hooks that are set back to null once used.
 */
#include "documents/print/ImpContratSMS.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "documents/print/VclQrReport.h"
#include "documents/print/ZelRepImpression.h"
#include "store/Traduction.h"

namespace ImpContratSMS_test_detail {
namespace G = GenreLigneContrat;

// A wrapping edit wide enough for any line: only CR LF breaks.
std::vector<std::string> SansCoupure(const std::string& t) {
  // The piece after the last break is added even when empty, so the result has at least one line:
  // "" gives one empty line and "A\r\n" gives "A" and "".
  std::vector<std::string> r;
  size_t d = 0;
  for (size_t p = t.find("\r\n"); p != std::string::npos; p = t.find("\r\n", d)) {
    r.push_back(t.substr(d, p - d));
    d = p + 2;
  }
  r.push_back(t.substr(d));
  return r;
}

// Keeps kind and text only, so the comparisons below do not depend on line numbers or values.
std::vector<std::pair<uint8_t, std::string>> Genres(const TContratSMS& c) {
  std::vector<std::pair<uint8_t, std::string>> r;
  for (const auto& l : c.Lignes) r.push_back({l.Genre, l.Texte});
  return r;
}

TEST(ContratSMS, ParagraphesEtLignesEnGras) {
  using V = std::vector<std::pair<uint8_t, std::string>>;
  // The first line comes out as Titre; emphasis then lasts across breaks until its closing mark,
  // or to the end of the text when there is none, as the second case shows.
  struct Cas {
    std::string texte;
    V attendu;
  } cas[] = {
      {"A[CRLF][LineBold]B[CRLF]C[/LineBold][CRLF]D",
       V{{G::Titre, "A"}, {G::Gras, "B"}, {G::Gras, "C"}, {G::Texte, "D"}}},
      {"A[CRLF]B[CRLF][LineBold]C", V{{G::Titre, "A"}, {G::Texte, "B"}, {G::Gras, "C"}}},
      {"A[CRLF][LineBold]B[/LineBold][CRLF]C", V{{G::Titre, "A"}, {G::Gras, "B"}, {G::Texte, "C"}}},
      {"Seul", V{{G::Titre, "Seul"}}},
  };
  for (const Cas& k : cas) {
    TContratSMS c;
    c.AjouterParagrapheContrat(k.texte, &SansCoupure, false);
    EXPECT_EQ(Genres(c), k.attendu) << k.texte;
  }
  TContratSMS c;
  c.AjouterParagrapheContrat("X", &SansCoupure, true);
  ASSERT_EQ(c.Lignes.size(), 2u);
  EXPECT_EQ(c.Lignes[1].Genre, G::Vide);
  // Numbers start at 1, so the blank line added after "X" is number 2.
  EXPECT_EQ(c.Lignes[1].Numero, 2);
}

TEST(ContratSMS, CoupureALaLargeurEtNumeroClient) {
  const std::vector<std::string> l = CoupeurContrat(
      TPoliceEtat{"Times New Roman", 9}, 600, 300)(std::string(40, 'a') + " " + std::string(40, 'b') + "\r\n\r\nfin");
  // Four is the minimum: the two words on separate lines, the empty line and "fin". A word that is
  // itself split only adds lines, which is why the end is checked from the back.
  ASSERT_GE(l.size(), 4u) << "a 2-inch line holds one word of 40 letters";
  EXPECT_EQ(l.back(), "fin");
  EXPECT_EQ(l[l.size() - 2], "") << "an empty line stays a line";

  for (auto [numero, valeur] : {std::pair{"00000", ""}, {"12345", "12345"}}) {
    TContratSMS c;
    RemplirContratSMS(c, &SansCoupure, numero);
    // An assertion rather than an expectation, because the fixed indexes below would read outside
    // a shorter list.
    ASSERT_GT(c.Lignes.size(), 20u);
    EXPECT_EQ(c.Lignes[2].Texte2, TraduireCle("ImpressionContratSMSClientNo"));
    EXPECT_EQ(c.Lignes[2].Valeur, valeur);
    EXPECT_EQ(c.Lignes[4].Genre, G::Case);
    EXPECT_EQ(c.Lignes[4].Texte, "VESTRAL");
    EXPECT_EQ(c.Lignes.back().Genre, G::Vide);
  }
}

// Printing closes the form and writes the form's lines; preview does not close it.
TEST(ContratSMS, ImpressionEnPdfEtApercu) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  CreerTableParametresImpression();
  auto* f = new TFicheImpContratSMS(nullptr);
  f->FormShow();
  EXPECT_EQ(f->Caption(), TraduireCle("ImpressionContratSMSTitreFenetre"));
  EXPECT_EQ(f->ClientWidth(), 430);
  SauverPngSiDemande(f, "contrat_sms");

  int lApercus = 0;
  // The hook captures a local counter by reference, so it must be removed before this test
  // returns.
  DefinirApercuEtat([&](TQRVCLReport& r) {
    ++lApercus;
    EXPECT_GT(r.NombrePages, 0u);
  });
  f->QRVCLImprimante1ClickButton(1);
  EXPECT_EQ(lApercus, 1);
  EXPECT_EQ(f->ModalResult(), mrNone) << "preview keeps the form open";
  DefinirApercuEtat(nullptr);

  const std::string lPdf = (d.path() + "/contrat.pdf").toStdString();
  // With a PDF target the test needs no printer.
  f->QRVCLReport1->Cible.Genre = gcPdf;
  f->QRVCLReport1->Cible.FichierPdf = lPdf;
  f->QRVCLReport1->Cible.Resolution = 300;
  f->QRVCLImprimante1ClickButton(2);
  EXPECT_EQ(f->ModalResult(), mrOk) << "printing closes the form";
  EXPECT_EQ(f->QRVCLReport1->Police.Nom, "Times New Roman");
  EXPECT_EQ(f->QRVCLReport1->Police.Taille, 9);

  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(lPdf), "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const std::string t = p.readAllStandardOutput().toStdString();
  // Texts in order: title, the field labels, the products, the conditions, the signature.
  size_t lPos = 0;
  for (const std::string& k :
       {TraduireCle("ImpressionContratSMSTitrePage"), TraduireCle("ImpressionContratSMSClientNom"),
        TraduireCle("ImpressionContratSMSClientQualité"), std::string("VESTRAL"), std::string("KAL"),
        TraduireCle("ImpressionContratSMSConditionsAcces"), TraduireCle("ImpressionContratSMSSignatureDate")}) {
    // pdftotext gives UTF-8; the catalogue's texts are Windows-1252.
    const std::string u = QString::fromLatin1(k.c_str()).toStdString();
    const size_t q = t.find(u, lPos);
    ASSERT_NE(q, std::string::npos) << u << "\n" << t;
    // The next search starts at this match, so a text that occurs only earlier in the page fails
    // the test.
    lPos = q;
  }
  delete f;
}

// Shown modally, the form leaves at once when its report asks, and stays otherwise.
TEST(ContratSMS, FermetureDemandeeParLEtat) {
  CreerTableParametresImpression();
  int lAttentes = 0;
  // Stands for the user when the form stays: it is closed with OK.
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    // A result still at mrNone means the form did not close itself; only then is a wait counted
    // and OK given.
    if (f->ModalResult() == mrNone) {
      ++lAttentes;
      f->SetModalResult(mrOk);
    }
  });
  for (bool lFermer : {true, false}) {
    SCOPED_TRACE(lFermer);
    lAttentes = 0;
    auto* f = new TFicheImpContratSMS(nullptr);
    // Must be set before ShowModal, since the form looks at it when it is activated.
    f->QRVCLReport1->FermerFiche = lFermer;
    EXPECT_EQ(f->ShowModal(), lFermer ? mrCancel : mrOk);
    EXPECT_EQ(lAttentes, lFermer ? 0 : 1);
    delete f;
  }
  DefinirCrochetFicheModale(nullptr);
}

TEST(ContratSMS, MatiereLV1SansListe) { EXPECT_EQ(ChercherMatiereLV1(1), 0u); }
}  // namespace ImpContratSMS_test_detail
