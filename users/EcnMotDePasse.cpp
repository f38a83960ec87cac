/*
 * Turns the entries of the password dialog into a verdict: a refusal with its message and focus, a
 * move to the next entry, or a modal result that closes the dialog. ValiderMotDePasse handles the
 * OK button and branches on the mode, while the other validators answer the Enter key in one
 * entry. Password checks end in VerifierMotDePasse, which decodes the stored code and compares it
 * with the text typed. Teachers and consultation entries are reached through hooks registered
 * beforehand, and each hook is tested for null before it is called.
 */
#include "users/EcnMotDePasse.h"

#include "link/MotDePasse.h"
#include "link/Utilisateurs.h"
#include "store/Traduction.h"

// True when the last password accepted or defined was empty. Each call of VerifierMotDePasse
// overwrites it, so it must be read before another check runs.
bool SansMotDePasseActuel = false;

namespace EcnMotDePasse_detail {
TSourcesProfesseur professeur;
TSourcesConsultation consultation;

std::string CodeProfesseur() { return professeur.MotDePasse ? professeur.MotDePasse() : ""; }

// resultatModal keeps its default 0, so a refusal leaves the dialog open. The key travels with the
// text so that code such as EntreeProfesseur can recognise a refusal without comparing
// translations.
TVerdictMotDePasse Refus(const char* aCle, TFocusMotDePasse aFocus) {
  TVerdictMotDePasse v;
  v.cleMessage = aCle;
  v.message = TraduireCle(aCle);
  v.focus = aFocus;
  return v;
}

// For a text already composed, such as one with a number inserted.
TVerdictMotDePasse Refus(const char* aCle, std::string aTexte, TFocusMotDePasse aFocus) {
  TVerdictMotDePasse v;
  v.cleMessage = aCle;
  v.message = std::move(aTexte);
  v.focus = aFocus;
  return v;
}

// Depends on the current position of the user table. Without a table, a valid position or a
// password, it gives the code of the no-password value, which accepts only an empty entry.
std::string CodeCourant() {
  if (!TableUtilisateurs || !TableUtilisateurs->Valide() || !TableUtilisateurs->Courant().MotDePasse)
    return TMotDePasse(SansMotDePasse()).GetCode();
  return TableUtilisateurs->Courant().MotDePasse->GetCode();
}

// The new password and its confirmation must be equal.
bool Confirmation(const TSaisiesMotDePasse& s, TVerdictMotDePasse& aRefus) {
  // aRefus is written only when the answer is false. An empty confirmation sends the focus to that
  // entry; a different one moves no focus.
  if (s.newPassword == s.confirmPassword) return true;
  if (!s.confirmPassword.empty())
    aRefus = Refus("EcnMotDePasseEtConfirmationDifferents", TFocusMotDePasse::Aucun);
  else
    aRefus = Refus("EcnMotDePasseConfirmerNouveauMotPasse", TFocusMotDePasse::ConfirmPassword);
  return false;
}

// An empty text becomes the no-password value before coding, because that is the value
// VerifierMotDePasse looks for.
std::string CoderNouveau(const std::string& aTexte) {
  return TMotDePasse(aTexte.empty() ? SansMotDePasse() : aTexte).GetCode();
}
}  // namespace EcnMotDePasse_detail

using namespace EcnMotDePasse_detail;

void DefinirSourcesProfesseur(const TSourcesProfesseur& aSources) { professeur = aSources; }
void DefinirSourcesConsultation(const TSourcesConsultation& aSources) { consultation = aSources; }
// 0 covers three cases: no current teacher, no hook for the number, or the hook itself answering
// 0.
uint32_t NumeroProfesseurCourant() { return ProfesseurCourantDefini() && professeur.Numero ? professeur.Numero() : 0; }
// The guard of the teacher functions: with no hook registered there is simply no current teacher.
bool ProfesseurCourantDefini() { return professeur.Courant && professeur.Courant(); }
int LongueurMinimaleMotDePasse() { return ProfesseurCourantDefini() ? 6 : 0; }
std::string IdentifiantProfesseurCourant() {
  return ProfesseurCourantDefini() && professeur.Login ? professeur.Login() : std::string();
}
std::string LibelleProfesseurCourant() {
  return ProfesseurCourantDefini() && professeur.Libelle ? professeur.Libelle() : std::string();
}
// "abcd" is refused and "abcde" accepted; the length counts bytes.
bool NouvelIdentifiantValide(const std::string& aIdentifiant) { return aIdentifiant.size() > 4; }

