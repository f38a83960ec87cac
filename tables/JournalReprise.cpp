#include "tables/JournalReprise.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tables/ModeleTable.h"

void TJournalReprise::Noter(std::function<bool()> aDefaire) { FEtapes.push_back(std::move(aDefaire)); }

void TJournalReprise::NoterCreation(TUniteTable& aTable, CodeTraitement aCodeSuppression) {
  const uint32_t lIdent = aTable.Ident();
  if (lIdent == 0) return;
  TUniteTable* t = &aTable;
  Noter([this, t, lIdent, aCodeSuppression] { return Retrouver(*t, lIdent) && t->Supprimer(aCodeSuppression); });
}

namespace JournalReprise_detail {
// The stored current record of aTable (empty when none).
std::vector<uint8_t> Stocke(TUniteTable& aTable) {
  uint8_t* e = aTable.Enregistrement();
  const uint32_t lNumero = aTable.NumeroCourant();
  if (!e || lNumero == 0) return {};
  // The stored record, not the buffer a caller may have edited, which is put back as it was.
  const uint32_t lTaille = aTable.Description().TailleMemoire;
  const std::vector<uint8_t> lTampon(e, e + lTaille);
  std::vector<uint8_t> lAvant;
  if (aTable.AllerA(lNumero)) lAvant.assign(e, e + lTaille);
  std::memcpy(e, lTampon.data(), lTaille);
  return lAvant;
}
}  // namespace JournalReprise_detail

void TJournalReprise::NoterAvantModification(TUniteTable& aTable, CodeTraitement aCodeModification) {
  const std::vector<uint8_t> lAvant = JournalReprise_detail::Stocke(aTable);
  if (lAvant.empty()) return;
  const uint32_t lIdent = aTable.Ident();
  TUniteTable* t = &aTable;
  Noter([this, t, lIdent, aCodeModification, lAvant] { return Remettre(*t, lIdent, aCodeModification, lAvant); });
}

bool TJournalReprise::Modification(TUniteTable& aTable, CodeTraitement aCodeModification,
                                   const std::function<bool()>& aEtape) {
  const std::vector<uint8_t> lAvant = JournalReprise_detail::Stocke(aTable);
  const uint32_t lIdent = aTable.Ident();
  if (!aEtape()) return false;
  if (lAvant.empty()) return true;
  TUniteTable* t = &aTable;
  Noter([this, t, lIdent, aCodeModification, lAvant] { return Remettre(*t, lIdent, aCodeModification, lAvant); });
  return true;
}

bool TJournalReprise::Remettre(TUniteTable& aTable, uint32_t aIdent, CodeTraitement aCodeModification,
                               const std::vector<uint8_t>& aAvant) const {
  if (!Retrouver(aTable, aIdent)) return false;
  // A record the refused step left as it was is not written again: a whole
  // modify would drop its links to records gone since.
  if (JournalReprise_detail::Stocke(aTable) == aAvant) return true;
  return aTable.Modifier(aCodeModification, aAvant.data());
}

bool TJournalReprise::Refus(const char* aCle) {
  if (FCleRefus.empty() && aCle) FCleRefus = aCle;
  return false;
}

void TJournalReprise::SupprimerALaFin(TUniteTable& aTable, uint32_t aIdent, CodeTraitement aCodeSuppression,
                                      const char* aCleRefus, TRemise aRemise) {
  if (aIdent != 0 && !ASupprimer(aTable, aIdent))
    FSuppressions.push_back({&aTable, aIdent, aCodeSuppression, aCleRefus, std::move(aRemise)});
}

bool TJournalReprise::ASupprimer(const TUniteTable& aTable, uint32_t aIdent) const {
  for (const TSuppression& d : FSuppressions)
    if (d.Table == &aTable && d.Ident == aIdent) return true;
  return false;
}

bool TJournalReprise::Retrouver(TUniteTable& aTable, uint32_t aIdent) const {
  // Each record is put back once at most: the chain ends.
  for (size_t i = 0; i <= FRemis.size(); ++i) {
    const auto r = FRemis.find({&aTable, aIdent});
    if (r == FRemis.end()) break;
    aIdent = r->second;
  }
  return aTable.Trouver(aIdent);
}

bool TJournalReprise::SupprimerUne(const TSuppression& d) {
  d.Table->EmpilerPosition();
  // One already gone is done.
  const bool lPresent = d.Table->Trouver(d.Ident);
  std::function<bool(uint32_t&)> lRemise = lPresent && d.Remise ? d.Remise() : nullptr;
  const bool lFait = !lPresent || d.Table->Supprimer(d.Code);
  d.Table->DepilerPosition();
  if (!lFait) return Refus(d.CleRefus);
  // A later step refused puts this one back with the change's other steps.
  if (lPresent && lRemise)
    Noter([this, d, lRemise = std::move(lRemise)] {
      uint32_t lIdent = 0;
      const bool r = lRemise(lIdent);
      if (lIdent != 0) FRemis[{d.Table, d.Ident}] = lIdent;
      return r && lIdent != 0;
    });
  return true;
}

bool TJournalReprise::Supprimer(TUniteTable& aTable, uint32_t aIdent, CodeTraitement aCodeSuppression,
                                const char* aCleRefus, TRemise aRemise) {
  return aIdent == 0 || SupprimerUne({&aTable, aIdent, aCodeSuppression, aCleRefus, std::move(aRemise)});
}

bool TJournalReprise::Terminer() {
  std::vector<TSuppression> lSuppressions;
  lSuppressions.swap(FSuppressions);
  for (const TSuppression& d : lSuppressions)
    if (!SupprimerUne(d)) return false;
  FEtapes.clear();
  return true;
}

bool TJournalReprise::Defaire() {
  FSuppressions.clear();
  bool r = true;
  std::vector<std::function<bool()>> lEtapes;
  lEtapes.swap(FEtapes);
  std::vector<TUniteTable*> lTables;
  for (TUniteTable* u : UnitesTables())
    if (u->Existe()) {
      u->EmpilerPosition();
      lTables.push_back(u);
    }
  // The steps before a refused one stay made: undone past it, the records
  // would read as no state the change passed through (a place held twice).
  for (auto i = lEtapes.rbegin(); r && i != lEtapes.rend(); ++i) r = (*i)();
  for (auto i = lTables.rbegin(); i != lTables.rend(); ++i) (*i)->DepilerPosition();
  FRemis.clear();
  return r;
}
