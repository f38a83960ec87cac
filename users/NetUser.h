// Login check against the local users table, and the login dialog's logic:
// three attempts, the messages of each refusal, and what is kept from one
// call to the next. The dialog itself is a view the toolkit registers
// (ui/utilisateurs/DialogueConnexion); the logic runs here over any view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/Utilisateurs.h"

// Finds the user by code (cut to 3); a user without a password logs in with
// any entry; otherwise both passwords are compared with a-z upper-cased.
// The user found stays the current record of the users table.
bool VerifierLogin(std::string_view aCode, const std::string& aMotDePasse, TypeResultatReponseLogin& aResultat);
// The password the program knows for a user whose record came without its code (empty: none):
// a main server keeps the codes from a relay outside its relay ranges, but it accepted the
// relay's super-user at login. Then that password, not "no password", is checked.
extern std::function<std::string(std::string_view aCode)> MotDePasseConnuHorsFiche;

// Process-wide state of the dialog.
extern TypeCodeUtilisateur DernierCodeConnecte;  // "SPR" at start
extern std::string SaisieCode;
extern std::string SaisieMotDePasse;  // kept from one attempt to the next; never logged
extern bool FocusMotDePasse;

// What the logic needs of the dialog.
class IDialogueConnexion {
 public:
  virtual ~IDialogueConnexion() = default;
  virtual void DefinirTitre(const std::string& aTitre) = 0;
  // Fixed code: flat panel, no entry on it.
  virtual void DefinirCodeFixe(bool aCodeFixe) = 0;
  // Shows the code in its panel (and the password's stars from SaisieMotDePasse).
  virtual void AfficherCode(const std::string& aCode) = 0;
  // Shows the dialog modally; entries update SaisieCode / SaisieMotDePasse; mrOk or another result.
  virtual int Montrer() = 0;
  virtual std::string CodeAffiche() const = 0;
  // After a refusal: the password panel becomes the active control.
  virtual void ActiverMotDePasse() = 0;
};
using TFabriqueDialogueConnexion = std::unique_ptr<IDialogueConnexion> (*)();
// Set by the toolkit's unit; unset, DemanderConnexion answers 0.
void DefinirFabriqueDialogueConnexion(TFabriqueDialogueConnexion aFabrique);

// Runs the dialog: the ident of the user who logged in, 0 when cancelled or
// after three failed attempts. An empty aCode means DernierCodeConnecte.
int32_t DemanderConnexion(const std::string& aTitre, const std::string& aCode, const std::string& aMotDePasse,
                          bool aCodeFixe);

// Text of the refusal shown for a login result.
std::string MessageRefusLogin(TypeResultatReponseLogin aResultat);
// Default title: "NetUserFormatConnexion" with the program's version name and numbers.
std::string TitreConnexionParDefaut();
