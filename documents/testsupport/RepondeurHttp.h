// A loopback HTTP responder for the SMS client's tests: answers each
// connection with the next scripted reply (or closes it without a word) and
// records the requests. Bounded: it stops after its script or a 10 s wait.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Plays the server side of an HTTP exchange from a script. The constructor opens the socket and
// starts a thread that takes connections one at a time, reads the request, records it, then sends
// the next reply or just closes. As recording comes before the reply, a client that has its answer
// can already find its request through Requetes(), which copies the list under the lock the thread
// also takes.
struct TRequeteHttp {
  std::string Ligne;    // request line
  std::string Entetes;  // header lines, CR LF separated
  std::string Corps;
};

struct TReponseHttp {
  bool Silence = false;  // close without any answer
  int Statut = 200;
  std::string Corps;
};

class TRepondeurHttp {
 public:
  explicit TRepondeurHttp(std::vector<TReponseHttp> aScript) : FScript(std::move(aScript)) {
    FEcoute = socket(AF_INET, SOCK_STREAM, 0);
    int un = 1;
    setsockopt(FEcoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Port 0 in the bind lets the system pick a free one, so the real number has to be read back
    // here.
    socklen_t l = sizeof a;
    getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &l);
    FPort = ntohs(a.sin_port);
    listen(FEcoute, 8);
    // Started last, once the socket listens and FPort is set.
    FFil = std::thread([this] { Servir(); });
  }
  // The flag is read between connections, at most 100 ms apart when idle; the socket is closed
  // only after the thread has stopped using it.
  ~TRepondeurHttp() {
    FArret = true;
    if (FFil.joinable()) FFil.join();
    close(FEcoute);
  }
  uint16_t Port() const { return FPort; }
  std::vector<TRequeteHttp> Requetes() {
    std::lock_guard<std::mutex> v(FVerrou);
    return FRequetes;
  }

 private:
  void Servir() {
    for (size_t i = 0; i < FScript.size() && !FArret;) {
      pollfd p{FEcoute, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        // 100 empty waits of 100 ms make the 10 s; each connection resets the count.
        if (++FAttentes > 100) return;
        continue;
      }
      FAttentes = 0;
      const int c = accept(FEcoute, nullptr, nullptr);
      if (c < 0) continue;
      TRequeteHttp r = Lire(c);
      {
        std::lock_guard<std::mutex> v(FVerrou);
        FRequetes.push_back(r);
      }
      // The script advances only here, so a failed accept uses up no reply.
      const TReponseHttp& s = FScript[i++];
      if (!s.Silence) {
        const std::string t = "HTTP/1.0 " + std::to_string(s.Statut) +
                              " X\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(s.Corps.size()) +
                              "\r\n\r\n" + s.Corps;
        (void)!write(c, t.data(), t.size());
      }
      shutdown(c, SHUT_RDWR);
      close(c);
    }
  }

  // Stops once the announced body is in, when the peer closes, or after 50 ms of quiet following
  // the headers. With the blank line at 80 and a length of 5, that is 89 bytes. Headers that never
  // end give an empty request.
  static TRequeteHttp Lire(int c) {
    std::string d;
    char b[4096];
    size_t lFin = std::string::npos, lLongueur = 0;
    for (int k = 0; k < 2000; ++k) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) {
        if (lFin != std::string::npos) break;
        continue;
      }
      const ssize_t n = read(c, b, sizeof b);
      if (n <= 0) break;
      d.append(b, static_cast<size_t>(n));
      if (lFin == std::string::npos && (lFin = d.find("\r\n\r\n")) != std::string::npos) {
        const size_t q = d.find("Content-Length: ");
        if (q != std::string::npos && q < lFin) lLongueur = std::stoul(d.substr(q + 16));
      }
      if (lFin != std::string::npos && d.size() >= lFin + 4 + lLongueur) break;
    }
    TRequeteHttp r;
    if (lFin == std::string::npos) return r;
    const size_t e = d.find("\r\n");
    r.Ligne = d.substr(0, e);
    r.Entetes = d.substr(e + 2, lFin - e - 2);
    r.Corps = d.substr(lFin + 4);
    return r;
  }

  std::vector<TReponseHttp> FScript;
  std::vector<TRequeteHttp> FRequetes;
  std::mutex FVerrou;
  std::thread FFil;
  std::atomic<bool> FArret{false};
  int FEcoute = -1;
  int FAttentes = 0;
  uint16_t FPort = 0;
};
