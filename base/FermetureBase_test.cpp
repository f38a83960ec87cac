// Closing a base through the base manager, the periodic timer's period, and
// commented copies: their names and the copy written with its question.
#include "base/FermetureBase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/FichierBase.h"
#include "base/FluxBase.h"
#include "base/ParametresGeneraux.h"
#include "base/testsupport/FixtureBase.h"
#include "link/OrdresServeur.h"
#include "platform/BoucleEvenements.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/references/Enumerations.h"
#include "ui/VclDialogue.h"

namespace FermetureBase_test_detail {
namespace fs = std::filesystem;

// Shared by the hook below and the commented-copy test: each question text is appended here, so
// the vector's size tells how many questions were asked.
std::vector<std::string> QuestionsCopie;
int ReponseCopie = mrNo;
// Installed through CrochetMessageKal, it answers in place of the user: it records the text and
// returns whatever ReponseCopie holds at that moment, so a test picks Yes or No before making the
// call.
int RepondreCopie(bool, const std::string& aTexte, const std::string&, uint8_t, uint8_t, TControl*, int, int, int, bool) {
  QuestionsCopie.push_back(aTexte);
  return ReponseCopie;
}

// Reads in binary so that sizes and bytes compare exactly; a file that cannot be opened gives an
// empty string.
std::string LireCopie(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Counts the existing tables except those flagged HorsLibererToutesLesTables, which may outlive a
// close; that is why the count can be expected to reach exactly 0 afterwards.
size_t TablesPresentesBase() {
  size_t n = 0;
  for (TUniteTable* u : UnitesTables())
    if (u->Existe() && !u->Description().HorsLibererToutesLesTables) ++n;
  return n;
}
}  // namespace FermetureBase_test_detail
using namespace FermetureBase_test_detail;

TEST(FermetureBase, NamesWithoutTheirComment) {
  // The extension is matched by case here: ".ZVS" leaves the name unchanged, whereas
  // NomCopieComplete below accepts it as already complete.
  const std::pair<const char*, const char*> lCas[] = {
      {"C:\\Bases\\Lycee - conseil de juin.zvs", "C:\\Bases\\Lycee.zvs"},
      {"C:\\Bases\\A - B - C.zvs", "C:\\Bases\\A - B.zvs"},  // the last separator wins
      {"/bases/Lycee - juin.ZVS", "/bases/Lycee - juin.ZVS"},
      {"/bases/Lycee - juin.zel", "/bases/Lycee - juin.zel"},
      {"/bases/Lycee.zvs", "/bases/Lycee.zvs"},
      {" - x.zvs", " - x.zvs"},  // a separator at the very start is no comment
      {".zvs", ".zvs"},
      {"", ""},
  };
  for (auto [n, r] : lCas) EXPECT_EQ(NomFichierSansCommentaire(n), r) << n;
  // An extension other than ".zvs" is kept and added to, not replaced: "copie.txt" becomes
  // "copie.txt.zvs".
  const std::pair<const char*, const char*> lSaisies[] = {
      {"copie", "copie.zvs"}, {"copie.ZVS", "copie.ZVS"}, {"copie.txt", "copie.txt.zvs"}, {"copie.zvs", "copie.zvs"}};
  for (auto [n, r] : lSaisies) EXPECT_EQ(NomCopieComplete(n), r) << n;
}

TEST(FermetureBase, TimerDefaultsAndPeriods) {
  // Step 0 gives (0 + 1) x 5 min = 300000 ms; step 11 gives 12 x 5 min, one hour.
  EXPECT_EQ(IntervalleMinuterie(0), 300000);
  EXPECT_EQ(IntervalleMinuterie(2), 900000);
  EXPECT_EQ(IntervalleMinuterie(11), 3600000);
  // Static because the hook is a plain function pointer: its lambda can capture nothing, but may
  // use a variable of static storage.
  static std::vector<std::tuple<bool, int32_t, uint16_t>> lProgrammes;
  ProcedureProgrammerMinuterie = [](bool a, int32_t i, uint16_t p) { lProgrammes.emplace_back(a, i, p); };
  // Values away from the defaults, so that the checks prove the reset to running and step 2, i.e.
  // 3 x 5 min = 900000 ms.
  EnregistrementMinuterie.MinuterieActive = 0;
  EnregistrementMinuterie.PasMinuterie = 9;
  InitialiserMinuterie();
  ProcedureProgrammerMinuterie = nullptr;
  EXPECT_EQ(EnregistrementMinuterie.MinuterieActive, 1);
  ASSERT_EQ(lProgrammes.size(), 1u);
  EXPECT_EQ(lProgrammes[0], std::make_tuple(true, 900000, uint16_t(2)));
  // The general parameters' start-up reset reaches the timer and the backup records.
  EnregistrementMinuterie.PasMinuterie = 9;
  ParametresSauvegarde.Valeur = 5;
  ParametresArchivage.Texte = "x";
  InitialiserParametresGeneraux();
  EXPECT_EQ(EnregistrementMinuterie.PasMinuterie, 2);
  EXPECT_EQ(ParametresSauvegarde.Valeur, 0);
  EXPECT_EQ(ParametresArchivage.Texte, "");
  uint8_t o[4];
  // Two different bytes show the order: 0x0102 is written 02 then 01 at offsets 2 and 3, after the
  // flag and a zero padding byte. The explicit length 4 keeps the comparison from stopping at that
  // zero.
  EnregistrementMinuterie.PasMinuterie = 0x0102;
  EnregistrementMinuterie.Ecrire(o);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(o), 4), std::string("\x01\x00\x02\x01", 4));
}

