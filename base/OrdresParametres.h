// Change orders of the general parameters (operation-code modules 0x01, 0x02,
// 0x05 and 0x06). A setter builds the order's fixed-size image; the setters
// marked "compared" return false at once for an unchanged value. With
// aIci false and a connected, non-exclusive link the order goes to the server
// (result: the answer byte, nothing changes here); otherwise it is stored, the
// base is marked modified and the result is true.
//
// Family handlers, for the relay's dispatcher of orders pushed by the server
// (code AND 0x0FFF0000 = 0x10000, 0x20000, 0x50000, 0x60000):
//   bool Handler(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
// true when the code belongs to the family and its image was read (the change
// is applied locally whatever the link); false for an unknown code or an image
// shorter than the code's size, and then nothing changes. An index or entry
// number out of range is refused by the setter (nothing written). Family 1
// also has a form with the order's 32-bit value, which carries the entry number
// of CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

// Family 0x01.
bool ModifierPremiereDate(TDateTime aDate, bool aIci);
bool ModifierNomEtablissement(const std::string& aNom, bool aIci);
bool ModifierDJEtablissement(const uint8_t aDemiJournees[14], bool aIci);  // not compared
bool ModifierAnneeScolaire(const std::string& aAnnee, bool aIci);
bool ModifierJoursOuvres(const uint8_t aJours[7], bool aIci);  // not compared
bool ModifierDateNotationDebut(TDateTime aDate, bool aIci);
bool ModifierDateNotationFin(TDateTime aDate, bool aIci);
bool ModifierTableauDate(int32_t aIndex, bool aIci, TDateTime aDate);              // index 0..4
bool ModifierChoixParNotation(int32_t aIndex, int32_t aValeur, bool aIci);          // index 0..4
bool ModifierGeleParametreGrille(uint8_t aValeur, bool aIci);
bool ModifierPremierJourDeLaSemaine(int32_t aJour, bool aIci);
bool ModifierDateFinSuspensionImport(TDateTime aDate, bool aIci);
bool ModifierCreneauxSuspensionImport(const uint8_t aEntree[24], int32_t aNumero, bool aIci);  // entry 1 or 2
// Record numbers of the letter-type / SMS-type tables (0 = none).
bool ModifierLettreTypeAbsenceDeMotifInconnu(uint32_t aLettreType, bool aIci);
bool ModifierLettreTypeRetardDeMotifInconnu(uint32_t aLettreType, bool aIci);
bool ModifierSMSTypeAbsenceDeMotifInconnu(uint32_t aSMSType, bool aIci);
bool ModifierSMSTypeRetardDeMotifInconnu(uint32_t aSMSType, bool aIci);
bool ModifierParamImportAutoKal(const uint8_t aParam[344], bool aIci);  // not compared
bool ModifierAlerteImportAutoKal(int16_t aAlerte, bool aIci);           // not compared

// Family 0x02 (texts cut to the order's capacity).
bool ModifierNomInfosEtablissement(const std::string& aTexte, bool aIci);
bool ModifierAdresseEtablissement(const std::string& aTexte, bool aIci);
bool ModifierCPEtablissement(const std::string& aTexte, bool aIci);
bool ModifierVilleEtablissement(const std::string& aTexte, bool aIci);
bool ModifierAcademieEtablissement(const std::string& aTexte, bool aIci);
bool ModifierDepartementEtablissement(const std::string& aTexte, bool aIci);
bool ModifierTelSecretariat(const std::string& aTexte, bool aIci);
bool ModifierTelScolarite(const std::string& aTexte, bool aIci);
bool ModifierFaxEtablissement(const std::string& aTexte, bool aIci);
bool ModifierNumeroEtablissement(const std::string& aTexte, bool aIci);
bool ModifierEmailEtablissement(const std::string& aTexte, bool aIci);
bool ModifierAdresseHttpEtablissement(const std::string& aTexte, bool aIci);

// Family 0x05. Places per day must be 1..144 and places per hour, minutes per
// place and hours per day at least 1; the other counts may not be negative.
// A new PlacesParJour resizes the hour-grid labels.
bool ModifierMinutesParPlace(int32_t aValeur, bool aIci);
bool ModifierPlacesParHeure(int32_t aValeur, bool aIci);
bool ModifierHeuresParJour(int32_t aValeur, bool aIci);
bool ModifierPlacesParJour(int32_t aValeur, bool aIci);
bool ModifierJoursParSemaine(int32_t aValeur, bool aIci);
bool ModifierPlacesParSemaine(int32_t aValeur, bool aIci);
bool ModifierPlacesParSemaineComplete(int32_t aValeur, bool aIci);
bool ModifierPlaceDemiJournee(int32_t aValeur, bool aIci);
bool ModifierTablePeriode(const uint8_t aAlternance[52], bool aIci);  // not compared

// Family 0x06.
bool ModifierGenreCorvixParDefaut(uint8_t aValeur, bool aIci);
bool ModifierEcartCorvixHaut(int32_t aValeur, bool aIci);
bool ModifierEcartCorvixBas(int32_t aValeur, bool aIci);
bool ModifierAfficherMoyenneGenerale(uint8_t aValeur, bool aIci);
bool ModifierImpMoyenneGenerale(uint8_t aValeur, bool aIci);
bool ModifierBrevetMoyenne(uint8_t aValeur, bool aIci);
bool ModifierBrevetApp(uint8_t aValeur, bool aIci);
bool ModifierDJBruteBulletin(uint8_t aValeur, bool aIci);
bool ModifierArrondiGeneralBrevet(uint8_t aValeur, bool aIci);
bool ModifierNomFichierDos(uint8_t aValeur, bool aIci);
bool ModifierParamImpBulletin(const uint8_t aParam[19], bool aIci);       // not compared
bool ModifierParamServiceParDefaut(const uint8_t aParam[9], bool aIci);   // not compared
bool ModifierParametreReleve(const uint8_t aParam[6], bool aIci);         // not compared
bool ModifierActiviteFiliere(uint8_t aValeur, bool aIci);
bool ModifierActiviteEntreprise(uint8_t aValeur, bool aIci);
bool ModifierOptionCompressionFichierDeNotes(uint8_t aValeur, bool aIci);
bool ModifierReglementAbsenceAuto(uint8_t aValeur, bool aIci);
bool ModifierAfficherResultatRegroupement(uint8_t aValeur, bool aIci);
bool ModifierActiviteENT(uint8_t aValeur, bool aIci);

bool AppliquerOrdreParametre(uint32_t aCode, uint32_t aValeur, const void* aDonnees, uint32_t aTaille);
bool AppliquerOrdreParametre(uint32_t aCode, const void* aDonnees, uint32_t aTaille);
bool AppliquerOrdreInfosEtablissement(uint32_t aCode, const void* aDonnees, uint32_t aTaille);
bool AppliquerOrdreDimensionsGrille(uint32_t aCode, const void* aDonnees, uint32_t aTaille);
bool AppliquerOrdreParametreDivers(uint32_t aCode, const void* aDonnees, uint32_t aTaille);

// The unit: registers the four families' pushed orders with their image sizes.
void EnregistrerUniteOrdresParametres();

// Hooks to other units (null: nothing to do).
// Courses removal of a closed half-day: [aDebut, aFin) in open week places.
extern void (*ProcedureSupprimerCoursDePlaces)(uint32_t aDebut, uint32_t aFin);
// Column options of list 7 "ColClasseFiliere" after an ActiviteFiliere order (bits 0 and 1 set or cleared).
extern void (*ProcedureOptionsColonneFiliere)(bool aActiver);
