// A small SMTP responder on the loopback for the mail tests: it runs on its
// own thread, answers a plain SMTP dialogue and records every byte received,
// connection by connection. Bounded: at most 8 connections, 10 s each (a held
// command included).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TServeurSmtpTest {
 public:
  TServeurSmtpTest();
  ~TServeurSmtpTest();
  uint16_t Port() const { return port_; }

  // Behaviour, set before the client connects.
  std::string destinataireRefuse;  // RCPT TO of this address gets 550
  std::string couperApres;         // close the connection (no answer) on the first command starting so
  bool offrirAuth = false;         // announce AUTH PLAIN LOGIN
  std::string bloquerSur;          // hold the first command starting so, unanswered, until Relacher

  // True once a command is held; Relacher lets the dialogue go on.
  bool Bloque() const { return bloque_; }
  void Relacher() { relache_ = true; }

  // What each connection received (commands and data, as received).
  std::vector<std::string> Connexions();
  // The DATA blocks received, in order (without the final "." line).
  std::vector<std::string> Messages();

 private:
  void Servir();
  void Dialoguer(int aSocket, size_t aIndice);
  int ecoute_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> arret_{false};
  std::atomic<bool> bloque_{false}, relache_{false};
  std::mutex verrou_;
  std::vector<std::string> connexions_;
  std::vector<std::string> messages_;
  std::thread fil_;
};

// A quoted-printable body decoded: soft breaks go, =XX become bytes.
std::string DecoderQP(const std::string& aTexte);
