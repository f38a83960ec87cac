#include "base/FichierBase.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/EcnZipAb.h"
#include "base/FluxBase.h"
#include "base/InfosLogo.h"
#include "base/RegistreTables.h"
#include "base/SousEnsembleProfesseur.h"
#include "core/RepertoireApplication.h"
#include "link/NetXi.h"
#include "link/OrdresServeur.h"
#include "link/VclClient.h"
#include "link/VclCommTcp.h"
#include "link/VersionProduit.h"
#include "platform/BoucleEvenements.h"
#include "platform/Exceptions.h"
#include "platform/FichierAtomique.h"
#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/LecteurAmovible.h"
#include "platform/Unites.h"
#include "platform/VerrouEnregistrement.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/Correspondances.h"
#include "tables/LienServeur.h"
#include "tables/ModeleTable.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "ui/Patience.h"
#include "ui/VclDialogue.h"

const TypeSectionBase SectionsBase[NombreSectionsBase] = {
    {0, 28},    {60, 280},  {1, 276},   {2, 208},   {3, 168},   {4, 1744},  {5, 136},  {6, 564},   {7, 96},
    {8, 184},   {9, 24},    {10, 100},  {11, 20},   {12, 64},   {13, 32},   {14, 20},  {15, 24},   {16, 32},
    {17, 60},   {18, 12},   {19, 16},   {20, 84},   {21, 72},   {22, 40},   {23, 44},  {24, 44},   {25, 44},
    {26, 52},   {27, 700},  {28, 200},  {29, 216},  {30, 28},   {31, 32},   {32, 296}, {33, 16},   {34, 104},
    {35, 20},   {36, 32},   {37, 68},   {38, 32},   {39, 16},   {40, 80},   {41, 20},  {42, 12},   {43, 32},
    {44, 12},   {45, 284},  {46, 284},  {47, 28},   {48, 28},   {49, 12},   {50, 112}, {54, 312},  {55, 96},
    {56, 188},  {57, 384},  {53, 40},   {59, 56},   {58, 64},   {63, 24},   {62, 48},  {52, 40},   {61, 56},
    {64, 84},   {65, 24},   {66, 12},   {67, 16},   {68, 64},   {69, 20},   {70, 32},  {71, 16},   {72, 40},
    {73, 64},   {74, 268},  {75, 44},   {76, 32},   {77, 72},   {78, 48},   {79, 20},  {80, 12},   {81, 12},
    {82, 12},   {83, 12},   {84, 12},   {85, 692},  {90, 128},  {91, 52},   {92, 36},  {93, 44},   {94, 52},
    {95, 60},   {96, 80},   {97, 200},  {98, 120},  {99, 64},   {100, 272}, {101, 12}, {102, 32},  {103, 80},
    {104, 264}, {128, 108}, {105, 28},  {106, 720}, {107, 44},  {108, 40},  {109, 12}, {110, 12},  {111, 64},
    {112, 32},  {129, 108}, {130, 168}, {132, 336}, {133, 12},  {134, 12},  {135, 12}, {136, 220}, {137, 36},
    {138, 20},  {139, 156}, {140, 280}, {141, 212}, {142, 280}, {143, 584}, {144, 16}, {145, 12},  {146, 20},
    {147, 20},  {117, 48},  {118, 48},  {119, 52},  {120, 304}, {121, 112}, {122, 16}, {123, 64},  {124, 616},
    {125, 64},  {126, 320}, {127, 20},
};

TDateTime (*HorlogeFichierBase)() = nullptr;
TStream* (*ProcedureCreerFichierTemporaire)(const std::string& aNom) = nullptr;
bool EchecEcritureBase = false;
bool AnnulationEcritureBase = false;
bool PremierProfesseurFichierBase = false;
bool ProfesseurSuivantFichierBase = false;
uint8_t OptionPublipostage = 2;
std::string MotifFichiersProfesseur;
// The program's version, written in the files it saves.
constexpr int32_t VersionProgrammeBase[4] = {int32_t(VersionProduitMajeure), int32_t(VersionProduitMineure),
                                             int32_t(VersionProduitRelease), int32_t(VersionProduitBuild)};
int32_t VersionEcritureBase[4] = {VersionProgrammeBase[0], VersionProgrammeBase[1], VersionProgrammeBase[2],
                                  VersionProgrammeBase[3]};
int32_t DelaiAttenteImportBaseProfesseurMs = 30 * 60 * 1000;
int32_t DelaiVerrouEnregistrementMs = 10 * 1000;
bool (*ProcedureLienAmontPerdu)() = nullptr;
bool (*ProcedureLecteurAmovible)(const std::string& aFichier) = [](const std::string& aFichier) {
  return EstSurLecteurAmovible(aFichier);
};
int64_t (*ProcedureEspaceLibre)(const std::string& aDossier) = nullptr;
std::string (*ProcedureCompacterFichier)(std::string& aZip, const std::string& aSource) = nullptr;

