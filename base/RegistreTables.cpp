/*
 * Keeps the per-table data of a base that is indexed by table number, and applies whole-base
 * operations by looping over the registered table units. Two tables of constants give each number
 * its name and its slot in a teacher's subset; the sets behind those slots are created and freed
 * here. Freeing and position saving act on the slot chosen by BaseCourante and skip the units
 * whose description opts out. Counter blocks travel both ways as little-endian 32-bit values:
 * written to a stream, or received as a server order that replaces the current base's counters.
 * EnregistrerUniteRegistreTables has to be called for the start-up and shutdown steps to be known.
 */
#include "base/RegistreTables.h"

#include "link/CodeTraitement.h"
#include "link/OrdresServeur.h"
#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"

// The position in the array is the table number, so an entry that is inserted or removed renumbers
// those after it. Numbers without a table keep an empty string as a placeholder, as 51 does after
// TableJourFerie at 50.
const char* const NomsTablesBase[NombreNumerosTables] = {
    "TableCivilite", "TableNiveau", "TableExamenScolaire", "TableTexteDouble",
    "TableBulletin", "TableAutorisationProfesseur", "TableInfosProfesseur", "TableProfesseur",
    "TableClasse", "TableGroupe", "TableMetaMatiere", "TableSurMatiere",
    "TableMatiere", "TableSousMatiere", "TableRelationNiveauMetaMatiere", "TableRelationExamenScolaireMetaMatiere",
    "TableRelationProfMetaMatiere", "TableMEF", "TableRelationClasseMEF", "TableRelationMatiereMEF",
    "TableEtablissement", "TablePays", "TableDepartement", "TableLieu",
    "TableEnumeration", "TableRegimeEleve", "TableSituation", "TableResponsable",
    "TableEntreprise", "TableMaitreDeStage", "TablePeriode", "TableJeuCoefficient",
    "TableEleve", "TableRelationEleveJeuCoefficient", "TableTelephoneEleve", "TableRelationMatiereEleve",
    "TableRelationClasseEleve", "TableService", "TableRelationPeriodeService", "TableRelationEleveService",
    "TableDevoir", "TableRelationDevoirService", "TableRelationGroupeClasse", "TableRelationGroupeEleve",
    "TableNoteDEleve", "TableAppreciation", "TableAppreciationAnnuelle", "TableSimulation",
    "TableCoefficientGeneral", "TableRelationClasseSimulation", "TableJourFerie", "",
    "TableAbsenceFormatGEP", "TableSequenceAbsence", "TableLettreType", "TableCourrierEnvoye",
    "TableSMSType", "TableSMS", "TableAbsence", "TableMotifAbsence",
    "TableFamille", "TableRetard", "TableMotifRetard", "TableRelationPeriodeClasse",
    "TableCours", "TableAbsenceRepas", "TableSequenceGrille", "TableSequence",
    "TableCorrespondanceSequence", "TableOrientation", "TableNature", "TableRelationOrientationNiveau",
    "TableSecteurDActivite", "TableSpecialite", "TableCommentaireOrientation", "TableOption",
    "TableZone", "TableEtablissementAccueil", "TableOrientationEleve", "TableLV1",
    "TableRelationEtablissementAccueilLV1", "TableRelationOrientationEtablissementAccueil", "TableRelationSpecialiteEtablissementAccueil", "TableRelationSpecialiteOption",
    "TableRelationOptionEtablissementAccueil", "TableModeleOrientation", "", "",
    "", "", "TableBasesProfesseurs", "TableHistorique",
    "TableAgent", "TableActionDeSuivi", "TableCategorieSuivi", "TableEvenement",
    "TableEvenementEleve", "TableSuivis", "TableCorrespondanceMetaMatiere", "TableFamilleGenerique",
    "TableAppreciationGenerique", "TableValeurEleve", "TableFiliere", "TableDispense",
    "TableTexte", "TableInternetEnumere", "TableInternetInformationsDiverses", "TableInternetListeReponse",
    "TableInternetReponseQuestionnaire", "TableInternetRelationClasseInfosDiverses", "TableInternetRelationGroupeInfosDiverses", "TableStatsUtilisateurInternet",
    "TableStatsPageInternet", "", "", "",
    "", "TableLieuDossier", "TableActeurDossier", "TableObjetDossier",
    "TableDossier", "TableCommunication", "TableDureeSanction", "TableNaturePunition",
    "TablePunition", "TableNatureSanction", "TableSanction", "TableElementDossier",
    "TableInternetCategorie", "TableInternetAliment", "TableInternetRepas", "",
    "TableInternetEvenement", "TableInternetRelationEvenementClasse", "TableInternetRelationEvenementGroupe", "TableInternetRelationEvenementProfesseur",
    "TablePublicationSurInternet", "TableMotifAbsenceProfesseur", "TableAbsenceProfesseur", "TableCategorieCahierDeTexte",
    "TableCahierDeTexte", "TableModeleTravailAFaire", "TableTravailAFaire", "TableDocumentJoint",
    "TableRelationDocumentJointTAF", "TableRelationNiveauPeriode", "TableRelationCoursSubstitut", "TableAnnulationCours",
};
// The slot is not simply the number: 52 maps to 51, 54 to 53 and so on up to 104, which maps to
// 103. Slot 104 belongs to table 128, so table 105 maps to 105 and the two columns agree again
// until 127. Change an entry only together with SansStockage, which works on slots.
const int16_t SlotSousEnsembleDeTable[NombreNumerosTables] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, -1, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, -1, 51, -1, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
    63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
    79, 80, 81, 82, 83, 84, -1, -1, -1, -1, 89, 90, 91, 92, 93, 94,
    95, 96, 97, 98, 99, 100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111,
    112, -1, -1, -1, -1, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127,
    104, 128, 129, -1, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 145, 146,
};

