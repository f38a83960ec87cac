#include "store/NoyauArticles.h"

#include <algorithm>

#include "core/Trace.h"
#include "platform/Unites.h"
#include "store/Article.h"
#include "store/FabriqueArticles.h"
#include "store/Referentiel.h"
#include "store/TableDeTransitoires.h"

namespace NoyauArticles_detail {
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
  if (aLiberer && it == v.end()) v.push_back(aObjet);
  if (!aLiberer && it != v.end()) v.erase(it);
}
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
  lObjets.swap(NoyauArticles_detail::ALiberer());
  for (TObject* o : lObjets) {
    // A transient table used again since it was handed over stays.
    if (auto* t = dynamic_cast<TTableDeTransitoires*>(o); t && t->NombreArticles > 0) continue;
    delete o;
  }
  std::vector<TFabriqueArticles*> lFabriques = NoyauArticles_detail::Fabriques();
  for (TFabriqueArticles* f : lFabriques)
    if (std::find(NoyauArticles_detail::Fabriques().begin(), NoyauArticles_detail::Fabriques().end(), f) !=
        NoyauArticles_detail::Fabriques().end())
      f->Collecter();
  TGestionnaireTablesTransitoires::CollecterTables();
}

void FinaliserNoyauArticles() {
  CollecterNoyauArticles();
  std::vector<TObject*> lObjets;
  lObjets.swap(NoyauArticles_detail::ALiberer());
  for (TObject* o : lObjets)
    if (!dynamic_cast<TTableDeTransitoires*>(o)) delete o;
  TGestionnaireTablesTransitoires::Finaliser();
  TReferentiel::Finaliser();
  FinaliserRegistreChamps();
}

void EnregistrerUniteNoyauArticles() {
  EnregistrerUnite("NoyauArticles", &EnregistrerClassesChampsNoyau, &FinaliserNoyauArticles);
}
