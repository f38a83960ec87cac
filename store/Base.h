// A base groups tables; the referential records which tables each base has.
#pragma once

#include <string>

#include "platform/Classes.h"
#include "store/TypesArticle.h"

namespace pugi {
class xml_node;
}
class TErreur;

class TBase : public TObject {
  VESTRAL_CLASSE(TBase)
 public:
  explicit TBase(uint8_t aOption = 0);
  ~TBase() override;

  uint8_t Etat = EI_Valide;
  uint8_t Option = 0;  // kept, never read by the kernel

  virtual TTable* CreerTableVierge() const;  // a bare table of the class this base makes
  virtual void Initialiser() {}
  virtual TTable* CreerTable(const TClasseArticle* aClasseArticle);
  virtual void Assigner(TBase* aSource);
  virtual void CreerArticlesParDefaut();
  virtual std::string TracerProprietes() const { return ""; }
  virtual std::string TracerFils() const { return ""; }
  virtual std::string Tracer(bool aDetail, TCustomTraceur* aTraceur = nullptr) const;
  virtual std::string TexteTrace() const;

  TTable* TableDeClasse(const TClasseArticle* aClasseArticle) const;
  int32_t NombreTables() const;
  int32_t ParcourirTables(class TVisiteurTables& aVisiteur) const;
  void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr);
};
