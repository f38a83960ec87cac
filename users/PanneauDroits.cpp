/*
 * Holds the table of rights buttons and works out, for the selected group, which boxes show, which
 * buttons can be used and what a click changes. Selectionner loads the group's rights into flags_,
 * and the state methods read only that copy. A click changes the copy together with its dependent
 * rights, stores it once, then reads it back from the table, so the panel ends on the stored
 * rights. Methods that move the groups table put its position back, because its current record is
 * shared with the rest of the program.
 */
#include "users/PanneauDroits.h"

#include <cstring>

#include "link/Utilisateurs.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace PanneauDroits_detail {

// Each row gives the button name, its right number, its box, up to two parent rights, whether both
// parents are required, and a translation key that may be null. Parents are right numbers, and
// each has its own button in the same box. One right can appear in several boxes with different
// parents: 33 depends on 71 in GBAbsence and on nothing in GBAutresAcces. Two rows have two
// parents: 73 in GBAbsence needs 71 and 72, while 72 in GBAbsenceConsult needs 71 or 52.
const std::vector<TBoutonDroit> kBoutons = {
    // GBEleves
    {"SBAccesFicheEleve", 59, "GBEleves", 0, 0, false, "EcnAdminAccesFichesEleves"},
    {"SBModifFicheEleve", 15, "GBEleves", 59, 0, false, "EcnAdminCreerModifFicheEleve"},
    {"SBAccesSuiviAdministratif", 62, "GBEleves", 0, 0, false, "EcnAdminAccesSuiviAdministratif"},
    {"SBModifSuiviAdministratif", 21, "GBEleves", 62, 0, false, "EcnAdminModifSuiviAdministratif"},
    {"SBAccesPhotoEleve", 10, "GBEleves", 0, 0, false, nullptr},
    {"SBModifPhotoEleve", 11, "GBEleves", 10, 0, false, nullptr},
    {"SBPublipostageEleveDivers", 16, "GBEleves", 0, 0, false, "EcnAdminPublipostageElevesDivers"},
    {"SBEnvoiSMSEleveDivers", 17, "GBEleves", 0, 0, false, "EcnAdminEnvoiSMSElevesDivers"},
    // GBElevesConsult
    {"SBAccesFicheEleveConsult", 59, "GBElevesConsult", 0, 0, false, "EcnAdminAccesFichesEleves"},
    {"SBAccesSuiviAdministratifConsult", 62, "GBElevesConsult", 0, 0, false, "EcnAdminAccesSuiviAdministratif"},
    // GBProfesseurs
    {"SBAccesFicheProfesseur", 60, "GBProfesseurs", 0, 0, false, "EcnAdminAccesFichesProfesseurs"},
    {"SBModifFicheProfesseur", 18, "GBProfesseurs", 60, 0, false, "EcnAdminCreerModifFichesProfesseurs"},
    {"SBModifProfilProfesseur", 22, "GBProfesseurs", 0, 0, false, "EcnAdminModifProfilProfesseur"},
    {"SBPublipostageProfesseurDivers", 19, "GBProfesseurs", 0, 0, false, "EcnAdminPublipostageProfesseursDivers"},
    {"SBEnvoiSMSProfesseurDivers", 20, "GBProfesseurs", 0, 0, false, "EcnAdminEnvoiSMSProfesseursDivers"},
    {"SBAccesAbsenceProfesseur", 8, "GBProfesseurs", 0, 0, false, "EcnAdminAccesAbsenceProfesseur"},
    {"SBAccesEmploiDuTempsProfesseur", 9, "GBProfesseurs", 0, 0, false, "EcnAdminAccesEmploiDuTempsProfesseur"},
    // GBServices
    {"SBAccesService", 61, "GBServices", 0, 0, false, "EcnAdminAccesServices"},
    // GBNotesResultats
    {"SBAccesNoteResultat", 63, "GBNotesResultats", 0, 0, false, "EcnAdminAccesNotesResultats"},
    {"SBSaisieDeNotes", 24, "GBNotesResultats", 63, 0, false, "EcnAdminSaisieDeNotes"},
    {"SBAccesReleve", 64, "GBNotesResultats", 0, 0, false, "EcnAdminAccesReleve"},
    {"SBImpressionReleve", 65, "GBNotesResultats", 64, 0, false, "EcnAdminImpressionReleve"},
    {"SBAccesBilanAnnuel", 66, "GBNotesResultats", 0, 0, false, "EcnAdminAccesBilanAnnuel"},
    {"SBSaisieAppAnnuelle", 27, "GBNotesResultats", 66, 0, false, "EcnAdminSaisieAppAnnuelle"},
    {"SBModifSimulation", 28, "GBNotesResultats", 0, 0, false, "EcnAdminAccesSimulation"},
    {"SBAccesSuiviPluriannuel", 67, "GBNotesResultats", 0, 0, false, "EcnAdminSuiviPluriannuel"},
    {"SBAccesFicheBrevet", 68, "GBNotesResultats", 0, 0, false, "EcnAdminAccesFicheBrevet"},
    {"SBExportNotanet", 23, "GBNotesResultats", 68, 0, false, "EcnAdminExportNotanet"},
    {"SBModifFichesBrevets", 2, "GBNotesResultats", 68, 0, false, "EcnAdminModifFicheBrevet"},
    // GBNotesResultatsConsult
    {"SBAccesNoteResultatConsult", 63, "GBNotesResultatsConsult", 0, 0, false, "EcnAdminAccesNotesResultats"},
    {"SBAccesToutResultatConsult", 50, "GBNotesResultatsConsult", 63, 0, false, "EcnAdminAccesToutResultat"},
    {"SBAccesReleveConsult", 64, "GBNotesResultatsConsult", 0, 0, false, "EcnAdminAccesReleve"},
    {"SBImpressionReleveConsult", 65, "GBNotesResultatsConsult", 64, 0, false, "EcnAdminImpressionReleve"},
    {"SBAccesBilanAnnuelConsult", 66, "GBNotesResultatsConsult", 0, 0, false, "EcnAdminAccesBilanAnnuel"},
    {"SBAccesCorvixsConsult", 51, "GBNotesResultatsConsult", 0, 0, false, "EcnAdminAccesCorvixsConsult"},
    {"SBAccesSuiviPluriannuelConsult", 67, "GBNotesResultatsConsult", 0, 0, false, "EcnAdminSuiviPluriannuel"},
    {"SBAccesFicheBrevetConsult", 68, "GBNotesResultatsConsult", 0, 0, false, "EcnAdminAccesFicheBrevet"},
    // GBBulletins
    {"SBModifParametrageBulletin", 29, "GBBulletins", 0, 0, false, "EcnAdminAutoriseParametrageBull"},
    {"SBAccesBulletin", 69, "GBBulletins", 0, 0, false, "EcnAdminAccesBulletin"},
    {"SBSaisieAppBull", 25, "GBBulletins", 69, 0, false, "EcnAdminSaisieAppBulletin"},
    {"SBSaisieAppProf", 26, "GBBulletins", 69, 0, false, "EcnAdminSaisieAppProf"},
    {"SBImpBull", 70, "GBBulletins", 69, 0, false, "EcnAdminImpBull"},
    {"SBAutoriseVerifBull", 30, "GBBulletins", 0, 0, false, "EcnAdminAutoriseVerifBull"},
    // GBBulletinsConsult
    {"SBAccesBulletinConsult", 69, "GBBulletinsConsult", 0, 0, false, "EcnAdminAccesBulletin"},
    {"SBImpBullConsult", 70, "GBBulletinsConsult", 69, 0, false, "EcnAdminImpBull"},
    // GBCahierDeTexte
    {"SBAccesCahierDeTexte", 3, "GBCahierDeTexte", 0, 0, false, "EcnAdminAccesCahierDeTexte"},
    {"SBSaisieCahierDeTexte", 4, "GBCahierDeTexte", 3, 0, false, "EcnAdminSaisieCahierDeTexte"},
    // GBAbsence
    {"SBAccesAbsences", 71, "GBAbsence", 0, 0, false, "EcnAdminAccesAbsence"},
    {"SBSaisieAbsence", 31, "GBAbsence", 71, 0, false, "EcnAdminSaisieAbsence"},
    {"SBConsulterListeAppel", 32, "GBAbsence", 71, 0, false, "EcnAdminConsulterListeAbsence"},
    {"SBCreationMotif", 33, "GBAbsence", 71, 0, false, "EcnAdminCreationMotif"},
    {"SBVisualisationStat", 72, "GBAbsence", 71, 0, false, "EcnAdminVisualisationStat"},
    {"SBAccesTouteStatAbsClasse", 73, "GBAbsence", 71, 72, true, "EcnAdminTouteStatAbsClasse"},
    {"SBAutoriserPublipostage", 37, "GBAbsence", 0, 0, false, "EcnAdminAutoriserPublipostage"},
    {"SBAutoriserSMS", 38, "GBAbsence", 0, 0, false, "EcnAdminAutoriserSMS"},
    // GBAbsenceConsult
    {"SBAccesAbsenceConsult", 71, "GBAbsenceConsult", 0, 0, false, "EcnAdminAccesTouteAbsenceConsult"},
    {"SBAccesAbsenceSemaineConsult", 52, "GBAbsenceConsult", 0, 0, false, "EcnAdminAccesAbsenceSemaineConsult"},
    {"SBAccesStatAbsClasseConsult", 72, "GBAbsenceConsult", 71, 52, false, "EcnAdminAccesStatAbsClasseConsult"},
    {"SBAccesTouteStatAbsClasseConsult", 73, "GBAbsenceConsult", 72, 0, false, "EcnAdminAccesTouteStatAbsConsult"},
    // GBPunition
    {"SBAutoriserAccesPunition", 55, "GBPunition", 0, 0, false, "EcnAdminAutoriserAccesPunition"},
    {"SBPermettreSaisiePunition", 6, "GBPunition", 55, 0, false, "EcnAdminPermettreSaisiePunition"},
    {"SBAutoriserPublipostagePunition", 5, "GBPunition", 55, 0, false, "EcnAdminAutoriserPublipostagePunition"},
    {"SBAutoriserSMSPunition", 7, "GBPunition", 55, 0, false, "EcnAdminAutoriserSMSPunition"},
    {"SBAccesStatPunition", 56, "GBPunition", 55, 0, false, "EcnAdminAccesStatPunition"},
    {"SBAccesPunitionConsult", 55, "GBPunitionConsult", 0, 0, false, "EcnAdminAutoriserAccesPunition"},
    {"SBAccesStatPunitionConsult", 56, "GBPunitionConsult", 55, 0, false, "EcnAdminAccesStatPunition"},
    // GBSanction
    {"SBAutoriserAccesSanction", 57, "GBSanction", 0, 0, false, "EcnAdminAutoriserAccesSanction"},
    {"SBPermettreSaisieSanction", 12, "GBSanction", 57, 0, false, "EcnAdminPermettreSaisieSanction"},
    {"SBAutoriserPublipostageSanction", 13, "GBSanction", 57, 0, false, "EcnAdminAutoriserPublipostageSanction"},
    {"SBAutoriserSMSSanction", 14, "GBSanction", 57, 0, false, "EcnAdminAutoriserSMSSanction"},
    {"SBAccesStatSanction", 58, "GBSanction", 57, 0, false, "EcnAdminAccesStatSanction"},
    {"SBAccesSanctionConsult", 57, "GBSanctionConsult", 0, 0, false, "EcnAdminAutoriserAccesSanction"},
    {"SBAccesStatSanctionConsult", 58, "GBSanctionConsult", 57, 0, false, "EcnAdminAccesStatSanction"},
    // GBOrientation
    {"SBAccesOrientation", 74, "GBOrientation", 0, 0, false, "EcnAdminAccesOrientation"},
    {"SBSaisieOrientation", 39, "GBOrientation", 74, 0, false, "EcnAdminModifOrientation"},
    {"SBAccesStatOrientation", 75, "GBOrientation", 74, 0, false, "EcnAdminAccesStatOrientation"},
    {"SBAccesOrientationConsult", 74, "GBOrientationConsult", 0, 0, false, "EcnAdminAccesOrientation"},
    {"SBAccesStatOrientationConsult", 75, "GBOrientationConsult", 74, 0, false, "EcnAdminAccesStatOrientation"},
    // GBCourrier
    {"SBAutoriserEditionLettreType", 34, "GBCourrier", 0, 0, false, "EcnAdminAutoriserEditionLettreType"},
    {"SBAccesCourrierResponsable", 35, "GBCourrier", 0, 0, false, "EcnAdminAccesCourrierResponsable"},
    {"SBAccesCourrierProfesseur", 36, "GBCourrier", 0, 0, false, "EcnAdminAccesCourrierProfesseur"},
    // GBInternet
    {"SBAccesActualites", 44, "GBInternet", 0, 0, false, "EcnAdminAccesActualites"},
    {"SBSaisieActualites", 45, "GBInternet", 44, 0, false, "EcnAdminSaisieActualit\xE9s"},
    {"SBSaisieAgenda", 46, "GBInternet", 0, 0, false, "EcnAdminSaisieAgenda"},
    {"SBSaisieMenus", 47, "GBInternet", 0, 0, false, "EcnAdminSaisieMenus"},
    // GBImport
    {"SBImportFichierDeNotes", 40, "GBImport", 0, 0, false, "EcnAdminImportFichierDeNotes"},
    {"SBSuspensionImport", 41, "GBImport", 0, 0, false, "EcnAdminSuspensionImport"},
    {"SBGenererFichierNotes", 1, "GBImport", 0, 0, false, "EcnAdminGenererNotes"},
    // GBVestralNet
    {"SBModificationPublication", 43, "GBVestralNet", 0, 0, false, nullptr},
    {"SBActivationServeurVestralNet", 42, "GBVestralNet", 0, 0, false, nullptr},
    // GBAutresAcces
    {"SBModifRestreinteMotifAbsenceRetard", 33, "GBAutresAcces", 0, 0, false,
     "EcnAdminImportModifRestreinteMotifAbsenceRetard"},
    {"SBModifRestreinteEnvoiCourrier", 37, "GBAutresAcces", 0, 0, false, "EcnAdminImportModifRestreinteEnvoiCourrier"},
    {"SBModifRestreinteEnvoiSMS", 38, "GBAutresAcces", 0, 0, false, "EcnAdminImportModifRestreinteEnvoiSMS"},
};

