/*
 * Looks after the end of life of the article kernel's objects. Objects queued through a
 * replaceable hook are deleted on the next collection pass, which then runs the live factories and
 * the transient tables. BrancherNoyauArticles attaches that pass and the referential's
 * verification to the application through two small adapters, and FinaliserNoyauArticles undoes it
 * all at the end of the program.
 */
#include "store/NoyauArticles.h"

#include <algorithm>

#include "core/ApplicationTarvelle.h"
#include "core/Collectable.h"
#include "core/Trace.h"
#include "core/Verification.h"
#include "platform/Unites.h"
#include "store/Article.h"
#include "store/FabriqueArticles.h"
#include "store/Referentiel.h"
#include "store/TableDeTransitoires.h"

namespace NoyauArticles_detail {
// A static local to the function exists from the first call, whatever order the static objects of
// other units are built in.
std::vector<TFabriqueArticles*>& Fabriques() {
  static std::vector<TFabriqueArticles*> lFabriques;
  return lFabriques;
}
std::vector<TObject*>& ALiberer() {
  static std::vector<TObject*> lObjets;
  return lObjets;
}
void LibererParDefaut(TObject* aObjet, bool aLiberer) {
  auto& v = ALiberer();
  auto it = std::find(v.begin(), v.end(), aObjet);
  // An object is queued at most once, so a pass cannot delete it twice; calling with false
  // withdraws it.
  if (aLiberer && it == v.end()) v.push_back(aObjet);
  if (!aLiberer && it != v.end()) v.erase(it);
}
// The kernel's part of the application's collection pass.
class TCollecteNoyau : public TCustomCollectable {
 public:
  TCollecteNoyau() : TCustomCollectable(false) {}
  void Collecter(TypeOptionsCollecte, TErreur*&) override { CollecterNoyauArticles(); }
};

// The referential's verification, due while the referential is marked.
class TVerifierReferentiel : public TCustomVerifiable {
 public:
  bool GetVerificationActive() override { return TReferentiel::VerificationActive(); }
  // Passing false changes nothing: the mark is cleared by TReferentiel::Verifier when it has run.
  void SetVerificationActive(bool aActive) override {
    if (aActive) TReferentiel::MarquerPourVerification();
  }
  void Verifier(TypeOptionsVerification, TErreur*& aRacine) override { TReferentiel::Verifier(&aRacine); }
};

TApplicationTarvelle* gApplication = nullptr;
TCollecteNoyau* gCollecte = nullptr;
TVerifierReferentiel* gVerification = nullptr;

void TraceParDefaut(const std::string& aLigne) {
  if (TCustomTraceur* t = TraceurParDefaut()) t->Tracer(aLigne);
}
}  // namespace NoyauArticles_detail

void (*TraceurNoyau)(const std::string&) = &NoyauArticles_detail::TraceParDefaut;
void (*LibererObjetAuProchainTour)(TObject*, bool) = &NoyauArticles_detail::LibererParDefaut;

void TracerLigneNoyau(const std::string& aLigne) {
  if (TraceurNoyau) TraceurNoyau(aLigne);
}

void CollecterNoyauArticles() {
  std::vector<TObject*> lObjets;
  // The queue is emptied before the deletions, so a destructor that queues another object fills a
  // fresh list for the next pass instead of disturbing this loop.
  lObjets.swap(NoyauArticles_detail::ALiberer());
  for (TObject* o : lObjets) {
    // A transient table used again since it was handed over stays.
    if (auto* t = dynamic_cast<TTableDeTransitoires*>(o); t && t->NombreArticles > 0) continue;
    delete o;
  }
  // Collecter may remove factories, so the loop runs on a copy and looks each one up in the live
  // list before calling it.
  std::vector<TFabriqueArticles*> lFabriques = NoyauArticles_detail::Fabriques();
  for (TFabriqueArticles* f : lFabriques)
    if (std::find(NoyauArticles_detail::Fabriques().begin(), NoyauArticles_detail::Fabriques().end(), f) !=
        NoyauArticles_detail::Fabriques().end())
      f->Collecter();
  TGestionnaireTablesTransitoires::CollecterTables();
}

void BrancherNoyauArticles() {
  using namespace NoyauArticles_detail;
  TApplicationTarvelle* a = ApplicationTarvelleExistante();
  if (!a) return;
  if (!gCollecte) gCollecte = new TCollecteNoyau();
  if (!gVerification) gVerification = new TVerifierReferentiel();
  // An application made anew (even at the same address) has not got them yet.
  if (std::find(a->Collectables.begin(), a->Collectables.end(), gCollecte) == a->Collectables.end())
    a->AjouterCollectable(gCollecte);
  if (std::find(a->Verifiables.begin(), a->Verifiables.end(), gVerification) == a->Verifiables.end())
    a->AjouterVerifiable(gVerification);
  gApplication = a;
}

void FinaliserNoyauArticles() {
  CollecterNoyauArticles();
  // Second round for what the first pass's destructors queued; transient tables are skipped here
  // and left to their manager just below.
  std::vector<TObject*> lObjets;
  lObjets.swap(NoyauArticles_detail::ALiberer());
  for (TObject* o : lObjets)
    if (!dynamic_cast<TTableDeTransitoires*>(o)) delete o;
  TGestionnaireTablesTransitoires::Finaliser();
  TReferentiel::Finaliser();
  FinaliserRegistreChamps();
  using namespace NoyauArticles_detail;
  // The stored pointer is used only if that application is still the current one, as it may have
  // been destroyed meanwhile.
  if (gApplication && ApplicationTarvelleExistante() == gApplication) {
    gApplication->RetirerCollectable(gCollecte);
    gApplication->RetirerVerifiable(gVerification);
  }
  gApplication = nullptr;
  delete gCollecte;
  gCollecte = nullptr;
  delete gVerification;
  gVerification = nullptr;
}

void EnregistrerUniteNoyauArticles() {
  EnregistrerUnite("NoyauArticles", &EnregistrerClassesChampsNoyau, &FinaliserNoyauArticles);
}
