// The base file written and read back, byte for byte, and the save sequence on disk.
#include "base/FichierBase.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/EcnZipAb.h"
#include "base/RegistreTables.h"
#include "base/SousEnsembleProfesseur.h"
#include "base/testsupport/FichierAppreciationsEssai.h"
#include "base/testsupport/FixtureBase.h"
#include "link/OrdresServeur.h"
#include "platform/BoucleEvenements.h"
#include "platform/Exceptions.h"
#include "platform/FichierAtomique.h"
#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/Streams.h"
#include "platform/VerrouEnregistrement.h"
#include "platform/testsupport/PermissionsAppliquees.h"
#include "store/LongSet.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "tables/testsupport/CaptureLien.h"
#include "ui/Patience.h"
#include "ui/VclDialogue.h"

namespace FichierBase_test_detail {
namespace fs = std::filesystem;

uint16_t Mot(const std::string& s, size_t o) { return static_cast<uint16_t>(uint8_t(s[o]) | uint8_t(s[o + 1]) << 8); }
uint32_t Long(const std::string& s, size_t o) {
  uint32_t v;
  std::memcpy(&v, s.data() + o, 4);
  return v;
}

std::string Ecrire() {
  TMemoryStream f;
  EcrireFichierBase(f);
  return f.Texte();
}

std::string LireFichier(const std::string& aNom) {
  std::ifstream f(aNom, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void EcrireFichierTexte(const std::string& aNom, const std::string& aTexte) {
  std::ofstream(aNom, std::ios::binary) << aTexte;
}

std::vector<std::string> NomsDans(const fs::path& aDossier) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(aDossier)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<std::string> MessagesVus;
int CapturerMessage(bool, const std::string& aTexte, const std::string& aTitre, uint8_t, uint8_t, TControl*, int, int,
                    int, bool) {
  MessagesVus.push_back(aTitre + "|" + aTexte);
  return 1;
}

// A stream that refuses every write past a limit (a full disk).
class TFluxPlein : public TMemoryStream {
 public:
  int32_t Write(const void* p, int32_t n) override {
    if (Size() + n > 1000) return 0;
    return TMemoryStream::Write(p, n);
  }
};
TStream* CreerFluxPlein(const std::string&) { return new TFluxPlein; }
TStream* RefuserCreation(const std::string& aNom) { throw EFCreateError(aNom); }

class FichierBase : public ::testing::Test {
 protected:
  fs::path Dossier;
  void SetUp() override {
    TBoucleEvenements::Instance();  // the wait windows need the application
    HorlogeFichierBase = &HorlogeEssai;
    ModeFichierProfesseur = false;
    NomFichierDos = 0;
    MessagesVus.clear();
    CrochetMessageKal = &CapturerMessage;
    Dossier = fs::temp_directory_path() / ("vestral-fb-" + std::to_string(::getpid()));
    fs::remove_all(Dossier);
    fs::create_directories(Dossier);
  }
  void TearDown() override {
    ProcedureCreerFichierTemporaire = nullptr;
    ProcedureVerrouFichier = nullptr;
    CrochetMessageKal = nullptr;
    ModeFichierProfesseur = false;
    ViderBaseEssai();
    std::error_code ec;
    fs::permissions(Dossier, fs::perms::owner_all, ec);
    fs::remove_all(Dossier, ec);
  }
  std::string Chemin(const std::string& n) const { return (Dossier / n).string(); }
};
}  // namespace FichierBase_test_detail
using namespace FichierBase_test_detail;

TEST_F(FichierBase, EmptyBaseHeader) {
  ViderBaseEssai();
  ASSERT_EQ(Parametres().PlacesParJour, 20);
  const std::string f = Ecrire();
  ASSERT_EQ(f.size(), 5272u);
  EXPECT_EQ(TailleEstimeeBase(), 5272);
  EXPECT_EQ(f.substr(0, 4), std::string("\xFF\xFF\x08\x00", 4));
  const uint16_t lMots[] = {8, 0, 1, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Mot(f, 4 + 2 * i), lMots[i]);
  EXPECT_EQ(Mot(f, 4 + 2 * 31), 1);
  EXPECT_EQ(Mot(f, 4 + 2 * 20), PremierJourDeLaSemaine);
  const size_t L = 1520 + 48 * 21;
  EXPECT_EQ(f.substr(L + 1492, 592), f.substr(L + 2084, 592));
  for (size_t i = 0; i < 148; ++i) EXPECT_EQ(Long(f, L + 900 + 4 * i), 0u);
  EXPECT_EQ(Long(f, L + 2676), 0u);  // no logo
  EXPECT_EQ(uint8_t(f[L + 717 + 3]), ModeAcces);
  double d;
  std::memcpy(&d, f.data() + L + 851, 8);
  EXPECT_EQ(d, HorlogeEssai());
}

TEST_F(FichierBase, FixtureWrittenReadBackGivesTheSameRecords) {
  ConstruireBaseEssai(5);
  const std::string f1 = Ecrire();
  ASSERT_FALSE(EchecEcritureBase);
  ASSERT_EQ(static_cast<int64_t>(f1.size()), TailleEstimeeBase());
  // Counts and sections: count x image size, at the counted table numbers.
  const size_t L = 1520 + 48 * 21;
  const uint32_t S = Long(f1, L + 2676);
  EXPECT_GT(S, 0u);
  size_t lPosition = L + 2744 + S;
  for (const TypeSectionBase& s : SectionsBase) {
    TUniteTable* u = UniteDeNumero(s.NumeroTable);
    const uint32_t n = Long(f1, L + 900 + 4 * static_cast<size_t>(s.NumeroTable));
    EXPECT_EQ(n, u ? u->Nombre() : 0u) << s.NumeroTable;
    if (u && s.NumeroTable != 37 && u->TailleImageSection() == s.TailleImage && !u->Description().SansIdent && n > 1) {
      // Ascending idents (services go by their own order; sent letters and
      // sanctions carry their ident at offset 4).
      const size_t lIdent = s.NumeroTable == 55 || s.NumeroTable == 126 ? 4 : 0;
      for (uint32_t i = 1; i < n; ++i)
        EXPECT_LT(Long(f1, lPosition + (i - 1) * s.TailleImage + lIdent),
                  Long(f1, lPosition + i * s.TailleImage + lIdent))
            << s.NumeroTable;
    }
    if (u) lPosition += n * u->TailleImageSection();
  }
  EXPECT_EQ(lPosition, f1.size());

  // The classes' link to the deleted teacher 3 is written as 0.
  TUniteTable* lClasses = UniteDeNumero(8);
  ASSERT_TRUE(lClasses && lClasses->Trouver(2));
  for (const TypeChampImage& c : lClasses->Description().Champs)
    if (c.Genre == GenreChampImage::Lien && c.TableLiee == 7) {
      std::vector<uint8_t> lImage(lClasses->Description().TailleImage);
      lClasses->VersEnregistrementFichier(lClasses->Enregistrement(), lImage.data(), 0, 1);
      EXPECT_EQ(Long(std::string(lImage.begin(), lImage.end()), c.OffsetImage), 0u);
    }

  ViderBaseEssai();
  TMemoryStream m;
  m.WriteBuffer(f1.data(), static_cast<int32_t>(f1.size()));
  m.SetPosition(0);
  std::string lErreur;
  ASSERT_TRUE(LireFichierBase(m, lErreur)) << lErreur;
  const std::string f2 = Ecrire();
  if (f2 != f1) {
    // Name the section of the first difference.
    size_t lEcart = 0;
    while (lEcart < std::min(f1.size(), f2.size()) && f1[lEcart] == f2[lEcart]) ++lEcart;
    int32_t lTable = -1;
    size_t lDebut = L + 2744 + S;
    for (const TypeSectionBase& s : SectionsBase) {
      TUniteTable* u = UniteDeNumero(s.NumeroTable);
      const size_t lFin =
          lDebut + Long(f1, L + 900 + 4 * static_cast<size_t>(s.NumeroTable)) * (u ? u->TailleImageSection() : 0);
      if (lEcart >= lDebut && lEcart < lFin) lTable = s.NumeroTable;
      lDebut = lFin;
    }
    ADD_FAILURE() << "written again after reading, the file differs from byte " << lEcart << " (section of table "
                  << lTable << "; sizes " << f1.size() << " and " << f2.size() << ")";
  }
}

TEST_F(FichierBase, MalformedFilesAreRefusedAndChangeNothing) {
  ConstruireBaseEssai(3);
  const std::string f = Ecrire();
  const uint32_t lProfesseurs = UniteDeNumero(7)->Nombre();
  const size_t L = 1520 + 48 * 21;
  std::string lGrand = f;
  const uint32_t lEnorme = 0x7FFFFFF0;
  std::memcpy(lGrand.data() + L + 900 + 4 * 7, &lEnorme, 4);
  std::string lGrille = f;
  lGrille[1436 + 12] = 0;  // PlacesParJour 0
  lGrille[1436 + 13] = 0;
  for (const std::string& lMauvais : {f.substr(0, 3000), f.substr(0, f.size() - 1), f + "x", lGrand, lGrille,
                                      std::string("\x01\x02", 2) + f.substr(2)}) {
    TMemoryStream m;
    m.WriteBuffer(lMauvais.data(), static_cast<int32_t>(lMauvais.size()));
    m.SetPosition(0);
    std::string lErreur;
    EXPECT_FALSE(LireFichierBase(m, lErreur));
    EXPECT_FALSE(lErreur.empty());
    EXPECT_EQ(UniteDeNumero(7)->Nombre(), lProfesseurs);
  }
}

TEST_F(FichierBase, TeacherFileSizeAndHeader) {
  ConstruireBaseEssai(4);
  // Service 1: a main service of teacher 1 (record 1), its own parent.
  TUniteTable* lServices = UniteDeNumero(37);
  ASSERT_TRUE(lServices && lServices->Trouver(1));
  uint8_t* s = lServices->Enregistrement();
  s[DispositionService::Principal] = 1;
  s[DispositionService::MarqueSuppression] = 0;
  const uint32_t lUn = 1;
  std::memcpy(s + DispositionService::Pere, &lUn, 4);
  std::memcpy(s + DispositionService::Professeur, &lUn, 4);
  std::memset(s + DispositionService::SecondProfesseur, 0, 4);
  XiModifier(lServices->Handle());
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  ModeFichierProfesseur = true;
  std::string F = Chemin("prof1.znp");
  EnregistrerBase(F, false);
  ModeFichierProfesseur = false;
  ASSERT_FALSE(EchecEcritureBase);
  const std::string f = LireFichier(F);
  const size_t L = 1520 + 48 * 21;
  EXPECT_EQ(Mot(f, 8), 0);
  EXPECT_EQ(Mot(f, 10), 16);
  EXPECT_EQ(Mot(f, 12), 1);  // the teacher's ident
  EXPECT_EQ(f.substr(L + 1484, 584), f.substr(L + 2068, 584));
  EXPECT_EQ(Long(f, L + 2652), 0u);  // no logo
  uint64_t lSections = 0;
  for (const TypeSectionBase& s : SectionsBase) {
    if (s.NumeroTable >= 146) continue;
    const uint32_t n = Long(f, L + 900 + 4 * static_cast<size_t>(s.NumeroTable));
    if (TUniteTable* u = UniteDeNumero(s.NumeroTable)) lSections += uint64_t(n) * u->TailleImageSection();
    if (s.NumeroTable == 6) EXPECT_EQ(n, 0u);
    if (s.NumeroTable == 30 && UniteDeNumero(30)) EXPECT_EQ(n, UniteDeNumero(30)->Nombre());
  }
  const uint32_t lProfesseurs = Long(f, L + 900 + 4 * 7);
  EXPECT_GE(lProfesseurs, 1u);
  // The teacher's services and what they reach: their classes and subjects.
  EXPECT_GE(Long(f, L + 900 + 4 * 37), 1u);
  EXPECT_GE(Long(f, L + 900 + 4 * 8), 1u);
  EXPECT_GE(Long(f, L + 900 + 4 * 12), 1u);
  EXPECT_LT(Long(f, L + 900 + 4 * 37), UniteDeNumero(37)->Nombre() + 1);
  EXPECT_EQ(f.size(), 4240 + 48 * 21 + lSections);
  // Read back as a teacher file.
  TMemoryStream m;
  m.WriteBuffer(f.data(), static_cast<int32_t>(f.size()));
  m.SetPosition(0);
  std::string lErreur;
  EXPECT_TRUE(LireFichierBase(m, lErreur)) << lErreur;
  EXPECT_EQ(UniteDeNumero(7)->Nombre(), lProfesseurs);
}

TEST_F(FichierBase, TemporaryAndBackupNames) {
  EXPECT_EQ(NomTemporaireBase("/d/ecole.zvs"), "/d/ecolSAV.$$$");
  EXPECT_EQ(NomTemporaireBase("/d/ab.zvs"), "/d/abSAV.$$$");
  EXPECT_EQ(NomSauvegardeBase("/d/ecole.zvs"), "/d/ecole.ZEL.bak");
  NomFichierDos = 1;
  EXPECT_EQ(NomSauvegardeBase("/d/ecole.zvs"), "/d/ecole.bak");
  NomFichierDos = 0;
}

TEST_F(FichierBase, SaveKeepsABackupAndReplacesAReadOnlyOne) {
  ConstruireBaseEssai(3);
  std::string F = Chemin("ecole.zvs");
  EcrireFichierTexte(F, "ancien");
  EcrireFichierTexte(Chemin("ecole.ZEL.bak"), "plus ancien");
  fs::permissions(Chemin("ecole.ZEL.bak"), fs::perms::owner_read);
  EnregistrerBase(F, false);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(LireFichier(Chemin("ecole.ZEL.bak")), "ancien");
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(F)), TailleEstimeeBase());
  EXPECT_FALSE(fs::exists(Chemin("ecolSAV.$$$")));
  // A backup save makes no backup copy.
  std::string F2 = Chemin("copie.zvs");
  EcrireFichierTexte(F2, "avant");
  EnregistrerBase(F2, true);
  EXPECT_FALSE(fs::exists(Chemin("copie.ZEL.bak")));
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(F2)), TailleEstimeeBase());
}

