// The framework's part of the reset after every test (see
// platform/testsupport/EtatEssai.h): the singletons a test made on first use
// (default tracer, HTML entities, application instance) are finalised, as the
// program finalises them at exit, so the next test finds none.
#include "core/ClasseFinalisable.h"
#include "platform/testsupport/EtatEssai.h"

namespace EtatCore_detail {
[[maybe_unused]] const bool Enregistre = [] {
  AjouterRemiseEssai([] { FinaliserClasses(); });
  return true;
}();
}  // namespace EtatCore_detail
