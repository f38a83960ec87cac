// Pupil photos: they stay with the server; one request (value = the pupil's
// ident, no request bytes) brings a JPEG stream back, an empty answer meaning
// that the pupil has no photo. Answers above TaillePhotoMaximale are refused
// (no photo), and bytes that do not decode give no picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ImageJPEG.h"
#include "platform/Streams.h"

constexpr uint32_t TaillePhotoMaximale = 4u * 1024 * 1024;

// The road of the request (the process-wide client link by default).
struct TypeRequetePhoto {
  uint8_t (*Lire)(uint32_t aCode, uint32_t aValeur, bool aAttente, std::vector<uint8_t>& aReponse);
};
TypeRequetePhoto& RequetePhoto();
void ReinitialiserRequetePhoto();

// aEleve: record number in the pupil table. The answer code (low byte non-zero
// on success); the photo's bytes go into aFlux from position 0 when one is given.
uint8_t LirePhotoEleve(uint32_t aEleve, TStream* aFlux, bool aAttente);
// The pupil's photo, or null when the request fails, the pupil has none or it does not decode.
std::unique_ptr<TJPEGImage> PhotoEleveJPEG(uint32_t aEleve);
// True when the request for the current pupil succeeds and brings no bytes.
bool EleveCourantSansPhoto();