// The temporary takes the first free name, created exclusively: a name a live save
// holds is never touched, and one that a killed save left (held by nobody) is
// removed by the next save of those names.
TEST_F(FichierBase, TemporaryNamesOfLiveSavesAreKeptAndStaleOnesRemoved) {
  ViderBaseEssai();
  const std::string F = Chemin("ecole.zvs");
  std::vector<std::string> lNoms{"ecolSAV.$$$"};
  for (int j = 1; j <= 9; ++j) lNoms.push_back("SAV" + std::to_string(j) + ".$$$");
  std::vector<int> lTenus;  // the temporaries of live saves of other programs
  for (const std::string& n : lNoms) {
    lTenus.push_back(CreerTemporaireVerrouille(Chemin(n), 0600));
    ASSERT_GE(lTenus.back(), 0) << n;
    ASSERT_EQ(::write(lTenus.back(), "x", 1), 1);
  }
  auto lReste = [&](size_t aPremier, size_t aFin) {
    for (size_t i = aPremier; i < aFin; ++i) EXPECT_EQ(LireFichier(Chemin(lNoms[i])), "x") << lNoms[i];
  };
  // Every name held: no temporary, the save fails aloud and takes nothing of theirs.
  std::string lNom = F;
  EnregistrerBase(lNom, true);
  EXPECT_TRUE(EchecEcritureBase);
  EXPECT_FALSE(fs::exists(F));
  lReste(0, lNoms.size());
  EXPECT_EQ(MessagesVus.size(), 1u);
  // The last one's save was killed: its temporary goes, and the name serves this save.
  ::close(lTenus.back());
  lTenus.pop_back();
  EnregistrerBase(lNom, true);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(fs::file_size(F), 5272u);
  EXPECT_FALSE(fs::exists(Chemin("SAV9.$$$")));
  lReste(0, 9);
  // All of them killed: all removed, the first name taken and renamed.
  for (int fd : lTenus) ::close(fd);
  EnregistrerBase(lNom, true);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(NomsDans(Dossier), std::vector<std::string>{"ecole.zvs"});
  EXPECT_LT(::getxattr(F.c_str(), "user.vestral.createur", nullptr, 0), 0);  // a temporary's record only
}

TEST_F(FichierBase, FiveFailedAttemptsLeaveTheOldFileUntouched) {
  ConstruireBaseEssai(3);
  std::string F = Chemin("ecole.zvs");
  EcrireFichierTexte(F, "ancien");
  for (auto lCreer : {&CreerFluxPlein, &RefuserCreation}) {
    MessagesVus.clear();
    ProcedureCreerFichierTemporaire = lCreer;
    EnregistrerBase(F, false);
    EXPECT_TRUE(EchecEcritureBase);
    EXPECT_EQ(LireFichier(F), "ancien");
    EXPECT_FALSE(fs::exists(Chemin("ecolSAV.$$$")));
    EXPECT_FALSE(fs::exists(Chemin("ecole.ZEL.bak")));
    ASSERT_EQ(MessagesVus.size(), 1u);
    EXPECT_NE(MessagesVus[0].find(" 5 "), std::string::npos) << MessagesVus[0];
  }
}

