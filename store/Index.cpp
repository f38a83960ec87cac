/*
 * Keeps the rows of a table in key order, sorting them as late as it can. Tries holds sorted rows
 * at positions counted from 1; ATrier holds rows waiting to be placed, which the lookups first
 * move over through ToutTrier. A uniqueness rule makes Inserer place a row at once, since a
 * duplicate must be refused on the spot. Retirer finds a row by its current key values, so it has
 * to run before they change, and Inserer after.
 */
#include "store/Index.h"

#include <algorithm>
#include <pugixml.hpp>

#include "platform/Cp1252.h"
#include "store/Article.h"
#include "store/ChampReference.h"
#include "store/CustomTable.h"
#include "store/ProprietePubliee.h"

VESTRAL_CLASSE_IMPL(TIndex, TObject)
VESTRAL_CLASSE_IMPL(TIndexReferences, TIndex)

TIndex::TIndex(const std::string& aNom, uint8_t aUnicite, const std::vector<TypeCleIndex>& aCles, TCustomTable* aTable)
    : Nom(aNom), Table(aTable) {
  if (!aTable) return;
  RegleUnicite = aUnicite;
  for (const TypeCleIndex& c : aCles) AjouterCle(c.Colonne, c.Sens, c.Mode);
  // Live plus freed rows give the number of rows ever used: with 5 live and 2 freed, rows 0 to 6
  // are scanned and the freed ones skipped.
  int32_t lTotal = aTable->NombreArticles + static_cast<int32_t>(aTable->LignesLibres.size());
  for (int32_t r = 0; r < lTotal; ++r)
    if (aTable->ArticleExiste(r)) AjouterATrier(static_cast<uint32_t>(r));
  // Without a rule the sort waits for the first lookup.
  if (RegleUnicite != ruiSansRegle) ToutTrier();
}

TIndex::~TIndex() { Etat = EI_Detruite; }

TIndexReferences::TIndexReferences(TCustomChamp* aChampReference) {
  Table = aChampReference->Table;
  RegleUnicite = ruiSansRegle;
  Cles.push_back({aChampReference, aChampReference->Colonne, 0, 0});
  NombreChamps = 1;
  if (aChampReference->Colonne >= 0 && aChampReference->Colonne < 256) ChampsConcernes.set(aChampReference->Colonne);
}

void TIndex::AjouterCle(int32_t aColonne, uint8_t aSens, int32_t aMode) {
  TCustomChamp* lChamp = Table ? Table->GetChamp(aColonne) : nullptr;
  // Raises when the index has no table or the table lacks the column.
  if (!lChamp) throw std::out_of_range("TIndex.AjouterCle : colonne " + std::to_string(aColonne));
  Cles.push_back({lChamp, aColonne, aSens, aMode});
  NombreChamps = static_cast<int32_t>(Cles.size());
  if (aColonne >= 0 && aColonne < 256) ChampsConcernes.set(aColonne);
}

int TIndex::ComparerLignes(int32_t aLigneA, int32_t aLigneB) const {
  for (const TypePartieCle& p : Cles) {
    // The first key part that differs decides; Sens 1 reverses its sign. A final 0 means equal
    // keys, not the same row.
    int r = p.Champ->Comparer(*p.Champ, aLigneA, aLigneB, p.Mode, 0);
    if (r != 0) return p.Sens == 1 ? -r : r;
  }
  return 0;
}

int TIndex::ComparerArticleLigne(const TArticle* aArticle, int32_t aLigne) const {
  for (const TypePartieCle& p : Cles) {
    // The article's values are read in its own table at its own row, which may be a transient one.
    // A column missing there is passed over, as if equal.
    TCustomChamp* lChampArticle = aArticle->Table ? aArticle->Table->GetChamp(p.Colonne) : nullptr;
    if (!lChampArticle) continue;
    int r = p.Champ->Comparer(*lChampArticle, aArticle->Ligne, aLigne, p.Mode, 0);
    if (r != 0) return p.Sens == 1 ? -r : r;
  }
  return 0;
}

bool TIndex::CleNulle(const TCustomTable* aTable, int32_t aLigne) const {
  for (const TypePartieCle& p : Cles) {
    TCustomChamp* c = aTable ? aTable->GetChamp(p.Colonne) : nullptr;
    if (!c) c = p.Champ;
    // One non-null part is enough to make the whole key non-null.
    if (!c->EstNul(aLigne)) return false;
  }
  return true;
}

