/*
 * Instantiates the UTF-16 string container. Copying and comparing work on the full text; only the
 * trace goes through VersCp1252 and can lose characters.
 */
#include "core/ArrayOfWideString.h"

#include "core/ArrayOfImpl.h"
#include "core/Collation.h"
#include "platform/Cp1252.h"

template class TArrayOf<std::u16string, TMethodesWideString>;
VESTRAL_CLASSE_IMPL(TArrayOfWideString, TCustomArrayOf)

namespace ArrayOfWideString_detail {

// In the system code page; characters it lacks become '?'.
std::string VersCp1252(const std::u16string& aTexte)
{
  std::string r;
  r.reserve(aTexte.size());
  for (char16_t c : aTexte) {
    unsigned char o;
    // One byte is added per UTF-16 unit, so the reserved size is exact. The converted byte is read
    // only when the conversion succeeds, as it has no initial value.
    r += UnicodeVersCp1252(c, o) ? char(o) : '?';
  }
  return r;
}

}  // namespace ArrayOfWideString_detail

void TMethodesWideString::Copier(std::u16string const& aValeur, std::u16string& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesWideString::Comparer(std::u16string const& a, std::u16string const& b, int32_t aMode, int32_t)
{
  return int8_t(ComparerMotsLocale(std::u16string_view(a), std::u16string_view(b), true));
}

std::string TMethodesWideString::Tracer(std::u16string const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "WideString", "Valeur", ArrayOfWideString_detail::VersCp1252(aValeur));
}
