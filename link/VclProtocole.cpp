/*
 * Keeps the table of message handlers by code, calls them for received messages, and records the
 * traffic in a trace shared by the whole program. AppelerTraitement looks the code up, adds a
 * trace entry, then runs the handler. The free functions accept a null registry, so callers need
 * not test for one. The trace window is reached through two function pointers that stay null until
 * something sets them.
 */
#include "link/VclProtocole.h"

#include <arpa/inet.h>

#include <algorithm>

bool TRegistreMessages::Enregistrer(uint32_t aCode, const std::string& aNom, uint32_t aTailleMin, uint32_t aTailleMax,
                                    TTraitementMessage aTraitement) {
  TypeEnregistrementMessage e;
  e.code = aCode;
  e.nom = aNom;
  // Both limits are capped at the largest packet size, so a description cannot allow more than a
  // packet can hold.
  e.tailleMin = std::min(aTailleMin, TailleMaxPaquet);
  e.tailleMax = std::min(aTailleMax, TailleMaxPaquet);
  e.traitement = std::move(aTraitement);
  // emplace does not overwrite an entry already present for the code.
  enregistrements.emplace(aCode, std::move(e));
  return true;
}

// The pointer refers to the registry's own entry, so it must not outlive that entry; null means an
// unknown code.
const TypeEnregistrementMessage* TRegistreMessages::Chercher(uint32_t aCode) const {
  auto it = enregistrements.find(aCode);
  return it == enregistrements.end() ? nullptr : &it->second;
}

void CreerRegistreMessages(PRegistreMessages& aRegistre) { aRegistre = std::make_unique<TRegistreMessages>(); }

void LibererRegistreMessages(PRegistreMessages& aRegistre) { aRegistre.reset(); }

bool EnregistrerMessage(TRegistreMessages* aRegistre, uint32_t aCode, const std::string& aNom, uint32_t aTailleMin,
                        uint32_t aTailleMax, TTraitementMessage aTraitement) {
  return aRegistre && aRegistre->Enregistrer(aCode, aNom, aTailleMin, aTailleMax, std::move(aTraitement));
}

bool MessageEnregistre(const TRegistreMessages* aRegistre, uint32_t aCode) {
  return aRegistre && aRegistre->Chercher(aCode) != nullptr;
}

// Returns the handler's own result, or true when there is no registry, no entry or an empty
// handler.
bool AppelerTraitement(const TRegistreMessages* aRegistre, const sockaddr_in& aAdresseDistante,
                       const AdresseMessage& aAdresse, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  const TypeEnregistrementMessage* e = aRegistre ? aRegistre->Chercher(aCode) : nullptr;
  if (!e) return true;
  AjouterTrace(aRegistre, aAdresseDistante, aAdresse.identConnexion, 0, aCode);
  // Copy the handler: it may register or free things while it runs.
  TTraitementMessage traitement = e->traitement;
  return traitement ? traitement(aAdresseDistante, aAdresse, aCode, aDonnees, aTaille) : true;
}

// Makes room before inserting, so the trace never exceeds Capacite; the entries dropped are the
// earliest. With moments 10, 20, 20 and 30, a new 20 goes just before 30. The search matters when
// the clock has been set back.
void TTraceProtocole::Ajouter(TypeEnregistrementTrace aEntree) {
  while (entrees.size() > Capacite - 1) entrees.pop_front();
  // Time order; equal moments keep their arrival order.
  auto pos = std::upper_bound(entrees.begin(), entrees.end(), aEntree.moment,
                              [](TDateTime m, const TypeEnregistrementTrace& e) { return m < e.moment; });
  entrees.insert(pos, std::move(aEntree));
  if (SurModification) SurModification();
}

TTraceProtocole& TraceProtocole() {
  static TTraceProtocole trace;
  return trace;
}

// A code that is not registered leaves no trace, since the name shown comes from its entry.
void AjouterTrace(const TRegistreMessages* aRegistre, const sockaddr_in& aAdresseDistante, int32_t aIdentConnexion,
                  uint8_t aSens, uint32_t aCode) {
  const TypeEnregistrementMessage* e = aRegistre ? aRegistre->Chercher(aCode) : nullptr;
  if (!e) return;
  TypeEnregistrementTrace t;
  t.moment = Now();
  t.code = aCode;
  t.nom = e->nom;
  t.adresseDistante = aAdresseDistante;
  t.identConnexion = aIdentConnexion;
  t.sens = aSens;
  TraceProtocole().Ajouter(std::move(t));
}

// While null, the matching function below does nothing.
void (*AfficherTraceProtocoleProc)() = nullptr;
void (*FermerTraceProtocoleProc)() = nullptr;

void AfficherTraceProtocole() {
  if (AfficherTraceProtocoleProc) AfficherTraceProtocoleProc();
}

void FermerTraceProtocole() {
  if (FermerTraceProtocoleProc) FermerTraceProtocoleProc();
}

// Writes the numbers in index order without checking their range: 192, 168, 1, 10 gives
// 192.168.1.10.
std::string TexteAdresse(const int32_t aOctets[4]) {
  return std::to_string(aOctets[0]) + "." + std::to_string(aOctets[1]) + "." + std::to_string(aOctets[2]) + "." +
         std::to_string(aOctets[3]);
}

std::string TexteAdresse(const sockaddr_in& aAdresse) {
  // Large enough for the longest dotted address and its final zero. It starts zeroed, so a failed
  // conversion yields an empty text. The port is not included.
  char texte[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &aAdresse.sin_addr, texte, sizeof texte);
  return texte;
}
