/*
 * Runs the login dialog and checks the code and password typed against the local user table.
 * DemanderConnexion obtains a dialog from the registered factory, fills the shared entry
 * variables, then shows it until VerifierLogin accepts, the user cancels or three attempts fail.
 * VerifierLogin leaves the user found as the table's current record, and DemanderConnexion reads
 * the identity from there.
 */
#include "users/NetUser.h"

#include "core/Version.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "store/Traduction.h"
#include "users/MessagesUtilisateurs.h"

// Proposed when the caller gives no code; replaced after each successful login.
TypeCodeUtilisateur DernierCodeConnecte{"SPR"};
std::string SaisieCode;
std::string SaisieMotDePasse;
bool FocusMotDePasse = false;

namespace NetUser_detail {
TFabriqueDialogueConnexion fabrique = nullptr;
}  // namespace NetUser_detail

using namespace NetUser_detail;

std::function<std::string(std::string_view aCode)> MotDePasseConnuHorsFiche;

bool VerifierLogin(std::string_view aCode, const std::string& aMotDePasse, TypeResultatReponseLogin& aResultat) {
  // Only the first three characters are searched, so "DUPONT" finds "DUP".
  if (!TableUtilisateurs || !ChercherUtilisateurParCode(aCode.substr(0, 3))) {
    aResultat = LoginInconnu;
    return false;
  }
  const TypeEnregistrementUtilisateur& u = TableUtilisateurs->Courant();
  std::string stocke = u.MotDePasse ? u.MotDePasse->GetTexte() : SansMotDePasse();
  // The hook is asked only when the table holds no password for the user; an empty answer changes
  // nothing.
  if (stocke == SansMotDePasse() && MotDePasseConnuHorsFiche) {
    const std::string lConnu = MotDePasseConnuHorsFiche(aCode.substr(0, 3));
    if (!lConnu.empty()) stocke = lConnu;
  }
  // Folded as the passwords of the handshake are (Windows-1252 upper case): an accented
  // letter typed in lower case matches the password the main server keeps.
  if (stocke == SansMotDePasse() || MajusculesCp1252(aMotDePasse) == MajusculesCp1252(stocke)) {
    aResultat = LoginOk;
    return true;
  }
  aResultat = MotDePasseIncorrect;
  return false;
}

void DefinirFabriqueDialogueConnexion(TFabriqueDialogueConnexion aFabrique) { fabrique = aFabrique; }

std::string MessageRefusLogin(TypeResultatReponseLogin aResultat) {
  if (aResultat == MotDePasseIncorrect) return TraduireCle("NetUserMotDePasseIncorrect");
  if (aResultat == ConnexionRefusee) return TraduireCle("NetUserUtilisateurAffecteAAucunProfilsUtilisdation");
  return TraduireCle("NetUserLoginIncorrect");
}

std::string TitreConnexionParDefaut() {
  TypeVersion v = VersionApplication;
  // The application's own version remains when no hook supplies another.
  if (ObtenirVersion) ObtenirVersion(v);
  const std::string format = TraduireCle("NetUserFormatConnexion");
  try {
    return Format(format, {v.Nom, v.Majeure, v.Mineure, v.Release, v.Build});
  } catch (const std::exception&) {
    return format;  // a translation without the five arguments shows as it stands
  }
}

int32_t DemanderConnexion(const std::string& aTitre, const std::string& aCode, const std::string& aMotDePasse,
                          bool aCodeFixe) {
  // 0 also means cancelled or refused; callers cannot tell these cases apart.
  if (!fabrique) return 0;
  std::unique_ptr<IDialogueConnexion> dialogue = fabrique();
  if (!dialogue) return 0;
  dialogue->DefinirCodeFixe(aCodeFixe);
  dialogue->DefinirTitre(aTitre.empty() ? TitreConnexionParDefaut() : aTitre);
  std::string code = aCode;
  SaisieMotDePasse = aMotDePasse;
  if (aCodeFixe) {
    // With a fixed code only the password is left to type.
    FocusMotDePasse = true;
  } else {
    if (code.empty()) code = std::string(DernierCodeConnecte.Vue());
    FocusMotDePasse = false;
  }
  SaisieCode = code;
  dialogue->AfficherCode(code);

  int32_t resultat = 0;
  int essais = 3;
  while (resultat == 0 && essais > 0) {
    if (dialogue->Montrer() != 1) break;
    const std::string affiche = dialogue->CodeAffiche();
    if (affiche.empty()) continue;  // an empty code uses no attempt
    TypeResultatReponseLogin r;
    if (VerifierLogin(affiche, SaisieMotDePasse, r)) {
      // Must run before anything moves the table: the current record is still the one
      // VerifierLogin found.
      DernierCodeConnecte = TableUtilisateurs->Courant().Code;
      resultat = TableUtilisateurs->Courant().Ident;
      break;
    }
    AfficherMessageUtilisateurs(MessageRefusLogin(r));
    // After a refusal the code stays displayed and the entry resumes at the password.
    dialogue->ActiverMotDePasse();
    FocusMotDePasse = true;
    --essais;
  }
  return resultat;
}
