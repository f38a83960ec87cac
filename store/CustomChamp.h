// Field classes of the article kernel: one object per column holding the
// values of every row (row number = storage slot), and the registry that maps
// upper-cased property type names to field classes.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CustomParametre.h"
#include "platform/Classes.h"
#include "store/TypesArticle.h"

namespace pugi {
class xml_node;
}

// Copy context of a structure copy (a base copied into another).
class TParametreAssignationChamp : public TCustomParametre {
  VESTRAL_CLASSE(TParametreAssignationChamp)
 public:
  TParametreAssignationChamp() = default;
  TParametreAssignationChamp(TBase* aBaseSource, TBase* aBaseDestination, TCustomTable* aTableSource,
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

class TCustomChamp : public TObject {
  VESTRAL_CLASSE(TCustomChamp)
 public:
  TCustomChamp() = default;
  ~TCustomChamp() override = default;

  std::string Nom;
  TCustomTable* Table = nullptr;
  int32_t Colonne = 0;

  // The type names this class handles (class function; empty for none).
  virtual std::vector<std::string> NomsTypes() const { return {}; }
  virtual std::string NomType() const { return ""; }
  virtual int32_t NombreValeurs() const = 0;
  // Virtual constructor; the reserved argument and the capacity play no part.
  virtual void Create(const std::string& aNom, int32_t aReserve, int32_t aCapacite, TCustomTable* aTable);
  virtual void AssignerStructure(const TCustomChamp& aSource, const TParametreAssignationChamp& aParametre);
  virtual bool EstLibre(int32_t aLigne) const = 0;
  virtual int32_t PremierLibre() const = 0;
  virtual void Vider(int32_t aLigne) = 0;
  virtual void Initialiser(int32_t aLigne) = 0;
  virtual bool SupprimerValeur(int32_t aLigne) = 0;
  virtual bool EstNul(int32_t aLigne) const = 0;
  // Sign of (aAutre's value at aAutreLigne - this value at aLigne); 254 when aLigne is free.
  virtual int32_t Comparer(const TCustomChamp& aAutre, int32_t aAutreLigne, int32_t aLigne, int32_t aMode,
                           int32_t aParametre) const = 0;
  virtual void Assigner(const TCustomChamp& aAutre, int32_t aAutreLigne, int32_t aLigne) = 0;
  virtual bool ApresModification(int32_t /*aLigne*/) { return true; }
  virtual void AvantModification(int32_t /*aLigne*/, bool /*aSuppression*/) {}
  virtual void ValeurReference(int32_t aLigne, TypeReferenceArticle& aReference) const;
  virtual std::string TexteValeur(int32_t aLigne) const = 0;
  virtual std::string Tracer(bool aDetail) const;
  std::string EnTexte() const { return Tracer(false); }
  void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr) const;

  // Raw value of a row and its restoration (used to undo a refused write).
  virtual std::any Sauvegarder(int32_t aLigne) const = 0;
  virtual void Restaurer(int32_t aLigne, const std::any& aValeur) = 0;
};

// Element methods of a value type: null value, comparison (-1/0/1), text.
template <class T>
struct TMethodesChamp;

// _CHAMP_CLASS_: a field over one value type.
template <class T>
class TChampValeurs : public TCustomChamp {
 public:
  using TypeValeur = T;
  using M = TMethodesChamp<T>;

  std::vector<std::string> NomsTypes() const override { return M::NomsTypes(); }
  std::string NomType() const override { return M::NomType(); }
  int32_t NombreValeurs() const override { return FNombre; }

