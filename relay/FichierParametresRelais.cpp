/*
 * Turns the relay's parameters into a fixed binary layout and back, and moves that layout to and
 * from disk. Loading reads the whole file into memory, then walks it with a Lecteur that refuses
 * to pass the end; saving builds the whole image before replacing the file. The version words at
 * the front decide which trailing fields the reader expects, so writer and reader must agree on
 * both field order and version limits.
 */
#include "relay/FichierParametresRelais.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "link/VersionProduit.h"
#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"
#include "relay/DossierRelais.h"

namespace FichierParametresRelais_detail {

// Each offset is the one before plus its field: 2 + 64 = 66, then three strings of 256 up to 834,
// then 834 + 17 = 851.
constexpr std::size_t OffsetBloc = 2, OffsetUdp = 66, OffsetTcp = 322, OffsetBase = 578, OffsetRestriction = 834,
                      OffsetNombre = 851;
static_assert(OffsetNombre + 4 == TailleRelaisCfgVide);

// Holds a reference, so the bytes must outlive it. pos never passes o.size(), which keeps the
// subtraction from wrapping; a failed read moves nothing.
struct Lecteur {
  const std::string& o;
  std::size_t pos = 0;
  bool Lire(void* aDest, std::size_t n) {
    if (o.size() - pos < n) return false;
    std::memcpy(aDest, o.data() + pos, n);
    pos += n;
    return true;
  }
  bool ChaineCourte(std::size_t aCapacite, std::string& aTexte) {
    if (o.size() - pos < aCapacite + 1) return false;
    // The cast matters where char is signed: a length of 200 would otherwise become a huge size. A
    // length above the capacity is cut to it, and the full slot is skipped either way.
    std::size_t n = static_cast<uint8_t>(o[pos]);
    if (n > aCapacite) n = aCapacite;
    aTexte.assign(o, pos + 1, n);
    pos += aCapacite + 1;
    return true;
  }
};

// Longer text is cut without notice. aCapacite must fit the length byte, so 255 at most; "55100"
// in 255 gives 05, five characters and 250 zeros.
void EcrireChaineCourte(std::string& aSortie, const std::string& aTexte, std::size_t aCapacite) {
  const std::size_t n = std::min(aTexte.size(), aCapacite);
  aSortie += static_cast<char>(n);
  aSortie.append(aTexte, 0, n);
  aSortie.append(aCapacite - n, '\0');
}

void EcrireMot(std::string& aSortie, uint16_t v) {
  aSortie += static_cast<char>(v & 0xFF);
  aSortie += static_cast<char>(v >> 8);
}

uint64_t Version(const uint16_t* aMots) {
  return (uint64_t(aMots[0]) << 48) | (uint64_t(aMots[1]) << 32) | (uint64_t(aMots[2]) << 16) | aMots[3];
}

}  // namespace FichierParametresRelais_detail

void TParametresRelais::RetablirParametresParDefaut() {
  Options = 0;
  PortUdpServeur = PortUdpRelaisParDefaut;
  PortTcpServeur = PortTcpRelaisParDefaut;
}

ResultatLectureParametres LireParametresRelais(const std::string& aOctets, TParametresRelais& p) {
  using namespace FichierParametresRelais_detail;
  Lecteur l{aOctets};
  uint8_t lMarque[2];
  if (!l.Lire(lMarque, 2)) return RLP_Tronque;
  if (lMarque[0] != 0xFE || lMarque[1] != 0xFF) return RLP_Ignore;
  uint8_t lBloc[64];
  if (!l.Lire(lBloc, 64)) return RLP_Tronque;
  uint16_t lMots[32];
  for (int i = 0; i < 32; ++i) lMots[i] = uint16_t(lBloc[2 * i] | (lBloc[2 * i + 1] << 8));
  // Rebuilt from nothing, so OSR_IpMail is lost on reading. The low byte of a word decides: 0x0100
  // counts as off.
  p.Options = uint8_t(((lMots[4] & 0xFF) ? OSR_TrayIcon : 0) | ((lMots[5] & 0xFF) ? OSR_ChargementBase : 0) |
                      ((lMots[6] & 0xFF) ? OSR_SPRObligatoire : 0));
  std::string s;
  if (!l.ChaineCourte(255, s)) return RLP_Tronque;
  // An empty port keeps the caller's value, whereas an empty base name below replaces it.
  if (!s.empty()) p.PortUdpServeur = s;
  if (!l.ChaineCourte(255, s)) return RLP_Tronque;
  if (!s.empty()) p.PortTcpServeur = s;
  if (!l.ChaineCourte(255, s)) return RLP_Tronque;
  p.NomBase = s;
  const uint64_t lVersion = Version(lMots);
  const uint16_t v6022[4] = {6, 0, 2, 2}, v8000[4] = {8, 0, 0, 0};
  if (lVersion <= Version(v6022)) {
    p.RestrictionAdressesRelais.fill(0);
  } else if (!l.Lire(p.RestrictionAdressesRelais.data(), 17)) {
    return RLP_Tronque;
  }
  p.ClientsAContacter.clear();
  if (lVersion >= Version(v8000)) {
    uint8_t lNombre[4];
    if (!l.Lire(lNombre, 4)) return RLP_Tronque;
    // Signed: FF FF FF FF is -1 and reads no entry. Nothing is reserved from n, so a count too
    // large simply meets the end of the bytes.
    const int32_t n = int32_t(uint32_t(lNombre[0]) | uint32_t(lNombre[1]) << 8 | uint32_t(lNombre[2]) << 16 |
                              uint32_t(lNombre[3]) << 24);
    for (int32_t i = 0; i < n; ++i) {
      EntreeClientAContacter e;
      if (!l.ChaineCourte(60, e.Machine) || !l.ChaineCourte(32, e.Port) || !l.ChaineCourte(48, e.Libelle))
        return RLP_Tronque;
      // Reached once all three strings are read (61 + 33 + 49 = 143 bytes), so a cut entry is not
      // added.
      p.ClientsAContacter.push_back(std::move(e));
    }
  }
  return RLP_Lu;
}