TEST_F(FichierBase, ReadOnlyFolder) {
  std::string F = Chemin("ecole.zvs");
  EcrireFichierTexte(F, "ancien");
  fs::permissions(Dossier, fs::perms::owner_read | fs::perms::owner_exec);
  TPermissionsAppliquees lPermissions;
  if (::mkdir(Chemin("essai").c_str(), 0700) == 0) {
    ::rmdir(Chemin("essai").c_str());
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  ViderBaseEssai();
  EnregistrerBase(F, false);
  EXPECT_TRUE(EchecEcritureBase);
  EXPECT_EQ(LireFichier(F), "ancien");
}

TEST_F(FichierBase, ZipCopyHasOneDeflatedEntryNamedByTheBareFileName) {
  const std::string S = Chemin("prof 1.znp");
  EcrireFichierTexte(S, std::string(20000, 'a'));
  EcrireFichierTexte(Chemin("prof 1.zip"), "ancien");
  std::string Z;
  // The writer's progress notices step the form's bar while it works; the form goes with it.
  std::vector<int> lPositions;
  std::string lLibelle;
  ProgressionZip = [&](double) {
    ASSERT_NE(FicheZipAbCourante(), nullptr);
    lPositions.push_back(FicheZipAbCourante()->ProgressBar1->Position());
    lLibelle = FicheZipAbCourante()->Panel1->Caption();
  };
  EXPECT_EQ(CompacterFichier(Z, S), Chemin("prof 1.zip"));
  ProgressionZip = nullptr;
  EXPECT_EQ(Z, Chemin("prof 1.zip"));
  ASSERT_GE(lPositions.size(), 2u);
  EXPECT_EQ(lPositions[0], 20);
  EXPECT_EQ(lPositions[1], 40);
  EXPECT_EQ(lLibelle, "Compactage en cours...");
  EXPECT_EQ(FicheZipAbCourante(), nullptr);
  auto Sortie = [](const std::string& c) {
    std::string r;
    FILE* p = ::popen(c.c_str(), "r");
    char b[256];
    while (p && std::fgets(b, sizeof b, p)) r += b;
    if (p) EXPECT_EQ(::pclose(p), 0) << c;
    return r;
  };
  EXPECT_EQ(Sortie("unzip -Z1 '" + Z + "'"), "prof 1.znp\n");
  EXPECT_NE(Sortie("unzip -t '" + Z + "'").find("No errors"), std::string::npos);
  EXPECT_NE(Sortie("unzip -v '" + Z + "'").find("Defl"), std::string::npos);
  std::string Z2;
  EXPECT_THROW(CompacterFichier(Z2, Chemin("absent.znp")), EZipErreur);
}

TEST_F(FichierBase, FamilySevenOrdersThroughTheDispatcher) {
  EXPECT_FALSE(ExecuterOrdreServeur(CM_IMPORTER_FICHIER_APPRECIATION, 0, 3, reinterpret_cast<const uint8_t*>("abc")));
  EXPECT_FALSE(ExecuterOrdreServeur(CM_IMPORTER_FICHIER_PROFESSEUR, 0, 0, nullptr));
  EXPECT_TRUE(ExecuterOrdreServeur(CM_FIN_TRAITEMENT_IMPORT_BASE_PROF, 0, 0, nullptr));
  auto& lBoucle = TBoucleEvenements::Instance();
  // Ended by the closing order.
  DelaiAttenteImportBaseProfesseurMs = 20000;
  ProcedureLienAmontPerdu = [] { return false; };
  lBoucle.Poster([] { ExecuterOrdreServeur(CM_FIN_TRAITEMENT_IMPORT_BASE_PROF, 0, 0, nullptr); });
  EXPECT_TRUE(ExecuterOrdreServeur(CM_DEBUT_TRAITEMENT_IMPORT_BASE_PROF, 0, 0, nullptr));
  // Ended by a lost link.
  static bool lPerdu;
  lPerdu = false;
  ProcedureLienAmontPerdu = [] { return lPerdu; };
  lBoucle.Poster([] {
    lPerdu = true;
    TBoucleEvenements::Instance().SignalerChangementEtat();
  });
  EXPECT_TRUE(ExecuterOrdreServeur(CM_DEBUT_TRAITEMENT_IMPORT_BASE_PROF, 0, 0, nullptr));
  // Ended by the time-out.
  ProcedureLienAmontPerdu = [] { return false; };
  DelaiAttenteImportBaseProfesseurMs = 50;
  EXPECT_TRUE(ExecuterOrdreServeur(CM_DEBUT_TRAITEMENT_IMPORT_BASE_PROF, 0, 0, nullptr));
  ProcedureLienAmontPerdu = nullptr;
  DelaiAttenteImportBaseProfesseurMs = 30 * 60 * 1000;
}

// Pushed by the server, the import is applied here even on a connected link, and nothing goes
// back up; the operator's own import on that link still asks the server.
TEST_F(FichierBase, AppraisalImportOrderAppliedHereNotSentBack) {
  TCaptureLien lLien(true);
  UniteFamilleGenerique.CreerTable();
  UniteAppreciationGenerique.CreerTable();
  const int32_t lAvant99 = CompteursArticles[0][99], lAvant100 = CompteursArticles[0][100];
  const std::vector<uint8_t> lOrdre = OrdreImportAppreciationsEssai();
  EXPECT_TRUE(
      ExecuterOrdreServeur(CM_IMPORTER_FICHIER_APPRECIATION, 1, static_cast<uint32_t>(lOrdre.size()), lOrdre.data()));
  EXPECT_TRUE(lLien.Requetes.empty());
  EXPECT_EQ(UniteFamilleGenerique.Nombre(), 1u);
  ASSERT_EQ(UniteAppreciationGenerique.Nombre(), 1u);
  EXPECT_EQ(CompteursArticles[0][99], lAvant99 + 1);
  EXPECT_EQ(CompteursArticles[0][100], lAvant100 + 1);
  // The appraisal hangs on the family made for it.
  ASSERT_TRUE(UniteAppreciationGenerique.AllerA(1));
  ASSERT_TRUE(
      UniteFamilleGenerique.AllerA(UniteAppreciationGenerique.Valeur32(DispositionAppreciationGenerique::Famille)));
  EXPECT_EQ(UniteFamilleGenerique.Texte(DispositionFamilleGenerique::Nom, 50), "Travail");

  TMemoryStream lFichier;
  lFichier.WriteBuffer(lOrdre.data(), static_cast<int32_t>(lOrdre.size() - 4));
  lLien.OctetsReponse = {0};
  EXPECT_TRUE(ImporterFichierAppreciations(lFichier, 0, true));
  ASSERT_EQ(lLien.Requetes.size(), 1u);
  EXPECT_EQ(lLien.Requetes[0].Code, static_cast<uint32_t>(CM_IMPORTER_FICHIER_APPRECIATION));
  EXPECT_EQ(lLien.Requetes[0].Donnees, lOrdre);
  EXPECT_EQ(UniteFamilleGenerique.Nombre(), 1u);
}

TEST_F(FichierBase, RemovableDriveRoad) {
  ProcedureLecteurAmovible = [](const std::string&) { return true; };
  static int64_t sLibre;
  ProcedureEspaceLibre = [](const std::string&) { return sLibre; };
  const std::string lTravail = Chemin("travail");
  fs::create_directories(lTravail);
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  ConstruireBaseEssai(3);

  // Base file: old file backed up in the work folder, the new one copied in place.
  std::string F = Chemin("ecole.zvs");
  EcrireFichierTexte(F, "ancien");
  sLibre = 1 << 30;
  EnregistrerBase(F, false);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(F)), TailleEstimeeBase());
  EXPECT_EQ(LireFichier(lTravail + "/ecole.ZEL.bak"), "ancien");
  EXPECT_TRUE(fs::exists(lTravail + "/Semaphore.$$$"));
  EXPECT_FALSE(fs::exists(lTravail + "/ecolSAV.$$$"));

  // Too little room for a base file: nothing written.
  MessagesVus.clear();
  sLibre = 10;
  EcrireFichierTexte(F, "ancien");
  EnregistrerBase(F, false);
  EXPECT_TRUE(EchecEcritureBase);
  EXPECT_EQ(LireFichier(F), "ancien");
  ASSERT_EQ(MessagesVus.size(), 1u);

  // Too little room for a teacher file: zipped, and the older teacher files go only then.
  EcrireFichierTexte(Chemin("ancien.znp"), "vieux");
  MotifFichiersProfesseur = "*.znp";
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  ModeFichierProfesseur = true;
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(100); };
  std::string P = Chemin("prof1.znp");
  EnregistrerBase(P, false);
  ModeFichierProfesseur = false;
  EXPECT_TRUE(EchecEcritureBase);  // even the zip does not fit in 100 bytes
  EXPECT_TRUE(fs::exists(Chemin("ancien.znp")));
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(2000); };
  ModeFichierProfesseur = true;
  P = Chemin("prof1.znp");
  EnregistrerBase(P, false);
  ModeFichierProfesseur = false;
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(P, Chemin("prof1.zip"));
  EXPECT_FALSE(fs::exists(Chemin("ancien.znp")));
  FILE* p = ::popen(("unzip -Z1 '" + P + "'").c_str(), "r");
  char b[256] = {};
  ASSERT_TRUE(p && std::fgets(b, sizeof b, p));
  ::pclose(p);
  EXPECT_STREQ(b, "prof1.znp\n");

  // A program without the zip unit (the relay) refuses such a file, writes nothing and keeps the older ones.
  ProcedureCompacterFichier = nullptr;
  MessagesVus.clear();
  fs::remove(P);
  EcrireFichierTexte(Chemin("ancien.znp"), "vieux");
  ModeFichierProfesseur = true;
  P = Chemin("prof1.znp");
  EnregistrerBase(P, false);
  ModeFichierProfesseur = false;
  EXPECT_TRUE(EchecEcritureBase);
  EXPECT_EQ(MessagesVus.size(), 1u);
  EXPECT_EQ(P, Chemin("prof1.znp"));
  EXPECT_FALSE(fs::exists(Chemin("prof1.znp")));
  EXPECT_FALSE(fs::exists(Chemin("prof1.zip")));
  EXPECT_TRUE(fs::exists(Chemin("ancien.znp")));

  MotifFichiersProfesseur.clear();
  unsetenv("VESTRAL_DATA_DIR");
  ProcedureLecteurAmovible = nullptr;
  ProcedureEspaceLibre = nullptr;
}

// A zipped teacher file matches the teacher-file pattern too: it must survive the
// clearing of the older files, which takes the older zips along; so must a file
// saved where the program works (the work folder is the destination).
TEST_F(FichierBase, ZippedTeacherFileSurvivesTheClearingOfOlderOnes) {
  const auto lAmovible = ProcedureLecteurAmovible;
  ProcedureLecteurAmovible = [](const std::string&) { return true; };
  static int64_t sLibre;
  ProcedureEspaceLibre = [](const std::string&) { return sLibre; };
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  const fs::path lDisque = Dossier / "disque";
  fs::create_directories(lDisque);
  auto Contenu = [&] {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(lDisque))
      if (e.path().filename() != "Semaphore.$$$") r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  };
  for (const fs::path& lTravail : {Dossier / "travail", lDisque}) {
    fs::create_directories(lTravail);
    setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
    for (const bool lZip : {true, false}) {
      sLibre = lZip ? 2000 : int64_t(1) << 30;  // only the zip fits in 2000 bytes
      for (const char* lMotif : {"prof1*", "prof1*.znp"}) {
        SCOPED_TRACE(lTravail.string() + (lZip ? " zip " : " ") + lMotif);
        for (const auto& e : fs::directory_iterator(lDisque)) fs::remove(e.path());
        EcrireFichierTexte((lDisque / "prof1.znp").string(), "ancien");
        EcrireFichierTexte((lDisque / "prof1b.zip").string(), "ancien zip");
        EcrireFichierTexte((lDisque / "autre.znp").string(), "autre professeur");
        MotifFichiersProfesseur = lMotif;
        ModeFichierProfesseur = true;
        std::string P = (lDisque / "prof1.znp").string();
        EnregistrerBase(P, false);
        ModeFichierProfesseur = false;
        EXPECT_FALSE(EchecEcritureBase);
        for (const std::string& m : MessagesVus)
          EXPECT_EQ(m.find(TraduireCle("ZelFichierImpossibleDEcrire")), std::string::npos) << m;
        MessagesVus.clear();
        if (lZip) {
          EXPECT_EQ(P, (lDisque / "prof1.zip").string());
          EXPECT_EQ(Contenu(), (std::vector<std::string>{"autre.znp", "prof1.zip"}));
          EXPECT_EQ(LireFichier(P).substr(0, 2), "PK");
        } else {
          EXPECT_EQ(P, (lDisque / "prof1.znp").string());
          // Older zips go only with a zip.
          auto lAttendu = std::vector<std::string>{"autre.znp", "prof1.znp"};
          if (std::string(lMotif) == "prof1*.znp") lAttendu.push_back("prof1b.zip");
          EXPECT_EQ(Contenu(), lAttendu);
          EXPECT_EQ(Mot(LireFichier(P), 10), 16);  // a teacher file
        }
      }
    }
  }
  MotifFichiersProfesseur.clear();
  unsetenv("VESTRAL_DATA_DIR");
  ProcedureLecteurAmovible = lAmovible;
  ProcedureEspaceLibre = nullptr;
}