// Links each category number to a title and a box. The numbers are those CategoriesDeListe
// returns, and the box names must match kBoutons and BoiteVisible letter for letter, since the
// link is made by text. Titles use single-byte accents; a hex escape takes in every hex digit
// after it, so an accent followed by a letter from a to f would need the literal split.
const std::vector<TCategorieDroits> kCategories = {
    {0, "El\xE8ves", "GBEleves"},
    {1, "Professeurs", "GBProfesseurs"},
    {2, "Services", "GBServices"},
    {3, "Notes et R\xE9sultats", "GBNotesResultats"},
    {4, "Bulletins", "GBBulletins"},
    {5, "Absences", "GBAbsence"},
    {6, "Internet", "GBInternet"},
    {7, "Punitions", "GBPunition"},
    {8, "Sanctions", "GBSanction"},
    {9, "Courriers", "GBCourrier"},
    {10, "Orientations", "GBOrientation"},
    {11, "Imports", "GBImport"},
    {12, "Vestral.Net", "GBVestralNet"},
    {13, "El\xE8ves et professeurs", "GBElevesConsult"},
    {14, "Notes et r\xE9sultats", "GBNotesResultatsConsult"},
    {15, "Bulletins", "GBBulletinsConsult"},
    {16, "Absences et retards", "GBAbsenceConsult"},
    {17, "Punitions", "GBPunitionConsult"},
    {18, "Sanctions", "GBSanctionConsult"},
    {19, "Orientations", "GBOrientationConsult"},
    {20, "Saisie des Absences et Retards", "GBAutresAcces"},
    {21, "Cahier de Textes", "GBCahierDeTexte"},
};

