// Sorted index over the rows of a table: key parts (column, direction, mode),
// a uniqueness rule, and lazy placement (rows to sort are placed at the next read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/TableauIndices.h"
#include "platform/Classes.h"
#include "store/TypesArticle.h"

namespace pugi {
class xml_node;
}

struct TypeCleIndex {
  int32_t Colonne = 0;
  uint8_t Sens = 0;  // 0 ascending, 1 descending
  int32_t Mode = 0;
};

class TIndex : public TObject {
  VESTRAL_CLASSE(TIndex)
 public:
  struct TypePartieCle {
    TCustomChamp* Champ = nullptr;
    int32_t Colonne = 0;
    uint8_t Sens = 0;
    int32_t Mode = 0;
  };

  TIndex() = default;  // bare index, filled by AssignerStructure
  TIndex(const std::string& aNom, uint8_t aUnicite, const std::vector<TypeCleIndex>& aCles, TCustomTable* aTable);
  ~TIndex() override;

  std::string Nom;
  TCustomTable* Table = nullptr;
  uint8_t Etat = EI_Valide;
  uint8_t RegleUnicite = ruiSansRegle;
  TypeEnsembleChamps ChampsConcernes;
  int32_t NombreChamps = 0;
  std::vector<TypePartieCle> Cles;
  TTableauIndices Tries{512};   // placed rows in key order, position from 1
  TTableauIndices ATrier{512};  // rows still to sort (ascending set)

  void AjouterCle(int32_t aColonne, uint8_t aSens, int32_t aMode);
  bool Inserer(int32_t aLigne, const TypeEnsembleChamps& aChangees, bool aForcer, bool aNouveau);
  void Retirer(int32_t aLigne, const TypeEnsembleChamps& aChangees, bool aSuppression);
  // Status 0 found, 1 positioned on the next greater key, 2 past the end.
  uint8_t ChercherArticle(TArticle* aArticle, int32_t& aPosition, bool& aDoublon);
  bool CreeraitDoublon(TArticle* aArticle, const TypeEnsembleChamps& aChangees);
  uint8_t ChercherReference(const TypeReferenceArticle& aReference, int32_t& aPosition, bool& aTrouve);
  int32_t LigneALaPosition(int32_t aPosition);
  int32_t PositionDeLigne(int32_t aLigne);
  TListeArticles* ListeArticles();
  bool ToutTrier();
  int32_t NombreTries() const { return Tries.NombreElements; }
  void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr) const;
  virtual void AssignerStructure(const TIndex& aSource, TCustomTable* aNouvelleTable);
  std::string TracerProprietes() const;
  std::string TracerElements() const;

 protected:
  // Sign of row A's key relative to row B's key.
  int ComparerLignes(int32_t aLigneA, int32_t aLigneB) const;
  int ComparerArticleLigne(const TArticle* aArticle, int32_t aLigne) const;
  bool CleNulle(const TCustomTable* aTable, int32_t aLigne) const;
  int32_t Chercher(int32_t aLigne, bool& aTrouve, bool& aDoublon) const;

 public:
  bool DansATrier(uint32_t aLigne) const;
  void AjouterATrier(uint32_t aLigne);
  void RetirerATrier(uint32_t aLigne);
};

// The index of one reference column, owned by that column.
class TIndexReferences : public TIndex {
  VESTRAL_CLASSE(TIndexReferences)
 public:
  TIndexReferences() = default;
  explicit TIndexReferences(TCustomChamp* aChampReference);
};
