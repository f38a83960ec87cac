/*
 * Keeps 1-based positions over a 0-based vector whose size equals the capacity, while a separate
 * count tells how many slots are in use. Adding and raising the count both go through SetCapacite,
 * which holds the upper limit. Range errors leave through Erreur, which does not return, so the
 * code after a check can rely on its values.
 */
#include "ui/KalList.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace {
constexpr std::string_view MsgIndice = "Indice de liste hors limites (%d)";
constexpr std::string_view MsgCapacite = "Capacit\xE9 de liste hors limites (%d)";
constexpr std::string_view MsgCompte = "Compte de liste hors limites (%d)";
}  // namespace

int32_t TKalList::Ajouter(TBloc* aBloc) {
  if (nombre_ == capacite_) Agrandir();
  elements_[nombre_] = aBloc;
  return ++nombre_;
}

TBloc* TKalList::Element(int32_t aPosition) const {
  if (aPosition < 1 || aPosition > nombre_) Erreur(MsgIndice, aPosition);
  return elements_[aPosition - 1];
}

void TKalList::Retirer(int32_t aPosition) {
  if (aPosition < 1 || aPosition > nombre_) Erreur(MsgIndice, aPosition);
  for (int32_t i = aPosition; i < nombre_; ++i) elements_[i - 1] = elements_[i];
  --nombre_;
  elements_[nombre_] = nullptr;
}

void TKalList::SetCapacite(int32_t aN) {
  if (aN < nombre_ || aN > CapaciteMaximale) Erreur(MsgCapacite, aN);
  if (aN == capacite_) return;
  elements_.resize(static_cast<size_t>(aN), nullptr);
  elements_.shrink_to_fit();
  capacite_ = aN;
}

void TKalList::SetNombre(int32_t aN) {
  if (aN < 0 || aN > CapaciteMaximale) Erreur(MsgCompte, aN);
  if (aN > capacite_) SetCapacite(aN);
  // Lowering the count leaves old pointers in the slots beyond it, so they are cleared when the
  // count rises again.
  for (int32_t i = nombre_; i < aN; ++i) elements_[i] = nullptr;
  nombre_ = aN;
}

void TKalList::Vider() {
  // The count goes first, because SetCapacite refuses a capacity below it.
  nombre_ = 0;
  SetCapacite(0);
}

void TKalList::Agrandir() {
  // From empty the capacities run 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 8, of 16 up to
  // 64, then a quarter (76 / 4 = 19).
  int32_t delta = capacite_ > 64 ? capacite_ / 4 : (capacite_ > 8 ? 16 : 4);
  SetCapacite(capacite_ + delta);
}

void TKalList::Erreur(std::string_view aMessage, int32_t aValeur) const {
  throw EListError(Format(aMessage, {aValeur}));
}
