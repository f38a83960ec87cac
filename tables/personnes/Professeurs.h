// Teachers, the internet-site event-teacher links, and the teachers'
// authorisation profiles (a named set of permission flags linked by each teacher).
#pragma once

#include <cstdint>
#include <string>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionProfesseur {
constexpr uint16_t Famille = 8, Marque = 12, Nom = 13, Prenom = 44, Civilite = 64, Valeur = 68, Libre = 72, Bloc = 73,
                   Drapeau = 89, Masque = 90, Autorisation = 92, Infos = 96, Taille = 100;
}
namespace DispositionInternetRelationEvenementProfesseur {
constexpr uint16_t Evenement = 8, Professeur = 12, Taille = 16;
}
namespace DispositionAutorisationProfesseur {
constexpr uint16_t Nom = 8, Generaux = 39, Ligne1 = 50, Ligne2 = 94, Taille = 138;
}

class TUniteProfesseur : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  // In a teacher file a hidden teacher comes out unmarked, the others marked.
  void AvantEcritureListee() override;
};

extern TUniteProfesseur UniteProfesseur;
extern TUniteTable UniteInternetRelationEvenementProfesseur;
extern TUniteTable UniteAutorisationProfesseur;

VESTRAL_ROUTINES_TABLE(Professeur, UniteProfesseur)
VESTRAL_ROUTINES_TABLE(InternetRelationEvenementProfesseur, UniteInternetRelationEvenementProfesseur)
VESTRAL_ROUTINES_TABLE(AutorisationProfesseur, UniteAutorisationProfesseur)

inline bool TrouverProfesseur(uint32_t aIdent) { return UniteProfesseur.Trouver(aIdent); }

// Record number of the connected teacher (0 = none).
extern int32_t ProfesseurConnecte;
// Start-up values of the teachers unit: no connected teacher.
void InitialiserGlobalesProfesseurs();
// The no-connected-teacher flag that the start-up values set.
extern bool AucunProfesseurConnecte;

// Texts of the current teacher.
void LibelleProfesseur(bool aAvecCivilite, bool aAvecPrenom, std::string& aTexte);
// Format 0 name, 1 first name, 2 name first name, 3 name initial., 4 initials; else empty.
void LibelleProfesseurSelonFormat(bool aAvecCivilite, int32_t aFormat, std::string& aTexte);
// The same for teacher record aProfesseur; the position is kept.
void LibelleProfesseurDe(uint32_t aProfesseur, bool aAvecCivilite, int32_t aFormat, std::string& aTexte);
void CiviliteProfesseur(std::string& aTexte);
// Loads the current teacher's civility into the civility table (no position kept).
void LibelleCiviliteProfesseur(std::string& aTexte);
bool ProfesseurMasque();
// Marked teachers, in index 3 order after its first entry.
bool PourChaqueProfesseurMarque(TypeRappelTable aRappel, void* aDonnees);

// Permission flags of a teacher's profile (0 without profile table, teacher or profile).
uint8_t AutorisationProfesseurCase2(uint32_t aProfesseur, bool aSecondeLigne);
uint8_t AutorisationPhotosProfesseur(uint32_t aProfesseur);
// General flag 3 while a teacher file is written, row flag 7 otherwise.
uint8_t AutorisationProfesseurCase7(uint32_t aProfesseur);
uint8_t AutorisationProfesseurCase12(uint32_t aProfesseur);
uint8_t AutorisationProfesseurCase24(uint32_t aProfesseur);
uint8_t AutorisationProfesseurCase29(uint32_t aProfesseur);
uint8_t AutorisationProfesseurCase32(uint32_t aProfesseur);
// Leaves the profile table on the teacher's profile; the teacher table is kept.
bool AllerAProfilDeProfesseur(uint32_t aProfesseur);

// Identity of the current teacher (its identity record, Infos link).
// Loads the teacher whose decoded login equals aLogin upper-cased.
bool TrouverProfesseurParLogin(const std::string& aLogin);
// The current teacher's login; empty without identity record.
std::string IdentifiantProfesseur();
// The stored coded password; without identity record, the no-password value coded.
std::string MotDePasseProfesseur();
// Change orders on the current teacher's identity record; false when it has none.
bool ModifierMotDePasseProfesseur(const std::string& aCode, bool aIndicateur);
// The login trimmed, upper-cased and coded.
bool ModifierLoginProfesseur(const std::string& aLogin);
// The coded login as it stands; false without identity record (its table's position kept).
bool ModifierLoginCrypteProfesseur(const std::string& aLoginCode);
// Leaves the identity table on the current teacher's identity record; false when there is none.
bool AllerAInfosProfesseur();
// Fields of the current teacher's identity record (empty without one; its table's position kept).
std::string IdentifiantENTProfesseur();
// "*****" unless aDevoiler is set and the identity record does not hide the password.
std::string MotDePasseAffichableProfesseur(bool aDevoiler = false);
std::string EMailProfesseur();
std::string AdresseProfesseur();
std::string CodePostalProfesseur();
std::string VilleProfesseur();
std::string TelFixeProfesseur();
std::string TelPortProfesseur();
std::string NUMENProfesseur();

// SMS reach: the identity record's SMS authorisation (false without one) and
// mobile number of the current / of teacher record aProfesseur (position kept).
bool AutorisationSMSProfesseur();
bool AutorisationSMSProfesseurDe(uint32_t aProfesseur);
void TelPortProfesseurDe(uint32_t aProfesseur, std::string& aTexte);
// Teachers of aListe (record numbers) that accept SMS with a valid mobile; that
// refuse SMS or accept it without a number; that accept it with an invalid
// (or empty) number. A teacher accepting SMS without a number is in the last two.
int32_t NombreProfesseursAvecPortableValide(const TypeLongSet& aListe);
int32_t NombreProfesseursSansPortable(const TypeLongSet& aListe);
int32_t NombreProfesseursPortableInvalide(const TypeLongSet& aListe);

// Principal teachers through the pupils' class of the school year
// ([PremiereDate, PremiereDate + 364]); false when teacher or class is 0.
bool EstProfesseurPrincipalDeClasseDEleve(uint32_t aProfesseur);           // the current pupil
bool EstProfesseurPrincipalDEleve(uint32_t aProfesseur, uint32_t aEleve);  // pupil position kept
// aListe initialised, then the teachers (record numbers, sorted, once each) of
// every service of class aClasse, its class parts of group services included.
void ProfesseursDeClasse(uint32_t aClasse, TypeLongSet& aListe);
