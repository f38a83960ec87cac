// Article classes used by the kernel's tests.
#pragma once

#include "store/Article.h"
#include "store/Table.h"

// Shaped like the translation entry: key, resource id, module, an object column;
// index 1 by key (duplicates allowed), index 2 unique on (id, module) unless null.
class TEntreeEssai : public TArticle {
  ARTICLE_CLASSE(TEntreeEssai, TArticle)
 public:
  static constexpr int32_t IndexCle = 1;
  static constexpr int32_t IndexRessource = 2;
  std::string Cle() const { return GetChampString(0); }
  void SetCle(const std::string& v) { SetChampString(0, v); }
  int32_t IdRessource() const { return GetChampInteger(1); }
  void SetIdRessource(int32_t v) { SetChampInteger(1, v); }
  uint32_t Module() const { return GetChampCardinal(2); }
  void SetModule(uint32_t v) { SetChampCardinal(2, v); }
  TObject* Objet() const { return GetChampObject(3); }
  void SetObjet(TObject* v) { SetChampObject(3, v); }
  static void Initialiser(TTable* aTable);
};

// Columns declared 0, 1 and 3: column 2 is a placeholder.
class TEssaiTrou : public TArticle {
  ARTICLE_CLASSE(TEssaiTrou, TArticle)
};

// A referenced class and a class that refers to it.
class TEssaiCible : public TArticle {
  ARTICLE_CLASSE(TEssaiCible, TArticle)
 public:
  std::string Nom() const { return GetChampString(0); }
  void SetNom(const std::string& v) { SetChampString(0, v); }
};
class TEssaiSource : public TArticle {
  ARTICLE_CLASSE(TEssaiSource, TArticle)
 public:
  std::string Nom() const { return GetChampString(0); }
  void SetNom(const std::string& v) { SetChampString(0, v); }
  TypeReferenceArticle Cible() const { return GetChampReference(1); }
  void SetCible(const TArticle* v) { SetChampReference(1, v); }
};
// A subclass adds its columns after the inherited ones.
class TEssaiSourceDerivee : public TEssaiSource {
  ARTICLE_CLASSE(TEssaiSourceDerivee, TEssaiSource)
 public:
  int32_t Rang() const { return GetChampInteger(2); }
};

// Two classes that refer to each other (a cycle the kernel does not support).
class TEssaiBoucleA : public TArticle {
  ARTICLE_CLASSE(TEssaiBoucleA, TArticle)
};
class TEssaiBoucleB : public TArticle {
  ARTICLE_CLASSE(TEssaiBoucleB, TArticle)
};

// Integer value and name, for index tests; refuses its own deletion when the value is 13.
class TEssaiValeur : public TArticle {
  ARTICLE_CLASSE(TEssaiValeur, TArticle)
 public:
  int32_t Valeur() const { return GetChampInteger(0); }
  void SetValeur(int32_t v) { SetChampInteger(0, v); }
  std::string Nom() const { return GetChampString(1); }
  void SetNom(const std::string& v) { SetChampString(1, v); }
  bool SuppressionInterdite() override { return Valeur() == 13; }
};
