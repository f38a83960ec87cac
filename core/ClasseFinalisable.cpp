/*
 * Keeps a process-wide list of classes with their finalisers, in order of first registration, and
 * runs it down at program end. Each finaliser is expected to take its own class off the list,
 * which is how the final loop moves forward.
 */
#include "core/ClasseFinalisable.h"

#include <memory>
#include <vector>

#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TClasseFinalisable, TObject)

namespace ClasseFinalisable_detail {

struct Entree {
  const TClass* Classe;
  ProcFinaliser Finaliser;
};

// Absent until the first registration.
std::unique_ptr<std::vector<Entree>>& Liste() {
  // A local static is built on first call, so registration works whatever order the files are
  // initialised in.
  static std::unique_ptr<std::vector<Entree>> sListe;
  return sListe;
}

}  // namespace ClasseFinalisable_detail

void TClasseFinalisable::Enregistrer(const TClass* aClasse, ProcFinaliser aFinaliser) {
  auto& l = ClasseFinalisable_detail::Liste();
  if (!l) l = std::make_unique<std::vector<ClasseFinalisable_detail::Entree>>();
  // A class registered twice keeps its first place and its first finaliser.
  for (const auto& e : *l)
    if (e.Classe == aClasse) return;
  l->push_back({aClasse, aFinaliser});
}

void TClasseFinalisable::Retirer(const TClass* aClasse) {
  auto& l = ClasseFinalisable_detail::Liste();
  if (!l) return;
  for (auto it = l->begin(); it != l->end(); ++it)
    if (it->Classe == aClasse) {
      // Erasing invalidates the iterator, so the loop must stop here; a class is listed at most
      // once anyway.
      l->erase(it);
      return;
    }
}

bool TClasseFinalisable::EstEnregistree(const TClass* aClasse) {
  auto& l = ClasseFinalisable_detail::Liste();
  if (!l) return false;
  for (const auto& e : *l)
    if (e.Classe == aClasse) return true;
  return false;
}

std::int32_t TClasseFinalisable::Nombre() {
  auto& l = ClasseFinalisable_detail::Liste();
  return l ? static_cast<std::int32_t>(l->size()) : 0;
}

void FinaliserClasses() {
  auto& l = ClasseFinalisable_detail::Liste();
  if (!l) return;
  // Ends the loop even if a finaliser never removes its class or keeps registering others: 3
  // classes allow 104 calls.
  const std::size_t maximum = l->size() + 101;
  std::size_t appels = 0;
  while (!l->empty() && appels < maximum) {
    // A copy, because the finaliser erases this entry from the list while it runs.
    const ClasseFinalisable_detail::Entree e = l->front();
    ++appels;
    if (e.Finaliser)
      e.Finaliser();
    else
      TClasseFinalisable::Retirer(e.Classe);  // the base finaliser
  }
  l.reset();
}

void EnregistrerUniteClasseFinalisable() {
  EnregistrerUnite("ClasseFinalisable", nullptr, &FinaliserClasses);
}
