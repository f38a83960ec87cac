/*
 * Converts the upstream link settings and the server table between memory and the bytes of
 * "Client.cfg". ChargerClientCfg reads the file and hands its bytes to Lire, or fills the table
 * from the settings when there is no file; SauverClientCfg writes what Ecrire builds. Numbers are
 * little-endian and texts are fixed-size fields led by a length byte. The table pointer is also
 * the current record: code fills or reads fields through it, so a search, an insertion or a walk
 * changes what it shows.
 */
#include "relay/FichierClientCfg.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/Registre.h"
#include "link/VersionProduit.h"
#include "relay/DossierRelais.h"
#include "store/Comparai.h"
#include "store/Xi.h"

namespace FichierClientCfg_detail {

// Cursor over the file's bytes. It keeps a reference, so the string must outlive it.
struct Lecteur {
  const std::string& o;
  std::size_t pos = 0;
  bool Octets(void* aDest, std::size_t n) {
    // pos never passes the size, so the subtraction cannot wrap. A read that fails leaves pos and
    // the destination untouched.
    if (o.size() - pos < n) return false;
    std::memcpy(aDest, o.data() + pos, n);
    pos += n;
    return true;
  }
  // Consumes 256 bytes whatever the text's length: one length byte, then 255 places of which only
  // the first lImage[0] count.
  bool ChaineCourte(std::string& aTexte) {
    uint8_t lImage[256];
    if (!Octets(lImage, 256)) return false;
    aTexte.assign(reinterpret_cast<const char*>(lImage + 1), lImage[0]);
    return true;
  }
};

// Writes aCapacite + 1 bytes, cutting longer text. "49300" with capacity 32 gives the byte 5, the
// five digits and 27 zeros. The capacity must stay within 255 to fit the length byte.
void Chaine(std::string& o, const std::string& s, std::size_t aCapacite) {
  const std::size_t n = std::min(s.size(), aCapacite);
  o += char(n);
  o.append(s, 0, n);
  o.append(aCapacite - n, '\0');
}

uint32_t Entier32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A single space also counts as no value.
bool Vide(const std::string& s) { return s.empty() || s == " "; }

}  // namespace FichierClientCfg_detail

TFichierClientCfg::TFichierClientCfg() { CreerTableServeursClient(); }
TFichierClientCfg::~TFichierClientCfg() { LibererTableServeursClient(); }

void TFichierClientCfg::CreerTableServeursClient() {
  // Freeing first lets Lire and the import call this again to start from an empty table.
  LibererTableServeursClient();
  XiCreer(TableServeursClient, 0, sizeof(ServeurClient), 2);
  ServeurClient* t = TableServeursClient;
  XiDefinirIndex(t, 1, 1, false);
  XiDefinirSegment(t, 1, 1, &t->Adresse, sizeof(t->Adresse), ComparaisonString);
  XiDefinirIndex(t, 2, 3, true);
  XiDefinirSegment(t, 2, 1, &t->Genre, 1, ComparaisonCaracteres);
  XiDefinirSegment(t, 2, 2, &t->NumeroEtablissement, 4, ComparaisonEntiersLongs);
  XiDefinirSegment(t, 2, 3, &t->Adresse, sizeof(t->Adresse), ComparaisonString);
}

void TFichierClientCfg::LibererTableServeursClient() {
  if (TableServeursClient) XiLiberer(TableServeursClient);
  TableServeursClient = nullptr;
}

bool TFichierClientCfg::AjouterServeur(uint8_t aGenre, int32_t aNumero, const std::string& aAdresse,
                                       const std::string& aPort, const std::string& aDescription) {
  ServeurClient* t = TableServeursClient;
  // Clears the reserved bytes and the ends of the text fields, which would otherwise keep data
  // from the previous record.
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  t->Genre = aGenre;
  t->NumeroEtablissement = aNumero;
  t->Adresse = aAdresse;
  t->Port = aPort;
  t->Description = aDescription;
  return XiInserer(t);
}

bool TFichierClientCfg::ChercherEtablissement(int32_t aNumero) {
  ServeurClient* t = TableServeursClient;
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  t->Genre = 1;
  t->NumeroEtablissement = aNumero;
  // The address is left empty in the key, so the search may stop on another record; the checks
  // below accept it only if kind and number match. On success the record found stays current,
  // which EnregistrerEtablissement needs for its deletion.
  XiChercher(t, 2);
  return StatutXi > 0 && t->Genre == 1 && t->NumeroEtablissement == aNumero;
}

