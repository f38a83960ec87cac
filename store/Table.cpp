/*
 * Stores articles as rows spread over typed columns and keeps a list of indexes in step with them.
 * Writes go through AssignerArticle, which compares, checks for duplicates, copies the fields and
 * reindexes, undoing its work when an index refuses the row. Reads by order, traces, checks and
 * exports go through an index and its article list. Rows are zero-based inside and one-based in
 * most calls that take or return an article number. Failures are reported by a return value, with
 * the reason left in Erreur.
 */
#include "store/Table.h"

#include <algorithm>
#include <pugixml.hpp>

#include "store/Article.h"
#include "store/FabriqueArticles.h"
#include "store/TableDeTransitoires.h"

VESTRAL_CLASSE_IMPL(TTable, TCustomTable)
VESTRAL_CLASSE_IMPL(TParametreAssignationIndex, TCustomParametre)

TTable::TTable(const TClasseArticle* aClasseArticle, int32_t aCapacite, bool aCreerIndexPrincipal, TBase* aBase)
    : TCustomTable(aClasseArticle, aCapacite, aBase) {
  Etat = EI_Valide;
  Fabrique = std::make_unique<TFabriqueArticles>(this);
  IndexEnErreur = AucuneLigne;
  if (aCreerIndexPrincipal) {
    // The principal index has no key and no uniqueness rule. It is added first, hence at position
    // 0, which the traces and the export walk.
    IndexPrincipal = AjouterIndex("Index0", {}, ruiSansRegle);
    ApresCreationIndexPrincipal();
    if (ClasseArticle && ClasseArticle->Initialiser) ClasseArticle->Initialiser(this);
  }
  // Counted after Initialiser has run, so indexes that the class adds there belong to the
  // structure. ExporterXML uses this count to tell them from later ones.
  NombreIndexStructure = static_cast<int32_t>(Indexes.size());
}

TTable::~TTable() {
  Etat = EI_Detruite;
  // Transient articles linked to its rows must not write into a freed table.
  if (TTableDeTransitoires* t = TGestionnaireTablesTransitoires::TrouverTable(ClasseArticle)) t->OublierTable(this);
  Fabrique.reset();
  Indexes.clear();
}

TIndex* TTable::GetIndex(int32_t aIndex) const {
  return aIndex >= 0 && aIndex < static_cast<int32_t>(Indexes.size()) ? Indexes[aIndex] : nullptr;
}

void TTable::DefinirEtat(uint8_t aEtat) {
  Etat = aEtat;
  for (auto& i : Indexes)
    if (i) i->Etat = aEtat;
}

// Returns the position of the new index, or AucuneLigne on failure; exceptions are caught here and
// do not reach the caller.
int32_t TTable::AjouterIndex(const std::string& aNom, const std::vector<TypeCleIndex>& aCles, uint8_t aUnicite) {
  try {
    auto lIndex = std::make_unique<TIndex>(aNom, aUnicite, aCles, this);
    lIndex->Etat = Etat == EI_EnChargement ? EI_EnChargement : EI_Valide;
    if (!Indexes.push_back(std::move(lIndex))) return AucuneLigne;
    return static_cast<int32_t>(Indexes.size()) - 1;
  } catch (...) {
    return AucuneLigne;
  }
}

