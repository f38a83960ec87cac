/*
 * Keeps one process-wide list of metaclass pointers behind a mutex, so that a class can be found
 * by name and then instantiated through its factory. The list holds borrowed pointers and is
 * scanned in registration order: when two classes share a name, the one registered first is found.
 */
#include "platform/Classes.h"

#include <mutex>
#include <vector>

#include "platform/Cp1252.h"

constinit const TClass TObject::ClasseStatique{"TObject", nullptr, nullptr};

TObject* TClass::Creer() const { return Fabrique ? Fabrique() : nullptr; }

namespace Classes_detail {

std::mutex& Verrou() {
  static std::mutex sVerrou;
  return sVerrou;
}

std::vector<const TClass*>& Registre() {
  static std::vector<const TClass*> sRegistre;
  return sRegistre;
}

}  // namespace Classes_detail

void EnregistrerClasse(const TClass* aClasse) {
  if (!aClasse) return;
  std::lock_guard<std::mutex> v(Classes_detail::Verrou());
  auto& r = Classes_detail::Registre();
  // A pointer already listed is not added twice, so one DesenregistrerClasse removes it
  // completely.
  for (const TClass* c : r)
    if (c == aClasse) return;
  r.push_back(aClasse);
}

void DesenregistrerClasse(const TClass* aClasse) {
  std::lock_guard<std::mutex> v(Classes_detail::Verrou());
  auto& r = Classes_detail::Registre();
  for (auto it = r.begin(); it != r.end(); ++it)
    if (*it == aClasse) {
      r.erase(it);
      return;
    }
}

const TClass* TrouverClasse(std::string_view aNom) {
  std::lock_guard<std::mutex> v(Classes_detail::Verrou());
  for (const TClass* c : Classes_detail::Registre())
    if (SameText(c->Nom, aNom)) return c;
  return nullptr;
}
