// JPEG picture of the picture layer: decoded with libjpeg (IJG API) into
// 8-bit RGB rows, and encoded back. Loading never ends the process: a stream
// that is not a JPEG picture, a truncated one or one whose dimensions exceed
// the limits leaves the picture empty and answers false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Streams.h"

class TJPEGImage {
 public:
  static constexpr int32_t DimensionMaximale = 8192;

  // From the stream's current position to its end.
  bool LoadFromStream(TStream& aFlux);
  bool Charger(const uint8_t* aDonnees, size_t aTaille);
  // JPEG bytes of the picture (quality 0..100); empty when the picture is empty.
  std::vector<uint8_t> Encoder(int aQualite = 90) const;

  bool Vide() const { return FLargeur == 0; }
  int32_t Width() const { return FLargeur; }
  int32_t Height() const { return FHauteur; }
  // RGB of a pixel (0x00RRGGBB); 0 outside the picture.
  uint32_t Pixel(int32_t x, int32_t y) const;
  void DefinirPixels(int32_t aLargeur, int32_t aHauteur, std::vector<uint8_t> aRGB);
  const std::string& Erreur() const { return FErreur; }

 private:
  int32_t FLargeur = 0, FHauteur = 0;
  std::vector<uint8_t> FRGB;  // 3 bytes a pixel, rows top first
  std::string FErreur;
};
