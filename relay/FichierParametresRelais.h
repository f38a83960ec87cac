// "Relais.cfg": the relay server's ports, base name, options, address
// restriction block and clients to contact. Little-endian binary: int16 -2,
// a 64-byte version block (the program's version, then the three option words), three
// 256-byte short strings, 17 restriction bytes (versions above 6.0.2.2), an
// int32 count (from 8.0.0.0) and 143-byte entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Bits of the relay server's options.
enum OptionServeurRelais : uint8_t {
  OSR_TrayIcon = 1u << 0,
  OSR_ChargementBase = 1u << 1,
  OSR_SPRObligatoire = 1u << 2,
  OSR_IpMail = 1u << 3,
};

struct EntreeClientAContacter {
  std::string Machine;  // at most 60
  std::string Port;     // at most 32
  std::string Libelle;  // at most 48
};

inline constexpr const char* PortUdpRelaisParDefaut = "55100";
inline constexpr const char* PortTcpRelaisParDefaut = "49400";
inline constexpr const char* FichierParametresRelais = "Relais.cfg";
inline constexpr std::size_t TailleRelaisCfgVide = 855;
inline constexpr std::size_t TailleEntreeClientAContacter = 143;

struct TParametresRelais {
  uint8_t Options = 0;
  std::string PortUdpServeur = PortUdpRelaisParDefaut;
  std::string PortTcpServeur = PortTcpRelaisParDefaut;
  std::string NomBase;
  std::array<uint8_t, 17> RestrictionAdressesRelais{};
  std::vector<EntreeClientAContacter> ClientsAContacter;

  // Options and both ports back to their design values.
  void RetablirParametresParDefaut();
};

enum ResultatLectureParametres {
  RLP_Lu,       // whole layout read
  RLP_Ignore,   // marker is not -2: nothing read
  RLP_Tronque,  // ends early: what came before the end was read
};

// Reads the layout into aParametres (fields are set as they are read).
ResultatLectureParametres LireParametresRelais(const std::string& aOctets, TParametresRelais& aParametres);
std::string EcrireParametresRelais(const TParametresRelais& aParametres);

// aDossier empty: RepertoireDonneesRelais(). No file: RLP_Ignore and nothing
// changes. A truncated file is moved aside as "Relais.cfg.corrompu" (logged)
// and the options and ports reset.
// Throws std::runtime_error when an existing file cannot be read.
ResultatLectureParametres ChargerParametresRelais(TParametresRelais& aParametres, const std::string& aDossier = {});
// Written to a temporary file then renamed; false (old file kept) on any failure.
bool SauverParametresRelais(const TParametresRelais& aParametres, const std::string& aDossier = {});

// Shared by the binary parameter files: whole-file read and atomic replace
// (mode 0640; a failure is said once in the relay's log).
bool LireFichierBinaire(const std::string& aChemin, std::string& aOctets, bool& aExiste);
bool RemplacerFichierBinaire(const std::string& aChemin, const std::string& aOctets);