// Compares the text: == on two const char* would compare addresses, and equal literals need not
// share one. Neither argument may be null.
bool Est(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace PanneauDroits_detail

using namespace PanneauDroits_detail;

const std::vector<TBoutonDroit>& BoutonsDroits() { return kBoutons; }
// Searches by name because a right number does not identify a button. The pointer leads into the
// constant table and stays valid while the program runs; an unknown name gives nullptr.
const TBoutonDroit* BoutonDroit(const std::string& aNom) {
  for (const auto& b : kBoutons)
    if (aNom == b.nom) return &b;
  return nullptr;
}

const std::vector<TCategorieDroits>& CategoriesDroits() { return kCategories; }

// Lists 2 and 3 have their own categories and any other value falls to the general list, where 21
// comes last, out of the numeric run.
std::vector<int> CategoriesDeListe(int aListe) {
  if (aListe == 2) return {13, 14, 15, 16, 17, 18, 19};
  if (aListe == 3) return {20};
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21};
}

// Groups are numbered from 1, and 0 stands for no selection. A missing table or a number out of
// range becomes 0: with five groups, 6 selects nothing. This check is what lets the later groupe_
// - 1 serve as a table position.
void TPanneauDroits::Selectionner(int32_t aGroupe, bool aLigneUtilisateur, const std::string& aCodeUtilisateur) {
  groupe_ =
      TableGroupesUtilisateurs && aGroupe >= 1 && aGroupe <= static_cast<int32_t>(TableGroupesUtilisateurs->Nombre())
          ? aGroupe
          : 0;
  ligneUtilisateur_ = aLigneUtilisateur;
  codeUtilisateur_ = aCodeUtilisateur;
  Rafraichir();
}