bool TIndex::DansATrier(uint32_t aLigne) const {
  // Binary search, valid only because ATrier is kept in ascending row order.
  int32_t lBas = 1, lHaut = ATrier.NombreElements;
  while (lBas <= lHaut) {
    int32_t lMilieu = lBas + (lHaut - lBas) / 2;
    uint32_t v = ATrier.Valeur(lMilieu);
    if (v == aLigne) return true;
    if (v < aLigne)
      lBas = lMilieu + 1;
    else
      lHaut = lMilieu - 1;
  }
  return false;
}

void TIndex::AjouterATrier(uint32_t aLigne) { ATrier.Ajouter(aLigne); }

void TIndex::RetirerATrier(uint32_t aLigne) { ATrier.Retirer(aLigne); }

int32_t TIndex::Chercher(int32_t aLigne, bool& aTrouve, bool& aDoublon) const {
  aTrouve = false;
  aDoublon = false;
  // Both bounds lie outside the rows still to be examined, so an empty index answers 1 and lHaut
  // ends as the insertion position.
  int32_t lBas = 0, lHaut = NombreTries() + 1;
  while (lBas + 1 < lHaut) {
    int32_t lMilieu = (lBas + lHaut) / 2;
    int32_t e = static_cast<int32_t>(Tries.Valeur(lMilieu));
    if (e == aLigne) {
      aTrouve = true;
      return lMilieu;
    }
    int r = ComparerLignes(aLigne, e);
    if (r < 0) {
      lHaut = lMilieu;
    } else if (r > 0) {
      lBas = lMilieu;
    } else {
      aDoublon = true;
      // Equal keys are ordered by row number, which gives each row a single place. With rows 4, 2,
      // 7 holding keys 10, 20, 20, row 5 with key 20 meets row 2 (go right), then row 7 (go left):
      // the answer is 3 with aDoublon set. An equal neighbour is always compared before the bounds
      // meet, so no duplicate is missed.
      if (static_cast<uint32_t>(aLigne) < static_cast<uint32_t>(e))
        lHaut = lMilieu;
      else
        lBas = lMilieu;
    }
  }
  return lHaut;
}

bool TIndex::Inserer(int32_t aLigne, const TypeEnsembleChamps& aChangees, bool aForcer, bool aNouveau) {
  if (aForcer || Etat == EI_Valide) {
    // Placed now if forced, or if a rule exists and the row is new or one of its key columns
    // changed.
    bool lDue = aForcer || (RegleUnicite != ruiSansRegle && (aNouveau || SeRencontrent(aChangees, ChampsConcernes)));
    if (lDue) {
      bool lTrouve, lDoublon;
      int32_t lPosition = Chercher(aLigne, lTrouve, lDoublon);
      if (!lTrouve) {
        // A duplicate is refused before anything is altered, so a row that was waiting stays in
        // ATrier. Under ruiCleUniqueSiNonNulle, wholly null keys may repeat.
        if (RegleUnicite != ruiSansRegle && lDoublon &&
            !(RegleUnicite == ruiCleUniqueSiNonNulle && CleNulle(Table, aLigne)))
          return false;
        Tries.InsererA(static_cast<uint32_t>(aLigne), lPosition);
      }
      RetirerATrier(static_cast<uint32_t>(aLigne));
      return true;
    }
    if (!aNouveau && !SeRencontrent(aChangees, ChampsConcernes)) return true;
    AjouterATrier(static_cast<uint32_t>(aLigne));
    return true;
  }
  // While loading, rows are only queued and uniqueness is not examined.
  if (Etat == EI_EnChargement) AjouterATrier(static_cast<uint32_t>(aLigne));
  return true;
}

void TIndex::Retirer(int32_t aLigne, const TypeEnsembleChamps& aChangees, bool aSuppression) {
  if (!SeRencontrent(aChangees, ChampsConcernes) && !aSuppression) return;
  if (!DansATrier(static_cast<uint32_t>(aLigne))) {
    int32_t lPosition = PositionDeLigne(aLigne);
    // PositionDeLigne answers one past the end for an absent row, hence the test. A row that is
    // only modified goes back to ATrier; one already waiting there stays.
    if (lPosition <= NombreTries()) Tries.SupprimerA(lPosition);
    if (!aSuppression) AjouterATrier(static_cast<uint32_t>(aLigne));
  } else if (aSuppression) {
    RetirerATrier(static_cast<uint32_t>(aLigne));
  }
}

