/*
 * Makes, caches and frees the article objects of a table. A table factory keeps one object per row
 * in Articles and moves stale or released ones to Reserve, where they wait for Collecter to delete
 * them; the transient factory takes objects back out of Reserve before building new ones. A
 * factory enters a shared list when built and leaves it when destroyed. Collecter empties both
 * lists, so no pointer obtained earlier may be used after it.
 */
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

namespace FabriqueArticles_detail {
// Takes every object out of a list, then frees them.
std::vector<TArticle*> Vider(TArrayOfArticle& aListe) {
  // The list is emptied before the caller deletes anything, so a destructor that consults it finds
  // no half-freed object.
  std::vector<TArticle*> v;
  for (int32_t i = 0; i < aListe.NombreElements; ++i) v.push_back(aListe.GetElement(i));
  aListe.Vider();
  return v;
}
}  // namespace FabriqueArticles_detail

TFabriqueArticles::~TFabriqueArticles() {
  auto& f = NoyauArticles_detail::Fabriques();
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  for (TArticle* a : FabriqueArticles_detail::Vider(Articles)) delete a;
  for (TArticle* a : FabriqueArticles_detail::Vider(Reserve)) delete a;
}

void TFabriqueArticles::Collecter() {
  for (TArticle* a : FabriqueArticles_detail::Vider(Articles)) {
    if (!a) continue;
    // A transient still in Articles was not given back through RendreArticle; it is reported, then
    // deleted like the rest.
    if (a->Genre == GA_Transitoire)
      TracerLigneNoyau(Format("Attention : Collecter d'une instance valide : Class = %s; Handle = %d",
                              {a->ClassName(), a->Handle}));
    delete a;
  }
  for (TArticle* a : FabriqueArticles_detail::Vider(Reserve)) delete a;
}

TArticle* TFabriqueArticles::CreerArticle(int32_t aLigne) {
  if (!Table->ArticleExiste(aLigne)) {
    Table->Erreur = -1;
    return nullptr;
  }
  // The row is passed on counted from 1: row 0 goes in as 1.
  return TArticle::Construire(*Table->ClasseArticle, Table, this, aLigne + 1, GA_Ligne);
}

TArticle* TFabriqueArticles::Article(int32_t aLigne) {
  if (aLigne < 0 || aLigne == AucuneLigne) return nullptr;
  // A cached object is answered only while it is alive and still bound to this row; otherwise it
  // leaves the slot and a new one is built.
  if (!Articles.EmplacementVide(aLigne)) {
    TArticle* a = Articles.GetValeur(aLigne);
    if (TArticle::EstVivant(a) && a->Ligne == aLigne) return a;
    // A released object is kept for the collection pass, never lost.
    Articles.Supprimer(aLigne, true);
    if (a) {
      a->Invalider();
      Reserve.Ajouter(a);
    }
  }
  TArticle* a = CreerArticle(aLigne);
  if (a) Articles.SetValeur(a, aLigne);
  return a;
}

void TFabriqueArticles::Liberer(int32_t aLigne) {
  if (aLigne < 0 || Articles.EmplacementVide(aLigne)) return;
  TArticle* a = Articles.GetValeur(aLigne);
  Articles.Supprimer(aLigne, true);
  if (!a) return;
  a->Invalider();
  Reserve.Ajouter(a);
}

TFabriqueTransitoires::TFabriqueTransitoires(TCustomTable* aTable) : TFabriqueArticles(aTable) {
  // Both lists sorted by creation order, each object once.
  for (TArrayOfArticle* l : {&Articles, &Reserve}) {
    l->SetModeComparaison(1);
    l->SetAvecDoublons(false);
    l->SetToujoursTrie(true);
  }
}

TArticle* TFabriqueTransitoires::CreerArticle(int32_t aLigne) { return TFabriqueArticles::CreerArticle(aLigne); }

TArticle* TFabriqueTransitoires::ObtenirArticle(TCustomTable* aTable, int32_t aLigne1) {
  auto* lTable = static_cast<TTableDeTransitoires*>(Table);
  TArticle* a = nullptr;
  if (Reserve.NombreElements > 0) {
    a = Reserve.GetElement(Reserve.NombreElements - 1);
    Reserve.SupprimerEtDecaler(Reserve.NombreElements - 1, false);
    a->Etat = EI_Valide;
    // Forgets the index position of the previous use, which TIndex::ChercherArticle would
    // otherwise try first.
    a->PositionIndex = AucuneLigne;
  } else {
    a = TArticle::Construire(*lTable->ClasseArticle, nullptr, this, AucuneLigne, GA_Transitoire);
  }
  // aLigne1 counts from 1, so 5 binds row 4 of aTable. Without row or table the content is
  // emptied; with a table alone it is left as it stands.
  if (aLigne1 != AucuneLigne)
    lTable->Lier(aLigne1 - 1, aTable, true, a->Ligne);
  else if (!aTable)
    a->ViderTransitoire();
  Articles.Ajouter(a);
  return a;
}

void TFabriqueTransitoires::RendreArticle(TArticle* aArticle) {
  auto* lTable = static_cast<TTableDeTransitoires*>(Table);
  if (lTable->ChampOrigine && aArticle->Ligne != AucuneLigne)
    lTable->ChampOrigine->SetReference(AucuneLigne, nullptr, aArticle->Ligne);
  int32_t i;
  // The object moves only if it is found in use, so giving it back twice does not enter it in
  // Reserve twice.
  if (Articles.Chercher(aArticle, i, DEBUT_RECHERCHE)) {
    Articles.SupprimerEtDecaler(i, false);
    aArticle->Etat = EI_Detruite;
    Reserve.Ajouter(aArticle);
  }
}