void TPanneauDroits::Rafraichir() {
  // Cleared before the early return, so that without a group no right of the previous one remains.
  // Title and genre are not reset there, which is why BoiteVisible, Cliquer and ChangerSemaines
  // test groupe_ themselves.
  flags_ = TypeDroitsUtilisateur{};
  if (groupe_ == 0) return;
  // Kept so that the table can go back to the record other code was using; the rows count from 0,
  // hence groupe_ - 1.
  const int pos = TableGroupesUtilisateurs->Position();
  TableGroupesUtilisateurs->Restaurer(groupe_ - 1);
  const auto& g = TableGroupesUtilisateurs->Courant();
  genre_ = g.Genre;
  // A user's line shows the rights of the group without letting them be changed there, and a group
  // of genre 0 is read-only as well.
  lectureSeule_ = ligneUtilisateur_ || genre_ == 0;
  const std::string format =
      TraduireCle(ligneUtilisateur_ ? "EcnAdminFormatTitreAutorisationUser" : "EcnAdminFormatTitreAutorisationGroupe");
  // A translated text that Format rejects is shown unformatted. Letting the exception out would
  // also skip the rest of the method, leaving the rights unread and the table on the wrong record.
  try {
    titre_ = Format(format, {ligneUtilisateur_ ? codeUtilisateur_ : std::string(g.Nom.Vue())});
  } catch (const std::exception&) {
    titre_ = format;
  }
  // Reads the current record, so it has to come before the position is put back.
  flags_ = DroitsGroupeCourant();
  TableGroupesUtilisateurs->Restaurer(pos);
}

