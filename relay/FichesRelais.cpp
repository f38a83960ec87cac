/*
 * Holds two pieces of shared state: the forms waiting to be deleted, and the idents modified
 * during a request. A form is registered with the address of the variable that points to it, may
 * be withdrawn, and is otherwise deleted by LibererFichesEnregistrees. DebutRequete and FinRequete
 * bracket a request, and both empty ModifiesPendantRequete.
 */
#include "relay/FichesRelais.h"

#include <algorithm>
#include <vector>

#include "platform/Classes.h"

namespace FichesRelais_detail {
struct Enregistrement {
  TObject* fiche;
  TObject** variable;
};
std::vector<Enregistrement>& Fiches() {
  static std::vector<Enregistrement> v;
  return v;
}
}  // namespace FichesRelais_detail

TTraitementDiffere TraitementDiffere;
TypeLongSet ModifiesPendantRequete;
uint8_t GenreVueCourante = 0;
uint8_t IndexVueCourante = 0;
uint8_t GenreVueMemorisee = 1;
int32_t IndexVueMemorisee = 0;
bool RafraichissementBloque = false;
std::function<bool(const TypeLongSet&)> RafraichirVueSiConcernee;

bool EnregistrerFicheALiberer(TObject* aFiche, TObject** aVariable) {
  auto& v = FichesRelais_detail::Fiches();
  if (!aFiche) return false;
  // A form listed twice would be deleted twice.
  if (std::any_of(v.begin(), v.end(), [aFiche](const auto& e) { return e.fiche == aFiche; })) return false;
  v.push_back({aFiche, aVariable});
  return true;
}

bool RetirerFicheALiberer(TObject* aFiche) {
  auto& v = FichesRelais_detail::Fiches();
  if (!aFiche) return false;
  auto it = std::find_if(v.begin(), v.end(), [aFiche](const auto& e) { return e.fiche == aFiche; });
  if (it == v.end()) return false;
  v.erase(it);
  if (v.empty()) v.shrink_to_fit();
  return true;
}

void LibererFichesEnregistrees() {
  // The list is emptied before the first delete, so a destructor that withdraws or registers a
  // form cannot disturb this loop; a form registered then waits for the next call.
  auto lFiches = std::move(FichesRelais_detail::Fiches());
  FichesRelais_detail::Fiches().clear();
  for (auto& e : lFiches) {
    delete e.fiche;
    if (e.variable) *e.variable = nullptr;
  }
}

int32_t NombreFichesALiberer() { return static_cast<int32_t>(FichesRelais_detail::Fiches().size()); }

void DebutRequete() { LongSetReinitialiser(ModifiesPendantRequete); }

void FinRequete() {
  // The refresh must come before the reset below, since it receives the set.
  if (ModifiesPendantRequete.Nombre > 0 && GenreVueCourante >= 2 && GenreVueCourante <= 5 && !RafraichissementBloque &&
      RafraichirVueSiConcernee)
    RafraichirVueSiConcernee(ModifiesPendantRequete);
  LongSetReinitialiser(ModifiesPendantRequete);
}

void ReinitialiserVueMemorisee() {
  GenreVueMemorisee = 1;
  IndexVueMemorisee = 0;
}
