/*
 * Decodes JPEG bytes into a top-down RGB buffer with libjpeg and encodes that buffer back to JPEG.
 * A stream is first read whole into memory, then decoded from there. Fatal libjpeg errors jump
 * back into the running method through a setjmp point, so each method arms that point before its
 * first library call that can fail. A load clears the object first and stores size and pixels only
 * after the last check, so a refused picture stays empty.
 */
#include "platform/ImageJPEG.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace ImageJPEG_detail {
// libjpeg reports fatal errors through error_exit, which must not return:
// jump back to the caller instead of the library's exit().
struct TGestionnaireErreur {
  // Must stay the first member: SortieErreur casts the jpeg_error_mgr pointer held by libjpeg back
  // to the whole structure.
  jpeg_error_mgr Base;
  std::jmp_buf Retour;
  char Message[JMSG_LENGTH_MAX];
};

void SortieErreur(j_common_ptr aInfo) {
  auto* g = reinterpret_cast<TGestionnaireErreur*>(aInfo->err);
  (*aInfo->err->format_message)(aInfo, g->Message);
  std::longjmp(g->Retour, 1);
}
// Silences output only; libjpeg's default emit_message still counts warnings in num_warnings,
// which Charger tests at the end.
void SansMessage(j_common_ptr) {}
}  // namespace ImageJPEG_detail

bool TJPEGImage::LoadFromStream(TStream& aFlux) {
  const int64_t lReste = aFlux.Size() - aFlux.Position();
  if (lReste <= 0 || lReste > INT32_MAX) {
    *this = {};
    FErreur = "JPEG: flux vide";
    return false;
  }
  std::vector<uint8_t> l(static_cast<size_t>(lReste));
  if (aFlux.Read(l.data(), static_cast<int32_t>(lReste)) != lReste) {
    *this = {};
    FErreur = "JPEG: lecture incomplète";
    return false;
  }
  return Charger(l.data(), l.size());
}

bool TJPEGImage::Charger(const uint8_t* aDonnees, size_t aTaille) {
  using namespace ImageJPEG_detail;
  *this = {};
  // The upper bound keeps the cast to unsigned long below exact even where that type has 32 bits.
  if (!aDonnees || aTaille < 4 || aTaille > UINT32_MAX) {
    FErreur = "JPEG: données trop courtes";
    return false;
  }
  jpeg_decompress_struct lInfo{};
  TGestionnaireErreur lErreur{};
  // jpeg_std_error fills in every default handler, so the two replacements must come after it.
  lInfo.err = jpeg_std_error(&lErreur.Base);
  lErreur.Base.error_exit = &SortieErreur;
  lErreur.Base.output_message = &SansMessage;
  std::vector<uint8_t> lPixels;
  int32_t lLargeur = 0, lHauteur = 0;
  if (setjmp(lErreur.Retour)) {
    // lInfo starts zeroed, so destroying it is valid even if the error came from
    // jpeg_create_decompress.
    jpeg_destroy_decompress(&lInfo);
    FErreur = std::string("JPEG: ") + lErreur.Message;
    return false;
  }
  jpeg_create_decompress(&lInfo);
  jpeg_mem_src(&lInfo, aDonnees, static_cast<unsigned long>(aTaille));
  // The dimensions are checked before any pixel memory is reserved; at 8192 x 8192 the buffer
  // takes 201,326,592 bytes.
  if (jpeg_read_header(&lInfo, TRUE) != JPEG_HEADER_OK || lInfo.image_width == 0 || lInfo.image_height == 0 ||
      lInfo.image_width > DimensionMaximale || lInfo.image_height > DimensionMaximale) {
    jpeg_destroy_decompress(&lInfo);
    FErreur = "JPEG: en-tête invalide";
    return false;
  }
  // Set between reading the header, which chooses a default, and starting the decoder, which fixes
  // the conversion. Greyscale pictures thus also come out as three bytes a pixel.
  lInfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&lInfo);
  lLargeur = static_cast<int32_t>(lInfo.output_width);
  lHauteur = static_cast<int32_t>(lInfo.output_height);
  if (lInfo.output_components != 3) {
    jpeg_destroy_decompress(&lInfo);
    FErreur = "JPEG: composantes inattendues";
    return false;
  }
  lPixels.resize(static_cast<size_t>(lLargeur) * static_cast<size_t>(lHauteur) * 3);
  // Each read advances output_scanline, which also places the row: at width 100, row 2 starts at
  // byte 600.
  while (lInfo.output_scanline < lInfo.output_height) {
    JSAMPROW lLigne = lPixels.data() + static_cast<size_t>(lInfo.output_scanline) * static_cast<size_t>(lLargeur) * 3;
    jpeg_read_scanlines(&lInfo, &lLigne, 1);
  }
  jpeg_finish_decompress(&lInfo);
  jpeg_destroy_decompress(&lInfo);
  // A stream cut short is decoded with warnings (grey rows): refuse it.
  if (lErreur.Base.num_warnings != 0) {
    FErreur = "JPEG: flux tronqué";
    return false;
  }
  FLargeur = lLargeur;
  FHauteur = lHauteur;
  FRGB = std::move(lPixels);
  return true;
}

