// Client of the SMS web service: a list of messages goes out in batches of at
// most 100, one HTTP POST per batch (a fresh connection each time), as an XML
// request document scrambled behind "xml="; the scrambled answer says whether
// the batch was accepted. Each element of the list ends accepted (-1, it went
// into a request) or rejected before sending (100, with its reason).
//
// The service's address (scheme, host and port; the request path is fixed) is
// a setting, https with certificate checks included. An empty answer is a
// failure, never an acceptance. Main thread only; the post pumps the ready
// events of the program's loop while it waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

struct TypeEnteteSMS {
  std::string Client, Etablissement, Produit, VersionProduit, SousVersion, Release, SousRelease;
};

struct TypeSMSEnvoi {
  std::string Identifiant, Telephone, Message;
  int32_t Etat = 0;
  std::string TexteEtat;
  TDateTime DateEtat = 0;
};

constexpr uint32_t CapaciteListeSMS = 10000;
constexpr uint32_t TailleLotSMS = 100;
constexpr int32_t EtatSMSEnvoye = -1, EtatSMSRejete = 100;

// Elements numbered 1 to CapaciteListeSMS; the count is kept by the caller.
class TypeListeSMS {
 public:
  TypeListeSMS() : FElements(CapaciteListeSMS) {}
  TypeSMSEnvoi& operator[](uint32_t aNumero) { return FElements.at(aNumero - 1); }
  const TypeSMSEnvoi& operator[](uint32_t aNumero) const { return FElements.at(aNumero - 1); }

 private:
  std::vector<TypeSMSEnvoi> FElements;
};

// Settings (section "Software\Tarvelle Soft\SMS"): "AdresseServiceSMS", the
// service's base address, e.g. "http://sms.example:80" or "https://host".
extern const char* const CleServiceSMS;
extern const char* const CheminRequeteSMS;  // "/4DACTION/QSMS_REQUETE_SMS"
std::string AdresseServiceSMS();
// The establishment's customer number for the service ("NumeroClientSMS",
// 5 characters; "00000" when there is none): the order form and the
// requests' header read it.
std::string NumeroClientSMS();

// Sends elements 1 to aNombre (at most CapaciteListeSMS). True when every
// posted request got answer code 0; false when there was nothing to send or a
// request or its answer failed (the later batches are then not sent).
bool EnvoyerSMS(const TypeEnteteSMS& aEntete, uint32_t aNombre, TypeListeSMS& aListe);

// "yymmddhhnnss" of now and the counter modulo 1000 on three digits. An
// identifier already handed out in this run is never given again: the clock
// is read again (up to the next second) until the identifier is new.
std::string IdentifiantSMS(uint32_t aCompteur);
// Date and time of characters 1 to 12; 0 when they are no valid date and time.
TDateTime DateIdentifiantSMS(const std::string& aIdentifiant);
// Forgets the identifiers handed out (tests).
void OublierIdentifiantsSMS();

// The request document of one batch (Latin-1 bytes, before scrambling), for
// the header and elements aPremier..aPremier+aNombre-1; the elements' statuses
// are set as the batch's checks set them. Empty when no element was kept.
std::string DocumentRequeteSMS(const TypeEnteteSMS& aEntete, uint32_t aPremier, uint32_t aNombre, TypeListeSMS& aListe);
