// Black list of a server end and the presence-request flood limit.
//
// TClassBlackListageClientServeur scores events per IPv4 address (failure
// adds the phase's weight, success takes its success weight off, not below 0);
// an address whose score reaches SeuilAdresse is black-listed for DureeAdresse,
// then released with ScoreLiberationAdresse. It also holds address ranges of
// five kinds (0 privileged, 1 authorised, 2 forbidden, 3 relays, 4 web edition).
// At most NombreMaxSuivis addresses are followed (the oldest is dropped), and
// each test drops the oldest one idle for more than DureeConservation.
// Record times are wall-clock TDateTime (Now(), injectable) for the reports;
// elapsed times use the monotonic clock HorlogeMonotone (injectable too).
// Identities are accepted by every operation but not followed.
// TClassLimitationDemandeDePresence counts presence requests per clock second.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/DateTime.h"

// Phase names.
inline constexpr const char* EvenementConnexion = "Connexion";
inline constexpr const char* EvenementIdentification = "Identification";
inline constexpr const char* EvenementAuthentification = "Authentification";
inline constexpr const char* EvenementEchangeDonnees =
    "EchangeDonn\xE9"
    "es";  // Windows-1252

enum TypeListeAdresses : uint8_t {
  LA_Privilegiees = 0,
  LA_Autorisees = 1,
  LA_Interdites = 2,
  LA_Relais = 3,
  LA_EditionWeb = 4,
};

class TClassLimitationDemandeDePresence {
 public:
  TClassLimitationDemandeDePresence();

  int32_t Limite = 5;
  int32_t DureeBlocage = 10;  // seconds
  int32_t Compteur = 0;
  uint16_t Seconde = 0;
  bool Bloque = false;
  TDateTime DebutBlocage = 0;
  std::deque<TDateTime> Blocages;  // newest first, at most 20

  std::function<uint64_t()> HorlogeMonotone;  // milliseconds

  // One request from anyone (the count over all senders).
  bool EstAutorise();
  // One request from aSource (IPv4, network order): each sender has its own
  // count and blocking, so a flooding host is blocked and the others are
  // still answered. A blocking is listed as the shared one is.
  bool EstAutorise(uint32_t aSource);
  void ListeBlocages(std::string& aTexte) const;
  void RapportHtml(std::string& aTexte) const;

  // Senders followed at most (the oldest idle ones are dropped first).
  size_t SourcesMax = 4096;
  size_t SourcesSuivies() const { return sources.size(); }

 private:
  struct TSource {
    uint64_t secondeMs = 0;  // start of the current one-second window
    int32_t compteur = 0;
    uint64_t finBlocageMs = 0;
    uint64_t dernierMs = 0;
    std::list<uint32_t>::iterator age;
  };
  void Noter(TDateTime aMoment);
  uint64_t debutBlocageMs = 0;
  // Each datagram costs one lookup: the senders by address, and their order of last request.
  std::unordered_map<uint32_t, TSource> sources;
  std::list<uint32_t> ages;  // least recently heard first
};

struct TEvenementListeNoire {
  std::string Nom;
  uint8_t Octet1 = 0;
  uint8_t Octet2 = 0;
  int32_t PoidsEchec = 0;
  int32_t PoidsSucces = 0;
};

struct TAdresseSuivie {
  std::array<int32_t, 4> octets{};
  uint32_t Score = 0;
  int32_t NbBlacklistages = 0;
  bool Blackliste = false;
  TDateTime Moment = 0;
  uint64_t momentMs = 0;
};

class TClassBlackListageClientServeur {
 public:
  TClassBlackListageClientServeur();

  bool GererParInterdiction = true;
  bool InterdireClientRelais = false;
  bool InterdireClientWeb = false;
  int32_t Entier1 = 5;
  int32_t Entier2 = 5;
  int32_t NombreMaxSuivis = 500;
  uint32_t SeuilAdresse = 0;
  uint32_t SeuilIdentite = 0;
  int32_t ScoreLiberationAdresse = 0;
  int32_t ScoreLiberationIdentite = 0;
  TDateTime DureeAdresse = 1.0 / MinutesParJour;
  TDateTime DureeIdentite = 1.0 / MinutesParJour;
  TDateTime DureeConservation = 10.0 / MinutesParJour;
  bool Suspendu = false;
  std::string Separateur = ";";