std::string EcrireParametresRelais(const TParametresRelais& p) {
  using namespace FichierParametresRelais_detail;
  std::string o;
  o.reserve(TailleRelaisCfgVide + p.ClientsAContacter.size() * TailleEntreeClientAContacter);
  EcrireMot(o, 0xFFFE);
  const uint16_t lMots[7] = {VersionProduitMajeure,
                             VersionProduitMineure,
                             VersionProduitRelease,
                             VersionProduitBuild,
                             uint16_t((p.Options & OSR_TrayIcon) ? 1 : 0),
                             uint16_t((p.Options & OSR_ChargementBase) ? 1 : 0),
                             uint16_t((p.Options & OSR_SPRObligatoire) ? 1 : 0)};
  for (uint16_t m : lMots) EcrireMot(o, m);
  // Seven words fill 14 of the block's 64 bytes.
  o.append(64 - 14, '\0');
  EcrireChaineCourte(o, p.PortUdpServeur, 255);
  EcrireChaineCourte(o, p.PortTcpServeur, 255);
  EcrireChaineCourte(o, p.NomBase, 255);
  o.append(reinterpret_cast<const char*>(p.RestrictionAdressesRelais.data()), 17);
  const uint32_t n = static_cast<uint32_t>(p.ClientsAContacter.size());
  for (int i = 0; i < 4; ++i) o += static_cast<char>((n >> (8 * i)) & 0xFF);
  for (const auto& e : p.ClientsAContacter) {
    EcrireChaineCourte(o, e.Machine, 60);
    EcrireChaineCourte(o, e.Port, 32);
    EcrireChaineCourte(o, e.Libelle, 48);
  }
  return o;
}

// aExiste separates a missing file from one that cannot be read. An empty file succeeds with no
// bytes, since inserting nothing sets failbit on s and not on f.
bool LireFichierBinaire(const std::string& aChemin, std::string& aOctets, bool& aExiste) {
  struct stat st;
  aExiste = ::stat(CheminSysteme(aChemin).c_str(), &st) == 0;
  if (!aExiste) return false;
  std::ifstream f(CheminSysteme(aChemin), std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) return false;
  aOctets = s.str();
  return true;
}

bool RemplacerFichierBinaire(const std::string& aChemin, const std::string& aOctets) {
  std::string lErreur, lAvertissement;
  const bool ok =
      RemplacerFichierAtomique(CheminSysteme(aChemin), aOctets, ModeFichiersRelais, &lErreur, &lAvertissement);
  SignalerEcritureFichier(aChemin, ok, lErreur, Utf8VersCp1252(lAvertissement));
  return ok;
}

ResultatLectureParametres ChargerParametresRelais(TParametresRelais& p, const std::string& aDossier) {
  const std::string lChemin = (aDossier.empty() ? RepertoireDonneesRelais() : aDossier + "/") + FichierParametresRelais;
  std::string lOctets;
  bool lExiste = false;
  if (!LireFichierBinaire(lChemin, lOctets, lExiste)) {
    if (!lExiste) return RLP_Ignore;
    throw std::runtime_error("lecture impossible : " + lChemin);
  }
  const ResultatLectureParametres r = LireParametresRelais(lOctets, p);
  if (r == RLP_Tronque) {
    // Kept aside for the operator rather than deleted; the defaults are used.
    MettreDeCoteFichierCorrompu(lChemin);
    // Also undoes ports already taken from the file; base name, restrictions and complete entries
    // stay as read.
    p.RetablirParametresParDefaut();
  }
  return r;
}

bool SauverParametresRelais(const TParametresRelais& p, const std::string& aDossier) {
  const std::string lChemin = (aDossier.empty() ? RepertoireDonneesRelais() : aDossier + "/") + FichierParametresRelais;
  return RemplacerFichierBinaire(lChemin, EcrireParametresRelais(p));
}
