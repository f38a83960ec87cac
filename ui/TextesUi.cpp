/*
 * Looks a toolkit text up in the translation store by key or by number; an empty answer yields the
 * caller's built-in text.
 */
#include "ui/TextesUi.h"

#include "store/Traduction.h"

std::string TexteUi(std::string_view aCle, std::string_view aTexteParDefaut) {
  std::string t = TraduireCle(aCle, 0);
  return t.empty() ? std::string(aTexteParDefaut) : t;
}

std::string TexteUiNumero(std::int32_t aId, std::string_view aTexteParDefaut) {
  std::string t = TraduireIdRessourceEnPageDeCode(aId, 0, 0);
  return t.empty() ? std::string(aTexteParDefaut) : t;
}
