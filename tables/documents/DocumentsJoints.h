// Documents attached to lesson-log entries and homework, and their links. A
// document of kind 1 is a file under the program's folder, in
// DocJoint/<base number>/<teacher ident>/; the server pushes its bytes in
// pieces (family 0x94) and the file is written when the last one arrives.
//
// Names come from the server or a base file: a stored name or an extension
// that could leave the teacher's folder puts the document in failed state and
// nothing is written or deleted. Pieces must arrive in order, within the
// parameter and the document's size; one reception buffer per document.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionDocumentJoint {
constexpr uint16_t Genre = 8, NomStocke = 9, NomSource = 265, Professeur = 524, DateModification = 528, Taille = 536,
                   Etat = 544, OctetsRecus = 548, Libelle = 552, TailleEnregistrement = 592;
}
namespace DispositionRelationDocumentJointTAF {
constexpr uint16_t Document = 8, TravailAFaire = 12, CahierDeTexte = 16, Taille = 20;
}

// Transfer states.
constexpr uint8_t EtatDocumentEnReception = 1, EtatDocumentEchec = 3, EtatDocumentComplet = 4;
// Larger documents are refused (failed state) rather than buffered.
constexpr int64_t TailleMaximaleDocumentJoint = int64_t(1) << 30;

constexpr uint32_t CodeDocumentJointSansEffet = 0x80940400;
constexpr uint32_t CodeMorceauDocumentJoint = 0x80940401;

class TUniteDocumentJoint : public TUniteTable {
public:
  TUniteDocumentJoint();
  // Record-number order without a list.
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override;

protected:
  void CascadeSuppression() override;
};

extern TUniteDocumentJoint UniteDocumentJoint;
extern TUniteTable UniteRelationDocumentJointTAF;
VESTRAL_ROUTINES_TABLE(DocumentJoint, UniteDocumentJoint)
VESTRAL_ROUTINES_TABLE(RelationDocumentJointTAF, UniteRelationDocumentJointTAF)

bool TrouverDocumentJoint(uint32_t aIdent);

// Folders of a teacher (record number of the teacher table): relative
// ("DocJoint/<base>/<ident>/") and absolute (under the program's folder).
extern std::string DossierRelatifDocuments, DossierAbsoluDocuments;
void DossiersDocumentsProfesseur(uint32_t aProfesseur);
bool CreerDossierDocumentsProfesseur(uint32_t aProfesseur);
// File of a document record (memory layout); false (and empty) when its
// stored name or extension is not a plain file name.
bool FichierDocumentJoint(const uint8_t* aDocument, bool aAbsolu, std::string& aFichier);
// Deletes the document's file; a missing file is no error.
void SupprimerFichierDocumentJoint(const uint8_t* aDocument);

bool SupprimerDocumentJoint();
bool SupprimerRelationDocumentJointTAF();

// Handler of family 0x94 (parameter of aTaille bytes).
bool ExecuterOrdreDocumentJoint(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre);
// One piece; a piece for an unknown document is ignored. False when refused.
bool RecevoirMorceauDocumentJoint(uint32_t aIdent, int32_t aLongueur, const uint8_t* aDonnees, int64_t aPosition);
// Drops the reception buffer (shut-down, base closed).
void LibererReceptionDocumentJoint();

// Relations. The links are record numbers of their tables.
bool ExisteRelationDocumentTravail(uint32_t aDocument, uint32_t aTravail);
bool ExisteRelationDocumentCahier(uint32_t aDocument, uint32_t aCahier);
// Relations of the current homework item / lesson-log entry (record number),
// with the relation current and its document loaded, until the callback says stop.
bool PourChaqueDocumentDeTravailAFaire(uint32_t aTravail, TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueDocumentDeCahierDeTexte(uint32_t aCahier, TypeRappelTable aRappel, void* aDonnees);
// Relations of the current document, deletion-safe.
bool PourChaqueRelationDeDocument(TypeRappelTable aRappel, void* aDonnees);
uint32_t NombreRelationsDocument();
// The current relation's document is deleted when this is its only relation,
// else only the relation.
bool RetirerDocumentDeRelation(void* aDonnees);

// Unit: registers both tables and the family 0x94 orders; frees the reception buffer at shut-down.
// Also registers the lesson-log unit after its own.
void EnregistrerUniteDocumentsJoints();