std::vector<uint8_t> TJPEGImage::Encoder(int aQualite) const {
  using namespace ImageJPEG_detail;
  if (Vide()) return {};
  jpeg_compress_struct lInfo{};
  TGestionnaireErreur lErreur{};
  lInfo.err = jpeg_std_error(&lErreur.Base);
  lErreur.Base.error_exit = &SortieErreur;
  unsigned char* lSortie = nullptr;
  unsigned long lTaille = 0;
  if (setjmp(lErreur.Retour)) {
    jpeg_destroy_compress(&lInfo);
    std::free(lSortie);
    return {};
  }
  jpeg_create_compress(&lInfo);
  // libjpeg allocates the output buffer with malloc and leaves it to the caller, hence the copy
  // into r and the free at the end.
  jpeg_mem_dest(&lInfo, &lSortie, &lTaille);
  lInfo.image_width = static_cast<JDIMENSION>(FLargeur);
  lInfo.image_height = static_cast<JDIMENSION>(FHauteur);
  lInfo.input_components = 3;
  lInfo.in_color_space = JCS_RGB;
  // Needs in_color_space already set, and resets the parameters, so the quality comes after it.
  jpeg_set_defaults(&lInfo);
  jpeg_set_quality(&lInfo, aQualite, TRUE);
  jpeg_start_compress(&lInfo, TRUE);
  while (lInfo.next_scanline < lInfo.image_height) {
    JSAMPROW lLigne = const_cast<uint8_t*>(FRGB.data()) + static_cast<size_t>(lInfo.next_scanline) * FLargeur * 3;
    jpeg_write_scanlines(&lInfo, &lLigne, 1);
  }
  jpeg_finish_compress(&lInfo);
  std::vector<uint8_t> r(lSortie, lSortie + lTaille);
  jpeg_destroy_compress(&lInfo);
  std::free(lSortie);
  return r;
}

uint32_t TJPEGImage::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FLargeur || y >= FHauteur) return 0;
  // At width 10, pixel (2, 1) starts at byte (10 + 2) * 3 = 36. Red ends up in the high byte, the
  // reverse of TColor.
  const uint8_t* p = FRGB.data() + (static_cast<size_t>(y) * FLargeur + x) * 3;
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void TJPEGImage::DefinirPixels(int32_t aLargeur, int32_t aHauteur, std::vector<uint8_t> aRGB) {
  *this = {};
  // The buffer must match the dimensions exactly (2 x 2 needs 12 bytes); otherwise the picture
  // stays empty.
  if (aLargeur <= 0 || aHauteur <= 0 || aRGB.size() != static_cast<size_t>(aLargeur) * aHauteur * 3) return;
  FLargeur = aLargeur;
  FHauteur = aHauteur;
  FRGB = std::move(aRGB);
}