// ModeFichierProfesseur is defined with the table template (tables/ModeleTable.cpp).
TypeEnsemblesParTable* EnsemblesParTable = nullptr;
TypeQuatreEnsembles QuatreEnsembles;

namespace RegistreTables_detail {
// One entry: the order code, the parameter size it needs and the function that carries it out.
constexpr TOrdreServeur OrdresCompteurs[] = {
    {CodeCompteursArticles, TailleCompteursArticles, &ExecuterOrdreCompteurs},
};

// The four sets must be initialised before use, and the order family is registered under the same
// code that its single entry holds.
void InitialiserUnite()
{
  InitialiserQuatreEnsembles(QuatreEnsembles);
  EnregistrerOrdresServeur(CodeCompteursArticles, OrdresCompteurs);
}

// EnsemblesParTable may still be null here, when no subset is in use; LibererEnsemblesParTable
// then returns at once.
void FinaliserUnite()
{
  LibererQuatreEnsembles(QuatreEnsembles);
  LibererEnsemblesParTable(EnsemblesParTable);
}

// Slots that start without storage. 0, 63, 64 and 66 are the slots of tables 0, 64, 65 and 67; 85
// to 88 and 113 to 116 are given to no table by SlotSousEnsembleDeTable.
bool SansStockage(int32_t aSlot)
{
  return aSlot == 0 || aSlot == 63 || aSlot == 64 || aSlot == 66 || (aSlot >= 85 && aSlot <= 88) ||
         (aSlot >= 113 && aSlot <= 116);
}
}  // namespace RegistreTables_detail

void LibererToutesLesTables()
{
  for (TUniteTable* u : UnitesTables())
    if (!u->Description().HorsLibererToutesLesTables) u->LibererTable();
}

void LibererTablesBasePrincipale()
{
  // The table operations work on the slot in BaseCourante, so it is switched to 0 for the loop and
  // then given back to the caller.
  const int32_t lBase = BaseCourante;
  BaseCourante = 0;
  LibererToutesLesTables();
  BaseCourante = lBase;
}

