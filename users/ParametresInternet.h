// Internet, proxy and SMTP parameters of the workstation, kept in the
// current user's settings under "Software\Tarvelle Soft\Internet", and the
// scrambler of the SMS web-service request bodies.
//
// The SMTP password is stored coded (never in the clear): the password coder's
// code, cut to 16 bytes, in hexadecimal. Defaults come from the mail-account
// and proxy values of the settings store when present (empty on a fresh
// system), the SMTP port from "25".
#pragma once

#include <cstdint>
#include <string>

#include "platform/ShortString.h"

struct TypeInfosInternet {
  std::string ServeurSMTP, PortSMTP, Email, Nom, ReplyTo, ServeurProxy, PortProxy;
  bool UtiliserProxy = false;
  bool UtiliserAuthentificationSMTP = false;
  std::string CompteSMTP;
  ShortString<12> MotDePasseSMTP;
};

// The record of the dialog without authentication: the first eight fields.
struct TypeInfosInternetCourtes {
  std::string ServeurSMTP, PortSMTP, Email, Nom, ReplyTo, ServeurProxy, PortProxy;
  bool UtiliserProxy = false;
};

extern const char* const CleParametresInternet;

// What the dialog shows when it opens: own values, else the defaults.
TypeInfosInternet ChargerParametresInternet();
// Writes every value the dialog handles (the short form leaves the SMTP account alone).
void EnregistrerParametresInternet(const TypeInfosInternet& aInfos, bool aAvecAuthentification = true);
// SMTP server, SMTP port and sender name all set.
bool ParametresInternetComplets(const TypeInfosInternet& aInfos);

// Stored form of the SMTP password and back (any malformed text reads as empty).
std::string CoderMotDePasseSMTP(const std::string& aMotDePasse);
std::string DecoderMotDePasseSMTP(const std::string& aStocke);

// The dialog, registered by the toolkit: edits aInfos, answers the modal result.
// Closing with authentication on and no account is refused by the dialog
// ("FicheParametreInternetCompteSMTPVide"): see ValiderFermeture.
using TDialogueParametresInternet = int (*)(TypeInfosInternet& aInfos, bool aAvecAuthentification);
void DefinirDialogueParametresInternet(TDialogueParametresInternet aDialogue);
// Empty when the dialog may close, else the key of the message.
std::string ValiderFermetureParametresInternet(const TypeInfosInternet& aInfos);

// Loads, shows the dialog when never-show is off and either always-show is on
// or the settings are incomplete, saves, and answers whether they are complete.
bool ObtenirParametresInternet(TypeInfosInternet& aInfos, bool aToujoursAfficher, bool aNeJamaisAfficher);
bool ObtenirParametresInternetCourts(TypeInfosInternetCourtes& aInfos, bool aToujoursAfficher, bool aNeJamaisAfficher);

// The SMS body scrambler (its key constants are settings shared with the SMS service).
std::string BrouillerTexteSMS(const std::string& aTexte);
std::string DebrouillerTexteSMS(const std::string& aTexte);
