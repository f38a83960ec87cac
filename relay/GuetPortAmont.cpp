/*
 * Probes a TCP port at growing intervals until a connection succeeds, then stops. The timer starts
 * a probe through Sonder; the socket's signals either record a refusal in vuFerme or end the
 * watch, with rouvert set if the port had been seen closed.
 */
#include "relay/GuetPortAmont.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include "platform/BoucleEvenements.h"

TGuetPortAmont::TGuetPortAmont() {
  TBoucleEvenements::Instance();  // the timer needs the application's loop
  timer = new QTimer();
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, [this] {
    // Rearmed before probing, so a probe left unanswered does not end the watch.
    timer->start(cadence.Suivante());
    Sonder();
  });
}

TGuetPortAmont::~TGuetPortAmont() {
  Abandonner();
  delete timer;
}

void TGuetPortAmont::Demarrer(const std::string& aAdresse, uint16_t aPort, bool aVuFerme) {
  Arreter();
  adresse = aAdresse;
  port = aPort;
  vuFerme = aVuFerme;
  rouvert = false;
  cadence = {};
  timer->start(cadence.Suivante());
}

void TGuetPortAmont::Arreter() {
  timer->stop();
  Abandonner();
}

bool TGuetPortAmont::Actif() const { return timer->isActive(); }

void TGuetPortAmont::Abandonner() {
  if (!sonde) return;
  QTcpSocket* s = sonde;
  sonde = nullptr;
  // Disconnected first so that abort() cannot call back here; deleteLater because this may run
  // inside the socket's own signal.
  QObject::disconnect(s, nullptr, nullptr, nullptr);
  s->abort();
  s->deleteLater();
}

void TGuetPortAmont::Sonder() {
  // A probe still unanswered at the next one (a host that drops it) tells nothing.
  Abandonner();
  sonde = new QTcpSocket();
  // Straight to the upstream, as the link itself connects.
  sonde->setProxy(QNetworkProxy::NoProxy);
  QTcpSocket* s = sonde;
  QObject::connect(s, &QTcpSocket::connected, [this, s] {
    // Ignores a signal from a probe already replaced.
    if (s != sonde) return;
    rouvert = vuFerme;
    Arreter();
  });
  QObject::connect(s, &QTcpSocket::errorOccurred, [this, s](QAbstractSocket::SocketError aErreur) {
    if (s != sonde) return;
    if (aErreur == QAbstractSocket::ConnectionRefusedError) vuFerme = true;
    Abandonner();
  });
  s->connectToHost(QString::fromStdString(adresse), port);
}
