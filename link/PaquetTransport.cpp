/*
 * Turns messages into transport frames and back. Sending inflates nothing: a message block is laid
 * out, deflated behind room left for the frame header, then optionally enciphered into a second
 * frame wrapped around the first. Receiving runs the other way: a frame is taken from the queue
 * under a read that can be undone, deciphered if its mode asks for it, then inflated in steps so
 * that announced sizes are checked before the body is sized. One deflate stream, one inflate
 * stream and the work buffers are reused by successive calls, so a codec handles one message at a
 * time.
 */
#include "link/PaquetTransport.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/Exceptions.h"

// Each flag is set once its stream's Init has succeeded. Later calls then reset the stream instead
// of allocating it again, and the destructor ends only streams that were really opened.
struct TCodecPaquets::Zlib {
  z_stream deflation{};
  z_stream inflation{};
  bool deflationPrete = false;
  bool inflationPrete = false;
  ~Zlib() {
    if (deflationPrete) deflateEnd(&deflation);
    if (inflationPrete) inflateEnd(&inflation);
  }
};

TCodecPaquets::TCodecPaquets() : zlib(std::make_unique<Zlib>()) { cryptage.genre = Genre_Cryptage_AES; }

// Defaulted here and not in the header, because unique_ptr needs the complete Zlib type to destroy
// it.
TCodecPaquets::~TCodecPaquets() = default;

// The first aPrefixe bytes of aSortie are left for the caller to fill, which spares a copy when a
// frame header goes in front. After a failure the content of aSortie means nothing.
bool TCodecPaquets::Compresser(const uint8_t* aDonnees, uint32_t aTaille, std::vector<uint8_t>& aSortie,
                               size_t aPrefixe) {
  z_stream& z = zlib->deflation;
  if (!zlib->deflationPrete) {
    if (deflateInit(&z, 9) != Z_OK) return false;
    zlib->deflationPrete = true;
  } else if (deflateReset(&z) != Z_OK) {
    return false;
  }
  // With room for deflateBound bytes, a single Z_FINISH call must end the stream, so any result
  // other than Z_STREAM_END is a failure and no loop is needed.
  const uLong borne = deflateBound(&z, aTaille);
  aSortie.resize(aPrefixe + borne);
  z.next_in = const_cast<Bytef*>(aDonnees);
  z.avail_in = aTaille;
  z.next_out = aSortie.data() + aPrefixe;
  z.avail_out = static_cast<uInt>(borne);
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
  aSortie.resize(aPrefixe + z.total_out);
  return true;
}

bool TCodecPaquets::Decompresser(const uint8_t* aDonnees, uint32_t aTaille, std::vector<uint8_t>& aSortie,
                                 size_t aPlafond) {
  if (!OuvrirInflation(aDonnees, aTaille)) return false;
  aSortie.clear();
  return InflerSuite(aSortie, 0, aPlafond);
}

