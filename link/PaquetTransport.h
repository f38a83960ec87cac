// Transport frames and the message header, as pure functions of bytes.
//
// PaquetTransport: version 1 | mode (1 zlib, 2 enciphered; 0 read as 1) |
// int32 length 0..10 MiB | data. Mode 1 data: zlib (RFC 1950) of one message
// = EnteteMessage (1, 0, uint32 code, int32 ident, mode byte, int32 taille)
// + body. Mode 2 data: a TrameChiffree whose plain text is a mode-1 frame.
//
// TCodecPaquets keeps the zlib and cipher state between messages (one per
// component, main thread only). LireTrame reads one frame from a receive queue:
//   Incomplet  the frame has not fully arrived; the queue is back at its start
//   Message    a message was decoded (header and body checked against what was
//              inflated, inflating capped at the largest legal message)
//   Ignore     a frame was consumed without a message: enciphered frame on a
//              plain connection, or wrong digest / inconsistent cipher sizes
//   Malforme   bad version, mode or length, zlib error, header or body outside
//              what was inflated: the queue has been emptied
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/Cryptageclientserveur.h"
#include "link/Protocole.h"
#include "link/VclProtocole.h"

inline constexpr uint32_t TailleEnteteMessage = 15;
inline constexpr uint32_t TailleEntetePaquet = 6;
inline constexpr uint8_t VersionPaquet = 1;
inline constexpr uint8_t VersionProtocole = 1;
// Largest inflated message: header and the largest body.
inline constexpr uint32_t TailleMaxMessage = TailleEnteteMessage + TailleMaxPaquet;

// Cipher descriptor of one direction of a connection: mode 1 plain, 2 enciphered.
struct TypeChiffrementConnexion {
  uint8_t mode = 1;
  std::string cle;  // key string of the data exchange (at most 66 bytes)
  // The cipher keyed for cle, kept with the connection so that the frames of many connections
  // handled in turn are not keyed again each time; made at the first frame (both directions of a
  // connection may share it), keyed again if cle changes.
  mutable std::shared_ptr<TClassCryptageClientServeur> chiffreur{};
  TClassCryptageClientServeur& Chiffreur() const {
    if (!chiffreur) chiffreur = std::make_shared<TClassCryptageClientServeur>();
    return *chiffreur;
  }
};

enum class TypeResultatLecture { Incomplet, Message, Ignore, Malforme };

struct TMessageLu {
  uint32_t code = 0;
  AdresseMessage adresse;
  std::vector<uint8_t> corps;
  std::string erreur;  // why a frame was refused (diagnosis)
};

class TCodecPaquets {
 public:
  TCodecPaquets();
  ~TCodecPaquets();
  TCodecPaquets(const TCodecPaquets&) = delete;
  TCodecPaquets& operator=(const TCodecPaquets&) = delete;

  TClassCryptageClientServeur& Cryptage() { return cryptage; }

  // Header + body, then a mode-1 frame (zlib level 9). False on failure.
  bool ConstruireMessage(uint32_t aCode, const AdresseMessage& aAdresse, const uint8_t* aDonnees, uint32_t aTaille,
                         uint8_t aGenre, std::vector<uint8_t>& aPaquet);
  // A mode-1 frame of an already built message block.
  bool ConstruirePaquet(const uint8_t* aBloc, uint32_t aTaille, std::vector<uint8_t>& aPaquet);
  // The frame to send under a send descriptor: mode 1 unchanged (aEnvoye points
  // to aPaquet), mode 2 enciphered into an internal buffer valid until the next call.
  bool ChiffrerPaquet(const uint8_t* aPaquet, uint32_t aTaille, const uint8_t*& aEnvoye, uint32_t& aTailleEnvoyee,
                      const TypeChiffrementConnexion& aDescripteur);

  TypeResultatLecture LireTrame(TBufferDynamique& aFile, const TypeChiffrementConnexion& aReception,
                                TMessageLu& aMessage);
  // Longest frame taken (a server end lowers it for a peer not logged in yet);
  // a longer one is malformed and sets trameTropLongue.
  uint32_t plafondTrame = TailleMaxPaquet;
  bool trameTropLongue = false;

  // Whole zlib buffer in, whole buffer out; inflating stops (false) beyond aPlafond.
  bool Compresser(const uint8_t* aDonnees, uint32_t aTaille, std::vector<uint8_t>& aSortie, size_t aPrefixe);
  bool Decompresser(const uint8_t* aDonnees, uint32_t aTaille, std::vector<uint8_t>& aSortie, size_t aPlafond);

 private:
  bool DecoderMessage(const uint8_t* aDonnees, uint32_t aTaille, TMessageLu& aMessage);
  bool OuvrirInflation(const uint8_t* aDonnees, uint32_t aTaille);
  bool InflerVers(uint8_t* aSortie, size_t aTaille, bool& aFini);
  bool InflerSuite(std::vector<uint8_t>& aSortie, size_t aDeja, size_t aPlafond);
  // The descriptor's own cipher, made at its first frame with this codec's filler.
  TClassCryptageClientServeur& ChiffreurDe(const TypeChiffrementConnexion& aDescripteur);

  struct Zlib;
  std::unique_ptr<Zlib> zlib;
  TClassCryptageClientServeur cryptage;
  std::vector<uint8_t> bloc;         // message being built
  std::vector<uint8_t> chiffre;      // enciphered frame being sent
  std::vector<uint8_t> trame;        // frame data being read
  std::vector<uint8_t> clair;        // deciphered inner frame
  std::vector<uint8_t> decompresse;  // the inflated message, before its body is taken out
  // Frames of header-only messages (request start and end notices go with
  // every request): deflate gives the same bytes for the same block, so the
  // frame is kept and sent again without a compression.
  struct TEnteteCompresse {
    std::array<uint8_t, TailleEnteteMessage> bloc{};
    std::vector<uint8_t> paquet;
  };
  std::array<TEnteteCompresse, 4> entetes;
  size_t prochaineEntete = 0;
  static constexpr size_t LimiteTamponDecompression = 64 * 1024;
};

// The mode-2 frame (version, mode 2, int32 F, the enciphered frame) of a
// mode-1 packet under a key string, built in aTrame. False when too large.
bool ConstruireTrameChiffree(TClassCryptageClientServeur& aCryptage, const std::string& aCle, const uint8_t* aPaquet,
                             uint32_t aTaille, std::vector<uint8_t>& aTrame, const TEmpreinteMD5* aEmpreinte = nullptr);

// Little-endian helpers shared by the link.
inline void EcrireUInt32LE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t LireUInt32LE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
