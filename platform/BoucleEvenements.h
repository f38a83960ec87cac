#pragma once
// The program's single main-thread event loop, over Qt's event dispatcher.
//
// Everything runs on the main thread: posted procedures, timers (TMinuterie or
// QTimer), socket notifications (QTcpSocket/QUdpSocket/QLocalSocket created on
// the main thread) and the idle handler. Instance() makes sure the Qt
// application object exists (AssurerApplicationGraphique: a QApplication, on
// the offscreen platform when there is no display), so windows may come later.
//
// - HandleMessage: dispatch what is ready; when nothing was, call the idle
//   handler; block until the next event only when it reports "done". A turn
//   right after a wait does not poll again (one poll per wake-up): it delivers
//   what was posted meanwhile, else goes to the idle handler and the next wait,
//   which returns at once with whatever became ready.
// - ProcessMessages: dispatch everything ready; never blocks, never runs idle.
// - AttendreQue: a nested wait that ends on its condition, its time-out, the
//   loss of what it waits for, or Terminate. It blocks in the dispatcher
//   between events (no spinning). A condition changed from another thread must
//   be followed by Poster or SignalerChangementEtat to wake the wait.
//   Inside a QTcpSocket's readyRead slot, Qt does not emit readyRead again
//   for that socket until the slot returns: a wait there for an answer on the
//   same socket must look at bytesAvailable() in its condition (the bytes do
//   arrive in the socket's buffer during the wait).
// - SignalerChangementEtat: the idle handler runs again without waiting for an
//   event (headless there are no paint messages to bring the next idle turn).
// - InstallerSignaux: SIGTERM and SIGINT are delivered as posted requests to a
//   handler on the main thread (default: Terminate); SIGHUP is ignored.
// - An exception thrown by a posted procedure or a TMinuterie tick is caught
//   before it reaches Qt and handed to SetSurException's handler (default:
//   a line on stderr); the loop goes on. Slots connected straight to Qt
//   signals must not throw.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class QObject;

class TBoucleEvenements {
public:
  using TGestionnaireInactivite = std::function<void(bool& aFini)>;
  using TGestionnaireSignal = std::function<void(int aSignal)>;

  enum class TResultatAttente { Condition, DelaiEcoule, Perte, Terminee };

  static TBoucleEvenements& Instance();

  // Any thread. The procedure runs later on the main thread.
  void Poster(std::function<void()> aProcedure);

  // One turn. aAvantInactivite runs first when nothing was ready (the
  // framework's own idle step). Returns True when something was dispatched.
  bool HandleMessage(const std::function<void()>& aAvantInactivite = {});
  // True when something was dispatched.
  bool ProcessMessages();
  // Blocks until the next event (dispatching it) or for at most aDelaiMs.
  void AttendreEvenement(int aDelaiMs);

  void Terminate();
  bool Terminated() const;
  // Clears the terminated state (a new run, tests).
  void Relancer();

  void SetOnIdle(TGestionnaireInactivite aGestionnaire);
  // Any thread.
  void SignalerChangementEtat();

  // aDelaiMs < 0: no time-out. aPerte may be empty. With aAvecInactivite the
  // idle handler also runs while waiting (as in HandleMessage).
  TResultatAttente AttendreQue(const std::function<bool()>& aCondition, int aDelaiMs,
                               const std::function<bool()>& aPerte = {}, bool aAvecInactivite = false);

  void InstallerSignaux(TGestionnaireSignal aGestionnaire = {});

  void SetSurException(std::function<void(std::exception_ptr)> aGestionnaire);
  // Hands a caught exception to that handler.
  void SignalerException(std::exception_ptr aException);

  // A main-thread object for Qt connections and invokeMethod.
  QObject* Contexte() const;
  // Nesting depth of HandleMessage/AttendreQue calls in progress.
  int Profondeur() const;

  ~TBoucleEvenements();

private:
  TBoucleEvenements();
  struct TDonnees;
  std::unique_ptr<TDonnees> D;

  // aApresAttente: right after a blocking wait (which polled and delivered every ready source),
  // only what handlers posted since is delivered, without polling again (HandleMessage, AttendreQue).
  bool DistribuerPrets(bool aApresAttente = false);
  bool AppelerInactivite();
  void BloquerJusquaEvenement(int aDelaiMs);
};

// A timer on the main loop, after TTimer: Interval in ms, Enabled, OnTimer.
class TMinuterie {
public:
  TMinuterie();
  ~TMinuterie();
  TMinuterie(const TMinuterie&) = delete;
  TMinuterie& operator=(const TMinuterie&) = delete;

  void SetInterval(int aMs);
  int Interval() const;
  void SetEnabled(bool aActif);
  bool Enabled() const;
  std::function<void()> OnTimer;

private:
  struct TDonnees;
  std::unique_ptr<TDonnees> D;
};
