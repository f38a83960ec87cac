/*
 * Runs the application's main loop and the housekeeping around it. Each turn of Run collects,
 * verifies, frees the queued objects and then handles a message, with one queued task executed per
 * idle step. Collectables and verifiables are registered as raw pointers, and their errors are
 * gathered under one root. Collection can be switched on and off through a delegate owned by the
 * application. A single instance is created on demand and destroyed by the registered finaliser;
 * two global hooks let other code queue or withdraw an object through it.
 */
#include "core/ApplicationTarvelle.h"

#include <unistd.h>

#include "core/CustomTache.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"

VESTRAL_CLASSE_IMPL(_TDELEGUE_COLLECTABLE_, TCustomCollectable)
VESTRAL_CLASSE_IMPL(TApplicationTarvelle, TCustomVerifiable)
VESTRAL_CLASSE_IMPL(TInstanceApplicationTarvelle, TClasseFinalisable)

const TClass* ClasseApplicationTarvelle = TApplicationTarvelle::StaticClass();

namespace ApplicationTarvelle_detail {

// Null before the first creation and again as soon as destruction begins; the two hooks below do
// nothing in that case.
TApplicationTarvelle* Instance = nullptr;

// Takes the file name of the running executable without its last extension: "/opt/x/prog.v2.bin"
// gives "prog.v2". A name whose only dot comes first, such as ".prog", is kept whole. readlink
// adds no terminator, so its returned length is used; a failure gives an empty string.
std::string NomProgramme() {
  char chemin[4096];
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
  if (n <= 0) return std::string();
  std::string s = Utf8VersCp1252(std::string(chemin, static_cast<std::size_t>(n)));
  s = s.substr(s.rfind('/') + 1);
  const std::size_t point = s.rfind('.');
  return point == std::string::npos || point == 0 ? s : s.substr(0, point);
}

void LibererAuProchainTour(TObject* aObjet) {
  if (Instance) Instance->AjouterObjetALiberer(aObjet);
}
void Conserver(TObject* aObjet) {
  if (Instance) Instance->RetirerObjetALiberer(aObjet);
}

// Sets a flag for the time of a pass, also when it raises.
struct TGarde {
  bool& Drapeau;
  explicit TGarde(bool& d) : Drapeau(d) { Drapeau = true; }
  ~TGarde() { Drapeau = false; }
};

}  // namespace ApplicationTarvelle_detail

using namespace ApplicationTarvelle_detail;

// Stands for the application as a collectable and holds its options and active flag, while the
// pass itself is forwarded to the application.
_TDELEGUE_COLLECTABLE_::_TDELEGUE_COLLECTABLE_(TApplicationTarvelle* aApplication)
    : TCustomCollectable(true), mApplication(aApplication) {}

void _TDELEGUE_COLLECTABLE_::Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) {
  if (mApplication) mApplication->Collecter(aOptions, aRacine);
}

TypeOptionsCollecte TApplicationTarvelle::TCollectableApplication::GetOptions() { return mApp->mDelegue->GetOptions(); }
void TApplicationTarvelle::TCollectableApplication::SetOptions(TypeOptionsCollecte aOptions) {
  mApp->mDelegue->SetOptions(aOptions);
}
bool TApplicationTarvelle::TCollectableApplication::GetCollecteActive() { return mApp->mDelegue->GetCollecteActive(); }
void TApplicationTarvelle::TCollectableApplication::SetCollecteActive(bool aActive) {
  mApp->mDelegue->SetCollecteActive(aActive);
}
void TApplicationTarvelle::TCollectableApplication::Inclure(TypeOptionsCollecte aOptions) {
  mApp->mDelegue->Inclure(aOptions);
}
void TApplicationTarvelle::TCollectableApplication::Exclure(TypeOptionsCollecte aOptions) {
  mApp->mDelegue->Exclure(aOptions);
}
void TApplicationTarvelle::TCollectableApplication::Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) {
  mApp->Collecter(aOptions, aRacine);
}

TApplicationTarvelle::TApplicationTarvelle() : TCustomVerifiable(false) {
  NomApplication = NomProgramme();
  // The delegate has to exist before collection is switched off through it. Both collection and
  // verification stay off until Run.
  mDelegue = new _TDELEGUE_COLLECTABLE_(this);
  mDelegue->SetCollecteActive(false);
  SetVerificationActive(false);
  LibererAuProchainTourApplication = &ApplicationTarvelle_detail::LibererAuProchainTour;
  ConserverApplication = &ApplicationTarvelle_detail::Conserver;
}

