// Letter streams as the server returns them (a header in any stored layout,
// a trailing block, then RTF): any bytes must load or be refused, never read
// past the answer; a loaded letter must write back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "documents/courriers/Courrier.h"
#include "documents/courriers/MetafichiersRTF.h"
#include "platform/Forms.h"

// A letter's view lays itself out with the GUI's fonts, and draws its metafiles, as in a
// program that prints (its print unit sets the same drawing).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  AssurerApplicationGraphique();
  ImagesRTF::DessinMetafichier = &ImagesRTF::DessinerMetafichier;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  TZelCourrier c(nullptr, true);
  const std::vector<uint8_t> lFlux(aDonnees, aDonnees + aTaille);
  if (c.ChargerFlux(lFlux)) (void)c.EnregistrementCourrier("x");
  return 0;
}