bool VerifierMotDePasse(const std::string& aSaisie, const std::string& aCode) {
  TMotDePasse m;
  m.SetCode(aCode);
  const std::string texte = m.GetTexte();
  // The comparison is exact, case included. For an account without a password, only an empty entry
  // passes, not the text of the no-password value.
  const bool ok = texte == SansMotDePasse() ? aSaisie.empty() : aSaisie == texte;
  SansMotDePasseActuel = ok && aSaisie.empty();
  return ok;
}

bool VerifierMotDePasseEtablissement(const std::string& aSaisie) {
  if (!TableUtilisateurs) return false;
  // The search for "SPR" moves the current record, which CodeCourant and other readers rely on, so
  // the position is put back on success and failure alike.
  const int position = TableUtilisateurs->Position();
  bool ok = false;
  // The search must come first, since Courant() then means the "SPR" record. An establishment
  // without a password is left out, otherwise an empty entry would be accepted here.
  if (ChercherUtilisateurParCode("SPR") && TableUtilisateurs->Courant().MotDePasse &&
      !TableUtilisateurs->Courant().MotDePasse->EstSansMotDePasse())
    ok = VerifierMotDePasse(aSaisie, TableUtilisateurs->Courant().MotDePasse->GetCode());
  TableUtilisateurs->Restaurer(position);
  return ok;
}

TVerdictMotDePasse ValiderNouveauMotDePasse(const TSaisiesMotDePasse& aSaisies) {
  const int minimum = LongueurMinimaleMotDePasse();
  // With a current teacher the minimum is 6, so five characters are refused and the message names
  // 6. Without one the minimum is 0 and nothing is refused.
  if (static_cast<int>(aSaisies.newPassword.size()) < minimum)
    return Refus("EcnProfesseurMotDePasseDoitcontenir",
                 TraduireCle("EcnProfesseurMotDePasseDoitcontenir") + " " + std::to_string(minimum) + " " +
                     TraduireCle("EcnProfesseurMotDePasseCaracteres"),
                 TFocusMotDePasse::NewPassword);
  // Neither message nor modal result: the dialog stays open and only the focus moves on.
  TVerdictMotDePasse v;
  v.focus = TFocusMotDePasse::ConfirmPassword;
  return v;
}

TVerdictMotDePasse ValiderMotDePasseActuel(const TSaisiesMotDePasse& s) {
  // Changing the identifier accepts the teacher's own password only, without the fallback on the
  // establishment's used below.
  if (s.mode == 6) {
    if (!ProfesseurCourantDefini()) return {};
    if (!VerifierMotDePasse(s.password, professeur.MotDePasse ? professeur.MotDePasse() : ""))
      return Refus("EcnMotDePasseActuelIncorrect", TFocusMotDePasse::Password);
    TVerdictMotDePasse v;
    v.focus = TFocusMotDePasse::NewIdentifiant;
    return v;
  }
  bool accepte;
  if (!ProfesseurCourantDefini())
    accepte = VerifierMotDePasse(s.password, CodeCourant());
  else
    accepte = VerifierMotDePasse(s.password, professeur.MotDePasse ? professeur.MotDePasse() : "");
  // The establishment's password is tried only after the first check fails; when it is compared,
  // SansMotDePasseActuel then reflects this second check.
  if (!accepte) accepte = VerifierMotDePasseEtablissement(s.password);
  if (!accepte) return Refus("EcnMotDePasseActuelIncorrect", TFocusMotDePasse::Password);
  TVerdictMotDePasse v;
  v.focus = TFocusMotDePasse::NewPassword;
  return v;
}

