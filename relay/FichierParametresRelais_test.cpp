/*
 * Checks the relay settings file at two levels: the byte layout in memory, and loading and saving
 * in a temporary folder. Entete builds the first 834 bytes independently of the writer, so a test
 * can compare the writer's output with them or feed older versions to the reader. Two tests also
 * install global hooks, one for the log and one for the folder sync, and take them off again
 * before their local journal dies.
 */
#include "relay/FichierParametresRelais.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FichierAtomique.h"
#include "relay/DossierRelais.h"

namespace FichierParametresRelais_test_detail {

// 2 + 64 + 3 * 256 = 834 bytes; the caller adds the restriction block and count that the version
// calls for. Five words fill 10 bytes of the block, and a string must not exceed 255 characters.
std::string Entete(uint16_t a, uint16_t b, uint16_t c, uint16_t d, std::string aUdp, std::string aTcp,
                   std::string aBase, uint16_t aMot4 = 0) {
  std::string o = "\xFE\xFF";
  for (uint16_t m : {a, b, c, d, aMot4}) {
    o += char(m & 0xFF);
    o += char(m >> 8);
  }
  o.append(64 - 10, '\0');
  for (const std::string& s : {aUdp, aTcp, aBase}) {
    o += char(s.size());
    o += s;
    o.append(255 - s.size(), '\0');
  }
  return o;
}

// Emptied on entry and removed on exit, so nothing from an earlier run under the same process id
// is read.
struct Dossier {
  std::filesystem::path chemin = std::filesystem::temp_directory_path() / ("relais_cfg_" + std::to_string(::getpid()));
  Dossier() {
    std::filesystem::remove_all(chemin);
    std::filesystem::create_directories(chemin);
  }
  ~Dossier() { std::filesystem::remove_all(chemin); }
  std::filesystem::path Fichier() const { return chemin / "Relais.cfg"; }
  void Ecrire(const std::string& o) const { std::ofstream(Fichier(), std::ios::binary) << o; }
};

}  // namespace FichierParametresRelais_test_detail

using namespace FichierParametresRelais_test_detail;

TEST(RelaisCfg, FichierParDefautOctetParOctet) {
  TParametresRelais p;
  const std::string o = EcrireParametresRelais(p);
  ASSERT_EQ(o.size(), 855u);
  // These four words must match the VersionProduit constants, so a change of product version
  // changes this line too.
  std::string attendu = Entete(8, 0, 1, 4, "55100", "49400", "");
  attendu.append(17 + 4, '\0');
  EXPECT_EQ(o, attendu);

  p.Options = OSR_TrayIcon | OSR_SPRObligatoire | OSR_IpMail;
  // The second machine name is 70 characters long to show the cut at 60, both in the length byte
  // and after reading back.
  p.ClientsAContacter = {{"poste1", "49400", "Salle A"}, {std::string(70, 'm'), "1", ""}};
  p.RestrictionAdressesRelais[0] = 1;
  p.RestrictionAdressesRelais[16] = 9;
  const std::string o2 = EcrireParametresRelais(p);
  ASSERT_EQ(o2.size(), 855u + 2 * 143);
  // Option words 4, 5 and 6 sit at 2 + 2 * 4 = 10, then 12 and 14.
  EXPECT_EQ(o2[10], 1);
  EXPECT_EQ(o2[12], 0);
  EXPECT_EQ(o2[14], 1);
  EXPECT_EQ(o2.substr(16, 2), std::string(2, '\0'));  // IpMail is never written
  EXPECT_EQ(o2[851], 2);
  EXPECT_EQ(o2.substr(855, 7), std::string("\x06poste1"));
  // Within an entry the port starts after 61 bytes and the label after 61 + 33 = 94; 5 and 7 are
  // the lengths of "49400" and "Salle A".
  EXPECT_EQ(o2[855 + 61], 5);
  EXPECT_EQ(o2[855 + 94], 7);
  EXPECT_EQ(static_cast<uint8_t>(o2[855 + 143]), 60u);

  TParametresRelais relu;
  // Set beforehand to show that reading replaces the options instead of adding to them.
  relu.Options = OSR_IpMail;
  ASSERT_EQ(LireParametresRelais(o2, relu), RLP_Lu);
  EXPECT_EQ(relu.Options, OSR_TrayIcon | OSR_SPRObligatoire);
  EXPECT_EQ(relu.RestrictionAdressesRelais, p.RestrictionAdressesRelais);
  ASSERT_EQ(relu.ClientsAContacter.size(), 2u);
  EXPECT_EQ(relu.ClientsAContacter[0].Libelle, "Salle A");
  EXPECT_EQ(relu.ClientsAContacter[1].Machine, std::string(60, 'm'));
}

TEST(RelaisCfg, AnciennesVersionsEtChainesVides) {
  struct Cas {
    uint16_t v[4];
    bool restriction;
    bool nombre;
  };
  // The first and last cases sit exactly on the version limits; the middle one has the restriction
  // block but no count.
  for (const Cas& c :
       {Cas{{6, 0, 2, 2}, false, false}, Cas{{7, 1, 0, 3}, true, false}, Cas{{8, 0, 0, 0}, true, true}}) {
    std::string o = Entete(c.v[0], c.v[1], c.v[2], c.v[3], "", "50001", "", 1);
    // 9 + 8 makes the 17 bytes. The explicit length keeps the zeros inside the literal, which
    // would otherwise end it.
    if (c.restriction) o += std::string("\x01\x0A\x00\x00\x01\x0A\x00\x00\x09", 9) + std::string(8, '\0');
    if (c.nombre) o += std::string(4, '\0');
    TParametresRelais p;
    // Old values, so that the checks below show them cleared rather than never set.
    p.NomBase = "ancienne";
    p.ClientsAContacter.push_back({"x", "1", "y"});
    ASSERT_EQ(LireParametresRelais(o, p), RLP_Lu) << c.v[0];
    EXPECT_EQ(p.PortUdpServeur, "55100");  // empty keeps the current value
    EXPECT_EQ(p.PortTcpServeur, "50001");
    EXPECT_EQ(p.NomBase, "");  // empty clears the base name
    EXPECT_EQ(p.Options, OSR_TrayIcon);
    EXPECT_EQ(p.RestrictionAdressesRelais[0], c.restriction ? 1 : 0);
    EXPECT_TRUE(p.ClientsAContacter.empty());
  }
}

