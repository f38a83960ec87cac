/*
 * Backs each scratch row with a link to the row it came from, held in ChampOrigine. Lier and
 * RemplacerArticle set the link, Origine reads it, and EcrireArticle and Supprimer follow it to
 * act on the origin table, bringing back its error code and text. The manager functions share one
 * process-wide list, which TableDeClasse creates when it first adds a table. An empty table goes
 * away in two steps: Collecter marks it in one pass, and NouvelArticle withdraws the mark if a row
 * is taken before the next.
 */
#include "store/TableDeTransitoires.h"

#include <algorithm>

#include "platform/Cp1252.h"
#include "store/ArrayOfTableDeTransitoires.h"
#include "store/Article.h"
#include "store/FabriqueArticles.h"
#include "store/NoyauArticles.h"

VESTRAL_CLASSE_IMPL(TTableDeTransitoires, TCustomTable)

namespace TableDeTransitoires_detail {
// The process-wide list, made on first need.
TArrayOfTableDeTransitoires*& Liste() {
  static TArrayOfTableDeTransitoires* lListe = nullptr;
  return lListe;
}
}  // namespace TableDeTransitoires_detail

TTableDeTransitoires::TTableDeTransitoires(const TClasseArticle* aClasseArticle, int32_t aCapacite)
    : TCustomTable(aClasseArticle, aCapacite, nullptr, false) {
  Fabrique = std::make_unique<TFabriqueTransitoires>(this);
  ChampOrigine = std::make_unique<TChampReference>("ArticleOrigine", true, true, aCapacite, aClasseArticle, this);
  // When the base constructor leaves PremierChamp null, the origin field stands in for it.
  if (!PremierChamp) PremierChamp = ChampOrigine.get();
}

TTableDeTransitoires::~TTableDeTransitoires() {
  // The table leaves the list and the pending frees before its parts go, so that neither keeps a
  // pointer to a dead object.
  TGestionnaireTablesTransitoires::RetirerClasse(ClasseArticle);
  LibererObjetAuProchainTour(this, false);
  Fabrique.reset();
  // The base destructor runs after this body, so PremierChamp must not still point at the field
  // freed below.
  if (PremierChamp == ChampOrigine.get()) PremierChamp = nullptr;
  ChampOrigine.reset();
}

TFabriqueTransitoires* TTableDeTransitoires::FabriqueTransitoires() const {
  return static_cast<TFabriqueTransitoires*>(Fabrique.get());
}

bool TTableDeTransitoires::NouvelArticle(int32_t& aLigne) {
  if (!TCustomTable::NouvelArticle(aLigne)) return false;
  // Used again since a collection pass handed it over: it must not be freed.
  LibererObjetAuProchainTour(this, false);
  // Rows are recycled, so the link starts at none until Lier or RemplacerArticle sets it.
  if (ChampOrigine) ChampOrigine->SetReference(AucuneLigne, nullptr, aLigne);
  return true;
}

bool TTableDeTransitoires::SupprimerArticle(int32_t aLigne1) {
  if (!TCustomTable::SupprimerArticle(aLigne1)) return false;
  // A freed scratch row keeps no origin (it would be found by OublierOrigine).
  if (ChampOrigine) {
    // aLigne1 counts from 1 and the fields count from 0: deleting row 3 clears the origin at 2.
    ChampOrigine->AvantModification(aLigne1 - 1, true);
    ChampOrigine->SupprimerValeur(aLigne1 - 1);
  }
  return true;
}

bool TTableDeTransitoires::RemplacerArticle(TArticle* aArticle, int32_t aLigne) {
  if (!TCustomTable::ModifierArticle(aArticle, aLigne)) return false;
  if (ChampOrigine) {
    // The origin is the article's own row by default. A transient article passes on its own origin
    // instead, so a copy of a copy links to the real row and not to another scratch row.
    TypeReferenceArticle r{aArticle->Ligne, aArticle->Table};
    if (aArticle->Genre == GA_Transitoire) aArticle->Reference(r);
    ChampOrigine->SetReference(r.IndiceArticle, r.Table, aLigne);
  }
  return true;
}

bool TTableDeTransitoires::EcrireArticle(int32_t aLigne1, TArticle* aArticle) {
  // Cleared first, or TexteErreur could return the text of an earlier refusal.
  FTexteErreurOrigine.clear();
  if (!ChampOrigine) {
    Erreur = -7;
    return false;
  }
  TypeReferenceArticle r;
  Origine(aLigne1 - 1, r);
  if (!r.Table || r.IndiceArticle == AucuneLigne) {
    Erreur = -8;
    return false;
  }
  // The write goes to the origin table, not to this one. Origine gives a row counted from 0, so
  // origin 4 is written as row 5.
  if (r.Table->EcrireArticle(r.IndiceArticle + 1, aArticle)) return true;
  Erreur = r.Table->Erreur;
  FTexteErreurOrigine = r.Table->TexteErreur();
  return false;
}

bool TTableDeTransitoires::Supprimer(int32_t aLigne1) {
  FTexteErreurOrigine.clear();
  if (!ChampOrigine) {
    Erreur = -7;
    return false;
  }
  TypeReferenceArticle r;
  Origine(aLigne1 - 1, r);
  // Having no origin counts as success here, whereas EcrireArticle refuses with -8.
  if (!r.Table || r.IndiceArticle == AucuneLigne) return true;
  if (!r.Table->Supprimer(r.IndiceArticle + 1)) {
    Erreur = r.Table->Erreur;
    FTexteErreurOrigine = r.Table->TexteErreur();
    return false;
  }
  // The scratch row stays with its values and loses only its link.
  if (ArticleExiste(aLigne1 - 1)) ChampOrigine->SetReference(AucuneLigne, nullptr, aLigne1 - 1);
  return true;
}

