// Users, user groups and assignments: the three process-wide tables of the
// accounts that may log in, their coded and plain serialised forms, lookups
// and the requests that ask the server for a change.
//
// Tables keep records in insertion (record-number) order, each with a current
// record that lookups move; an operation that moves it for its own purpose
// saves and restores it. Unique keys are compared without regard to case
// (Windows-1252 rules). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/MotDePasse.h"
#include "link/ProfilServeur.h"
#include "platform/ShortString.h"

using TypeCodeUtilisateur = ShortString<3>;
using TypeLoginUtilisateur = ShortString<30>;

enum TypeResultatReponseLogin : uint8_t {
  LoginOk = 0,
  UtilisateurDejaLogue = 1,
  LoginDejaConnecte = 2,
  MotDePasseIncorrect = 3,
  LoginInconnu = 4,
  GroupeInconnu = 5,
  ConnexionInternetInterdite = 7,
  ConnexionRefusee = 8,
  ConnexionPointNetRefusee = 9,
};

struct TypeEnregistrementUtilisateur {
  int32_t Ident = 0;
  ShortString<32> Nom;
  TypeCodeUtilisateur Code;
  TypeLoginUtilisateur Login;
  std::shared_ptr<TMotDePasse> MotDePasse;  // owned by the record
  uint8_t ModifMotDePasseAutorisee = 0;
  ShortString<20> Complement;
  uint8_t Indicateur = 0;
};

// The 256 rights of a group: right i is bit (i mod 8) of byte i div 8.
using TypeDroits = std::array<uint8_t, 32>;

// 72 bytes on the wire: Ident, Nom string[32], Genre, Droits, 2 padding bytes.
struct TypeEnregistrementGroupeUtilisateurs {
  static constexpr size_t Taille = 72;
  int32_t Ident = 0;
  ShortString<32> Nom;
  uint8_t Genre = 0;  // 0 administration, 1 modification, 2 other access, 3 consultation
  TypeDroits Droits{};

  bool Droit(int aDroit) const { return (Droits[aDroit >> 3] >> (aDroit & 7)) & 1; }
  void DefinirDroit(int aDroit, bool aValeur);
  void Ecrire(uint8_t* aImage) const;
  static TypeEnregistrementGroupeUtilisateurs Lire(const uint8_t* aImage);
};

// 16 bytes on the wire.
struct TypeEnregistrementAffectation {
  static constexpr size_t Taille = 16;
  int32_t Ident = 0;
  int32_t Profil = 0;
  int32_t Groupe = 0;
  int32_t Utilisateur = 0;
  void Ecrire(uint8_t* aImage) const;
  static TypeEnregistrementAffectation Lire(const uint8_t* aImage);
};

struct TypeEnregistrementUtilisateurCrypte {
  int32_t Ident = 0;
  std::unique_ptr<TLogin> Nom, Code, Login;
  std::unique_ptr<TMotDePasse> MotDePasse;
  uint8_t ModifMotDePasseAutorisee = 0;
  std::string Complement;  // at most 20 characters
  uint8_t Indicateur = 0;
};

struct TypeEnregistrementGroupeUtilisateursCrypte {
  int32_t Ident = 0;
  std::unique_ptr<TLogin> Nom;
  uint8_t Genre = 0;
  TypeDroits Droits{};
};

void InitialiserUtilisateurCrypte(TypeEnregistrementUtilisateurCrypte& aCrypte);
void LibererUtilisateurCrypte(TypeEnregistrementUtilisateurCrypte& aCrypte);
void InitialiserGroupeCrypte(TypeEnregistrementGroupeUtilisateursCrypte& aCrypte);

// A record table with a current record (record-number order, no capacity limit).
template <class T>
class TTableEnregistrements {
public:
  std::vector<T> enregistrements;
  int courant = -1;

  size_t Nombre() const { return enregistrements.size(); }
  bool Valide() const { return courant >= 0 && courant < static_cast<int>(enregistrements.size()); }
  T& Courant() { return enregistrements.at(courant); }
  int Position() const { return courant; }
  void Restaurer(int aPosition) { courant = aPosition; }
  template <class P>
  bool Chercher(P aPredicat) {
    for (size_t i = 0; i < enregistrements.size(); ++i)
      if (aPredicat(enregistrements[i])) {
        courant = static_cast<int>(i);
        return true;
      }
    return false;
  }
  void SupprimerCourant() {
    if (Valide()) enregistrements.erase(enregistrements.begin() + courant);
    courant = -1;
  }
};

