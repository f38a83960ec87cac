// Pupils: identity, training blocks, dates, last class, guardian record,
// coded logins. Written in the long (296-byte) or short (176-byte) layout.
// Coded fields keep their stored form and are decoded only by the explicit
// getters; none of them is written to the base file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "tables/ModeleTable.h"

// Memory record: the long image behind the tag word up to 200, then the
// memory-only fields.
namespace DispositionEleve {
constexpr uint16_t Nom = 8, Prenom = 34, NumeroNational = 60, DateNaissance = 76, LieuNaissance = 84, Nationalite = 88,
                   Sexe = 92, MEFA = 100, EtablissementA = 104, RegimeA = 108, DrapeauA = 112, MEFB = 116,
                   EtablissementB = 120, RegimeB = 124, DrapeauB = 128, DateEntree = 132, DateSortie = 140,
                   Enumeration = 148, Classe = 152, EtablissementPrecedent = 156, Responsable = 160, ValeurC = 164,
                   DrapeauD1 = 172, DrapeauD2 = 173, ValeurE = 176, DrapeauF = 180, Marque = 181, DrapeauG = 182,
                   Historique = 183, ExamenScolaire = 184, DrapeauH = 188, NiveauASSR = 189, Code = 190,
                   NiveauB2I = 199, Login = 200, MotDePasse = 237, MaitreDeStage = 256, LoginENT = 260, Taille = 298;
}

class TUniteEleve : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  uint32_t TailleImageSection() const override;
  // Short layout taken field by field from the long image.
  void ImageSection(const uint8_t* aImage, uint8_t* aSortie) const override;
};

extern TUniteEleve UniteEleve;
VESTRAL_ROUTINES_TABLE(Eleve, UniteEleve)
inline bool TrouverEleve(uint32_t aIdent) { return UniteEleve.Trouver(aIdent); }

// Set by the base writer: the pupils' section in the 176-byte layout.
extern uint8_t FormatCourtEleve;
// 176-byte image from a 296-byte one.
void VersEnregistrementFichierCourtEleve(const uint8_t* aImageLongue, uint8_t* aImageCourte);

bool PourChaqueEleve(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueEleveMarque(TypeRappelTable aRappel, void* aDonnees);
// Pupils of the current guardian record / internship master.
bool PourChaqueEleveDeResponsable(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueEleveDeMaitreDeStage(TypeRappelTable aRappel, void* aDonnees);
bool EleveHistorique();
uint32_t NombreElevesHistoriques();
uint32_t NombreElevesMarques();
uint32_t NombreElevesActifs();

// Texts of the current pupil.
void LibelleEleve(int32_t aFormat, std::string& aTexte);
void LibelleNomPrenomEleve(std::string& aTexte);
void PrenomUsuelEleve(std::string& aTexte);
void LoginEleve(std::string& aTexte);
void IdentifiantEleve(std::string& aTexte);
void MotDePasseEleve(std::string& aTexte);
void LoginENTEleve(std::string& aTexte);
void LibelleNiveauASSR(int32_t aNiveau, std::string& aTexte);
void LibelleNiveauB2I(int32_t aNiveau, std::string& aTexte);
void NiveauASSREleve(std::string& aTexte);
void NiveauB2IEleve(std::string& aTexte);
// The birth place's text; empty without place table or place.
void LieuNaissanceEleve(std::string& aTexte);
// The current boarding status's name (block B); with aInternesSeulement only a
// status starting with "INTERNE" in any case; with aEntreParentheses "(" name ")".
void LibelleRegimeEleve(bool aInternesSeulement, bool aEntreParentheses, std::string& aTexte);
void TexteConnexionEleve(std::string& aTexte);
void TexteConnexionElevesDuResponsable(std::string& aTexte);
void TexteConnexionElevesDuResponsableEleve(int32_t n, std::string& aTexte);
void LibelleElevesDeMaitreDeStage(std::string& aTexte);

// Guardian persons through the current pupil's guardian record.
void CiviliteResponsableEleve(int32_t n, std::string& aTexte);
void PrenomResponsableEleve(int32_t n, std::string& aTexte);
void AdresseCompleteResponsableEleve(int32_t n, std::string& aTexte);
void Adresse1ResponsableEleve(int32_t n, std::string& aTexte);
void Adresse2ResponsableEleve(int32_t n, std::string& aTexte);
void CodePostalResponsableEleve(int32_t n, std::string& aTexte);
void VilleResponsableEleve(int32_t n, std::string& aTexte);
void PortableResponsableEleve(int32_t n, std::string& aTexte);
void LoginResponsableEleve(int32_t n, std::string& aTexte);
void LoginENTResponsableEleve(int32_t n, std::string& aTexte);
void MotDePasseResponsableEleve(int32_t n, std::string& aTexte);
void AdressePostaleResponsableEleve(int32_t n, std::string& aTexte);
void LibelleResponsableEleve(bool aAvecCivilite, int32_t n, bool aAvecPrenom, std::string& aTexte, bool aPrenomDAbord);
void LibelleCompletResponsableEleve(int32_t n, std::string& aTexte);
int32_t NombreDestinatairesCourrierEleve();
int32_t DestinataireCourrierResponsableEleve();
bool ResponsableJoignableParEMailDansEnsemble(const TypeLongSet& aEleves);

// SMS reach of the current pupil's guardian persons, and of a set of pupils.
int32_t NombreResponsablesAutorisantSMSEleve();
int32_t NombreResponsablesSMSEleve();
int32_t NombreResponsablesPortableInvalideEleve();
bool AucunResponsableSMSEleve();
int32_t NombreElevesJoignablesParSMS(const TypeLongSet& aEleves);
int32_t NombreElevesSansResponsableSMS(const TypeLongSet& aEleves);
int32_t NombreElevesPortableInvalide(const TypeLongSet& aEleves);

// Routines of the pupils over their dated class memberships (ElevesClasses.cpp).
// Names of the current pupil's classes over the period joined by ", "; "ZelEleveHistorique" for an archived pupil.
void LibelleClassesEleve(std::string& aTexte, TDateTime aDebut, TDateTime aFin);
// Name of the class of the pupil's last membership in the period; an archived
// pupil's comes from his first history record.
void NomClasseEleve(std::string& aTexte, TDateTime aDebut, TDateTime aFin);
// The current pupil follows service aService (record number) over the period,
// in class aClasse (0: the service's class).
bool EleveInscritAuService(uint32_t aService, uint32_t aClasse, TDateTime aDebut, TDateTime aFin);
// The current teacher teaches one of the services of the current pupil's
// classes and groups over the period (a day).
bool EleveDeProfesseurSurPeriode(TDateTime aDebut, TDateTime aFin);
bool EleveDeProfesseurALaDate(TDateTime aJour);
// The current pupil leaves every group he is in over the period (his class
// memberships are left as they are: the class assignment calls this).
void RetirerEleveDesGroupesSurPeriode(TDateTime aDebut, TDateTime aFin);
// Every pupil's class and group memberships moved onto a new first day of the year.
void RecalerElevesSurPremiereDate(TDateTime aAncienne, TDateTime aNouvelle);
