// The framework's application object and its loop. Each turn: collection
// pass, verification pass (errors traced to the default tracer), freeing of
// the objects handed over during the previous turn, then one event-loop turn
// (platform/BoucleEvenements.h) whose idle step runs one queued task and
// SurInactivite before the platform's own idle handler.
//
// C++ cannot let one class answer two interfaces whose operations share names
// and differ in their types, so the application's ICollectable is the object
// CommeCollectable() returns; it acts on the collect delegate and on the
// application's own Collecter.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ClasseFinalisable.h"
#include "core/Collectable.h"
#include "core/Verification.h"
#include "platform/Forms.h"

class TApplicationTarvelle;

class _TDELEGUE_COLLECTABLE_ : public TCustomCollectable {
  VESTRAL_CLASSE(_TDELEGUE_COLLECTABLE_)
public:
  explicit _TDELEGUE_COLLECTABLE_(TApplicationTarvelle* aApplication = nullptr);
  // The application's Collecter.
  void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) override;

private:
  TApplicationTarvelle* mApplication;
};

class TApplicationTarvelle : public TCustomVerifiable {
  VESTRAL_CLASSE(TApplicationTarvelle)
public:
  TApplicationTarvelle();
  ~TApplicationTarvelle() override;

  // No behaviour; kept as extension points for subclasses.
  virtual void ApresCreation() {}
  // The platform application's form creation (the first form is the main form).
  template <class T>
  void CreateForm(T*& aReference) {
    Application().CreateForm(aReference);
  }
  // Routes end-of-session and stop signals (SIGHUP ignored, SIGTERM/SIGINT
  // end the loop unless a handler is installed), then readies the loop.
  virtual void Initialize();
  virtual void AvantRun() {}
  virtual void Run();

  void Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) override;
  void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine);
  ICollectable* CommeCollectable() { return &mCollectable; }
  _TDELEGUE_COLLECTABLE_* DelegueCollecte() const { return mDelegue; }

  std::int32_t AjouterCollectable(ICollectable* aCollectable);
  bool RetirerCollectable(ICollectable* aCollectable);
  std::int32_t AjouterVerifiable(IVerifiable* aVerifiable);
  bool RetirerVerifiable(IVerifiable* aVerifiable);

  // Freed at the next turn; a collectable stops being collected at once. No
  // duplicate. Answers the object's index in the list.
  std::int32_t AjouterObjetALiberer(TObject* aObjet);
  // Taken back without being freed; True when it was there.
  bool RetirerObjetALiberer(TObject* aObjet);
  void LibererObjets();

  // One idle step: the first queued task runs (then requeued, freed or
  // dropped), then SurInactivite.
  void EtapeInactivite();

  std::string NomApplication;
  std::vector<ICollectable*> Collectables;
  std::vector<IVerifiable*> Verifiables;
  TObjectList ObjetsALiberer{true};
  TObjectList Taches{false};
  std::function<void(TObject* aEmetteur)> SurInactivite;
  // Run shows the main form when it exists and this is set.
  bool ShowMainForm = true;

private:
  class TCollectableApplication : public ICollectable {
    VESTRAL_IINTERFACE_NON_COMPTE
  public:
    explicit TCollectableApplication(TApplicationTarvelle* a) : mApp(a) {}
    TypeOptionsCollecte GetOptions() override;
    void SetOptions(TypeOptionsCollecte aOptions) override;
    bool GetCollecteActive() override;
    void SetCollecteActive(bool aActive) override;
    void Inclure(TypeOptionsCollecte aOptions) override;
    void Exclure(TypeOptionsCollecte aOptions) override;
    void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) override;

  private:
    TApplicationTarvelle* mApp;
  };

  void SignalerException(const std::exception* aException);
  // Exceptions caught by the event loop go to the platform's handler.
  void RouterExceptions();

  _TDELEGUE_COLLECTABLE_* mDelegue;
  TCollectableApplication mCollectable{this};
  bool mCollecte = false;
  bool mVerification = false;
  bool mLiberation = false;
  bool mExceptionsRoutees = false;
};

// Holds the application object; frees it at program end.
class TInstanceApplicationTarvelle : public TClasseFinalisable {
  VESTRAL_CLASSE(TInstanceApplicationTarvelle)
public:
  static void Finaliser();
};

// The class ApplicationTarvelleCourante creates (set before its first call).
extern const TClass* ClasseApplicationTarvelle;
// Created on the first call through the class's virtual constructor.
TApplicationTarvelle* ApplicationTarvelleCourante();
// The application object when it exists; never creates it.
TApplicationTarvelle* ApplicationTarvelleExistante();