TVerdictMotDePasse ValiderIdentifiantProfesseur(const TSaisiesMotDePasse& s) {
  if (s.userName.empty()) return Refus("EcnMotDePasseSaisirIdProf", TFocusMotDePasse::UserName);
  // An unset hook gives the same refusal as an unknown login. A successful search also selects the
  // teacher whose password EntreeProfesseur checks next.
  if (!professeur.TrouverParLogin || !professeur.TrouverParLogin(s.userName))
    return Refus("EcnMotDePasseIdProfInconnu", TFocusMotDePasse::UserName);
  TVerdictMotDePasse v;
  v.focus = TFocusMotDePasse::Password;
  return v;
}

namespace EcnMotDePasse_detail {
// The order matters: the teacher is chosen first, then the password is checked against that
// choice, and only then does the teacher become the current one.
TVerdictMotDePasse EntreeProfesseur(const TSaisiesMotDePasse& s) {
  if (s.userNameActif) {
    const TVerdictMotDePasse v = ValiderIdentifiantProfesseur(s);
    // Acceptance also returns a verdict, with a focus but no key, so the key is what tells a
    // refusal apart.
    if (!v.cleMessage.empty()) return v;
  } else if (!professeur.ChoisirCourant || !professeur.ChoisirCourant()) {
    return Refus("EcnMotDePasseIncorrect", TFocusMotDePasse::Password);
  }
  bool accepte;
  // The teacher's own password or the establishment's will do; when the password entry is
  // inactive, the other entry is checked against the current user's password.
  if (s.passwordActif)
    accepte = VerifierMotDePasse(s.password, professeur.MotDePasseTrouve ? professeur.MotDePasseTrouve() : "") ||
              VerifierMotDePasseEtablissement(s.password);
  else
    accepte = VerifierMotDePasse(s.passwordEtablissement, CodeCourant());
  // Short-circuit evaluation keeps Entrer from running after a wrong password; if Entrer fails,
  // the same message is shown.
  if (!accepte || !professeur.Entrer || !professeur.Entrer())
    return Refus("EcnMotDePasseIncorrect",
                 s.passwordActif ? TFocusMotDePasse::Password : TFocusMotDePasse::PasswordEtablissement);
  TVerdictMotDePasse ok;
  ok.resultatModal = 1;
  ok.choixModeEnseignant = 0;
  return ok;
}

TVerdictMotDePasse MotDePasseInitial(const TSaisiesMotDePasse& s) {
  // OK stays disabled while the entry is empty.
  if (s.password.empty()) return {};
  // The entry must match both the current teacher's password and the one in the teacher's record.
  // Without a current teacher only the record counts, and without its hook the entry is refused.
  const bool accepte = (!ProfesseurCourantDefini() || VerifierMotDePasse(s.password, CodeProfesseur())) &&
                       professeur.MotDePasseFiche && VerifierMotDePasse(s.password, professeur.MotDePasseFiche());
  if (!accepte) return Refus("EcnMotDePasseIncorrect", TFocusMotDePasse::Password);
  TVerdictMotDePasse ok;
  ok.resultatModal = 1;
  return ok;
}

TVerdictMotDePasse EntreeConsultation(const TSaisiesMotDePasse& s) {
  std::string lCode;
  std::array<uint8_t, 24> lParametres{};
  // The second entry is never tried with an empty password.
  bool lTrouve =
      consultation.Entree && consultation.Entree(0, lCode, lParametres) && VerifierMotDePasse(s.password, lCode);
  // Entry 1 overwrites the code and settings read from entry 0, so the settings kept are those of
  // the entry that accepted the password.
  if (!lTrouve && !s.password.empty())
    lTrouve =
        consultation.Entree && consultation.Entree(1, lCode, lParametres) && VerifierMotDePasse(s.password, lCode);
  if (!lTrouve) return Refus("EcnMotDePassePourConsultIncorrect", TFocusMotDePasse::Password);
  // Set before the period is calculated, because the calculation uses the settings in force.
  ParametresConsultation = lParametres;
  if (consultation.CalculerPeriode) consultation.CalculerPeriode(PeriodeConsultation);
  TVerdictMotDePasse ok;
  ok.resultatModal = 1;
  ok.choixModeEnseignant = 0;
  return ok;
}
}  // namespace EcnMotDePasse_detail

