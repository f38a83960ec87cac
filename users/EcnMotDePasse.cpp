#include "users/EcnMotDePasse.h"

#include "link/MotDePasse.h"
#include "link/Utilisateurs.h"
#include "store/Traduction.h"

bool SansMotDePasseActuel = false;

namespace EcnMotDePasse_detail {
TSourcesProfesseur professeur;

TVerdictMotDePasse Refus(const char* aCle, TFocusMotDePasse aFocus) {
  TVerdictMotDePasse v;
  v.cleMessage = aCle;
  v.message = TraduireCle(aCle);
  v.focus = aFocus;
  return v;
}

TVerdictMotDePasse Refus(const char* aCle, std::string aTexte, TFocusMotDePasse aFocus) {
  TVerdictMotDePasse v;
  v.cleMessage = aCle;
  v.message = std::move(aTexte);
  v.focus = aFocus;
  return v;
}

std::string CodeCourant() {
  if (!TableUtilisateurs || !TableUtilisateurs->Valide() || !TableUtilisateurs->Courant().MotDePasse)
    return TMotDePasse(SansMotDePasse()).GetCode();
  return TableUtilisateurs->Courant().MotDePasse->GetCode();
}

// The new password and its confirmation must be equal.
bool Confirmation(const TSaisiesMotDePasse& s, TVerdictMotDePasse& aRefus) {
  if (s.newPassword == s.confirmPassword) return true;
  if (!s.confirmPassword.empty())
    aRefus = Refus("EcnMotDePasseEtConfirmationDifferents", TFocusMotDePasse::Aucun);
  else
    aRefus = Refus("EcnMotDePasseConfirmerNouveauMotPasse", TFocusMotDePasse::ConfirmPassword);
  return false;
}

std::string CoderNouveau(const std::string& aTexte) {
  return TMotDePasse(aTexte.empty() ? SansMotDePasse() : aTexte).GetCode();
}
}  // namespace EcnMotDePasse_detail

using namespace EcnMotDePasse_detail;

void DefinirSourcesProfesseur(const TSourcesProfesseur& aSources) { professeur = aSources; }
bool ProfesseurCourantDefini() { return professeur.Courant && professeur.Courant(); }
int LongueurMinimaleMotDePasse() { return ProfesseurCourantDefini() ? 6 : 0; }

bool VerifierMotDePasse(const std::string& aSaisie, const std::string& aCode) {
  TMotDePasse m;
  m.SetCode(aCode);
  const std::string texte = m.GetTexte();
  const bool ok = texte == SansMotDePasse() ? aSaisie.empty() : aSaisie == texte;
  SansMotDePasseActuel = ok && aSaisie.empty();
  return ok;
}

bool VerifierMotDePasseEtablissement(const std::string& aSaisie) {
  if (!TableUtilisateurs) return false;
  const int position = TableUtilisateurs->Position();
  bool ok = false;
  if (ChercherUtilisateurParCode("SPR") && TableUtilisateurs->Courant().MotDePasse &&
      !TableUtilisateurs->Courant().MotDePasse->EstSansMotDePasse())
    ok = VerifierMotDePasse(aSaisie, TableUtilisateurs->Courant().MotDePasse->GetCode());
  TableUtilisateurs->Restaurer(position);
  return ok;
}

TVerdictMotDePasse ValiderNouveauMotDePasse(const TSaisiesMotDePasse& aSaisies) {
  const int minimum = LongueurMinimaleMotDePasse();
  if (static_cast<int>(aSaisies.newPassword.size()) < minimum)
    return Refus("EcnProfesseurMotDePasseDoitcontenir",
                 TraduireCle("EcnProfesseurMotDePasseDoitcontenir") + " " + std::to_string(minimum) + " " +
                     TraduireCle("EcnProfesseurMotDePasseCaracteres"),
                 TFocusMotDePasse::NewPassword);
  TVerdictMotDePasse v;
  v.focus = TFocusMotDePasse::ConfirmPassword;
  return v;
}

TVerdictMotDePasse ValiderMotDePasseActuel(const TSaisiesMotDePasse& s) {
  bool accepte;
  if (!ProfesseurCourantDefini())
    accepte = VerifierMotDePasse(s.password, CodeCourant());
  else
    accepte = VerifierMotDePasse(s.password, professeur.MotDePasse ? professeur.MotDePasse() : "");
  if (!accepte) accepte = VerifierMotDePasseEtablissement(s.password);
  if (!accepte) return Refus("EcnMotDePasseActuelIncorrect", TFocusMotDePasse::Password);
  TVerdictMotDePasse v;
  v.focus = TFocusMotDePasse::NewPassword;
  return v;
}

TVerdictMotDePasse ValiderMotDePasse(const TSaisiesMotDePasse& s, std::string* aNouveau) {
  TVerdictMotDePasse refus;
  TVerdictMotDePasse ok;
  ok.resultatModal = 1;
  switch (s.mode) {
    case 0:
      if (!Confirmation(s, refus)) return refus;
      if (aNouveau) *aNouveau = s.newPassword.empty() ? SansMotDePasse() : s.newPassword;
      SansMotDePasseActuel = s.newPassword.empty();
      return ok;
    case 1:
      if (s.radioEtablissement && !VerifierMotDePasse(s.passwordEtablissement, CodeCourant()))
        return Refus("EcnMotDePasseEtabIncorrect", TFocusMotDePasse::PasswordEtablissement);
      ok.choixModeEnseignant = s.radioEtablissement ? 0 : 1;
      return ok;
    case 3: {
      const bool avecProfesseur = ProfesseurCourantDefini();
      if (!avecProfesseur) {
        if (!VerifierMotDePasse(s.password, CodeCourant()))
          return Refus("EcnMotDePasseChefEtabIncorrect", TFocusMotDePasse::Password);
      } else if (!VerifierMotDePasse(s.password, professeur.MotDePasse ? professeur.MotDePasse() : "")) {
        return Refus("", "Le mot de passe du professeur est incorrect", TFocusMotDePasse::Password);
      }
      if (!Confirmation(s, refus)) return refus;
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
        const int position = TableUtilisateurs->Position();
        if (ChercherUtilisateurParCode("SPR")) ModifierMotDePasseUtilisateur(CoderNouveau(s.newPassword), true);
        TableUtilisateurs->Restaurer(position);
      }
      SansMotDePasseActuel = s.newPassword.empty();
      return ok;
    }
    default:
      return Refus("EcnMotDePasseIncorrect", TFocusMotDePasse::Password);
  }
}
