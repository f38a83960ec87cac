/*
 * Drives the application object through real loop turns and checks what each turn does to the
 * objects, tasks, verifiables and collectables registered with it. Small witness types write each
 * call or destruction into variables of the test, which are read from inside an idle step or once
 * Run has returned. The fixture works on the application and event-loop singletons, so it restarts
 * the loop and finalises the application around each test. The last two tests do without the
 * fixture and cover the program folder, the message pump and the single-instance lock.
 */
#include "core/ApplicationTarvelle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/CustomTache.h"
#include "core/CustomTraiterInstance.h"
#include "core/Noyau.h"
#include "core/RepertoireApplication.h"
#include "core/Removable.h"
#include "platform/BoucleEvenements.h"
#include "platform/InstanceUnique.h"

namespace ApplicationTarvelle_test_detail {

// Counts destructions instead of setting a flag, so a test can check that the count stays at 1
// over later turns.
struct TTemoin : TObject {
  int* Liberations;
  explicit TTemoin(int* a) : Liberations(a) {}
  ~TTemoin() override { ++*Liberations; }
};

struct TRemovableTemoin : TCustomRemovable {
  bool* Libere;
  explicit TRemovableTemoin(bool* a) : Libere(a) {}
  ~TRemovableTemoin() override { *Libere = true; }
};

struct TTacheTemoin : TCustomTache {
  std::string Nom;
  std::string* Journal;
  // Optional: a task without a flag to set, such as the repetitive one, leaves it null.
  bool* Liberee = nullptr;
  TTacheTemoin(std::string n, std::string* j) : Nom(std::move(n)), Journal(j) {}
  ~TTacheTemoin() override {
    if (Liberee) *Liberee = true;
  }
  void Executer() override { *Journal += Nom; }
};

struct TVerifiableTemoin : TCustomVerifiable {
  int Appels = 0;
  bool EnPanne = false;
  TVerifiableTemoin() : TCustomVerifiable(false) {}
  // Counts each call without looking at the active flag, so a count of 0 proves that the caller
  // skipped the object.
  void Verifier(TypeOptionsVerification, TErreur*& aRacine) override {
    ++Appels;
    if (EnPanne) TErreur::CreateDansRacine("panne du verifiable", aRacine);
  }
};

// Reports an error at each call, so a collection pass that reaches it has a root to hand to
// SurCollecte.
struct TCollectableTemoin : TCustomCollectable {
  int Appels = 0;
  void Collecter(TypeOptionsCollecte, TErreur*& aRacine) override {
    ++Appels;
    TErreur::CreateDansRacine("fuite", aRacine);
  }
};

struct TTracableTemoin : TCustomTracable {
  std::string Texte;
  explicit TTracableTemoin(std::string t) : Texte(std::move(t)) {}
  std::string EnTexte() override { return Texte; }
};

class ApplicationTest : public ::testing::Test {
protected:
  TApplicationTarvelle* App = nullptr;
  void SetUp() override {
    TBoucleEvenements::Instance().Relancer();
    App = ApplicationTarvelleCourante();
  }
  void TearDown() override {
    // Destroys the application so that the next SetUp gets a new one, with empty lists and no
    // handlers left over.
    TInstanceApplicationTarvelle::Finaliser();
    TBoucleEvenements::Instance().Relancer();
  }
  // Runs the loop for n idle steps, calling aEtape(k) at step k (from 1).
  void Tourner(int n, const std::function<void(int)>& aEtape = {}) {
    int k = 0;
    // The idle callback both counts and steers: before step n it signals a state change to get
    // another idle step, and at step n it ends the loop. k goes up before aEtape runs, so a step
    // that throws is still counted.
    App->SurInactivite = [&, n](TObject* aEmetteur) {
      EXPECT_EQ(aEmetteur, App);
      ++k;
      if (aEtape) aEtape(k);
      if (k >= n) TBoucleEvenements::Instance().Terminate();
      else TBoucleEvenements::Instance().SignalerChangementEtat();
    };
    App->Run();
    // The callback refers to k and aEtape, which die with this call.
    App->SurInactivite = nullptr;
  }
};

}  // namespace ApplicationTarvelle_test_detail

using namespace ApplicationTarvelle_test_detail;

