// Scratch tables of transient articles: one per article class, each row
// possibly linked to an origin row of a real table.
#pragma once

#include <memory>

#include "store/ChampReference.h"
#include "store/CustomTable.h"

class TFabriqueTransitoires;

class TTableDeTransitoires : public TCustomTable {
  VESTRAL_CLASSE(TTableDeTransitoires)
 public:
  TTableDeTransitoires(const TClasseArticle* aClasseArticle, int32_t aCapacite);
  ~TTableDeTransitoires() override;

  std::unique_ptr<TChampReference> ChampOrigine;

  bool EstTransitoire() const override { return true; }
  void AssignerStructure(TCustomTable*, TBase*, TBase*) override {}
  bool NouvelArticle(int32_t& aLigne) override;
  bool SupprimerArticle(int32_t aLigne1) override;
  bool RemplacerArticle(TArticle* aArticle, int32_t aLigne) override;
  bool EcrireArticle(int32_t aLigne1, TArticle* aArticle) override;
  bool Supprimer(int32_t aLigne1) override;
  std::string TexteErreur() const override;
  // Frees the table at the next collection when it holds no row.
  void Collecter();

  TArticle* ObtenirArticle(TCustomTable* aTable, int32_t aLigne1);
  void RendreArticle(TArticle* aArticle);
  bool Lier(int32_t aLigneOrigine, TCustomTable* aTableOrigine, bool aCopier, int32_t aLigne);
  void Origine(int32_t aLigne, TypeReferenceArticle& aReference);
  TCustomTable* TableOrigine(int32_t aLigne);
  int32_t IndiceOrigine(int32_t aLigne);
  void ViderArticle(int32_t aLigne);
  void OublierOrigine(int32_t aLigneOrigine, TCustomTable* aTableOrigine);
  // Every scratch row whose origin lies in that table loses its origin (the table goes away).
  void OublierTable(TCustomTable* aTableOrigine);
  TFabriqueTransitoires* FabriqueTransitoires() const;

 private:
  std::string FTexteErreurOrigine;  // the origin table's text of its last refusal
};

// Process-wide list of transient tables, one per article class.
class TGestionnaireTablesTransitoires {
 public:
  static TTableDeTransitoires* TableDeClasse(const TClasseArticle* aClasse);
  static TTableDeTransitoires* TrouverTable(const TClasseArticle* aClasse);  // nullptr when not made
  static void RetirerClasse(const TClasseArticle* aClasse);
  // Collection pass of every transient table.
  static void CollecterTables();
  // Frees every transient table (finalisation).
  static void Finaliser();
};
