/*
 * Dispatches server orders by code to handlers grouped by family in one shared registry.
 * ExecuterOrdreServeur finds the family, then the exact code, checks the parameter size and runs
 * the handler. A handler that refuses can leave its reason through RefuserOrdre, in a shared text
 * that the dispatcher reads as soon as the handler returns.
 */
#include "link/OrdresServeur.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/Format.h"
#include "store/Traduction.h"

namespace OrdresServeur_detail {
constexpr uint32_t MasqueFamille = 0x0FFF0000;

// Families whose orders the server pushes with a closed list of codes: until
// their table registers, an order of them is not done (false).
constexpr uint32_t FamillesDeclarees[] = {0x00010000, 0x00020000, 0x00030000, 0x00040000, 0x00050000,
                                          0x00060000, 0x00070000, 0x00090000, 0x000B0000, 0x00460000,
                                          0x00720000, 0x00940000, 0x00960000, 0x00990000};

// Why the handler being called refused its order; empty when it gave no reason.
std::string& MotifRefus() {
  static std::string lMotif;
  return lMotif;
}

// Takes a bare family number or a full code: 0x0046 and 0x00460012 both give 0x00460000.
uint32_t Famille(uint32_t aFamille) { return aFamille <= 0x0FFF ? aFamille << 16 : aFamille & MasqueFamille; }

bool DeclareeAuDepart(uint32_t aFamille)
{
  return std::find(std::begin(FamillesDeclarees), std::end(FamillesDeclarees), aFamille) != std::end(FamillesDeclarees);
}

using TRegistre = std::map<uint32_t, std::vector<TOrdreServeur>>;

TRegistre& Registre()
{
  static TRegistre r = [] {
    TRegistre lDepart;
    // Indexing alone creates an empty entry, so the family is known from the start and its orders
    // return false instead of true.
    for (uint32_t f : FamillesDeclarees) lDepart[f];
    return lDepart;
  }();
  return r;
}
}  // namespace OrdresServeur_detail

// Replaces the family's whole list; a second call does not add to the first. Entries of another
// family or without a handler are dropped, and an empty result still leaves the family registered.
void EnregistrerOrdresServeur(uint32_t aFamille, std::span<const TOrdreServeur> aOrdres)
{
  using namespace OrdresServeur_detail;
  const uint32_t lFamille = Famille(aFamille);
  std::vector<TOrdreServeur> lOrdres;
  for (const TOrdreServeur& o : aOrdres)
    if ((o.Code & MasqueFamille) == lFamille && o.Executer) lOrdres.push_back(o);
  Registre()[lFamille] = std::move(lOrdres);
}

void DeclarerFamilleOrdresServeur(uint32_t aFamille) { EnregistrerOrdresServeur(aFamille, {}); }

void RetirerOrdresServeur(uint32_t aFamille)
{
  using namespace OrdresServeur_detail;
  const uint32_t lFamille = Famille(aFamille);
  // A starting family keeps an empty entry, so its orders go on returning false; erasing any other
  // makes its orders return true as an unknown family.
  if (DeclareeAuDepart(lFamille))
    Registre()[lFamille].clear();
  else
    Registre().erase(lFamille);
}

bool FamilleOrdresServeurEnregistree(uint32_t aFamille)
{
  using namespace OrdresServeur_detail;
  return Registre().count(Famille(aFamille)) != 0;
}

uint8_t DistributionMessagesActive = 1;

bool ExecuterOrdreServeur(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre,
                          std::string* aRefus) {
  using namespace OrdresServeur_detail;
  if (aRefus) aRefus->clear();
  // Both answered as done, as the server expects, but nothing was applied: the caller still hears why.
  if (!DistributionMessagesActive) {
    if (aRefus) *aRefus = TraduireCle("LienOrdreDistributionSuspendue");
    return true;
  }
  const auto it = Registre().find(aCode & MasqueFamille);
  if (it == Registre().end()) {
    if (aRefus) *aRefus = TraduireCle("LienOrdreFamilleInconnue");
    return true;
  }
  for (const TOrdreServeur& o : it->second) {
    if (o.Code != aCode) continue;
    // A null parameter counts as 0 bytes whatever aTaille says, so the minimum check and the
    // handler see the real size.
    const uint32_t lRecue = aParametre ? aTaille : 0;
    if (lRecue < o.TailleMinimale) {
      if (aRefus)
        *aRefus =
            Format(TraduireCle("LienOrdreParametreCourt"), {std::to_string(lRecue), std::to_string(o.TailleMinimale)});
      return false;
    }
    // Drops any reason left by an earlier RefuserOrdre call, which would otherwise be reported for
    // this order.
    MotifRefus().clear();
    const bool lFait = o.Executer(aCode, aValeur, aParametre, lRecue);
    if (!lFait && aRefus) *aRefus = MotifRefus().empty() ? TraduireCle("LienOrdreNonApplique") : MotifRefus();
    MotifRefus().clear();
    return lFait;
  }
  if (aRefus) *aRefus = TraduireCle("LienOrdreCodeInconnu");
  return false;
}

// Stores the formatted reason and always returns false, so a handler can refuse with a single
// return statement. The text lasts only until ExecuterOrdreServeur has read it.
bool RefuserOrdre(const char* aCle, std::initializer_list<FormatArg> aValeurs) {
  // The texts give every value as %s.
  std::vector<std::string> t;
  for (const FormatArg& a : aValeurs) {
    if (a.genre() == FormatArg::Genre::Entier)
      t.push_back(std::to_string(a.entier()));
    else if (a.genre() == FormatArg::Genre::NonSigne)
      t.push_back(std::to_string(a.nonSigne()));
    else
      t.emplace_back(a.texte());
  }
  const std::string lTexte = TraduireCle(aCle);
  std::string& m = OrdresServeur_detail::MotifRefus();
  // A braced list has a fixed length, hence one case per count; values after the third are not
  // passed on.
  switch (t.size()) {
    case 0: m = Format(lTexte); break;
    case 1: m = Format(lTexte, {t[0]}); break;
    case 2: m = Format(lTexte, {t[0], t[1]}); break;
    default: m = Format(lTexte, {t[0], t[1], t[2]}); break;
  }
  return false;
}
