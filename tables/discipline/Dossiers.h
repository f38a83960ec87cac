// Disciplinary files and their elements. A file gathers, for one pupil and one
// topic, the absences, lateness, exemptions, punishments, sanctions and
// communications of one matter; each membership is an element pointing at the
// file and at one record of the table its kind names. Deleting a file deletes
// the punishments, sanctions and communications only it refers to; deleting
// one of those removes its elements, and the file when that empties it.
#pragma once

#include <cstdint>
#include <functional>

#include "tables/JournalReprise.h"
#include "tables/ModeleTable.h"

namespace DispositionDossier {
constexpr uint16_t Etat = 8, Eleve = 12, Objet = 16, Agent = 20, Lieu = 24, Acteur1 = 28, Acteur2 = 32, Date = 36,
                   Faits = 44, Drapeau1 = 300, Drapeau2 = 301, Taille = 304;
}
namespace DispositionElementDossier {
constexpr uint16_t Dossier = 8, Genre = 12, Cible = 16, Drapeaux = 20, Taille = 24;
}
// Element kinds (the low seven bits name the target table).
namespace GenreElementDossier {
constexpr uint8_t Absence = 0, Retard = 1, Dispense = 2, Punition = 3, Sanction = 4, Communication = 5;
}

class TUniteDossier : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  void CascadeSuppression() override;
};

class TUniteElementDossier : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
};

extern TUniteDossier UniteDossier;
extern TUniteElementDossier UniteElementDossier;
VESTRAL_ROUTINES_TABLE(Dossier, UniteDossier)
VESTRAL_ROUTINES_TABLE(ElementDossier, UniteElementDossier)
inline bool TrouverDossier(uint32_t aIdent) { return UniteDossier.Trouver(aIdent); }
inline bool TrouverElementDossier(uint32_t aIdent) { return UniteElementDossier.Trouver(aIdent); }

// Zeroes a file record and sets its first flag to 1.
void InitialiserDossier(uint8_t* aEnregistrement);
void ViderEnregistrementElementDossier(uint8_t* aEnregistrement);

// Change orders. Creations leave the table on the new record.
bool CreerDossier(const uint8_t* aEnregistrement);
// A topic (record number, 0 none) that does not exist fails before anything is sent.
bool ModifierObjetDossierDossier(uint32_t aObjet);
bool SupprimerDossier();  // current file; false when refused or none
// aModele: the stored element the new one is a copy of (see TUniteTable::Creer).
bool CreerElementDossier(const uint8_t* aEnregistrement, const uint8_t* aModele = nullptr);
bool SupprimerElementDossier();  // current element; false when refused or none

bool SupprimerDossierDeRecord(uint32_t aDossier);
bool PourChaqueElementDeDossier(TypeRappelTable aRappel, void* aDonnees);
uint32_t NombreElementsDeDossier();
bool PourChaqueElementDeCible(uint8_t aGenre, uint32_t aCible, TypeRappelTable aRappel, void* aDonnees);
uint32_t NombreElementsDeCible(uint8_t aGenre, uint32_t aCible);
// Run when a record an element may point at is deleted: its elements go, and
// a file left empty goes too when its topic is the deleted record's and
// aSansCascade is 0.
void SupprimerElementsDeCible(uint8_t aGenre, uint32_t aCible, uint8_t aSansCascade);
// A file for the current punishment (its pupil, topic, request date) and its element.
bool CreerDossierDePunition();
void ReporterObjetSurDossiersDePunition(uint32_t aAncienObjet, uint32_t aNouvelObjet);
// The current element's file when it is its only element, else the element alone.
void SupprimerDossierDElementCourant();

// Elements of kind absence pointing at aIdentAncienne moved to aIdentNouvelle
// (record numbers of the absence table), with the absence's follow-ups: run
// when absences are merged or cut, so their disciplinary links survive. Every
// copy is made before an original goes; false when one could not be made (or
// there is no new absence to carry them): those made are taken back and the
// originals stay, so the old absence must not be deleted.
bool DeplacerElementsLiesAbsence(int32_t aIdentAncienne, int32_t aIdentNouvelle);
// The copies alone, each noted in aJournal; false at the first one refused
// (undoing the journal takes back those made). The originals stay: they go
// with the old absence's delete.
bool CopierElementsLiesAbsence(int32_t aIdentAncienne, int32_t aIdentNouvelle, TJournalReprise& aJournal);
// The follow-ups and elements of absence aNumero as they stand now, and how to
// make them again on the absence that puts it back after its delete (its
// number): what that absence's create made on it goes first. False when one
// could not be made.
std::function<bool(int32_t aNumeroNouvelle)> ClicheElementsLiesAbsence(int32_t aNumero);
