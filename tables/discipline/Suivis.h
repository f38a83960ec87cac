// Follow-ups (what the school did about an absence, a lateness or a pupil
// event) and communications with families that disciplinary files refer to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/ModeleTable.h"

namespace DispositionSuivis {
constexpr uint16_t Source = 8, Sujet = 12, LettreType = 40, SMSType = 44, Commentaire = 48, Drapeau1 = 99, Genre = 100,
                   Drapeau2 = 101, Action = 104, Agent = 108, Date = 112, Interlocuteur = 120, ActionReponse = 144,
                   AgentReponse = 148, DateReponse = 152, InterlocuteurReponse = 160, TexteCourt = 181, Taille = 200;
}
namespace GenreSuivis {
constexpr uint8_t Absence = 0, Retard = 1, EvenementEleve = 2;
}
namespace DispositionCommunication {
constexpr uint16_t Eleve = 8, Date = 12, Action = 20, Agent = 24, CourrierEnvoye = 28, SMSType = 32, Nom = 36,
                   Texte = 57, Drapeau = 108, Taille = 112;
}

class TUniteSuivis : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;

 protected:
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
};

class TUniteCommunication : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  uint8_t SansCascade = 0;

 protected:
  void CascadeSuppression() override;
};

extern TUniteSuivis UniteSuivis;
extern TUniteCommunication UniteCommunication;
VESTRAL_ROUTINES_TABLE(Suivis, UniteSuivis)
VESTRAL_ROUTINES_TABLE(Communication, UniteCommunication)
inline bool TrouverSuivis(uint32_t aIdent) { return UniteSuivis.Trouver(aIdent); }

// Communications: delete order on the current one; the file elements that
// refer to it go first (aSansCascade null: flag 0).
bool SupprimerCommunication(const uint8_t* aSansCascade = nullptr);

void ViderEnregistrementSuivis(uint8_t* aEnregistrement);
void RecalerCompteurSuivis();
// aModele: the stored follow-up the new one is a copy of (see TUniteTable::Creer).
bool CreerSuivis(const uint8_t* aEnregistrement, const uint8_t* aModele = nullptr);
bool CreerSuivisDAbsence();
bool CreerSuivisDeRetard();
bool SupprimerSuivis();
bool SupprimerSuivisDeNumero(uint32_t aNumero);
void SupprimerSuivisDeListe(const std::vector<uint32_t>& aNumeros);
void SupprimerSuivisDAbsence();
void SupprimerSuivisDeRetard();
bool PourChaqueSuivisDAbsence(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueSuivisDeRetard(TypeRappelTable aRappel, void* aDonnees);
// Follow-ups of one source (kind, record number), in index order.
std::vector<uint32_t> SuivisDeSource(uint8_t aGenre, uint32_t aSource);
uint32_t NombreSuivisAvecActionDAbsence();
uint32_t NombreSuivisAvecActionDeRetard();
uint32_t NombreCourriersSuivisDAbsence();
uint32_t NombreCourriersSuivisDeRetard();
uint32_t NombreSMSSuivisDAbsence();
uint32_t NombreSMSSuivisDeRetard();
uint32_t LettreTypeDernierSuivisDAbsence();
uint32_t LettreTypeDernierSuivisDeRetard();
uint32_t DernierSuivisAvecEnvoiDAbsence();
void CopierSuivisDAbsence(uint32_t aDe, uint32_t aVers);
// Follow-ups kept aside (memory records) to be created again on another target:
// RattacherSuivisSauvegardes gives kind 0 the current absence and the other kinds
// the current pupil event, when that target has an ident, and creates each.
void SauvegarderSuivis(const uint8_t* aEnregistrement);
void ViderSuivisSauvegardes();
void RattacherSuivisSauvegardes();
void CreerSuivisSMS(uint8_t aGenre, uint32_t aSource, uint32_t aSMSType, const std::string& aDestinataire);
// One SMS follow-up per SMS recipient of the current pupil.
void CreerSuivisSMSDestinataires(uint8_t aGenre, uint32_t aSource, uint32_t aSMSType);