namespace FichierBase_test_detail {
// Every record of every table, as it stands in memory.
std::vector<std::vector<uint8_t>> ImageDesTables() {
  std::vector<std::vector<uint8_t>> r;
  for (TUniteTable* u : UnitesTables()) {
    void* h = u->Handle();
    r.emplace_back();
    if (!h) continue;
    u->EmpilerPosition();
    for (uint32_t n = 1; n <= XiNombre(h); ++n)
      if (XiAllerA(h, n))
        r.back().insert(r.back().end(), u->Enregistrement(), u->Enregistrement() + u->Description().TailleMemoire);
    u->DepilerPosition();
  }
  return r;
}

void Poser32(uint8_t* e, uint16_t aOffset, uint32_t v) { std::memcpy(e + aOffset, &v, 4); }

template <class F>
void Modifier(int32_t aTable, uint32_t aNumero, F aChanger) {
  TUniteTable* u = UniteDeNumero(aTable);
  ASSERT_TRUE(u && u->AllerA(aNumero)) << aTable << " " << aNumero;
  aChanger(u->Enregistrement());
  XiModifier(u->Handle());
}
}  // namespace FichierBase_test_detail

// With a teacher connected, word 26 counts the assessments of that teacher's own
// services, not of everything a teacher file would carry; the save changes no record.
TEST_F(FichierBase, ConnectedTeacherWordCountsOwnAssessmentsAndTheSaveChangesNoRecord) {
  namespace DS = DispositionService;
  ConstruireBaseEssai(3);
  // Service 1: teacher 2's main service, its subject link still 0. Services 2 and 3:
  // teacher 1's, in class 1, of which teacher 2 is the principal teacher.
  for (uint32_t s = 1; s <= 3; ++s)
    Modifier(37, s, [&](uint8_t* e) {
      e[DS::Principal] = 1;
      e[DS::MarqueSuppression] = 0;
      Poser32(e, DS::Pere, s);
      Poser32(e, DS::Rattachement, 0);
      Poser32(e, DS::Groupe, 0);
      Poser32(e, DS::Professeur, s == 1 ? 2 : 1);
      Poser32(e, DS::SecondProfesseur, 0);
      Poser32(e, DS::Classe, 1);
      if (s == 1) Poser32(e, DS::Matiere, 0);
    });
  Modifier(8, 1, [](uint8_t* e) {
    Poser32(e, DispositionClasse::ProfesseurPrincipal1, 2);
    Poser32(e, DispositionClasse::ProfesseurPrincipal2, 0);
  });
  // Assessment d belongs to service d.
  for (uint32_t d = 1; d <= 3; ++d) {
    Modifier(40, d, [&](uint8_t* e) {
      Poser32(e, DispositionDevoir::Service, d);
      std::memset(e + DispositionDevoir::Options, 0, 4);
    });
    Modifier(41, d, [&](uint8_t* e) {
      Poser32(e, DispositionRelationDevoirService::Devoir, d);
      Poser32(e, DispositionRelationDevoirService::Service, d);
      Poser32(e, DispositionRelationDevoirService::PeriodePrincipale, 0);
      Poser32(e, DispositionRelationDevoirService::PeriodeSecondaire, 0);
    });
  }
  // The teacher's own assessments, as the assessments' walk gives them.
  std::set<uint32_t> lPropres;
  UniteDeNumero(7)->EmpilerPosition();
  ASSERT_TRUE(UniteDeNumero(7)->AllerA(2));
  PourChaqueDevoirDeProfesseur(
      [](void* d) { return static_cast<std::set<uint32_t>*>(d)->insert(UniteDeNumero(40)->Ident()), false; },
      &lPropres);
  UniteDeNumero(7)->DepilerPosition();
  EXPECT_EQ(lPropres, (std::set<uint32_t>{1}));

  const auto lAvant = ImageDesTables();
  ProfesseurConnecte = 2;
  std::string F = Chemin("ecole.zvs");
  EnregistrerBase(F, false);
  ProfesseurConnecte = 0;
  ASSERT_FALSE(EchecEcritureBase);
  const std::string f = LireFichier(F);
  EXPECT_EQ(Mot(f, 4 + 2 * 21), 1);
  EXPECT_EQ(Mot(f, 4 + 2 * 26), lPropres.size());
  const auto lApres = ImageDesTables();
  ASSERT_EQ(lAvant.size(), lApres.size());
  for (size_t i = 0; i < lAvant.size(); ++i)
    EXPECT_TRUE(lAvant[i] == lApres[i]) << "table " << UnitesTables()[i]->Description().NumeroTable;
}

// A listed ident that its table no longer holds (a record removed while the save
// waits) still takes its image in the section: the sections after it stay in place.
TEST_F(FichierBase, TeacherFileListingAMissingSubSubjectKeepsTheSectionsInPlace) {
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  ModeFichierProfesseur = true;
  CreerEnsemblesParTable(EnsemblesParTable);
  ConstruireSousEnsembleProfesseur(*EnsemblesParTable);
  TypeLongSet& lSousMatieres = EnsemblesParTable->Ensembles[static_cast<size_t>(SlotSousEnsembleDeTable[13])];
  LongSetAjouter(1, lSousMatieres);
  LongSetAjouter(999, lSousMatieres);
  const uint32_t lListees = static_cast<uint32_t>(lSousMatieres.Nombre);
  const int32_t E = TailleEstimeeBase();
  TMemoryStream m;
  EcrireFichierBase(m);
  LibererEnsemblesParTable(EnsemblesParTable);
  ModeFichierProfesseur = false;
  ASSERT_FALSE(EchecEcritureBase);
  EXPECT_EQ(m.Size(), E);
  const size_t L = 1520 + 48 * 21;
  EXPECT_EQ(Long(m.Texte(), L + 900 + 4 * 13), lListees);
  m.SetPosition(0);
  std::string lErreur;
  ASSERT_TRUE(LireFichierBase(m, lErreur)) << lErreur;
  EXPECT_EQ(UniteDeNumero(13)->Nombre(), lListees - 1);
}

namespace FichierBase_test_detail {
// The texts of the wait windows shown while the file was being written.
std::vector<std::string> AttentesVues;
class TFluxTemoin : public TFileStream {
 public:
  using TFileStream::TFileStream;
  int32_t Write(const void* p, int32_t n) override {
    for (TCustomForm* f : Screen().Forms())
      if (auto* w = dynamic_cast<TPatienter*>(f); w && w->Visible()) AttentesVues.push_back(w->Texte->Caption());
    return TFileStream::Write(p, n);
  }
};
TStream* CreerFluxTemoin(const std::string& aNom) { return new TFluxTemoin(aNom, fmCreate, 0600); }
}  // namespace FichierBase_test_detail

// A backup save shows its own wait window while the program is the active one,
// and writes without one while the user works in another program or no window
// is shown; an ordinary save always shows one.
TEST_F(FichierBase, BackupSaveWaitWindow) {
  ViderBaseEssai();
  ProcedureCreerFichierTemporaire = &CreerFluxTemoin;
  const std::string F = Chemin("copie.zvs");
  auto Enregistrer = [&](bool aSauvegarde) {
    AttentesVues.clear();
    std::string lNom = F;
    EnregistrerBase(lNom, aSauvegarde);
    EXPECT_FALSE(EchecEcritureBase);
    return AttentesVues;
  };
  using V = std::vector<std::string>;
  {
    TForm lFenetre;
    lFenetre.Show();
    Application().ProcessMessages();
    ASSERT_TRUE(Application().Active());
    EXPECT_EQ(Enregistrer(true), V{TraduireCle("ZelFichierSauvegardeBase") + " " + F});
    EXPECT_EQ(Enregistrer(false), V{TraduireCle("ZelFichierEcritureBase") + " " + F});
    EXPECT_EQ(Enregistrer(true), V{TraduireCle("ZelFichierSauvegardeBase") + " " + F});
    // The user goes on in another program: the window stays on screen, the
    // program is no longer the active one.
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(lFenetre.Visible());
    EXPECT_EQ(Enregistrer(true), V{});
    EXPECT_EQ(Enregistrer(false), V{TraduireCle("ZelFichierEcritureBase") + " " + F});
    lFenetre.Hide();
  }
  EXPECT_EQ(Enregistrer(true), V{});
  EXPECT_EQ(Enregistrer(false), V{TraduireCle("ZelFichierEcritureBase") + " " + F});
  ProcedureCreerFichierTemporaire = nullptr;
}

