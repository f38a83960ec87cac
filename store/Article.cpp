/*
 * Implements articles, which are handles on one row of a table, with the lists and visitors that
 * walk them. A transient article has its own row in its class's transient table and can remember
 * an origin row, while the other kinds point straight at a table and row; many methods branch on
 * that difference through Genre. Rows are held 0-based in Ligne but passed 1-based to many table
 * calls. TListeArticles::Parcourir presents living rows to a visitor, which obtains a transient
 * copy through ArticleCourant.
 */
#include "store/Article.h"

#include <pugixml.hpp>

#include "core/Erreur.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "store/ChampReference.h"
#include "store/CustomTable.h"
#include "store/FabriqueArticles.h"
#include "store/NoyauArticles.h"
#include "store/Table.h"
#include "store/TableDeTransitoires.h"

VESTRAL_CLASSE_IMPL(TArticle, TObjetInterfacable)
VESTRAL_CLASSE_IMPL(TListeArticles, TArrayOfReferenceArticle)
VESTRAL_CLASSE_IMPL(TCustomTraiterArticle, TObject)
VESTRAL_CLASSE_IMPL(TListerArticleSupprimable, TCustomTraiterArticle)
VESTRAL_CLASSE_IMPL(TVerifierArticle, TCustomTraiterArticle)
VESTRAL_CLASSE_IMPL(TTracerArticle, TCustomTraiterArticle)
VESTRAL_CLASSE_IMPL(TSaveArticleToXMLNode, TCustomTraiterArticle)

namespace Article_detail {
// Last handle given out; TArticle::Create increments it first, so handles start at 1 and follow
// creation order.
int32_t gDernierHandle = 0;

TTableDeTransitoires* Transitoires(const TArticle* a) { return static_cast<TTableDeTransitoires*>(a->Table); }

// Error tree with a new root: aMessage, and under it aDetail.
TErreur* ArbreErreur(const std::string& aMessage, const std::string* aDetail) {
  TErreur* lRacine = nullptr;
  TErreur* lErreur = TErreur::CreateDansRacine(aMessage, lRacine);
  if (aDetail) TErreur::CreateDansRacine(*aDetail, lErreur);
  return lRacine;
}
}  // namespace Article_detail

const TClasseArticle& TArticle::Classe() {
  static const TClasseArticle kClasse{&TArticle::ClasseStatique,
                                      "TArticle",
                                      nullptr,
                                      []() -> TArticle* { return new TArticle(); },
                                      &TArticle::Initialiser,
                                      &TArticle::CreerArticlesParDefaut,
                                      nullptr,
                                      0};
  return kClasse;
}

// Binds a bare article. A transient ignores aTable and aLigne1 and takes a new row in its class's
// table; the other kinds only record the row they are given, shifted to 0-based, so row 5 is
// stored as 4.
void TArticle::Create(TCustomTable* aTable, TFabriqueArticles*, int32_t aLigne1, uint8_t aGenre) {
  Handle = ++Article_detail::gDernierHandle;
  BrancherNoyauArticles();
  Etat = EI_Valide;
  Genre = aGenre;
  if (aGenre == GA_Transitoire) {
    Table = TGestionnaireTablesTransitoires::TableDeClasse(&ClasseArticle());
    int32_t lLigne = AucuneLigne;
    Ligne = Table->NouvelArticle(lLigne) ? lLigne : AucuneLigne;
  } else {
    Table = aTable;
    Ligne = aLigne1 == AucuneLigne ? AucuneLigne : aLigne1 - 1;
  }
}

TArticle* TArticle::Construire(const TClasseArticle& aClasse, TCustomTable* aTable, TFabriqueArticles* aFabrique,
                               int32_t aLigne1, uint8_t aGenre) {
  TArticle* a = aClasse.Fabriquer();
  a->Create(aTable, aFabrique, aLigne1, aGenre);
  return a;
}

