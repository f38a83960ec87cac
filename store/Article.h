// TArticle: a light handle onto one row of a kernel table. The values live in
// the table's field objects, one column per published property of the class.
//
// Three genres: a table article (made and cached by its table's factory), a
// transient article (owns a scratch row of its class's transient table,
// optionally linked to an origin row) and a reference article.
// Creer, Modifier and Supprimer never raise: nil on success, else an error tree.
//
// Declaring an article class:
//   class TMonArticle : public TArticle {
//     ARTICLE_CLASSE(TMonArticle, TArticle)
//    public:
//     std::string Cle() const { return GetChampString(0); }
//     void SetCle(const std::string& v) { SetChampString(0, v); }
//     static void Initialiser(TTable* aTable);   // optional: the class's indexes
//   };
//   ARTICLE_DEFINIR(TMonArticle, TArticle, PROPRIETE_STRING(Cle, 0))   // in a .cpp
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ObjetInterfacable.h"
#include "platform/Classes.h"
#include "store/ArrayOfReferenceArticle.h"
#include "store/ProprietePubliee.h"
#include "store/TypesArticle.h"

namespace pugi {
class xml_node;
}
class TErreur;

class TArticle : public TObjetInterfacable {
  VESTRAL_CLASSE(TArticle)
 public:
  static const TClasseArticle& Classe();
  virtual const TClasseArticle& ClasseArticle() const { return Classe(); }

  TArticle() = default;
  ~TArticle() override;

  int32_t Handle = 0;
  uint8_t Genre = GA_Ligne;
  TCustomTable* Table = nullptr;
  int32_t Ligne = AucuneLigne;
  int32_t PositionIndex = AucuneLigne;
  uint8_t Etat = EI_Valide;

  // Construction proper (the virtual constructor of the class calls it).
  void Create(TCustomTable* aTable, TFabriqueArticles* aFabrique, int32_t aLigne1, uint8_t aGenre);
  // Makes an article of a class through its virtual constructor.
  static TArticle* Construire(const TClasseArticle& aClasse, TCustomTable* aTable, TFabriqueArticles* aFabrique,
                              int32_t aLigne1, uint8_t aGenre);

  // Class procedures (hidden, not overridden, by subclasses; the metaclass keeps the right one).
  static TListeChampsPublies ListeChampsPublies(const TClasseArticle& aClasse) { return TListeChampsPublies(&aClasse); }
  static void Initialiser(TTable*) {}
  static void CreerArticlesParDefaut(TTable*) {}

  virtual int32_t Reserve1() { return 0; }
  virtual int32_t Reserve2() { return 0; }
  virtual void ViderTransitoire();
  virtual bool Assigner(TArticle* aAutre);
  virtual bool Copier(TArticle* aAutre);
  virtual TErreur* Creer(TCustomTable* aTable);
  virtual TErreur* Modifier(TArticle* aAutre);
  virtual bool SuppressionInterdite() { return false; }
  virtual TListeArticles* ListeArticlesSupprimables(TListeArticles* aListe);
  virtual TErreur* Supprimer();
  virtual void Verifier(uint8_t /*aOptions*/, TErreur*& /*aErreurs*/) {}
  virtual std::string TracerProprietes() const { return ""; }
  virtual std::string TracerFils() const { return ""; }
  // The tracer given (the default tracer when none) lays out the detailed trace.
  virtual std::string Tracer(bool aDetail, TCustomTraceur* aTraceur = nullptr) const;
  virtual std::string Texte() const;

  // Transient articles of a class, from its transient table.
  static TArticle* ObtenirTransitoire(const TClasseArticle& aClasse, TCustomTable* aTable = nullptr,
                                      int32_t aLigne1 = AucuneLigne);
  template <class A>
  static A* ObtenirTransitoire(TCustomTable* aTable = nullptr, int32_t aLigne1 = AucuneLigne) {
    return static_cast<A*>(ObtenirTransitoire(A::Classe(), aTable, aLigne1));
  }
  static void RendreTransitoire(TArticle* aArticle);

