// Interfaces without reference counting. An object lives as long as its owner
// keeps it; interface references never extend or end its life.
//
// C++ interfaces of the system derive virtually from IInterface; an object
// "answers" an interface when dynamic_cast finds it (Supports). Asking an
// interface reference for another one through QueryInterface always fails.
#pragma once

#include <cstdint>

#include "platform/Classes.h"
#include "platform/Contnrs.h"

struct TGUID {
  std::uint32_t D1;
  std::uint16_t D2;
  std::uint16_t D3;
  std::uint8_t D4[8];
};

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

class IInterface {
public:
  virtual ~IInterface() = default;
  virtual HRESULT QueryInterface(const TGUID& aIdentifiant, void** aReference) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;
};

// The non-counted implementation shared by every class below.
#define VESTRAL_IINTERFACE_NON_COMPTE                                                 \
public:                                                                               \
  HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }     \
  std::int32_t _AddRef() override { return 1; }                                       \
  std::int32_t _Release() override { return 1; }                                      \
                                                                                      \
private:

class TObjetInterfacable : public TObject, public virtual IInterface {
  VESTRAL_CLASSE(TObjetInterfacable)
  VESTRAL_IINTERFACE_NON_COMPTE
public:
  TObjetInterfacable() = default;
};

// Object list (owning its items or not) with the same non-counted IInterface.
class TListeObjetsInterfacable : public TObjectList, public virtual IInterface {
  VESTRAL_CLASSE(TListeObjetsInterfacable)
  VESTRAL_IINTERFACE_NON_COMPTE
public:
  explicit TListeObjetsInterfacable(bool aProprietaire = true) : TObjectList(aProprietaire) {}
};

// Objects freed by the application at its next loop turn unless taken back.
class ILiberable : public virtual IInterface {
public:
  virtual void LibererAuProchainTour() = 0;
  virtual void Conserver() = 0;
};

// Set by the application object at start-up: hand an object over to be freed
// at the next loop turn, and take it back. Until then they do nothing (the
// object then stays with whoever holds it).
using ProcLiberation = void (*)(TObject*);
extern ProcLiberation LibererAuProchainTourApplication;
extern ProcLiberation ConserverApplication;

// A visitor of a walk over a collection (Parcourir): answers 0 to go on.
class ITraiterInstance {
public:
  virtual ~ITraiterInstance() = default;
  virtual std::int32_t Traiter(TObject* aInstance) = 0;
};