namespace FichierBase_test_detail {
// A small tmpfs of the test's own, in a mount namespace of the calling thread (the
// saves run on it); mounting needs CAP_SYS_ADMIN, else Raison says why not.
class TPetitDisque {
 public:
  TPetitDisque(const fs::path& aDossier, const char* aTaille) : FDossier(aDossier) {
    fs::create_directories(aDossier);
    static const int sEspace = [] {
      if (::unshare(CLONE_NEWNS) != 0) return errno;
      return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
    }();
    if (sEspace != 0) {
      Raison = std::string("no mount namespace of its own: ") + std::strerror(sEspace);
      return;
    }
    if (::mount("tmpfs", aDossier.c_str(), "tmpfs", 0, (std::string("size=") + aTaille).c_str()) != 0) {
      Raison = std::string("no tmpfs mounted: ") + std::strerror(errno);
      return;
    }
    FMonte = true;
  }
  ~TPetitDisque() {
    if (FMonte) ::umount2(FDossier.c_str(), MNT_DETACH);
  }
  bool Monte() const { return FMonte; }
  // Fills what is left, byte for byte.
  void Remplir() {
    std::vector<char> b(4096, 'x');
    FILE* f = std::fopen((FDossier / "plein").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    for (size_t n = b.size(); n > 0;)
      if (std::fwrite(b.data(), 1, n, f) != n) n /= 2;
    std::fclose(f);
  }
  bool LectureSeule() { return ::mount(nullptr, FDossier.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  std::string Raison;

 private:
  fs::path FDossier;
  bool FMonte = false;
};

// The section of table aTable in a base file f (offset of its first image).
size_t DebutSection(const std::string& f, int32_t aTable) {
  const size_t L = 1520 + 48 * 21;
  size_t o = L + 2744 + Long(f, L + 2676);
  for (const TypeSectionBase& s : SectionsBase) {
    if (s.NumeroTable == aTable) return o;
    if (TUniteTable* u = UniteDeNumero(s.NumeroTable))
      o += Long(f, L + 900 + 4 * static_cast<size_t>(s.NumeroTable)) * u->TailleImageSection();
  }
  return std::string::npos;
}
}  // namespace FichierBase_test_detail

// The previous file is kept as a backup under a name that fits the folder's limit
// (a 255-byte name has no room for ".ZEL.bak"); a backup that cannot be made at
// all stops the save, aloud, and the previous file stays.
TEST_F(FichierBase, ABackupIsKeptUnderANameThatFitsOrTheSaveIsRefused) {
  ConstruireBaseEssai(3);
  const fs::path lTravail = Dossier / "travail";
  fs::create_directories(lTravail);
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(1) << 30; };
  const std::string lLong = std::string(251, 'e') + ".zvs";
  for (const bool lAmovible : {false, true}) {
    SCOPED_TRACE(lAmovible ? "removable" : "fixed");
    ProcedureLecteurAmovible = lAmovible ? +[](const std::string&) { return true; } : nullptr;
    const fs::path lSauvegardes = lAmovible ? lTravail : Dossier;
    std::string F = Chemin(lLong);
    EcrireFichierTexte(F, "ancien");
    EnregistrerBase(F, false);
    EXPECT_FALSE(EchecEcritureBase);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(F)), TailleEstimeeBase());
    std::vector<std::string> lCopies;
    for (const std::string& n : NomsDans(lSauvegardes))
      if (n.size() > 8 && n.substr(n.size() - 8) == ".ZEL.bak") lCopies.push_back(n);
    ASSERT_EQ(lCopies.size(), 1u);
    EXPECT_EQ(lCopies[0], std::string(247, 'e') + ".ZEL.bak");
    EXPECT_EQ(LireFichier((lSauvegardes / lCopies[0]).string()), "ancien");
    EXPECT_TRUE(MessagesVus.empty());

    // No backup can be made (a folder holds its name): the file stays, and the user is told.
    std::string G = Chemin("ecole.zvs");
    EcrireFichierTexte(G, "ancien");
    fs::create_directories(lSauvegardes / "ecole.ZEL.bak" / "occupe");
    MessagesVus.clear();
    EnregistrerBase(G, false);
    EXPECT_TRUE(EchecEcritureBase);
    EXPECT_EQ(LireFichier(G), "ancien");
    ASSERT_EQ(MessagesVus.size(), 1u);
    EXPECT_NE(MessagesVus[0].find("ecole.ZEL.bak"), std::string::npos) << MessagesVus[0];
    EXPECT_FALSE(fs::exists(Chemin("ecolSAV.$$$")));
    EXPECT_FALSE(fs::exists(lTravail / "ecolSAV.$$$"));
    fs::remove_all(lSauvegardes / "ecole.ZEL.bak");
    MessagesVus.clear();
  }
  unsetenv("VESTRAL_DATA_DIR");
}

// A file that is a symbolic link (a base shared from another folder) is written
// through the link: its target gets the new file, the link stays a link.
TEST_F(FichierBase, ASymbolicLinkIsWrittenThrough) {
  ConstruireBaseEssai(3);
  const fs::path lTravail = Dossier / "travail";
  fs::create_directories(lTravail);
  fs::create_directories(Dossier / "partage");
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(1) << 30; };
  for (const bool lAmovible : {false, true}) {
    SCOPED_TRACE(lAmovible ? "removable" : "fixed");
    ProcedureLecteurAmovible = lAmovible ? +[](const std::string&) { return true; } : nullptr;
    const std::string C = (Dossier / "partage" / "ecole.zvs").string();
    EcrireFichierTexte(C, "ancien");
    std::string F = Chemin("ecole.zvs");
    fs::remove(F);
    fs::create_symlink("partage/ecole.zvs", F);
    EnregistrerBase(F, false);
    EXPECT_FALSE(EchecEcritureBase);
    EXPECT_TRUE(fs::is_symlink(F));
    EXPECT_EQ(fs::read_symlink(F), "partage/ecole.zvs");
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(C)), TailleEstimeeBase());
    const fs::path B = lAmovible ? lTravail / "ecole.ZEL.bak" : Dossier / "partage" / "ecole.ZEL.bak";
    EXPECT_EQ(LireFichier(B.string()), "ancien");
    fs::remove(B);
  }
  unsetenv("VESTRAL_DATA_DIR");
}

// The new file takes the mode (and, where allowed, the group) of the one it replaces.
TEST_F(FichierBase, TheReplacedFilesModeAndGroupAreKept) {
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  const fs::path lTravail = Dossier / "travail";
  fs::create_directories(lTravail);
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(1) << 30; };
  MotifFichiersProfesseur = "prof1*";
  // Another group than ours, where we may give one (root may).
  const gid_t lGroupe = ::geteuid() == 0 ? ::getegid() + 1 : ::getegid();
  for (const bool lAmovible : {false, true})
    for (const bool lProfesseur : {false, true})
      for (const mode_t lMode : {mode_t(0664), mode_t(0640)}) {
        SCOPED_TRACE(std::string(lAmovible ? "removable " : "fixed ") + (lProfesseur ? "teacher " : "base ") +
                     std::to_string(lMode));
        ProcedureLecteurAmovible = lAmovible ? +[](const std::string&) { return true; } : nullptr;
        std::string F = Chemin(lProfesseur ? "prof1.znp" : "ecole.zvs");
        EcrireFichierTexte(F, "ancien");
        ASSERT_EQ(::chmod(F.c_str(), lMode), 0);
        ASSERT_EQ(::chown(F.c_str(), static_cast<uid_t>(-1), lGroupe), 0);
        ModeFichierProfesseur = lProfesseur;
        EnregistrerBase(F, false);
        ModeFichierProfesseur = false;
        EXPECT_FALSE(EchecEcritureBase);
        struct stat st {};
        ASSERT_EQ(::stat(F.c_str(), &st), 0);
        EXPECT_NE(LireFichier(F), "ancien");
        EXPECT_EQ(st.st_mode & 07777, lMode);
        EXPECT_EQ(st.st_gid, lGroupe);
      }
  unsetenv("VESTRAL_DATA_DIR");
}

// A flipped bit in a record's ident (an ident gone to zero, or one that now
// collides with another) makes the file malformed: refused whole, base untouched.
TEST_F(FichierBase, AFlippedBitInARecordIdentRefusesTheWholeFile) {
  ConstruireBaseEssai(3);
  const std::string f = Ecrire();
  TUniteTable* u = UniteDeNumero(7);
  ASSERT_TRUE(u && u->Nombre() >= 2);
  const size_t lDebut = DebutSection(f, 7), lTaille = u->TailleImageSection(), o = u->OffsetIdentImage();
  ASSERT_NE(lDebut, std::string::npos);
  const uint32_t lPremier = Long(f, lDebut + o), lSecond = Long(f, lDebut + lTaille + o);
  ASSERT_NE(lPremier, 0u);
  std::string lZero = f, lDouble = f;
  std::memset(lZero.data() + lDebut + o, 0, 4);
  std::memcpy(lDouble.data() + lDebut + lTaille + o, &lPremier, 4);
  ASSERT_NE(lSecond, lPremier);
  // The base that stands before: another one than the file's, so that a partial read shows.
  ConstruireBaseEssai(4);
  const auto lAvant = ImageDesTables();
  for (const std::string* lMauvais : {&lZero, &lDouble}) {
    TMemoryStream m;
    m.WriteBuffer(lMauvais->data(), static_cast<int32_t>(lMauvais->size()));
    m.SetPosition(0);
    std::string lErreur;
    EXPECT_FALSE(LireFichierBase(m, lErreur));
    EXPECT_FALSE(lErreur.empty());
    EXPECT_TRUE(ImageDesTables() == lAvant);
  }
  // The file as written reads.
  TMemoryStream m;
  m.WriteBuffer(f.data(), static_cast<int32_t>(f.size()));
  m.SetPosition(0);
  std::string lErreur;
  EXPECT_TRUE(LireFichierBase(m, lErreur)) << lErreur;
}

