/*
 * Checks the resource modules from the outside: packs built by ConstruirePaquetRessources are
 * written to disk, loaded and searched, damaged packs are refused, and the module list follows
 * registrations and releases. The list belongs to the whole process, so the last test compares
 * positions and a difference in size instead of a fixed total, and the tests release what they
 * load or register. kEntrees supplies the valid pack for them, and EcrireTemporaire the file that
 * ChargerModuleDonnees reads.
 */
#include "platform/ModulesRessources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ModulesRessources_test {

std::string EcrireTemporaire(const std::string& aNom, const std::string& aOctets) {
  // The process id keeps two test runs at the same time from writing the same file.
  auto chemin = std::filesystem::temp_directory_path() / (aNom + std::to_string(::getpid()));
  // The unnamed stream dies at the end of this statement, which flushes and closes the file before
  // a caller loads it.
  std::ofstream(chemin, std::ios::binary) << aOctets;
  return chemin.string();
}

// The data covers awkward cases: quotes and angle brackets, a NUL byte (hence the explicit length
// 4) and a resource of size 0, which must still be found.
const std::vector<TEntreePaquet> kEntrees = {{"RCDATA", "CHAINES", "cle=\"A\">a</chaine>"},
                                             {"BITMAP", "CURSEURTRI1", std::string("BM\0\1", 4)},
                                             {"RCDATA", "VIDE", ""}};

TEST(ModulesRessources, PaquetEcritPuisChargeDonneChaqueRessource) {
  std::string chemin = EcrireTemporaire("paquet", ConstruirePaquetRessources(kEntrees));
  HModule h = ChargerModuleDonnees(chemin);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(ModuleCharge(h));
  for (const auto& e : kEntrees) {
    std::string_view donnees;
    ASSERT_TRUE(TrouverRessource(h, e.Type, e.Nom, donnees)) << e.Nom;
    EXPECT_EQ(donnees, e.Donnees);
  }
  std::string_view rien;
  // The type BITMAP and the name CHAINES both occur in the pack, but not in one entry, so the
  // search has to match the pair.
  EXPECT_FALSE(TrouverRessource(h, "BITMAP", "CHAINES", rien));
  HModule h2 = ChargerModuleDonnees(chemin);
  EXPECT_NE(h2, h);  // each load is a handle of its own
  LibererModule(h);
  EXPECT_FALSE(ModuleCharge(h));
  EXPECT_FALSE(TrouverRessource(h, "RCDATA", "CHAINES", rien));
  EXPECT_TRUE(ModuleCharge(h2));
  LibererModule(h2);
  std::remove(chemin.c_str());
}

TEST(ModulesRessources, FichiersQuiNeSontPasDesPaquetsSontRefuses) {
  std::string valide = ConstruirePaquetRessources(kEntrees);
  std::string horsFichier = valide;
  // The offset follows the 7 letters of CHAINES, so its little-endian bytes sit at +7 to +10; 0x7F
  // in the highest one makes it at least 0x7F000000.
  horsFichier[valide.find("CHAINES") + 10] = '\x7F';  // first data offset far beyond the end
  std::string doublon = ConstruirePaquetRessources({{"RCDATA", "X", "1"}, {"RCDATA", "X", "2"}});
  // The magic is right here, but the entry count is 0, below the minimum of 1.
  std::string zero = std::string("VRESPAK1") + std::string(4, '\0');
  for (const std::string& octets :
       {std::string("<!DOCTYPE html><html><body>404</body></html>"), std::string(), horsFichier, doublon, zero}) {
    std::vector<TEntreePaquet> entrees;
    std::string erreur;
    EXPECT_FALSE(AnalyserPaquetRessources(octets, entrees, &erreur));
    EXPECT_FALSE(erreur.empty());
    EXPECT_TRUE(entrees.empty());
  }
  // Every truncation of a valid pack is refused, none reads past the end.
  for (std::size_t n = 0; n < valide.size(); ++n) {
    std::vector<TEntreePaquet> entrees;
    EXPECT_FALSE(AnalyserPaquetRessources(std::string_view(valide).substr(0, n), entrees)) << n;
  }
  std::string chemin = EcrireTemporaire("page", "<!DOCTYPE html>");
  EXPECT_EQ(ChargerModuleDonnees(chemin), 0u);
  EXPECT_EQ(ChargerModuleDonnees(chemin + ".absent"), 0u);
  std::remove(chemin.c_str());
}

TEST(ModulesRessources, ListeDesModulesEtModuleDeRessources) {
  static const unsigned char kDrc[] = {'x'};
  static const TRessourceEmbarquee kTable[] = {{"RCDATA", "DRC", kDrc, 1}};
  static const TTableRessources kBibliotheque{kTable, 1};
  HModule b = EnregistrerModule("libautre.so", &kBibliotheque);
  auto liste = ModulesCharges();
  ASSERT_GE(liste.size(), 2u);
  EXPECT_EQ(liste.front(), ModulePrincipal());
  EXPECT_EQ(liste.back(), b);
  EXPECT_EQ(NomModule(b), "libautre.so");
  EXPECT_EQ(ModuleDeRessourcesDe(b), b);
  std::string_view donnees;
  EXPECT_TRUE(TrouverRessource(b, "RCDATA", "DRC", donnees));

  std::string chemin = EcrireTemporaire("langue", ConstruirePaquetRessources(kEntrees));
  HModule langue = ChargerModuleDonnees(chemin);
  DefinirModuleDeRessources(b, langue);
  EXPECT_EQ(ModuleDeRessourcesDe(b), langue);
  LibererModule(langue);  // a module whose resource module goes falls back on itself
  EXPECT_EQ(ModuleDeRessourcesDe(b), b);
  DesenregistrerModule(b);
  // The earlier list was taken with b registered, so exactly one module fewer must remain.
  EXPECT_EQ(ModulesCharges().size(), liste.size() - 1);
  std::remove(chemin.c_str());
}

}  // namespace ModulesRessources_test