// Must be matched by one DepilerPositionsTables. Both loops test the same flag, so a table that
// was not pushed is not popped either; such a table stays on whatever record the work in between
// left current.
void EmpilerPositionsTables()
{
  for (TUniteTable* u : UnitesTables())
    if (!u->Description().HorsEmpilerPositionsTables) u->EmpilerPosition();
}

void DepilerPositionsTables()
{
  for (TUniteTable* u : UnitesTables())
    if (!u->Description().HorsEmpilerPositionsTables) u->DepilerPosition();
}

void EcrireCompteurs(TStream& aFlux, const TypeBlocCompteurs& aBloc)
{
  // 148 counters of 4 bytes make 592. The whole block is encoded even when fewer bytes are
  // written.
  uint8_t lOctets[NombreNumerosTables * 4];
  for (size_t i = 0; i < aBloc.size(); ++i) {
    const uint32_t v = static_cast<uint32_t>(aBloc[i]);
    // Shifting by 0, 8, 16 and 24 writes the low byte first whatever the machine's byte order:
    // 0x01020304 becomes 04 03 02 01.
    for (int k = 0; k < 4; ++k) lOctets[i * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // 584 bytes are 146 counters, tables 0 to 145; the last two are left out of a teacher file.
  aFlux.WriteBuffer(lOctets, ModeFichierProfesseur ? 584 : 592);
}

void CreerEnsemblesParTable(TypeEnsemblesParTable*& aEnsembles)
{
  // Releases the previous record, if there is one, so the pointer passed in must be null or own a
  // record made here. An uninitialised pointer would be freed.
  LibererEnsemblesParTable(aEnsembles);
  aEnsembles = new TypeEnsemblesParTable();
  for (int32_t i = 0; i < NombreEnsemblesParTable; ++i)
    if (!RegistreTables_detail::SansStockage(i)) LongSetInitialiser(aEnsembles->Ensembles[static_cast<size_t>(i)]);
}

void LibererEnsemblesParTable(TypeEnsemblesParTable*& aEnsembles)
{
  // The pointer is taken by reference and set to null at the end, so a second call stops here.
  if (!aEnsembles) return;
  for (TypeLongSet& s : aEnsembles->Ensembles) LongSetLiberer(s);
  delete aEnsembles;
  aEnsembles = nullptr;
}

void InitialiserQuatreEnsembles(TypeQuatreEnsembles& aEnsembles)
{
  for (TypeLongSet& s : aEnsembles.Ensembles) LongSetInitialiser(s);
  // Options 0 and 2 start at 1 and the others at 0. LibererQuatreEnsembles frees the sets and
  // leaves these bytes as they are.
  aEnsembles.Options = {1, 0, 1, 0, 0, 0, 0, 0};
}

void LibererQuatreEnsembles(TypeQuatreEnsembles& aEnsembles)
{
  for (TypeLongSet& s : aEnsembles.Ensembles) LongSetLiberer(s);
}

bool ExecuterOrdreCompteurs(uint32_t aCode, uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
  // A longer parameter is accepted and its extra bytes ignored; a shorter one is refused before a
  // byte is read.
  if (aCode != CodeCompteursArticles || !aParametre || aTaille < TailleCompteursArticles) return false;
  TypeBlocCompteurs lCompteurs;
  for (size_t i = 0; i < lCompteurs.size(); ++i) {
    const uint8_t* p = aParametre + 4 * i;
    // Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more shifted by
    // 24 would not fit in a signed int. Four bytes of FF give -1.
    lCompteurs[i] = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  EmpilerCommande(CodeCompteursArticles);
  // The block was decoded in full beforehand, so the counters of the current base are replaced in
  // one assignment, made between the push and the pop of the order's code.
  CompteursArticles[static_cast<size_t>(SlotBaseCourant())] = lCompteurs;
  DepilerCommande();
  return true;
}

void EnregistrerUniteRegistreTables()
{
  EnregistrerUnite("RegistreTables", &RegistreTables_detail::InitialiserUnite, &RegistreTables_detail::FinaliserUnite);
}