TArticle::~TArticle() {
  // Only a transient owns its row, so deleting an article of another kind leaves the table as it
  // is.
  if (Genre == GA_Transitoire && Table && Ligne != AucuneLigne) Table->SupprimerArticle(Ligne + 1);
  Etat = EI_Detruite;
  Ligne = AucuneLigne;
  Table = nullptr;
}

bool TArticle::EstVivant(const TArticle* a) {
  // A transient is not checked for a row, whereas the other kinds stop being alive once their row
  // is gone from the table.
  return a && a->Etat == EI_Valide && a->Table &&
         (a->Genre == GA_Transitoire || a->Table->ArticleExiste(a->Ligne));
}

// Table is kept, but without a row the destructor no longer deletes anything from it.
void TArticle::Invalider() {
  Etat = EI_Detruite;
  Ligne = AucuneLigne;
}

void TArticle::ViderTransitoire() {
  if (Genre == GA_Transitoire && Table) Article_detail::Transitoires(this)->ViderArticle(Ligne);
}

bool TArticle::Assigner(TArticle* aAutre) {
  if (!EstVivant() || !EstVivant(aAutre)) return false;
  if (aAutre == this) return true;
  if (Genre != GA_Transitoire && aAutre->Genre != GA_Transitoire && Table == aAutre->Table && Ligne == aAutre->Ligne)
    return true;
  // Assigning to a GA_Reference article only re-points it at the other row; for the other kinds
  // the table is asked to modify this article's own row.
  if (Genre == GA_Reference) {
    Table = aAutre->Table;
    Ligne = aAutre->Ligne;
    return true;
  }
  return Table->ModifierArticle(aAutre, Ligne);
}

bool TArticle::Copier(TArticle* aAutre) {
  if (Genre != GA_Transitoire) return Assigner(aAutre);
  if (!EstVivant() || !EstVivant(aAutre)) return false;
  if (aAutre == this) return true;
  return Table->RemplacerArticle(aAutre, Ligne);
}

TErreur* TArticle::Creer(TCustomTable* aTable) {
  Delier();
  int32_t lLigne = AucuneLigne;
  // AssignerArticle hands back the new row 0-based and Lier expects it 1-based: 4 becomes 5, then
  // is stored as 4 again. No copy is asked for, because the row was just made from this article.
  if (aTable && aTable->AssignerArticle(this, lLigne)) {
    Lier(aTable, lLigne + 1, false);
    return nullptr;
  }
  std::string lDetail = aTable ? aTable->TexteErreur() : std::string("CustomTable : Article inexistant");
  // The literal is split after \xE9 because the next letter, e, is also a hexadecimal digit and
  // would be read as part of the escape.
  return Article_detail::ArbreErreur(Format("%s.Creer : Impossible de cr\xE9" "er l'article", {ClassName()}),
                                     &lDetail);
}

// With a null aAutre this only passes a transient to its table's EcrireArticle. The other kinds
// are done once Assigner succeeds, having been written or re-pointed there.
TErreur* TArticle::Modifier(TArticle* aAutre) {
  if (aAutre && !Assigner(aAutre))
    return Article_detail::ArbreErreur("TArticle.Modifier : Impossible d'assigner l'article", nullptr);
  if (Genre == GA_Transitoire) {
    if (!Table || !Table->EcrireArticle(Ligne + 1, this)) {
      std::string lDetail = Table ? Table->TexteErreur() : std::string();
      return Article_detail::ArbreErreur(Format("%s.Creer : Impossible de modifier l'article", {ClassName()}),
                                         &lDetail);
    }
  }
  return nullptr;
}

TErreur* TArticle::Supprimer() {
  if (!Table || !Table->Supprimer(Ligne + 1)) {
    std::string lDetail = Table ? Table->TexteErreur() : std::string("CustomTable : Article inexistant");
    return Article_detail::ArbreErreur(Format("%s.Creer : Impossible de supprimer l'article", {ClassName()}),
                                       &lDetail);
  }
  // An article that is not transient loses its table and row, so it is no longer alive and a
  // second call returns an error.
  if (Genre != GA_Transitoire) {
    Table = nullptr;
    Ligne = AucuneLigne;
  }
  return nullptr;
}