void TFichierClientCfg::EnregistrerEtablissement(int32_t aNumero, const ServeurClient& aServeur) {
  // The address is part of the unique key, so without this deletion a changed address would add a
  // second record for the same number. aServeur must not be the table's own current record,
  // because the search clears it.
  if (ChercherEtablissement(aNumero)) XiSupprimer(TableServeursClient);
  AjouterServeur(1, aNumero, aServeur.Adresse.Texte(), aServeur.Port.Texte(), aServeur.Description.Texte());
}

std::string TFichierClientCfg::Chemin() const {
  return (Dossier.empty() ? RepertoireDonneesRelais() : Dossier + "/") + FichierClientCfgNom;
}

// Fixed part: 2 signature bytes, a 64-byte block, 1 flag, a 256-byte text, 2 mode bytes, a
// 256-byte text and a 4-byte count, 585 bytes in all; the records follow. A wrong signature
// returns before anything is changed, but a truncated file leaves the fields already read in
// place.
ResultatLectureParametres TFichierClientCfg::Lire(const std::string& aOctets) {
  using namespace FichierClientCfg_detail;
  Lecteur l{aOctets};
  uint8_t m[2];
  if (!l.Octets(m, 2)) return RLP_Tronque;
  if (m[0] != 0xFE || m[1] != 0xFF) return RLP_Ignore;
  uint8_t lBloc[64];
  if (!l.Octets(lBloc, 64)) return RLP_Tronque;
  const uint16_t v[4] = {uint16_t(lBloc[0] | lBloc[1] << 8), uint16_t(lBloc[2] | lBloc[3] << 8),
                         uint16_t(lBloc[4] | lBloc[5] << 8), uint16_t(lBloc[6] | lBloc[7] << 8)};
  Parametres.ModeLogin = lBloc[8];
  // Only the major version chooses the record size: 7 means 76 bytes, 8 means 156.
  const bool lAncien = v[0] < 8;
  if (!l.Octets(&Parametres.UtiliserParametresPoste, 1)) return RLP_Tronque;
  if (!l.ChaineCourte(Parametres.PortUdpServeur)) return RLP_Tronque;
  uint8_t lMode[2];
  if (!l.Octets(lMode, 2)) return RLP_Tronque;
  Parametres.ModeConnexionTcp = lMode[0];
  if (!l.ChaineCourte(Parametres.PortTcpLocal)) return RLP_Tronque;
  CreerTableServeursClient();
  uint8_t lNombre[4];
  if (!l.Octets(lNombre, 4)) return RLP_Tronque;
  const uint32_t n = Entier32(lNombre);
  // The count is not checked beforehand: if it exceeds the records present, a read fails and the
  // result is RLP_Tronque.
  for (uint32_t i = 0; i < n; ++i) {
    if (lAncien) {
      uint8_t r[76];
      if (!l.Octets(r, 76)) return RLP_Tronque;
      // Four numbers of up to three digits and three dots make 15 characters, plus the terminator.
      char lAdresse[16];
      std::snprintf(lAdresse, sizeof lAdresse, "%u.%u.%u.%u", r[12], r[13], r[14], r[15]);
      // Low byte first: 0x94 then 0xC0 gives 0xC094, or 49300.
      const unsigned lPort = unsigned(r[10] | r[11] << 8);
      // Limiting the length to 50 keeps the read within the record, as 25 + 50 = 75.
      const std::string lDescription(reinterpret_cast<const char*>(r + 25), std::min<uint8_t>(r[24], 50));
      AjouterServeur(r[0], int32_t(Entier32(r + 4)), lAdresse, std::to_string(lPort), lDescription);
    } else {
      uint8_t r[156];
      if (!l.Octets(r, 156)) return RLP_Tronque;
      ServeurClient* t = TableServeursClient;
      std::memset(static_cast<void*>(t), 0, sizeof *t);
      t->Genre = r[0];
      t->NumeroEtablissement = int32_t(Entier32(r + 4));
      // Offsets follow ServeurClient: the address takes 61 bytes from 8, the port 33 from 69, the
      // description 51 from 102, and 3 reserved bytes end at 156.
      t->Adresse.Lire(r + 8);
      t->Port.Lire(r + 69);
      t->Description.Lire(r + 102);
      XiInserer(t);
    }
  }
  return RLP_Lu;
}