// A copy into place that fails on the removable road (the drive filled since its
// free space was read, or went read-only) leaves nothing in the work folder but
// the probe and the backup, and the files on the drive as they were.
TEST_F(FichierBase, AFailedCopyOnARealFullOrReadOnlyDriveLeavesNothingBehind) {
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  const fs::path lTravail = Dossier / "travail";
  fs::create_directories(lTravail);
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  ProcedureLecteurAmovible = [](const std::string&) { return true; };
  static int64_t sLibre;
  ProcedureEspaceLibre = [](const std::string&) { return sLibre; };
  MotifFichiersProfesseur = "prof1*";
  for (const bool lLectureSeule : {false, true})
    for (const int lGenre : {0, 1, 2}) {  // base file, teacher file, zipped teacher file
      SCOPED_TRACE(std::string(lLectureSeule ? "read-only " : "full ") + std::to_string(lGenre));
      const fs::path lDisque = Dossier / "disque";
      TPetitDisque lPetit(lDisque, "256k");
      if (!lPetit.Monte()) {
        unsetenv("VESTRAL_DATA_DIR");
        GTEST_SKIP() << lPetit.Raison;
      }
      std::string F = (lDisque / (lGenre == 0 ? "ecole.zvs" : "prof1.znp")).string();
      EcrireFichierTexte(F, "ancien");
      if (lLectureSeule)
        ASSERT_TRUE(lPetit.LectureSeule());
      else
        lPetit.Remplir();
      const auto lAvant = NomsDans(lDisque);
      sLibre = lGenre == 2 ? 2000 : int64_t(1) << 30;
      ModeFichierProfesseur = lGenre != 0;
      MessagesVus.clear();
      EnregistrerBase(F, false);
      ModeFichierProfesseur = false;
      EXPECT_TRUE(EchecEcritureBase);
      EXPECT_FALSE(MessagesVus.empty());
      EXPECT_EQ(LireFichier((lDisque / fs::path(F).filename()).string()), "ancien");
      EXPECT_EQ(NomsDans(lDisque), lAvant);
      auto lAttendu = std::vector<std::string>{"Semaphore.$$$"};
      if (lGenre == 0) lAttendu.push_back("ecole.ZEL.bak");
      EXPECT_EQ(NomsDans(lTravail), lAttendu);
      fs::remove(lTravail / "ecole.ZEL.bak");
    }
  unsetenv("VESTRAL_DATA_DIR");
}

// Two saves of one file: the second waits for the first, and never replaces unseen
// what the first put in place meanwhile; one the first holds all along is refused
// aloud. Nothing of either save is left beside the file.
TEST_F(FichierBase, ASecondSaverWaitsAndNeverReplacesTheFirstOnesFileUnseen) {
  ConstruireBaseEssai(3);
  const std::string F = Chemin("ecole.zvs");
  struct TCas {
    const char* Nom;
    bool Libere, Remplace;
  };
  for (const TCas c : {TCas{"held all along", false, false}, TCas{"released unchanged", true, false},
                       TCas{"replaced, then released", true, true}}) {
    SCOPED_TRACE(c.Nom);
    EcrireFichierTexte(F, "ancien");
    MessagesVus.clear();
    DelaiVerrouEnregistrementMs = c.Libere ? 20000 : 300;
    TVerrouEnregistrement lAutre;
    ASSERT_EQ(lAutre.Prendre(F, 0), TVerrouEnregistrement::TResultat::Pris);
    std::thread lPremier;
    if (c.Libere)
      lPremier = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (c.Remplace) {
          EcrireFichierTexte(Chemin("autre.tmp"), "autre");
          fs::rename(Chemin("autre.tmp"), F);
        }
        lAutre.Liberer();
      });
    std::string lNom = F;
    EnregistrerBase(lNom, false);
    if (lPremier.joinable()) lPremier.join();
    lAutre.Liberer();
    std::vector<std::string> lAttendus{"ecole.zvs"};
    if (c.Libere && !c.Remplace) {
      EXPECT_FALSE(EchecEcritureBase);
      EXPECT_EQ(static_cast<int64_t>(fs::file_size(F)), TailleEstimeeBase());
      EXPECT_EQ(LireFichier(Chemin("ecole.ZEL.bak")), "ancien");
      EXPECT_TRUE(MessagesVus.empty());
      lAttendus.insert(lAttendus.begin(), "ecole.ZEL.bak");
    } else {
      EXPECT_TRUE(EchecEcritureBase);
      EXPECT_EQ(LireFichier(F), c.Remplace ? "autre" : "ancien");
      EXPECT_EQ(MessagesVus.size(), 1u);
      if (!MessagesVus.empty()) {
        EXPECT_NE(MessagesVus[0].find(F), std::string::npos) << MessagesVus[0];
        EXPECT_NE(MessagesVus[0].find(TraduireCle("ZelFichierEnregistreParUnAutre")), std::string::npos);
      }
    }
    EXPECT_EQ(NomsDans(Dossier), lAttendus);
    fs::remove(Chemin("ecole.ZEL.bak"));
  }
}

// What a teacher-file save could not remove (an older file of the teacher) is told
// by name once the new file is in place, plain or zipped; the save is done.
TEST_F(FichierBase, AnOlderTeacherFileThatCannotBeRemovedIsToldByName) {
  const auto lAmovible = ProcedureLecteurAmovible;
  static int64_t sLibre;
  ProcedureEspaceLibre = [](const std::string&) { return sLibre; };
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  const fs::path lDisque = Dossier / "disque";
  setenv("VESTRAL_DATA_DIR", (Dossier / "travail").c_str(), 1);
  fs::create_directories(Dossier / "travail");
  for (const bool lZip : {false, true}) {
    SCOPED_TRACE(lZip ? "zipped" : "plain");
    fs::remove_all(lDisque);
    fs::create_directories(lDisque / "prof1-ancien.znp" / "dedans");  // not removable: a folder that is not empty
    EcrireFichierTexte((lDisque / "prof1b.znp").string(), "ancien");
    ProcedureLecteurAmovible = lZip ? +[](const std::string&) { return true; } : nullptr;
    sLibre = lZip ? 2000 : int64_t(1) << 30;
    MotifFichiersProfesseur = "prof1*";
    MessagesVus.clear();
    ModeFichierProfesseur = true;
    std::string P = (lDisque / "prof1.znp").string();
    EnregistrerBase(P, false);
    ModeFichierProfesseur = false;
    EXPECT_FALSE(EchecEcritureBase);
    EXPECT_EQ(P, (lDisque / (lZip ? "prof1.zip" : "prof1.znp")).string());
    EXPECT_EQ(NomsDans(lDisque), (std::vector<std::string>{"prof1-ancien.znp", lZip ? "prof1.zip" : "prof1.znp"}));
    std::vector<std::string> lTextes;
    for (const std::string& m : MessagesVus)
      if (m.find(TraduireCle("ZelFichierNonSupprimes")) != std::string::npos) lTextes.push_back(m);
    EXPECT_EQ(lTextes.size(), 1u);
    if (!lTextes.empty())
      EXPECT_NE(lTextes[0].find((lDisque / "prof1-ancien.znp").string()), std::string::npos) << lTextes[0];
  }
  MotifFichiersProfesseur.clear();
  unsetenv("VESTRAL_DATA_DIR");
  ProcedureLecteurAmovible = lAmovible;
  ProcedureEspaceLibre = nullptr;
}

// A zipped teacher file takes the place of the plain one, which goes by its name even
// when the folder cannot be listed; the older files a listing would have found are told.
TEST_F(FichierBase, AZipRemovesThePlainFileItReplacesFromAFolderThatCannotBeListed) {
  const fs::path lDisque = Dossier / "disque";
  fs::create_directories(lDisque);
  EcrireFichierTexte((lDisque / "prof1.znp").string(), "ancien");
  EcrireFichierTexte((lDisque / "prof1-vieux.znp").string(), "vieux");
  fs::permissions(lDisque, fs::perms::owner_write | fs::perms::owner_exec);
  std::optional<TPermissionsAppliquees> lPermissions(std::in_place);
  std::error_code ec;
  if (fs::directory_iterator(lDisque, ec); !ec) {
    lPermissions.reset();
    fs::permissions(lDisque, fs::perms::owner_all);
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  const auto lAmovible = ProcedureLecteurAmovible;
  ProcedureLecteurAmovible = [](const std::string&) { return true; };
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(2000); };  // only the zip fits
  fs::create_directories(Dossier / "travail");
  setenv("VESTRAL_DATA_DIR", (Dossier / "travail").c_str(), 1);
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  MotifFichiersProfesseur = "prof1*";
  ModeFichierProfesseur = true;
  std::string P = (lDisque / "prof1.znp").string();
  EnregistrerBase(P, false);
  lPermissions.reset();
  ModeFichierProfesseur = false;
  fs::permissions(lDisque, fs::perms::owner_all);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(P, (lDisque / "prof1.zip").string());
  EXPECT_EQ(NomsDans(lDisque), (std::vector<std::string>{"prof1-vieux.znp", "prof1.zip"}));
  std::vector<std::string> lTextes;
  for (const std::string& m : MessagesVus)
    if (m.find(TraduireCle("ZelFichierNonSupprimes")) != std::string::npos) lTextes.push_back(m);
  ASSERT_EQ(lTextes.size(), 1u);
  EXPECT_NE(lTextes[0].find((lDisque / "prof1*").string()), std::string::npos) << lTextes[0];
  MotifFichiersProfesseur.clear();
  unsetenv("VESTRAL_DATA_DIR");
  ProcedureLecteurAmovible = lAmovible;
  ProcedureEspaceLibre = nullptr;
}

