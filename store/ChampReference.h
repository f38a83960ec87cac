// Reference column: each row designates a row of a table of article class Classe.
// With an index, the column keeps its TIndexReferences in step with its values.
#pragma once

#include <memory>

#include "store/ArrayOfReferenceArticle.h"
#include "store/CustomChamp.h"

class TIndexReferences;

template <>
struct TTraitsChamp<TArrayOfReferenceArticle> {
  // The default-built reference, the same value that EffacerReferencesA writes to clear a row.
  static TypeReferenceArticle Nul() { return {}; }
  static std::string Texte(const TypeReferenceArticle& v);
  static std::vector<std::string> NomsTypes() { return {}; }
  static std::string NomType() { return ""; }
};

class TChampReference : public TChampValeurs<TArrayOfReferenceArticle> {
  VESTRAL_CLASSE(TChampReference)
 public:
  TChampReference() = default;
  TChampReference(const std::string& aNom, bool aReferenceIndexee, bool aReferenceNulle, int32_t aCapacite,
                  const TClasseArticle* aClasse, TCustomTable* aTable);
  ~TChampReference() override;

  // Null when the column is not indexed. The type is only declared here, so the destructor is
  // defined in the .cpp, where the type is complete.
  std::unique_ptr<TIndexReferences> Index;
  // The destructor unregisters the column under this class, so it must stay the one given to
  // AjouterReference.
  const TClasseArticle* Classe = nullptr;
  // Consulted when a row is put back in the index; a column without an index does not test it.
  bool ReferenceNulle = false;

  std::string NomType() const override;
  bool ApresModification(int32_t aLigne) override;
  void AvantModification(int32_t aLigne, bool aSuppression) override;
  void ValeurReference(int32_t aLigne, TypeReferenceArticle& aReference) const override;
  void AssignerStructure(const TCustomChamp& aSource, const TParametreAssignationChamp& aParametre) override;

  bool SetReference(int32_t aIndiceArticle, TCustomTable* aTable, int32_t aLigne);
  bool SetArticle(const TArticle* aArticle, int32_t aLigne);
  // True when at least one row was cleared.
  bool EffacerReferencesA(const TypeReferenceArticle& aReference);

 private:
  bool Ecrire(int32_t aLigne, const TypeReferenceArticle& aValeur);
};
