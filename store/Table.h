// Table of the article kernel holding real data: a column store with an
// article factory and sorted indexes. Every write goes through
// AssignerArticle, which checks uniqueness before changing anything and puts
// the table back as it was when an index refuses the row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/ArrayOfIndex.h"
#include "store/CustomTable.h"
#include "store/Index.h"

class TTable : public TCustomTable {
  VESTRAL_CLASSE(TTable)
 public:
  TTable(const TClasseArticle* aClasseArticle, int32_t aCapacite, bool aCreerIndexPrincipal, TBase* aBase);
  TTable() = default;  // bare table, filled by AssignerStructure
  ~TTable() override;

  TIndexesPossedes Indexes;  // an index's number is its position
  int32_t IndexPrincipal = AucuneLigne;
  int32_t IndexEnErreur = AucuneLigne;
  uint8_t Etat = EI_Valide;
  int32_t NombreIndexStructure = 0;

  bool AssignerArticle(TArticle* aArticle, int32_t& aLigne) override;
  void AssignerStructure(TCustomTable* aSource, TBase* aBaseSource, TBase* aBaseDestination) override;
  bool Supprimer(int32_t aLigne1) override;
  std::string TexteErreur() const override;
  void Verifier(uint8_t aOptions, TErreur*& aErreurs) override;
  std::string TracerProprietes() const override;
  std::string TracerFils(bool aDetail, TCustomTraceur* aTraceur = nullptr) const override;
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur = nullptr) const override;
  void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr) override;
  std::string TexteTrace() const override;
  virtual void ApresCreationIndexPrincipal() {}
  virtual void CreerArticlesParDefaut();
  virtual TArticle* Article(int32_t aLigne1, bool aTransitoire);
  virtual TArticle* ArticleParIndex(int32_t aIndex, int32_t aPosition, bool aTransitoire);

  // Bulk loading: EI_EnChargement skips the duplicate check and defers all
  // index work to the next read; EI_Valide returns to normal writes.
  void DefinirEtat(uint8_t aEtat);

  int32_t AjouterIndex(const std::string& aNom, const std::vector<TypeCleIndex>& aCles, uint8_t aUnicite);
  int32_t AjouterIndexParChamps(const std::string& aNom, const std::vector<TypeCleIndex>& aCles, uint8_t aUnicite) {
    return AjouterIndex(aNom, aCles, aUnicite);
  }
  static int32_t CreerArticle(TTable* aTable, TArticle* aArticle);
  int32_t ChercherDansIndex(TArticle* aArticle, int32_t aIndex, uint8_t& aStatut);
  int32_t LigneDePosition(int32_t aPosition, int32_t aIndex);
  TListeArticles* ListeArticles(int32_t aIndex);
  int32_t Parcourir(int32_t aIndex, class TCustomTraiterArticle* aVisiteur);
  TIndex* GetIndex(int32_t aIndex) const;
};

// Copy context of the index list (the same four values as the field copy).
class TParametreAssignationIndex : public TCustomParametre {
  VESTRAL_CLASSE(TParametreAssignationIndex)
 public:
  TParametreAssignationIndex() = default;
  TParametreAssignationIndex(TBase* aBaseSource, TBase* aBaseDestination, TCustomTable* aTableSource,
                             TCustomTable* aTableDestination)
      : BaseSource(aBaseSource),
        BaseDestination(aBaseDestination),
        TableSource(aTableSource),
        TableDestination(aTableDestination) {}
  TBase* BaseSource = nullptr;
  TBase* BaseDestination = nullptr;
  TCustomTable* TableSource = nullptr;
  TCustomTable* TableDestination = nullptr;
};
