/*
 * Lets a form be released from inside its own handler by putting off its deletion. Both lists hold
 * the addresses of the callers' form pointers: releasing moves an address from Gerees to
 * APlanifier, and the next creation or a direct LibererFichesPlanifiees deletes the form and nulls
 * the pointer. Each pointer variable must therefore outlive its entry.
 */
#include "ui/FichesGerees.h"

#include <algorithm>
#include <vector>

namespace FichesGerees_detail {
std::vector<TCustomForm**> Gerees;
std::vector<TCustomForm**> APlanifier;
}  // namespace FichesGerees_detail

bool FermerAutresFenetres(TCustomForm* aFiche) {
  TCustomForm* garder = aFiche ? aFiche : Application().MainForm;
  bool traite = false;
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen().Forms())) {
    if (f == garder) continue;
    if (!f->Visible() && f->Name != "AttenteReponseServeur") continue;
    f->SetModalResult(mrCancel);
    if (!f->EstModale() && f->FormStyle != fsMDIChild) f->Hide();
    traite = true;
  }
  return traite;
}

void CreerFicheGeree(const std::function<TCustomForm*()>& aCreer, TCustomForm** aVariable) {
  LibererFichesPlanifiees();
  *aVariable = aCreer();
  if (!Application().MainForm) Application().MainForm = *aVariable;
  FichesGerees_detail::Gerees.push_back(aVariable);
}

bool LibererFicheGeree(TCustomForm** aVariable) {
  auto& g = FichesGerees_detail::Gerees;
  auto it = std::find(g.begin(), g.end(), aVariable);
  if (it == g.end()) return false;
  g.erase(it);
  PlanifierLiberationFiche(aVariable);
  return true;
}

int PlanifierLiberationFiche(TCustomForm** aVariable) {
  auto& p = FichesGerees_detail::APlanifier;
  if (!aVariable || !*aVariable || std::find(p.begin(), p.end(), aVariable) != p.end()) return 0;
  p.push_back(aVariable);
  return 1;
}

void LibererFichesPlanifiees() {
  // Emptying the shared list first lets a destructor schedule another form without disturbing this
  // loop; that form waits for the next call.
  auto liste = std::move(FichesGerees_detail::APlanifier);
  FichesGerees_detail::APlanifier.clear();
  for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
    TCustomForm* f = **it;
    **it = nullptr;
    delete f;
  }
}