TEST_F(ApplicationTest, ObjectsHandedOverAreFreedOnceAtTheNextTurn) {
  int a = 0, b = 0;
  auto* ta = new TTemoin(&a);
  auto* tb = new TTemoin(&b);
  EXPECT_EQ(App->AjouterObjetALiberer(ta), 0);
  EXPECT_EQ(App->AjouterObjetALiberer(ta), 0);  // no duplicate
  App->AjouterObjetALiberer(tb);
  EXPECT_TRUE(App->RetirerObjetALiberer(tb));
  EXPECT_FALSE(App->RetirerObjetALiberer(tb));
  TCollectableTemoin collectable;
  App->AjouterObjetALiberer(&collectable);
  EXPECT_FALSE(collectable.GetCollecteActive());  // at once
  // The object is on the stack, so it must leave the list before a turn tries to delete it.
  EXPECT_TRUE(App->RetirerObjetALiberer(&collectable));

  bool r1 = false, r2 = false;
  TRemovableTemoin* garde = nullptr;
  Tourner(3, [&](int k) {
    if (k == 1) {
      // Freeing comes before the event-loop turn, so ta is already gone at the first idle step.
      EXPECT_EQ(a, 1);
      // Nothing adds it to the list here: a removable hands itself over when created, and is freed
      // at the start of turn 2.
      new TRemovableTemoin(&r1);
      garde = new TRemovableTemoin(&r2);
      // Conserve takes the object back from the list, which leaves its deletion to the test.
      EXPECT_TRUE(garde->Conserve());
    }
    if (k == 2) {
      EXPECT_TRUE(r1);
      EXPECT_FALSE(r2);
    }
  });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(r2);
  delete garde;
  delete tb;

  // Freed by hand before the turn: it leaves the list.
  bool r3 = false;
  delete new TRemovableTemoin(&r3);
  EXPECT_EQ(App->ObjetsALiberer.Count(), 0);
  // Still waiting at program end: freed with the application.
  bool r4 = false;
  new TRemovableTemoin(&r4);
  TInstanceApplicationTarvelle::Finaliser();
  EXPECT_TRUE(r4);
  App = ApplicationTarvelleCourante();
}

TEST_F(ApplicationTest, OneTaskPerIdleStepRepetitiveOnesComeBack) {
  std::string journal;
  bool bLiberee = false;
  auto* a = new TTacheTemoin("A", &journal);
  a->Repetitive = true;
  auto* b = new TTacheTemoin("B", &journal);
  b->LibererApresExecution = true;
  b->Liberee = &bLiberee;
  App->Taches.Add(a);
  App->Taches.Add(b);
  Tourner(4);
  // Step 1 runs A and requeues it behind B; step 2 runs B, which is freed; steps 3 and 4 find A
  // alone. The task runs before SurInactivite, so the fourth still runs in the step that ends the
  // loop.
  EXPECT_EQ(journal, "ABAA");
  EXPECT_TRUE(bLiberee);
  EXPECT_EQ(App->Taches.Count(), 1);
  // Taches does not own its tasks: Clear just forgets A, which is then deleted by hand.
  App->Taches.Clear();
  delete a;
}

TEST_F(ApplicationTest, PassesGatherErrorsUnderTheirRoots) {
  TVerifiableTemoin enPanne, inactif;
  enPanne.EnPanne = true;
  inactif.EnPanne = true;
  inactif.SetVerificationActive(false);
  App->AjouterVerifiable(&inactif);
  App->AjouterVerifiable(&enPanne);
  TCollectableTemoin collectable;
  App->AjouterCollectable(&collectable);
  std::string racineVerif, racineCollecte;
  App->SurVerification = [&](IVerifiable*, TErreur* r) { racineVerif = r->Message; };
  App->DelegueCollecte()->SurCollecte = [&](ICollectable* c, TErreur* r) {
    EXPECT_EQ(c, App->CommeCollectable());
    racineCollecte = r->Message;
  };

  // Outside Run both passes are off.
  TErreur* e = nullptr;
  App->Verifier(App->Options, e);
  App->Collecter(App->DelegueCollecte()->GetOptions(), e);
  EXPECT_EQ(e, nullptr);

  Tourner(2);
  EXPECT_EQ(inactif.Appels, 0);
  // One pass per turn over two turns; the direct calls made before Run added nothing.
  EXPECT_EQ(enPanne.Appels, 2);
  EXPECT_EQ(collectable.Appels, 2);
  // The root carries the name of the pass, while the verifiable's own message sits below it; the
  // trace must show both.
  EXPECT_EQ(racineVerif, "TApplicationTarvelle.Verifier");
  EXPECT_EQ(racineCollecte, "TApplicationTarvelle.Collecter");
  EXPECT_FALSE(App->GetVerificationActive());
  EXPECT_FALSE(App->CommeCollectable()->GetCollecteActive());

  // The verification errors went to the default tracer.
  auto* flux = dynamic_cast<TMemoryStream*>(TraceurParDefaut()->Flux());
  ASSERT_NE(flux, nullptr);
  // Built from pointer and size, because the stream's memory need not end with a zero.
  const std::string trace(reinterpret_cast<const char*>(flux->Memory()), static_cast<std::size_t>(flux->Size()));
  EXPECT_NE(trace.find("TApplicationTarvelle.Verifier"), std::string::npos);
  EXPECT_NE(trace.find("panne du verifiable"), std::string::npos);

  EXPECT_TRUE(App->RetirerVerifiable(&enPanne));
  EXPECT_FALSE(App->RetirerVerifiable(&enPanne));
  EXPECT_TRUE(App->RetirerCollectable(&collectable));
}