// On entry AucuneLigne in aLigne asks for a new row, whose number is returned there; otherwise the
// given zero-based row is updated. On false, Erreur is -2 for a duplicate found beforehand and -3
// for a refusal while indexing, and IndexEnErreur names the index in both cases.
bool TTable::AssignerArticle(TArticle* aArticle, int32_t& aLigne) {
  const bool lNouvelle = aLigne == AucuneLigne;
  const int32_t lNombre = std::min(NombreChamps(), 256);
  TypeEnsembleChamps lChangees;
  for (int32_t c = 0; c < lNombre; ++c) {
    if (lNouvelle) {
      lChangees.set(c);
      continue;
    }
    TCustomChamp* lSource = aArticle->Table ? aArticle->Table->GetChamp(c) : nullptr;
    if (!lSource) continue;
    int32_t r = Champs[c]->Comparer(*lSource, aArticle->Ligne, aLigne, 0, 0);
    // Only -1 and 1 count as a difference; a column with any other result is left untouched.
    if (r == -1 || r == 1) lChangees.set(c);
  }
  if (lChangees.none()) return true;

  // Checked before anything is written, so a duplicate needs no rollback. Index 0 is skipped, and
  // so is the whole check while loading.
  if (Etat != EI_EnChargement)
    for (size_t i = 1; i < Indexes.size(); ++i)
      if (Indexes[i] && Indexes[i]->CreeraitDoublon(aArticle, lChangees)) {
        IndexEnErreur = static_cast<int32_t>(i);
        Erreur = -2;
        return false;
      }

  std::vector<std::pair<int32_t, std::any>> lAnciennes;
  std::vector<uint8_t> lEnAttente(Indexes.size(), 0);
  // Must be read before NouvelArticle, which may change the free list; the rollback needs to know
  // whether the list was empty.
  const bool lLigneFraiche = LignesLibres.empty();
  if (lNouvelle) {
    if (!NouvelArticle(aLigne)) return false;
  } else {
    for (int32_t c = 0; c < lNombre; ++c)
      if (lChangees.test(c)) lAnciennes.emplace_back(c, Champs[c]->Sauvegarder(aLigne));
    // The row leaves the indexes while its columns still hold the old values. Whether it was
    // waiting to be sorted is noted first, because the rollback must put it back in that same
    // condition.
    for (size_t i = 0; i < Indexes.size(); ++i)
      if (Indexes[i]) {
        lEnAttente[i] = Indexes[i]->DansATrier(static_cast<uint32_t>(aLigne));
        Indexes[i]->Retirer(aLigne, lChangees, false);
      }
  }

  for (int32_t c = 0; c < lNombre; ++c) {
    if (!lChangees.test(c)) continue;
    Champs[c]->AvantModification(aLigne, false);
    if (TCustomChamp* lSource = aArticle->Table ? aArticle->Table->GetChamp(c) : nullptr)
      Champs[c]->Assigner(*lSource, aArticle->Ligne, aLigne);
    Champs[c]->ApresModification(aLigne);
  }

  for (size_t i = 0; i < Indexes.size(); ++i) {
    if (!Indexes[i] || Indexes[i]->Inserer(aLigne, lChangees, false, lNouvelle)) continue;
    // Refused: the table goes back to what it was, values and indexes.
    IndexEnErreur = static_cast<int32_t>(i);
    // Applied to each index, not just those that had accepted the row, since the refusal can come
    // at any point in the loop.
    for (auto& lIndex : Indexes)
      if (lIndex) lIndex->Retirer(aLigne, lChangees, true);
    if (lNouvelle) {
      for (auto& c : Champs) c->AvantModification(aLigne, true);
      SupprimerArticle(aLigne + 1);
      if (lLigneFraiche) LignesLibres.pop_back();  // the row was never free: forget it
      // Tells the caller that no row was kept.
      aLigne = AucuneLigne;
    } else {
      for (auto& [c, v] : lAnciennes) {
        Champs[c]->AvantModification(aLigne, false);
        Champs[c]->Restaurer(aLigne, v);
        Champs[c]->ApresModification(aLigne);
      }
      // Runs after the old values are restored, since reinsertion must order the row by them. Rows
      // that were waiting for a sort go back to waiting instead.
      for (size_t j = 0; j < Indexes.size(); ++j) {
        if (!Indexes[j]) continue;
        if (lEnAttente[j]) {
          Indexes[j]->AjouterATrier(static_cast<uint32_t>(aLigne));
        } else {
          Indexes[j]->Inserer(aLigne, TypeEnsembleChamps{}, true, false);
        }
      }
    }
    Erreur = -3;
    return false;
  }
  return true;
}