using TTableUtilisateurs = TTableEnregistrements<TypeEnregistrementUtilisateur>;
using TTableGroupesUtilisateurs = TTableEnregistrements<TypeEnregistrementGroupeUtilisateurs>;
using TTableAffectations = TTableEnregistrements<TypeEnregistrementAffectation>;

// Process-wide tables (null before creation / after freeing).
extern std::unique_ptr<TTableUtilisateurs> TableUtilisateurs;
extern std::unique_ptr<TTableGroupesUtilisateurs> TableGroupesUtilisateurs;
extern std::unique_ptr<TTableAffectations> TableAffectations;

extern TypeCodeUtilisateur CodeUtilisateurCourant;
extern std::string MotDePasseUtilisateurCourant;
// Name of the administration group ("SPR" belongs to it whatever the assignments).
std::string& NomGroupeAdministration();

void CreerTableUtilisateurs();
void CreerTableGroupesUtilisateurs();
void CreerTableAffectations();
void LibererTableUtilisateurs();
void LibererTableGroupesUtilisateurs();
void LibererTableAffectations();

// Insertions refuse a duplicate unique key (answer false, table unchanged).
bool InsererUtilisateur(TypeEnregistrementUtilisateur aUtilisateur);
bool InsererGroupe(const TypeEnregistrementGroupeUtilisateurs& aGroupe);
bool InsererAffectation(const TypeEnregistrementAffectation& aAffectation);

bool ChercherUtilisateurParIdent(int32_t aIdent);
bool ChercherUtilisateurParCode(std::string_view aCode);
bool ChercherUtilisateurParLogin(std::string_view aLogin);
bool ChercherGroupeParIdent(int32_t aIdent);
bool ChercherGroupeParNom(std::string_view aNom);
bool ChercherAffectationParIdent(int32_t aIdent);
bool ChercherAffectationParProfilUtilisateur(int32_t aProfil, int32_t aUtilisateur);
bool TrouverGroupeUtilisateur(int32_t aIdentUtilisateur, int32_t aProfil);

using TTraitementEnregistrement = std::function<bool(void* aDonnee)>;
bool PourChaqueUtilisateur(const TTraitementEnregistrement& aTraitement, void* aDonnee);
bool PourChaqueGroupe(const TTraitementEnregistrement& aTraitement, void* aDonnee);

bool EstUtilisateurSPR();
bool EstUtilisateurINV();
bool EstUtilisateurSpecial();
bool EstAdministrateurPourProfil(int32_t aProfil);
bool EstCodeAdministrateurPourProfil(std::string_view aCode, int32_t aProfil);
bool EstAdministrateurUtilisateurCourant();
uint8_t GenreGroupeUtilisateurCourant(int32_t aProfil);
bool EstGroupeAdministration();

bool CodeSansMotDePasse(const std::string& aCode);
bool MotDePasseSuffisant(const std::string& aCode, int32_t aLongueur);

void VersUtilisateurCrypte(const TypeEnregistrementUtilisateur& aUtilisateur, TypeEnregistrementUtilisateurCrypte& aCrypte);
void DepuisUtilisateurCrypte(const TypeEnregistrementUtilisateurCrypte& aCrypte, TypeEnregistrementUtilisateur& aUtilisateur);
void VersGroupeCrypte(const TypeEnregistrementGroupeUtilisateurs& aGroupe, TypeEnregistrementGroupeUtilisateursCrypte& aCrypte);
void DepuisGroupeCrypte(const TypeEnregistrementGroupeUtilisateursCrypte& aCrypte, TypeEnregistrementGroupeUtilisateurs& aGroupe);

