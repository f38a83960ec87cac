/*
 * Closes the current base, keeps the timer settings and saves commented copies of a base. Closing
 * goes through FermerBase, which updates the list of open bases around FermerContenuBase, the step
 * that releases the data. Saving a copy goes from ValiderCopieCommentee, which completes the name
 * and stores it in NomFichierCopie, to EnregistrerCopieCommentee, which reads it from there. The
 * procedure pointers are optional links to other modules and are skipped when null.
 */
#include "base/FermetureBase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "base/FichierBase.h"
#include "base/GrilleHoraire.h"
#include "base/ParametresGeneraux.h"
#include "base/RegistreTables.h"
#include "core/Registre.h"
#include "core/Traces.h"
#include "link/OrdresServeur.h"
#include "link/VclClient.h"
#include "platform/DateTime.h"
#include "platform/Unites.h"
#include "store/Traduction.h"
#include "tables/LienServeur.h"
#include "tables/ModulesSansTable.h"
#include "tables/ParametresBase.h"
#include "ui/Patience.h"
#include "ui/VclDialogue.h"

TypeEnregistrementMinuterie EnregistrementMinuterie;
uint8_t MinuterieVoulue = 1;
void (*ProcedureProgrammerMinuterie)(bool, int32_t, uint16_t) = nullptr;
void (*ProcedureLibererEnsemblesParametresScolaires)() = nullptr;
void (*ProcedureActualiserMenusBasesRecentes)() = nullptr;
std::string NomFichierCopie;

// Four bytes, with the step stored low byte first: 300 gives 44 then 1. Byte 1 is written as zero
// and Lire ignores it.
void TypeEnregistrementMinuterie::Ecrire(uint8_t* o) const {
  o[0] = MinuterieActive;
  o[1] = 0;
  o[2] = static_cast<uint8_t>(PasMinuterie);
  o[3] = static_cast<uint8_t>(PasMinuterie >> 8);
}

void TypeEnregistrementMinuterie::Lire(const uint8_t* o) {
  MinuterieActive = o[0];
  PasMinuterie = static_cast<uint16_t>(o[2] | o[3] << 8);
}

// Step 0 gives 300000 and step 2 gives 900000. The result fits an int32_t up to step 7157.
int32_t IntervalleMinuterie(uint16_t aPas) { return (static_cast<int32_t>(aPas) + 1) * 300000; }

void InitialiserMinuterie() {
  EnregistrementMinuterie.MinuterieActive = 1;
  EnregistrementMinuterie.PasMinuterie = 2;
  if (ProcedureProgrammerMinuterie)
    ProcedureProgrammerMinuterie(EnregistrementMinuterie.MinuterieActive != 0,
                                 IntervalleMinuterie(EnregistrementMinuterie.PasMinuterie),
                                 EnregistrementMinuterie.PasMinuterie);
}

void FermerContenuBase() {
  DistributionMessagesActive = 0;
  // The user information is saved before the tables are released, and just when the link is active
  // and outside exclusive mode.
  TKoClient* lClient = ClientLien();
  if (lClient && lClient->GetTcpActif() && lClient->EstHorsModeExclusif())
    lClient->SauverStream(StreamInfosUtilisateur);
  LibererTablesBasePrincipale();
  if (ProcedureLibererEnsemblesParametresScolaires) ProcedureLibererEnsemblesParametresScolaires();
  if (ProceduresParametresGeneraux.LibererEnsemblesAbsencesParPlace)
    ProceduresParametresGeneraux.LibererEnsemblesAbsencesParPlace();
  LibererGrilleHoraire();
}

// Does nothing but trace when there is no manager or the current base is not open, so a repeated
// call is harmless.
void FermerBase() {
  TracerEntree("FermerBase", 1);
  ListeDocuments* l = GestionnaireBases ? GestionnaireBases->BasesOuvertes() : nullptr;
  if (l && ListeDocumentsOuvert(l, BaseCourante)) {
    // Listeners are told while the base is still marked open and its data still loaded. The entry
    // is removed last because the steps before it use its index.
    NotifierFermetureBase();
    ListeDocumentsAffecterOuvert(l, BaseCourante, false);
    FermerContenuBase();
    ListeDocumentsSupprimer(l, BaseCourante);
  }
  TracerSortie("FermerBase", 1);
}

TGestionnaireBasesListe::TGestionnaireBasesListe() = default;

// The leading :: on the call below is required: the method hides the free function of the same
// name.
bool TGestionnaireBasesListe::ListeDocumentsAffecterModifie(int32_t aIndex, bool aModifie) {
  if (aIndex < 0 || aIndex >= static_cast<int32_t>(FListe.Entrees.size())) return false;
  ::ListeDocumentsAffecterModifie(&FListe, aIndex, aModifie);
  return true;
}