TApplicationTarvelle::~TApplicationTarvelle() {
  // Objects freed from here on must not come back to a half-destroyed list.
  if (Instance == this) Instance = nullptr;
  // The installed handler captures this, so it must not outlive the object. The flag avoids
  // clearing a handler that this application never installed.
  if (mExceptionsRoutees) TBoucleEvenements::Instance().SetSurException(nullptr);
  LibererAuProchainTourApplication = nullptr;
  ConserverApplication = nullptr;
  // Each task leaves the list before it is deleted, so the list never holds a freed pointer. Those
  // without LibererApresExecution are only dropped and remain their owner's business.
  while (Taches.Count() > 0) {
    TObject* t = Taches.First();
    Taches.Delete(0);
    if (auto* tache = dynamic_cast<TCustomTache*>(t); tache && tache->LibererApresExecution) delete tache;
  }
  ObjetsALiberer.Clear();
  Verifiables.clear();
  Collectables.clear();
  delete mDelegue;
  mDelegue = nullptr;
}

void TApplicationTarvelle::Initialize() {
  auto& boucle = TBoucleEvenements::Instance();
  boucle.InstallerSignaux();
  RouterExceptions();
}

void TApplicationTarvelle::RouterExceptions() {
  mExceptionsRoutees = true;
  TBoucleEvenements::Instance().SetSurException([this](std::exception_ptr aException) {
    // Rethrowing is the way to get the type back from an exception_ptr. Anything not derived from
    // std::exception is reported as null.
    try {
      std::rethrow_exception(aException);
    } catch (const std::exception& e) {
      SignalerException(&e);
    } catch (...) {
      SignalerException(nullptr);
    }
  });
}

// A null argument is replaced by a plain std::exception, so OnException and ShowException receive
// a valid reference in both cases.
void TApplicationTarvelle::SignalerException(const std::exception* aException) {
  const std::exception inconnue;
  const std::exception& e = aException ? *aException : inconnue;
  TApplication& plateforme = Application();
  if (plateforme.OnException) plateforme.OnException(this, e);
  else plateforme.ShowException(e);
}

// Runs at most one task per call, so messages are not held up by a long queue. The task is taken
// out before it runs, which lets it change the list itself. A repetitive one goes back to the end:
// with A repetitive and B waiting, the order is A, B, A.
void TApplicationTarvelle::EtapeInactivite() {
  try {
    if (Taches.Count() > 0) {
      auto* tache = static_cast<TCustomTache*>(Taches.First());
      Taches.Delete(0);
      tache->Executer();
      if (tache->Repetitive) Taches.Add(tache);
      else if (tache->LibererApresExecution) delete tache;
    }
    if (SurInactivite) SurInactivite(this);
  } catch (const std::exception& e) {
    SignalerException(&e);
  } catch (...) {
    SignalerException(nullptr);
  }
}

void TApplicationTarvelle::Run() {
  auto& boucle = TBoucleEvenements::Instance();
  // Routing is set here as well, so Run does not depend on an earlier call to Initialize.
  RouterExceptions();
  SetVerificationActive(true);
  mDelegue->SetCollecteActive(true);
  TApplication& plateforme = Application();
  if (plateforme.MainForm && ShowMainForm) plateforme.MainForm->Show();
  try {
    while (!boucle.Terminated()) {
      {
        // The errors are deleted without being traced: SurCollecte has already been given them
        // inside Collecter. The verification errors below are traced first.
        TErreur* erreur = nullptr;
        Collecter(mDelegue->GetOptions(), erreur);
        delete erreur;
      }
      {
        TErreur* erreur = nullptr;
        Verifier(Options, erreur);
        if (erreur) {
          erreur->Tracer(true, TraceurParDefaut());
          delete erreur;
        }
      }
      // Freeing happens between two messages, so a handler can queue an object that is still in
      // use further up the call stack.
      LibererObjets();
      // An exception from a message is reported and the loop goes on. One raised by the
      // collection, verification or freeing steps reaches the outer catch, which switches both
      // passes off and rethrows it.
      try {
        boucle.HandleMessage([this] { EtapeInactivite(); });
      } catch (const std::exception& e) {
        SignalerException(&e);
      } catch (...) {
        SignalerException(nullptr);
      }
    }
  } catch (...) {
    mDelegue->SetCollecteActive(false);
    SetVerificationActive(false);
    throw;
  }
  mDelegue->SetCollecteActive(false);
  SetVerificationActive(false);
}

void TApplicationTarvelle::Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) {
  // Does nothing when collection is off or a pass is already running, which stops a collectable
  // from starting a nested pass. aRacine is then left as it was.
  if (!mDelegue->GetCollecteActive() || mCollecte) return;
  TGarde garde(mCollecte);
  // By index: a collectable may register or leave during the pass.
  for (std::size_t i = 0; i < Collectables.size(); ++i) {
    TErreur* erreur = nullptr;
    Collectables[i]->Collecter(aOptions, erreur);
    if (erreur) TErreur::AjouterErreur(erreur, aRacine);
  }
  if (aRacine) {
    aRacine->Message = "TApplicationTarvelle.Collecter";
    if (mDelegue->SurCollecte) mDelegue->SurCollecte(CommeCollectable(), aRacine);
  }
}