bool TIndex::ToutTrier() {
  // Each success takes the first row out of ATrier, which ends the loop. A refused row stops it
  // and remains waiting with those after it.
  while (ATrier.NombreElements > 0)
    if (!Inserer(static_cast<int32_t>(ATrier.Valeur(1)), TypeEnsembleChamps{}, true, false)) return false;
  return true;
}

// Answers 0 when an equal key exists, 1 when aPosition is the first greater key, 2 when all keys
// are smaller and aPosition is AucuneLigne. With keys 10, 20, 20, 20, 30: 20 from another table
// gives position 2 and status 0, 25 gives 5 and 1, 40 gives 2.
uint8_t TIndex::ChercherArticle(TArticle* aArticle, int32_t& aPosition, bool& aDoublon) {
  ToutTrier();
  aPosition = AucuneLigne;
  aDoublon = false;
  uint8_t lStatut = 2;
  TypeReferenceArticle lRef;
  aArticle->Reference(lRef);
  bool lMemeTable = lRef.Table == Table && lRef.IndiceArticle != AucuneLigne;
  int32_t r = lRef.IndiceArticle;
  int32_t p = aArticle->PositionIndex;
  // The remembered position is only a hint: it serves if that slot still holds the article's row
  // and the keys still agree.
  if (lMemeTable && p >= 1 && p <= NombreTries() && static_cast<int32_t>(Tries.Valeur(p)) == r &&
      ComparerArticleLigne(aArticle, r) == 0) {
    aPosition = p;
    aArticle->PositionIndex = p;
    return 0;
  }
  int32_t lBas = 0, lHaut = NombreTries() + 1;
  while (lBas + 1 < lHaut) {
    int32_t lMilieu = (lBas + lHaut) / 2;
    int32_t e = static_cast<int32_t>(Tries.Valeur(lMilieu));
    int c = ComparerArticleLigne(aArticle, e);
    // The article's own row is not a duplicate of itself.
    if (lMemeTable && e == r && c == 0) {
      lStatut = 0;
      lHaut = lMilieu;
      break;
    }
    if (c < 0) {
      lHaut = lMilieu;
    } else if (c > 0) {
      lBas = lMilieu;
    } else {
      aDoublon = true;
      lStatut = 0;
      aPosition = lMilieu;
      // For an article of this table the search heads for its own row by row number; otherwise it
      // goes left, to the first equal key.
      if (lMemeTable && static_cast<uint32_t>(r) >= static_cast<uint32_t>(e))
        lBas = lMilieu;
      else
        lHaut = lMilieu;
    }
  }
  if (aPosition == AucuneLigne) aPosition = lHaut;
  if (aPosition > NombreTries())
    aPosition = AucuneLigne;
  else if (lStatut == 2)
    lStatut = 1;
  aArticle->PositionIndex = aPosition;
  return lStatut;
}

bool TIndex::CreeraitDoublon(TArticle* aArticle, const TypeEnsembleChamps& aChangees) {
  if (RegleUnicite == ruiSansRegle || !SeRencontrent(aChangees, ChampsConcernes)) return false;
  int32_t lPosition;
  bool lDoublon;
  ChercherArticle(aArticle, lPosition, lDoublon);
  // The null test reads the article's own table, where the values about to be written are.
  if (lDoublon && RegleUnicite == ruiCleUniqueSiNonNulle && CleNulle(aArticle->Table, aArticle->Ligne)) return false;
  return lDoublon;
}

uint8_t TIndex::ChercherReference(const TypeReferenceArticle& aReference, int32_t& aPosition, bool& aTrouve) {
  ToutTrier();
  aTrouve = false;
  uint8_t lStatut = 2;
  // Only the first key part is compared, so the index has to be ordered by that reference field,
  // ascending, as TIndexReferences sets it up.
  TCustomChamp* lChamp = Cles.empty() ? nullptr : Cles.front().Champ;
  int32_t lBas = 0, lHaut = NombreTries() + 1;
  while (lChamp && lBas + 1 < lHaut) {
    int32_t lMilieu = (lBas + lHaut) / 2;
    TypeReferenceArticle lValeur;
    lChamp->ValeurReference(static_cast<int32_t>(Tries.Valeur(lMilieu)), lValeur);
    int c = TMethodesReferenceArticle::Comparer(aReference, lValeur, 0, 0);
    if (c == 0) {
      aTrouve = true;
      lStatut = 0;
    }
    // Going left on equality leads to the first of several equal references. The status has the
    // same meaning as in ChercherArticle.
    if (c <= 0)
      lHaut = lMilieu;
    else
      lBas = lMilieu;
  }
  aPosition = lHaut;
  if (aPosition > NombreTries()) {
    aPosition = AucuneLigne;
  } else if (!aTrouve) {
    lStatut = 1;
  }
  return lStatut;
}