  bool EstLibre(int32_t aLigne) const override {
    return aLigne < 0 || aLigne >= static_cast<int32_t>(FOccupe.size()) || !FOccupe[aLigne];
  }
  int32_t PremierLibre() const override {
    for (size_t i = 0; i < FOccupe.size(); ++i)
      if (!FOccupe[i]) return static_cast<int32_t>(i);
    return static_cast<int32_t>(FOccupe.size());
  }
  void Vider(int32_t aLigne) override { SetValeur(aLigne, M::Nul()); }
  void Initialiser(int32_t aLigne) override { SetValeur(aLigne, M::Nul()); }
  bool SupprimerValeur(int32_t aLigne) override {
    if (EstLibre(aLigne)) return false;
    FOccupe[aLigne] = 0;
    FValeurs[aLigne] = M::Nul();
    --FNombre;
    size_t n = FOccupe.size();
    while (n > 0 && !FOccupe[n - 1]) --n;
    FOccupe.resize(n);
    FValeurs.resize(n);
    return true;
  }
  bool EstNul(int32_t aLigne) const override { return M::Comparer(Valeur(aLigne), M::Nul(), 0, 0) == 0; }
  int32_t Comparer(const TCustomChamp& aAutre, int32_t aAutreLigne, int32_t aLigne, int32_t aMode,
                   int32_t aParametre) const override {
    if (EstLibre(aLigne)) return 254;
    auto* lAutre = dynamic_cast<const TChampValeurs<T>*>(&aAutre);
    if (!lAutre) return 0;
    return M::Comparer(lAutre->Valeur(aAutreLigne), Valeur(aLigne), aMode, aParametre);
  }
  void Assigner(const TCustomChamp& aAutre, int32_t aAutreLigne, int32_t aLigne) override {
    if (auto* lAutre = dynamic_cast<const TChampValeurs<T>*>(&aAutre)) SetValeur(aLigne, lAutre->Valeur(aAutreLigne));
  }
  void AssignerStructure(const TCustomChamp& aSource, const TParametreAssignationChamp& aParametre) override {
    TCustomChamp::AssignerStructure(aSource, aParametre);
    if (auto* lSource = dynamic_cast<const TChampValeurs<T>*>(&aSource)) {
      FOccupe = lSource->FOccupe;
      FNombre = lSource->FNombre;
      FValeurs.clear();
      for (const T& v : lSource->FValeurs) FValeurs.push_back(M::Copier(v, aParametre));
    }
  }
  std::string TexteValeur(int32_t aLigne) const override { return M::Texte(Valeur(aLigne)); }
  std::any Sauvegarder(int32_t aLigne) const override { return std::any(Valeur(aLigne)); }
  void Restaurer(int32_t aLigne, const std::any& aValeur) override { SetValeur(aLigne, std::any_cast<T>(aValeur)); }

  // Typed operations.
  T Valeur(int32_t aLigne) const {
    return aLigne >= 0 && aLigne < static_cast<int32_t>(FValeurs.size()) ? FValeurs[aLigne] : M::Nul();
  }
  void SetValeur(int32_t aLigne, const T& aValeur) {
    if (aLigne < 0 || aLigne == AucuneLigne) return;
    if (aLigne >= static_cast<int32_t>(FValeurs.size())) {
      FValeurs.resize(aLigne + 1, M::Nul());
      FOccupe.resize(aLigne + 1, 0);
    }
    if (!FOccupe[aLigne]) {
      FOccupe[aLigne] = 1;
      ++FNombre;
    }
    FValeurs[aLigne] = aValeur;
  }
  void ViderTout() {
    FValeurs.clear();
    FOccupe.clear();
    FNombre = 0;
  }
  int32_t ComparerValeur(const T& aValeur, int32_t aLigne, int32_t aMode, int32_t aParametre) const {
    return M::Comparer(aValeur, Valeur(aLigne), aMode, aParametre);
  }
  // First (last) occupied row from aDebut holding aValeur; AucuneLigne when none.
  bool ChercherValeur(const T& aValeur, int32_t& aLigne, int32_t aDebut = AucuneLigne) const {
    int32_t i = aDebut == AucuneLigne ? 0 : aDebut;
    for (; i >= 0 && i < static_cast<int32_t>(FValeurs.size()); ++i)
      if (FOccupe[i] && M::Comparer(aValeur, FValeurs[i], 0, 0) == 0) {
        aLigne = i;
        return true;
      }
    aLigne = AucuneLigne;
    return false;
  }
  bool ChercherDernierValeur(const T& aValeur, int32_t& aLigne, int32_t aDebut = AucuneLigne) const {
    int32_t i = aDebut == AucuneLigne ? static_cast<int32_t>(FValeurs.size()) - 1 : aDebut;
    for (; i >= 0 && i < static_cast<int32_t>(FValeurs.size()); --i)
      if (FOccupe[i] && M::Comparer(aValeur, FValeurs[i], 0, 0) == 0) {
        aLigne = i;
        return true;
      }
    aLigne = AucuneLigne;
    return false;
  }

