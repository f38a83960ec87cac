#include "core/CustomArbre.h"

VESTRAL_CLASSE_IMPL(TCustomArbre, TObjectList)

TCustomArbre::TCustomArbre() : TObjectList(true) {}

TCustomArbre::~TCustomArbre() {
  // A node freed on its own leaves its parent's list rather than dangle there.
  if (mParent) {
    mParent->Extract(this);
    mParent = nullptr;
  }
  while (Count() > 0) {
    TCustomArbre* fils = Fils(0);
    Retirer(fils);
    delete fils;
  }
  mDelegue.Liberer();
}

std::int32_t TCustomArbre::Ajouter(TCustomArbre* aFils) {
  // A node under itself would make a cycle that no walk or free ever leaves.
  if (!aFils || aFils == this || aFils->mParent == this) return -1;
  if (aFils->Contient(this)) {
    // The child is this node's ancestor: take its place first.
    TCustomArbre* ancienParent = aFils->mParent;
    if (mParent) mParent->Retirer(this);
    if (ancienParent) ancienParent->Ajouter(this);
  }
  if (aFils->mParent) aFils->mParent->Retirer(aFils);
  aFils->mParent = this;
  return Add(aFils);
}

bool TCustomArbre::Retirer(TCustomArbre* aNoeud) {
  if (!aNoeud || !Contient(aNoeud)) return false;
  if (aNoeud->mParent) {
    aNoeud->mParent->Extract(aNoeud);
    aNoeud->mParent = nullptr;
  }
  return true;
}

bool TCustomArbre::Contient(const TCustomArbre* aNoeud) const {
  if (aNoeud == this) return true;
  // Walking up from the node is equivalent to the depth-first search and
  // does not depend on the size of the subtree.
  for (const TCustomArbre* n = aNoeud ? aNoeud->mParent : nullptr; n; n = n->mParent)
    if (n == this) return true;
  return false;
}

std::int32_t TCustomArbre::Parcourir(ITraiterInstance* aVisiteur) {
  if (!aVisiteur) return 0;
  for (std::int32_t i = 0; i < Count();) {
    TObject* fils = Items(i);
    const std::int32_t r = aVisiteur->Traiter(fils);
    if (r != 0) return r;
    // A visitor that frees the child takes it out of this list: the next
    // child now stands at the same index.
    if (i < Count() && Items(i) == fils) ++i;
  }
  return 0;
}

ITracable* TCustomArbre::GetDelegueTracable() { return mDelegue.Obtenir(this); }

std::string TCustomArbre::TracerProprietes(TCustomTraceur*) { return std::string(); }

std::string TCustomArbre::TracerFils(bool aDetail, TCustomTraceur* aTraceur) {
  std::string r;
  if (!TraceActive()) return r;
  for (std::int32_t i = 0; i < Count(); ++i) r += Fils(i)->Tracer(aDetail, aTraceur);
  return r;
}

std::string TCustomArbre::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    std::string r = TracerProprietes(t);
    r += TracerFils(aDetail, t);
    return r;
  });
}

std::string TCustomArbre::EnTexte() { return TraceActive() ? Tracer(false, TraceurParDefaut()) : std::string(); }