// Returns a one-based number, so internal row 0 gives 1. The article is unlinked first and is
// linked to its new row only on success; after a failure it stays unlinked.
int32_t TTable::CreerArticle(TTable* aTable, TArticle* aArticle) {
  aArticle->Delier();
  int32_t lLigne = AucuneLigne;
  if (!aTable->AssignerArticle(aArticle, lLigne)) return AucuneLigne;
  aArticle->Lier(aTable, lLigne + 1, false);
  return lLigne + 1;
}

// Takes a one-based number. Columns, indexes and transient articles let go of the row before the
// base class deletes it, while its values can still be read; the row's article in Fabrique is
// released last, once the deletion has succeeded.
bool TTable::Supprimer(int32_t aLigne1) {
  int32_t lLigne = aLigne1 - 1;
  if (!ArticleExiste(lLigne)) {
    Erreur = -1;
    return false;
  }
  for (auto& c : Champs) c->AvantModification(lLigne, true);
  for (auto& i : Indexes)
    if (i) i->Retirer(lLigne, TypeEnsembleChamps{}, true);
  if (TTableDeTransitoires* t = TGestionnaireTablesTransitoires::TrouverTable(ClasseArticle))
    t->OublierOrigine(lLigne, this);
  if (!TCustomTable::Supprimer(aLigne1)) return false;
  if (Fabrique) Fabrique->Liberer(lLigne);
  return true;
}

// Builds a new article factory and drops the existing indexes before copying. Indexes and state
// are taken over only when the source is itself a TTable.
void TTable::AssignerStructure(TCustomTable* aSource, TBase* aBaseSource, TBase* aBaseDestination) {
  TCustomTable::AssignerStructure(aSource, aBaseSource, aBaseDestination);
  Base = aBaseDestination;
  Fabrique = std::make_unique<TFabriqueArticles>(this);
  Indexes.clear();
  if (auto* lSource = dynamic_cast<TTable*>(aSource)) {
    TParametreAssignationIndex lParametre(aBaseSource, aBaseDestination, aSource, this);
    Indexes.Assigner(&lSource->Indexes, &lParametre);
    // This is a position in Indexes, so it is taken over together with the copied list.
    IndexPrincipal = lSource->IndexPrincipal;
    NombreIndexStructure = lSource->NombreIndexStructure;
    Etat = lSource->Etat;
  }
}

std::string TTable::TexteErreur() const {
  switch (Erreur) {
    case -4: return "Table : Index non existant";
    case -3: return "Table : Erreur sur indexation";
    // The literal is cut because the a that follows would be read as part of the hex escape.
    case -2: return "Table : Cr\xE9" "ation d'un doublon";
    default: return TCustomTable::TexteErreur();
  }
}

void TTable::Verifier(uint8_t aOptions, TErreur*& aErreurs) {
  TVerifierArticle lVisiteur(aOptions, aErreurs);
  // With no principal index, position 0 is tried; if that is missing too, Parcourir returns 0
  // without visiting anything.
  Parcourir(IndexPrincipal == AucuneLigne ? 0 : IndexPrincipal, &lVisiteur);
}

std::string TTable::TracerProprietes() const {
  return TCustomTable::TracerProprietes() + "\r\nNombre Articles = " + std::to_string(NombreArticles);
}

std::string TTable::TracerFils(bool aDetail, TCustomTraceur* aTraceur) const {
  TTracerArticle lVisiteur(aDetail, false, aTraceur);
  const_cast<TTable*>(this)->Parcourir(0, &lVisiteur);
  return "table TTable (" + NomClasseArticle() + ")\r\n" + lVisiteur.TexteAccumule;
}

std::string TTable::Tracer(bool aDetail, TCustomTraceur* aTraceur) const {
  return aDetail ? TCustomTable::Tracer(aDetail, aTraceur) : TexteTrace();
}

std::string TTable::TexteTrace() const {
  TTracerArticle lVisiteur(false, true);
  const_cast<TTable*>(this)->Parcourir(0, &lVisiteur);
  return lVisiteur.TexteAccumule;
}