// Adds entries until aIndex exists; those added on the way are not marked open. An index outside
// the slots is ignored.
void TGestionnaireBasesListe::Ouvrir(int32_t aIndex, const std::string& aNom) {
  if (aIndex < 0 || aIndex >= NombreSlotsBase) return;
  while (static_cast<int32_t>(FListe.Entrees.size()) <= aIndex) ListeDocumentsAjouter(&FListe);
  ::ListeDocumentsAffecterNom(&FListe, aIndex, aNom);
  ::ListeDocumentsAffecterOuvert(&FListe, aIndex, true);
}

// Removes the last " - " and what follows: "A - B - C.zvs" gives "A - B.zvs". A name without the
// exact ending ".zvs", or with no separator, comes back unchanged.
std::string NomFichierSansCommentaire(const std::string& aNom) {
  const size_t lPoint = aNom.find_last_of('.');
  if (lPoint == std::string::npos || aNom.compare(lPoint, std::string::npos, ".zvs") != 0) return aNom;
  // 1-based candidate p from length - 3 down to 1; the first match from the end wins.
  for (size_t p = aNom.size() >= 3 ? aNom.size() - 3 : 0; p >= 1; --p) {
    // A separator at the very start would leave an empty name, so the name is then returned whole.
    if (aNom.compare(p - 1, 3, " - ") == 0) return p > 1 ? aNom.substr(0, p - 1) + ".zvs" : aNom;
  }
  return aNom;
}

void DefinirNomCopie(const std::string& aChemin) { NomFichierCopie = aChemin; }

// The extension is compared without regard to case: "X.ZVS" is kept, "X.txt" becomes "X.txt.zvs".
std::string NomCopieComplete(const std::string& aNomFichier) {
  const std::string lExtension = std::filesystem::path(aNomFichier).extension().string();
  std::string lMinuscule = lExtension;
  std::transform(lMinuscule.begin(), lMinuscule.end(), lMinuscule.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lMinuscule == ".zvs" ? aNomFichier : aNomFichier + ".zvs";
}

// The caller's aNomFichier is updated with the completed name.
bool ValiderCopieCommentee(std::string& aNomFichier, const std::string& aDossier) {
  aNomFichier = NomCopieComplete(aNomFichier);
  DefinirNomCopie((std::filesystem::path(aDossier) / aNomFichier).string());
  bool lEcrit = false;
  // lEcrit is captured by reference and starts false, so it reports success only if the save ran
  // and succeeded.
  PatienterPendant(TraduireCle("EcnEnregistrerSousCommenteCopie"), [&] { lEcrit = EnregistrerCopieCommentee(); });
  return lEcrit;
}

bool EnregistrerCopieCommentee() {
  struct stat st {};
  // lstat looks at a link itself, so even a link to a missing file brings up the question.
  if (::lstat(NomFichierCopie.c_str(), &st) == 0) {
    struct tm lLocal {};
    localtime_r(&st.st_mtime, &lLocal);
    // Adding the zone offset makes the date read as local time: 12:00 UTC at +3600 seconds shows
    // as 13:00.
    const TDateTime lDate = UnixToDateTime(static_cast<int64_t>(st.st_mtime) + lLocal.tm_gmtoff);
    const std::string lQuestion = TraduireCle("ZelFichierUnFichierDateDu") + " " +
                                  FormatDateTime("d mmmm yyyy \xE0 t", lDate) + " " +
                                  TraduireCle("ZelFichierBaseExisteDeja");
    // Any answer but yes stops here, before anything is written.
    if (MessageKal(true, lQuestion, "", gmkConfirmation, bmkOui | bmkNon) != mrYes) return false;
  }
  // A separate copy goes to EnregistrerBase, so NomFichierCopie keeps the chosen path for the
  // steps below.
  std::string lNom = NomFichierCopie;
  EnregistrerBase(lNom, false);
  // Failure is reported through this global; leaving now keeps a failed copy out of MemoriserBase
  // and the recent menus.
  if (EchecEcritureBase) return false;
  MemoriserBase(NomFichierCopie);
  EcrireBaseProfesseurSurDisquette(NomFichierCopie);
  if (ProcedureActualiserMenusBasesRecentes) ProcedureActualiserMenusBasesRecentes();
  std::error_code ec;
  // With an error code, a failure yields an empty path instead of an exception.
  const std::string lCourant = std::filesystem::current_path(ec).string();
  if (GestionnaireBases && GestionnaireBases->BasesOuvertes())
    ListeDocumentsAffecterRepertoire(GestionnaireBases->BasesOuvertes(), BaseCourante, lCourant);
  return true;
}

void EnregistrerUniteFermetureBase() {
  EnregistrerUnite(
      "FermetureBase", [] { GenreNotationParDefaut = 1; }, [] { NomFichierCopie.clear(); });
}
