// Root object, metaclasses and the class registry.
//
// Every class that needs a class name at run time (traces, serialised objects),
// a class reference or a virtual constructor declares its metaclass:
//
//   class TFoo : public TBar {
//     VESTRAL_CLASSE(TFoo)
//     ...
//   };
//   VESTRAL_CLASSE_IMPL(TFoo, TBar)        // in TFoo's .cpp
//
// The metaclass is constant-initialised (no work in global constructors).
// EnregistrerClasse() makes a class findable by name (TrouverClasse); it is an
// explicit call, made by the unit's initialisation.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

class TObject;

using TFabriqueObjet = TObject* (*)();

struct TClass {
  const char* Nom;
  const TClass* Parent;
  // Virtual constructor: the class's default constructor, or null when the
  // class is abstract or has none (VESTRAL_CLASSE_IMPL_FABRIQUE gives one).
  TFabriqueObjet Fabrique;

  bool InheritsFrom(const TClass* aAutre) const {
    for (const TClass* c = this; c; c = c->Parent)
      if (c == aAutre) return true;
    return false;
  }
  std::string ClassName() const { return Nom; }
  // Creates an instance through the virtual constructor; null when none.
  TObject* Creer() const;
  // "Bare" creation: an instance with no work done beyond its default
  // construction, used where a class reference creates an object to be
  // filled afterwards. Same as Creer() here.
  TObject* CreerNu() const { return Creer(); }
};

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClass ClasseStatique;
  static const TClass* StaticClass() { return &ClasseStatique; }
  virtual const TClass* ClassType() const { return &ClasseStatique; }
  virtual std::string ClassName() const { return ClassType()->Nom; }
  bool InheritsFrom(const TClass* aClasse) const { return ClassType()->InheritsFrom(aClasse); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
};

namespace Classes_detail {
template <class T>
TObject* FabriqueParDefaut() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    return new T();
  else
    return nullptr;
}
template <class T>
constexpr TFabriqueObjet FabriquePour() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    return &FabriqueParDefaut<T>;
  else
    return nullptr;
}
}  // namespace Classes_detail

// In the class body (public section follows).
#define VESTRAL_CLASSE(Classe)                                                  \
public:                                                                         \
  static const TClass ClasseStatique;                                           \
  static const TClass* StaticClass() { return &ClasseStatique; }                \
  const TClass* ClassType() const override { return &ClasseStatique; }          \
                                                                                \
private:

// In one .cpp. For an instance of a class template, use VESTRAL_CLASSE_IMPL_NOM.
#define VESTRAL_CLASSE_IMPL(Classe, Parent)                                     \
  constinit const TClass Classe::ClasseStatique{                                \
      #Classe, &Parent::ClasseStatique, Classes_detail::FabriquePour<Classe>()};

// Instance of a class template, with its own name (wrap a template argument
// list holding a comma in parentheses-free aliases first):
//   using TArrayOfInteger = TArrayOf<std::int32_t>;
//   VESTRAL_CLASSE_IMPL_NOM(TArrayOfInteger, TCustomArrayOf, "TArrayOfInteger")
#define VESTRAL_CLASSE_IMPL_NOM(Classe, Parent, Nom)                            \
  template <>                                                                   \
  constinit const TClass Classe::ClasseStatique{                                \
      Nom, &Parent::ClasseStatique, Classes_detail::FabriquePour<Classe>()};

// With an explicit virtual constructor (a function TObject* ()).
#define VESTRAL_CLASSE_IMPL_FABRIQUE(Classe, Parent, Fabrique)                 \
  constinit const TClass Classe::ClasseStatique{#Classe, &Parent::ClasseStatique, Fabrique};

// Registry by name (case-insensitive, ASCII).
void EnregistrerClasse(const TClass* aClasse);
void DesenregistrerClasse(const TClass* aClasse);
const TClass* TrouverClasse(std::string_view aNom);  // null when unknown

// Supports: the object implements the interface.
template <class I, class O>
bool Supports(O* aObjet, I*& aInterface) {
  aInterface = dynamic_cast<I*>(aObjet);
  return aInterface != nullptr;
}
template <class I, class O>
bool Supports(O* aObjet) {
  return dynamic_cast<I*>(aObjet) != nullptr;
}

// Frees and clears (FreeAndNil).
template <class T>
void FreeAndNil(T*& aObjet) {
  T* o = aObjet;
  aObjet = nullptr;
  delete o;
}
