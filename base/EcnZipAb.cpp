#include "base/EcnZipAb.h"

#include <zip.h>

#include <filesystem>

std::function<void(double aFraction)> ProgressionZip;

namespace EcnZipAb_detail {
void Progression(zip_t*, double aFraction, void*) {
  if (ProgressionZip) ProgressionZip(aFraction);
}

std::string ErreurZip(zip_t* z) { return z ? zip_strerror(z) : "zip"; }
}  // namespace EcnZipAb_detail

std::string CompacterFichier(std::string& aZip, const std::string& aSource) {
  namespace fs = std::filesystem;
  aZip = fs::path(aSource).replace_extension(".zip").string();
  std::error_code ec;
  fs::remove(aZip, ec);
  int lErreur = 0;
  zip_t* z = zip_open(aZip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &lErreur);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, lErreur);
    const std::string lTexte = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw EZipErreur(aZip + ": " + lTexte);
  }
  zip_register_progress_callback_with_state(z, 0.05, &EcnZipAb_detail::Progression, nullptr, nullptr);
  zip_source_t* s = zip_source_file(z, aSource.c_str(), 0, -1);
  if (!s) {
    const std::string lTexte = EcnZipAb_detail::ErreurZip(z);
    zip_discard(z);
    throw EZipErreur(aSource + ": " + lTexte);
  }
  const std::string lNom = fs::path(aSource).filename().string();
  const zip_int64_t i = zip_file_add(z, lNom.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
  if (i < 0) {
    zip_source_free(s);
    const std::string lTexte = EcnZipAb_detail::ErreurZip(z);
    zip_discard(z);
    throw EZipErreur(aZip + ": " + lTexte);
  }
  zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
  if (zip_close(z) != 0) {
    const std::string lTexte = EcnZipAb_detail::ErreurZip(z);
    zip_discard(z);
    throw EZipErreur(aZip + ": " + lTexte);
  }
  return aZip;
}