TListeArticles* TArticle::ListeArticlesSupprimables(TListeArticles* aListe) {
  TListerArticleSupprimable lVisiteur;
  // The walk also drops from aListe the references whose row no longer exists; a null aListe gives
  // an empty result.
  if (aListe) aListe->Parcourir(&lVisiteur, 0);
  return TListeArticles::CreateCopie(lVisiteur.Resultat, true);
}

std::string TArticle::Tracer(bool aDetail, TCustomTraceur* aTraceur) const {
  if (aDetail) return TCustomTable::TracerArticle(Table, Ligne, aTraceur);
  std::string lTexte = "classe " + ClassName();
  std::string p = TracerProprietes(), f = TracerFils();
  if (!p.empty()) lTexte += "\r\n" + p;
  if (!f.empty()) lTexte += "\r\n" + f;
  return lTexte;
}

std::string TArticle::Texte() const { return TCustomTable::TexteArticle(Table, Ligne); }

TArticle* TArticle::ObtenirTransitoire(const TClasseArticle& aClasse, TCustomTable* aTable, int32_t aLigne1) {
  return TGestionnaireTablesTransitoires::TableDeClasse(&aClasse)->ObtenirArticle(aTable, aLigne1);
}

void TArticle::RendreTransitoire(TArticle* aArticle) {
  if (!aArticle || aArticle->Etat == EI_Detruite || aArticle->Genre != GA_Transitoire || !aArticle->Table) return;
  Article_detail::Transitoires(aArticle)->RendreArticle(aArticle);
}

// For a transient this hands the origin to the transient table; for the other kinds it re-points
// the article itself and aCopier has no effect.
void TArticle::Lier(TCustomTable* aTable, int32_t aLigne1, bool aCopier) {
  if (Genre == GA_Transitoire) {
    if (Table && Ligne != AucuneLigne)
      Article_detail::Transitoires(this)->Lier(aLigne1 == AucuneLigne ? AucuneLigne : aLigne1 - 1, aTable, aCopier,
                                               Ligne);
    return;
  }
  Table = aTable;
  Ligne = aLigne1 == AucuneLigne ? AucuneLigne : aLigne1 - 1;
}

void TArticle::Delier() {
  if (Genre == GA_Transitoire && Table && Ligne != AucuneLigne)
    Article_detail::Transitoires(this)->ChampOrigine->SetReference(AucuneLigne, nullptr, Ligne);
}

void TArticle::Reference(TypeReferenceArticle& aReference) const {
  // A null table tells the caller that there is no row, since 0 is a valid row number.
  aReference = TypeReferenceArticle{0, nullptr};
  if (!EstVivant() || Ligne == AucuneLigne) return;
  if (Genre == GA_Transitoire)
    Article_detail::Transitoires(this)->Origine(Ligne, aReference);
  else
    aReference = {Ligne, Table};
}

// PositionIndex takes the requested position even when no row is found there, in which case the
// article stays bound as before.
bool TArticle::PositionnerParIndex(TTable* aTable, int32_t aIndex, int32_t aPosition) {
  int32_t lLigne1 = aTable ? aTable->LigneDePosition(aPosition, aIndex) : AucuneLigne;
  if (lLigne1 != AucuneLigne) Lier(aTable, lLigne1, true);
  PositionIndex = aPosition;
  return lLigne1 != AucuneLigne;
}

// The article is both the key and the result: it is searched for in the index, then bound to the
// row found. The status comes from the table's search, or is 2 when the article or table is null.
uint8_t TArticle::ChercherParIndex(TArticle* aArticle, TTable* aTable, int32_t aIndex) {
  if (!aArticle || !aTable) return 2;
  uint8_t lStatut = 2;
  int32_t lPosition = aTable->ChercherDansIndex(aArticle, aIndex, lStatut);
  if (lPosition != AucuneLigne) {
    int32_t lLigne1 = aTable->LigneDePosition(lPosition, aIndex);
    if (lLigne1 != AucuneLigne) aArticle->Lier(aTable, lLigne1, true);
    aArticle->PositionIndex = lPosition;
  }
  return lStatut;
}