std::string TFichierClientCfg::Ecrire() {
  using namespace FichierClientCfg_detail;
  std::string o = "\xFE\xFF";
  const uint16_t lMots[5] = {VersionProduitMajeure, VersionProduitMineure, VersionProduitRelease,
                             VersionProduitBuild, Parametres.ModeLogin};
  for (uint16_t w : lMots) {
    o += char(w & 0xFF);
    o += char(w >> 8);
  }
  // Five words take 10 bytes; zeros fill the block to the 64 that Lire expects.
  o.append(64 - 10, '\0');
  o += char(Parametres.UtiliserParametresPoste);
  Chaine(o, Parametres.PortUdpServeur, 255);
  o += char(Parametres.ModeConnexionTcp & 0x7F);
  o += '\0';
  Chaine(o, Parametres.PortTcpLocal, 255);
  const uint32_t n = XiNombre(TableServeursClient);
  for (int i = 0; i < 4; ++i) o += char((n >> (8 * i)) & 0xFF);
  ServeurClient* t = TableServeursClient;
  // Field order and padding must match the 156-byte branch of Lire. The walk moves the current
  // record.
  for (bool ok = XiPremier(t, 2); ok; ok = XiSuivant(t, 2)) {
    o += char(t->Genre);
    o.append(3, '\0');
    for (int i = 0; i < 4; ++i) o += char((uint32_t(t->NumeroEtablissement) >> (8 * i)) & 0xFF);
    Chaine(o, t->Adresse.Texte(), 60);
    Chaine(o, t->Port.Texte(), 32);
    Chaine(o, t->Description.Texte(), 50);
    o.append(3, '\0');
  }
  return o;
}

void TFichierClientCfg::ImporterDepuisParametres() {
  using namespace FichierClientCfg_detail;
  auto valeur = [this](const std::string& aNom) { return LireValeur ? LireValeur(aNom) : LireValeurClient(aNom); };
  const std::string lUdp = valeur("Port UDP Envoi");
  if (!lUdp.empty()) Parametres.PortUdpServeur = lUdp;
  CreerTableServeursClient();
  bool lTrouve = false;
  for (int n = 1; n < 100000; ++n) {
    const std::string lPrefixe = "Serveur " + std::to_string(n);
    const std::string lAdresse = valeur(lPrefixe + " AdresseIP");
    // The first blank address ends the list: with servers 1, 2 and 4 set, 4 is not read.
    if (Vide(lAdresse)) break;
    lTrouve = true;
    // Direct servers share kind 0 and number 0, so a repeated address is refused by the unique
    // index and the first entry stays.
    AjouterServeur(0, 0, lAdresse, valeur(lPrefixe + " PortTCP"), valeur(lPrefixe + " Desc"));
  }
  if (!lTrouve) {
    const std::string lLocal = valeur("Parametres Ip Local Fixe");
    if (!Vide(lLocal)) AjouterServeur(0, 0, lLocal, "49300", "Serveur local");
  }
  for (int e = 1; e <= 2; ++e) {
    const std::string lPrefixe = "Serveur Etab" + std::to_string(e);
    const std::string lAdresse = valeur(lPrefixe + " AdresseIP");
    // Both establishment records are submitted even with a blank address, and the address serves
    // as description too.
    AjouterServeur(1, e, lAdresse, valeur(lPrefixe + " PortTCP"), lAdresse);
  }
}

ResultatLectureParametres TFichierClientCfg::ChargerClientCfg() {
  std::string lOctets;
  bool lExiste = false;
  if (!LireFichierBinaire(Chemin(), lOctets, lExiste)) {
    // Taking an unreadable file for a missing one would let a later save replace it with defaults.
    if (lExiste) throw std::runtime_error("lecture impossible : " + Chemin());
    Parametres.ParametresParDefaut();
    ImporterDepuisParametres();
    return RLP_Ignore;
  }
  const ResultatLectureParametres r = Lire(lOctets);
  if (r == RLP_Tronque) {
    MettreDeCoteFichierCorrompu(Chemin());
    // Lire may have set some fields before the data ran out. The caller still receives
    // RLP_Tronque.
    Parametres.ParametresParDefaut();
  }
  return r;
}

bool TFichierClientCfg::SauverClientCfg() { return RemplacerFichierBinaire(Chemin(), Ecrire()); }