// Serialised forms. Readers never read past the block: a truncated block
// throws EReadError ("Erreur de lecture du flux") and leaves the target as it was.
class TSerializationTypeUtilisateur {
public:
  TSerializationTypeUtilisateur();
  void Deserialiser(const uint8_t* aDonnees, size_t aTaille);
  void CopierVers(TypeEnregistrementUtilisateur& aEnregistrement) const;
  std::vector<uint8_t> Serialiser(const TypeEnregistrementUtilisateur& aEnregistrement) const;

private:
  int32_t ident = 0;
  std::string nom, code, login, complement;
  std::string codeMotDePasse;
  uint8_t modif = 0, indicateur = 0;
};

class TSerializationTypeUtilisateurCrypte {
public:
  std::vector<uint8_t> Serialiser(const TypeEnregistrementUtilisateurCrypte& aEnregistrement) const;
  void Deserialiser(const uint8_t* aDonnees, size_t aTaille);
  void CopierVers(TypeEnregistrementUtilisateurCrypte& aEnregistrement) const;

private:
  int32_t ident = 0;
  std::string nom, code, login, motDePasse, complement;
  uint8_t modif = 0, indicateur = 0;
};

class TSerializationTypeGroupeUtilisateursCrypte {
public:
  std::vector<uint8_t> Serialiser(const TypeEnregistrementGroupeUtilisateursCrypte& aEnregistrement) const;
  void Deserialiser(const uint8_t* aDonnees, size_t aTaille);
  void CopierVers(TypeEnregistrementGroupeUtilisateursCrypte& aEnregistrement) const;

private:
  int32_t ident = 0;
  std::string nom;
  uint8_t genre = 0;
  TypeDroits droits{};
};

// Helpers of the link ends: the coded form of a plain record and back.
std::vector<uint8_t> SerialiserUtilisateurCrypte(const TypeEnregistrementUtilisateur& aUtilisateur, bool aAvecMotDePasse = true);
bool DeserialiserUtilisateurCrypte(const uint8_t* aDonnees, size_t aTaille, TypeEnregistrementUtilisateur& aUtilisateur);
std::vector<uint8_t> SerialiserGroupeCrypte(const TypeEnregistrementGroupeUtilisateurs& aGroupe);
bool DeserialiserGroupeCrypte(const uint8_t* aDonnees, size_t aTaille, TypeEnregistrementGroupeUtilisateurs& aGroupe);

// Requests to the server go through the client end that registers itself here.
class TDemandesUtilisateurs {
public:
  virtual ~TDemandesUtilisateurs() = default;
  virtual bool CreerUtilisateur(const std::string& aCode, int32_t& aIdent) = 0;
  virtual bool ModifierUtilisateur(const TypeEnregistrementUtilisateur& aUtilisateur) = 0;
  virtual bool SupprimerUtilisateur(int32_t aIdent) = 0;
  virtual bool CreerGroupe(const uint8_t aDonnees[33], int32_t& aIdent) = 0;
  virtual bool ModifierGroupe(const TypeEnregistrementGroupeUtilisateurs& aGroupe) = 0;
  virtual bool SupprimerGroupe(int32_t aIdent) = 0;
  virtual bool CreerAffectation(const TypeEnregistrementAffectation& aAffectation, int32_t& aIdent) = 0;
  virtual bool ModifierAffectation(const TypeEnregistrementAffectation& aAffectation) = 0;
};
void DefinirDemandesUtilisateurs(TDemandesUtilisateurs* aDemandes);

bool DemanderCreationUtilisateur(std::string_view aCode);
bool DemanderModificationUtilisateur(const TypeEnregistrementUtilisateur& aUtilisateur);
bool ModifierMotDePasseUtilisateur(const std::string& aCode, bool aForcer);
bool DemanderSuppressionUtilisateur();
bool DemanderCreationGroupe(std::string_view aNom);
bool DemanderModificationGroupe(const TypeEnregistrementGroupeUtilisateurs& aGroupe);
bool ModifierGenreGroupe(uint8_t aGenre);
bool ModifierDroitsGroupe(const TypeDroits& aDroits);
bool DemanderSuppressionGroupe();
bool DemanderCreationAffectation(const TypeEnregistrementAffectation& aAffectation);
bool DemanderModificationAffectation(const TypeEnregistrementAffectation& aAffectation);
bool AffecterUtilisateur(int32_t aIdentUtilisateur, int32_t aIdentGroupe, int32_t aProfil);