TEST(FermetureBase, ClosingFreesTheBaseAndStopsPushedOrders) {
  TBoucleEvenements::Instance();
  ConstruireBaseEssai(3);
  ASSERT_GT(TablesPresentesBase(), 100u);
  // Without a manager, or with the slot not open, nothing happens.
  GestionnaireBases = nullptr;
  FermerBase();
  EXPECT_GT(TablesPresentesBase(), 100u);
  TGestionnaireBasesListe g;
  GestionnaireBases = &g;
  FermerBase();
  EXPECT_GT(TablesPresentesBase(), 100u);

  g.Ouvrir(BaseCourante, "ecole");
  // A base marked modified is closed all the same.
  g.ListeDocumentsAffecterModifie(BaseCourante, true);
  // The school data's lists go with the base.
  ASSERT_TRUE(LongSetAjouter(42, TableauxListes[2][7]));
  ASSERT_TRUE(LongSetAjouter(7, TableauxListes[0][0]));
  FermerBase();
  EXPECT_EQ(TablesPresentesBase(), 0u);
  EXPECT_EQ(TableauxListes[2][7].Nombre, 0);
  // The null pointer shows that the list's storage went too, not just its count.
  EXPECT_EQ(TableauxListes[2][7].Elements, nullptr);
  EXPECT_EQ(TableauxListes[0][0].Nombre, 0);
  EXPECT_TRUE(g.BasesOuvertes()->Entrees.empty());
  EXPECT_EQ(DistributionMessagesActive, 0);
  // A pushed order after the close reaches no handler: a counter order leaves the counters alone.
  std::vector<uint8_t> lCompteurs(592, 0x11);
  CompteursArticles[0].fill(0);
  // 592 bytes are 148 counters of 4 bytes, each 0x11111111 whatever the byte order. The order
  // still returns true while distribution is off, so the counter is what tells whether a handler
  // ran.
  EXPECT_TRUE(ExecuterOrdreServeur(0x800B0000, 0, 592, lCompteurs.data()));
  EXPECT_EQ(CompteursArticles[0][5], 0);
  // Same order and same data with the flag back on: the counter now changes, which proves the flag
  // alone held it back. It also leaves distribution on for later tests.
  DistributionMessagesActive = 1;
  EXPECT_TRUE(ExecuterOrdreServeur(0x800B0000, 0, 592, lCompteurs.data()));
  EXPECT_EQ(CompteursArticles[0][5], 0x11111111);
  CompteursArticles[0].fill(0);
  // The manager is a local object; the global pointer must not outlive it.
  GestionnaireBases = nullptr;
  ViderBaseEssai();
}

TEST(FermetureBase, CommentedCopyAsksBeforeReplacing) {
  TBoucleEvenements::Instance();
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path D = fs::temp_directory_path() / ("vestral-copie-" + std::to_string(::getpid()));
  fs::remove_all(D);
  fs::create_directories(D);
  // MaintenantFichierBase takes the save dates written in the header from this clock instead of
  // Now().
  HorlogeFichierBase = &HorlogeEssai;
  ConstruireBaseEssai(3);
  CrochetMessageKal = &RepondreCopie;
  QuestionsCopie.clear();
  TGestionnaireBasesListe g;
  g.Ouvrir(BaseCourante, "ecole");
  GestionnaireBases = &g;

  std::string lNom = "ecole - conseil";
  // Completes lNom in place and sets NomFichierCopie, which the direct calls to
  // EnregistrerCopieCommentee below depend on.
  EXPECT_TRUE(ValiderCopieCommentee(lNom, D.string()));
  EXPECT_EQ(lNom, "ecole - conseil.zvs");
  EXPECT_EQ(NomFichierCopie, (D / "ecole - conseil.zvs").string());
  EXPECT_TRUE(QuestionsCopie.empty());
  const std::string lPremier = LireCopie(D / "ecole - conseil.zvs");
  EXPECT_GT(lPremier.size(), 5000u);

  // An existing file: the question names its date; No leaves it untouched.
  std::ofstream(D / "ecole - conseil.zvs", std::ios::binary) << "ancien";
  ReponseCopie = mrNo;
  EXPECT_FALSE(EnregistrerCopieCommentee());
  ASSERT_EQ(QuestionsCopie.size(), 1u);
  // The accents are single-byte escapes, as the message text is not UTF-8. Position 0 means the
  // question starts with these words; the date that follows is not compared.
  EXPECT_EQ(QuestionsCopie[0].find("Un fichier dat\xE9 du "), 0u) << QuestionsCopie[0];
  EXPECT_NE(QuestionsCopie[0].find(" \xE0 "), std::string::npos);
  EXPECT_NE(QuestionsCopie[0].find("existe d\xE9j\xE0"), std::string::npos);
  EXPECT_EQ(LireCopie(D / "ecole - conseil.zvs"), "ancien");
  ReponseCopie = mrYes;
  EXPECT_TRUE(EnregistrerCopieCommentee());
  // Sizes are enough to tell a full copy from the 6 bytes of "ancien".
  EXPECT_EQ(LireCopie(D / "ecole - conseil.zvs").size(), lPremier.size());

  // The hook and the manager are globals: left set, they would reach the tests that run next.
  CrochetMessageKal = nullptr;
  GestionnaireBases = nullptr;
  ViderBaseEssai();
  fs::remove_all(D);
}
