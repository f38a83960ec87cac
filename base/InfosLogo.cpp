/*
 * Keeps the 624-byte letter heading of the current base and one logo picture shared by the whole
 * process. Both setters either send the change over the link or store it here and mark the base
 * modified. Pushed orders go through ExecuterOrdreInfosLogo, which calls the setters with aLocal
 * true. EcrireLogo puts the picture into a stream behind its size.
 */
#include "base/InfosLogo.h"

#include <cstring>

#include "base/RegistreTables.h"
#include "link/CodeTraitement.h"
#include "link/NetXi.h"
#include "link/OrdresServeur.h"
#include "platform/Unites.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"

namespace InfosLogo_detail {
// Created on first use and alive until the process ends; the other functions reach the picture
// through here.
std::vector<uint8_t>& Logo()
{
  static std::vector<uint8_t> lLogo;
  return lLogo;
}

// No bytes means no logo. Otherwise only the "BM" signature and a length of at least 14, the BMP
// file header, are checked, not the content.
bool ImageValide(const std::vector<uint8_t>& aOctets)
{
  return aOctets.empty() || (aOctets.size() >= 14 && aOctets[0] == 'B' && aOctets[1] == 'M');
}

// Pops the command on every way out, which the setters need because they return early.
struct TCommande {
  explicit TCommande(CodeTraitement aCode) { EmpilerCommande(aCode); }
  ~TCommande() { DepilerCommande(); }
};
}  // namespace InfosLogo_detail

// Refers to the live bytes, so a later change or EffacerLogo alters what the caller sees.
const std::vector<uint8_t>& ImageLogo() { return InfosLogo_detail::Logo(); }

// Clears directly: no order is sent and the base is not marked.
void EffacerLogo() { InfosLogo_detail::Logo().clear(); }

// aInfos must point to 624 readable bytes; the array size in the signature is not enforced by the
// language.
bool ModifierInfosLogo(const uint8_t aInfos[624], bool aLocal)
{
  InfosLogo_detail::TCommande lCommande(CM_MODIFIER_INFOSLOGO);
  if (!aLocal && LienEstHorsModeExclusif()) return LienRequete(CM_MODIFIER_INFOSLOGO, 0, TailleInfosLogo, aInfos, false) != 0;
  DebuterModificationLocale(true, true);
  std::memcpy(Parametres().InfosLogo.data(), aInfos, TailleInfosLogo);
  MarquerBaseModifiee();
  TerminerModificationLocale(nullptr);
  return true;
}

bool ChangerBitmapLogo(TStream& aFlux, bool aLocal)
{
  InfosLogo_detail::TCommande lCommande(CM_CHANGER_BITMAP_LOGO);
  const int64_t lTaille = aFlux.Size();
  // The stream's read takes a 32-bit count, so a larger size is rejected before allocating.
  if (lTaille < 0 || lTaille > INT32_MAX) return false;
  std::vector<uint8_t> lOctets(static_cast<size_t>(lTaille));
  // The whole stream counts, wherever its position was.
  aFlux.Seek(0, 0);
  if (lTaille > 0 && aFlux.Read(lOctets.data(), static_cast<int32_t>(lTaille)) != lTaille) return false;
  if (!aLocal && LienEstHorsModeExclusif())
    return LienRequete(CM_CHANGER_BITMAP_LOGO, 0, static_cast<uint32_t>(lOctets.size()), lOctets.data(), true) != 0;
  // Checked before the modification begins, so a refusal keeps the old logo and leaves no mark.
  if (!InfosLogo_detail::ImageValide(lOctets)) return false;
  DebuterModificationLocale(true, true);
  InfosLogo_detail::Logo() = std::move(lOctets);
  MarquerBaseModifiee();
  TerminerModificationLocale(nullptr);
  return true;
}

int32_t TailleLogo() { return ModeFichierProfesseur ? 0 : static_cast<int32_t>(InfosLogo_detail::Logo().size()); }

// Writes a 4-byte size, then the bytes: a 62-byte picture starts with 3e 00 00 00. With no logo,
// or in teacher-file mode, four zero bytes are all that is written.
void EcrireLogo(TStream& aFlux)
{
  const int32_t S = TailleLogo();
  uint8_t lTaille[4];
  std::memcpy(lTaille, &S, 4);
  aFlux.WriteBuffer(lTaille, 4);
  if (S != 0) aFlux.WriteBuffer(InfosLogo_detail::Logo().data(), S);
}

bool ExecuterOrdreInfosLogo(uint32_t aCode, uint32_t, uint32_t aTaille, const void* aDonnees)
{
  switch (aCode) {
    case CM_MODIFIER_INFOSLOGO:
      if (!aDonnees || aTaille < TailleInfosLogo) return false;
      ModifierInfosLogo(static_cast<const uint8_t*>(aDonnees), true);
      return true;
    case CM_CHANGER_BITMAP_LOGO: {
      const auto* d = static_cast<const uint8_t*>(aDonnees);
      // Tested here as well so that the refusal carries a reason; the setter's result is not used.
      if (aTaille > 0 && d && !InfosLogo_detail::ImageValide(std::vector<uint8_t>(d, d + aTaille)))
        return RefuserOrdre("LienOrdreImageInvalide");
      TMemoryStream lFlux;
      // An empty order leaves the stream empty, which removes the logo.
      if (aTaille > 0 && aDonnees) lFlux.WriteBuffer(aDonnees, static_cast<int32_t>(aTaille));
      ChangerBitmapLogo(lFlux, true);
      return true;
    }
    default:
      return false;
  }
}

// Same handler with the last two arguments swapped and a value of 0.
bool ExecuterOrdreInfosLogo(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
{
  return ExecuterOrdreInfosLogo(aCode, 0, aTaille, aDonnees);
}

namespace InfosLogo_detail {
bool Ordre(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille)
{
  return ExecuterOrdreInfosLogo(aCode, aValeur, aTaille, aParametre);
}
// The picture may be empty (the logo is removed).
constexpr TOrdreServeur Ordres[] = {
    {CM_MODIFIER_INFOSLOGO, TailleInfosLogo, &Ordre},
    {CM_CHANGER_BITMAP_LOGO, 0, &Ordre},
};
}  // namespace InfosLogo_detail

void EnregistrerUniteInfosLogo()
{
  EnregistrerUnite("InfosLogo", [] { EnregistrerOrdresServeur(0x03, InfosLogo_detail::Ordres); }, nullptr);
}
