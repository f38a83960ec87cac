// Field classes of the article kernel: one object per column holding the
// values of every row (row number = storage slot), and the registry that maps
// upper-cased property type names to field classes.
#pragma once

#include <any>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ArrayOfBooleen.h"
#include "core/ArrayOfCardinal.h"
#include "core/ArrayOfDouble.h"
#include "core/ArrayOfInteger.h"
#include "core/ArrayOfInterface.h"
#include "core/ArrayOfObject.h"
#include "core/ArrayOfString.h"
#include "core/ArrayOfTDateTime.h"
#include "core/ArrayOfWideString.h"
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
  virtual std::string Tracer(bool aDetail, TCustomTraceur* aTraceur = nullptr) const;
  std::string EnTexte() const { return Tracer(false); }
  void ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils = nullptr) const;

  // Raw value of a row and its restoration (used to undo a refused write).
  virtual std::any Sauvegarder(int32_t aLigne) const = 0;
  virtual void Restaurer(int32_t aLigne, const std::any& aValeur) = 0;
};

// What a field adds to its value container: null value, text, type names.
template <class C>
struct TTraitsChamp;

// _CHAMP_CLASS_: a field whose values live in one instance C of the container
// template, the row being the storage slot (1024 slots per page).
template <class C>
class TChampValeurs : public TCustomChamp {
 public:
  using T = typename C::TypeElement;
  using Traits = TTraitsChamp<C>;
  using TypeValeur = T;

  std::vector<std::string> NomsTypes() const override { return Traits::NomsTypes(); }
  std::string NomType() const override { return Traits::NomType(); }
  int32_t NombreValeurs() const override { return FValeurs->NombreElements; }

  bool EstLibre(int32_t aLigne) const override { return FValeurs->EmplacementVide(aLigne); }
  int32_t PremierLibre() const override { return FValeurs->PremierEmplacementLibre(); }
  void Vider(int32_t aLigne) override { SetValeur(aLigne, Traits::Nul()); }
  void Initialiser(int32_t aLigne) override { SetValeur(aLigne, Traits::Nul()); }
  bool SupprimerValeur(int32_t aLigne) override {
    if (FValeurs->EmplacementVide(aLigne)) return false;
    FValeurs->SetValeur(Traits::Nul(), aLigne);  // nothing stays referenced in a freed row
    FValeurs->Supprimer(aLigne, true);
    return true;
  }
  bool EstNul(int32_t aLigne) const override {
    return C::TypeMethodes::Comparer(Valeur(aLigne), Traits::Nul(), 0, 0) == 0;
  }
  int32_t Comparer(const TCustomChamp& aAutre, int32_t aAutreLigne, int32_t aLigne, int32_t aMode,
                   int32_t aParametre) const override {
    if (EstLibre(aLigne)) return 254;
    auto* lAutre = dynamic_cast<const TChampValeurs<C>*>(&aAutre);
    if (!lAutre) return 0;
    return ComparerValeur(lAutre->Valeur(aAutreLigne), aLigne, aMode, aParametre);
  }
  void Assigner(const TCustomChamp& aAutre, int32_t aAutreLigne, int32_t aLigne) override {
    if (auto* lAutre = dynamic_cast<const TChampValeurs<C>*>(&aAutre)) SetValeur(aLigne, lAutre->Valeur(aAutreLigne));
  }
  void AssignerStructure(const TCustomChamp& aSource, const TParametreAssignationChamp& aParametre) override {
    TCustomChamp::AssignerStructure(aSource, aParametre);
    auto* lSource = dynamic_cast<const TChampValeurs<C>*>(&aSource);
    FValeurs = std::make_unique<C>(32, true);
    if (lSource)
      FValeurs->Assigner(const_cast<C*>(lSource->FValeurs.get()), const_cast<TParametreAssignationChamp*>(&aParametre));
  }
  std::string TexteValeur(int32_t aLigne) const override { return Traits::Texte(Valeur(aLigne)); }
  std::any Sauvegarder(int32_t aLigne) const override { return std::any(Valeur(aLigne)); }
  void Restaurer(int32_t aLigne, const std::any& aValeur) override { SetValeur(aLigne, std::any_cast<T>(aValeur)); }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur = nullptr) const override {
    return TCustomChamp::Tracer(aDetail, aTraceur) + "\r\n" + FValeurs->Tracer(aDetail, aTraceur);
  }

  // Typed operations.
  T Valeur(int32_t aLigne) const {
    return aLigne >= 0 && aLigne < FValeurs->NombreTotalElements ? FValeurs->GetValeur(aLigne) : Traits::Nul();
  }
  void SetValeur(int32_t aLigne, const T& aValeur) {
    if (aLigne < 0 || aLigne == AucuneLigne) return;
    FValeurs->SetValeur(aValeur, aLigne);
  }
  void ViderTout() { FValeurs->Vider(); }
  // Sign of (aValeur - value at the row).
  int32_t ComparerValeur(const T& aValeur, int32_t aLigne, int32_t aMode, int32_t aParametre) const {
    FValeurs->SetModeComparaison(aMode);
    FValeurs->SetParametreComparaison(aParametre);
    return FValeurs->Comparer(aValeur, aLigne, true);
  }
  // First (last) row from aDebut holding aValeur; AucuneLigne when none
  // (a start of AucuneLigne: from the beginning, resp. the end).
  bool ChercherValeur(const T& aValeur, int32_t& aLigne, int32_t aDebut = AucuneLigne) const {
    return Trouver(aValeur, aLigne, aDebut, false);
  }
  bool ChercherDernierValeur(const T& aValeur, int32_t& aLigne, int32_t aDebut = AucuneLigne) const {
    return Trouver(aValeur, aLigne, aDebut, true);
  }
  const C& Valeurs() const { return *FValeurs; }

 protected:
  bool Trouver(const T& aValeur, int32_t& aLigne, int32_t aDebut, bool aDernier) const {
    aLigne = AucuneLigne;
    FValeurs->SetModeComparaison(0);
    FValeurs->SetParametreComparaison(0);
    int32_t lDebut = DEBUT_RECHERCHE;
    if (aDebut != AucuneLigne) {
      if (aDebut >= FValeurs->NombreTotalElements) {
        if (!aDernier) return false;
      } else if (aDebut > 0) {
        // Logical index of the first element at or after (at or before) the row.
        lDebut = FValeurs->IndiceEmplacement(aDebut) + (!aDernier && FValeurs->EmplacementVide(aDebut) ? 1 : 0);
      } else {
        lDebut = aDernier ? (FValeurs->EmplacementVide(0) ? -1 : 0) : 0;
      }
      if (lDebut < 0) return false;
    }
    int32_t lIndice;
    bool lTrouve = aDernier ? FValeurs->ChercherDernier(aValeur, lIndice, lDebut)
                            : FValeurs->Chercher(aValeur, lIndice, lDebut);
    if (lTrouve) aLigne = FValeurs->EmplacementElement(lIndice);
    return lTrouve;
  }
  mutable std::unique_ptr<C> FValeurs = std::make_unique<C>(1024, true);
};