int32_t TArticle::Comparer(const TArticle* A, const TArticle* B) {
  if (A == B) return 0;
  if (!A || !B) return A ? -1 : 1;
  if (&A->ClasseArticle() != &B->ClasseArticle()) {
    // The names are passed as B then A, so the article whose class name sorts later comes first.
    int r = CompareText(B->ClassName(), A->ClassName());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  if (!A->Table || !B->Table) return 0;
  for (int32_t c = 0; c < A->Table->NombreChamps(); ++c) {
    TCustomChamp* lB = B->Table->GetChamp(c);
    if (!lB) continue;
    int32_t r = A->Table->GetChamp(c)->Comparer(*lB, B->Ligne, A->Ligne, 0, 0);
    if (r != 0) return r;
  }
  return 0;
}

void TArticle::ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils) const {
  pugi::xml_node lArticle = aNoeud.append_child("article");
  if (aFils) *aFils = lArticle;
  const TCustomTable* lTable = Table;
  int32_t lLigne = Ligne;
  int32_t lNumero = AucuneLigne;
  if (EstVivant() && Ligne != AucuneLigne) {
    if (Genre == GA_Transitoire) {
      // A transient article stands for its origin row.
      TypeReferenceArticle r;
      Article_detail::Transitoires(this)->Origine(Ligne, r);
      // The values are read from the origin row too, so changes made only in the transient's own
      // row are not exported.
      lTable = r.Table;
      lLigne = r.IndiceArticle;
      if (r.Table && r.Table->ArticleExiste(r.IndiceArticle)) lNumero = r.IndiceArticle + 1;
    } else {
      lNumero = Ligne + 1;
    }
  }
  // Written in every case, so an article without a row still leaves an element, one with no field
  // under it.
  lArticle.append_attribute("numero") = lNumero;
  if (lNumero == AucuneLigne || !lTable) return;
  for (const auto& c : lTable->Champs) {
    pugi::xml_node lChamp;
    c->ExporterXML(lArticle, aMode, &lChamp);
    // pugixml expects UTF-8 in its char mode, while the field texts are in code page 1252.
    lChamp.text().set(Cp1252VersUtf8(c->TexteValeur(lLigne)).c_str());
  }
}

// Null when there is no table or the column has another type; the getters below then return 0, an
// empty text or a null value.
template <class C>
C* TArticle::ChampType(int32_t aColonne) const {
  return Table ? dynamic_cast<C*>(Table->GetChamp(aColonne)) : nullptr;
}

namespace Article_detail {
// Writes one column of an article's row. A table article's row is written
// through its table's write path (through a transient copy), so that the
// indexes stay in step; a refused write changes nothing.
template <class C, class F>
void EcrireColonne(TArticle* a, int32_t aColonne, F&& aEcrire) {
  if (!TArticle::EstVivant(a)) return;
  auto* lTable = dynamic_cast<TTable*>(a->Table);
  // A transient's row, or one outside a TTable, is written in place without going through
  // EcrireArticle.
  if (a->Genre == GA_Transitoire || !lTable) {
    if (auto* c = dynamic_cast<C*>(a->Table->GetChamp(aColonne))) aEcrire(*c, a->Ligne);
    return;
  }
  // The transient starts from the current row, so writing it back whole changes only this column.
  // With Ligne 4, both calls name row 5.
  TArticle* t = TArticle::ObtenirTransitoire(a->ClasseArticle(), lTable, a->Ligne + 1);
  if (auto* c = dynamic_cast<C*>(t->Table->GetChamp(aColonne))) {
    aEcrire(*c, t->Ligne);
    lTable->EcrireArticle(a->Ligne + 1, t);
  }
  TArticle::RendreTransitoire(t);
}
}  // namespace Article_detail