TVerdictMotDePasse ValiderMotDePasse(const TSaisiesMotDePasse& s, std::string* aNouveau) {
  TVerdictMotDePasse refus;
  TVerdictMotDePasse ok;
  ok.resultatModal = 1;
  switch (s.mode) {
    case 0:
      if (!Confirmation(s, refus)) return refus;
      // Nothing is stored in this mode: the caller receives the plain text, or the no-password
      // value for an empty entry, and saves it.
      if (aNouveau) *aNouveau = s.newPassword.empty() ? SansMotDePasse() : s.newPassword;
      SansMotDePasseActuel = s.newPassword.empty();
      return ok;
    case 1:
      if (s.radioEtablissement && !VerifierMotDePasse(s.passwordEtablissement, CodeCourant()))
        return Refus("EcnMotDePasseEtabIncorrect", TFocusMotDePasse::PasswordEtablissement);
      ok.choixModeEnseignant = s.radioEtablissement ? 0 : 1;
      return ok;
    case 3: {
      // Read once so that the check and the saving below concern the same account.
      const bool avecProfesseur = ProfesseurCourantDefini();
      if (!avecProfesseur) {
        if (!VerifierMotDePasse(s.password, CodeCourant()))
          return Refus("EcnMotDePasseChefEtabIncorrect", TFocusMotDePasse::Password);
      } else if (!VerifierMotDePasse(s.password, professeur.MotDePasse ? professeur.MotDePasse() : "")) {
        return Refus("", "Le mot de passe du professeur est incorrect", TFocusMotDePasse::Password);
      }
      if (!Confirmation(s, refus)) return refus;
      // Tested before the minimum length, so retyping an old password of four characters closes as
      // Cancel instead of being refused as too short.
      if (s.password == s.newPassword) {
        TVerdictMotDePasse annule;
        annule.resultatModal = 2;  // the same password again: nothing is saved
        return annule;
      }
      if (avecProfesseur) {
        if (static_cast<int>(s.newPassword.size()) < LongueurMinimaleMotDePasse())
          return Refus("EcnProfesseurMotDePasseTropCours", TFocusMotDePasse::NewPassword);
        if (professeur.ModifierMotDePasse) professeur.ModifierMotDePasse(CoderNouveau(s.newPassword));
      } else if (TableUtilisateurs) {
        // Writing the password needs "SPR" as the current record, so the caller's position is
        // saved and restored around it.
        const int position = TableUtilisateurs->Position();
        if (ChercherUtilisateurParCode("SPR")) ModifierMotDePasseUtilisateur(CoderNouveau(s.newPassword), true);
        TableUtilisateurs->Restaurer(position);
      }
      // The check above left the flag describing the old password; it must now describe the new
      // one.
      SansMotDePasseActuel = s.newPassword.empty();
      return ok;
    }
    case 2:
      return EntreeProfesseur(s);
    case 4:
      return MotDePasseInitial(s);
    case 5:
      return EntreeConsultation(s);
    case 6:
      // OK stays disabled below 5 characters; a direct call is held the same way.
      if (!NouvelIdentifiantValide(s.newIdentifiant)) return {};
      if (!ProfesseurCourantDefini() ||
          !VerifierMotDePasse(s.password, professeur.MotDePasse ? professeur.MotDePasse() : ""))
        return Refus("EcnMotDePasseProfIncorrect", TFocusMotDePasse::Password);
      // A missing hook or a failed change leaves the dialog open without a message.
      if (!professeur.ModifierLogin || !professeur.ModifierLogin(s.newIdentifiant)) return {};
      return ok;
    // An unknown mode is refused, so it can never close the dialog as accepted.
    default:
      return Refus("EcnMotDePasseIncorrect", TFocusMotDePasse::Password);
  }
}
