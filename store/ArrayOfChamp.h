#pragma once
// Container of field objects (not owned). Copy: a bare field of the source's
// class filled by its structure copy (the parameter must be a
// TParametreAssignationChamp). Compare mode 0: names; mode 1: addresses.

#include "core/ArrayOf.h"
#include "store/CustomChamp.h"

struct TMethodesArrayOfChamp {
  static void Copier(TCustomChamp* const& aValeur, TCustomChamp*& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TCustomChamp* const& a, TCustomChamp* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TCustomChamp* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<TCustomChamp*, TMethodesArrayOfChamp>;

class TArrayOfChamp : public TArrayOf<TCustomChamp*, TMethodesArrayOfChamp> {
  VESTRAL_CLASSE(TArrayOfChamp)
 public:
  using TArrayOf::TArrayOf;
};

// Owning lists over the kernel containers (a table's columns, its indexes):
// the elements are freed with the list; a few vector-like helpers.
template <class A>
class TListePossedante : public A {
 public:
  using E = std::remove_pointer_t<typename A::TypeElement>;
  TListePossedante() : A(32, true) {}
  ~TListePossedante() override { clear(); }
  size_t size() const { return static_cast<size_t>(this->NombreElements); }
  bool empty() const { return this->NombreElements == 0; }
  E* operator[](size_t i) const { return this->GetElement(static_cast<int32_t>(i)); }
  E* front() const { return empty() ? nullptr : this->GetElement(0); }
  // False (and the element freed) when the list refuses it.
  bool push_back(std::unique_ptr<E> aElement) {
    E* e = aElement.release();
    if (this->Ajouter(e) != -1) return true;
    delete e;
    return false;
  }
  void clear() {
    for (int32_t i = 0; i < this->NombreElements; ++i) delete this->GetElement(i);
    this->Vider();
  }
  class iterator {
   public:
    iterator(const TListePossedante* l, int32_t i) : mListe(l), mIndice(i) {}
    E* const& operator*() const { return mListe->GetElement(mIndice); }
    iterator& operator++() {
      ++mIndice;
      return *this;
    }
    bool operator!=(const iterator& o) const { return mIndice != o.mIndice; }

   private:
    const TListePossedante* mListe;
    int32_t mIndice;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, this->NombreElements); }
};

using TChampsPossedes = TListePossedante<TArrayOfChamp>;
