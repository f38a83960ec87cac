// Published-property model of article classes.
//
// An article class declares its columns once, in a static table attached to
// its kernel metaclass (TClasseArticle), with the macros at the end of this
// file. Column numbers are the declared indexes; inherited columns come first
// and a gap in the numbering is filled by a placeholder descriptor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "store/TypesArticle.h"

// One declared property, as written by an article class (see macros below).
struct TProprieteDeclaree {
  const char* Libelle;
  int32_t Index;          // -1: no index specifier (takes the current position)
  const char* NomDuType;  // type name as declared (upper-cased when read)
  uint8_t Type;           // run-time type kind (tkClass, tkInteger ...)
  const TClasseArticle& (*ClasseArticle)();  // article-typed property: its class
  const TClass* ClasseObjet;  // class-typed property: its class
  bool ReferenceIndexee;
  bool ReferenceNulle;
};

class TArticle;
class TTable;
// Kernel metaclass of an article class: name, parent, virtual constructor,
// class procedures and the class's own declared properties.
struct TClasseArticle {
  const TClass* Metaclasse;  // the runtime metaclass; its name is the class name
  const char* Nom;
  const TClasseArticle* (*Parent)();  // nullptr for TArticle itself
  TArticle* (*Fabriquer)();           // bare object of the class
  void (*Initialiser)(TTable*);
  void (*CreerArticlesParDefaut)(TTable*);
  const TProprieteDeclaree* Proprietes;
  int32_t NombreProprietes;

  const TClasseArticle* ClasseParente() const { return Parent ? Parent() : nullptr; }
  bool HeriteDe(const TClasseArticle& aAutre) const;
};

class TProprietePubliee {
 public:
  TProprietePubliee(const TClasseArticle* aProprietaire, const std::string& aClasse, uint8_t aType,
                    const std::string& aNomDuType, const std::string& aLibelle);
  TProprietePubliee(const TClasseArticle* aProprietaire, const TProprieteDeclaree& aPropriete);
  virtual ~TProprietePubliee() = default;
  virtual const char* ClassName() const { return "TProprietePubliee"; }

  const TClasseArticle* Proprietaire;
  std::string Libelle;
  std::string NomDuType;
  uint8_t Type = tkRecord;
  std::string Classe = "TObject";          // class name of a class-typed property
  const TClass* ClasseObjet = nullptr;     // its metaclass
  const TClasseArticle* ClasseArticle = nullptr;  // set when that class is an article class

  virtual std::string TracerProprietes() const;
  std::string EnTexte() const;
};

class TChampPublie : public TProprietePubliee {
 public:
  using TProprietePubliee::TProprietePubliee;
  TChampPublie(const TClasseArticle* aProprietaire, const TProprieteDeclaree& aPropriete);
  const char* ClassName() const override { return "TChampPublie"; }
  bool ReferenceIndexee = false;
  bool ReferenceNulle = false;
  std::string TracerProprietes() const override;
};

using TChampPublieRef = std::shared_ptr<TChampPublie>;

// The columns of an article class, position = column number.
class TListeChampsPublies {
 public:
  explicit TListeChampsPublies(const TClasseArticle* aClasse);  // built from the declarations
  TListeChampsPublies() = default;
  const TClasseArticle* ClasseArticle = nullptr;
  std::vector<TChampPublieRef> Elements;
  int32_t NombreElements() const { return static_cast<int32_t>(Elements.size()); }
};

struct TChaineType {
  static std::string TexteEtat(uint8_t aEtat);
  static std::string TexteRegleUnicite(uint8_t aRegle);
  static std::string TexteEnsemble(const TypeEnsembleChamps& aEnsemble);
  static std::string TexteTypeKind(uint8_t aType);
};

// ---- declaration macros ---------------------------------------------------
// In the class body:     ARTICLE_CLASSE(TMonArticle, TArticle)
// In one .cpp file:      ARTICLE_DEFINIR(TMonArticle, TArticle,
//                          PROPRIETE_STRING(Cle, 0), PROPRIETE_INTEGER(Id, 1), ...)
#define ARTICLE_CLASSE(Cls, Parent)                                   \
  VESTRAL_CLASSE(Cls)                                                  \
 public:                                                               \
  static const TClasseArticle& Classe();                              \
  const TClasseArticle& ClasseArticle() const override { return Classe(); }

#define PROPRIETE_TYPEE(Nom, Idx, Type, Kind) \
  TProprieteDeclaree{#Nom, Idx, Type, Kind, nullptr, nullptr, false, false}
#define PROPRIETE_STRING(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "string", tkLString)
#define PROPRIETE_INTEGER(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "Integer", tkInteger)
#define PROPRIETE_CARDINAL(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "Cardinal", tkInteger)
#define PROPRIETE_BOOLEAN(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "Boolean", tkEnumeration)
#define PROPRIETE_DOUBLE(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "Double", tkFloat)
#define PROPRIETE_DATETIME(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "TDateTime", tkFloat)
#define PROPRIETE_WIDESTRING(Nom, Idx) PROPRIETE_TYPEE(Nom, Idx, "WideString", tkWString)
// Column holding objects of class ClasseObjet (not an article class); not owned.
#define PROPRIETE_OBJET(Nom, Idx, ClasseObjet) \
  TProprieteDeclaree{#Nom, Idx, #ClasseObjet, tkClass, nullptr, &ClasseObjet::ClasseStatique, false, false}
#define PROPRIETE_INTERFACE(Nom, Idx) \
  TProprieteDeclaree{#Nom, Idx, "IInterface", tkInterface, nullptr, nullptr, false, false}
// Reference column to rows of article class ClasseRef.
#define PROPRIETE_REFERENCE(Nom, Idx, ClasseRef, Indexee, Nulle) \
  TProprieteDeclaree{#Nom, Idx, #ClasseRef, tkClass, &ClasseRef::Classe, &ClasseRef::ClasseStatique, Indexee, Nulle}

#define ARTICLE_DEFINIR(Cls, ParentCls, ...)                                                    \
  VESTRAL_CLASSE_IMPL(Cls, ParentCls)                                                            \
  const TClasseArticle& Cls::Classe() {                                                          \
    static const TProprieteDeclaree kProprietes[] = {                                            \
        TProprieteDeclaree{nullptr, -1, nullptr, 0, nullptr, nullptr, false, false},             \
        __VA_ARGS__};                                                                             \
    static const TClasseArticle kClasse{                                                         \
        &Cls::ClasseStatique, #Cls, []() -> const TClasseArticle* { return &ParentCls::Classe(); },                  \
        []() -> TArticle* { return new Cls(); }, &Cls::Initialiser, &Cls::CreerArticlesParDefaut, \
        kProprietes + 1, static_cast<int32_t>(sizeof(kProprietes) / sizeof(kProprietes[0])) - 1}; \
    return kClasse;                                                                              \
  }
