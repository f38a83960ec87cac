/*
 * Checks loading, import and saving of the client's binary settings file by comparing the bytes on
 * disk with images built here by hand. Contexte gives a test an empty folder and a map of stored
 * settings; the builders assemble the header and records field by field. A test either starts
 * without a file, so that the map is imported, or writes an image first, loads it and checks the
 * fields.
 */
#include "relay/FichierClientCfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "store/Xi.h"

namespace FichierClientCfg_test_detail {

// LireValeur captures this, so a Contexte must stay where it was built. The folder is named after
// the process id: a second context in the same test shares it and empties it.
struct Contexte {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / ("client_cfg_" + std::to_string(::getpid()));
  std::map<std::string, std::string> reglages;
  TFichierClientCfg f;
  Contexte() {
    std::filesystem::remove_all(dossier);
    std::filesystem::create_directories(dossier);
    f.Dossier = dossier.string();
    f.LireValeur = [this](const std::string& n) {
      auto it = reglages.find(n);
      return it == reglages.end() ? std::string() : it->second;
    };
  }
  ~Contexte() { std::filesystem::remove_all(dossier); }
  std::filesystem::path Fichier() const { return dossier / "Client.cfg"; }
  std::string Lire() const {
    std::ifstream in(Fichier(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Ecrire(const std::string& o) const { std::ofstream(Fichier(), std::ios::binary) << o; }
};

// A length byte, the text, then zeros: cap + 1 bytes in all. s must not be longer than cap, or cap
// - s.size() wraps round.
std::string Chaine(const std::string& s, std::size_t cap) {
  std::string o(1, char(s.size()));
  o += s;
  o.append(cap - s.size(), '\0');
  return o;
}

// Comes to 585 bytes: 2 + 10 + 54 + 1 + 256 + 2 + 256 + 4. The login mode is the fifth word, at
// offset 10.
std::string Entete(uint16_t aMajeur, uint8_t aModeLogin, const std::string& aUdp, uint32_t n) {
  std::string o = "\xFE\xFF";
  for (uint16_t w : {aMajeur, uint16_t(0), uint16_t(1), uint16_t(4), uint16_t(aModeLogin)}) {
    o += char(w & 0xFF);
    o += char(w >> 8);
  }
  o.append(54, '\0');
  o += '\0';
  o += Chaine(aUdp, 255);
  o += std::string("\x01\x00", 2);
  o += Chaine("0", 255);
  for (int i = 0; i < 4; ++i) o += char((n >> (8 * i)) & 0xFF);
  return o;
}

// A version 8 record takes 156 bytes: 1 + 3 + 4 + 61 + 33 + 51 + 3.
std::string Enregistrement(uint8_t g, uint32_t num, const std::string& a, const std::string& p, const std::string& d) {
  std::string o(1, char(g));
  o.append(3, '\0');
  for (int i = 0; i < 4; ++i) o += char((num >> (8 * i)) & 0xFF);
  o += Chaine(a, 60) + Chaine(p, 32) + Chaine(d, 50);
  o.append(3, '\0');
  return o;
}

}  // namespace FichierClientCfg_test_detail

using namespace FichierClientCfg_test_detail;

TEST(ClientCfg, PremierLancementSansReglages) {
  Contexte c;
  EXPECT_EQ(c.f.ChargerClientCfg(), RLP_Ignore);
  ASSERT_TRUE(c.f.SauverClientCfg());
  std::string attendu = Entete(8, 0, "55000", 2);
  // Offset 323 is 2 + 10 + 54 + 1 + 256, the byte Entete sets to 1. The whole file is 585 + 2 *
  // 156 = 897 bytes.
  attendu[323] = 0;  // mode 0
  attendu += Enregistrement(1, 1, "", "", "") + Enregistrement(1, 2, "", "", "");
  const std::string o = c.Lire();
  ASSERT_EQ(o.size(), 897u);
  EXPECT_EQ(o, attendu);
}

TEST(ClientCfg, ImportDesReglagesEtUnicite) {
  Contexte c;
  c.reglages = {{"Port UDP Envoi", "55010"},
                {"Serveur 1 AdresseIP", "10.1.1.1"}, {"Serveur 1 PortTCP", "49300"}, {"Serveur 1 Desc", "Direction"},
                {"Serveur 2 AdresseIP", "10.1.1.1"}, {"Serveur 2 PortTCP", "1"},
                {"Serveur 3 AdresseIP", " "}, {"Serveur 4 AdresseIP", "10.9.9.9"},
                {"Parametres Ip Local Fixe", "10.5.5.5"},
                {"Serveur Etab1 AdresseIP", "10.1.1.1"}, {"Serveur Etab1 PortTCP", "49301"}};
  c.f.ChargerClientCfg();
  EXPECT_EQ(c.f.Parametres.PortUdpServeur, "55010");
  // The same direct address twice is one record; an establishment may share it; " " ends the list.
  EXPECT_EQ(XiNombre(c.f.TableServeursClient), 3u);
  ASSERT_TRUE(c.f.ChercherEtablissement(1));
  // Establishment 1 has no Desc setting, so its address serves as description; port 49301 tells it
  // from the direct record at the same address.
  EXPECT_EQ(c.f.TableServeursClient->Description.Texte(), "10.1.1.1");
  EXPECT_EQ(c.f.TableServeursClient->Port.Texte(), "49301");
  ServeurClient s{};
  s.Adresse = "serveur.etab";
  c.f.EnregistrerEtablissement(2, s);
  EXPECT_EQ(XiNombre(c.f.TableServeursClient), 3u);
  ASSERT_TRUE(c.f.ChercherEtablissement(2));
  EXPECT_EQ(c.f.TableServeursClient->Adresse.Texte(), "serveur.etab");

  Contexte c2;
  c2.reglages = {{"Parametres Ip Local Fixe", "10.5.5.5"}};
  c2.f.ChargerClientCfg();
  ASSERT_TRUE(XiPremier(c2.f.TableServeursClient, 2));
  EXPECT_EQ(c2.f.TableServeursClient->Genre, 0);
  EXPECT_EQ(c2.f.TableServeursClient->Description.Texte(), "Serveur local");
  EXPECT_EQ(c2.f.TableServeursClient->Port.Texte(), "49300");
}

TEST(ClientCfg, FichierVersion7RelueEtReecrite) {
  Contexte c;
  std::string o = Entete(7, 2, "55001", 1);
  std::string r(76, '\0');
  r[0] = 0;
  // Low byte first: 0xC094. The four address bytes follow in reading order.
  r[10] = char(0x94);  // 49300
  r[11] = char(0xC0);
  r[12] = 192;
  r[13] = char(168);
  r[14] = 1;
  r[15] = 20;
  r[24] = 4;
  r.replace(25, 4, "Vie ");
  c.Ecrire(o + r);
  ASSERT_EQ(c.f.ChargerClientCfg(), RLP_Lu);
  EXPECT_EQ(c.f.Parametres.ModeLogin, 2);
  EXPECT_EQ(c.f.Parametres.ModeConnexionTcp, 1);
  ASSERT_TRUE(c.f.SauverClientCfg());
  // Saving turns the 76-byte record into a 156-byte one, with address and port as text and the
  // label's trailing space kept.
  EXPECT_EQ(c.Lire(), Entete(8, 2, "55001", 1) + Enregistrement(0, 0, "192.168.1.20", "49300", "Vie "));
}

TEST(ClientCfg, FichierTronqueOuEtranger) {
  Contexte c;
  c.f.Parametres.PortUdpServeur = "1";
  c.Ecrire(std::string("\x01\x02") + std::string(600, 'x'));
  EXPECT_EQ(c.f.ChargerClientCfg(), RLP_Ignore);
  EXPECT_TRUE(std::filesystem::exists(c.Fichier()));
  EXPECT_EQ(c.f.Parametres.PortUdpServeur, "1");

  const std::string complet = Entete(8, 0, "55007", 2) + Enregistrement(0, 0, "a", "1", "") +
                              Enregistrement(1, 1, "b", "2", "");
  // The cuts fall inside the marker, inside the UDP port string (offsets 67 to 322) and one byte
  // short of the second record's end. The port must end as 55000, neither the 1 set beforehand nor
  // the file's 55007.
  for (std::size_t taille : {std::size_t(1), std::size_t(300), complet.size() - 1}) {
    c.Ecrire(complet.substr(0, taille));
    c.f.Parametres.PortUdpServeur = "1";
    EXPECT_EQ(c.f.ChargerClientCfg(), RLP_Tronque) << taille;
    EXPECT_FALSE(std::filesystem::exists(c.Fichier()));
    EXPECT_EQ(std::filesystem::file_size(c.Fichier().string() + ".corrompu"), taille);
    EXPECT_EQ(c.f.Parametres.PortUdpServeur, "55000");
  }
  EXPECT_EQ(XiNombre(c.f.TableServeursClient), 1u);  // what was read stays
}