// A folder that cannot be synced once the new file is in place (the disk's cache
// may still lose it) is told on every road, as a warning: the save itself is done.
TEST_F(FichierBase, AFolderThatCannotBeSyncedIsToldOnEveryRoad) {
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  const fs::path lTravail = Dossier / "travail";
  fs::create_directories(lTravail);
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  const auto lAmovible = ProcedureLecteurAmovible;
  const auto lCompacter = ProcedureCompacterFichier;
  ProcedureCompacterFichier = &CompacterFichier;
  static int64_t sLibre;
  ProcedureEspaceLibre = [](const std::string&) { return sLibre; };
  MotifFichiersProfesseur = "prof1*";
  static int sSynchronisations;
  static bool sEchec;
  ProcedureSynchroniserDossier = [](int) {
    ++sSynchronisations;
    if (!sEchec) return 0;
    errno = EIO;
    return -1;
  };
  struct {
    const char* Nom;
    bool Amovible, Professeur, Zip;
  } const kRoutes[] = {
      {"fixed base", false, false, false},   {"removable base", true, false, false},
      {"fixed teacher", false, true, false}, {"removable teacher", true, true, false},
      {"zipped teacher", true, true, true},
  };
  for (const auto& r : kRoutes)
    for (const bool lEchec : {false, true}) {
      SCOPED_TRACE(std::string(r.Nom) + (lEchec ? " failing" : ""));
      for (const auto& e : fs::directory_iterator(Dossier))
        if (e.path() != lTravail) fs::remove(e.path());
      ProcedureLecteurAmovible = r.Amovible ? +[](const std::string&) { return true; } : nullptr;
      sLibre = r.Zip ? 2000 : int64_t(1) << 30;
      std::string F = Chemin(r.Professeur ? "prof1.znp" : "ecole.zvs");
      EcrireFichierTexte(F, "ancien");
      sEchec = lEchec;
      sSynchronisations = 0;
      MessagesVus.clear();
      ModeFichierProfesseur = r.Professeur;
      EnregistrerBase(F, false);
      ModeFichierProfesseur = false;
      EXPECT_FALSE(EchecEcritureBase);
      EXPECT_GT(sSynchronisations, 0);
      EXPECT_EQ(F, Chemin(r.Zip ? "prof1.zip" : r.Professeur ? "prof1.znp" : "ecole.zvs"));
      const std::string lNouveau = LireFichier(F);
      if (r.Zip)
        EXPECT_EQ(lNouveau.substr(0, 2), "PK");
      else
        EXPECT_EQ(lNouveau.size() > 12 ? Mot(lNouveau, 10) : 0, r.Professeur ? 16 : 4);
      // The teacher's removable road asks for its disk first: only the warning is counted.
      const std::string lAvertissement =
          "|" + Format(TraduireCle("ZelFichierEcritureNonGarantie"), {F, std::strerror(EIO)});
      const std::string lModele = TraduireCle("ZelFichierEcritureNonGarantie");
      const size_t lApres = lModele.find("%s") + 2;
      const std::string lMilieu = lModele.substr(lApres, lModele.find("%s", lApres) - lApres);
      std::vector<std::string> lAvertissements;
      for (const std::string& m : MessagesVus)
        if (m.find(lMilieu) != std::string::npos) lAvertissements.push_back(m);
      EXPECT_EQ(lAvertissements, lEchec ? std::vector<std::string>{lAvertissement} : std::vector<std::string>{});
    }
  ProcedureSynchroniserDossier = nullptr;
  MotifFichiersProfesseur.clear();
  unsetenv("VESTRAL_DATA_DIR");
  ProcedureLecteurAmovible = lAmovible;
  ProcedureCompacterFichier = lCompacter;
  ProcedureEspaceLibre = nullptr;
}

namespace FichierBase_test_detail {
// The roads a save takes: the base, its backup, a teacher's file plain and zipped.
struct TRouteEnregistrement {
  const char* Nom;
  bool Sauvegarde, Professeur, Zip;
};
constexpr TRouteEnregistrement RoutesEnregistrement[] = {
    {"base", false, false, false},
    {"backup", true, false, false},
    {"teacher", false, true, false},
    {"zipped teacher", false, true, true},
};

// Runs aCorps on each road with the fixture base, a work folder and the zip layer;
// a zipped teacher file goes to a removable drive where only the zip fits.
template <typename F>
void SurChaqueRoute(const fs::path& aDossier, F aCorps) {
  ConstruireBaseEssai(3);
  ASSERT_TRUE(UniteDeNumero(7)->Trouver(1));
  const fs::path lTravail = aDossier / "travail";
  fs::create_directories(lTravail);
  setenv("VESTRAL_DATA_DIR", lTravail.c_str(), 1);
  const auto lAmovible = ProcedureLecteurAmovible;
  const auto lCompacter = ProcedureCompacterFichier;
  ProcedureCompacterFichier = &CompacterFichier;
  ProcedureEspaceLibre = [](const std::string&) { return int64_t(2000); };
  MotifFichiersProfesseur = "prof1*";
  for (const TRouteEnregistrement& r : RoutesEnregistrement) {
    SCOPED_TRACE(r.Nom);
    for (const auto& e : fs::directory_iterator(aDossier))
      if (e.path() != lTravail) fs::remove(e.path());
    ProcedureLecteurAmovible = r.Zip ? +[](const std::string&) { return true; } : nullptr;
    MessagesVus.clear();
    aCorps(r);
  }
  MotifFichiersProfesseur.clear();
  unsetenv("VESTRAL_DATA_DIR");
  ProcedureLecteurAmovible = lAmovible;
  ProcedureCompacterFichier = lCompacter;
  ProcedureEspaceLibre = nullptr;
}

std::string Enregistrer(const TRouteEnregistrement& r, std::string F) {
  ModeFichierProfesseur = r.Professeur;
  EnregistrerBase(F, r.Sauvegarde);
  ModeFichierProfesseur = false;
  return F;
}

std::vector<std::string> MessagesAvec(const std::string& aTexte) {
  std::vector<std::string> r;
  for (const std::string& m : MessagesVus)
    if (m.find(aTexte) != std::string::npos) r.push_back(m);
  return r;
}
}  // namespace FichierBase_test_detail

// A file system that keeps no locks (flock refused with ENOLCK or EOPNOTSUPP): the save
// is done, and told once done as made without the protection of its lock, on every road.
TEST_F(FichierBase, ASaveWhereLocksAreRefusedIsDoneAndToldOnEveryRoad) {
  static int sErreur;
  ProcedureVerrouFichier = [](int, int) {
    errno = sErreur;
    return -1;
  };
  SurChaqueRoute(Dossier, [&](const TRouteEnregistrement& r) {
    for (const int lErreur : {ENOLCK, EOPNOTSUPP}) {
      SCOPED_TRACE(lErreur);
      sErreur = lErreur;
      MessagesVus.clear();
      const std::string F = Enregistrer(r, Chemin(r.Professeur ? "prof1.znp" : "ecole.zvs"));
      EXPECT_FALSE(EchecEcritureBase);
      EXPECT_EQ(F, Chemin(r.Zip ? "prof1.zip" : r.Professeur ? "prof1.znp" : "ecole.zvs"));
      EXPECT_GT(fs::file_size(F), 100u);
      EXPECT_EQ(MessagesAvec("verrou"),
                std::vector<std::string>{"|" + Format(TraduireCle("ZelFichierEnregistreSansVerrou"), {F})});
    }
  });
}

// A lock file that is there but cannot be opened (another account's, mode 0600) refuses
// the save, naming the file and its lock: that account's save may be live. Nothing is written.
TEST_F(FichierBase, ALockFileThatCannotBeOpenedRefusesTheSaveOnEveryRoad) {
  SurChaqueRoute(Dossier, [&](const TRouteEnregistrement& r) {
    const std::string F = Chemin(r.Professeur ? "prof1.znp" : "ecole.zvs");
    EcrireFichierTexte(F, "ancien");
    const std::string V = TVerrouEnregistrement::NomVerrou(F);
    EcrireFichierTexte(V, "");
    ASSERT_EQ(::chmod(V.c_str(), 0), 0);
    {
      TPermissionsAppliquees lSansPassePartout;
      if (const int fd = ::open(V.c_str(), O_RDONLY); fd >= 0) {
        ::close(fd);
        GTEST_SKIP() << "permissions are not enforced for this user";
      }
      EXPECT_EQ(Enregistrer(r, F), F);
    }
    EXPECT_TRUE(EchecEcritureBase);
    EXPECT_EQ(LireFichier(F), "ancien");
    EXPECT_EQ(NomsDans(Dossier),
              (std::vector<std::string>{fs::path(F).filename().string(), fs::path(V).filename().string(), "travail"}));
    const std::vector<std::string> lRefus = MessagesAvec(V);
    ASSERT_EQ(lRefus.size(), 1u);
    EXPECT_NE(lRefus[0].find(F + " !"), std::string::npos) << lRefus[0];
    EXPECT_NE(lRefus[0].find(Format(TraduireCle("ZelFichierVerrouInaccessible"), {V})), std::string::npos)
        << lRefus[0];
  });
}

// A zipped teacher-file save killed after making its work folder leaves it there, with the plain
// file in it: the next save removes such folders that no live save holds, and keeps a live one's.
TEST_F(FichierBase, AKilledZippedSavesWorkFolderGoesWithTheNextSave) {
  SurChaqueRoute(Dossier, [&](const TRouteEnregistrement& r) {
    if (!r.Zip) return;
    const fs::path lTravail = Dossier / "travail";
    for (const char* n : {"ZIPa1B2c3", "ZIPzzzzzz"}) {
      fs::create_directories(lTravail / n);
      EcrireFichierTexte((lTravail / n / "prof1.znp").string(), "fichier entier");
    }
    fs::create_directories(lTravail / "ZIPautre-nom");
    std::string lVivant = (lTravail / "ZIPXXXXXX").string();
    const int lTenu = CreerDossierTemporaireVerrouille(lVivant);
    ASSERT_GE(lTenu, 0);
    EXPECT_EQ(Enregistrer(r, Chemin("prof1.znp")), Chemin("prof1.zip"));
    EXPECT_FALSE(EchecEcritureBase);
    std::vector<std::string> lAttendus{"ZIPautre-nom", fs::path(lVivant).filename().string(), "Semaphore.$$$"};
    std::sort(lAttendus.begin(), lAttendus.end());
    EXPECT_EQ(NomsDans(lTravail), lAttendus);
    ::close(lTenu);
  });
}