// Looks at the direct parents only. In GBAbsence, right 73 with 71 on and 72 off is inactive
// because both are required; in GBAbsenceConsult, right 72 with only 52 on is active because one
// is enough.
bool TPanneauDroits::ParentActif(const TBoutonDroit& b) const {
  if (b.parent1 == 0) return true;
  if (b.parent2 == 0) return flags_.Champ(b.parent1);
  return b.parentsTous ? flags_.Champ(b.parent1) && flags_.Champ(b.parent2)
                       : flags_.Champ(b.parent1) || flags_.Champ(b.parent2);
}

// A right that is held shows in one of two ways: pressed when the button can be used, or by the
// indicator when it cannot. On a read-only group a held right therefore gives actif false, enfonce
// false and indicateur true.
TEtatBoutonDroit TPanneauDroits::Etat(const TBoutonDroit& b) const {
  TEtatBoutonDroit e;
  const bool droit = flags_.Champ(b.champ);
  e.actif = !lectureSeule_ && ParentActif(b);
  e.enfonce = e.actif && droit;
  e.indicateur = droit && !e.actif;
  return e;
}

// The genre alone decides: up to 1 shows the modification boxes, 2 only GBAutresAcces, 3 the
// consultation boxes. GBServices stands apart because it shows for both the first and the last
// case. An unknown name is hidden, so a new box must be added here as well as in the tables.
bool TPanneauDroits::BoiteVisible(const std::string& aBoite) const {
  if (groupe_ == 0) return false;
  static const char* const modification[] = {
      "GBEleves",   "GBProfesseurs", "GBNotesResultats", "GBBulletins", "GBCahierDeTexte", "GBAbsence",   "GBPunition",
      "GBSanction", "GBCourrier",    "GBOrientation",    "GBInternet",  "GBImport",        "GBVestralNet"};
  static const char* const consultation[] = {"GBElevesConsult",     "GBNotesResultatsConsult", "GBBulletinsConsult",
                                             "GBAbsenceConsult",    "GBPunitionConsult",       "GBSanctionConsult",
                                             "GBOrientationConsult"};
  for (const char* n : modification)
    if (aBoite == n) return genre_ <= 1;
  for (const char* n : consultation)
    if (aBoite == n) return genre_ == 3;
  if (aBoite == "GBServices") return genre_ <= 1 || genre_ == 3;
  if (aBoite == "GBAutresAcces") return genre_ == 2;
  return false;
}