std::string TTableDeTransitoires::TexteErreur() const {
  switch (Erreur) {
    case -8: return "TableDeTransitoires : Pas d'article original";
    case -7: return "TableDeTransitoires : Pas de champ original";
    // The text copied from the origin table comes before the base text, as the copied code may
    // have a meaning only that table knows.
    default: return FTexteErreurOrigine.empty() ? TCustomTable::TexteErreur() : FTexteErreurOrigine;
  }
}

void TTableDeTransitoires::Collecter() {
  if (NombreArticles == 0) LibererObjetAuProchainTour(this, true);
}

TArticle* TTableDeTransitoires::ObtenirArticle(TCustomTable* aTable, int32_t aLigne1) {
  return FabriqueTransitoires()->ObtenirArticle(aTable, aLigne1);
}

void TTableDeTransitoires::RendreArticle(TArticle* aArticle) { FabriqueTransitoires()->RendreArticle(aArticle); }

bool TTableDeTransitoires::Lier(int32_t aLigneOrigine, TCustomTable* aTableOrigine, bool aCopier, int32_t aLigne) {
  if (!ChampOrigine) {
    Erreur = -7;
    return false;
  }
  ChampOrigine->SetReference(aLigneOrigine, aTableOrigine, aLigne);
  // The link is set even when the origin row does not exist; only the copy of the values needs an
  // existing row.
  if (aCopier && aTableOrigine && aTableOrigine->ArticleExiste(aLigneOrigine))
    AssignerChamps(aTableOrigine, aLigneOrigine, aLigne);
  return true;
}

void TTableDeTransitoires::Origine(int32_t aLigne, TypeReferenceArticle& aReference) {
  // Emptied first, so a missing row or field leaves the caller with a null table.
  aReference = TypeReferenceArticle{};
  if (!ChampOrigine) {
    Erreur = -7;
    return;
  }
  if (ArticleExiste(aLigne)) aReference = ChampOrigine->Valeur(aLigne);
  if (EstReferenceNulle(aReference)) aReference = TypeReferenceArticle{};
}

TCustomTable* TTableDeTransitoires::TableOrigine(int32_t aLigne) {
  TypeReferenceArticle r;
  Origine(aLigne, r);
  return r.Table;
}

int32_t TTableDeTransitoires::IndiceOrigine(int32_t aLigne) {
  TypeReferenceArticle r;
  Origine(aLigne, r);
  // Turns the stored row, counted from 0, into one counted from 1: origin 0 is returned as 1.
  return r.Table && r.IndiceArticle != AucuneLigne ? r.IndiceArticle + 1 : AucuneLigne;
}

void TTableDeTransitoires::ViderArticle(int32_t aLigne) {
  if (aLigne == AucuneLigne) return;
  for (auto& c : Champs) c->Vider(aLigne);
}

void TTableDeTransitoires::OublierOrigine(int32_t aLigneOrigine, TCustomTable* aTableOrigine) {
  if (ChampOrigine) ChampOrigine->EffacerReferencesA({aLigneOrigine, aTableOrigine});
}

void TTableDeTransitoires::OublierTable(TCustomTable* aTableOrigine) {
  if (!ChampOrigine || !aTableOrigine) return;
  // Freed rows keep their place, so the walk must cover them too: 3 live and 2 free rows give
  // places 0 to 4, and ArticleExiste skips the free ones.
  const int32_t lTotal = NombreArticles + static_cast<int32_t>(LignesLibres.size());
  for (int32_t r = 0; r < lTotal; ++r)
    if (ArticleExiste(r) && ChampOrigine->Valeur(r).Table == aTableOrigine)
      ChampOrigine->SetReference(AucuneLigne, nullptr, r);
}

TTableDeTransitoires* TGestionnaireTablesTransitoires::TableDeClasse(const TClasseArticle* aClasse) {
  if (TTableDeTransitoires* t = TrouverTable(aClasse)) return t;
  auto*& l = TableDeTransitoires_detail::Liste();
  if (!l) l = new TArrayOfTableDeTransitoires();
  auto* lTable = new TTableDeTransitoires(aClasse, 1024);
  l->AjouterTable(aClasse, lTable);
  return lTable;
}

TTableDeTransitoires* TGestionnaireTablesTransitoires::TrouverTable(const TClasseArticle* aClasse) {
  auto* l = TableDeTransitoires_detail::Liste();
  return l ? l->TrouverTable(aClasse) : nullptr;
}

void TGestionnaireTablesTransitoires::RetirerClasse(const TClasseArticle* aClasse) {
  if (auto* l = TableDeTransitoires_detail::Liste()) l->RetirerClasse(aClasse);
}

void TGestionnaireTablesTransitoires::CollecterTables() {
  auto* l = TableDeTransitoires_detail::Liste();
  if (!l) return;
  // Copied first, so the walk does not depend on the list, from which a table's destructor removes
  // its class.
  std::vector<TTableDeTransitoires*> lTables;
  for (int32_t i = 0; i < l->NombreElements; ++i) lTables.push_back(l->GetElement(i).Table);
  for (TTableDeTransitoires* t : lTables) t->Collecter();
}

void TGestionnaireTablesTransitoires::Finaliser() {
  auto*& l = TableDeTransitoires_detail::Liste();
  delete l;
  // With the pointer back to null, a later TableDeClasse starts a new list.
  l = nullptr;
}
