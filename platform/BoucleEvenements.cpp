#include "platform/BoucleEvenements.h"

#include "platform/Forms.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <csignal>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace BoucleEvenements_detail {

// Counts every event delivered on the main thread, so that a turn knows
// whether it dispatched anything, whatever dispatcher Qt picked.
class TCompteurEvenements : public QObject {
public:
  std::uint64_t Compte = 0;
  bool eventFilter(QObject*, QEvent*) override {
    ++Compte;
    return false;
  }
};

int TubeSignaux[2] = {-1, -1};

void RecevoirSignal(int aSignal) {
  const int sauve = errno;
  const unsigned char octet = static_cast<unsigned char>(aSignal);
  if (TubeSignaux[1] >= 0) {
    ssize_t n = ::write(TubeSignaux[1], &octet, 1);
    (void)n;
  }
  errno = sauve;
}

int ArgcQt = 1;
char NomQt[] = "vestral";
char* ArgvQt[] = {NomQt, nullptr};

}  // namespace BoucleEvenements_detail

struct TBoucleEvenements::TDonnees {
  QObject* Contexte = nullptr;
  BoucleEvenements_detail::TCompteurEvenements* Compteur = nullptr;
  QTimer* Reveil = nullptr;
  QSocketNotifier* NotifSignaux = nullptr;
  TGestionnaireInactivite OnIdle;
  TGestionnaireSignal SurSignal;
  std::function<void(std::exception_ptr)> SurException;
  std::atomic<bool> Termine{false};
  std::atomic<bool> ChangementEtat{false};
  int Profondeur = 0;
  // The last poll was a blocking wait's, which delivered every source then ready: the next turn
  // delivers only what handlers posted since, and does not poll again before waiting.
  bool VientDAttendre = false;
};

TBoucleEvenements& TBoucleEvenements::Instance() {
  static TBoucleEvenements* instance = new TBoucleEvenements();
  return *instance;
}

TBoucleEvenements::TBoucleEvenements() : D(new TDonnees) {
  using namespace BoucleEvenements_detail;
  // The same application object whether or not windows come later (the
  // offscreen platform when there is no display).
  AssurerApplicationGraphique();
  if (!QCoreApplication::instance()) new QCoreApplication(ArgcQt, ArgvQt);
  D->Contexte = new QObject();
  D->Compteur = new TCompteurEvenements();
  QCoreApplication::instance()->installEventFilter(D->Compteur);
  D->Reveil = new QTimer(D->Contexte);
  D->Reveil->setSingleShot(true);
  D->Reveil->setTimerType(Qt::PreciseTimer);
}

TBoucleEvenements::~TBoucleEvenements() = default;

QObject* TBoucleEvenements::Contexte() const { return D->Contexte; }
int TBoucleEvenements::Profondeur() const { return D->Profondeur; }

void TBoucleEvenements::Poster(std::function<void()> aProcedure) {
  QMetaObject::invokeMethod(
      D->Contexte,
      [this, p = std::move(aProcedure)]() {
        try {
          if (p) p();
        } catch (...) {
          SignalerException(std::current_exception());
        }
      },
      Qt::QueuedConnection);
}

void TBoucleEvenements::SetSurException(std::function<void(std::exception_ptr)> aGestionnaire) {
  D->SurException = std::move(aGestionnaire);
}

void TBoucleEvenements::SignalerException(std::exception_ptr aException) {
  if (D->SurException) {
    D->SurException(aException);
    return;
  }
  try {
    std::rethrow_exception(aException);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Exception\n");
  }
}

bool TBoucleEvenements::DistribuerPrets(bool aApresAttente) {
  const std::uint64_t avant = D->Compteur->Compte;
  const bool vientDAttendre = std::exchange(D->VientDAttendre, false);
  if (vientDAttendre && aApresAttente) {
    QCoreApplication::sendPostedEvents();
    if (D->Profondeur <= 1) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return D->Compteur->Compte != avant;
  }
  if (auto* disp = QAbstractEventDispatcher::instance()) disp->processEvents(QEventLoop::AllEvents);
  // Objects handed to deleteLater outside any event are only freed when asked
  // explicitly; do it at the outer level only, where nothing up the stack can
  // still use them.
  if (D->Profondeur <= 1) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return D->Compteur->Compte != avant;
}

bool TBoucleEvenements::AppelerInactivite() {
  bool fini = true;
  if (D->OnIdle) D->OnIdle(fini);
  if (D->ChangementEtat.exchange(false)) fini = false;
  return fini;
}

void TBoucleEvenements::BloquerJusquaEvenement(int aDelaiMs) {
  if (D->Termine.load()) return;
  if (aDelaiMs >= 0) D->Reveil->start(aDelaiMs);
  if (auto* disp = QAbstractEventDispatcher::instance())
    disp->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // Qt's own dispatcher returns from a wake-up without delivering what was
  // posted meanwhile (glib's delivers it): delivered here, without polling again.
  QCoreApplication::sendPostedEvents();
  D->Reveil->stop();
  D->VientDAttendre = true;
}