int32_t TIndex::LigneALaPosition(int32_t aPosition) {
  ToutTrier();
  if (!Table || aPosition < 1 || aPosition > Table->NombreArticles || aPosition > NombreTries()) return AucuneLigne;
  return static_cast<int32_t>(Tries.Valeur(aPosition));
}

int32_t TIndex::PositionDeLigne(int32_t aLigne) {
  ToutTrier();
  bool lTrouve, lDoublon;
  int32_t lPosition = Chercher(aLigne, lTrouve, lDoublon);
  // An absent row gives one past the last position, not AucuneLigne.
  return lTrouve ? lPosition : NombreTries() + 1;
}

TListeArticles* TIndex::ListeArticles() {
  ToutTrier();
  // The list is new at each call and the index keeps no pointer to it, so the caller must free it.
  auto* lListe = new TListeArticles(true, true, std::max(NombreTries(), 1));
  for (int32_t p = 1; p <= NombreTries(); ++p) lListe->Ajouter({static_cast<int32_t>(Tries.Valeur(p)), Table});
  return lListe;
}

void TIndex::ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils) const {
  if (aFils) *aFils = pugi::xml_node();
  if (aMode != 1) return;
  pugi::xml_node lIndex = aNoeud.append_child("index");
  lIndex.append_attribute("nom") = Cp1252VersUtf8(Nom).c_str();
  static const char* const kUnicite[] = {"sans", "unique", "saufzero"};
  // The texts follow the numeric values of the rule, 0 to 2; any other value is written as empty
  // text.
  lIndex.append_attribute("unicite") = RegleUnicite <= 2 ? kUnicite[RegleUnicite] : "";
  for (const TypePartieCle& p : Cles) {
    pugi::xml_node lChamp;
    p.Champ->ExporterXML(lIndex, aMode, &lChamp);
    lChamp.append_attribute("sens") = p.Sens == 1 ? "decroissant" : "croissant";
    lChamp.append_attribute("mode") = p.Mode;
  }
  if (aFils) *aFils = lIndex;
}

void TIndex::AssignerStructure(const TIndex& aSource, TCustomTable* aNouvelleTable) {
  Nom = aSource.Nom;
  Etat = aSource.Etat;
  RegleUnicite = aSource.RegleUnicite;
  ChampsConcernes = aSource.ChampsConcernes;
  Table = aNouvelleTable;
  Cles = aSource.Cles;
  // The copied keys still point to the source's fields; they are redirected by column, or
  // comparisons would read the source's values. The new table's fields must therefore exist before
  // this call.
  for (TypePartieCle& p : Cles)
    if (TCustomChamp* c = aNouvelleTable ? aNouvelleTable->GetChamp(p.Colonne) : nullptr) p.Champ = c;
  NombreChamps = static_cast<int32_t>(Cles.size());
  // Row numbers are taken over unchanged, so they fit only a table whose rows are numbered like
  // the source's.
  Tries.Assigner(aSource.Tries);
  ATrier.Assigner(aSource.ATrier);
}

std::string TIndex::TracerProprietes() const {
  return "Nom = " + Nom + "\r\nEtat = " + TChaineType::TexteEtat(Etat) + "\r\nTable de classe = " +
         (Table ? Table->NomClasseArticle() : std::string()) +
         "\r\nRegleUnicite = " + TChaineType::TexteRegleUnicite(RegleUnicite) +
         "\r\nNombreChamps = " + std::to_string(NombreChamps) +
         "\r\nChampsConcernes = " + TChaineType::TexteEnsemble(ChampsConcernes) +
         "\r\nNombre articles tri\xE9s = " + std::to_string(Tries.NombreElements) +
         "\r\nNombre articles \xE0 trier = " + std::to_string(ATrier.NombreElements);
}

std::string TIndex::TracerElements() const {
  return const_cast<TTableauIndices&>(Tries).Tracer(false, nullptr) +
         const_cast<TTableauIndices&>(ATrier).Tracer(false, nullptr);
}
