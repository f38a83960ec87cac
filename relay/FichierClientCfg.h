// "Client.cfg": the relay's upstream link settings (UDP port, TCP mode, local
// TCP port, login mode carried through) and the table of main servers entered
// by address plus the two establishment servers. Reads the 76-byte records of
// files older than 8.0.0.0 and always writes 156-byte records at the program's version.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ShortString.h"
#include "relay/FichierParametresRelais.h"

#pragma pack(push, 1)
struct ServeurClient {
  uint8_t Genre;  // 0 direct server, 1 establishment server
  uint8_t Zero1[3];
  int32_t NumeroEtablissement;
  ShortString<60> Adresse;
  ShortString<32> Port;
  ShortString<50> Description;
  uint8_t Zero2[3];
};
#pragma pack(pop)
static_assert(sizeof(ServeurClient) == 156);

inline constexpr const char* FichierClientCfgNom = "Client.cfg";

// The upstream client link's settings that the file carries.
struct TParametresClientCfg {
  uint8_t ModeLogin = 0;
  uint8_t UtiliserParametresPoste = 0;
  std::string PortUdpLocal = "0";
  std::string PortUdpServeur = "55000";
  std::string PortTcpLocal = "0";
  std::string PortTcpServeur = "49300";
  uint8_t ModeConnexionTcp = 0;
  // The client link's defaults.
  void ParametresParDefaut() {
    PortUdpLocal = "0";
    PortUdpServeur = "55000";
    PortTcpLocal = "0";
    PortTcpServeur = "49300";
    ModeConnexionTcp = 0;
  }
};

class TFichierClientCfg {
public:
  TFichierClientCfg();
  ~TFichierClientCfg();
  TFichierClientCfg(const TFichierClientCfg&) = delete;
  TFichierClientCfg& operator=(const TFichierClientCfg&) = delete;

  // Xi handle: index 1 Adresse (duplicates allowed), index 2 Genre, NumeroEtablissement, Adresse (unique).
  ServeurClient* TableServeursClient = nullptr;
  TParametresClientCfg Parametres;
  // Settings values of the "Client" section (first run only); empty: LireValeurClient.
  std::function<std::string(const std::string&)> LireValeur;
  // Folder of the file; empty: RepertoireDonneesRelais().
  std::string Dossier;

  void CreerTableServeursClient();
  void LibererTableServeursClient();
  // Inserts a record; false when index 2 already holds its key.
  bool AjouterServeur(uint8_t aGenre, int32_t aNumero, const std::string& aAdresse, const std::string& aPort,
                      const std::string& aDescription);
  void EnregistrerEtablissement(int32_t aNumero, const ServeurClient& aServeur);
  bool ChercherEtablissement(int32_t aNumero);

  // No file: defaults plus the import from the settings. A truncated file is
  // moved aside as "Client.cfg.corrompu" (logged) and the link's defaults apply. Throws when a file exists but cannot be read.
  ResultatLectureParametres ChargerClientCfg();
  // Atomic replace; false (old file kept) when it cannot be written.
  bool SauverClientCfg();

  ResultatLectureParametres Lire(const std::string& aOctets);
  std::string Ecrire();

private:
  std::string Chemin() const;
  void ImporterDepuisParametres();
};