void TApplicationTarvelle::Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) {
  if (!GetVerificationActive() || mVerification) return;
  TGarde garde(mVerification);
  for (std::size_t i = 0; i < Verifiables.size(); ++i) {
    // A verifiable that is switched off is skipped here, whereas Collecter calls its entries
    // without such a test.
    if (!Verifiables[i]->GetVerificationActive()) continue;
    TErreur* erreur = nullptr;
    Verifiables[i]->Verifier(aOptions, erreur);
    if (erreur) TErreur::AjouterErreur(erreur, aRacine);
  }
  {
    TErreur* erreur = nullptr;
    // The qualified name runs the inherited check on the application itself. A plain call would
    // come back to this method and return at once, because mVerification is set.
    TCustomVerifiable::Verifier(aOptions, erreur);
    if (erreur) TErreur::AjouterErreur(erreur, aRacine);
  }
  if (aRacine) {
    aRacine->Message = "TApplicationTarvelle.Verifier";
    if (SurVerification) SurVerification(this, aRacine);
  }
}

// The returned index is the position at this moment; removing an earlier entry shifts it. The list
// does not filter duplicates.
std::int32_t TApplicationTarvelle::AjouterCollectable(ICollectable* aCollectable) {
  Collectables.push_back(aCollectable);
  return static_cast<std::int32_t>(Collectables.size() - 1);
}

// Removes the first match only, so an object registered twice needs two calls. The list holds raw
// pointers, so an object must leave it before being destroyed.
bool TApplicationTarvelle::RetirerCollectable(ICollectable* aCollectable) {
  for (auto it = Collectables.begin(); it != Collectables.end(); ++it)
    if (*it == aCollectable) {
      Collectables.erase(it);
      return true;
    }
  return false;
}

std::int32_t TApplicationTarvelle::AjouterVerifiable(IVerifiable* aVerifiable) {
  Verifiables.push_back(aVerifiable);
  return static_cast<std::int32_t>(Verifiables.size() - 1);
}

bool TApplicationTarvelle::RetirerVerifiable(IVerifiable* aVerifiable) {
  for (auto it = Verifiables.begin(); it != Verifiables.end(); ++it)
    if (*it == aVerifiable) {
      Verifiables.erase(it);
      return true;
    }
  return false;
}

// Returns the position in the queue, or -1 for null. An object already queued keeps its position
// and is not added again, which would have it freed twice. Its own collection is switched off
// while it waits.
std::int32_t TApplicationTarvelle::AjouterObjetALiberer(TObject* aObjet) {
  if (!aObjet) return -1;
  if (auto* c = dynamic_cast<TCustomCollectable*>(aObjet)) c->SetCollecteActive(false);
  const std::int32_t i = ObjetsALiberer.IndexOf(aObjet);
  return i >= 0 ? i : ObjetsALiberer.Add(aObjet);
}

bool TApplicationTarvelle::RetirerObjetALiberer(TObject* aObjet) {
  return aObjet && ObjetsALiberer.Extract(aObjet) != nullptr;
}

// The guard makes a nested call return at once, for instance from the destructor of an object
// being freed. Objects queued meanwhile are still handled, since the outer loop reads the count
// again on each turn.
void TApplicationTarvelle::LibererObjets() {
  if (mLiberation) return;
  TGarde garde(mLiberation);
  while (ObjetsALiberer.Count() > 0) ObjetsALiberer.Delete(0);
}

// Instance is cleared before the delete, so hooks called during the destruction find no
// application. With no instance, the delete does nothing.
void TInstanceApplicationTarvelle::Finaliser() {
  TClasseFinalisable::Retirer(StaticClass());
  TApplicationTarvelle* a = Instance;
  Instance = nullptr;
  delete a;
}

TApplicationTarvelle* ApplicationTarvelleCourante() {
  // Creates the instance on first use from the class in ClasseApplicationTarvelle, which lets a
  // derived class be substituted beforehand. If the created object is not a TApplicationTarvelle,
  // it is deleted and the base class is used. The finaliser is registered at the same time, so it
  // exists only once there is something to destroy.
  if (!Instance) {
    const TClass* classe = ClasseApplicationTarvelle ? ClasseApplicationTarvelle : TApplicationTarvelle::StaticClass();
    TObject* o = classe->Creer();
    Instance = dynamic_cast<TApplicationTarvelle*>(o);
    if (!Instance) {
      delete o;
      Instance = new TApplicationTarvelle();
    }
    TClasseFinalisable::Enregistrer(TInstanceApplicationTarvelle::StaticClass(), &TInstanceApplicationTarvelle::Finaliser);
  }
  return Instance;
}

// Gives null instead of creating the application, for callers that must not bring it to life.
TApplicationTarvelle* ApplicationTarvelleExistante() { return Instance; }
