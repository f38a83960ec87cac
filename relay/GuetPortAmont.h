// Watches the upstream's TCP port while the relay waits to try it again. A relay above opens its
// port only once it is logged in again, so the port reopening is the sign that the level above is
// back. A probe is a connection attempt dropped as soon as it is answered: a closed port is
// answered by the system, not by the program, so probing it costs the upstream nothing. Once the
// port is seen open the watch stops, so at most one probe per wait reaches the upstream's program.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class QTcpSocket;
class QTimer;

class TGuetPortAmont {
 public:
  static constexpr int PeriodeMs = 1000;

  TGuetPortAmont();
  ~TGuetPortAmont();
  TGuetPortAmont(const TGuetPortAmont&) = delete;
  TGuetPortAmont& operator=(const TGuetPortAmont&) = delete;

  // Starts afresh; the first probe goes after PeriodeMs.
  void Demarrer(const std::string& aAdresse, uint16_t aPort);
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
  QTimer* timer = nullptr;
  QTcpSocket* sonde = nullptr;
  bool vuFerme = false;
  bool rouvert = false;
};