void TTable::ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils) {
  pugi::xml_node lTable;
  TCustomTable::ExporterXML(aNoeud, aMode, &lTable);
  if (aMode == 1) {
    // With 3 structure indexes out of 5, mode 1 writes positions 1 and 2, leaving out the
    // principal one, and mode 2 writes 3 and 4 followed by the rows.
    for (int32_t i = 1; i < NombreIndexStructure && i < static_cast<int32_t>(Indexes.size()); ++i)
      if (Indexes[i]) Indexes[i]->ExporterXML(lTable, aMode);
  } else if (aMode == 2) {
    for (size_t i = NombreIndexStructure; i < Indexes.size(); ++i)
      if (Indexes[i]) Indexes[i]->ExporterXML(lTable, aMode);
    TSaveArticleToXMLNode lVisiteur(lTable, aMode);
    Parcourir(0, &lVisiteur);
  }
  if (aFils) *aFils = lTable;
}

void TTable::CreerArticlesParDefaut() {
  if (ClasseArticle && ClasseArticle->CreerArticlesParDefaut) ClasseArticle->CreerArticlesParDefaut(this);
}

// A transient article requires ClasseArticle to be set. The other path goes through Fabrique,
// which counts rows from 0, hence the subtraction.
TArticle* TTable::Article(int32_t aLigne1, bool aTransitoire) {
  if (aTransitoire) return TArticle::ObtenirTransitoire(*ClasseArticle, this, aLigne1);
  return Fabrique ? Fabrique->Article(aLigne1 - 1) : nullptr;
}

TArticle* TTable::ArticleParIndex(int32_t aIndex, int32_t aPosition, bool aTransitoire) {
  TIndex* lIndex = GetIndex(aIndex);
  if (!lIndex) {
    Erreur = -4;
    return nullptr;
  }
  // Positions run from 1 to NombreArticles, so an empty table refuses them all.
  if (aPosition < 1 || aPosition > NombreArticles) {
    Erreur = -1;
    return nullptr;
  }
  int32_t lLigne = lIndex->LigneALaPosition(aPosition);
  if (lLigne == AucuneLigne) {
    Erreur = -1;
    return nullptr;
  }
  TArticle* a = Article(lLigne + 1, aTransitoire);
  if (a) a->PositionIndex = aPosition;
  return a;
}

// Returns a position in the index, not a row number. A missing index gives status 2 and Erreur -4;
// the duplicate flag from the search is not passed on.
int32_t TTable::ChercherDansIndex(TArticle* aArticle, int32_t aIndex, uint8_t& aStatut) {
  TIndex* lIndex = GetIndex(aIndex);
  if (!lIndex) {
    Erreur = -4;
    aStatut = 2;
    return AucuneLigne;
  }
  int32_t lPosition;
  bool lDoublon;
  aStatut = lIndex->ChercherArticle(aArticle, lPosition, lDoublon);
  return lPosition;
}

// The position is resolved by the index and the row found is returned one-based. Only the largest
// int32_t value is refused here; other bounds are left to LigneALaPosition.
int32_t TTable::LigneDePosition(int32_t aPosition, int32_t aIndex) {
  if (aPosition > 2147483646) {
    Erreur = -1;
    return AucuneLigne;
  }
  TIndex* lIndex = GetIndex(aIndex);
  if (!lIndex) {
    Erreur = -4;
    return AucuneLigne;
  }
  int32_t lLigne = lIndex->LigneALaPosition(aPosition);
  return lLigne == AucuneLigne ? AucuneLigne : lLigne + 1;
}

// The caller owns the list and must delete it, as Parcourir does.
TListeArticles* TTable::ListeArticles(int32_t aIndex) {
  TIndex* lIndex = GetIndex(aIndex);
  if (!lIndex) {
    Erreur = -4;
    return nullptr;
  }
  return lIndex->ListeArticles();
}

int32_t TTable::Parcourir(int32_t aIndex, TCustomTraiterArticle* aVisiteur) {
  TListeArticles* lListe = ListeArticles(aIndex);
  // A missing index also returns 0; Erreur, set to -4 by ListeArticles, records the cause.
  if (!lListe) return 0;
  int32_t r = lListe->Parcourir(aVisiteur, 0);
  delete lListe;
  return r;
}
