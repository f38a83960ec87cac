// Tree node owning its children (freed with it), in insertion order. A node is
// in the child list of its Parent only, and never contains itself.
#pragma once

#include <cstdint>
#include <string>

#include "core/ObjetInterfacable.h"
#include "core/Trace.h"
#include "platform/Contnrs.h"

class TCustomArbre : public TObjectList, public virtual IInterface, public ISourceTrace {
  VESTRAL_CLASSE(TCustomArbre)
  VESTRAL_IINTERFACE_NON_COMPTE
public:
  TCustomArbre();
  // Frees the children one by one (each detached first), then the delegate.
  ~TCustomArbre() override;

  // Index of the child in this node's list; -1 when nil or already a child
  // here. Adding an ancestor of this node first moves this node to that
  // ancestor's former place, so no cycle can form.
  virtual std::int32_t Ajouter(TCustomArbre* aFils);
  // Detaches a node of this subtree from its parent (not freed).
  virtual bool Retirer(TCustomArbre* aNoeud);
  // The node is this one or lies anywhere below it.
  bool Contient(const TCustomArbre* aNoeud) const;
  // Calls the visitor on each direct child; stops at the first non-zero answer.
  std::int32_t Parcourir(ITraiterInstance* aVisiteur);

  TCustomArbre* Parent() const { return mParent; }
  TCustomArbre* Fils(std::int32_t aIndex) const { return static_cast<TCustomArbre*>(Items(aIndex)); }

  ITracable* GetDelegueTracable() override;
  bool TraceActive() const { return mDelegue.TraceActive(); }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  virtual std::string TracerFils(bool aDetail, TCustomTraceur* aTraceur);
  std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) override {
    return TracerFils(aDetail, aTraceur);
  }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string EnTexte() override;

protected:
  void LibererDelegue() { mDelegue.Liberer(); }

private:
  TCustomArbre* mParent = nullptr;
  TDelegueTracablePossede mDelegue;
};
