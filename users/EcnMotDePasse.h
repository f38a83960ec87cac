// Rules of the password dialog: which entry is checked against which stored
// password in each mode, the messages of each refusal and what is saved.
// The dialog (ui/utilisateurs/FicheMotDePasse) fills the entries and calls
// these; nothing is stored before every check of the mode has passed.
//
// Built modes: 0 (define a first password), 1 (establishment or teacher entry)
// and 3 (change the establishment's or the current teacher's password). The
// teacher's password lives with the school data, read through the hooks below.
#pragma once

#include <cstdint>
#include <string>

extern bool SansMotDePasseActuel;
// The teacher of the current base, registered by the school-data layer; unset: none.
struct TSourcesProfesseur {
  bool (*Courant)() = nullptr;
  std::string (*MotDePasse)() = nullptr;  // stored code of the current teacher's password
  bool (*ModifierMotDePasse)(const std::string& aCode) = nullptr;
};
void DefinirSourcesProfesseur(const TSourcesProfesseur& aSources);
bool ProfesseurCourantDefini();
// 6 with a current teacher, else 0.
int LongueurMinimaleMotDePasse();

// aCode: a stored password code. The no-password value accepts only an empty
// entry; otherwise the entry must equal the decoded text. Sets SansMotDePasseActuel.
bool VerifierMotDePasse(const std::string& aSaisie, const std::string& aCode);
// Against the password of "SPR" (false when absent or without a password); table position kept.
bool VerifierMotDePasseEtablissement(const std::string& aSaisie);

enum class TFocusMotDePasse : uint8_t { Aucun, Password, PasswordEtablissement, NewPassword, ConfirmPassword };

struct TVerdictMotDePasse {
  int resultatModal = 0;   // 0 the dialog stays open; 1 OK; 2 Cancel
  std::string cleMessage;  // translation key of the message shown, empty for none
  std::string message;     // the text shown (translated)
  TFocusMotDePasse focus = TFocusMotDePasse::Aucun;
  int choixModeEnseignant = -1;  // mode 1 accepted: 1 teacher entry, 0 establishment (the base's ChoixModeEnseignant)
};

struct TSaisiesMotDePasse {
  uint8_t mode = 0;
  bool radioEtablissement = false;  // mode 1
  std::string password, passwordEtablissement, newPassword, confirmPassword;
};

// Enter in NewPassword: shorter than the minimum gives the "must contain" message.
TVerdictMotDePasse ValiderNouveauMotDePasse(const TSaisiesMotDePasse& aSaisies);
// Enter in Password (mode 3): the current password accepted moves on to NewPassword.
TVerdictMotDePasse ValiderMotDePasseActuel(const TSaisiesMotDePasse& aSaisies);
// OK button. Mode 0 leaves the new password (or the no-password value) in aNouveau.
TVerdictMotDePasse ValiderMotDePasse(const TSaisiesMotDePasse& aSaisies, std::string* aNouveau = nullptr);
