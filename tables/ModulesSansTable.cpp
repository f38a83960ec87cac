/*
 * Holds two process-wide settings, two hooks that do nothing, and one server order registered
 * along with its unit.
 */
#include "tables/ModulesSansTable.h"

#include "link/OrdresServeur.h"
#include "platform/Unites.h"

ShortString<30> ColonneListeClasses("ColClasseNom");
uint8_t FiltreAbsencesParDates = 0;

void NotifierFermetureBase() {}

void NotifierFinEcritureBase() {}

bool ExecuterOrdrePublicationAutreSite(uint32_t aCode, uint32_t, const uint8_t*, uint32_t)
{
  // The code alone decides the answer; value, parameter and size are ignored.
  return aCode == CodePublicationAutreSite;
}

namespace ModulesSansTable_detail {
constexpr TOrdreServeur OrdresPublicationAutreSite[] = {
    {CodePublicationAutreSite, 0, &ExecuterOrdrePublicationAutreSite},
};
}  // namespace ModulesSansTable_detail

void EnregistrerUniteModulesSansTable()
{
  EnregistrerUnite("ModulesSansTable", [] {
    // The table has static storage, so its entries outlive this callback.
    EnregistrerOrdresServeur(CodePublicationAutreSite, ModulesSansTable_detail::OrdresPublicationAutreSite);
  }, nullptr);
}
