#pragma once
// The generic container: storage slots grouped in pages, one occupancy bit per
// slot, elements reached by slot or by logical index (the rank of an element
// among the occupied slots). Options refuse duplicates (AvecDoublons off), keep
// the container sorted (ToujoursTrie), sort descending (TriInverse); the compare
// mode and parameter go to the element compare. Indices are not checked: an
// index naming no element is a limit the callers respect.
//
// TCustomArrayOf holds the value-independent logic (options, capacity by pages,
// occupancy, slot/index conversions, deletes, compaction, traces); TArrayOf<T, M>
// adds the values, with M the element methods: a class of static operations
//
//   struct TMethodesFoo {
//     static void Copier(const T& aValeur, T& aCopie, TCustomParametre* aParametre);
//     static int8_t Comparer(const T& a, const T& b, int32_t aMode, int32_t aParametre);  // -1, 0, 1
//     static std::string Tracer(const T& aValeur, bool aDetail, TCustomTraceur* aTraceur);
//   };
//
// Declaring an instance (one module each):
//   // ArrayOfFoo.h
//   #include "core/ArrayOf.h"
//   struct TMethodesFoo { ... };
//   extern template class TArrayOf<Foo, TMethodesFoo>;
//   class TArrayOfFoo : public TArrayOf<Foo, TMethodesFoo> {
//     VESTRAL_CLASSE(TArrayOfFoo)
//   public:
//     using TArrayOf::TArrayOf;
//   };
//   // ArrayOfFoo.cpp
//   #include "core/ArrayOfFoo.h"
//   #include "core/ArrayOfImpl.h"
//   template class TArrayOf<Foo, TMethodesFoo>;
//   VESTRAL_CLASSE_IMPL(TArrayOfFoo, TCustomArrayOf)
//   ... the element methods ...
// Containers of different instances never mix: Assigner from another instance
// raises EInvalidCast.

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ArrayOfBit.h"
#include "core/CustomParametre.h"
#include "core/ObjetInterfacable.h"
#include "core/Trace.h"

// Start of a search meaning "from the beginning" (Chercher) or "from the end"
// (ChercherDernier).
constexpr int32_t DEBUT_RECHERCHE = INT32_MIN;
// Comparer by slot on a free slot.
constexpr int8_t COMPARAISON_EMPLACEMENT_VIDE = -2;

class TCustomArrayOf : public TObjetInterfacable, public ISourceTrace
{
  VESTRAL_CLASSE(TCustomArrayOf)
public:
  TCustomArrayOf(int32_t aElementsParPage, bool aDynamique);
  ~TCustomArrayOf() override;

  // Capacity and occupancy.
  int32_t GetCapacite() const { return NombreTotalElements; }
  void SetCapacite(int32_t aCapacite);
  int32_t GetNombreElements() const { return NombreElements; }
  // Slot of the element at a logical index; -1 when empty or the index is
  // negative, the capacity when the index is at or beyond NombreElements.
  int32_t EmplacementElement(int32_t aIndice) const;
  // Occupied slots in 0 .. slot, minus 1.
  int32_t IndiceEmplacement(int32_t aEmplacement) const;
  // Capacity down to the last occupied page.
  void Reduire();
  void LibererEmplacement(int32_t aEmplacement);
  bool EmplacementVide(int32_t aEmplacement) const;
  int32_t PremierEmplacementLibre() const;
  int32_t EmplacementLibreSuivant(int32_t aEmplacement) const;
  // Deletes slot (argument - 1) and moves the following values and bits down.
  bool SupprimerEmplacement(int32_t aEmplacementPlusUn);
  bool OuvrirEmplacement(int32_t aEmplacement);
  void Vider();

  bool SupprimerEtDecaler(int32_t aIndice, bool aParEmplacement);
  void Supprimer(int32_t aIndice, bool aParEmplacement);
  void Compacter();

  void SetAvecDoublons(bool aValeur);
  void SetToujoursTrie(bool aValeur);
  void SetTriInverse(bool aValeur);
  void SetModeComparaison(int32_t aValeur);
  void SetParametreComparaison(int32_t aValeur);
  virtual bool ContientDoublons() = 0;
  virtual void Trier() = 0;

