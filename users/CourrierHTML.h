// One HTML e-mail sent over SMTP (libcurl). The connection is opened on first
// use and kept for the next mails until Deconnecter (QUIT); each mail ends
// with RSET. Settings come from the internet parameters.
//
// Safety: STARTTLS is used when the server offers it (implicit TLS on port
// 465), certificates are verified, and with SMTP authentication on the login
// is never sent over an unencrypted connection. Addresses, names and the
// subject holding CR, LF or NUL are refused (no header or command injection);
// non-ASCII names and subjects are encoded (RFC 2047, labelled windows-1252:
// the bytes are). The body lines are Windows-1252, declared so, and go whole:
// quoted-printable keeps the lines on the wire short with breaks the reader
// never sees. The transport doubles leading dots itself. Each mail is dated
// (the clock's local time) and gets a Message-ID; pictures the HTML carries
// as data: addresses travel as parts of a multipart/related group, referred
// to by cid:.
//
// The transfer runs on a worker thread while the main loop keeps serving.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TCourrierHTML {
 public:
  TCourrierHTML() = default;
  ~TCourrierHTML() = default;

  std::string AdresseExpediteur, NomExpediteur;
  std::string AdresseDestinataire, NomDestinataire;
  std::string AdresseCopie, NomCopie;
  std::string AdresseCopieCachee;
  int32_t Reserve = 0;
  std::string Sujet;
  std::string DerniereErreur;
  std::vector<std::string> FichiersJoints;
  std::vector<std::string> Lignes;  // HTML text (Windows-1252), one item per line

  bool Connecter();
  bool Envoyer();
  std::string AfficherErreur() const;
  // While a send or a connection waits for the server, a second Envoyer or
  // Connecter is refused (False, DerniereErreur says why) and Deconnecter
  // takes effect once it ends.
  static void Deconnecter();

 private:
  bool OuvrirSession();
};

// Owns the mails the report component sends.
using TListeMails = std::vector<std::unique_ptr<TCourrierHTML>>;

// In every line CR LF "." CR LF becomes CR LF ".." CR LF, then the lines are cut at 1000.
void DoublerPointsMail(std::vector<std::string>& aLignes);
// Cuts at the first CR LF when it lies within aMaximum, else at aMaximum; the
// remainder becomes a line of its own right after, examined in its turn.
void CouperLignesMail(std::vector<std::string>& aLignes, std::size_t aMaximum);

// The "From"-shaped header value: "\"Name\" <addr>" or "<addr>" (names encoded when not ASCII).
std::string EnteteAdresse(const std::string& aAdresse, const std::string& aNom);
// An address fit for the envelope and a header: no CR, LF, NUL, '<', '>', space or tab; not empty.
bool AdresseMailValide(const std::string& aAdresse);
