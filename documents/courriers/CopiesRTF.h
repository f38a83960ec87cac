// Block copies of a letter's bytes, for the merge's repeated blocks (a
// paragraph block per absence, a table row per absence). TFluxRTF's Copie,
// RemplacerParCopies, LigneDeTable, CopieLigne and RemplacerLigneParCopies
// (declared with the class, FluxRTF.h) are defined in this unit: a copy is a
// group of its own whose braces pair up, and a range replaced by copies keeps
// the braces and formatting words of the groups around it, so that the bytes
// after it read as before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "documents/courriers/FluxRTF.h"

namespace TexteRiche_detail {
// Bytes [d, f) with characters [aPremier, aFin) as a group of their own:
// closing braces of groups opened before the range are dropped, groups left
// open are closed; aSuite is written before the group's end.
TFluxRTF CopieOctets(const TFluxRTF& aFlux, size_t d, size_t f, int aPremier, int aFin, std::string_view aSuite);
// The braces and formatting words of bytes [d, f) that belong to groups
// around the range (with aMots; only the braces without).
std::string Squelette(std::string_view s, size_t d, size_t f, bool aMots);
}  // namespace TexteRiche_detail