uint32_t TArticle::GetChampCardinal(int32_t aColonne) const {
  auto* c = ChampType<TChampCardinal>(aColonne);
  return c ? c->Valeur(Ligne) : 0;
}
void TArticle::SetChampCardinal(int32_t aColonne, uint32_t aValeur) {
  Article_detail::EcrireColonne<TChampCardinal>(this, aColonne,
                                                [&](TChampCardinal& c, int32_t l) { c.SetValeur(l, aValeur); });
}
int32_t TArticle::GetChampInteger(int32_t aColonne) const {
  auto* c = ChampType<TChampInteger>(aColonne);
  return c ? c->Valeur(Ligne) : 0;
}
void TArticle::SetChampInteger(int32_t aColonne, int32_t aValeur) {
  Article_detail::EcrireColonne<TChampInteger>(this, aColonne,
                                               [&](TChampInteger& c, int32_t l) { c.SetValeur(l, aValeur); });
}
std::string TArticle::GetChampString(int32_t aColonne) const {
  auto* c = ChampType<TChampString>(aColonne);
  return c ? c->Valeur(Ligne) : std::string();
}
void TArticle::SetChampString(int32_t aColonne, const std::string& aValeur) {
  Article_detail::EcrireColonne<TChampString>(this, aColonne,
                                              [&](TChampString& c, int32_t l) { c.SetValeur(l, aValeur); });
}
TObject* TArticle::GetChampObject(int32_t aColonne) const {
  auto* c = ChampType<TChampObject>(aColonne);
  return c ? c->Valeur(Ligne) : nullptr;
}
void TArticle::SetChampObject(int32_t aColonne, TObject* aValeur) {
  Article_detail::EcrireColonne<TChampObject>(this, aColonne,
                                              [&](TChampObject& c, int32_t l) { c.SetValeur(l, aValeur); });
}
TypeReferenceArticle TArticle::GetChampReference(int32_t aColonne) const {
  auto* c = ChampType<TChampReference>(aColonne);
  return c ? c->Valeur(Ligne) : TypeReferenceArticle{};
}
void TArticle::SetChampReference(int32_t aColonne, const TArticle* aValeur) {
  Article_detail::EcrireColonne<TChampReference>(this, aColonne,
                                                 [&](TChampReference& c, int32_t l) { c.SetArticle(aValeur, l); });
}

// ---- article lists ----------------------------------------------------------

TListeArticles::TListeArticles(bool aLibererAuProchainTour, bool aDynamique, int32_t aElementsParPage)
    : TArrayOfReferenceArticle(aElementsParPage > 0 ? aElementsParPage : 32, aDynamique) {
  if (aLibererAuProchainTour) LibererAuProchainTour();
}

TListeArticles* TListeArticles::CreateCopie(const TListeArticles* aListe, bool aLibererAuProchainTour) {
  auto* l = new TListeArticles(aLibererAuProchainTour, true, 32);
  l->CopierDepuis(aListe, 0);
  return l;
}

TListeArticles::~TListeArticles() {
  Etat = EI_Detruite;
  // Withdraws the pending release, so that a list deleted earlier is not released a second time.
  NePlusLiberer();
}

void TListeArticles::CopierDepuis(const TListeArticles* aListe, int32_t aDepuis) {
  // Emptied first, so a null source or an aDepuis out of range leaves an empty list. From 5
  // elements, aDepuis 3 copies those at 3 and 4.
  Vider();
  if (!aListe || aDepuis < 0 || aDepuis >= aListe->NombreElements) return;
  for (int32_t i = aDepuis; i < aListe->NombreElements; ++i) Ajouter(aListe->GetElement(i));
}

