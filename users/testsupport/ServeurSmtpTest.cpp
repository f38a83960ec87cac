/*
 * Plays the server side of an SMTP dialogue on a loopback socket, and decodes quoted-printable
 * text. The constructor binds and starts a thread that accepts clients one after another and talks
 * to each until it quits, disconnects or runs out of time. Received bytes go into per-connection
 * records and finished DATA blocks into a message list; a mutex guards both, and the accessors
 * return copies, so a test can read them while the thread still runs.
 */
#include "users/testsupport/ServeurSmtpTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

TServeurSmtpTest::TServeurSmtpTest() {
  ecoute_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute_, 4) != 0) return;
  // Port 0 was bound, so the kernel picked a free one; getsockname reads it back for Port().
  socklen_t l = sizeof a;
  ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &l);
  port_ = ntohs(a.sin_port);
  fil_ = std::thread([this] { Servir(); });
}

TServeurSmtpTest::~TServeurSmtpTest() {
  // The flag must come before the join, and the socket closes last because the thread still polls
  // it.
  arret_ = true;
  if (fil_.joinable()) fil_.join();
  if (ecoute_ >= 0) ::close(ecoute_);
}

std::vector<std::string> TServeurSmtpTest::Connexions() {
  std::lock_guard<std::mutex> g(verrou_);
  return connexions_;
}

std::vector<std::string> TServeurSmtpTest::Messages() {
  std::lock_guard<std::mutex> g(verrou_);
  return messages_;
}

void TServeurSmtpTest::Servir() {
  // The 50 ms poll lets the loop notice arret_. Only accepted clients advance n, which keeps it
  // equal to the index of the record just added.
  for (size_t n = 0; n < 8 && !arret_;) {
    pollfd p{ecoute_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int s = ::accept(ecoute_, nullptr, nullptr);
    if (s < 0) continue;
    {
      std::lock_guard<std::mutex> g(verrou_);
      connexions_.emplace_back();
    }
    Dialoguer(s, n++);
    ::close(s);
  }
}

void TServeurSmtpTest::Dialoguer(int aSocket, size_t aIndice) {
  // MSG_NOSIGNAL: a client that has already hung up must not kill the test process with SIGPIPE.
  auto envoyer = [&](const std::string& t) { (void)!::send(aSocket, t.data(), t.size(), MSG_NOSIGNAL); };
  envoyer("220 test.local ESMTP\r\n");
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string tampon;
  bool dansDonnees = false;
  std::string donnees;
  while (!arret_ && std::chrono::steady_clock::now() < fin) {
    pollfd p{aSocket, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char b[4096];
    ssize_t n = ::recv(aSocket, b, sizeof b, 0);
    if (n <= 0) return;
    {
      std::lock_guard<std::mutex> g(verrou_);
      connexions_[aIndice].append(b, static_cast<size_t>(n));
    }
    tampon.append(b, static_cast<size_t>(n));
    size_t fl;
    // One recv may hold several lines or part of one; an unfinished line stays in tampon for the
    // next read.
    while ((fl = tampon.find("\r\n")) != std::string::npos) {
      std::string ligne = tampon.substr(0, fl);
      tampon.erase(0, fl + 2);
      if (dansDonnees) {
        if (ligne == ".") {
          dansDonnees = false;
          {
            std::lock_guard<std::mutex> g(verrou_);
            messages_.push_back(donnees);
          }
          donnees.clear();
          envoyer("250 OK queued\r\n");
        } else {
          donnees += ligne + "\r\n";
        }
        continue;
      }
      if (!couperApres.empty() && ligne.rfind(couperApres, 0) == 0) return;
      // bloque_ is never reset, so one command at most is held per server, across connections.
      if (!bloquerSur.empty() && !bloque_ && ligne.rfind(bloquerSur, 0) == 0) {
        bloque_ = true;
        while (!relache_ && !arret_ && std::chrono::steady_clock::now() < fin)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::string cmd = ligne.substr(0, 4);
      for (char& c : cmd) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (cmd == "EHLO")
        envoyer(offrirAuth ? "250-test.local\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n"
                           : "250-test.local\r\n250 8BITMIME\r\n");
      else if (cmd == "HELO")
        envoyer("250 test.local\r\n");
      else if (cmd == "AUTH")
        envoyer("235 OK\r\n");
      else if (cmd == "MAIL")
        envoyer("250 OK\r\n");
      else if (cmd == "RCPT") {
        if (!destinataireRefuse.empty() && ligne.find("<" + destinataireRefuse + ">") != std::string::npos)
          envoyer("550 5.1.1 Destinataire inconnu\r\n");
        else
          envoyer("250 OK\r\n");
      } else if (cmd == "DATA") {
        dansDonnees = true;
        envoyer("354 Go ahead\r\n");
      } else if (cmd == "RSET" || cmd == "NOOP")
        envoyer("250 OK\r\n");
      else if (cmd == "QUIT") {
        envoyer("221 Bye\r\n");
        return;
      } else
        envoyer("502 Unknown\r\n");
    }
  }
}

std::string DecoderQP(const std::string& q) {
  std::string r;
  for (size_t i = 0; i < q.size(); ++i) {
    // "a=3D=\r\nb" gives "a=b": 3D is byte 61, and the soft break vanishes.
    if (q[i] != '=') {
      r += q[i];
    } else if (q.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else if (i + 2 < q.size()) {
      r += static_cast<char>(std::stoi(q.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return r;
}