  std::function<uint64_t()> HorlogeMonotone;  // milliseconds
  // Connections from an address (a.b.c.d as a << 24 | b << 16 | c << 8 | d) still logging in, told in
  // the black-listing's line.
  std::function<int(uint32_t)> LoginsEnCours;

  // Black-listings get a line each for the first few of a period, the rest one summary line.
  static constexpr int LignesBlacklistageParPeriode = 5;
  static constexpr uint64_t PeriodeJournalBlacklistageMs = 10000;
  static constexpr size_t PiresResumeBlacklistage = 3;

  void DefinirEvenement(const std::string& aNom, uint8_t aOctet1, int32_t aPoidsSucces, int32_t aPoidsEchec,
                        uint8_t aOctet2);
  const TEvenementListeNoire* Evenement(const std::string& aNom) const;

  void SignalerSuspect(const std::string& aNom, const std::string& aAdresse, bool aEchec,
                       const std::string& aIdentite = {});
  bool EstAutorise(const std::string& aAdresse, const std::string& aIdentite = {});
  bool EstClientAutorise(const std::string& aAdresse) const;
  bool EstRelaisAutorise(const std::string& aAdresse) const;
  bool EstServeurWebAutorise(const std::string& aAdresse) const;

  void AjouterPlage(const std::string& aDebut, const std::string& aFin, uint8_t aKind);
  void ViderListe(uint8_t aKind);
  bool DansPlage(const std::string& aAdresse, uint8_t aKind) const;

  static bool EstAdresseIp(const std::string& aTexte);
  static bool DecomposerAdresseIp(const std::string& aTexte, int32_t& a, int32_t& b, int32_t& c, int32_t& d);

  void ListeAdresses(std::string& aTexte) const;
  void ListeIdentites(std::string& aTexte) const;
  void RapportHtmlAdresses(std::string& aTexte) const;
  void RapportHtmlIdentites(std::string& aTexte) const;

  // Followed addresses, oldest last event first.
  const std::list<TAdresseSuivie>& Adresses() const { return adresses; }
  const TAdresseSuivie* Adresse(const std::string& aAdresse) const;

 private:
  struct TPlage {
    uint32_t debut;
    uint32_t fin;
    uint8_t kind;
  };
  static bool Valeur(const std::string& aTexte, uint32_t& aValeur);
  bool DansPlageValeur(uint32_t aAdresse, uint8_t aKind) const;
  bool EstBlackliste(uint32_t aAdresse);
  void NettoyerAnciens();
  // The relay's log hears of each black-listing of an address once, or in a period's summary.
  void JournaliserBlacklistage(const std::string& aAdresse, uint32_t aAdresseValeur, uint32_t aScore);
  // Logs the summary of a period that has ended.
  void ClorePeriodeJournal(uint64_t aMaintenantMs);
  void Toucher(std::list<TAdresseSuivie>::iterator aIt);
  uint64_t MaintenantMs() const;
  static uint64_t DureeMs(TDateTime aDuree);

  std::map<std::string, TEvenementListeNoire> evenements;
  std::vector<TPlage> plages;
  // Quick pre-test per list kind 0, 2, 1: octet values covered at each position.
  std::array<std::array<std::array<bool, 256>, 4>, 3> octets{};
  std::list<TAdresseSuivie> adresses;  // oldest last event first
  std::unordered_map<uint32_t, std::list<TAdresseSuivie>::iterator> index;
  // The black-listings' log period: its start, its lines, and the rest (count, highest scores).
  bool periodeOuverte = false;
  uint64_t debutPeriodeMs = 0;
  int lignesPeriode = 0;
  int blacklistagesResumes = 0;
  std::vector<std::pair<uint32_t, std::string>> piresPeriode;  // score, address
};

// Applies a security level (1 disabled, 2 low, 3 medium, 4 high) to a server's
// black list: the three switches always; then the durations, limits, release
// scores and phase weights of the level. Another level changes only the switches.
void AppliquerNiveauSecurite(TClassBlackListageClientServeur& aListe, int32_t aNiveau, bool aGererParInterdiction,
                             bool aInterdireClientRelais, bool aInterdireClientWeb);