// Visits the entries from aDepuis on, removing those whose row is gone, until a visit returns
// non-zero; that value is returned. The same index is used after Traiter, so the visitor must not
// add to or remove from this list itself.
int32_t TListeArticles::Parcourir(TCustomTraiterArticle* aVisiteur, int32_t aDepuis) {
  int32_t i = std::max(aDepuis, 0);
  while (i < NombreElements) {
    TypeReferenceArticle e = GetElement(i);
    if (!dynamic_cast<TTable*>(e.Table) || !e.Table->ArticleExiste(e.IndiceArticle)) {
      SupprimerEtDecaler(i, false);
      continue;
    }
    aVisiteur->IndiceCourant = i;
    aVisiteur->DefinirCourant(e.Table, e.IndiceArticle);
    int32_t r = aVisiteur->Traiter();
    // The visit may have deleted the row. If entry 1 of 3 goes, entry 2 moves to 1 and is visited
    // next. This is settled before r is tested, so stopping the walk does not skip it.
    if (e.Table->ArticleExiste(e.IndiceArticle))
      ++i;
    else
      SupprimerEtDecaler(i, false);
    if (r != 0) return r;
  }
  return 0;
}

void TListeArticles::AjouterArticle(const TArticle* aArticle) {
  if (!TArticle::EstVivant(aArticle)) return;
  Ajouter(aArticle->Reference());
}

void TListeArticles::LibererAuProchainTour() {
  if (LibererObjetAuProchainTour) LibererObjetAuProchainTour(this, true);
}

void TListeArticles::NePlusLiberer() {
  if (LibererObjetAuProchainTour) LibererObjetAuProchainTour(this, false);
}

// ---- visitors ---------------------------------------------------------------

TCustomTraiterArticle::~TCustomTraiterArticle() {
  if (FArticle) TArticle::RendreTransitoire(FArticle);
}

// Only notes the row; the article is fetched when ArticleCourant is called. The cached transient
// table depends on the table's class, hence its reset when the table changes.
void TCustomTraiterArticle::DefinirCourant(TCustomTable* aTable, int32_t aLigne) {
  if (aTable == TableCourante && aLigne == LigneCourante) return;
  if (aTable != TableCourante) FTableTransitoires = nullptr;
  TableCourante = aTable;
  LigneCourante = aLigne;
}

// Reuses one transient along the walk: it is returned as it stands on the same row, re-bound with
// copying for another row of the same table, and handed back for a new one when the table changes.
TArticle* TCustomTraiterArticle::ArticleCourant() {
  if (!TableCourante) return nullptr;
  if (!FTableTransitoires) FTableTransitoires = TGestionnaireTablesTransitoires::TableDeClasse(TableCourante->ClasseArticle);
  if (TArticle::EstVivant(FArticle) && FArticle->Table == FTableTransitoires) {
    TypeReferenceArticle r;
    FArticle->Reference(r);
    if (r.Table == TableCourante) {
      if (r.IndiceArticle != LigneCourante) FArticle->Lier(TableCourante, LigneCourante + 1, true);
      return FArticle;
    }
  }
  if (TArticle::EstVivant(FArticle)) TArticle::RendreTransitoire(FArticle);
  FArticle = TArticle::ObtenirTransitoire(*TableCourante->ClasseArticle, TableCourante, LigneCourante + 1);
  return FArticle;
}

TListerArticleSupprimable::TListerArticleSupprimable() : Resultat(new TListeArticles(true, true, 32)) {}

TListerArticleSupprimable::~TListerArticleSupprimable() = default;

int32_t TListerArticleSupprimable::Traiter() {
  TArticle* a = ArticleCourant();
  if (a && !a->SuppressionInterdite()) Resultat->AjouterArticle(a);
  return 0;
}

int32_t TVerifierArticle::Traiter() {
  // Erreurs must be set before the walk, as it is dereferenced for each article.
  if (TArticle* a = ArticleCourant()) a->Verifier(Options, *Erreurs);
  return 0;
}

int32_t TTracerArticle::Traiter() {
  TArticle* a = ArticleCourant();
  if (!a) return 0;
  if (ModeTexte) {
    // Texts are separated by a line break, with none before the first; traces are appended as they
    // come.
    if (!TexteAccumule.empty()) TexteAccumule += "\r\n";
    TexteAccumule += a->Texte();
  } else {
    TexteAccumule += a->Tracer(Detail, Traceur);
  }
  return 0;
}

int32_t TSaveArticleToXMLNode::Traiter() {
  if (TArticle* a = ArticleCourant()) a->ExporterXML(*Noeud, Mode);
  return 0;
}
