/*
 * Connects the user rights and password code to the teacher table and the base parameters by
 * registering sets of function pointers at start and emptying them at stop. Two teachers are
 * tracked by record number: the connected one, in a global shared with the teacher code, and a
 * candidate private to this unit. TrouverParLogin or ChoisirCourant sets the candidate,
 * MotDePasseTrouve reads its code, and Entrer makes it the connected teacher.
 */
#include "tables/personnes/SourcesUtilisateurs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/personnes/Professeurs.h"
#include "users/Droits.h"
#include "users/EcnMotDePasse.h"

namespace SourcesUtilisateurs_detail {
// The teacher being entered in the password dialog (record number), 0 when none.
uint32_t Candidat = 0;

// The global is signed; zero or a negative value becomes 0, meaning nobody is connected.
uint32_t Connecte() { return ProfesseurConnecte > 0 ? static_cast<uint32_t>(ProfesseurConnecte) : 0; }

bool Courant() {
  // A number alone is not enough: the answer is true only if the record can still be read.
  return Connecte() != 0 && UniteProfesseur.LireSur(Connecte(), false, [] { return true; });
}
std::string MotDePasse() {
  return UniteProfesseur.LireSur(Connecte(), std::string(), [] { return MotDePasseProfesseur(); });
}
bool ModifierMotDePasse(const std::string& aCode) {
  // The second argument is true for record numbers above 1 and false for number 1.
  return UniteProfesseur.LireSur(Connecte(), false,
                                 [&] { return ModifierMotDePasseProfesseur(aCode, Connecte() > 1); });
}
std::string Login() {
  return UniteProfesseur.LireSur(Connecte(), std::string(), [] { return IdentifiantProfesseur(); });
}
bool ModifierLogin(const std::string& aLogin) {
  return UniteProfesseur.LireSur(Connecte(), false, [&] { return ModifierLoginProfesseur(aLogin); });
}
uint32_t Numero() { return Connecte(); }
std::string Libelle() {
  return UniteProfesseur.LireSur(Connecte(), std::string(), [] {
    std::string t;
    // Civility and name without the first name, in the style of "Mme Martin".
    LibelleProfesseur(true, false, t);
    return t;
  });
}

bool TrouverParLogin(const std::string& aLogin) {
  UniteProfesseur.EmpilerPosition();
  // The number must be taken before the position is restored, or it would be that of the previous
  // record. A failed search also wipes any earlier candidate.
  Candidat = TrouverProfesseurParLogin(aLogin) ? XiNumeroCourant(UniteProfesseur.Handle()) : 0;
  UniteProfesseur.DepilerPosition();
  return Candidat != 0;
}
bool ChoisirCourant() {
  Candidat = Courant() ? Connecte() : 0;
  return Candidat != 0;
}
std::string MotDePasseTrouve() {
  return UniteProfesseur.LireSur(Candidat, std::string(), [] { return MotDePasseProfesseur(); });
}
bool Entrer() {
  // The record is read again in case it went away since it was chosen. On failure the connected
  // teacher and the candidate stay as they were; on success the candidate is used up.
  if (Candidat == 0 || !UniteProfesseur.LireSur(Candidat, false, [] { return true; })) return false;
  ProfesseurConnecte = static_cast<int32_t>(Candidat);
  AucunProfesseurConnecte = false;
  Candidat = 0;
  return true;
}
// The code kept in the teacher's own record: the 16 characters of its block
// (a password code has 16), empty when the block was never set.
std::string MotDePasseFiche() {
  return UniteProfesseur.LireSur(Connecte(), std::string(), [] {
    const uint8_t* e = UniteProfesseur.Enregistrement();
    // The length is given explicitly because the block has no terminator and may contain zero
    // bytes. Sixteen zeros count as never set.
    std::string lCode(reinterpret_cast<const char*>(e + DispositionProfesseur::Bloc), 16);
    return lCode.find_first_not_of('\0') == std::string::npos ? std::string() : lCode;
  });
}

void CalculerPeriode(TypePeriodeConsultation& aPeriode) {
  // No narrower rule than the school year of the current base.
  const double lPremier = std::floor(Parametres().PremiereDate);
  aPeriode.Debut = lPremier;
  aPeriode.Fin = lPremier + 363;
}

uint8_t LireModeAcces() { return ModeAcces; }
bool ConnexionProfesseur() { return Connecte() != 0; }
bool PermissionProfesseur(TPermissionProfesseur aPermission) {
  // There is no default case: a permission added to the enumeration without a case here is
  // refused. With nobody connected, the number passed is 0.
  switch (aPermission) {
    case TPermissionProfesseur::AccesPhotos:
      return AutorisationPhotosProfesseur(Connecte()) != 0;
    case TPermissionProfesseur::SaisiePunitions:
      return AutorisationProfesseurCase2(Connecte(), false) != 0;
    case TPermissionProfesseur::SaisieSanctions:
      return AutorisationProfesseurCase2(Connecte(), true) != 0;
  }
  return false;
}
uint8_t ParametreSMSBase() { return ModeSMS; }
bool LireActiviteENT() { return ActiviteENT != 0; }

void Demarrer() {
  Candidat = 0;
  TSourcesProfesseur p;
  p.Courant = &Courant;
  p.MotDePasse = &MotDePasse;
  p.ModifierMotDePasse = &ModifierMotDePasse;
  p.Login = &Login;
  p.ModifierLogin = &ModifierLogin;
  p.Numero = &Numero;
  p.TrouverParLogin = &TrouverParLogin;
  p.ChoisirCourant = &ChoisirCourant;
  p.MotDePasseTrouve = &MotDePasseTrouve;
  p.Entrer = &Entrer;
  p.MotDePasseFiche = &MotDePasseFiche;
  p.Libelle = &Libelle;
  DefinirSourcesProfesseur(p);
  DefinirSourcesConsultation({&EntreeConsultationBase, &CalculerPeriode});
  TSourcesDroits d;
  d.ModeAcces = &LireModeAcces;
  d.ConnexionProfesseur = &ConnexionProfesseur;
  d.PermissionProfesseur = &PermissionProfesseur;
  d.ParametreSMSBase = &ParametreSMSBase;
  d.ActiviteENT = &LireActiviteENT;
  DefinirSourcesDroits(d);
}

void Arreter() {
  // Empty sets replace the pointers, so nothing registered by Demarrer stays in place after the
  // stop.
  DefinirSourcesProfesseur({});
  DefinirSourcesConsultation({});
  DefinirSourcesDroits({});
  Candidat = 0;
}
}  // namespace SourcesUtilisateurs_detail

bool EntreeConsultationBase(int aIndex, std::string& aCode, std::array<uint8_t, 24>& aParametres) {
  // Two entries exist, 0 and 1. On a false return, here or for an empty entry, the output
  // arguments are left untouched.
  if (aIndex < 0 || aIndex > 1) return false;
  const uint8_t* e = Parametres().EnregistrementAcces.data() + TailleEntreeConsultation * static_cast<uint32_t>(aIndex);
  // An entry is a length byte, up to 19 characters, then 24 parameter bytes from offset 20. A
  // stored length of 25 is cut to 19 so that the code cannot run into the parameters.
  const uint8_t n = std::min<uint8_t>(e[0], 19);
  if (n == 0) return false;
  aCode.assign(reinterpret_cast<const char*>(e + 1), n);
  std::memcpy(aParametres.data(), e + 20, aParametres.size());
  return true;
}

void EnregistrerUniteSourcesUtilisateurs() {
  EnregistrerUnite("SourcesUtilisateurs", &SourcesUtilisateurs_detail::Demarrer, &SourcesUtilisateurs_detail::Arreter);
}
