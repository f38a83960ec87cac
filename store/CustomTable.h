// Column store under every table of the article kernel: one field object per
// published property of the article class; rows from 0, freed rows reused
// last freed first. No operation raises: failures answer False and set Erreur.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "core/ArrayOfCardinal.h"
#include "store/ArrayOfChamp.h"
#include "store/CustomChamp.h"
#include "store/TypesArticle.h"

class TErreur;
class TCustomTraceur;

class TCustomTable : public TObject {
  VESTRAL_CLASSE(TCustomTable)
 public:
  TCustomTable(const TClasseArticle* aClasseArticle, int32_t aCapacite, TBase* aBase);
  TCustomTable() = default;  // bare table, filled by AssignerStructure
  ~TCustomTable() override;

  const TClasseArticle* ClasseArticle = nullptr;
  TBase* Base = nullptr;
  TChampsPossedes Champs;  // position = column
  TCustomChamp* PremierChamp = nullptr;
  int32_t NombreArticles = 0;
  std::unique_ptr<TFabriqueArticles> Fabrique;
  // Freed rows, reused last freed first.
  struct TLignesLibres : TArrayOfCardinal {
    TLignesLibres() : TArrayOfCardinal(32, true) {}
    bool empty() const { return NombreElements == 0; }
    size_t size() const { return static_cast<size_t>(NombreElements); }
    uint32_t back() const { return GetElement(NombreElements - 1); }
    void pop_back() { Supprimer(NombreElements - 1, false); }
    void push_back(uint32_t aLigne) { Ajouter(aLigne); }
  } LignesLibres;
  int32_t Erreur = 0;

  virtual bool AssignerChamps(TCustomTable* aTableSource, int32_t aLigneSource, int32_t aLigne);
  virtual bool AssignerArticle(TArticle* aArticle, int32_t& aLigne);
  virtual void AssignerStructure(TCustomTable* aSource, TBase* aBaseSource, TBase* aBaseDestination);
  virtual bool NouvelArticle(int32_t& aLigne);
  virtual bool SupprimerArticle(int32_t aLigne1);
  virtual bool ModifierArticle(TArticle* aArticle, int32_t aLigne);
  virtual bool RemplacerArticle(TArticle* aArticle, int32_t aLigne);
  virtual bool EcrireArticle(int32_t aLigne1, TArticle* aArticle);
  virtual bool Supprimer(int32_t aLigne1);
  virtual std::string TexteErreur() const;
  virtual void Verifier(uint8_t aOptions, TErreur*& aErreurs);
  virtual std::string TracerProprietes() const;
  virtual std::string TracerFils(bool aDetail, TCustomTraceur* aTraceur = nullptr) const;
  virtual std::string Tracer(bool aDetail, TCustomTraceur* aTraceur = nullptr) const;
  virtual void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr);
  virtual std::string TexteTrace() const;
  // True for the scratch tables of transient articles.
  virtual bool EstTransitoire() const { return false; }

  TCustomChamp* GetChamp(int32_t aColonne) const;
  int32_t NombreChamps() const { return static_cast<int32_t>(Champs.size()); }
  bool ArticleExiste(int32_t aLigne) const;
  std::string NomClasseArticle() const;
  // Declares the table to the referential (a table made bare then filled).
  void Enregistrer();

  // Block "classe" with one "name = value" line per field, on the tracer (the default one when nil).
  static std::string TracerArticle(const TCustomTable* aTable, int32_t aLigne, TCustomTraceur* aTraceur = nullptr);
  static std::string TexteArticle(const TCustomTable* aTable, int32_t aLigne);
  // Column by column, the sign of (article's value - row's value); first non-zero answer.
  static int32_t ComparerArticle(const TCustomTable* aTable, int32_t aLigne, const TArticle* aArticle);

 protected:
  // aEnregistrer: the table is declared to the referential (not the transient tables).
  TCustomTable(const TClasseArticle* aClasseArticle, int32_t aCapacite, TBase* aBase, bool aEnregistrer);
  bool FEnregistree = false;
};