// The week counters go with right 52, so they become inactive as soon as that right is switched
// off, including when 71 replaces it.
bool TPanneauDroits::CompteursActifs() const { return !lectureSeule_ && flags_.Champ(52); }

// Changes one right in flags_ and carries the effect to the rights that depend on it, without
// storing anything. aEnCascade marks a call made by another button's change: the parent is already
// off by then, so the child counts as inactive and the usual check would refuse to clear it.
void TPanneauDroits::Basculer(const TBoutonDroit& b, bool aEnfonce, bool aEnCascade) {
  if (!Etat(b).actif && !aEnCascade) return;
  // Read before the change, because only a right that really goes from on to off has children to
  // clear; this also ends the recursion on rights already off.
  const bool avant = flags_.Champ(b.champ);
  // Must come before the loop below, which reads the parents again and has to see this one in its
  // new state.
  flags_.DefinirChamp(b.champ, aEnfonce);
  if (Est(b.boite, "GBAbsenceConsult") && (b.champ == 71 || b.champ == 52)) {
    // The two access rights exclude each other; with both off the statistics go too.
    const int autre = b.champ == 71 ? 52 : 71;
    // Only the flag is cleared, with no cascade: the statistics right 72 accepts either parent and
    // the one just switched on still supports it.
    if (aEnfonce) flags_.DefinirChamp(autre, false);
    if (!aEnfonce && !flags_.Champ(autre)) {
      // Goes through the button so that 73, which depends on 72, is cleared too. The loop below
      // then finds these rights off and passes over them.
      if (const TBoutonDroit* stat = BoutonDroit("SBAccesStatAbsClasseConsult")) Basculer(*stat, false, true);
    }
  }
  if (avant && !aEnfonce) {
    // A parent switched off switches its children off, each through its own click.
    for (const auto& enfant : kBoutons)
      if (Est(enfant.boite, b.boite) && (enfant.parent1 == b.champ || enfant.parent2 == b.champ) &&
          flags_.Champ(enfant.champ)) {
        // A child that needs just one parent stays on while the other is on. The right being
        // switched off is already cleared, so a true value here can only come from the other
        // parent.
        if (enfant.parent2 != 0 && !enfant.parentsTous &&
            (flags_.Champ(enfant.parent1) || flags_.Champ(enfant.parent2)))
          continue;
        // Recursion reaches the grandchildren: switching off 71 in GBAbsence clears 72, whose own
        // call clears 73, and the outer loop then skips 73. Children are matched by box as well as
        // by number, since the same right can have other parents elsewhere.
        Basculer(enfant, false, true);
      }
  }
}

// A click on a button that cannot be used changes nothing, but the stored state is read again so
// that the view can redraw it. An accepted click finishes its whole cascade in memory and is
// stored once, so no intermediate combination is written.
void TPanneauDroits::Cliquer(const TBoutonDroit& b, bool aEnfonce) {
  if (groupe_ == 0 || !Etat(b).actif) {
    Rafraichir();
    return;
  }
  Basculer(b, aEnfonce, false);
  Enregistrer();
}

// Sets one of the two week counts, before or after, and holds it between 0 and 52: -3 becomes 0
// and 60 becomes 52. This 52 is a bound on the value, unrelated to the right number 52 that
// CompteursActifs tests. The conditional yields the field itself, so the assignment lands in
// flags_.
void TPanneauDroits::ChangerSemaines(bool aAvant, int32_t aValeur) {
  if (groupe_ == 0 || !CompteursActifs()) return;
  (aAvant ? flags_.SemainesAvant : flags_.SemainesApres) = aValeur < 0 ? 0 : (aValeur > 52 ? 52 : aValeur);
  Enregistrer();
}

// Expects a selected group, which both callers check first, as groupe_ - 1 is used as a position.
// Nothing is written on a user's line, nor for a group whose genre in the table is 0.
void TPanneauDroits::Enregistrer() {
  if (!ligneUtilisateur_ && TableGroupesUtilisateurs) {
    const int pos = TableGroupesUtilisateurs->Position();
    TableGroupesUtilisateurs->Restaurer(groupe_ - 1);
    if (TableGroupesUtilisateurs->Courant().Genre != 0) EnregistrerDroitsGroupeCourant(flags_);
    // Put back before Rafraichir, which saves and restores the position on its own and would
    // otherwise keep this group as the current record.
    TableGroupesUtilisateurs->Restaurer(pos);
  }
  // Shows what is stored: a refused write leaves no button in a state that was not stored.
  Rafraichir();
}
