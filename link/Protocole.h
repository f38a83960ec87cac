// Connection byte queues and the process-kind / application-name types.
//
// TBufferDynamique: a chain of chunks (one per delivery or unsent remainder).
// Reads are transactional: DebuterLecture, Lire..., then ValiderLecture (frees
// the chunks passed) or AnnulerLecture (back to the start, nothing lost).
// A chunk is freed only by a commit or Vider. Main thread only.
// The socket side is the small TSocketOctets interface, implemented by the
// transports.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/ShortString.h"

enum TypeGenreProcess : uint8_t {
  GP_Serveur = 0,
  GP_Client = 1,
  GP_ServeurHttp = 2,
  GP_Relais = 3,
  GP_ServiceWeb = 4,
};

// Application name compared by presence requests (at most 10 characters).
using TypeNomApplication = ShortString<10>;

// What a queue needs of a socket. Counts are bytes; a negative result is an error.
class TSocketOctets {
public:
  virtual ~TSocketOctets() = default;
  virtual int64_t OctetsEnAttente() = 0;
  virtual int64_t Recevoir(void* aDestination, int64_t aTaille) = 0;
  virtual int64_t Envoyer(const void* aSource, int64_t aTaille) = 0;
};

class TBufferDynamique {
public:
  static constexpr uint32_t TailleTranche = 1024;

  TBufferDynamique() = default;
  TBufferDynamique(const TBufferDynamique&) = delete;
  TBufferDynamique& operator=(const TBufferDynamique&) = delete;

  void DebuterLecture();
  void AnnulerLecture();
  void ValiderLecture();
  void Vider();

  uint32_t Disponible() const { return static_cast<uint32_t>(disponible); }
  bool EstVide() const { return disponible == 0; }
  bool LectureEnCours() const { return marque >= 0; }
  size_t NombreMorceaux() const { return morceaux.size(); }

  // False (nothing consumed) when fewer than aTaille bytes are available.
  bool Lire(void* aDestination, uint32_t aTaille);
  // The next aTaille bytes when they lie in one chunk (no copy), else null.
  // Use Passer to consume them.
  const uint8_t* Contigu(uint32_t aTaille) const;
  // Skips aTaille bytes (false, nothing consumed, when fewer are available).
  bool Passer(uint32_t aTaille);
  // Appends a copy as one new chunk; 0 bytes append nothing.
  bool Ajouter(const void* aDonnees, uint32_t aTaille);

  // Takes what the socket holds as one chunk; a socket error appends nothing.
  bool RecevoirDe(TSocketOctets& aSocket);
  // Offers the queue to the socket in slices of at most 1024 bytes; stops at the
  // first slice not fully taken, keeping what was not sent first in the queue.
  bool EnvoyerVers(TSocketOctets& aSocket);

private:
  bool Avancer(void* aDestination, uint32_t aTaille);

  std::deque<std::vector<uint8_t>> morceaux;
  size_t courant = 0;      // index of the chunk holding the next byte
  uint32_t decalage = 0;   // offset of the next byte in that chunk
  size_t premier = 0;      // transaction start
  int64_t marque = -1;     // offset saved at the transaction start; -1: none
  uint64_t disponible = 0;
};