template <>
struct TTraitsChamp<TArrayOfIInterface> {
  static IInterface* Nul() { return nullptr; }
  static std::string Texte(IInterface*) { return "IInterface"; }
  static std::vector<std::string> NomsTypes() { return {"IInterface"}; }
  static std::string NomType() { return "IInterface"; }
};
template <>
struct TTraitsChamp<TArrayOfTObject> {
  static TObject* Nul() { return nullptr; }
  static std::string Texte(TObject*) { return "objet"; }
  static std::vector<std::string> NomsTypes() { return {"TOBJECT"}; }
  static std::string NomType() { return "TOBJECT"; }
};
template <>
struct TTraitsChamp<TArrayOfBooleen> {
  static bool Nul() { return false; }
  static std::string Texte(bool v) { return v ? "True" : "False"; }
  static std::vector<std::string> NomsTypes() { return {"BOOLEAN"}; }
  static std::string NomType() { return "BOOLEAN"; }
};
template <>
struct TTraitsChamp<TArrayOfCardinal> {
  static uint32_t Nul() { return 0; }
  static std::string Texte(uint32_t v) { return std::to_string(v); }
  static std::vector<std::string> NomsTypes() { return {"CARDINAL", "LONGCARD", "UINT32"}; }
  static std::string NomType() { return "CARDINAL"; }
};
template <>
struct TTraitsChamp<TArrayOfDouble> {
  static double Nul() { return 0.0; }
  static std::string Texte(double v);
  static std::vector<std::string> NomsTypes() { return {"Double"}; }
  static std::string NomType() { return "Double"; }
};
template <>
struct TTraitsChamp<TArrayOfInteger> {
  static int32_t Nul() { return 0; }
  static std::string Texte(int32_t v) { return std::to_string(v); }
  static std::vector<std::string> NomsTypes() { return {"INTEGER", "Int32", "TypeNumeroArticle"}; }
  static std::string NomType() { return "INTEGER"; }
};
template <>
struct TTraitsChamp<TArrayOfString> {
  static std::string Nul() { return {}; }
  static std::string Texte(const std::string& v) { return v; }
  static std::vector<std::string> NomsTypes() { return {"STRING"}; }
  static std::string NomType() { return "STRING"; }
};
template <>
struct TTraitsChamp<TArrayOfTDateTime> {
  static TDateTime Nul() { return 0.0; }
  static std::string Texte(TDateTime v);
  static std::vector<std::string> NomsTypes() { return {"TDateTime"}; }
  static std::string NomType() { return "TDateTime"; }
};
template <>
struct TTraitsChamp<TArrayOfWideString> {
  static std::u16string Nul() { return {}; }
  static std::string Texte(const std::u16string& v);
  static std::vector<std::string> NomsTypes() { return {"WideString"}; }
  static std::string NomType() { return "WideString"; }
};

#define CHAMP_INSTANCE(Cls, Conteneur)          \
  class Cls : public TChampValeurs<Conteneur> { \
    VESTRAL_CLASSE(Cls)                         \
   public:                                      \
    Cls() = default;                            \
  };

CHAMP_INSTANCE(TChampInterface, TArrayOfIInterface)
CHAMP_INSTANCE(TChampObject, TArrayOfTObject)
CHAMP_INSTANCE(TChampBooleen, TArrayOfBooleen)
CHAMP_INSTANCE(TChampCardinal, TArrayOfCardinal)
CHAMP_INSTANCE(TChampDouble, TArrayOfDouble)
CHAMP_INSTANCE(TChampInteger, TArrayOfInteger)
CHAMP_INSTANCE(TChampString, TArrayOfString)
CHAMP_INSTANCE(TChampTDateTime, TArrayOfTDateTime)
CHAMP_INSTANCE(TChampWideString, TArrayOfWideString)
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
