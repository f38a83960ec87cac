/*
 * Lets one process at a time hold a given name, and lets a later one ask the holder to come
 * forward. The claim is an flock on a lock file; the request is a short line sent over a local
 * socket that the holder serves from its event loop. Lock descriptor and server are process-wide,
 * so one name is held at a time, until Liberer.
 */
#include "platform/InstanceUnique.h"

#include "platform/BoucleEvenements.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

std::function<void()> TInstanceUnique::SurActivationDemandee;

namespace InstanceUnique_detail {

int Verrou = -1;
QLocalServer* Serveur = nullptr;
const char kDemande[] = "activer\n";

std::string Dossier(bool& aParUtilisateur) {
  aParUtilisateur = true;
  if (const char* d = std::getenv("VESTRAL_RUNTIME_DIR"); d && *d) return d;
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d) return d;
  aParUtilisateur = false;
  return QDir::tempPath().toStdString();
}

// Only letters, digits, '.', '-' and '_' reach the file name; other bytes
// are written as _XX, so no name can leave the folder.
std::string NomFichier(const std::string& aNom, const char* aSuffixe) {
  bool parUtilisateur;
  std::string dossier = Dossier(parUtilisateur);
  std::string s = "vestral-";
  // The temporary folder is shared between users, so the user id keeps their files apart.
  if (!parUtilisateur) s += std::to_string(::getuid()) + "-";
  static const char hexa[] = "0123456789ABCDEF";
  // "a/b" gives "a_2Fb" and "a..b" gives "a._2Eb". An underscore is itself written _5F, so two
  // different names never share a file.
  for (unsigned char c : aNom) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        (c == '.' && s.back() != '.'))
      s += static_cast<char>(c);
    else {
      s += '_';
      s += hexa[c >> 4];
      s += hexa[c & 15];
    }
  }
  return dossier + "/" + s + aSuffixe;
}

void Ecouter(const std::string& aChemin) {
  auto& boucle = TBoucleEvenements::Instance();
  QLocalServer::removeServer(QString::fromStdString(aChemin));  // stale: we hold the lock
  Serveur = new QLocalServer(boucle.Contexte());
  // Takes effect only if set before listen.
  Serveur->setSocketOptions(QLocalServer::UserAccessOption);
  if (!Serveur->listen(QString::fromStdString(aChemin))) return;
  QObject::connect(Serveur, &QLocalServer::newConnection, Serveur, [] {
    while (QLocalSocket* s = Serveur->nextPendingConnection()) {
      auto lire = [s] {
        if (s->bytesAvailable() > 64) {  // not one of ours
          s->abort();
          return;
        }
        // A partial line stays buffered until the next readyRead.
        if (!s->canReadLine()) return;
        const QByteArray ligne = s->readLine(64);
        s->disconnectFromServer();
        if (ligne == kDemande && TInstanceUnique::SurActivationDemandee) TInstanceUnique::SurActivationDemandee();
      };
      QObject::connect(s, &QLocalSocket::readyRead, s, lire);
      QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      // The request may have arrived before readyRead was connected. Called last, so that a
      // disconnection made here still reaches deleteLater.
      lire();
    }
  });
}

// Blocks for about 5 seconds at most and reports no failure; the caller answers true either way.
void DemanderActivation(const std::string& aChemin) {
  QLocalSocket s;
  s.connectToServer(QString::fromStdString(aChemin));
  if (!s.waitForConnected(2000)) return;
  s.write(kDemande);
  s.waitForBytesWritten(2000);
  s.disconnectFromServer();
  if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(1000);
}

}  // namespace InstanceUnique_detail

using namespace InstanceUnique_detail;

std::string TInstanceUnique::FichierVerrou(const std::string& aNom) { return NomFichier(aNom, ".lock"); }
std::string TInstanceUnique::FichierSocket(const std::string& aNom) { return NomFichier(aNom, ".sock"); }

// True only if the lock is held elsewhere; any other failure lets the program start. The lock
// belongs to the open descriptor, so a second call with the same name in the holding process also
// finds it taken.
bool TInstanceUnique::DejaLancee(const std::string& aNom) {
  const std::string verrou = FichierVerrou(aNom);
  // Close-on-exec keeps launched programs from inheriting the descriptor and holding the lock
  // after this process ends.
  int fd = ::open(verrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
  if (r == 0) {
    // Drops a previously held name; must precede the assignment, or it would close the new
    // descriptor.
    Liberer();
    Verrou = fd;
    Ecouter(FichierSocket(aNom));
    return false;
  }
  // Read before close, which may change errno.
  const bool occupe = errno == EWOULDBLOCK;
  ::close(fd);
  if (!occupe) return false;
  DemanderActivation(FichierSocket(aNom));
  return true;
}

void TInstanceUnique::Liberer() {
  if (Serveur) {
    // Closed while the lock is still held, so the socket file removed cannot be that of a new
    // holder.
    Serveur->close();  // also removes the socket file
    delete Serveur;
    Serveur = nullptr;
  }
  if (Verrou >= 0) {
    ::close(Verrou);
    Verrou = -1;
  }
}