namespace FichierBase_detail {
namespace fs = std::filesystem;

constexpr int32_t NumeroPeriodes = 30, NumeroSequencesAbsence = 53, NumeroInfosProfesseur = 6;

// Little-endian writer into a growing buffer.
struct TTampon {
  std::vector<uint8_t> O;
  void Octet(uint8_t v) { O.push_back(v); }
  void Mot(uint16_t v) {
    O.push_back(static_cast<uint8_t>(v));
    O.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Long(uint32_t v) {
    for (int k = 0; k < 4; ++k) O.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  void Date(TDateTime d) {
    uint8_t b[8];
    std::memcpy(b, &d, 8);
    O.insert(O.end(), b, b + 8);
  }
  void Octets(const uint8_t* p, size_t n) { O.insert(O.end(), p, p + n); }
  void Zeros(size_t n) { O.insert(O.end(), n, 0); }
  template <size_t N>
  void Texte(const ShortString<N>& s) {
    uint8_t b[N + 1];
    s.Ecrire(b);
    Octets(b, N + 1);
  }
};

// Little-endian reader with bounds: a short read marks the reader failed.
struct TLecteur {
  const uint8_t* P;
  size_t N;
  size_t I = 0;
  bool Ok = true;
  const uint8_t* Prendre(size_t n) {
    if (!Ok || n > N - I) {
      Ok = false;
      static const uint8_t lZeros[1024] = {};
      return lZeros;
    }
    const uint8_t* r = P + I;
    I += n;
    return r;
  }
  uint8_t Octet() { return *Prendre(1); }
  uint16_t Mot() {
    const uint8_t* p = Prendre(2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  uint32_t Long() {
    const uint8_t* p = Prendre(4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  TDateTime Date() {
    TDateTime d;
    std::memcpy(&d, Prendre(8), 8);
    return d;
  }
  template <size_t N>
  void Texte(ShortString<N>& s) {
    s.Lire(Prendre(N + 1));
  }
  template <size_t N>
  void Bloc(std::array<uint8_t, N>& a) {
    std::memcpy(a.data(), Prendre(N), N);
  }
};

bool EstTableSansSousEnsemble(int32_t aNumero) {
  return aNumero == NumeroPeriodes || aNumero == NumeroSequencesAbsence;
}

const TypeLongSet* EnsembleDe(int32_t aNumero) {
  if (!EnsemblesParTable || aNumero < 0 || aNumero >= NombreNumerosTables) return nullptr;
  const int16_t lSlot = SlotSousEnsembleDeTable[aNumero];
  if (lSlot < 0) return nullptr;
  return &EnsemblesParTable->Ensembles[static_cast<size_t>(lSlot)];
}

// Records a table's section holds in the file being written.
uint32_t NombreDansFichier(int32_t aNumero) {
  TUniteTable* u = UniteDeNumero(aNumero);
  if (!u || !u->Existe()) return 0;
  if (!ModeFichierProfesseur || EstTableSansSousEnsemble(aNumero)) return u->Nombre();
  if (aNumero == NumeroInfosProfesseur) return 0;
  const TypeLongSet* s = EnsembleDe(aNumero);
  return s ? static_cast<uint32_t>(std::max(s->Nombre, 0)) : 0;
}

// Distinct assessments of the services of teacher aProfesseur (record number); walks
// the teacher's own services only, and changes nothing.
uint32_t DevoirsDeProfesseur(uint32_t aProfesseur);

void EcrireLibelles(TTampon& t, const std::vector<TypeEntreeGrilleHoraire>& aLibelles, int32_t aNombre) {
  uint8_t b[TypeEntreeGrilleHoraire::TailleImage];
  for (int32_t i = 0; i < aNombre; ++i) {
    if (static_cast<size_t>(i) < aLibelles.size())
      aLibelles[static_cast<size_t>(i)].Ecrire(b);
    else
      std::memset(b, 0, sizeof b);
    t.Octets(b, sizeof b);
  }
}

int32_t PlacesParJourFichier() { return std::clamp(Parametres().PlacesParJour, 0, 144); }

void Message(const std::string& aTexte, const std::string& aTitre, uint8_t aGenre) {
  MessageKal(true, aTexte, aTitre, aGenre, bmkOui);
}

std::string ExtensionRemplacee(const std::string& aFichier, const std::string& aExtension) {
  fs::path p(aFichier);
  p.replace_extension(aExtension);
  return p.string();
}

int64_t TailleFichier(const std::string& aNom) {
  struct stat st {};
  return ::stat(aNom.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool Existe(const std::string& aNom) { return ::access(aNom.c_str(), F_OK) == 0; }

// aNom + aSuite in aDossier, aNom cut (never inside a UTF-8 character) so that the
// name fits the folder's limit: a 255-byte base name has no room for ".ZEL.bak".
std::string NomQuiTient(const fs::path& aDossier, std::string aNom, const std::string& aSuite) {
  long lMax = ::pathconf(aDossier.empty() ? "." : aDossier.c_str(), _PC_NAME_MAX);
  if (lMax <= 0) lMax = 255;
  const size_t lLimite = static_cast<size_t>(lMax);
  if (aNom.size() + aSuite.size() > lLimite && aSuite.size() < lLimite) {
    size_t n = lLimite - aSuite.size();
    while (n > 0 && (static_cast<uint8_t>(aNom[n]) & 0xC0) == 0x80) --n;
    aNom.resize(n);
  }
  return (aDossier / (aNom + aSuite)).string();
}

// Gives aFichier the mode, and the group where we may, of the file it replaces.
void ReprendreDroits(const std::string& aFichier, const struct stat& aAncien) {
  if (::chown(aFichier.c_str(), static_cast<uid_t>(-1), aAncien.st_gid) != 0) {
    // Not one of our groups: the file keeps ours.
  }
  ::chmod(aFichier.c_str(), aAncien.st_mode & 07777);
}

// Why a folder of the save in progress could not be synced (the first one); told
// once the save is done, since its file is in place by then.
std::string EchecSynchronisation;

// A rename is durable only once its folder is synced.
void SynchroniserDossier(const std::string& aFichier) {
  if (!SynchroniserDossierDe(aFichier) && EchecSynchronisation.empty()) EchecSynchronisation = std::strerror(errno);
}

// Tells, at the end of a save that succeeded, that a folder could not be synced.
struct TSignalementSynchronisation {
  const std::string& Fichier;
  explicit TSignalementSynchronisation(const std::string& aFichier) : Fichier(aFichier) {
    EchecSynchronisation.clear();
  }
  ~TSignalementSynchronisation() {
    if (EchecSynchronisation.empty() || EchecEcritureBase || AnnulationEcritureBase) return;
    try {
      Message(Format(TraduireCle("ZelFichierEcritureNonGarantie"), {Fichier, EchecSynchronisation}), "",
              gmkInformation);
    } catch (...) {  // a box that cannot show must not end the program
    }
  }
};

// A save made without its lock (a file system that keeps none) is told once done:
// another saver of the same file would not have been seen.
struct TSignalementSansVerrou {
  const std::string& Fichier;
  const bool Actif;
  TSignalementSansVerrou(const std::string& aFichier, bool aActif) : Fichier(aFichier), Actif(aActif) {}
  ~TSignalementSansVerrou() {
    if (!Actif || EchecEcritureBase || AnnulationEcritureBase) return;
    try {
      Message(Format(TraduireCle("ZelFichierEnregistreSansVerrou"), {Fichier}), "", gmkInformation);
    } catch (...) {  // a box that cannot show must not end the program
    }
  }
};

// Renames aSource over aDestination (with the mode of the file it replaces when
// aReprendreDroits) and syncs the folder.
bool MettreEnPlace(const std::string& aSource, const std::string& aDestination, bool aReprendreDroits = true) {
  struct stat st {};
  if (aReprendreDroits && ::stat(aDestination.c_str(), &st) == 0) ReprendreDroits(aSource, st);
  if (::rename(aSource.c_str(), aDestination.c_str()) != 0) return false;
  SynchroniserDossier(aDestination);
  return true;
}

bool LienAmontPerduParDefaut() {
  TKoClient* c = ClientLien();
  return !c || !c->GetCommunicationTcp() || !c->GetCommunicationTcp()->Connecte();
}

bool FinImportBaseProfesseur = false;

int64_t EspaceLibre(const std::string& aDossier) {
  if (ProcedureEspaceLibre) return ProcedureEspaceLibre(aDossier);
  struct statvfs st {};
  if (::statvfs(aDossier.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

// Gives aFichier aMode and group aGroupe, never wider: a group we cannot give loses the group's rights.
void DonnerDroitsAuPlus(const std::string& aFichier, mode_t aMode, gid_t aGroupe) {
  struct stat st {};
  if (::stat(aFichier.c_str(), &st) == 0 && st.st_gid != aGroupe &&
      ::chown(aFichier.c_str(), static_cast<uid_t>(-1), aGroupe) != 0)
    aMode &= ~static_cast<mode_t>(070);
  ::chmod(aFichier.c_str(), aMode & 0777);
}

// The mode and group a copy takes in place of the source's or the replaced file's.
struct TDroitsFichier {
  mode_t Mode;
  gid_t Groupe;
};

// Copies aSource to aDestination through a temporary name beside it, checked
// (size aAttendu, or the source's size when negative) and synced before it
// replaces aDestination. A backup keeps its source's mode, a new file
// (aNouveau) takes the mode of the one it replaces, unless aDroits gives them.
bool CopierVerifie(const std::string& aSource, const std::string& aDestination, int64_t aAttendu = -1,
                   bool aNouveau = false, const TDroitsFichier* aDroits = nullptr) {
  const fs::path lDestination(aDestination);
  const std::string lProvisoire = NomQuiTient(lDestination.parent_path(), lDestination.filename().string(), ".$$$");
  std::error_code ec;
  fs::remove(lProvisoire, ec);
  if (!fs::copy_file(aSource, lProvisoire, ec) || ec) {
    fs::remove(lProvisoire, ec);
    return false;
  }
  bool lSynchronise = false;
  if (const int fd = ::open(lProvisoire.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
    lSynchronise = ::fsync(fd) == 0;
    lSynchronise = ::close(fd) == 0 && lSynchronise;
  }
  const int64_t lAttendu = aAttendu >= 0 ? aAttendu : TailleFichier(aSource);
  if (aDroits) DonnerDroitsAuPlus(lProvisoire, aDroits->Mode, aDroits->Groupe);
  if (!lSynchronise || TailleFichier(lProvisoire) != lAttendu ||
      !MettreEnPlace(lProvisoire, aDestination, aNouveau && !aDroits)) {
    fs::remove(lProvisoire, ec);
    return false;
  }
  return true;
}
}  // namespace FichierBase_detail

std::string DossierTravailBase() {
  namespace fs = std::filesystem;
  const char* lDonnees = std::getenv("VESTRAL_DATA_DIR");
  for (const std::string& d :
       {std::string(lDonnees ? lDonnees : ""), RepertoireApplication(), fs::temp_directory_path().string()}) {
    if (d.empty()) continue;
    const std::string lSonde = (fs::path(d) / "Semaphore.$$$").string();
    FILE* f = std::fopen(lSonde.c_str(), "ab");
    if (!f) continue;
    std::fclose(f);
    return d;
  }
  return fs::temp_directory_path().string();
}

TDateTime MaintenantFichierBase() { return HorlogeFichierBase ? HorlogeFichierBase() : Now(); }

int32_t TailleEstimeeBase() {
  using namespace FichierBase_detail;
  const int32_t P = PlacesParJourFichier();
  int64_t lTaille = (ModeFichierProfesseur ? TailleFixeFichierProfesseur : TailleFixeFichierBase) + 48 * (P + 1);
  if (!ModeFichierProfesseur) lTaille += TailleLogo();
  for (const TypeSectionBase& s : SectionsBase) {
    TUniteTable* u = UniteDeNumero(s.NumeroTable);
    if (u) lTaille += u->TailleSection(NombreDansFichier(s.NumeroTable));
  }
  return static_cast<int32_t>(lTaille);
}

namespace FichierBase_detail {
uint32_t DevoirsDeProfesseur(uint32_t aProfesseur) {
  if (!UniteProfesseur.Existe() || aProfesseur == 0) return 0;
  UniteProfesseur.EmpilerPosition();
  const uint32_t n = UniteProfesseur.AllerA(aProfesseur) ? NombreDevoirsDeProfesseur() : 0;
  UniteProfesseur.DepilerPosition();
  return n;
}

void EcrireBlocVersion(TTampon& t, bool aPourFlux) {
  uint16_t w[32] = {};
  w[0] = 8;
  w[1] = 0;
  w[2] = ModeFichierProfesseur ? 0 : 1;
  w[3] = ModeFichierProfesseur ? 16 : 4;
  if (ModeFichierProfesseur) {
    w[4] = static_cast<uint16_t>(UniteProfesseur.Ident());
  } else if (ProfesseurConnecte == 1 && !aPourFlux) {
    int32_t lLien = 1;
    ConvertirLienEnIdentifiant(lLien, UniteProfesseur.Handle());
    w[4] = static_cast<uint16_t>(lLien);
  }
  w[5] = NumerosBase[static_cast<size_t>(SlotBaseCourant())];
  w[6] = GenreCorvixParDefaut;
  w[7] = static_cast<uint16_t>(EcartCorvixHaut);
  w[8] = static_cast<uint16_t>(EcartCorvixBas);
  w[10] = NomFichierDos;
  w[11] = OptionPublipostage;
  w[14] = OptionCompressionFichierDeNotes;
  w[15] = AfficherMoyenneGenerale;
  w[16] = ImpMoyenneGenerale;
  w[17] = DJBruteBulletin;
  w[19] = GeleParametreGrille;
  w[20] = static_cast<uint16_t>(PremierJourDeLaSemaine);
  w[21] = (!ModeFichierProfesseur && ProfesseurConnecte > 1) ? 1 : 0;
  w[22] = ReglementAbsenceAuto;
  if (aPourFlux) {
    w[9] = OptionDrapeauInfosUtilisateur;
    w[21] = ProfesseurSuivantFichierBase ? 1 : 0;  // as the last file save left it
    w[23] = AfficherResultatRegroupement;
  }
  w[24] = ArrondiGeneralBrevet;
  w[25] = GenreNotationParDefaut;
  if (ModeFichierProfesseur)
    w[26] = static_cast<uint16_t>(
        DevoirsDeProfesseur(UniteProfesseur.Enregistrement() ? XiNumeroCourant(UniteProfesseur.Handle()) : 0));
  else if (ProfesseurConnecte > 1 && !aPourFlux)
    w[26] = static_cast<uint16_t>(DevoirsDeProfesseur(static_cast<uint32_t>(ProfesseurConnecte)));
  w[27] = ActiviteFiliere;
  w[31] = 1;
  for (uint16_t v : w) t.Mot(v);
}
}  // namespace FichierBase_detail

namespace FichierBase_detail {
// The header of the base file, or (aFlux) the content of the upload stream's
// header block: no marker, every coded password as its 16 characters, no
// record counts, the automatic import and the backup and archive records
// before the counters.
void EcrireEnteteCommun(TStream& aFlux, bool aPourFlux) {
  TypeParametresBase& p = Parametres();
  const int32_t P = PlacesParJourFichier();
  TTampon t;
  if (!aPourFlux) {
    t.Mot(0xFFFF);
    t.Mot(8);
  }
  EcrireBlocVersion(t, aPourFlux);
  t.Texte(p.NomBase);
  t.Zeros(16);
  t.Date(p.PremiereDate);
  t.Date(p.DateNotationDebut);
  t.Date(p.DateNotationFin);
  for (TDateTime d : p.TableauDate) t.Date(d);
  t.Octets(p.DemiJourneesOuvertes.data(), 14);
  t.Texte(p.NomEtablissement);
  t.Texte(p.NomInfosEtablissement);
  t.Texte(p.AdresseEtablissement);
  t.Texte(p.CPEtablissement);
  t.Texte(p.VilleEtablissement);
  t.Texte(p.AcademieEtablissement);
  t.Texte(p.DepartementEtablissement);
  t.Texte(p.TelSecretariat);
  t.Texte(p.TelScolarite);
  t.Texte(p.FaxEtablissement);
  t.Texte(p.NumeroEtablissement);
  t.Texte(p.EmailEtablissement);
  t.Texte(p.AdresseHttpEtablissement);
  for (int32_t v : p.ChoixParNotation) t.Long(static_cast<uint32_t>(v));
  t.Octets(p.JoursOuvres.data(), 7);
  for (int32_t v : {p.MinutesParPlace, p.PlacesParHeure, p.HeuresParJour, p.PlacesParJour, p.JoursParSemaine,
                    p.PlacesParSemaine, p.PlacesParSemaineComplete, p.PlaceDemiJournee})
    t.Long(static_cast<uint32_t>(v));
  t.Octets(p.AlternanceSemaines.data(), 52);
  EcrireLibelles(t, p.LibellesHeuresDebut, P + 1);
  EcrireLibelles(t, p.LibellesHeuresFin, P + 1);
  t.Octets(p.InfosLogo.data(), TailleInfosLogo);
  // Access records: the file keeps 15 characters of each coded password, the stream all 16.
  for (size_t r = 0; r < 2; ++r) {
    t.Octets(p.EnregistrementAcces.data() + 44 * r + (aPourFlux ? 1 : 0), 16);
    t.Octets(p.EnregistrementAcces.data() + 44 * r + 20, 24);
  }
  t.Texte(p.AnneeScolaire);
  uint8_t lEtat[24] = {};
  lEtat[3] = ModeAcces;
  t.Octets(lEtat, 24);
  t.Octet(BrevetMoyenne);
  t.Octet(BrevetApp);
  t.Octets(p.Reserve2.data(), 16);
  t.Octets(ParamServiceParDefaut.data(), 9);
  t.Octets(ParamImpBulletin.data(), 19);
  t.Date(p.DateFinSuspensionImport);
  for (const TypeCreneauSuspension& c : p.CreneauxSuspensionImport) {
    t.Octet(c.Actif);
    t.Zeros(7);
    t.Date(c.De);
    t.Date(c.A);
  }
  t.Date(p.DateReservee);
  p.DatesSauvegarde[0] = MaintenantFichierBase();
  t.Date(ModeFichierProfesseur ? p.DatesSauvegarde[1] : p.DatesSauvegarde[0]);
  t.Date(p.DatesSauvegarde[1]);
  for (uint32_t v : {p.LettreTypeAbsenceDeMotifInconnu, p.LettreTypeRetardDeMotifInconnu,
                     p.SMSTypeAbsenceDeMotifInconnu, p.SMSTypeRetardDeMotifInconnu})
    t.Long(v);
  t.Octets(p.Reserve3.data(), 7);
  t.Octets(ParametreReleve.data(), 6);
  t.Long(static_cast<uint32_t>(DureeRetardDefaut));
  if (aPourFlux) {
    t.Octets(ParamImportAutoKal.data(), ParamImportAutoKal.size());
    aFlux.WriteBuffer(t.O.data(), static_cast<int32_t>(t.O.size()));
    EcrireParametresSauvegarde(aFlux);
  } else {
    aFlux.WriteBuffer(t.O.data(), static_cast<int32_t>(t.O.size()));
    TypeBlocCompteurs& lNombres = NombresArticles[static_cast<size_t>(SlotBaseCourant())];
    lNombres.fill(0);
    for (int32_t n = 0; n < NombreNumerosTables; ++n)
      lNombres[static_cast<size_t>(n)] = static_cast<int32_t>(NombreDansFichier(n));
    EcrireCompteurs(aFlux, lNombres);
  }
  EcrireCompteurs(aFlux, CompteursArticles[static_cast<size_t>(SlotBaseCourant())]);
  EcrireCompteurs(aFlux, CompteursArticles[static_cast<size_t>(SlotBaseCourant())]);
  EcrireLogo(aFlux);
  TTampon f;
  f.Mot(ActiviteEntreprise ? 1 : 0);
  f.Mot(ActiviteENT ? 1 : 0);
  f.Zeros(60);
  aFlux.WriteBuffer(f.O.data(), static_cast<int32_t>(f.O.size()));
}

}  // namespace FichierBase_detail

void EcrireEnteteBase(TStream& aFlux) { FichierBase_detail::EcrireEnteteCommun(aFlux, false); }

void EcrireEnteteFluxBase(TStream& aFlux) {
  const bool lModeProfesseur = ModeFichierProfesseur;
  ModeFichierProfesseur = false;
  try {
    FichierBase_detail::EcrireEnteteCommun(aFlux, true);
  } catch (...) {
    ModeFichierProfesseur = lModeProfesseur;
    throw;
  }
  ModeFichierProfesseur = lModeProfesseur;
  for (int k = 0; k < 4; ++k) VersionEcritureBase[k] = VersionProgrammeBase[k];
}

void EcrireFichierBase(TStream& aFlux) {
  using namespace FichierBase_detail;
  EchecEcritureBase = false;
  EmpilerPositionsTables();
  try {
    EcrireEnteteBase(aFlux);
    for (const TypeSectionBase& s : SectionsBase) {
      TUniteTable* u = UniteDeNumero(s.NumeroTable);
      if (!u) continue;  // no unit: count 0, empty section
      if (!ModeFichierProfesseur || EstTableSansSousEnsemble(s.NumeroTable)) {
        u->EcrireTable(aFlux, nullptr);
      } else if (s.NumeroTable != NumeroInfosProfesseur) {
        if (const TypeLongSet* e = EnsembleDe(s.NumeroTable)) u->EcrireTable(aFlux, e);
      }
    }
  } catch (const EWriteError&) {
    EchecEcritureBase = true;
  }
  DepilerPositionsTables();
}

std::string NomTemporaireBase(const std::string& aFichier) {
  using namespace FichierBase_detail;
  const fs::path p(aFichier);
  const std::string lNom = p.stem().string().substr(0, 4);
  return (p.parent_path() / (lNom + "SAV.$$$")).string();
}

std::string NomSauvegardeBase(const std::string& aFichier) {
  using namespace FichierBase_detail;
  const fs::path p(aFichier);
  return NomQuiTient(p.parent_path(), p.stem().string(), NomFichierDos ? ".bak" : ".ZEL.bak");
}

namespace FichierBase_detail {
// The temporary file of a save: its name, and the descriptor that holds it
// created and locked (-1 until it is); it is this save's own only while held.
struct TTemporaire {
  std::string Nom;
  int Descripteur = -1;
  TTemporaire() = default;
  TTemporaire(const TTemporaire&) = delete;
  TTemporaire& operator=(const TTemporaire&) = delete;
  ~TTemporaire() { Fermer(); }
  bool APris() const { return Descripteur >= 0; }
  // Its name still names this save's own open file: on a share whose locks stay with each
  // machine, another machine's save may have taken the name meanwhile.
  bool EncoreLeNotre() const { return APris() && EstLeFichierNomme(Descripteur, Nom); }
  bool Prendre() {
    if (!APris()) Descripteur = CreerTemporaireVerrouille(Nom, 0600);
    return APris();
  }
  void Fermer() {
    if (Descripteur >= 0) ::close(Descripteur);
    Descripteur = -1;
  }
};

// The names a save of aFichier may take for its temporary, in order: the first 4
// characters of its name + "SAV.$$$", then "SAV1.$$$" to "SAV9.$$$" beside it.
std::vector<std::string> NomsTemporaires(const std::string& aFichier) {
  std::vector<std::string> r{NomTemporaireBase(aFichier)};
  const fs::path lDossier = fs::path(r[0]).parent_path();
  for (int j = 1; j <= 9; ++j) r.push_back((lDossier / ("SAV" + std::to_string(j) + ".$$$")).string());
  return r;
}

// The work folders of zipped teacher files ("ZIP" and 6 characters of mkdtemp) that no live save holds.
void SupprimerDossiersZipAbandonnes(const fs::path& aDossier) {
  std::error_code ec;
  std::vector<std::string> lNoms;
  for (fs::directory_iterator it(aDossier.empty() ? fs::path(".") : aDossier, ec), lFin; !ec && it != lFin;
       it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() == 9 && n.compare(0, 3, "ZIP") == 0 &&
        std::all_of(n.begin() + 3, n.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      lNoms.push_back(it->path().string());
  }
  for (const std::string& n : lNoms) SupprimerDossierTemporaireAbandonne(n);
}

// The descriptor that holds a save's work folder locked while the save lives.
struct TDescripteurTenu {
  int Descripteur = -1;
  TDescripteurTenu() = default;
  TDescripteurTenu(const TDescripteurTenu&) = delete;
  TDescripteurTenu& operator=(const TDescripteurTenu&) = delete;
  ~TDescripteurTenu() { Fermer(); }
  void Fermer() {
    if (Descripteur >= 0) ::close(Descripteur);
    Descripteur = -1;
  }
};

// Takes the first free name, created exclusively, after removing those proven
// abandoned (left by a killed save: platform/VerrouEnregistrement); the holder of
// the target's lock also removes the work folders no live save holds. When every
// name is taken, aT names the last one tried and holds nothing (the attempts fail),
// and the names that block the save are returned.
std::vector<std::string> ChoisirTemporaire(const std::string& aFichier, bool aNettoyer, TTemporaire& aT) {
  const std::vector<std::string> lNoms = NomsTemporaires(aFichier);
  // Without the lock (a file system that keeps none) only what is proven abandoned goes.
  for (const std::string& n : lNoms) SupprimerTemporaireAbandonne(n);
  if (aNettoyer) SupprimerDossiersZipAbandonnes(fs::path(lNoms[0]).parent_path());
  for (const std::string& n : lNoms) {
    aT.Nom = n;
    if (aT.Prendre() || errno != EEXIST) return {};
  }
  return lNoms;
}

// One attempt: true when the temporary file holds exactly aAttendu bytes.
bool Tentative(TTemporaire& aT, int64_t aAttendu, bool aSauvegarde, const std::string& aFichier) {
  std::unique_ptr<TStream> lFlux;
  try {
    // The name is taken again only when it could not be at first; the file is ours, emptied.
    if (!aT.Prendre()) throw EFCreateError(aT.Nom);
    if (ProcedureCreerFichierTemporaire) {
      lFlux.reset(ProcedureCreerFichierTemporaire(aT.Nom));
    } else {
      if (::ftruncate(aT.Descripteur, 0) != 0 || ::lseek(aT.Descripteur, 0, SEEK_SET) != 0) throw EFCreateError(aT.Nom);
      lFlux = std::make_unique<THandleStream>(aT.Descripteur);
    }
  } catch (const EFileStreamError&) {
    EchecEcritureBase = true;
    return false;
  }
  for (int k = 0; k < 4; ++k) VersionEcritureBase[k] = VersionProgrammeBase[k];
  if (!ModeFichierProfesseur && !aSauvegarde && ProfesseurConnecte == 0) {
    const std::string lNom = fs::path(aFichier).filename().string();
    Parametres().NomBase = (lNom == "Sans_Nom") ? std::string() : lNom.substr(0, 40);
  }
  // Written in memory first, then in one go: one write per record would cost a system call each.
  auto lEcrire = [&] {
    TMemoryStream lMemoire;
    EcrireFichierBase(lMemoire);
    if (EchecEcritureBase) return;
    try {
      lFlux->WriteBuffer(lMemoire.Memory(), static_cast<int32_t>(lMemoire.Size()));
    } catch (const EWriteError&) {
      EchecEcritureBase = true;
    }
  };
  // A backup save taken while the user works in another program (a timed one), or
  // headless, shows no window.
  if (ModeFichierProfesseur || (aSauvegarde && !Application().Active())) {
    lEcrire();
  } else {
    TBoucleEvenements::Instance();  // the wait window needs the application object
    PatienterPendant(TraduireCle(aSauvegarde ? "ZelFichierSauvegardeBase" : "ZelFichierEcritureBase") + " " + aFichier,
                     lEcrire);
  }
  bool lOk = false;
  try {
    lOk = lFlux->Seek(0, soEnd) == aAttendu;
    if (auto* f = dynamic_cast<TFileStream*>(lFlux.get()))
      lOk = f->Synchroniser() && lOk;
    else if (!ProcedureCreerFichierTemporaire)
      lOk = ::fsync(aT.Descripteur) == 0 && lOk;
  } catch (const Exception&) {
    lOk = false;
  }
  return lOk && !EchecEcritureBase;
}

// What a save could not remove, said once at its end by name: a leftover beside
// the new file may be taken for it.
struct TRestes {
  std::vector<std::string> Noms;
  void Supprimer(const fs::path& aNom, bool aDossier = false) {
    std::error_code ec;
    if (aDossier)
      fs::remove_all(aNom, ec);
    else
      fs::remove(aNom, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) Noms.push_back(aNom.string());
  }
  // This save's temporary, while it is still its own (never another save's under its name).
  void SupprimerTemporaire(TTemporaire& aT) {
    if (aT.EncoreLeNotre()) Supprimer(aT.Nom);
    aT.Fermer();
  }
  void Signaler() {
    if (Noms.empty()) return;
    std::string lTexte = TraduireCle("ZelFichierNonSupprimes");
    for (const std::string& n : Noms) lTexte += "\r" + n;
    MessageKal(true, lTexte, "", 0, bmkOui);
    Noms.clear();
  }
};

// The teacher's earlier files in aDossier (and their zipped copies when aZip), the file
// just written (aGarder, or a link to it) and the lock file of the save (aVerrou)
// excepted. A folder that cannot be listed is told by the pattern: earlier files
// may stay there.
void SupprimerAnciensFichiersProfesseur(const fs::path& aDossier, const std::string& aGarder, bool aZip,
                                        const std::string& aVerrou, TRestes& aRestes) {
  if (MotifFichiersProfesseur.empty()) return;
  const std::string lMotifZip = ExtensionRemplacee(MotifFichiersProfesseur, ".zip");
  auto lCorrespond = [&](const std::string& n) {
    return ::fnmatch(MotifFichiersProfesseur.c_str(), n.c_str(), 0) == 0 ||
           (aZip && ::fnmatch(lMotifZip.c_str(), n.c_str(), 0) == 0);
  };
  auto lGarde = [&](const fs::path& p) {
    std::error_code ec;
    return p.filename() == fs::path(aGarder).filename() || fs::equivalent(p, aGarder, ec) ||
           (!aVerrou.empty() && fs::equivalent(p, aVerrou, ec));
  };
  std::error_code ec;
  std::vector<fs::path> lASupprimer;
  for (fs::directory_iterator it(aDossier, ec), lFin; !ec && it != lFin; it.increment(ec))
    if (lCorrespond(it->path().filename().string()) && !lGarde(it->path())) lASupprimer.push_back(it->path());
  if (ec) aRestes.Noms.push_back((aDossier / MotifFichiersProfesseur).string());
  for (const fs::path& p : lASupprimer) aRestes.Supprimer(p);
}

// Keeps the current file as backup B without ever removing F: a hard link, else a copy.
bool GarderSauvegarde(const std::string& F, const std::string& B) {
  std::error_code ec;
  fs::permissions(B, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ec);
  fs::remove(B, ec);
  if (::link(F.c_str(), B.c_str()) == 0) {
    SynchroniserDossier(B);
    return true;
  }
  return CopierVerifie(F, B);
}

void MessageImpossibleDEcrire(const std::string& aFichier) {
  Message(
      TraduireCle("ZelFichierImpossibleDEcrire") + " " + aFichier + " !\r" + TraduireCle("ZelFichierVeuillezVerifier"),
      "", 0);
}
}  // namespace FichierBase_detail

void EnregistrerBase(std::string& aFichier, bool aSauvegarde) {
  using namespace FichierBase_detail;
  const std::string F = aFichier;        // the name as given: messages, the open-bases entry
  const std::string C = CibleDesLiens(F);  // where the bytes go: a link stays a link
  // Nothing of this save starts while another save of the same file runs, and a
  // file another save put in place while this one waited is not replaced unseen.
  TVerrouEnregistrement lVerrou;
  bool lSansVerrou = false;
  switch (lVerrou.Prendre(C, DelaiVerrouEnregistrementMs)) {
    case TVerrouEnregistrement::TResultat::Pris:
      break;
    case TVerrouEnregistrement::TResultat::SansVerrou:
      lSansVerrou = true;
      break;
    case TVerrouEnregistrement::TResultat::Inaccessible:
      Message(TraduireCle("ZelFichierImpossibleDEcrire") + " " + F + " !\r" +
                  Format(TraduireCle("ZelFichierVerrouInaccessible"), {TVerrouEnregistrement::NomVerrou(C)}),
              "", 0);
      EchecEcritureBase = true;
      AnnulationEcritureBase = false;
      return;
    case TVerrouEnregistrement::TResultat::Occupe:
    case TVerrouEnregistrement::TResultat::Remplace:
      Message(
          TraduireCle("ZelFichierImpossibleDEcrire") + " " + F + " !\r" + TraduireCle("ZelFichierEnregistreParUnAutre"),
          "", 0);
      EchecEcritureBase = true;
      AnnulationEcritureBase = false;
      return;
    case TVerrouEnregistrement::TResultat::Refuse:
      MessageImpossibleDEcrire(TVerrouEnregistrement::NomVerrou(C));
      EchecEcritureBase = true;
      AnnulationEcritureBase = false;
      return;
  }
  const TSignalementSynchronisation lSignalement(aFichier);
  const TSignalementSansVerrou lSignalementVerrou(aFichier, lSansVerrou);
  if (ModeFichierProfesseur) {
    CreerEnsemblesParTable(EnsemblesParTable);
    ConstruireSousEnsembleProfesseur(*EnsemblesParTable);
  }
  if (ProfesseurConnecte == 1) PremierProfesseurFichierBase = true;
  ProfesseurSuivantFichierBase = !ModeFichierProfesseur && ProfesseurConnecte > 1;
  const int64_t E = TailleEstimeeBase();
  Parametres().DatesSauvegarde[1] = MaintenantFichierBase();
  EchecEcritureBase = false;
  AnnulationEcritureBase = false;
  const bool lAmovible = ProcedureLecteurAmovible && ProcedureLecteurAmovible(C);
  bool lCompresser = false;
  int64_t lLibre = 0;
  std::string lDossierTravail;
  TTemporaire lT;
  std::vector<std::string> lBloquants;  // the names every one of which another save holds
  TRestes lRestes;
  auto DossierDe = [](const std::string& aNom) {
    return fs::path(aNom).parent_path().empty() ? fs::path(".") : fs::path(aNom).parent_path();
  };
  // The teacher's earlier files are looked for where the name given points.
  const fs::path lDossierF = DossierDe(F);
  if (lAmovible) {
    lLibre = EspaceLibre(DossierDe(C).string());
    if (ModeFichierProfesseur) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(lDossierF, ec))
        if (!MotifFichiersProfesseur.empty() &&
            ::fnmatch(MotifFichiersProfesseur.c_str(), e.path().filename().string().c_str(), 0) == 0)
          lLibre += std::max<int64_t>(TailleFichier(e.path().string()), 0);
    } else if (Existe(C)) {
      lLibre += TailleFichier(C);
    }
    if (E + 20 > lLibre) {
      // Zipped when the program has the zip layer; refused as too big otherwise.
      if (ModeFichierProfesseur && ProcedureCompacterFichier) {
        MessageKal(true, TraduireCle("ZelOldFichierMessageCompressionDisquette"), "", 3, bmkOui);
        lCompresser = true;
      } else {
        Message(TraduireCle("ZelFichierPasAssezDEspaceLibre"), "", 0);
        EchecEcritureBase = AnnulationEcritureBase = true;
        if (ModeFichierProfesseur) LibererEnsemblesParTable(EnsemblesParTable);
        return;
      }
    }
    lDossierTravail = DossierTravailBase();
    lBloquants = ChoisirTemporaire((fs::path(lDossierTravail) / fs::path(C).filename()).string(), lVerrou.Tenu(), lT);
  } else {
    lBloquants = ChoisirTemporaire(C, lVerrou.Tenu(), lT);
  }
  if (ModeFichierProfesseur && lAmovible) {
    std::string lProfesseur;
    LibelleProfesseur(true, true, lProfesseur);
    while (MessageKal(true,
                      TraduireCle("ZelFichierIntroduireDisquette") + " " + lProfesseur + " " +
                          TraduireCle("ZelOldFichierGenererFichierDeNotes"),
                      "", 1, bmkOui | bmkAnnuler) == bmkAnnuler) {
      if (MessageKal(true, TraduireCle("ZelFichierInterrompreCopieProfs"), "", 1, bmkOui | bmkNon) == bmkOui) {
        AnnulationEcritureBase = true;
        break;
      }
    }
  }

  bool lReussi = false;
  int lTentatives = 0;
  while (!lReussi && !AnnulationEcritureBase && lTentatives < 5) {
    ++lTentatives;
    EchecEcritureBase = false;
    lReussi = Tentative(lT, E, aSauvegarde, F);
  }
  // The end of every road: the temporary removed while still this save's (one put in
  // place or kept is no longer), the lock released, what stayed behind told.
  auto lFin = [&] {
    lRestes.SupprimerTemporaire(lT);
    if (ModeFichierProfesseur) LibererEnsemblesParTable(EnsemblesParTable);
    lVerrou.Liberer();
    lRestes.Signaler();
  };
  // A failure after the attempts: told, and nothing of this save left in the work folder.
  auto lEchouer = [&](const std::string& aFichierNomme, const std::string& aRaison = std::string()) {
    if (aRaison.empty())
      MessageImpossibleDEcrire(aFichierNomme);
    else
      Message(TraduireCle("ZelFichierImpossibleDEcrire") + " " + aFichierNomme + " !\r" + aRaison, "", 0);
    EchecEcritureBase = true;
    lFin();
  };
  // Another save took the temporary's name from this one: said, and nothing of it put in place.
  auto lRefuserRemplace = [&] {
    Message(TraduireCle("ZelFichierImpossibleDEcrire") + " " + F + " !\r" +
                Format(TraduireCle("ZelFichierTemporaireRemplace"), {lT.Nom}),
            "", 0);
    lT.Fermer();  // the file at its name is not ours to remove
    EchecEcritureBase = true;
    lFin();
  };
  if (!lReussi && !AnnulationEcritureBase && !lT.APris() && !lBloquants.empty()) {
    std::string lTexte = TraduireCle("ZelFichierImpossibleDEcrire") + " " + F + " !\r" +
                         Format(TraduireCle("ZelFichierTemporairesOccupes"), {std::to_string(AgeTemporaireAbandonneS / 60)});
    for (const std::string& n : lBloquants) lTexte += "\r" + n;
    Message(lTexte, "", 0);
    EchecEcritureBase = true;
    lFin();
    return;
  }
  if (!lReussi && !AnnulationEcritureBase) {
    Message(TraduireCle("ZelFichierSauvegardeLecteurImpossible") + " " + std::to_string(lTentatives) + " " +
                TraduireCle("ZelFichierTentatives"),
            "", 0);
    EchecEcritureBase = true;
    lFin();
    return;
  }
  if (AnnulationEcritureBase) {
    lFin();
    return;
  }

  if (ModeFichierProfesseur) {
    std::string lCible = C, lSource = lT.Nom, lDossierZip;
    bool lEchec = false, lRemplace = false, lDansDossierZip = false;
    std::string lRaison;  // why the zip could not be made
    TDescripteurTenu lVerrouZip;
    // The zip holds what the plain file holds: it takes the mode and group that one has or
    // would have (a new one is this save's temporary, 0600), never wider.
    TDroitsFichier lDroitsZip{0600, ::getegid()};
    if (struct stat st {}; ::stat(C.c_str(), &st) == 0) lDroitsZip = {static_cast<mode_t>(st.st_mode & 0777), st.st_gid};
    if (lCompresser) {
      // The zip holds the file under its own name: it is made in a folder of its own,
      // since the work folder may be the destination, where that name is taken. The
      // folder is held locked while this save lives: a killed save's is removed by the next.
      const std::string lModeleVide = (fs::path(lT.Nom).parent_path() / "ZIPXXXXXX").string();
      std::string lModele = lModeleVide;
      lVerrouZip.Descripteur = CreerDossierTemporaireVerrouille(lModele);
      if (lVerrouZip.Descripteur >= 0)
        lDossierZip = lModele;
      else if (lModele != lModeleVide)
        lRestes.Supprimer(lModele, true);  // made but not held: removed, or named at the end
      const std::string N = (fs::path(lModele) / fs::path(C).filename()).string();
      std::string Z;
      try {
        lRemplace = !lDossierZip.empty() && !lT.EncoreLeNotre();
        lEchec = lDossierZip.empty() || lRemplace || ::rename(lT.Nom.c_str(), N.c_str()) != 0;
        if (!lEchec) {
          lT.Nom = N;  // still this save's, in its own folder
          lDansDossierZip = true;
          ProcedureCompacterFichier(Z, N);
        }
      } catch (const EZipErreur& e) {
        lEchec = true;
        // libzip writes the archive under its name and 7 more bytes first.
        long lMax = ::pathconf(lDossierZip.c_str(), _PC_NAME_MAX);
        if (lMax <= 0) lMax = 255;
        lRaison = fs::path(ExtensionRemplacee(N, ".zip")).filename().string().size() + 7 > static_cast<size_t>(lMax)
                      ? Format(TraduireCle("ZelFichierNomTropLongPourCompresser"), {std::to_string(lMax)})
                      : Format(TraduireCle("ZelFichierCompressionImpossible"), {e.what()});
      }
      if (!lEchec) lEchec = Z.empty() || TailleFichier(Z) < 0;
      if (!lEchec && TailleFichier(Z) + 20 > lLibre) {
        Message(TraduireCle("ZelFichierPasAssezDEspaceLibre"), "", 0);
        lEchec = true;
      }
      if (!lEchec) {
        lSource = Z;
        lCible = ExtensionRemplacee(C, ".zip");
        DonnerDroitsAuPlus(Z, lDroitsZip.Mode, lDroitsZip.Groupe);  // the copy starts with them
      }
    }
    // The new file first, checked; the older files of the teacher only once it is in place.
    if (!lEchec && !lCompresser && !lT.EncoreLeNotre()) lEchec = lRemplace = true;
    if (!lEchec && !lCompresser && !lAmovible) OterMarqueTemporaire(lT.Descripteur);
    if (!lEchec)
      lEchec = lAmovible ? !CopierVerifie(lSource, lCible, -1, true, lCompresser ? &lDroitsZip : nullptr)
                         : ((!lCompresser && TailleFichier(lSource) != E) || !MettreEnPlace(lSource, lCible));
    if (!lEchec && !lAmovible) lT.Fermer();  // renamed into place: no longer a temporary
    if (!lDossierZip.empty()) {
      // The temporary moved there is closed first: some file systems (FUSE) keep a removed open
      // file under another name, and its folder would stay.
      if (lDansDossierZip) lT.Fermer();
      lRestes.Supprimer(lDossierZip, true);  // with the temporary moved there and the zip
    }
    lVerrouZip.Fermer();
    if (lRemplace) {
      lRefuserRemplace();
      return;
    }
    if (lEchec) {
      lEchouer(F, lRaison);
      return;
    }
    lRestes.SupprimerTemporaire(lT);
    // The plain file the zip replaces goes by its name, even from a folder that cannot be listed.
    std::error_code ec;
    if (lCompresser && !fs::equivalent(C, lCible, ec)) lRestes.Supprimer(C);
    SupprimerAnciensFichiersProfesseur(lDossierF, lCible, lCompresser,
                                       lVerrou.Tenu() ? TVerrouEnregistrement::NomVerrou(C) : std::string(), lRestes);
    if (lCompresser) aFichier = lCible;
    lFin();
    return;
  }
  const std::string lExtensionSauvegarde = NomFichierDos ? ".bak" : ".ZEL.bak";
  if (lAmovible) {
    // Every copy checked before its source goes; C is replaced only by a whole copy,
    // and only once the previous one is kept.
    if (Existe(C)) {
      const std::string B = NomQuiTient(lDossierTravail, fs::path(C).stem().string(), lExtensionSauvegarde);
      if (!CopierVerifie(C, B)) {
        lEchouer(B);
        return;
      }
    }
    if (!lT.EncoreLeNotre()) {
      lRefuserRemplace();
      return;
    }
    if (!CopierVerifie(lT.Nom, C, E, true)) {
      lEchouer(F);
      return;
    }
    lRestes.SupprimerTemporaire(lT);
    if (!aSauvegarde && GestionnaireBases) {
      GestionnaireBases->ListeDocumentsAffecterModifie(BaseCourante, false);
      GestionnaireBases->DocumentAffecterModifie(false);
    }
    lFin();
    return;
  }
  if (!aSauvegarde && Existe(C)) {
    const std::string B = NomSauvegardeBase(C);
    if (!GarderSauvegarde(C, B)) {
      lEchouer(B);
      return;
    }
  }
  if (!lT.EncoreLeNotre()) {
    lRefuserRemplace();
    return;
  }
  OterMarqueTemporaire(lT.Descripteur);  // the file itself from now on
  // rename(2) replaces C atomically: C is never missing, and stays as it was on failure.
  const bool lEnPlace = TailleFichier(lT.Nom) == E && MettreEnPlace(lT.Nom, C);
  if (lEnPlace && !EstLeFichierNomme(lT.Descripteur, C)) {
    // Taken between the check and the rename: what went in place is another save's.
    lRefuserRemplace();
    return;
  }
  // Put in place, or kept as the only copy of this save's file: no longer a temporary to remove.
  lT.Fermer();
  if (!lEnPlace) {
    Message(TraduireCle("ZelFichierSauvegardeIncorrecte"), "ERREUR", 0);
    EchecEcritureBase = true;
    lFin();
    return;
  }
  if (!aSauvegarde && GestionnaireBases) {
    GestionnaireBases->ListeDocumentsAffecterModifie(BaseCourante, false);
    GestionnaireBases->DocumentAffecterModifie(false);
  }
  lFin();
}

namespace FichierBase_detail {
struct TSectionLue {
  TUniteTable* Unite;
  const uint8_t* Images;
  uint32_t Nombre;
  uint32_t Taille;
  std::vector<uint32_t> Numeros;  // record numbers given to the images
};

bool ARefuser(std::string& aErreur, const char* aTexte) {
  aErreur = aTexte;
  return false;
}

// Inserts the images of one section (links resolved against what is already read).
void InsererSection(TSectionLue& s) {
  TUniteTable& u = *s.Unite;
  u.CreerTable();
  if (!u.Existe()) return;
  const uint32_t lTailleMemoire = u.Description().TailleMemoire;
  const uint32_t lTailleImage = u.Description().TailleImage;
  std::vector<uint8_t> lImage(std::max(lTailleImage, s.Taille), 0), lEnr(lTailleMemoire);
  s.Numeros.assign(s.Nombre, 0);
  const bool lIndexUnique = std::any_of(u.Description().Index.begin(), u.Description().Index.end(),
                                        [](const TypeIndexTable& i) { return i.Unique; });
  for (uint32_t i = 0; i < s.Nombre; ++i) {
    std::fill(lImage.begin(), lImage.end(), 0);
    std::memcpy(lImage.data(), s.Images + static_cast<size_t>(i) * s.Taille, s.Taille);
    // A zeroed image stands for a record missing from a teacher file.
    const auto lIdent = lImage.begin() + u.OffsetIdentImage();
    if (!u.Description().SansIdent && std::all_of(lIdent, lIdent + 4, [](uint8_t b) { return b == 0; })) continue;
    // Links are resolved in the second pass, once every table is read (a table with a
    // unique index of its own gets them now too, so that its keys stay apart).
    if (!lIndexUnique)
      for (const TypeChampImage& c : u.Description().Champs)
        if ((c.Genre == GenreChampImage::Lien || c.Genre == GenreChampImage::LienDirect) &&
            c.OffsetImage + 4u <= lImage.size())
          std::memset(lImage.data() + c.OffsetImage, 0, 4);
    u.DepuisEnregistrementFichier(lImage.data(), lEnr.data());
    std::memcpy(u.Enregistrement(), lEnr.data(), lTailleMemoire);
    XiInserer(u.Handle());
    if (StatutXi == XI_TROUVE) s.Numeros[i] = XiNumeroCourant(u.Handle());
  }
}

// Second pass: links to tables read later (or to the same table) resolved now.
void ResoudreLiens(TSectionLue& s) {
  TUniteTable& u = *s.Unite;
  if (!u.Existe()) return;
  const bool lAvecLiens =
      std::any_of(u.Description().Champs.begin(), u.Description().Champs.end(), [](const TypeChampImage& c) {
        return c.Genre == GenreChampImage::Lien || c.Genre == GenreChampImage::LienDirect;
      });
  if (!lAvecLiens) return;
  const uint32_t lTailleMemoire = u.Description().TailleMemoire;
  std::vector<uint8_t> lImage(std::max(u.Description().TailleImage, s.Taille), 0), lEnr(lTailleMemoire);
  for (uint32_t i = 0; i < s.Nombre; ++i) {
    if (s.Numeros[i] == 0) continue;
    std::fill(lImage.begin(), lImage.end(), 0);
    std::memcpy(lImage.data(), s.Images + static_cast<size_t>(i) * s.Taille, s.Taille);
    u.DepuisEnregistrementFichier(lImage.data(), lEnr.data());
    if (!u.AllerA(s.Numeros[i])) continue;
    std::memcpy(u.Enregistrement(), lEnr.data(), lTailleMemoire);
    XiModifier(u.Handle());
  }
}

template <size_t N>
void LireLibelles(TLecteur& r, std::vector<TypeEntreeGrilleHoraire>& aLibelles, int32_t aNombre) {
  aLibelles.assign(static_cast<size_t>(aNombre), TypeEntreeGrilleHoraire{});
  for (auto& e : aLibelles) e.Lire(r.Prendre(TypeEntreeGrilleHoraire::TailleImage));
}
}  // namespace FichierBase_detail

bool LireFichierBase(TStream& aFlux, std::string& aErreur) {
  using namespace FichierBase_detail;
  aErreur.clear();
  const int64_t lTaille = aFlux.Size() - aFlux.Position();
  if (lTaille <= 0 || lTaille >= (int64_t(1) << 31)) return ARefuser(aErreur, "fichier vide ou trop grand");
  std::vector<uint8_t> lOctets(static_cast<size_t>(lTaille));
  aFlux.ReadBuffer(lOctets.data(), static_cast<int32_t>(lTaille));
  TLecteur r{lOctets.data(), lOctets.size()};

  if (r.Mot() != 0xFFFF || r.Mot() != 8) return ARefuser(aErreur, "pas un fichier de base");
  uint16_t w[32];
  for (uint16_t& v : w) v = r.Mot();
  const bool lProfesseur = w[2] == 0 && w[3] == 16;
  TypeParametresBase p = Parametres();
  r.Texte(p.NomBase);
  r.Prendre(16);
  p.PremiereDate = r.Date();
  p.DateNotationDebut = r.Date();
  p.DateNotationFin = r.Date();
  for (TDateTime& d : p.TableauDate) d = r.Date();
  r.Bloc(p.DemiJourneesOuvertes);
  r.Texte(p.NomEtablissement);
  r.Texte(p.NomInfosEtablissement);
  r.Texte(p.AdresseEtablissement);
  r.Texte(p.CPEtablissement);
  r.Texte(p.VilleEtablissement);
  r.Texte(p.AcademieEtablissement);
  r.Texte(p.DepartementEtablissement);
  r.Texte(p.TelSecretariat);
  r.Texte(p.TelScolarite);
  r.Texte(p.FaxEtablissement);
  r.Texte(p.NumeroEtablissement);
  r.Texte(p.EmailEtablissement);
  r.Texte(p.AdresseHttpEtablissement);
  for (int32_t& v : p.ChoixParNotation) v = static_cast<int32_t>(r.Long());
  r.Bloc(p.JoursOuvres);
  for (int32_t* v : {&p.MinutesParPlace, &p.PlacesParHeure, &p.HeuresParJour, &p.PlacesParJour, &p.JoursParSemaine,
                     &p.PlacesParSemaine, &p.PlacesParSemaineComplete, &p.PlaceDemiJournee})
    *v = static_cast<int32_t>(r.Long());
  if (!r.Ok) return ARefuser(aErreur, "en-tete tronque");
  if (p.PlacesParJour < 1 || p.PlacesParJour > 144 || p.PlacesParHeure < 1 || p.MinutesParPlace < 1)
    return ARefuser(aErreur, "dimensions de grille invalides");
  r.Bloc(p.AlternanceSemaines);
  LireLibelles<0>(r, p.LibellesHeuresDebut, p.PlacesParJour + 1);
  LireLibelles<0>(r, p.LibellesHeuresFin, p.PlacesParJour + 1);
  r.Bloc(p.InfosLogo);
  for (size_t k = 0; k < 2; ++k) {
    std::memcpy(p.EnregistrementAcces.data() + 44 * k, r.Prendre(16), 16);
    std::memcpy(p.EnregistrementAcces.data() + 44 * k + 20, r.Prendre(24), 24);
  }
  r.Texte(p.AnneeScolaire);
  const uint8_t lModeAcces = r.Prendre(24)[3];
  const uint8_t lBrevetMoyenne = r.Octet(), lBrevetApp = r.Octet();
  r.Bloc(p.Reserve2);
  std::array<uint8_t, 9> lParamService{};
  std::array<uint8_t, 19> lParamImp{};
  r.Bloc(lParamService);
  r.Bloc(lParamImp);
  p.DateFinSuspensionImport = r.Date();
  for (TypeCreneauSuspension& c : p.CreneauxSuspensionImport) {
    c.Actif = r.Octet();
    r.Prendre(7);
    c.De = r.Date();
    c.A = r.Date();
  }
  p.DateReservee = r.Date();
  p.DatesSauvegarde[0] = r.Date();
  p.DatesSauvegarde[1] = r.Date();
  p.LettreTypeAbsenceDeMotifInconnu = r.Long();
  p.LettreTypeRetardDeMotifInconnu = r.Long();
  p.SMSTypeAbsenceDeMotifInconnu = r.Long();
  p.SMSTypeRetardDeMotifInconnu = r.Long();
  r.Bloc(p.Reserve3);
  std::array<uint8_t, 6> lReleve{};
  r.Bloc(lReleve);
  const int32_t lDureeRetard = static_cast<int32_t>(r.Long());
  const size_t lEntrees = lProfesseur ? 146 : 148;
  TypeBlocCompteurs lNombres{}, lCompteurs{}, lCompteurs2{};
  for (size_t i = 0; i < lEntrees; ++i) lNombres[i] = static_cast<int32_t>(r.Long());
  for (size_t i = 0; i < lEntrees; ++i) lCompteurs[i] = static_cast<int32_t>(r.Long());
  for (size_t i = 0; i < lEntrees; ++i) lCompteurs2[i] = static_cast<int32_t>(r.Long());
  const uint32_t S = r.Long();
  if (!r.Ok || S > r.N - r.I) return ARefuser(aErreur, "en-tete tronque");
  const uint8_t* lLogo = r.Prendre(S);
  const uint16_t lEntreprise = r.Mot(), lENT = r.Mot();
  r.Prendre(60);
  if (!r.Ok) return ARefuser(aErreur, "en-tete tronque");

  std::vector<TSectionLue> lSections;
  for (const TypeSectionBase& s : SectionsBase) {
    const int32_t n = lNombres[static_cast<size_t>(s.NumeroTable)];
    if (n < 0) return ARefuser(aErreur, "nombre d'enregistrements negatif");
    TUniteTable* u = UniteDeNumero(s.NumeroTable);
    const uint32_t lTailleImage = u ? u->TailleImageSection() : s.TailleImage;
    const uint64_t lOctetsSection = uint64_t(static_cast<uint32_t>(n)) * lTailleImage;
    if (lOctetsSection > r.N - r.I) return ARefuser(aErreur, "section tronquee");
    const uint8_t* lImages = r.Prendre(static_cast<size_t>(lOctetsSection));
    if (u) lSections.push_back({u, lImages, static_cast<uint32_t>(n), lTailleImage, {}});
  }
  if (r.I != r.N) return ARefuser(aErreur, "octets apres la derniere section");
  // A record is known by its ident: one gone to zero, or met twice in its table (a
  // flipped bit), makes the file malformed. A wholly zeroed image is a record
  // missing from a listed section.
  for (const TSectionLue& s : lSections) {
    const size_t o = s.Unite->OffsetIdentImage();
    if (s.Unite->Description().SansIdent || o + 4 > s.Taille) continue;
    std::vector<uint32_t> lIdents;
    lIdents.reserve(s.Nombre);
    for (uint32_t i = 0; i < s.Nombre; ++i) {
      const uint8_t* lImage = s.Images + static_cast<size_t>(i) * s.Taille;
      uint32_t lIdent;
      std::memcpy(&lIdent, lImage + o, 4);
      if (lIdent != 0) {
        lIdents.push_back(lIdent);
      } else if (!std::all_of(lImage, lImage + s.Taille, [](uint8_t b) { return b == 0; })) {
        return ARefuser(aErreur, "enregistrement sans identifiant");
      }
    }
    std::sort(lIdents.begin(), lIdents.end());
    if (std::adjacent_find(lIdents.begin(), lIdents.end()) != lIdents.end())
      return ARefuser(aErreur, "identifiant en double");
  }

  // The file is whole: the base takes it.
  Parametres() = p;
  ModeAcces = lModeAcces;
  BrevetMoyenne = lBrevetMoyenne;
  BrevetApp = lBrevetApp;
  ParamServiceParDefaut = lParamService;
  ParamImpBulletin = lParamImp;
  ParametreReleve = lReleve;
  DureeRetardDefaut = lDureeRetard;
  ActiviteEntreprise = lEntreprise ? 1 : 0;
  ActiviteENT = lENT ? 1 : 0;
  GenreCorvixParDefaut = static_cast<uint8_t>(w[6]);
  EcartCorvixHaut = w[7];
  EcartCorvixBas = w[8];
  NomFichierDos = static_cast<uint8_t>(w[10]);
  OptionCompressionFichierDeNotes = static_cast<uint8_t>(w[14]);
  AfficherMoyenneGenerale = static_cast<uint8_t>(w[15]);
  ImpMoyenneGenerale = static_cast<uint8_t>(w[16]);
  DJBruteBulletin = static_cast<uint8_t>(w[17]);
  GeleParametreGrille = static_cast<uint8_t>(w[19]);
  PremierJourDeLaSemaine = w[20];
  ReglementAbsenceAuto = static_cast<uint8_t>(w[22]);
  ArrondiGeneralBrevet = static_cast<uint8_t>(w[24]);
  GenreNotationParDefaut = static_cast<uint8_t>(w[25]);
  ActiviteFiliere = static_cast<uint8_t>(w[27]);
  NumerosBase[static_cast<size_t>(SlotBaseCourant())] = w[5];
  NombresArticles[static_cast<size_t>(SlotBaseCourant())] = lNombres;
  CompteursArticles[static_cast<size_t>(SlotBaseCourant())] = lCompteurs;
  {
    TMemoryStream lFluxLogo;
    if (S) lFluxLogo.WriteBuffer(lLogo, static_cast<int32_t>(S));
    lFluxLogo.SetPosition(0);
    if (!ChangerBitmapLogo(lFluxLogo, true)) EffacerLogo();
  }
  LibererToutesLesTables();
  for (TSectionLue& s : lSections) InsererSection(s);
  for (TSectionLue& s : lSections) ResoudreLiens(s);
  return true;
}

bool ImporterFichierAppreciations(TStream& aFlux, uint32_t aProfesseur, bool aIntegration) {
  if (LienEstHorsModeExclusif()) {
    uint32_t lIdent = 0;
    if (aProfesseur != 0) {
      int32_t lLien = static_cast<int32_t>(aProfesseur);
      ConvertirLienEnIdentifiant(lLien, UniteProfesseur.Handle());
      lIdent = static_cast<uint32_t>(lLien);
    }
    const int64_t lTaille = aFlux.Size();
    if (lTaille < 0 || lTaille > (int64_t(1) << 30)) return false;
    std::vector<uint8_t> lTampon(static_cast<size_t>(lTaille) + 4);
    aFlux.SetPosition(0);
    if (lTaille > 0) aFlux.ReadBuffer(lTampon.data(), static_cast<int32_t>(lTaille));
    std::memcpy(lTampon.data() + lTaille, &lIdent, 4);
    uint8_t lReponse[1] = {1};
    if (LienRequete(CM_IMPORTER_FICHIER_APPRECIATION, aIntegration ? 1 : 0, static_cast<uint32_t>(lTampon.size()),
                    lTampon.data(), true, lReponse, 1) == 0)
      return false;
    return lReponse[0] == 0;
  }
  aFlux.SetPosition(0);
  if (aIntegration) {
    CreerTableCorrespondances();
    IntegrationEnCours = true;
  }
  bool lOk = true;
  DebuterModificationLocale(true, true);
  try {
    uint8_t lEntete[66];
    aFlux.ReadBuffer(lEntete, sizeof lEntete);
    auto Mot = [&](int i) { return static_cast<uint32_t>(lEntete[2 + 2 * i] | lEntete[3 + 2 * i] << 8); };
    VersionFichierAppreciations.Majeure = Mot(0);
    VersionFichierAppreciations.Mineure = Mot(1);
    VersionFichierAppreciations.Release = Mot(2);
    VersionFichierAppreciations.Build = Mot(3);
    LireTableFamilleGenerique(aFlux, Mot(4), aProfesseur, aIntegration);
    LireTableAppreciationGenerique(aFlux, Mot(5), aProfesseur, false);
  } catch (const EReadError&) {
    lOk = false;
  }
  TerminerModificationLocale(nullptr);
  if (aIntegration) {
    LibererTableCorrespondances();
    IntegrationEnCours = false;
  }
  return lOk;
}

bool ExecuterOrdreImportBaseProfesseur(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees) {
  using namespace FichierBase_detail;
  switch (aCode) {
    case CM_IMPORTER_FICHIER_APPRECIATION: {
      if (aTaille < 4 || !aDonnees) return false;
      const auto* d = static_cast<const uint8_t*>(aDonnees);
      uint32_t lIdent;
      std::memcpy(&lIdent, d + aTaille - 4, 4);
      uint32_t lProfesseur = 0;
      if (lIdent != 0) {
        UniteProfesseur.EmpilerPosition();
        if (TrouverProfesseur(lIdent)) lProfesseur = XiNumeroCourant(UniteProfesseur.Handle());
        UniteProfesseur.DepilerPosition();
      }
      TMemoryStream lFlux;
      if (aTaille > 4) lFlux.WriteBuffer(d, static_cast<int32_t>(aTaille - 4));
      // The server's order is applied here, records included; sending it back would loop.
      TRouteLocale lRouteLocale;
      DebuterModificationLocale(true, true);
      const bool r = ImporterFichierAppreciations(lFlux, lProfesseur, aValeur != 0);
      TerminerModificationLocale(nullptr);
      return r;
    }
    case CM_DEBUT_TRAITEMENT_IMPORT_BASE_PROF: {
      FinImportBaseProfesseur = false;
      TBoucleEvenements::Instance();  // the wait window needs the application object
      PatienterPendant("Int\xE9gration d'une base Daskel en cours. Veuillez patienter ...", [] {
        // Ends on the closing order, a lost upstream link or the time-out.
        auto lPerdu = [] { return ProcedureLienAmontPerdu ? ProcedureLienAmontPerdu() : LienAmontPerduParDefaut(); };
        const auto r = TBoucleEvenements::Instance().AttendreQue([] { return FinImportBaseProfesseur; },
                                                                 DelaiAttenteImportBaseProfesseurMs, lPerdu);
        if (r != TBoucleEvenements::TResultatAttente::Condition)
          std::fprintf(stderr, "Fin de l'attente d'integration d'une base de professeur: %s\n",
                       r == TBoucleEvenements::TResultatAttente::Perte ? "lien perdu" : "delai ecoule");
      });
      return true;
    }
    case CM_FIN_TRAITEMENT_IMPORT_BASE_PROF:
      FinImportBaseProfesseur = true;
      TBoucleEvenements::Instance().SignalerChangementEtat();
      return true;
    default:
      return false;
  }
}

namespace FichierBase_detail {
bool Ordre(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille) {
  return ExecuterOrdreImportBaseProfesseur(aCode, aValeur, aTaille, aParametre);
}
constexpr TOrdreServeur OrdresFichierBase[] = {
    {CM_IMPORTER_FICHIER_APPRECIATION, 4, &Ordre},
    {CM_DEBUT_TRAITEMENT_IMPORT_BASE_PROF, 0, &Ordre},
    {CM_FIN_TRAITEMENT_IMPORT_BASE_PROF, 0, &Ordre},
};
}  // namespace FichierBase_detail

void EnregistrerUniteFichierBase() {
  EnregistrerUnite(
      "FichierBase", [] { EnregistrerOrdresServeur(0x07, FichierBase_detail::OrdresFichierBase); },
      [] { LibererEnsemblesParTable(EnsemblesParTable); });
}