  void Lier(TCustomTable* aTable, int32_t aLigne1, bool aCopier);
  void Delier();
  void Reference(TypeReferenceArticle& aReference) const;
  TypeReferenceArticle Reference() const {
    TypeReferenceArticle r;
    Reference(r);
    return r;
  }
  bool PositionnerParIndex(TTable* aTable, int32_t aIndex, int32_t aPosition);
  // 0 found, 1 not found (on the next greater key), 2 past the end or no such index.
  static uint8_t ChercherParIndex(TArticle* aArticle, TTable* aTable, int32_t aIndex);
  // Sign of B relative to A.
  static int32_t Comparer(const TArticle* A, const TArticle* B);
  void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr) const;
  static bool EstVivant(const TArticle* aArticle);
  bool EstVivant() const { return EstVivant(this); }
  // Released: Etat 2, no row.
  void Invalider();

  // Typed column accessors (the column is the property's index).
  uint32_t GetChampCardinal(int32_t aColonne) const;
  void SetChampCardinal(int32_t aColonne, uint32_t aValeur);
  int32_t GetChampInteger(int32_t aColonne) const;
  void SetChampInteger(int32_t aColonne, int32_t aValeur);
  std::string GetChampString(int32_t aColonne) const;
  void SetChampString(int32_t aColonne, const std::string& aValeur);
  TObject* GetChampObject(int32_t aColonne) const;
  void SetChampObject(int32_t aColonne, TObject* aValeur);
  TypeReferenceArticle GetChampReference(int32_t aColonne) const;
  void SetChampReference(int32_t aColonne, const TArticle* aValeur);

 private:
  template <class C>
  C* ChampType(int32_t aColonne) const;
};

// List of article references, optionally freed at the next loop turn.
// Kept compact: removing an element closes the gap.
class TListeArticles : public TArrayOfReferenceArticle {
  VESTRAL_CLASSE(TListeArticles)
 public:
  TListeArticles(bool aLibererAuProchainTour = false, bool aDynamique = true, int32_t aElementsParPage = 32);
  static TListeArticles* CreateCopie(const TListeArticles* aListe, bool aLibererAuProchainTour);
  ~TListeArticles() override;

  uint8_t Etat = EI_Valide;

  void CopierDepuis(const TListeArticles* aListe, int32_t aDepuis);
  int32_t Parcourir(class TCustomTraiterArticle* aVisiteur, int32_t aDepuis);
  void AjouterArticle(const TArticle* aArticle);
  void LibererAuProchainTour();
  void NePlusLiberer();
};

// Visitor over a list of article references.
class TCustomTraiterArticle : public TObject {
  VESTRAL_CLASSE(TCustomTraiterArticle)
 public:
  TCustomTraiterArticle() = default;
  ~TCustomTraiterArticle() override;

  int32_t IndiceCourant = 0;
  int32_t LigneCourante = AucuneLigne;
  TCustomTable* TableCourante = nullptr;

  virtual int32_t Traiter() { return 0; }
  void DefinirCourant(TCustomTable* aTable, int32_t aLigne);
  // The current row as a transient article (linked to it, with its values).
  TArticle* ArticleCourant();

 private:
  TTableDeTransitoires* FTableTransitoires = nullptr;
  TArticle* FArticle = nullptr;
};

class TListerArticleSupprimable : public TCustomTraiterArticle {
  VESTRAL_CLASSE(TListerArticleSupprimable)
 public:
  TListerArticleSupprimable();
  ~TListerArticleSupprimable() override;
  TListeArticles* Resultat;
  int32_t Traiter() override;
};

class TVerifierArticle : public TCustomTraiterArticle {
  VESTRAL_CLASSE(TVerifierArticle)
 public:
  TVerifierArticle(uint8_t aOptions, TErreur*& aErreurs) : Options(aOptions), Erreurs(&aErreurs) {}
  uint8_t Options;
  TErreur** Erreurs;
  int32_t Traiter() override;
};

class TTracerArticle : public TCustomTraiterArticle {
  VESTRAL_CLASSE(TTracerArticle)
 public:
  TTracerArticle(bool aDetail, bool aModeTexte, TCustomTraceur* aTraceur = nullptr)
      : Detail(aDetail), ModeTexte(aModeTexte), Traceur(aTraceur) {}
  bool Detail;
  bool ModeTexte;
  TCustomTraceur* Traceur;
  std::string TexteAccumule;
  int32_t Traiter() override;
};

class TSaveArticleToXMLNode : public TCustomTraiterArticle {
  VESTRAL_CLASSE(TSaveArticleToXMLNode)
 public:
  TSaveArticleToXMLNode(pugi::xml_node& aNoeud, int aMode) : Noeud(&aNoeud), Mode(aMode) {}
  pugi::xml_node* Noeud;
  int Mode;
  int32_t Traiter() override;
};

// Hook: hands an object to the application to be freed at its next loop turn
// (the product's application object sets it; without one, the kernel keeps
// its own list, freed at its collection pass).
extern void (*LibererObjetAuProchainTour)(TObject* aObjet, bool aLiberer);
