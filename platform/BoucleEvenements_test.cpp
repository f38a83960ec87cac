#include "platform/BoucleEvenements.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace BoucleEvenements_test_detail {

class BoucleTest : public ::testing::Test {
protected:
  TBoucleEvenements& B = TBoucleEvenements::Instance();
  void SetUp() override {
    B.SetOnIdle({});
    B.Relancer();
    B.ProcessMessages();
  }
  void TearDown() override {
    B.SetOnIdle({});
    B.Relancer();
  }
};

// What the calling thread spent: the loop waits on it alone (threads that earlier
// tests left behind, Qt's pools, are not the wait's).
struct TCoutFil {
  double cpuMs;
  long reveils;  // voluntary context switches: each time the thread slept then woke
};
TCoutFil CoutFil() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return {(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0,
          r.ru_nvcsw};
}

}  // namespace BoucleEvenements_test_detail

using namespace BoucleEvenements_test_detail;

TEST_F(BoucleTest, IdleHandlerRunsAgainAfterStateChangeWithoutAnyEvent) {
  // A safety timer would be the only event: if it fires, a turn blocked.
  bool secours = false;
  QObject garde;  // the safety timer goes with the test, not into a later one
  QTimer::singleShot(5000, &garde, [&] { secours = true; });
  int appels = 0;
  B.SetOnIdle([&](bool& aFini) {
    ++appels;
    B.SignalerChangementEtat();  // done stays True, as a VCL handler leaves it
  });
  for (int i = 0; i < 3; ++i) B.HandleMessage();
  EXPECT_EQ(appels, 3);
  EXPECT_FALSE(secours);

  // A handler that reports "not done" is called again without blocking too.
  appels = 0;
  B.SetOnIdle([&](bool& aFini) {
    ++appels;
    aFini = false;
  });
  for (int i = 0; i < 3; ++i) B.HandleMessage();
  EXPECT_EQ(appels, 3);
  EXPECT_FALSE(secours);
}

TEST_F(BoucleTest, HandleMessageDispatchesBeforeIdleAndBlocksWhenDone) {
  std::vector<std::string> ordre;
  B.SetOnIdle([&](bool&) { ordre.push_back("idle"); });
  B.Poster([&] { ordre.push_back("poste"); });
  EXPECT_TRUE(B.HandleMessage([&] { ordre.push_back("avant"); }));
  // Nothing ready: framework step, idle, then block until the thread's post.
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    B.Poster([&] { ordre.push_back("fil"); });
  });
  EXPECT_FALSE(B.HandleMessage([&] { ordre.push_back("avant"); }));
  t.join();
  // A timer left by an earlier test may end the wait before the post: the post is
  // then still queued, and must run here, not in a later test after ordre is gone.
  for (int i = 0; i < 100 && ordre.size() < 4; ++i) B.ProcessMessages();
  EXPECT_EQ(ordre, (std::vector<std::string>{"poste", "avant", "idle", "fil"}));
}

TEST_F(BoucleTest, ProcessMessagesNeverRunsIdleNorBlocks) {
  int idle = 0, postes = 0;
  B.SetOnIdle([&](bool&) { ++idle; });
  B.Poster([&] { ++postes; });
  B.Poster([&] { ++postes; });
  B.ProcessMessages();
  B.ProcessMessages();  // nothing ready: returns at once
  EXPECT_EQ(postes, 2);
  EXPECT_EQ(idle, 0);
}

TEST_F(BoucleTest, NestedWaitEndsOnConditionTimeoutOrTerminate) {
  bool drapeau = false;
  QTimer::singleShot(20, B.Contexte(), [&] { drapeau = true; });
  EXPECT_EQ(B.AttendreQue([&] { return drapeau; }, 5000), TBoucleEvenements::TResultatAttente::Condition);

  // Set from another thread, woken by a post.
  std::atomic<bool> fil{false};
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fil = true;
    B.SignalerChangementEtat();
  });
  QElapsedTimer chrono;
  chrono.start();
  EXPECT_EQ(B.AttendreQue([&] { return fil.load(); }, 5000), TBoucleEvenements::TResultatAttente::Condition);
  EXPECT_LT(chrono.elapsed(), 4000);  // woken, not ended by its time-out
  t.join();

  EXPECT_EQ(B.AttendreQue([] { return false; }, 30), TBoucleEvenements::TResultatAttente::DelaiEcoule);

  QTimer::singleShot(10, B.Contexte(), [&] { B.Terminate(); });
  EXPECT_EQ(B.AttendreQue([] { return false; }, 5000), TBoucleEvenements::TResultatAttente::Terminee);
  EXPECT_TRUE(B.Terminated());
}