TEST_F(ApplicationTest, AnExceptionInATurnIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> signalees;
  Application().OnException = [&](TObject* aEmetteur, const std::exception& e) {
    EXPECT_EQ(aEmetteur, App);
    signalees.push_back(e.what());
  };
  // Posted before Run, so it is reported ahead of the exception thrown by the first idle step.
  TBoucleEvenements::Instance().Poster([] { throw std::runtime_error("dans un message"); });
  Tourner(3, [](int k) {
    if (k == 1) {
      TBoucleEvenements::Instance().SignalerChangementEtat();  // the throw skips Tourner's own
      throw std::runtime_error("au repos");
    }
  });
  Application().OnException = nullptr;
  EXPECT_EQ(signalees, (std::vector<std::string>{"dans un message", "au repos"}));
}

TEST_F(ApplicationTest, Visitors) {
  TTracableTemoin a("un"), b("deux");
  TObject neutre;
  auto* texte = new TTracerInstance(false, nullptr, true);
  for (TObject* o : {static_cast<TObject*>(&a), &neutre, static_cast<TObject*>(&b)}) EXPECT_EQ(texte->Traiter(o), 0);
  // The plain TObject is not traceable and leaves neither text nor an empty line between the two
  // others.
  EXPECT_EQ(texte->Texte, "un\r\ndeux");

  auto* compter = new TCompterInstances();
  compter->Traiter(&a);
  compter->Traiter(nullptr);
  // A null object counts too.
  EXPECT_EQ(compter->Nombre, 2);

  int liberations = 0;
  auto* supprimer = new TSupprimerInstances();
  supprimer->Traiter(new TTemoin(&liberations));
  supprimer->Traiter(nullptr);
  EXPECT_EQ(liberations, 1);
  // The three visitors are freed at the next turn.
  EXPECT_EQ(App->ObjetsALiberer.Count(), 3);
  // Stands in for the start of a turn, without running the loop.
  App->LibererObjets();
  EXPECT_EQ(App->ObjetsALiberer.Count(), 0);
}

TEST(Noyau, ProgramFolderAndMessagePump) {
  const std::string dossier = RepertoireApplication();
  ASSERT_FALSE(dossier.empty());
  EXPECT_EQ(dossier.back(), '/');
  EXPECT_EQ(dossier.front(), '/');
  const auto avant = std::filesystem::current_path();
  // The folder must not depend on the current directory, which is restored afterwards for the
  // other tests.
  std::filesystem::current_path("/");
  EXPECT_EQ(RepertoireApplication(), dossier);
  std::filesystem::current_path(avant);

  // Static, so the lambdas can use it without a capture; cleared because it would outlive a
  // repeated run.
  static std::string journal;
  journal.clear();
  AvantTraiterMessages = [] { journal += "<"; };
  ApresTraiterMessages = [] { journal += ">"; };
  TBoucleEvenements::Instance().Poster([] { journal += "m"; });
  TraiterMessages();
  TraiterMessages();
  AvantTraiterMessages = nullptr;
  ApresTraiterMessages = nullptr;
  // The first call runs the posted message between the two hooks; the second has no message, yet
  // both hooks still run.
  EXPECT_EQ(journal, "<m><>");
}

TEST(Noyau, ApplicationDejaLanceeUsesTheTitle) {
  char modele[] = "/tmp/vestral-noyau-XXXXXX";
  // mkdtemp fills in the X characters in place, so modele then holds the real folder name.
  ASSERT_NE(::mkdtemp(modele), nullptr);
  ::setenv("VESTRAL_RUNTIME_DIR", modele, 1);
  Application().Title = "VESTRAL relais";
  int activations = 0;
  TInstanceUnique::SurActivationDemandee = [&] { ++activations; };
  EXPECT_FALSE(ApplicationDejaLancee());
  // The space of the title appears as _20 in the lock's file name.
  EXPECT_TRUE(std::filesystem::exists(std::string(modele) + "/vestral-VESTRAL_20relais.lock"));
  EXPECT_TRUE(ApplicationDejaLancee("VESTRAL relais", "TApplication"));  // same name, another lock holder
  // The refused second launch asks the first holder to activate; the request arrives through the
  // event loop, which must therefore turn while waiting.
  TBoucleEvenements::Instance().AttendreQue([&] { return activations > 0; }, 5000);
  EXPECT_EQ(activations, 1);
  // The lock is given up before its folder is deleted, and the callback is dropped because it
  // refers to a local counter.
  TInstanceUnique::Liberer();
  TInstanceUnique::SurActivationDemandee = nullptr;
  ::unsetenv("VESTRAL_RUNTIME_DIR");
  std::filesystem::remove_all(modele);
}
