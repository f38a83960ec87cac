/*
 * Fetches a pupil's photo through a replaceable request function and tells a failed request from a
 * pupil without a photo. LirePhotoEleve turns the record number into an ident, sends the request
 * and copies the answer to a stream; the other two readers build on its code and the stream's size
 * together, since an empty stream alone may mean either case.
 */
#include "tables/grille/PhotoEleve.h"

#include "link/CodeTraitement.h"
#include "link/VclClient.h"
#include "store/Xi.h"
#include "tables/personnes/Eleves.h"

namespace PhotoEleve_detail {
uint8_t LireParDefaut(uint32_t aCode, uint32_t aValeur, bool aAttente, std::vector<uint8_t>& aReponse) {
  return RequeteAuServeurReponseAllouee(aCode, aValeur, 0, nullptr, aAttente, aReponse);
}
TypeRequetePhoto& Requete() {
  // Built on first use, so it is ready even for a caller that runs during static initialisation.
  static TypeRequetePhoto r{&LireParDefaut};
  return r;
}
}  // namespace PhotoEleve_detail

TypeRequetePhoto& RequetePhoto() { return PhotoEleve_detail::Requete(); }
void ReinitialiserRequetePhoto() { PhotoEleve_detail::Requete() = {&PhotoEleve_detail::LireParDefaut}; }

uint8_t LirePhotoEleve(uint32_t aEleve, TStream* aFlux, bool aAttente) {
  EmpilerCommande(CM_LIRE_PHOTO_ELEVE);
  uint32_t lIdent = 0;
  if (UniteEleve.Existe()) {
    // Finding the ident moves the pupil table, so the caller's current record is put back straight
    // afterwards.
    XiSauverPosition(UniteEleve.Handle());
    if (UniteEleve.AllerA(aEleve)) lIdent = UniteEleve.Ident();
    XiRestaurerPosition(UniteEleve.Handle());
  }
  uint8_t lCode = 0;
  std::vector<uint8_t> lReponse;
  // Ident 0 (no table or no such record) sends no request and leaves the code at 0, which is
  // failure.
  if (lIdent != 0) {
    auto lLire = RequetePhoto().Lire ? RequetePhoto().Lire : &PhotoEleve_detail::LireParDefaut;
    lCode = lLire(CM_LIRE_PHOTO_ELEVE, lIdent, aAttente, lReponse);
    // An answer larger than any photo is refused, not stored.
    if (lReponse.size() > TaillePhotoMaximale) {
      lCode = 0;
      lReponse.clear();
    }
    // Bytes that came with a failure code are dropped, so they never reach the stream.
    if (lCode == 0) lReponse.clear();
  }
  if (aFlux) {
    // The stream holds the answer only: no bytes of an earlier content after it.
    aFlux->SetSize(0);
    aFlux->SetPosition(0);
    if (!lReponse.empty()) aFlux->WriteBuffer(lReponse.data(), static_cast<int32_t>(lReponse.size()));
  }
  DepilerCommande();
  return lCode;
}

std::unique_ptr<TJPEGImage> PhotoEleveJPEG(uint32_t aEleve) {
  TMemoryStream lFlux;
  if (LirePhotoEleve(aEleve, &lFlux, true) == 0 || lFlux.Size() == 0) return nullptr;
  // Writing left the position at the end; decoding has to start at the first byte.
  lFlux.SetPosition(0);
  auto lImage = std::make_unique<TJPEGImage>();
  if (!lImage->LoadFromStream(lFlux)) return nullptr;
  return lImage;
}

bool EleveCourantSansPhoto() {
  if (!UniteEleve.Existe()) return false;
  const uint32_t lEleve = XiNumeroCourant(UniteEleve.Handle());
  if (lEleve == 0) return false;
  TMemoryStream lFlux;
  // The code must be tested too: a failed request also leaves the stream empty.
  return LirePhotoEleve(lEleve, &lFlux, true) != 0 && lFlux.Size() == 0;
}
