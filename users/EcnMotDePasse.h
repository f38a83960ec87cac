// Rules of the password dialog: which entry is checked against which stored
// password in each mode, the messages of each refusal and what is saved.
// The dialog (ui/utilisateurs/FicheMotDePasse) fills the entries and calls
// these; nothing is stored before every check of the mode has passed.
//
// Modes: 0 (define a first password), 1 (establishment or teacher entry), 2
// (enter as a teacher), 3 (change the establishment's or the current
// teacher's password), 4 (type the initial password of a base saved under
// another one), 5 (enter in consultation) and 6 (change the current teacher's
// identifier). The teachers and the base's consultation entries live with the
// school data, read through the hooks below.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "users/Consultation.h"

extern bool SansMotDePasseActuel;
// The teacher of the current base, registered by the school-data layer; unset: none.
struct TSourcesProfesseur {
  bool (*Courant)() = nullptr;
  std::string (*MotDePasse)() = nullptr;  // stored code of the current teacher's password
  bool (*ModifierMotDePasse)(const std::string& aCode) = nullptr;
  std::string (*Login)() = nullptr;  // the current teacher's identifier
  bool (*ModifierLogin)(const std::string& aLogin) = nullptr;
  // Record number of the current teacher in its table (0: none); the dialog's layout follows it.
  uint32_t (*Numero)() = nullptr;
  // Mode 2: the teacher of that login (upper-cased) is looked up and kept as the one entering.
  bool (*TrouverParLogin)(const std::string& aLogin) = nullptr;
  // Mode 2 without login to type: the current teacher is the one entering.
  bool (*ChoisirCourant)() = nullptr;
  std::string (*MotDePasseTrouve)() = nullptr;  // stored code of the teacher entering
  bool (*Entrer)() = nullptr;                   // the teacher entering becomes the current teacher
  // Mode 4: the code kept in the current teacher's own record.
  std::string (*MotDePasseFiche)() = nullptr;
  // The current teacher's label (civility and name), shown over its password.
  std::string (*Libelle)() = nullptr;
};
void DefinirSourcesProfesseur(const TSourcesProfesseur& aSources);
uint32_t NumeroProfesseurCourant();

// The consultation entries of the current base, registered by the school-data layer.
struct TSourcesConsultation {
  // Entry 0 or 1: its stored password code and its 24 bytes of settings; false when unset.
  bool (*Entree)(int aIndex, std::string& aCode, std::array<uint8_t, 24>& aParametres) = nullptr;
  // The period a consultation login may see, from the settings in force.
  void (*CalculerPeriode)(TypePeriodeConsultation& aPeriode) = nullptr;
};
void DefinirSourcesConsultation(const TSourcesConsultation& aSources);
bool ProfesseurCourantDefini();
// 6 with a current teacher, else 0.
int LongueurMinimaleMotDePasse();

// aCode: a stored password code. The no-password value accepts only an empty
// entry; otherwise the entry must equal the decoded text. Sets SansMotDePasseActuel.
bool VerifierMotDePasse(const std::string& aSaisie, const std::string& aCode);
// Against the password of "SPR" (false when absent or without a password); table position kept.
bool VerifierMotDePasseEtablissement(const std::string& aSaisie);

enum class TFocusMotDePasse : uint8_t {
  Aucun,
  UserName,
  Password,
  PasswordEtablissement,
  NewPassword,
  ConfirmPassword,
  NewIdentifiant
};

struct TVerdictMotDePasse {
  int resultatModal = 0;   // 0 the dialog stays open; 1 OK; 2 Cancel
  std::string cleMessage;  // translation key of the message shown, empty for none
  std::string message;     // the text shown (translated)
  TFocusMotDePasse focus = TFocusMotDePasse::Aucun;
  int choixModeEnseignant = -1;  // accepted: 1 teacher entry (mode 1), 0 establishment, teacher or consultation entry
};

struct TSaisiesMotDePasse {
  uint8_t mode = 0;
  bool radioEtablissement = false;  // mode 1
  std::string password, passwordEtablissement, newPassword, confirmPassword;
  std::string newIdentifiant;  // mode 6
  std::string userName;        // mode 2
  bool userNameActif = false;  // mode 2: the login is typed (no current teacher)
  bool passwordActif = true;   // mode 2: false checks passwordEtablissement instead
};

// The current teacher's identifier, empty without one.
std::string IdentifiantProfesseurCourant();
std::string LibelleProfesseurCourant();
// Mode 6: a new identifier needs at least 5 characters.
bool NouvelIdentifiantValide(const std::string& aIdentifiant);

// Enter in NewPassword: shorter than the minimum gives the "must contain" message.
TVerdictMotDePasse ValiderNouveauMotDePasse(const TSaisiesMotDePasse& aSaisies);
// Enter in Password: the current password accepted moves on to NewPassword
// (mode 3) or NewIdentifiant (mode 6, with a current teacher; without one nothing happens).
TVerdictMotDePasse ValiderMotDePasseActuel(const TSaisiesMotDePasse& aSaisies);
// Enter in UserName (mode 2): an empty or unknown login is refused.
TVerdictMotDePasse ValiderIdentifiantProfesseur(const TSaisiesMotDePasse& aSaisies);
// OK button. Mode 0 leaves the new password (or the no-password value) in aNouveau.
TVerdictMotDePasse ValiderMotDePasse(const TSaisiesMotDePasse& aSaisies, std::string* aNouveau = nullptr);