// The stream keeps a pointer to aDonnees, not a copy: the input must stay in place until the last
// InflerVers or InflerSuite call on it.
bool TCodecPaquets::OuvrirInflation(const uint8_t* aDonnees, uint32_t aTaille) {
  z_stream& z = zlib->inflation;
  if (!zlib->inflationPrete) {
    if (inflateInit(&z) != Z_OK) return false;
    zlib->inflationPrete = true;
  } else if (inflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = const_cast<Bytef*>(aDonnees);
  z.avail_in = aTaille;
  return true;
}

// True means either that the stream ended (aFini) or that the output is full and another call may
// continue. Truncated input leaves room in the output and gives false; if it happens to fill the
// output exactly, the next call with room makes no progress and fails.
bool TCodecPaquets::InflerVers(uint8_t* aSortie, size_t aTaille, bool& aFini) {
  z_stream& z = zlib->inflation;
  z.next_out = aSortie;
  z.avail_out = static_cast<uInt>(aTaille);
  const int r = inflate(&z, Z_FINISH);
  aFini = r == Z_STREAM_END;
  if (aFini) return true;
  // Not finished: only acceptable when the output is full and input remains.
  return (r == Z_OK || r == Z_BUF_ERROR) && z.avail_out == 0;
}

bool TCodecPaquets::InflerSuite(std::vector<uint8_t>& aSortie, size_t aDeja, size_t aPlafond) {
  // Grow the output as the stream asks, never beyond the cap.
  size_t produits = aDeja;
  // The first guess is four times the remaining input, at least 256 and at most the cap: 100 bytes
  // of input give 400, then 800, 1600 and so on.
  size_t capacite = std::min<size_t>(aPlafond, std::max<size_t>(produits + zlib->inflation.avail_in * size_t(4), 256));
  for (;;) {
    // Never a null output pointer, even for an empty room.
    if (capacite > aSortie.size() || aSortie.empty()) aSortie.resize(std::max<size_t>(capacite, 1));
    bool fini = false;
    // total_out counts from the opening of the stream, including what DecoderMessage inflated
    // before, so only the difference belongs to this pass.
    const uLong avant = zlib->inflation.total_out;
    if (!InflerVers(aSortie.data() + produits, capacite - produits, fini)) return false;
    produits += zlib->inflation.total_out - avant;
    if (fini) break;
    if (capacite >= aPlafond) {
      // One more byte would go beyond the cap: refuse unless the stream ends here.
      uint8_t octet;
      // A stream of exactly aPlafond bytes can fill the output before zlib has read its trailer.
      // The spare byte lets it finish: still unused (avail_out 1) means the cap was respected,
      // written means the stream is too long.
      if (!InflerVers(&octet, 1, fini) || !fini || zlib->inflation.avail_out != 1) return false;
      break;
    }
    capacite = std::min(aPlafond, capacite * 2);
  }
  aSortie.resize(produits);
  return true;
}

bool TCodecPaquets::ConstruirePaquet(const uint8_t* aBloc, uint32_t aTaille, std::vector<uint8_t>& aPaquet) {
  if (!Compresser(aBloc, aTaille, aPaquet, TailleEntetePaquet)) {
    aPaquet.clear();
    return false;
  }
  const size_t longueur = aPaquet.size() - TailleEntetePaquet;
  if (longueur > TailleMaxPaquet) {
    aPaquet.clear();
    return false;
  }
  aPaquet[0] = VersionPaquet;
  aPaquet[1] = 1;
  EcrireUInt32LE(aPaquet.data() + 2, static_cast<uint32_t>(longueur));
  return true;
}

bool TCodecPaquets::ConstruireMessage(uint32_t aCode, const AdresseMessage& aAdresse, const uint8_t* aDonnees,
                                      uint32_t aTaille, uint8_t aGenre, std::vector<uint8_t>& aPaquet) {
  // Checked before bloc is sized; a null pointer is accepted only with a size of zero.
  if (aTaille > TailleMaxPaquet || (aTaille && !aDonnees)) {
    aPaquet.clear();
    return false;
  }
  bloc.resize(TailleEnteteMessage + size_t(aTaille));
  bloc[0] = aGenre ? aGenre : VersionProtocole;
  bloc[1] = 0;
  EcrireUInt32LE(bloc.data() + 2, aCode);
  EcrireUInt32LE(bloc.data() + 6, static_cast<uint32_t>(aAdresse.identConnexion));
  bloc[10] = aAdresse.mode;
  EcrireUInt32LE(bloc.data() + 11, aTaille);
  if (aTaille) {
    std::memcpy(bloc.data() + TailleEnteteMessage, aDonnees, aTaille);
    return ConstruirePaquet(bloc.data(), static_cast<uint32_t>(bloc.size()), aPaquet);
  }
  // Reached only for an empty body, where the 15 header bytes are the whole block, so comparing
  // them is enough. An empty paquet marks a slot not used yet.
  for (const TEnteteCompresse& e : entetes)
    if (!e.paquet.empty() && std::memcmp(e.bloc.data(), bloc.data(), TailleEnteteMessage) == 0) {
      aPaquet.assign(e.paquet.begin(), e.paquet.end());
      return true;
    }
  if (!ConstruirePaquet(bloc.data(), static_cast<uint32_t>(bloc.size()), aPaquet)) return false;
  // Slots are replaced in turn: with four of them, a fifth different header takes the place of the
  // first.
  TEnteteCompresse& e = entetes[prochaineEntete];
  prochaineEntete = (prochaineEntete + 1) % entetes.size();
  std::memcpy(e.bloc.data(), bloc.data(), TailleEnteteMessage);
  e.paquet = aPaquet;
  return true;
}

bool ConstruireTrameChiffree(TClassCryptageClientServeur& aCryptage, const std::string& aCle, const uint8_t* aPaquet,
                             uint32_t aTaille, std::vector<uint8_t>& aTrame, const TEmpreinteMD5* aEmpreinte) {
  if (TailleTrameChiffree(aTaille) > TailleMaxPaquet) return false;
  if (aCryptage.cle != aCle) aCryptage.cle = aCle;  // the same key frame after frame: no copy
  aCryptage.genre = Genre_Cryptage_AES;
  aCryptage.action = Action_Cryptage;
  aCryptage.DefinirEntree(aPaquet, aTaille);
  const uint32_t f = aCryptage.TailleResultat();
  aTrame.resize(TailleEntetePaquet + size_t(f));
  aTrame[0] = VersionPaquet;
  aTrame[1] = 2;
  EcrireUInt32LE(aTrame.data() + 2, f);
  return aCryptage.ChiffrerTrameVers(aTrame.data() + TailleEntetePaquet, aEmpreinte);
}

TClassCryptageClientServeur& TCodecPaquets::ChiffreurDe(const TypeChiffrementConnexion& aDescripteur) {
  // Tested before Chiffreur(), which creates the cipher. The filler is handed over only at
  // creation, so changing it on the codec later does not reach ciphers already made.
  const bool neuf = !aDescripteur.chiffreur;
  TClassCryptageClientServeur& c = aDescripteur.Chiffreur();
  if (neuf) c.TirerOctet = cryptage.TirerOctet;
  return c;
}

bool TCodecPaquets::ChiffrerPaquet(const uint8_t* aPaquet, uint32_t aTaille, const uint8_t*& aEnvoye,
                                   uint32_t& aTailleEnvoyee, const TypeChiffrementConnexion& aDescripteur) {
  if (aDescripteur.mode != 2) {
    aEnvoye = aPaquet;
    aTailleEnvoyee = aTaille;
    return true;
  }
  if (!ConstruireTrameChiffree(ChiffreurDe(aDescripteur), aDescripteur.cle, aPaquet, aTaille, chiffre)) return false;
  aEnvoye = chiffre.data();
  aTailleEnvoyee = static_cast<uint32_t>(chiffre.size());
  return true;
}

bool TCodecPaquets::DecoderMessage(const uint8_t* aDonnees, uint32_t aTaille, TMessageLu& aMessage) {
  auto echec = [&](const char* aRaison) {
    aMessage.erreur = aRaison;
    return false;
  };
  // A first pass sized from the input takes most messages whole in one call of
  // zlib (a pass stopped early makes zlib copy what follows into its window);
  // a longer message continues straight into its body.
  if (!OuvrirInflation(aDonnees, aTaille)) return echec("zlib");
  // 10 bytes of input give a first pass of 256, 1000 give 4000, and 20000 are held to 65536.
  const size_t premier = std::clamp<size_t>(size_t(aTaille) * 4, 256, LimiteTamponDecompression);
  if (decompresse.size() < premier) decompresse.resize(premier);
  bool fini = false;
  if (!InflerVers(decompresse.data(), premier, fini)) return echec("zlib");
  const size_t produits = zlib->inflation.total_out;
  if (produits < TailleEnteteMessage) return echec("message trop court");
  const uint8_t* entete = decompresse.data();
  // Read as signed, so a size with its top bit set is refused as negative.
  const int32_t taille = static_cast<int32_t>(LireUInt32LE(entete + 11));
  if (taille < 0 || uint32_t(taille) > TailleMaxPaquet) return echec("taille du message hors limites");
  // For a body of 100000 bytes and a first pass of 65536, 65521 are already here after the header
  // and 34479 remain to be inflated straight into corps.
  const size_t dejaLus = std::min(produits - TailleEnteteMessage, size_t(taille));
  if (fini && dejaLus < size_t(taille)) return echec("taille du message hors limites");
  aMessage.code = LireUInt32LE(entete + 2);
  aMessage.adresse.identConnexion = static_cast<int32_t>(LireUInt32LE(entete + 6));
  aMessage.adresse.mode = entete[10];
  // The body must be copied out before InflerSuite runs below, since that call writes over
  // decompresse from its start.
  aMessage.corps.assign(entete + TailleEnteteMessage, entete + TailleEnteteMessage + dejaLus);
  if (!fini && dejaLus < size_t(taille)) {
    aMessage.corps.resize(size_t(taille));
    if (!InflerVers(aMessage.corps.data() + dejaLus, size_t(taille) - dejaLus, fini)) return echec("zlib");
    // InflerVers also succeeds when the stream ends early, so the total shows whether the whole
    // announced body arrived.
    if (zlib->inflation.total_out < TailleEnteteMessage + uint32_t(taille))
      return echec("taille du message hors limites");
  }
  // Bytes after the body are read (to check the stream) and ignored.
  if (!fini && !InflerSuite(decompresse, 0, TailleMaxMessage - zlib->inflation.total_out)) return echec("zlib");
  // Trailing bytes do not keep a large buffer for the connection's life.
  if (decompresse.size() > LimiteTamponDecompression) std::vector<uint8_t>().swap(decompresse);
  return true;
}

TypeResultatLecture TCodecPaquets::LireTrame(TBufferDynamique& aFile, const TypeChiffrementConnexion& aReception,
                                             TMessageLu& aMessage) {
  aMessage.code = 0;
  aMessage.adresse = {};
  aMessage.corps.clear();
  aMessage.erreur.clear();
  // A reason already given by DecoderMessage is kept, being more precise. The queue is emptied
  // because nothing tells where a next frame would begin.
  auto malforme = [&](const char* aRaison) {
    if (aMessage.erreur.empty()) aMessage.erreur = aRaison;
    aFile.Vider();
    return TypeResultatLecture::Malforme;
  };
  auto incomplet = [&] {
    aFile.AnnulerLecture();
    return TypeResultatLecture::Incomplet;
  };

  aFile.DebuterLecture();
  uint8_t tete[TailleEntetePaquet];
  if (const uint8_t* t = aFile.Contigu(TailleEntetePaquet)) {
    // The usual case: the whole frame header in one delivery.
    std::memcpy(tete, t, TailleEntetePaquet);
    if (tete[0] != VersionPaquet) return malforme("version");
    if (tete[1] > 2) return malforme("mode");
    aFile.Passer(TailleEntetePaquet);
  } else {
    // Read piece by piece, so a wrong version or mode is refused at once without waiting for the
    // rest of the header.
    if (!aFile.Lire(tete, 1)) return incomplet();
    if (tete[0] != VersionPaquet) return malforme("version");
    if (!aFile.Lire(tete + 1, 1)) return incomplet();
    if (tete[1] > 2) return malforme("mode");
    if (!aFile.Lire(tete + 2, 4)) return incomplet();
  }
  const uint8_t mode = tete[1];
  const int32_t longueur = static_cast<int32_t>(LireUInt32LE(tete + 2));
  if (longueur < 0 || uint32_t(longueur) > TailleMaxPaquet)
    return malforme(
        "Taille erron\xE9"
        "e !");
  // Refused on its header: nothing of it is kept.
  if (uint32_t(longueur) > plafondTrame) {
    // Marks a length that is legal in itself but above this codec's current cap. LireTrame does
    // not clear it.
    trameTropLongue = true;
    return malforme(
        "Taille erron\xE9"
        "e !");
  }
  if (aFile.Disponible() < uint32_t(longueur)) return incomplet();
  // The frame's data is read in place when one delivery holds it all.
  const uint8_t* donnees = aFile.Contigu(uint32_t(longueur));
  if (donnees) {
    aFile.Passer(uint32_t(longueur));
  } else {
    trame.resize(size_t(longueur));
    aFile.Lire(trame.data(), uint32_t(longueur));
    donnees = trame.data();
  }

  if (mode != 2) {
    const bool lu = DecoderMessage(donnees, uint32_t(longueur), aMessage);
    // Only after decoding, because donnees may point into the queue itself.
    aFile.ValiderLecture();
    if (!lu) return malforme("message");
    return TypeResultatLecture::Message;
  }
  // Enciphered frames are only taken on a connection that deciphers.
  const bool dechiffre =
      aReception.mode == 2 && ChiffreurDe(aReception).Dechiffrer(aReception.cle, donnees, uint32_t(longueur), clair);
  aFile.ValiderLecture();
  // Only this frame is dropped; the frames queued behind it remain, unlike after malforme.
  if (!dechiffre) return TypeResultatLecture::Ignore;
  // The plain text is a whole mode-1 frame.
  if (clair.size() < TailleEntetePaquet) return malforme("trame int\xE9rieure trop courte");
  const int32_t interieur = static_cast<int32_t>(LireUInt32LE(clair.data() + 2));
  // Mode 2 is refused inside, so enciphered frames cannot nest. The inner length may be shorter
  // than the plain text; what follows it is ignored.
  if (clair[0] != VersionPaquet || clair[1] > 1 || interieur < 0 ||
      size_t(interieur) > clair.size() - TailleEntetePaquet)
    return malforme("trame int\xE9rieure");
  if (!DecoderMessage(clair.data() + TailleEntetePaquet, uint32_t(interieur), aMessage)) return malforme("message");
  return TypeResultatLecture::Message;
}
