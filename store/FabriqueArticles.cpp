#include "store/FabriqueArticles.h"

#include <algorithm>

#include "platform/Format.h"
#include "store/Article.h"
#include "store/CustomTable.h"
#include "store/NoyauArticles.h"
#include "store/TableDeTransitoires.h"

VESTRAL_CLASSE_IMPL(TFabriqueArticles, TObject)
VESTRAL_CLASSE_IMPL(TFabriqueTransitoires, TFabriqueArticles)

TFabriqueArticles::TFabriqueArticles(TCustomTable* aTable) : Table(aTable) {
  NoyauArticles_detail::Fabriques().push_back(this);
  BrancherNoyauArticles();
}

TFabriqueArticles::~TFabriqueArticles() {
  auto& f = NoyauArticles_detail::Fabriques();
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  std::vector<TArticle*> lArticles;
  lArticles.swap(Articles);
  std::vector<TArticle*> lReserve;
  lReserve.swap(Reserve);
  for (TArticle* a : lArticles) delete a;
  for (TArticle* a : lReserve) delete a;
}

void TFabriqueArticles::Collecter() {
  std::vector<TArticle*> lArticles;
  lArticles.swap(Articles);
  for (TArticle* a : lArticles) {
    if (!a) continue;
    if (a->Genre == GA_Transitoire)
      TracerLigneNoyau(Format("Attention : Collecter d'une instance valide : Class = %s; Handle = %d",
                              {a->ClassName(), a->Handle}));
    delete a;
  }
  std::vector<TArticle*> lReserve;
  lReserve.swap(Reserve);
  for (TArticle* a : lReserve) delete a;
}

TArticle* TFabriqueArticles::CreerArticle(int32_t aLigne) {
  if (!Table->ArticleExiste(aLigne)) {
    Table->Erreur = -1;
    return nullptr;
  }
  return TArticle::Construire(*Table->ClasseArticle, Table, this, aLigne + 1, GA_Ligne);
}

TArticle* TFabriqueArticles::Article(int32_t aLigne) {
  if (aLigne < 0 || aLigne == AucuneLigne) return nullptr;
  if (aLigne < static_cast<int32_t>(Articles.size()) && Articles[aLigne]) {
    TArticle* a = Articles[aLigne];
    if (TArticle::EstVivant(a) && a->Ligne == aLigne) return a;
    // A released object is kept for the collection pass, never lost.
    a->Invalider();
    Reserve.push_back(a);
    Articles[aLigne] = nullptr;
  }
  TArticle* a = CreerArticle(aLigne);
  if (!a) return nullptr;
  if (aLigne >= static_cast<int32_t>(Articles.size())) Articles.resize(aLigne + 1, nullptr);
  Articles[aLigne] = a;
  return a;
}

void TFabriqueArticles::Liberer(int32_t aLigne) {
  if (aLigne < 0 || aLigne >= static_cast<int32_t>(Articles.size()) || !Articles[aLigne]) return;
  TArticle* a = Articles[aLigne];
  Articles[aLigne] = nullptr;
  a->Invalider();
  Reserve.push_back(a);
}

namespace FabriqueArticles_detail {
void InsererParHandle(std::vector<TArticle*>& aListe, TArticle* aArticle) {
  auto it = std::lower_bound(aListe.begin(), aListe.end(), aArticle,
                             [](const TArticle* x, const TArticle* y) { return x->Handle < y->Handle; });
  if (it == aListe.end() || *it != aArticle) aListe.insert(it, aArticle);
}
bool RetirerParHandle(std::vector<TArticle*>& aListe, TArticle* aArticle) {
  auto it = std::lower_bound(aListe.begin(), aListe.end(), aArticle,
                             [](const TArticle* x, const TArticle* y) { return x->Handle < y->Handle; });
  if (it == aListe.end() || *it != aArticle) return false;
  aListe.erase(it);
  return true;
}
}  // namespace FabriqueArticles_detail

TArticle* TFabriqueTransitoires::CreerArticle(int32_t aLigne) { return TFabriqueArticles::CreerArticle(aLigne); }

TArticle* TFabriqueTransitoires::ObtenirArticle(TCustomTable* aTable, int32_t aLigne1) {
  auto* lTable = static_cast<TTableDeTransitoires*>(Table);
  TArticle* a = nullptr;
  if (!Reserve.empty()) {
    a = Reserve.back();
    Reserve.pop_back();
    a->Etat = EI_Valide;
    a->PositionIndex = AucuneLigne;
  } else {
    a = TArticle::Construire(*lTable->ClasseArticle, nullptr, this, AucuneLigne, GA_Transitoire);
  }
  if (aLigne1 != AucuneLigne)
    lTable->Lier(aLigne1 - 1, aTable, true, a->Ligne);
  else if (!aTable)
    a->ViderTransitoire();
  FabriqueArticles_detail::InsererParHandle(Articles, a);
  return a;
}

void TFabriqueTransitoires::RendreArticle(TArticle* aArticle) {
  auto* lTable = static_cast<TTableDeTransitoires*>(Table);
  if (lTable->ChampOrigine && aArticle->Ligne != AucuneLigne)
    lTable->ChampOrigine->SetReference(AucuneLigne, nullptr, aArticle->Ligne);
  if (FabriqueArticles_detail::RetirerParHandle(Articles, aArticle)) {
    aArticle->Etat = EI_Detruite;
    FabriqueArticles_detail::InsererParHandle(Reserve, aArticle);
  }
}
