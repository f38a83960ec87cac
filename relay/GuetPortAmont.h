// Watches the upstream's TCP port while the relay waits to try it again. A relay above opens its
// port only once it is logged in again, so the port reopening is the sign that the level above is
// back. A probe is a connection attempt dropped as soon as it is answered: a closed port is
// answered by the system, not by the program, so probing it costs the upstream nothing. Once the
// port is seen open the watch stops, so at most one probe per wait reaches the upstream's program.
// A relay cannot tell whether the level above is another relay or the main server itself, so the
// probes back off too (TCadenceGuet): a main server that stays down sees one every 3 s at most.
// Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

class QTcpSocket;
class QTimer;

// The waits between probes: 1 s, 2 s, then 3 s for as long as the port stays closed. 3 s is the
// longest that still brings a relay two levels below the top back within 10 s of it (a level
// sees its upstream reopen within 3 s and tries within 1.5 s more).
struct TCadenceGuet {
  static constexpr int PremiereMs = 1000;
  static constexpr int PasMs = 1000;
  static constexpr int PeriodeMaxMs = 3000;
  int sondes = 0;
  // The wait before the next probe, counted as sent.
  int Suivante() {
    const int lAttente = std::min(PremiereMs + PasMs * std::min(sondes, PeriodeMaxMs / PasMs), PeriodeMaxMs);
    ++sondes;
    return lAttente;
  }
};

class TGuetPortAmont {
 public:
  TGuetPortAmont();
  ~TGuetPortAmont();
  TGuetPortAmont(const TGuetPortAmont&) = delete;
  TGuetPortAmont& operator=(const TGuetPortAmont&) = delete;

  // Starts afresh; the first probe goes after TCadenceGuet::PremiereMs. aVuFerme: the attempt
  // that just failed was refused, so the port is known closed and any probe that finds it open
  // is a reopening, even the first.
  void Demarrer(const std::string& aAdresse, uint16_t aPort, bool aVuFerme = false);
  void Arreter();
  bool Actif() const;
  // True once, when the port was seen closed and then open (the watch has stopped).
  bool PrendreReouverture() {
    const bool r = rouvert;
    rouvert = false;
    return r;
  }

 private:
  void Sonder();
  void Abandonner();
  std::string adresse;
  uint16_t port = 0;
  TCadenceGuet cadence;
  QTimer* timer = nullptr;
  QTcpSocket* sonde = nullptr;
  bool vuFerme = false;
  bool rouvert = false;
};