// A zipped teacher file holds what the plain one holds: it takes the mode and group the plain
// file had (or a new one would have, 0600), never the zip writer's own nor an older zip's.
TEST_F(FichierBase, AZippedTeacherFileTakesThePlainFilesModeNeverWider) {
  const gid_t lGroupe = ::geteuid() == 0 ? ::getegid() + 1 : ::getegid();
  SurChaqueRoute(Dossier, [&](const TRouteEnregistrement& r) {
    if (!r.Zip) return;
    struct TCas {
      const char* Nom;
      int ModePlain;  // -1: no plain file
      int ModeAncienZip;  // -1: no older zip
      mode_t Attendu;
    };
    for (const TCas c : {TCas{"plain 0600", 0600, -1, 0600}, TCas{"plain 0640", 0640, 0644, 0640},
                         TCas{"no plain file", -1, -1, 0600}, TCas{"only an older zip", -1, 0644, 0600}}) {
      SCOPED_TRACE(c.Nom);
      for (const auto& e : fs::directory_iterator(Dossier))
        if (e.path().filename() != "travail") fs::remove(e.path());
      const std::string P = Chemin("prof1.znp");
      if (c.ModePlain >= 0) {
        EcrireFichierTexte(P, "ancien");
        ASSERT_EQ(::chmod(P.c_str(), static_cast<mode_t>(c.ModePlain)), 0);
        ASSERT_EQ(::chown(P.c_str(), static_cast<uid_t>(-1), lGroupe), 0);
      }
      if (c.ModeAncienZip >= 0) {
        EcrireFichierTexte(Chemin("prof1.zip"), "ancien zip");
        ASSERT_EQ(::chmod(Chemin("prof1.zip").c_str(), static_cast<mode_t>(c.ModeAncienZip)), 0);
      }
      ASSERT_EQ(Enregistrer(r, P), Chemin("prof1.zip"));
      EXPECT_FALSE(EchecEcritureBase);
      struct stat st {};
      ASSERT_EQ(::stat(Chemin("prof1.zip").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.Attendu);
      if (c.ModePlain >= 0) EXPECT_EQ(st.st_gid, lGroupe);
    }
  });
}

namespace FichierBase_test_detail {
// Another machine's save of the same file, on a share whose locks stay with each machine,
// at the moment this save syncs its backup: its clean-up took this save's temporary for
// abandoned, and its own temporary took the name.
std::string TemporaireAutrePoste;
int SauvegardeAutrePoste(int aDossier) {
  if (!TemporaireAutrePoste.empty()) {
    ::unlink(TemporaireAutrePoste.c_str());
    EcrireFichierTexte(TemporaireAutrePoste, "base de l'autre poste");
    TemporaireAutrePoste.clear();
  }
  return ::fsync(aDossier);
}
}  // namespace FichierBase_test_detail

// A save whose temporary's name no longer names its own file puts nothing in place, says what
// happened, and leaves the other save's file alone; that save then ends as it would.
TEST_F(FichierBase, ASaveWhoseTemporaryAnotherMachineTookPutsNothingInPlaceAndSaysSo) {
  ConstruireBaseEssai(3);
  const std::string F = Chemin("ecole.zvs");
  const std::string T = Chemin("ecolSAV.$$$");
  EcrireFichierTexte(F, "ancien");
  ProcedureSynchroniserDossier = &SauvegardeAutrePoste;
  for (const char* lAvant : {"ancien", "base de l'autre poste"}) {
    SCOPED_TRACE(lAvant);
    MessagesVus.clear();
    TemporaireAutrePoste = T;
    std::string lNom = F;
    EnregistrerBase(lNom, false);
    EXPECT_TRUE(EchecEcritureBase);
    EXPECT_EQ(LireFichier(F), lAvant);
    EXPECT_EQ(LireFichier(T), "base de l'autre poste");
    ASSERT_EQ(MessagesVus.size(), 1u);
    EXPECT_NE(MessagesVus[0].find(F + " !"), std::string::npos) << MessagesVus[0];
    EXPECT_NE(MessagesVus[0].find(Format(TraduireCle("ZelFichierTemporaireRemplace"), {T})), std::string::npos)
        << MessagesVus[0];
    ASSERT_EQ(::rename(T.c_str(), F.c_str()), 0);  // the other machine's save ends
  }
  ProcedureSynchroniserDossier = nullptr;
}

// Where locks are refused, the temporaries of saves killed before their rename go with the next
// save (their creator is gone); when live saves hold every name, the save says which files.
TEST_F(FichierBase, WhereLocksAreRefusedKilledSavesLeftoversGoAndLiveOnesAreNamed) {
  ViderBaseEssai();
  ProcedureVerrouFichier = [](int, int) {
    errno = ENOLCK;
    return -1;
  };
  const std::string F = Chemin("ecole.zvs");
  std::vector<std::string> lNoms{Chemin("ecolSAV.$$$")};
  for (int j = 1; j <= 9; ++j) lNoms.push_back(Chemin("SAV" + std::to_string(j) + ".$$$"));
  for (const std::string& n : lNoms) {
    const pid_t p = ::fork();
    ASSERT_GE(p, 0);
    if (p == 0) ::_exit(CreerTemporaireVerrouille(n, 0600) >= 0 && ::truncate(n.c_str(), 5000) == 0 ? 0 : 1);
    int lStatut = 0;
    ASSERT_EQ(::waitpid(p, &lStatut, 0), p);
    ASSERT_TRUE(WIFEXITED(lStatut) && WEXITSTATUS(lStatut) == 0);
  }
  std::string lNom = F;
  EnregistrerBase(lNom, true);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(NomsDans(Dossier), std::vector<std::string>{"ecole.zvs"});
  std::vector<int> lTenus;  // live saves of this process
  for (const std::string& n : lNoms) lTenus.push_back(CreerTemporaireVerrouille(n, 0600));
  for (int lTour = 0; lTour < 2; ++lTour) {
    MessagesVus.clear();
    EnregistrerBase(lNom, true);
    EXPECT_TRUE(EchecEcritureBase);
    ASSERT_EQ(MessagesVus.size(), 1u);
    EXPECT_NE(MessagesVus[0].find(Format(TraduireCle("ZelFichierTemporairesOccupes"), {"60"})), std::string::npos)
        << MessagesVus[0];
    for (const std::string& n : lNoms) EXPECT_NE(MessagesVus[0].find("\r" + n), std::string::npos) << n;
  }
  for (int fd : lTenus) ::close(fd);
  EnregistrerBase(lNom, true);
  EXPECT_FALSE(EchecEcritureBase);
  EXPECT_EQ(NomsDans(Dossier), std::vector<std::string>{"ecole.zvs"});
  EXPECT_LT(::getxattr(F.c_str(), "user.vestral.createur", nullptr, 0), 0);  // a temporary's record only
}

namespace FichierBase_test_detail {
// The zip layer, watched: what happens in its work folder is read back from the kernel.
int ObservationZip = -1;
std::string CompacterObserve(std::string& aZip, const std::string& aSource) {
  ::inotify_add_watch(ObservationZip, fs::path(aSource).parent_path().c_str(), IN_CLOSE_WRITE | IN_DELETE);
  return CompacterFichier(aZip, aSource);
}
}  // namespace FichierBase_test_detail

// The temporary moved into a zipped save's work folder is closed before the folder is removed
// (a file system that keeps a removed open file, FUSE, would keep the folder); a work folder
// that cannot be made or removed is named; a name too long for the zip's work file says so.
TEST_F(FichierBase, AZippedSavesWorkFolderGoesWithItsTemporaryClosedAndAFailureSaysWhy) {
  SurChaqueRoute(Dossier, [&](const TRouteEnregistrement& r) {
    if (!r.Zip) return;
    ObservationZip = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(ObservationZip, 0);
    ProcedureCompacterFichier = &CompacterObserve;
    for (int lTour = 0; lTour < 2; ++lTour) {
      EXPECT_EQ(Enregistrer(r, Chemin("prof1.znp")), Chemin("prof1.zip"));
      EXPECT_FALSE(EchecEcritureBase);
      EXPECT_TRUE(MessagesAvec(TraduireCle("ZelFichierNonSupprimes")).empty());
      std::vector<std::pair<uint32_t, std::string>> lVus;
      alignas(inotify_event) char b[8192];
      for (ssize_t n; (n = ::read(ObservationZip, b, sizeof b)) > 0;)
        for (char* p = b; p < b + n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(p);
          lVus.emplace_back(e->mask & (IN_CLOSE_WRITE | IN_DELETE), e->len ? e->name : "");
          p += sizeof(inotify_event) + e->len;
        }
      const auto lFerme = std::find(lVus.begin(), lVus.end(), std::make_pair(uint32_t(IN_CLOSE_WRITE), std::string("prof1.znp")));
      const auto lOte = std::find(lVus.begin(), lVus.end(), std::make_pair(uint32_t(IN_DELETE), std::string("prof1.znp")));
      EXPECT_TRUE(lFerme < lOte && lOte != lVus.end()) << lVus.size() << " events";
    }
    ProcedureCompacterFichier = &CompacterFichier;
    ::close(ObservationZip);
    // A name of 255 bytes: the zip's work file would have 7 more.
    const std::string lLong = Chemin(std::string(251, 'p') + ".znp");
    for (int lTour = 0; lTour < 2; ++lTour) {
      MessagesVus.clear();
      Enregistrer(r, lLong);
      EXPECT_TRUE(EchecEcritureBase);
      EXPECT_EQ(MessagesAvec(Format(TraduireCle("ZelFichierNomTropLongPourCompresser"), {"255"})).size(), 1u);
      EXPECT_EQ(NomsDans(Dossier / "travail"), std::vector<std::string>{"Semaphore.$$$"});
    }
  });
}