TEST(RelaisCfg, FichierTronqueOuEtranger) {
  Dossier d;
  TParametresRelais p;
  EXPECT_EQ(ChargerParametresRelais(p, d.chemin.string()), RLP_Ignore);  // no file

  // Marker other than -2: ignored and kept.
  d.Ecrire(std::string("\xFD\xFF") + std::string(900, 'x'));
  // 902 bytes would be long enough for a whole empty layout, so it is the marker and not the
  // length that decides.
  EXPECT_EQ(ChargerParametresRelais(p, d.chemin.string()), RLP_Ignore);
  EXPECT_TRUE(std::filesystem::exists(d.Fichier()));

  // Truncated inside the entries: base name and entries read stay, ports and options reset, file deleted.
  TParametresRelais source;
  source.PortUdpServeur = "50000";
  source.NomBase = "Coll\xE8ge";
  source.Options = OSR_ChargementBase;
  source.ClientsAContacter = {{"a", "1", "b"}, {"c", "2", "d"}};
  const std::string complet = EcrireParametresRelais(source);
  // The cuts fall inside the marker, inside the TCP port string (offsets 322 to 577) and one byte
  // short of the second entry's end. At 400 the UDP port 50000 has already been read, yet must
  // still go back to 55100.
  for (std::size_t taille : {std::size_t(1), std::size_t(400), complet.size() - 1}) {
    d.Ecrire(complet.substr(0, taille));
    TParametresRelais lu;
    lu.PortTcpServeur = "1234";
    std::vector<std::string> journal;
    JournalFichiersRelais = [&journal](const std::string& t) { journal.push_back(t); };
    EXPECT_EQ(ChargerParametresRelais(lu, d.chemin.string()), RLP_Tronque) << taille;
    // The hook refers to this turn's journal, so it must go before the journal does.
    JournalFichiersRelais = nullptr;
    // Moved aside whole (the operator may want it back) and said.
    EXPECT_FALSE(std::filesystem::exists(d.Fichier()));
    std::ifstream mis(d.Fichier().string() + ".corrompu", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mis), {}), complet.substr(0, taille));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].find("Relais.cfg.corrompu"), std::string::npos);
    EXPECT_EQ(lu.PortUdpServeur, "55100");
    EXPECT_EQ(lu.PortTcpServeur, "49400");
    EXPECT_EQ(lu.Options, 0);
    // The base name starts at 578, so this cut alone gets as far as it and the first entry.
    if (taille == complet.size() - 1) {
      EXPECT_EQ(lu.NomBase, "Coll\xE8ge");
      EXPECT_EQ(lu.ClientsAContacter.size(), 1u);
    }
  }
  // A hostile count with no entries behind it is a truncation, not a huge allocation.
  std::string hostile = EcrireParametresRelais(TParametresRelais{});
  // With the next line, the count becomes 0x7FFFFFFF, or 2147483647, the largest an int32 holds.
  hostile[851] = hostile[852] = hostile[853] = '\xFF';
  hostile[854] = '\x7F';
  TParametresRelais lu;
  EXPECT_EQ(LireParametresRelais(hostile, lu), RLP_Tronque);

  ASSERT_TRUE(SauverParametresRelais(source, d.chemin.string()));
  EXPECT_EQ(std::filesystem::file_size(d.Fichier()), 855u + 2 * 143);
  TParametresRelais relu;
  EXPECT_EQ(ChargerParametresRelais(relu, d.chemin.string()), RLP_Lu);
  EXPECT_EQ(relu.NomBase, source.NomBase);
  EXPECT_EQ(relu.PortUdpServeur, "50000");
}

// A settings file saved whose folder cannot be synced afterwards: the save holds,
// the log says it may not survive a power cut.
TEST(RelaisCfg, UnDossierNonSynchroniseEstSignale) {
  Dossier d;
  std::vector<std::string> journal;
  JournalFichiersRelais = [&journal](const std::string& t) { journal.push_back(t); };
  // Plays a failed sync: -1 with the reason in errno, which the log message must quote.
  ProcedureSynchroniserDossier = [](int) {
    errno = EIO;
    return -1;
  };
  TParametresRelais source;
  source.NomBase = "Coll\xE8ge";
  const bool lSauve = SauverParametresRelais(source, d.chemin.string());
  // Both hooks are removed before the first ASSERT, which would leave the test at once and let
  // them outlive journal.
  ProcedureSynchroniserDossier = nullptr;
  JournalFichiersRelais = nullptr;
  ASSERT_TRUE(lSauve);
  TParametresRelais relu;
  EXPECT_EQ(ChargerParametresRelais(relu, d.chemin.string()), RLP_Lu);
  EXPECT_EQ(relu.NomBase, source.NomBase);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_NE(journal[0].find("Relais.cfg"), std::string::npos) << journal[0];
  EXPECT_NE(journal[0].find(std::strerror(EIO)), std::string::npos) << journal[0];
}