TEST_F(BoucleTest, NestedWaitWithIdleHandlerRunsItWithoutOneNothing) {
  int idle = 0;
  B.SetOnIdle([&](bool&) { ++idle; });
  B.AttendreQue([] { return false; }, 20);
  EXPECT_EQ(idle, 0);
  B.AttendreQue([&] { return idle >= 1; }, 2000, {}, true);
  EXPECT_GE(idle, 1);
}

TEST_F(BoucleTest, NestedWaitEndsWhenTheAwaitedSocketCloses) {
  QTcpServer serveur;
  ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, serveur.serverPort());
  QTcpSocket* cote = nullptr;
  ASSERT_EQ(B.AttendreQue(
                [&] {
                  if (!cote && serveur.hasPendingConnections()) cote = serveur.nextPendingConnection();
                  return cote && client.state() == QAbstractSocket::ConnectedState;
                },
                5000),
            TBoucleEvenements::TResultatAttente::Condition);
  QTimer::singleShot(20, B.Contexte(), [&] { cote->close(); });
  const auto r = B.AttendreQue([] { return false; }, 5000,
                               [&] { return client.state() == QAbstractSocket::UnconnectedState; });
  EXPECT_EQ(r, TBoucleEvenements::TResultatAttente::Perte);
}

TEST_F(BoucleTest, AnIdleSecondOfWaitingCostsAlmostNoCpu) {
  int appels = 0;
  B.SetOnIdle([&](bool&) { ++appels; });
  B.AttendreQue([] { return false; }, 50, {}, true);  // first-use set-up of the platform is not the wait's
  appels = 0;
  const TCoutFil avant = CoutFil();
  B.AttendreQue([] { return false; }, 1000, {}, true);
  const TCoutFil apres = CoutFil();
  RecordProperty("cpu_ms", std::to_string(apres.cpuMs - avant.cpuMs));
  RecordProperty("wakeups", std::to_string(apres.reveils - avant.reveils));
  RecordProperty("idle_calls", appels);
  // It sleeps through the second rather than polling: a few wake-ups at most. The CPU
  // bound only catches a spin (a spinning second costs hundreds of ms even on a loaded
  // machine); a tighter one would measure the machine's accounting, not the loop.
  EXPECT_LE(apres.reveils - avant.reveils, 10);
  EXPECT_LT(apres.cpuMs - avant.cpuMs, 100.0);
}

TEST_F(BoucleTest, SignalsBecomePostedRequestsAndHangupIsIgnored) {
  std::vector<int> recus;
  B.InstallerSignaux([&](int s) { recus.push_back(s); });
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  ::raise(SIGINT);
  EXPECT_TRUE(recus.empty());  // nothing runs inside the signal handler
  B.AttendreQue([&] { return recus.size() >= 2; }, 5000);
  EXPECT_EQ(recus, (std::vector<int>{SIGTERM, SIGINT}));

  B.InstallerSignaux();  // default: terminate the loop
  ::raise(SIGTERM);
  EXPECT_EQ(B.AttendreQue([] { return false; }, 5000), TBoucleEvenements::TResultatAttente::Terminee);
}

TEST_F(BoucleTest, TimerTicksOnTheLoopAndStopsWhenDisabled) {
  TMinuterie m;
  int ticks = 0;
  m.OnTimer = [&] {
    if (++ticks == 3) m.SetEnabled(false);
  };
  m.SetInterval(5);
  m.SetEnabled(true);
  B.AttendreQue([&] { return ticks >= 3; }, 5000);
  B.AttendreQue([] { return false; }, 40);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(m.Enabled());
}