bool TBoucleEvenements::HandleMessage(const std::function<void()>& aAvantInactivite) {
  struct TNiveau {
    int& n;
    explicit TNiveau(int& a) : n(a) { ++n; }
    ~TNiveau() { --n; }
  } niveau(D->Profondeur);
  if (DistribuerPrets(true)) return true;
  if (aAvantInactivite) aAvantInactivite();
  if (AppelerInactivite() && !D->ChangementEtat.load()) BloquerJusquaEvenement(-1);
  return false;
}

bool TBoucleEvenements::ProcessMessages() {
  // Bounded: a handler that keeps re-posting must not hold the caller here.
  bool distribue = false;
  for (int i = 0; i < 1000; ++i) {
    if (!DistribuerPrets()) break;
    distribue = true;
  }
  return distribue;
}

void TBoucleEvenements::AttendreEvenement(int aDelaiMs) { BloquerJusquaEvenement(aDelaiMs < 0 ? 0 : aDelaiMs); }

namespace BoucleEvenements_detail {
// The main thread's dispatcher, also when called from another thread.
void ReveillerPrincipal() {
  if (auto* app = QCoreApplication::instance())
    if (auto* disp = QAbstractEventDispatcher::instance(app->thread())) disp->wakeUp();
}
}  // namespace BoucleEvenements_detail

void TBoucleEvenements::Terminate() {
  D->Termine.store(true);
  BoucleEvenements_detail::ReveillerPrincipal();
}

bool TBoucleEvenements::Terminated() const { return D->Termine.load(); }
void TBoucleEvenements::Relancer() { D->Termine.store(false); }

void TBoucleEvenements::SetOnIdle(TGestionnaireInactivite aGestionnaire) { D->OnIdle = std::move(aGestionnaire); }

void TBoucleEvenements::SignalerChangementEtat() {
  D->ChangementEtat.store(true);
  BoucleEvenements_detail::ReveillerPrincipal();
}

TBoucleEvenements::TResultatAttente TBoucleEvenements::AttendreQue(const std::function<bool()>& aCondition,
                                                                  int aDelaiMs,
                                                                  const std::function<bool()>& aPerte,
                                                                  bool aAvecInactivite) {
  struct TNiveau {
    int& n;
    explicit TNiveau(int& a) : n(a) { ++n; }
    ~TNiveau() { --n; }
  } niveau(D->Profondeur);
  const QDeadlineTimer echeance = aDelaiMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(aDelaiMs);
  for (;;) {
    if (aCondition && aCondition()) return TResultatAttente::Condition;
    if (aPerte && aPerte()) return TResultatAttente::Perte;
    if (D->Termine.load()) return TResultatAttente::Terminee;
    if (echeance.hasExpired()) return TResultatAttente::DelaiEcoule;
    if (DistribuerPrets(true)) continue;
    bool fini = true;
    if (aAvecInactivite) fini = AppelerInactivite();
    if (!fini) continue;
    // What was dispatched or the idle handler may have met the condition.
    if ((aCondition && aCondition()) || (aPerte && aPerte()) || D->Termine.load()) continue;
    const qint64 reste = echeance.remainingTime();
    BloquerJusquaEvenement(reste < 0 ? -1 : static_cast<int>(std::min<qint64>(reste, 1 << 30)));
  }
}

void TBoucleEvenements::InstallerSignaux(TGestionnaireSignal aGestionnaire) {
  using namespace BoucleEvenements_detail;
  D->SurSignal = std::move(aGestionnaire);
  if (!D->NotifSignaux) {
    if (::pipe2(TubeSignaux, O_CLOEXEC | O_NONBLOCK) != 0) return;
    D->NotifSignaux = new QSocketNotifier(TubeSignaux[0], QSocketNotifier::Read, D->Contexte);
    QObject::connect(D->NotifSignaux, &QSocketNotifier::activated, D->Contexte, [this]() {
      unsigned char octets[64];
      ssize_t n;
      while ((n = ::read(TubeSignaux[0], octets, sizeof octets)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
          if (D->SurSignal) D->SurSignal(octets[i]);
          else Terminate();
        }
      }
    });
    struct sigaction sa {};
    sa.sa_handler = RecevoirSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, nullptr);
  }
}

struct TMinuterie::TDonnees {
  QTimer Timer;
  int Interval = 1000;
  bool Enabled = false;
};

// The loop (and Qt's application object) exists before the timer is made.
TMinuterie::TMinuterie() : D((TBoucleEvenements::Instance(), new TDonnees)) {
  D->Timer.setInterval(D->Interval);
  QObject::connect(&D->Timer, &QTimer::timeout, [this]() {
    try {
      if (OnTimer) OnTimer();
    } catch (...) {
      TBoucleEvenements::Instance().SignalerException(std::current_exception());
    }
  });
}

TMinuterie::~TMinuterie() = default;

void TMinuterie::SetInterval(int aMs) {
  D->Interval = aMs;
  D->Timer.setInterval(aMs);
  // As TTimer: a zero interval stops the timer without clearing Enabled.
  if (D->Enabled && aMs > 0) D->Timer.start();
  else D->Timer.stop();
}

int TMinuterie::Interval() const { return D->Interval; }

void TMinuterie::SetEnabled(bool aActif) {
  D->Enabled = aActif;
  if (aActif && D->Interval > 0) D->Timer.start();
  else D->Timer.stop();
}

bool TMinuterie::Enabled() const { return D->Enabled; }
