/*
 * Registers the unit of the reference tables, then the units of five neighbouring modules. The
 * unit's start function registers the listed tables, links courses with cancellations and fills
 * the module-level texts and lists; its stop function empties those texts and lists again. Code
 * that reads the identifier labels or colour names therefore needs the unit to have been started.
 */
#include "tables/references/UniteReferences.h"

#include "platform/Unites.h"
#include "tables/references/AnnulationsCours.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "tables/references/Coefficients.h"
#include "tables/references/Discipline.h"
#include "tables/references/Enumerations.h"
#include "tables/references/Geographie.h"
#include "tables/references/Matieres.h"
#include "tables/references/Motifs.h"
#include "tables/references/Niveaux.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/ModulesCoquilles.h"
#include "tables/references/Orientations.h"
#include "tables/references/PublicationInternet.h"
#include "tables/references/Questionnaires.h"
#include "tables/references/RelationNiveauMetaMatiere.h"
#include "tables/references/SequencesAbsence.h"
#include "tables/references/TablesPortees.h"
#include "tables/references/TextesHoraires.h"
#include "tables/references/VersionProduit.h"

void EnregistrerUniteTablesReferences()
{
  EnregistrerUnite("TablesReferences", [] {
    // The braced list needs one common pointer type, because the loop deduces its element type
    // from the entries and applies no conversion to the base. Tables whose class derives from
    // TUniteTable are therefore cast, while plain TUniteTable objects need no cast.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteEnumeration), &UniteTexteDouble,
                           static_cast<TUniteTable*>(&UniteFamilleGenerique), static_cast<TUniteTable*>(&UniteAppreciationGenerique), &UniteMotifAbsence,
                           &UniteMotifAbsenceProfesseur, &UniteRegimeEleve, static_cast<TUniteTable*>(&UniteSequence),
                           static_cast<TUniteTable*>(&UniteNiveau), &UniteRelationOrientationNiveau, &UniteOrientation,
                           &UniteSpecialite, static_cast<TUniteTable*>(&UniteSecteurDActivite), &UniteNatureSanction,
                           &UniteNaturePunition, &UniteAgent, &UniteLieuDossier, &UniteObjetDossier, &UniteDureeSanction, &UniteDepartement,
                           &UnitePays, &UniteLieu, static_cast<TUniteTable*>(&UniteSousMatiere),
                           &UniteRelationMatiereEleve, &UniteMEF, &UniteRelationMatiereMEF, &UniteRelationClasseMEF,
                           &UniteSurMatiere, &UniteFiliere, &UniteCorrespondanceMetaMatiere,
                           static_cast<TUniteTable*>(&UniteAnnulationCours), &UniteRelationCoursSubstitut,
                           &UniteCorrespondanceSequence, &UniteJeuCoefficient, &UniteRelationEleveJeuCoefficient,
                           &UniteSimulation, &UniteRelationClasseSimulation, &UniteCoefficientGeneral, &UniteInternetEnumere,
                           &UniteInternetListeReponse, &UniteRelationGroupeClasse, &UniteInternetRelationRepasAliment,
                           static_cast<TUniteTable*>(&UniteRelationNiveauMetaMatiere), &UniteOption, &UniteLV1,
                           &UniteZone, &UniteEtablissementAccueil, &UniteNature, &UniteRelationSpecialiteOption,
                           &UniteRelationOptionEtablissementAccueil, &UniteRelationEtablissementAccueilLV1,
                           &UniteRelationSpecialiteEtablissementAccueil,
                           &UniteRelationOrientationEtablissementAccueil})
      EnregistrerUniteTable(*u);
    RelierCoursEtAnnulations();
    InitialiserGenresIdentifiant();
    InitialiserJeuxCouleurs();
    InitialiserEnregistrementListes();
    // The counters return to zero at each start, so nothing counted in an earlier run of the unit
    // carries over.
    CompteursTableauxListes = {};
  }, [] {
    // Undoes the text and list set-up of the start function. State added to one of the two
    // functions usually needs its counterpart in the other.
    FinaliserGenresIdentifiant();
    FinaliserJeuxCouleurs();
    LibererEnregistrementListes();
    ViderTableauxListes();
  });
  // These modules register under their own units. The tables of SequencesAbsence and TablesPortees
  // are absent from the list above for that reason, and adding them there would register them
  // twice.
  EnregistrerUniteSequencesAbsence();
  EnregistrerUnitePublicationInternet();
  EnregistrerUniteActionsDeSuivi();
  EnregistrerUniteTablesPortees();
  EnregistrerUniteModulesCoquilles();
}
