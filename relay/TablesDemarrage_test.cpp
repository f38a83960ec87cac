/*
 * Exercises the start-up tables in a temporary folder, first without a proxy file and then with
 * one, and the list of forms waiting to be freed. The process id in the folder name keeps parallel
 * runs apart. In the second test a small object raises a flag from its destructor, which makes the
 * moment of release visible.
 */
#include "relay/TablesDemarrage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Classes.h"
#include "relay/FichesRelais.h"
#include "store/Xi.h"

TEST(TablesDemarrage, ListeDeProxys) {
  const auto d = std::filesystem::temp_directory_path() / ("proxys_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  InitialiserTablesDemarrage(d.string());  // no file
  EXPECT_EQ(XiNombre(ListeDeProxys), 0u);
  // Cut to 20 characters, the first two lines become "proxy.exemple.fr:808" in two spellings and
  // count as one name. The first spelling is kept, so three lines give two records.
  std::ofstream(d / "listedeproxy.txt", std::ios::binary)
      << "proxy.exemple.fr:8080abcd\r\nPROXY.EXEMPLE.FR:8080ABCD\nautre\n";
  InitialiserTablesDemarrage(d.string());
  ASSERT_EQ(XiNombre(ListeDeProxys), 2u);
  ASSERT_TRUE(XiPremier(ListeDeProxys, 1));
  EXPECT_EQ(ListeDeProxys->Nom.Texte(), "autre");
  ASSERT_TRUE(XiSuivant(ListeDeProxys, 1));
  EXPECT_EQ(ListeDeProxys->Nom.Texte(), "proxy.exemple.fr:808");
  EXPECT_EQ(XiNombre(TableSuiviHorodate), 0u);
  EXPECT_GT(DebutSuiviHorodate, 0);
  LibererTablesDemarrage();
  std::filesystem::remove_all(d);
}

namespace TablesDemarrage_test_detail {
struct Fiche : TObject {
  bool* detruite;
  explicit Fiche(bool* d) : detruite(d) {}
  ~Fiche() override { *detruite = true; }
};
}  // namespace TablesDemarrage_test_detail

TEST(FichesALiberer, EnregistrementEtLiberation) {
  using TablesDemarrage_test_detail::Fiche;
  bool d1 = false, d2 = false;
  TObject* v1 = new Fiche(&d1);
  TObject* v2 = new Fiche(&d2);
  LibererFichesEnregistrees();  // nothing registered
  EXPECT_FALSE(EnregistrerFicheALiberer(nullptr, nullptr));
  EXPECT_TRUE(EnregistrerFicheALiberer(v1, &v1));
  EXPECT_FALSE(EnregistrerFicheALiberer(v1, &v1));
  EXPECT_TRUE(EnregistrerFicheALiberer(v2, &v2));
  // Reopened before the idle turn: the page takes its old form out and frees it itself.
  EXPECT_TRUE(RetirerFicheALiberer(v2));
  EXPECT_FALSE(RetirerFicheALiberer(v2));
  delete v2;
  EXPECT_EQ(NombreFichesALiberer(), 1);
  // Only v1 is still registered, so it is destroyed and its variable set to null; d2 was raised by
  // the delete above.
  LibererFichesEnregistrees();
  EXPECT_TRUE(d1 && d2);
  EXPECT_EQ(v1, nullptr);
  EXPECT_EQ(NombreFichesALiberer(), 0);
}
