/*
 * Writes references into a column while keeping two records in step: the referential's record of
 * reference columns by class, and the optional index of rows by reference. SetReference,
 * SetArticle and EffacerReferencesA go through Ecrire, which takes the row out of the index,
 * stores the value and puts the row back.
 */
#include "store/ChampReference.h"

#include "store/Article.h"
#include "store/Base.h"
#include "store/CustomTable.h"
#include "store/Index.h"
#include "store/Referentiel.h"
#include "store/Table.h"

VESTRAL_CLASSE_IMPL(TChampReference, TCustomChamp)

std::string TTraitsChamp<TArrayOfReferenceArticle>::Texte(const TypeReferenceArticle& v) {
  return TCustomTable::TexteArticle(v.Table, v.IndiceArticle);
}

TChampReference::TChampReference(const std::string& aNom, bool aReferenceIndexee, bool aReferenceNulle,
                                 int32_t aCapacite, const TClasseArticle* aClasse, TCustomTable* aTable) {
  Create(aNom, 0, aCapacite, aTable);
  Classe = aClasse;
  ReferenceNulle = aReferenceNulle;
  TReferentiel::AjouterReference(this, Classe);
  if (aReferenceIndexee) Index = std::make_unique<TIndexReferences>(this);
}

TChampReference::~TChampReference() {
  if (Classe) TReferentiel::RetirerReference(this, Classe);
  Index.reset();
}

std::string TChampReference::NomType() const { return Classe ? Classe->Nom : ""; }

void TChampReference::AvantModification(int32_t aLigne, bool) {
  // The row must leave the index while it still holds its old value, hence the call before
  // SetValeur.
  if (Index && Table) Index->Retirer(aLigne, TypeEnsembleChamps{}, true);
}

bool TChampReference::ApresModification(int32_t aLigne) {
  if (!Index || !Table) return true;
  // When ReferenceNulle is false, a null reference stays out of the index and gives false; Ecrire
  // has already stored the value by then.
  if (!ReferenceNulle && Valeur(aLigne).Table == nullptr) return false;
  return Index->Inserer(aLigne, TypeEnsembleChamps{}, true, false);
}

void TChampReference::ValeurReference(int32_t aLigne, TypeReferenceArticle& aReference) const {
  aReference = Valeur(aLigne);
}

void TChampReference::AssignerStructure(const TCustomChamp& aSource, const TParametreAssignationChamp& aParametre) {
  TChampValeurs<TArrayOfReferenceArticle>::AssignerStructure(aSource, aParametre);
  auto* lSource = dynamic_cast<const TChampReference*>(&aSource);
  if (!lSource) return;
  Classe = lSource->Classe;
  ReferenceNulle = lSource->ReferenceNulle;
  if (lSource->Index) {
    Index = std::make_unique<TIndexReferences>();
    Index->AssignerStructure(*lSource->Index, Table);
    // The keys must read this column, not the one the structure was copied from.
    for (auto& c : Index->Cles) c.Champ = this;
  }
  TReferentiel::AjouterReference(this, Classe);
}

bool TChampReference::Ecrire(int32_t aLigne, const TypeReferenceArticle& aValeur) {
  AvantModification(aLigne, true);
  SetValeur(aLigne, aValeur);
  return ApresModification(aLigne);
}

bool TChampReference::SetReference(int32_t aIndiceArticle, TCustomTable* aTable, int32_t aLigne) {
  TypeReferenceArticle r;
  // SetReference(4, t, 7) stores {4, t} in row 7; a null table or AucuneLigne stores a null
  // reference there instead.
  if (aTable && aIndiceArticle != AucuneLigne) r = {aIndiceArticle, aTable};
  return Ecrire(aLigne, r);
}

bool TChampReference::SetArticle(const TArticle* aArticle, int32_t aLigne) {
  TypeReferenceArticle r;
  if (aArticle && TArticle::EstVivant(aArticle)) aArticle->Reference(r);
  // Whatever counts as a null reference is stored in one form, the default one, which is also what
  // a null or dead article gives.
  if (EstReferenceNulle(r)) r = TypeReferenceArticle{};
  return Ecrire(aLigne, r);
}

bool TChampReference::EffacerReferencesA(const TypeReferenceArticle& aReference) {
  bool lChange = false;
  int32_t lDepart = AucuneLigne;
  // Each pass clears one row. With an index, Ecrire moves the row away from aReference, so the
  // next lookup can find another. Without one, the search resumes after the cleared row: if rows 2
  // and 5 match, lDepart becomes 3, then 6. The loop stops after NombreValeurs() + 1 passes at the
  // latest.
  for (int lGarde = 0; lGarde <= NombreValeurs(); ++lGarde) {
    int32_t lLigne = AucuneLigne;
    if (Index) {
      int32_t lPosition;
      bool lTrouve = false;
      Index->ChercherReference(aReference, lPosition, lTrouve);
      if (!lTrouve) break;
      lLigne = Index->LigneALaPosition(lPosition);
    } else if (!ChercherValeur(aReference, lLigne, lDepart)) {
      break;
    }
    if (lLigne == AucuneLigne) break;
    Ecrire(lLigne, TypeReferenceArticle{});
    lChange = true;
    lDepart = lLigne + 1;
  }
  return lChange;
}
