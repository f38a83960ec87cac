/*
 * Tests the printer object without a real printer: a replaced printer source drives the selection,
 * and a PDF file receives the printed pages. The PDF is then read back with the command-line tools
 * pdfinfo and pdftotext, which must be installed for the second test to pass.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cstdio>

#include "platform/Cp1252.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/impression/VCLPrint.h"

namespace {
std::string MessageErreurImpression(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKalPrinter& e) {
    return e.Message;
  }
  return "(aucune erreur)";
}

// Collects what the command writes to standard output, block by block until fread returns 0. A
// pipe that cannot be opened gives an empty string.
std::string Sortie(const std::string& commande) {
  std::string s;
  FILE* p = ::popen(commande.c_str(), "r");
  if (!p) return s;
  std::array<char, 4096> b{};
  for (size_t n; (n = std::fread(b.data(), 1, b.size(), p)) > 0;) s.append(b.data(), n);
  ::pclose(p);
  return s;
}

class Imprimante : public EnvironnementUi {
 protected:
  void TearDown() override {
    // The source is global to the process, so it is put back to the system's for the tests that
    // follow.
    DefinirSourceImprimantes(nullptr);
    EnvironnementUi::TearDown();
  }
};
}  // namespace

TEST_F(Imprimante, DefaultPrinterAndSelection) {
  DefinirSourceImprimantes([] { return ImprimantesSysteme{}; });
  TKalPrinter p;
  EXPECT_EQ(MessageErreurImpression([&] { p.IndexImprimante(); }), "Aucune imprimante par d\xE9" "faut s\xE9lectionn\xE9" "e");

  DefinirSourceImprimantes([] {
    return ImprimantesSysteme{{{"Pilote A", "Bureau", ""}, {"Pilote B", "Salle 12", ""}}, "Salle 12"};
  });
  TKalPrinter q;
  EXPECT_EQ(q.IndexImprimante(), 1);
  // "Traceur" is not in the list of two, so it is appended at index 2.
  q.ChoisirImprimante("Traceur", "Pilote C", "lpt2");
  EXPECT_EQ(q.IndexImprimante(), 2);
  EXPECT_EQ(q.ListeImprimantes().back(), "Traceur sur lpt2");
  // Settings whose field mask announces copies and orientation.
  std::vector<uint8_t> reglages(64, 0);
  reglages[40] = 0x01;
  // Bytes 0x01 and 0x81 form the mask 0x8101, whose bits 0x1, 0x100 and 0x8000 give capabilities
  // 2, 1 and 4.
  reglages[41] = 0x81;
  q.ChoisirImprimante("Bureau", "Pilote A", "");
  EXPECT_EQ(q.IndexImprimante(), 0);
  q.ChoisirImprimante("Bureau", "Pilote A", "", reglages);
  EXPECT_EQ(q.Capacites(), 1 | 2 | 4);
  EXPECT_EQ(MessageErreurImpression([&] { q.FinPage(); }), "L'imprimante n'imprime pas pour l'instant");
}

TEST_F(Imprimante, PrintsATwoPageDocumentToPdf) {
  DefinirSourceImprimantes([] { return ImprimantesSysteme{}; });
  QTemporaryDir dossier;
  const std::string pdf = dossier.path().toStdString() + "/essai.pdf";
  TKalPrinter p;
  // Must be set before DebutDocument, which opens the output; with no printer selected it would
  // throw otherwise.
  p.FichierPdf = pdf;
  p.DebutDocument("Essai");
  EXPECT_EQ(p.Etat(), 2);
  p.AffecterEtat(1);  // the device context stays
  EXPECT_EQ(p.Etat(), 2);
  EXPECT_EQ(MessageErreurImpression([&] { p.ChoisirImprimante("Autre", "", ""); }), "Impression en cours");
  p.Canvas().Font.Name = "Arial";
  p.Canvas().Font.SetSize(14);
  const int marge = p.LargeurPage() / 10;
  p.Canvas().TextOut(marge, marge, "Premi\xE8re page du relev\xE9");
  p.Canvas().Rectangle(marge, marge * 2, p.LargeurPage() - marge, marge * 3);
  p.FinPage();
  p.Canvas().TextOut(marge, marge, "Seconde page : \xE9l\xE8ves absents");
  p.TerminerImpression();
  EXPECT_FALSE(p.Impression());
  EXPECT_EQ(p.NumeroPage(), 0);

  const std::string info = Sortie("pdfinfo '" + pdf + "'");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // "Pages:" is 6 characters long, and stoi skips the blanks before the count. A count of 3 would
  // mean that TerminerImpression had added an empty page.
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
  const std::string texte = Utf8VersCp1252(Sortie("pdftotext -layout '" + pdf + "' -"));
  const size_t un = texte.find("Premi\xE8re page du relev\xE9");
  // pdftotext ends each page with a form feed, so the first text must come before it and the
  // second after it.
  const size_t saut = texte.find('\f');
  const size_t deux = texte.find("Seconde page : \xE9l\xE8ves absents");
  ASSERT_NE(un, std::string::npos) << texte;
  ASSERT_NE(deux, std::string::npos) << texte;
  EXPECT_LT(un, saut);
  EXPECT_GT(deux, saut);
}
