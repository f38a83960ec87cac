/*
 * Holds one process-wide map from (table number, ident read) to this base's ident, behind a
 * pointer that is null until creation and after release; lookups and additions test it first.
 */
#include "tables/Correspondances.h"

#include <map>
#include <memory>
#include <utility>

bool IntegrationEnCours = false;
int32_t IdentEtenduConnexion = 0;

namespace Correspondances_detail {
using TTable = std::map<std::pair<int32_t, uint32_t>, uint32_t>;
std::unique_ptr<TTable>& Table() {
  static std::unique_ptr<TTable> t;
  return t;
}
}  // namespace Correspondances_detail

// Calling this again discards the pairs already recorded, as a new empty map replaces the old.
void CreerTableCorrespondances() {
  Correspondances_detail::Table() = std::make_unique<Correspondances_detail::TTable>();
}

void LibererTableCorrespondances() { Correspondances_detail::Table().reset(); }

bool TableCorrespondancesExiste() { return Correspondances_detail::Table() != nullptr; }

bool TraduireIdentifiant(int32_t aTable, uint32_t& aIdent) {
  const auto& t = Correspondances_detail::Table();
  if (!t) return false;
  const auto i = t->find({aTable, aIdent});
  // On a miss aIdent still holds the ident read.
  if (i == t->end()) return false;
  aIdent = i->second;
  return true;
}

bool AjouterCorrespondance(int32_t aTable, uint32_t aIdentLu, uint32_t aIdentBase) {
  auto& t = Correspondances_detail::Table();
  if (!t) return false;
  return t->emplace(std::make_pair(aTable, aIdentLu), aIdentBase).second;
}

// The emptied map stays in place, so additions still succeed, unlike after
// LibererTableCorrespondances.
void ViderCorrespondances() {
  if (auto& t = Correspondances_detail::Table()) t->clear();
}
