#include "tables/Correspondances.h"

#include <map>
#include <utility>

bool IntegrationEnCours = false;
int32_t IdentEtenduConnexion = 0;

namespace Correspondances_detail {
std::map<std::pair<int32_t, uint32_t>, uint32_t>& Table()
{
  static std::map<std::pair<int32_t, uint32_t>, uint32_t> t;
  return t;
}
}  // namespace Correspondances_detail

bool TraduireIdentifiant(int32_t aTable, uint32_t& aIdent)
{
  const auto& t = Correspondances_detail::Table();
  const auto i = t.find({aTable, aIdent});
  if (i == t.end()) return false;
  aIdent = i->second;
  return true;
}

void AjouterCorrespondance(int32_t aTable, uint32_t aIdentLu, uint32_t aIdentBase)
{
  Correspondances_detail::Table()[{aTable, aIdentLu}] = aIdentBase;
}

void ViderCorrespondances() { Correspondances_detail::Table().clear(); }