  // Traces (empty while the trace is off).
  ITracable* GetDelegueTracable() override { return mDelegue.Obtenir(this); }
  bool TraceActive() const { return mDelegue.TraceActive(); }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  virtual std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur) = 0;
  std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) override
  {
    return TracerElements(aDetail, aTraceur);
  }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  // With aComplet, the Tracer text without detail on the default tracer; else empty.
  std::string EnTexte(bool aComplet);
  std::string EnTexte() override { return EnTexte(false); }
  // "NULL" for a null container.
  static std::string EnTexte(TCustomArrayOf* aConteneur, bool aComplet);

  // The element block of the basic instances: DebutBloc("Element", label), one
  // level deeper the line aNomLigne = aValeur (none when aNomLigne is null) and
  // what aSuite traces, then FinBloc("Element"). A null tracer is the default one.
  static std::string TracerBlocElement(TCustomTraceur* aTraceur, const char* aLibelle, const char* aNomLigne,
                                       const std::string& aValeur,
                                       const std::function<std::string(TCustomTraceur*)>& aSuite = {});

  // Fields as they stand (read only; use the writers above).
  int32_t NombreTotalElements = 0;
  int32_t ElementsParPage;
  int32_t ModeComparaison = 0;
  int32_t ParametreComparaison = 0;
  bool AvecDoublons = true;
  bool ToujoursTrie = false;
  bool TriInverse = false;
  bool Dynamique;
  int32_t NombreElements = 0;

protected:
  // Value storage of the instance.
  virtual void RedimensionnerValeurs(int32_t aTaille) = 0;
  // Moves aNombre values from slot aDe to slot aVers (overlap allowed).
  virtual void DeplacerValeurs(int32_t aDe, int32_t aVers, int32_t aNombre) = 0;
  virtual void ViderValeur(int32_t aEmplacement) = 0;
  // Marks a slot occupied, growing the capacity when it lies beyond; then the
  // sorting check of every write.
  void OccuperEmplacement(int32_t aEmplacement);
  void VerifierTri();
  int8_t Orienter(int8_t aResultat) const
  {
    return (TriInverse && aResultat >= -1) ? int8_t(-aResultat) : aResultat;
  }
  int32_t DernierEmplacementOccupe() const;

  std::unique_ptr<TArrayOfBit> mOccupation;  // created by the first change of capacity

private:
  TDelegueTracablePossede mDelegue;
};

template <class T, class M>
class TArrayOf : public TCustomArrayOf
{
public:
  using TypeElement = T;
  using TypeMethodes = M;

  TArrayOf(int32_t aElementsParPage, bool aDynamique) : TCustomArrayOf(aElementsParPage, aDynamique) {}
  ~TArrayOf() override;

  // The value of a slot, free or not (slot below the capacity).
  const T& GetValeur(int32_t aEmplacement) const { return mValeurs[size_t(aEmplacement)].Valeur; }
  void SetValeur(const T& aValeur, int32_t aEmplacement);
  const T& GetElement(int32_t aIndice) const { return GetValeur(EmplacementElement(aIndice)); }
  void SetElement(int32_t aIndice, const T& aValeur) { SetValeur(aValeur, EmplacementElement(aIndice)); }

  // The slot that received the value, or -1 when refused as a duplicate.
  int32_t Ajouter(const T& aValeur);
  int32_t PositionInsertion(const T& aValeur);
  void Inserer(const T& aValeur, int32_t aIndice, bool aParEmplacement);
  bool Retirer(const T& aValeur);
  void Echanger(int32_t aIndice1, int32_t aIndice2, bool aParEmplacement);
  void Deplacer(int32_t aDe, int32_t aVers, bool aParEmplacement);
  void AjouterTous(const TArrayOf& aAutre);
  void RetirerTous(const TArrayOf& aAutre);
  // From a container of the same instance (else EInvalidCast, nothing changed).
  void Assigner(TObject* aSource, TCustomParametre* aParametre);

  int8_t Comparer(const T& aValeur, int32_t aIndice, bool aParEmplacement) const;
  bool Chercher(const T& aValeur, int32_t& aIndice, int32_t aDebut) const;
  bool ChercherDernier(const T& aValeur, int32_t& aIndice, int32_t aDebut) const;
  bool Contient(const T& aValeur) const;

  bool ContientDoublons() override;
  void Trier() override;
  void TriRapide(int32_t aPremier, int32_t aDernier);

  std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur) override;

protected:
  void RedimensionnerValeurs(int32_t aTaille) override;
  void DeplacerValeurs(int32_t aDe, int32_t aVers, int32_t aNombre) override;
  void ViderValeur(int32_t aEmplacement) override;

private:
  int8_t ComparerValeurs(const T& a, const T& b) const
  {
    return Orienter(M::Comparer(a, b, ModeComparaison, ParametreComparaison));
  }
  // The slots of the elements, in logical order.
  std::vector<int32_t> Emplacements() const;

  // One value per slot (wrapped so that bool values are real bools).
  struct Case
  {
    T Valeur{};
  };
  T& V(int32_t aEmplacement) { return mValeurs[size_t(aEmplacement)].Valeur; }
  const T& V(int32_t aEmplacement) const { return mValeurs[size_t(aEmplacement)].Valeur; }
  std::vector<Case> mValeurs;
};