 protected:
  std::vector<T> FValeurs;
  std::vector<uint8_t> FOccupe;
  int32_t FNombre = 0;
};

// Value types without a kernel meaning of their own.
using TypeInterface = const void*;

template <>
struct TMethodesChamp<TObject*> {
  static TObject* Nul() { return nullptr; }
  static int Comparer(TObject* a, TObject* b, int32_t, int32_t);
  static std::string Texte(TObject*) { return "objet"; }
  static std::vector<std::string> NomsTypes() { return {"TOBJECT"}; }
  static std::string NomType() { return "TOBJECT"; }
  static TObject* Copier(TObject* v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<TypeInterface> {
  static TypeInterface Nul() { return nullptr; }
  static int Comparer(TypeInterface, TypeInterface, int32_t, int32_t) { return 0; }
  static std::string Texte(TypeInterface) { return "IInterface"; }
  static std::vector<std::string> NomsTypes() { return {"IInterface"}; }
  static std::string NomType() { return "IInterface"; }
  static TypeInterface Copier(TypeInterface v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<bool> {
  static bool Nul() { return false; }
  static int Comparer(bool a, bool b, int32_t, int32_t) { return a == b ? 0 : (a ? 1 : -1); }
  static std::string Texte(bool v) { return v ? "True" : "False"; }
  static std::vector<std::string> NomsTypes() { return {"BOOLEAN"}; }
  static std::string NomType() { return "BOOLEAN"; }
  static bool Copier(bool v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<uint32_t> {
  static uint32_t Nul() { return 0; }
  static int Comparer(uint32_t a, uint32_t b, int32_t, int32_t) { return a == b ? 0 : (a < b ? -1 : 1); }
  static std::string Texte(uint32_t v) { return std::to_string(v); }
  static std::vector<std::string> NomsTypes() { return {"CARDINAL", "LONGCARD", "UINT32"}; }
  static std::string NomType() { return "CARDINAL"; }
  static uint32_t Copier(uint32_t v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<int32_t> {
  static int32_t Nul() { return 0; }
  static int Comparer(int32_t a, int32_t b, int32_t, int32_t) { return a == b ? 0 : (a < b ? -1 : 1); }
  static std::string Texte(int32_t v) { return std::to_string(v); }
  static std::vector<std::string> NomsTypes() { return {"INTEGER", "Int32", "TypeNumeroArticle"}; }
  static std::string NomType() { return "INTEGER"; }
  static int32_t Copier(int32_t v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<double> {
  static double Nul() { return 0.0; }
  static int Comparer(double a, double b, int32_t, int32_t) { return a == b ? 0 : (a < b ? -1 : 1); }
  static std::string Texte(double v);
  static std::vector<std::string> NomsTypes() { return {"Double"}; }
  static std::string NomType() { return "Double"; }
  static double Copier(double v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<std::string> {
  static std::string Nul() { return {}; }
  static int Comparer(const std::string& a, const std::string& b, int32_t, int32_t);
  static std::string Texte(const std::string& v) { return v; }
  static std::vector<std::string> NomsTypes() { return {"STRING"}; }
  static std::string NomType() { return "STRING"; }
  static std::string Copier(const std::string& v, const TParametreAssignationChamp&) { return v; }
};
template <>
struct TMethodesChamp<std::u16string> {
  static std::u16string Nul() { return {}; }
  static int Comparer(const std::u16string& a, const std::u16string& b, int32_t, int32_t);
  static std::string Texte(const std::u16string& v);
  static std::vector<std::string> NomsTypes() { return {"WideString"}; }
  static std::string NomType() { return "WideString"; }
  static std::u16string Copier(const std::u16string& v, const TParametreAssignationChamp&) { return v; }
};

// TDateTime values are kept in their own type so they get their own field class.
struct TypeDateHeure {
  double Valeur = 0.0;
  bool operator==(const TypeDateHeure&) const = default;
};
template <>
struct TMethodesChamp<TypeDateHeure> {
  static TypeDateHeure Nul() { return {}; }
  static int Comparer(TypeDateHeure a, TypeDateHeure b, int32_t, int32_t) {
    return a.Valeur == b.Valeur ? 0 : (a.Valeur < b.Valeur ? -1 : 1);
  }
  static std::string Texte(TypeDateHeure v);
  static std::vector<std::string> NomsTypes() { return {"TDateTime"}; }
  static std::string NomType() { return "TDateTime"; }
  static TypeDateHeure Copier(TypeDateHeure v, const TParametreAssignationChamp&) { return v; }
};

#define CHAMP_INSTANCE(Cls, Type)             \
  class Cls : public TChampValeurs<Type> {    \
    VESTRAL_CLASSE(Cls)                       \
   public:                                    \
    Cls() = default;                          \
  };

CHAMP_INSTANCE(TChampInterface, TypeInterface)
CHAMP_INSTANCE(TChampObject, TObject*)
CHAMP_INSTANCE(TChampBooleen, bool)
CHAMP_INSTANCE(TChampCardinal, uint32_t)
CHAMP_INSTANCE(TChampDouble, double)
CHAMP_INSTANCE(TChampInteger, int32_t)
CHAMP_INSTANCE(TChampString, std::string)
CHAMP_INSTANCE(TChampTDateTime, TypeDateHeure)
CHAMP_INSTANCE(TChampWideString, std::u16string)
#undef CHAMP_INSTANCE

// Registry of field classes by upper-cased type name.
// Registering a class asks it for its type names; an existing name keeps its class.
void EnregistrerClasseChamp(const TClass* aClasse);
// The class registered under the name; for an unknown name, the class at the
// place the name would take in the sorted registry (the last one past the end).
const TClass* ClasseChampDeType(const std::string& aNomType);
// Registers every field class of the kernel (idempotent).
void EnregistrerClassesChampsNoyau();
// Registry as {name, class} in sorted order (for tests and traces).
std::vector<std::pair<std::string, const TClass*>> ClassesChampsEnregistrees();
// Frees the registry (end of program).
void FinaliserRegistreChamps();
