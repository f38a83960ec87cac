/*
 * Works on the tables of a base without holding them: the base passes itself to TReferentiel to
 * list, walk, copy or remove them. Default articles, the detailed trace and the XML export each
 * hand a small visitor to ParcourirTables, and the trace text is then read back from its visitor.
 */
#include "store/Base.h"

#include <pugixml.hpp>

#include "platform/Format.h"
#include "store/Article.h"
#include "store/FabriqueArticles.h"
#include "store/Referentiel.h"
#include "store/Table.h"

VESTRAL_CLASSE_IMPL(TBase, TObject)

TBase::TBase(uint8_t aOption) : Option(aOption) {}

TBase::~TBase() {
  // The state changes before the tables go, so code reached from SupprimerTables already sees
  // EI_Detruite in this base.
  Etat = EI_Detruite;
  TReferentiel::SupprimerTables(this);
}

TTable* TBase::CreerTableVierge() const { return new TTable(); }

TTable* TBase::CreerTable(const TClasseArticle* aClasseArticle) {
  return new TTable(aClasseArticle, 1024, true, this);
}

void TBase::Assigner(TBase* aSource) {
  if (aSource && aSource != this) TReferentiel::CopierBase(aSource, this);
}

namespace Base_detail {
struct TCreerArticlesParDefaut : TVisiteurTables {
  int32_t Traiter(TCustomTable* aTable) override {
    if (auto* t = dynamic_cast<TTable*>(aTable)) t->CreerArticlesParDefaut();
    return 0;
  }
};
struct TTracerTables : TVisiteurTables {
  explicit TTracerTables(TCustomTraceur* aTraceur) : Traceur(aTraceur) {}
  TCustomTraceur* Traceur;
  std::string Texte;
  int32_t Traiter(TCustomTable* aTable) override {
    // The separator goes in front of a table's text once some text is there: "A" then "B" gives
    // "A\r\nB", with no line end after B.
    if (!Texte.empty()) Texte += "\r\n";
    Texte += aTable->Tracer(true, Traceur);
    return 0;
  }
};
struct TSaveTableToXMLNode : TVisiteurTables {
  pugi::xml_node* Noeud;
  int Mode;
  TSaveTableToXMLNode(pugi::xml_node& aNoeud, int aMode) : Noeud(&aNoeud), Mode(aMode) {}
  int32_t Traiter(TCustomTable* aTable) override {
    aTable->ExporterXML(*Noeud, Mode);
    return 0;
  }
};
}  // namespace Base_detail

void TBase::CreerArticlesParDefaut() {
  Base_detail::TCreerArticlesParDefaut v;
  ParcourirTables(v);
}

std::string TBase::Tracer(bool aDetail, TCustomTraceur* aTraceur) const {
  if (!aDetail) return TexteTrace();
  Base_detail::TTracerTables v(aTraceur);
  ParcourirTables(v);
  return v.Texte;
}

std::string TBase::TexteTrace() const { return Format("%s contenant %d tables(s)", {ClassName(), NombreTables()}); }

TTable* TBase::TableDeClasse(const TClasseArticle* aClasseArticle) const {
  std::vector<TCustomTable*> l = TReferentiel::ListeTables(aClasseArticle, const_cast<TBase*>(this));
  // The answer must be unambiguous: no table or two tables of the class give null, as does a
  // single table that is not a TTable.
  return l.size() == 1 ? dynamic_cast<TTable*>(l.front()) : nullptr;
}

int32_t TBase::NombreTables() const {
  return static_cast<int32_t>(TReferentiel::ListeTables(&TArticle::Classe(), const_cast<TBase*>(this)).size());
}

int32_t TBase::ParcourirTables(TVisiteurTables& aVisiteur) const {
  return TReferentiel::ParcourirTables(aVisiteur, const_cast<TBase*>(this));
}

void TBase::ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils) {
  // In mode 0 the referential exports straight into aNoeud, in mode 1, and aFils receives aNoeud
  // itself. In other modes the tables write under a new "base" node, and aFils receives that one.
  if (aMode == 0) {
    TReferentiel::ExporterXML(aNoeud, 1, this);
    if (aFils) *aFils = aNoeud;
    return;
  }
  pugi::xml_node lBase = aNoeud.append_child("base");
  lBase.append_attribute("classe") = ClassName().c_str();
  Base_detail::TSaveTableToXMLNode v(lBase, aMode);
  ParcourirTables(v);
  if (aFils) *aFils = lBase;
}
