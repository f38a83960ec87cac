// SMS models of a school base (table 56): a name, a text of at most 160
// characters that may hold the pupil keyword «Prénom de l'élève», and the kind
// of recipient (0 pupils, 1 teachers, 2 guardians). Change orders go to the
// server when this program is a connected client, else apply here.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionSMSType {
constexpr uint16_t Nom = 8, Texte = 29, Genre = 190, Taille = 192;
constexpr uint32_t TailleImage = 188, TailleCreation = 183;
}  // namespace DispositionSMSType

class TUniteSMSType : public TUniteTable {
 public:
  TUniteSMSType();
  // The create order carries name, kind and text (183 bytes).
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;

 protected:
  void CascadeSuppression() override;
};

extern TUniteSMSType UniteSMSType;
VESTRAL_ROUTINES_TABLE(SMSType, UniteSMSType)
inline bool TrouverSMSType(uint32_t aIdent) { return UniteSMSType.Trouver(aIdent); }
void ViderEnregistrementSMSType(uint8_t* aEnregistrement);

// The keyword, in Windows-1252, without its guillemets.
std::string MotCleSMSPrenom();

std::string LibelleSMSType();
std::string LibelleGenreSMSType();
bool PourChaqueSMSType(TypeRappelTable aRappel, void* aDonnees);

// Whether records of other tables use the current model. The school-life
// tables (absences, lateness, follow-ups) are reached through the registry by
// default: any link field of theirs to table 56 counts. Replaceable.
struct TypeUtilisationsSMSType {
  bool (*DansAbsence)(uint32_t aSMSType);
  bool (*DansRetard)(uint32_t aSMSType);
  bool (*DansSuivis)(uint32_t aSMSType);
};
TypeUtilisationsSMSType& UtilisationsSMSType();
void ReinitialiserUtilisationsSMSType();
bool SMSTypeUtiliseDansAbsence();
bool SMSTypeUtiliseDansRetard();
bool SMSTypeUtiliseDansSuivis();
bool SMSTypeUtiliseDansMotifAbsence();
bool SMSTypeUtiliseDansMotifRetard();
// Tells the user why the current model cannot be deleted (true), else false.
bool SuppressionSMSTypeImpossible();

// Texts are cut to their field (name 20, text 160).
bool CreerSMSType(const std::string& aNom, uint8_t aGenre, const std::string& aTexte);
bool ModifierLibelleSMSType(const std::string& aNom);
bool ModifierTexteSMSType(const std::string& aTexte);
bool ModifierGenreSMSType(uint8_t aGenre);
// Refused (nothing sent) while absences, lateness or follow-ups use the model;
// absence and lateness reasons and stored SMS lose it.
void SupprimerSMSType();

// Every «Prénom de l'élève», in any letter case, replaced by the usual first
// name of pupil record aEleve; other «...» texts are left alone.
std::string RemplacerVariablesSMS(const std::string& aTexte, uint32_t aEleve);
// Characters of a text as the SMS rule counts them: a line break is CR LF (2).
size_t LongueurTexteSMS(const std::string& aTexte);
