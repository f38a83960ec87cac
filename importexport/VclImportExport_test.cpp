/*
 * Checks the saving, loading and repair of formats, the field model, the joining of export lines
 * and the lenient parsing of settings files. Tests on files use a folder of their own, put bytes
 * there directly or through a list's save, then compare raw bytes or a second list loaded from
 * them. TModele offers a model small enough to follow by hand, while a few tests use the catalogue
 * shared by the whole program and reset it. The log function and the folder sync hook are global
 * as well, so a test that replaces one has to restore it.
 */
#include "importexport/VclImportExport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "importexport/CatalogueImportExport.h"
#include "importexport/FichierIni.h"
#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"
#include "platform/Format.h"
#include "platform/testsupport/PermissionsAppliquees.h"
#include "store/Traduction.h"

namespace {

// Binary mode keeps CR LF as stored, which the comparisons of whole files need. A file that cannot
// be opened gives an empty text.
std::string Lire(const std::string& aChemin) {
  std::ifstream f(aChemin, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the whole content. The stream closes on return, so the bytes are there for the code
// that reads them next.
void Ecrire(const std::string& aChemin, const std::string& aTexte) {
  std::ofstream f(aChemin, std::ios::binary | std::ios::trunc);
  f << aTexte;
}

class FormatsImportExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep test programs running side by side out of each
    // other's folder.
    FDossier =
        std::filesystem::temp_directory_path() / ("vestral_impexp_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDossier);
  }
  void TearDown() override { std::filesystem::remove_all(FDossier); }
  std::string Chemin(const std::string& aNom) const { return (FDossier / aNom).string(); }
  std::filesystem::path FDossier;
};

// A small model of two kinds: kind 0 both ways, kind 1 export only.
struct TModele {
  TListeDonneesImportExportZEL Liste;
  TDonneeImportExport* A;
  TDonneeImportExport* B;
  TModele() {
    A = Liste.AjouterDonnee(0, "A", "A", true, true);
    // Field k sits in column k both ways, and field 1 alone is mandatory, on import. The one-entry
    // lists give the kind a single layout.
    for (int32_t k = 1; k <= 5; ++k)
      A->AjouterChamp(k, false, "ColA" + std::to_string(k), "a", "a", 256, k == 1, false, nullptr, nullptr, 5, {k},
                      {k});
    // The import-only field leaves the export layout count at 1, as set by the loop.
    A->AjouterChampImport(6, false, "ColA6", "a", "a", 256, false, nullptr, {6});
    B = Liste.AjouterDonnee(1, "B", "B", false, true);
    B->AjouterChampExport(1, true, "ColB1", "b", "b", 256, true, nullptr, 3, {1});
    // The child goes straight into the group's own list, which exists because ColB1 was created as
    // a group. It names the group as its container and takes export column 2, after the group's
    // column 1.
    B->Champs->back()->Champs->push_back(
        std::make_unique<TChampImportExport>(*B->Champs->back(), 7, false, "ColB7", "b", "b", 256, false, true, false,
                                             false, nullptr, nullptr, 3, TypePositions{}, TypePositions{2}));
  }
};

// A number is taken whole or not at all: 12a gives the default 99, not 12. Decimal values beyond
// 32 bits give the default too, while $FFFFFFFF is read as a bit pattern and gives -1.
TEST(FichierIni, IntegersParseLenientlyAndBadOnesGiveTheDefault) {
  struct {
    const char* Texte;
    int32_t Attendu;
  } const kCas[] = {{"300", 300},
                    {"  -7 ", -7},
                    {"$1F", 31},
                    {"0x10", 16},
                    {"+4", 4},
                    {"abc", 99},
                    {"", 99},
                    {"12a", 99},
                    {"-", 99},
                    {"2147483647", INT32_MAX},
                    {"2147483648", 99},
                    {"$FFFFFFFF", -1},
                    {"-2147483648", INT32_MIN},
                    {"99999999999999999999", 99}};
  for (const auto& c : kCas) {
    TFichierIni f("");
    // Written as S and K but asked for as s and k, so the cases also depend on names matching
    // without case.
    f.Analyser(std::string("[S]\nK=") + c.Texte + "\n");
    EXPECT_EQ(f.LireEntier("s", "k", 99), c.Attendu) << c.Texte;
  }
}

TEST(FichierIni, ReadsSectionsAndKeysWithoutCaseAndKeepsTheFirstOfTwoKeys) {
  TFichierIni f("");
  // Mixes the oddities: spaces around the equals sign, a repeated key in another case, a blank
  // kept by quotes, and a line without an equals sign in a section that must still exist.
  f.Analyser("; comment\r\n[General]\r\nAvecEntete = 0\r\nType=5\r\ntype=6\r\nSep=\" \"\r\n[Vide]\r\nsans egal\r\n");
  EXPECT_FALSE(f.LireBooleen("GENERAL", "avecentete", true));
  EXPECT_EQ(f.LireEntier("General", "Type", 0), 5);
  EXPECT_EQ(f.LireTexte("General", "Sep", "x"), " ");
  EXPECT_EQ(f.LireTexte("General", "Absente", "d"), "d");
  EXPECT_EQ(f.LireTexte("Autre", "Type", "d"), "d");
  EXPECT_TRUE(f.SectionExiste("vide"));
}

TEST_F(FormatsImportExport, SavedDefaultsListTheGeneralKeysAndOneSectionPerKindOfTheDirection) {
  TListeDonneesImportExportZEL& l = *ListeDonneesImportExport;
  // The catalogue is shared with other tests, so it is brought to its defaults before it is saved.
  l.Reinitialiser();
  const std::string p = Chemin("export.ini");
  l.Sauver(SensExport, p);
  const std::string t = Lire(p);
  // Searching backwards from index 0 can match at the start alone, so this tests a prefix. It
  // fixes the order of the general keys, with the group separator of the derived list last.
  EXPECT_EQ(t.rfind("[General]\r\nAvecEntete=1\r\nType=2\r\nSeparateur=9\r\nModeImport=0\r\nSeparateurGroupe= \r\n", 0),
            0u)
      << t;
  TFichierIni f(p);
  for (const auto& d : l.Donnees) {
    // Kind 10 must have no section in an export format, as Ecrire skips kinds not offered in the
    // direction.
    EXPECT_EQ(f.SectionExiste("Groupe" + std::to_string(d->Ident)), d->Ident != 10) << d->Nom;
    if (d->Ident == 10) continue;
    int32_t k = 0;
    for (const auto& c : *d->Champs) {
      ++k;
      // Default columns follow the order of the fields, 1, 2, 3 and so on. The default of -1 makes
      // a missing key fail the check.
      EXPECT_EQ(f.LireEntier(d->Section(), "Col" + std::to_string(c->Ident) + "_0", -1), k) << d->Nom << c->Ident;
      EXPECT_FALSE(f.CleExiste(d->Section(), "Col" + std::to_string(c->Ident) + "_1"));
    }
  }
}

TEST_F(FormatsImportExport, SettingsRoundTripAndLoadingStartsFromTheDefaults) {
  TModele m;
  m.Liste.Reinitialiser();
  m.Liste.AvecEntete = false;
  m.Liste.Type = 1;
  m.Liste.Separateur = ';';
  m.Liste.ModeImport = 3;
  m.Liste.SeparateurGroupe = '/';
  // Fields 1 and 4 swap columns. No column ends up held twice, so normalising must leave the swap
  // alone.
  m.A->Champs->at(0)->PositionsImport[0] = 4;
  m.A->Champs->at(3)->PositionsImport[0] = 1;
  const std::string p = Chemin("import.ini");
  m.Liste.Sauver(SensImport, p);
  EXPECT_FALSE(TFichierIni(p).SectionExiste("Groupe1"));  // kind 1 is export only

  TModele n;
  n.Liste.Charger(SensImport, p);
  EXPECT_FALSE(n.Liste.AvecEntete);
  EXPECT_EQ(n.Liste.Type, 1);
  EXPECT_EQ(n.Liste.Separateur, ';');
  EXPECT_EQ(n.Liste.ModeImport, 3);
  EXPECT_EQ(n.Liste.SeparateurGroupe, '/');
  EXPECT_EQ(n.A->Champs->at(0)->PositionsImport[0], 4);
  EXPECT_EQ(n.A->Champs->at(3)->PositionsImport[0], 1);
  // Export positions were not in the file: the defaults.
  EXPECT_EQ(n.A->Champs->at(3)->PositionsExport[0], 4);

  // A missing file: every default, settings and positions.
  n.Liste.Charger(SensImport, Chemin("absent.ini"));
  EXPECT_TRUE(n.Liste.AvecEntete);
  EXPECT_EQ(n.Liste.Type, 2);
  EXPECT_EQ(n.Liste.Separateur, 9);
  EXPECT_EQ(n.Liste.ModeImport, 0);
  EXPECT_EQ(n.Liste.SeparateurGroupe, ' ');
  EXPECT_EQ(n.A->Champs->at(0)->PositionsImport[0], 1);
  EXPECT_EQ(n.A->Champs->at(3)->PositionsImport[0], 4);
}

// A Windows-1252 text as UTF-16 with its byte-order mark, after a comment line
// holding characters Windows-1252 lacks (one of them a surrogate pair).
std::string EnUtf16(const std::string& aTexte, bool aGrosBoutiste) {
  // Starts with the byte-order mark, which then gets the byte order of the rest.
  std::u32string lCodes = {0xFEFF, ';', ' ', 0x4E2D, 0x1F600, '\r', '\n'};
  // The cast matters where char is signed: \xE9 would otherwise reach the conversion as a negative
  // number.
  for (char c : aTexte) lCodes += Cp1252VersUnicode(static_cast<unsigned char>(c));
  std::string r;
  auto Unite = [&](char32_t u) {
    // Splits a unit into low byte a and high byte b; the order in which they are added is what
    // sets the two encodings apart.
    const char a = static_cast<char>(u & 0xFF), b = static_cast<char>(u >> 8);
    r += aGrosBoutiste ? std::string{b, a} : std::string{a, b};
  };
  for (char32_t c : lCodes) {
    if (c < 0x10000) {
      Unite(c);
    } else {
      // Worked for 0x1F600: less 0x10000 leaves 0xF600, whose upper part 0x3D gives 0xD83D and
      // whose lower ten bits 0x200 give 0xDE00.
      Unite(0xD800 + ((c - 0x10000) >> 10));
      Unite(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return r;
}

// A format file saved again by an editor (a UTF-8 byte-order mark, UTF-16 with its
// mark, lines ending in CR LF, LF or CR alone) reads as it was saved, its first
// section included.
TEST_F(FormatsImportExport, AFormatFileSavedByAnEditorReadsAsSaved) {
  TModele m;
  m.Liste.Reinitialiser();
  m.Liste.AvecEntete = false;
  m.Liste.Type = 1;
  m.Liste.Separateur = ';';
  // A letter outside ASCII shows whether the value comes back as the same Windows-1252 byte after
  // each encoding.
  m.Liste.SeparateurGroupe = '\xE9';
  m.A->Champs->at(0)->PositionsImport[0] = 4;
  const std::string p = Chemin("editeur.ini");
  m.Liste.Sauver(SensImport, p);
  std::string lLignes;  // the saved text, one line per entry of a LF-ended text
  // Dropping CR leaves LF as the one line end, which the loop below replaces by each ending in
  // turn.
  for (char c : Lire(p))
    if (c != '\r') lLignes += c;
  for (const char* lCodage : {"", "UTF-8", "UTF-16LE", "UTF-16BE"})
    for (const char* lFin : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(std::string(lCodage) + " " + (lFin[0] == '\n' ? "LF" : lFin[1] ? "CR LF" : "CR"));
      std::string t;
      for (char c : lLignes) c == '\n' ? t += lFin : t += c;
      // Only the mark is added: the bytes behind it stay Windows-1252, and \xE9 must still come
      // back unchanged.
      if (std::string(lCodage) == "UTF-8") t = "\xEF\xBB\xBF" + t;
      if (std::string(lCodage).rfind("UTF-16", 0) == 0) t = EnUtf16(t, std::string(lCodage) == "UTF-16BE");
      Ecrire(p, t);
      TModele n;
      n.Liste.Charger(SensImport, p);
      EXPECT_FALSE(n.Liste.AvecEntete);
      EXPECT_EQ(n.Liste.Type, 1);
      EXPECT_EQ(n.Liste.Separateur, ';');
      EXPECT_EQ(n.Liste.SeparateurGroupe, '\xE9');
      EXPECT_EQ(n.A->Champs->at(0)->PositionsImport[0], 4);
    }
}

// A UTF-16 format file with a torn character is refused whole, in the log naming
// the file: every default, nothing half read.
TEST_F(FormatsImportExport, ATornUtf16FormatFileIsRefusedNamingIt) {
  // Static because the log is a plain function pointer: the lambda cannot capture a local vector.
  static std::vector<std::string> sJournal;
  const TypeJournalImportExport lAvant = JournalImportExport;
  JournalImportExport = [](const std::string& l) { sJournal.push_back(l); };
  // A sound little-endian text that says Type=1. The cases damage it, so a Type of 1 after loading
  // would show that part of a refused file was used.
  const std::string lBon = EnUtf16("[General]\r\nType=1\r\n", false);
  const std::string p = Chemin("utf16.ini");
  // The bytes 3D D8 are the unit 0xD83D and 00 DC the unit 0xDC00, low byte first. Lengths are
  // given because a literal holding a zero byte would be cut there, and the last case drops the
  // second text's byte-order mark.
  struct {
    const char* Nom;
    std::string Texte;
  } const kCas[] = {
      {"odd size", lBon + "x"},
      {"lone high surrogate", lBon + std::string("\x3D\xD8", 2)},
      {"high surrogate then a letter", lBon + std::string("\x3D\xD8"
                                                          "a\0",
                                                          4)},
      {"lone low surrogate", EnUtf16("[General]\r\n", false) + std::string("\x00\xDC", 2) + lBon.substr(2)},
  };
  for (const auto& c : kCas) {
    SCOPED_TRACE(c.Nom);
    sJournal.clear();
    Ecrire(p, c.Texte);
    TModele n;
    // 7 is neither the default 2 nor the file's 1, so reading 2 afterwards proves a reset and not
    // an untouched list.
    n.Liste.Type = 7;
    n.Liste.Charger(SensImport, p);
    EXPECT_EQ(n.Liste.Type, 2);
    // One entry exactly: the refusal is told once, although the load goes on to apply the
    // defaults.
    ASSERT_EQ(sJournal.size(), 1u);
    EXPECT_NE(sJournal[0].find(p), std::string::npos) << sJournal[0];
  }
  // The same file whole reads, without a word.
  sJournal.clear();
  Ecrire(p, lBon);
  TModele n;
  n.Liste.Charger(SensImport, p);
  // Restored before the last checks, which need just the collected lines.
  JournalImportExport = lAvant;
  EXPECT_EQ(n.Liste.Type, 1);
  EXPECT_TRUE(sJournal.empty());
}

// Blank group separators survive the file (whose reader trims the values).
TEST_F(FormatsImportExport, BlankGroupSeparatorsComeBackAsSaved) {
  const std::string p = Chemin("blancs.ini");
  // One character for each way through the file: the tab is written in quotes, the space comes
  // back through the fallback, the comma is stored as it is.
  for (char c : {'\t', ' ', ','}) {
    TModele m;
    m.Liste.Reinitialiser();
    m.Liste.SeparateurGroupe = c;
    m.Liste.Sauver(SensExport, p);
    TModele n;
    // Starts from a value no case uses, so a load that left the separator alone would show.
    n.Liste.SeparateurGroupe = 'x';
    n.Liste.Charger(SensExport, p);
    EXPECT_EQ(n.Liste.SeparateurGroupe, c) << static_cast<int>(c);
  }
}

TEST_F(FormatsImportExport, LoadingNormalisesSettingsAndPositions) {
  const std::string p = Chemin("f.ini");
  struct {
    const char* General;
    uint8_t Separateur;
    char Groupe;
  } const kGeneral[] = {{"Separateur=300\r\nSeparateurGroupe=ab\r\n", 44, ' '},
                        {"Separateur=x\r\nSeparateurGroupe=\r\n", 9, ' '},
                        {"Separateur=59\r\nSeparateurGroupe=;\r\n", 59, ';'}};
  // 300 less 256 is 44, and ab is no single character, so it becomes a space. With x and an empty
  // value, the defaults 9 and space come out.
  for (const auto& g : kGeneral) {
    Ecrire(p, std::string("[General]\r\n") + g.General);
    TModele m;
    m.Liste.Charger(SensExport, p);
    EXPECT_EQ(m.Liste.Separateur, g.Separateur) << g.General;
    EXPECT_EQ(m.Liste.SeparateurGroupe, g.Groupe) << g.General;
  }

  // Two fields on one column: the earlier keeps it.
  Ecrire(p, "[Groupe0]\r\nCol1_0=0\r\nCol2_0=0\r\nCol3_0=4\r\nCol4_0=0\r\nCol5_0=4\r\nCol6_0=0\r\n");
  // Fields 3 and 5 both ask for column 4. Field 3 comes first in the list and keeps it; field 5
  // drops to 0.
  TModele m;
  m.Liste.Charger(SensImport, p);
  EXPECT_EQ(m.A->TrouverChamp(3)->PositionsImport[0], 4);
  EXPECT_EQ(m.A->TrouverChamp(5)->PositionsImport[0], 0);

  // Import keeps the gaps, export closes them up.
  const std::string lTrous = "[Groupe0]\r\nCol1_0=0\r\nCol2_0=5\r\nCol3_0=0\r\nCol4_0=9\r\nCol5_0=2\r\nCol6_0=0\r\n";
  Ecrire(p, lTrous);
  m.Liste.Charger(SensImport, p);
  EXPECT_EQ(m.A->TrouverChamp(5)->PositionsImport[0], 2);
  EXPECT_EQ(m.A->TrouverChamp(2)->PositionsImport[0], 5);
  EXPECT_EQ(m.A->TrouverChamp(4)->PositionsImport[0], 9);
  // The keys do not name a direction, so the same text can be loaded for export: columns 2, 5 and
  // 9 become 1, 2 and 3 in that order.
  m.Liste.Charger(SensExport, p);
  EXPECT_EQ(m.A->TrouverChamp(5)->PositionsExport[0], 1);
  EXPECT_EQ(m.A->TrouverChamp(2)->PositionsExport[0], 2);
  EXPECT_EQ(m.A->TrouverChamp(4)->PositionsExport[0], 3);
  EXPECT_EQ(m.A->TrouverChamp(6)->PositionsExport[0], 0);  // import-only field
}

TEST_F(FormatsImportExport, AFailedSaveKeepsTheOldFileAndIsLogged) {
  static std::vector<std::string> sJournal;
  sJournal.clear();
  const TypeJournalImportExport lAvant = JournalImportExport;
  JournalImportExport = [](const std::string& l) { sJournal.push_back(l); };
  TModele m;
  m.Liste.Reinitialiser();
  const std::string p = Chemin("garde.ini");
  // Type=7 differs from the default 2 that the save would write, so the old content can be
  // recognised.
  Ecrire(p, "[General]\r\nType=7\r\n");
  // The temporary file cannot be created: the folder is read-only.
  const std::filesystem::path lDossier = std::filesystem::path(p).parent_path();
  // Execute permission stays, so the folder can still be entered and the old file read; creating a
  // file in it is what must fail.
  std::filesystem::permissions(lDossier, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    TPermissionsAppliquees lPermissions;
    // A trial folder shows whether the permissions bind this user. If it can be made, as for root,
    // the save would succeed and the test would prove nothing.
    if (::mkdir((lDossier / "essai").c_str(), 0700) == 0) {
      ::rmdir((lDossier / "essai").c_str());
      // GTEST_SKIP leaves the test at once, so the log and the permissions are put back before it.
      JournalImportExport = lAvant;
      std::filesystem::permissions(lDossier, std::filesystem::perms::owner_all);
      GTEST_SKIP() << "permissions are not enforced for this user";
    }
    m.Liste.Sauver(SensExport, p);
  }
  // Write permission has to return before TearDown, which deletes the folder.
  std::filesystem::permissions(lDossier, std::filesystem::perms::owner_all);
  JournalImportExport = lAvant;
  EXPECT_EQ(Lire(p), "[General]\r\nType=7\r\n");
  ASSERT_EQ(sJournal.size(), 1u);
  EXPECT_NE(sJournal[0].find(p), std::string::npos);
}

// A format saved again keeps its mode and group, in place or through a symbolic
// link (the linked file gets the bytes, the link stays); a new one is the owner's alone.
TEST_F(FormatsImportExport, AFormatSavedAgainKeepsItsLinkModeAndGroup) {
  namespace fs = std::filesystem;
  const gid_t lAutreGroupe = ::geteuid() == 0 ? ::getegid() + 1 : ::getegid();  // root may give another
  const std::string lCible = Chemin("partage/format.ini"), lLien = Chemin("format.ini");
  struct TMasque {
    // The mask is put back by the destructor, also when an ASSERT leaves the test early. With 022
    // a file created the ordinary way would be 0644, so finding 0600 shows that the save restricts
    // the mode itself.
    mode_t Avant = ::umask(022);
    ~TMasque() { ::umask(Avant); }
  } const lMasque;
  for (const bool lParLien : {false, true}) {
    SCOPED_TRACE(lParLien ? "through a link" : "in place");
    // Each pass starts without the file or the link, so that the first save creates a new file.
    fs::remove_all(FDossier / "partage");
    fs::remove(lLien);
    fs::create_directories(FDossier / "partage");
    // The target is relative to the link's own folder and does not exist yet.
    if (lParLien) fs::create_symlink("partage/format.ini", lLien);
    const std::string lNom = lParLien ? lLien : lCible;
    TModele m;
    m.Liste.Reinitialiser();
    m.Liste.Type = 1;
    m.Liste.Sauver(SensExport, lNom);  // a new file (through a dangling link)
    struct stat st {};
    ASSERT_EQ(::stat(lCible.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // 0640 differs from the 0600 of a new file, so a save that merely put a fresh file in place
    // would be noticed.
    ASSERT_EQ(::chmod(lCible.c_str(), 0640), 0);
    // A user number of -1 leaves the owner as it is and changes the group alone.
    ASSERT_EQ(::chown(lCible.c_str(), static_cast<uid_t>(-1), lAutreGroupe), 0);
    m.Liste.Type = 3;
    m.Liste.Sauver(SensExport, lNom);
    if (lParLien) {
      EXPECT_TRUE(fs::is_symlink(lLien));
      EXPECT_EQ(fs::read_symlink(lLien), "partage/format.ini");
    }
    // Read from the target and not through the link, to show that the new bytes reached the linked
    // file.
    EXPECT_EQ(TFichierIni(lCible).LireEntier("General", "Type", 0), 3);
    ASSERT_EQ(::stat(lCible.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, lAutreGroupe);
  }
}

// A format whose folder cannot be synced once it is in place is saved, and the
// log says it may not survive a power cut, naming the file.
TEST_F(FormatsImportExport, AFormatThatCannotBeMadeDurableIsSavedAndTold) {
  static std::vector<std::string> sJournal;
  sJournal.clear();
  const TypeJournalImportExport lAvant = JournalImportExport;
  JournalImportExport = [](const std::string& l) { sJournal.push_back(l); };
  // Stands in for the folder sync and fails like a disk error. It sets errno because the logged
  // message must end with that error's text.
  ProcedureSynchroniserDossier = [](int) {
    errno = EIO;
    return -1;
  };
  TModele m;
  m.Liste.Reinitialiser();
  m.Liste.Type = 1;
  const std::string p = Chemin("durable.ini");
  Ecrire(p, "[General]\r\nType=7\r\n");
  m.Liste.Sauver(SensExport, p);
  // Both globals are restored before the checks, as the ASSERT below may end the test.
  ProcedureSynchroniserDossier = nullptr;
  JournalImportExport = lAvant;
  // Type 1 has replaced the old 7: the failed sync is a warning here, not a failed save.
  EXPECT_EQ(TFichierIni(p).LireEntier("General", "Type", 0), 1);
  ASSERT_EQ(sJournal.size(), 1u);
  EXPECT_EQ(sJournal[0],
            Format(TraduireCle("ZelFichierEcritureNonGarantie"),
                   {p, "synchronisation impossible du dossier " + FDossier.string() + " : " + std::strerror(EIO)}));
}

TEST_F(FormatsImportExport, HostileFilesLoadToUsablePositions) {
  std::string lBinaire;
  // 37 is odd, so the products run through all 256 byte values, 16 times over the 4096 bytes.
  for (int i = 0; i < 4096; ++i) lBinaire += static_cast<char>((i * 37) & 0xFF);
  // Besides raw bytes: a broken section header, numbers too large, negative or held twice, keys
  // missing or huge, settings out of range, and a file above the size limit.
  const std::string kCas[] = {
      lBinaire,
      "[Groupe4\r\nCol2_0=1\r\n",  // unclosed section
      "[Groupe4]\r\nCol2_0=99999999999\r\nCol3_0=-5\r\nCol4_0=2147483647\r\nCol5_0=2147483647\r\n",
      "[Groupe4]\r\n=3\r\nCol2_0\r\n" + std::string(100000, 'x') + "=1\r\n",
      "[General]\r\nSeparateur=$FFFFFFFF\r\nType=-1\r\nSeparateurGroupe=\"\"\r\n",
      std::string(TFichierIni::TailleMaximale + 10, '['),
  };
  const std::string p = Chemin("hostile.ini");
  for (const std::string& c : kCas) {
    Ecrire(p, c);
    // Each text is loaded for both directions, since import may keep gaps and export may not.
    for (uint8_t lSens : {SensImport, SensExport}) {
      ListeDonneesImportExport->Charger(lSens, p);
      EXPECT_NE(ListeDonneesImportExport->SeparateurGroupe, '\0');
      for (const auto& d : ListeDonneesImportExport->Donnees) {
        std::set<int32_t> lVues;
        for (const auto& x : *d->Champs) {
          const int32_t q = x->Position(lSens, 0);
          if (q <= 0) continue;
          EXPECT_TRUE(x->Disponible(lSens));
          // Inserting fails when the column is already in the set, which is how a column held by
          // two fields is found.
          EXPECT_TRUE(lVues.insert(q).second) << d->Nom << " column " << q << " held twice";
        }
        if (lSens == SensExport && !lVues.empty()) {
          // The columns are distinct, so a smallest of 1 and a largest equal to their number leave
          // no gap: three columns must be 1, 2, 3.
          EXPECT_EQ(*lVues.begin(), 1);
          EXPECT_EQ(*lVues.rbegin(), static_cast<int32_t>(lVues.size()));
        }
      }
    }
  }
  // Returns the shared catalogue to its defaults for the tests that follow.
  ListeDonneesImportExport->Reinitialiser();
}

TEST(ModeleImportExport, FindsFieldsByPositionDepthFirstAndTitlesThem) {
  TModele m;
  m.Liste.Reinitialiser();
  // Field 7 lies inside the group, so finding it already needs the recursive search.
  TChampImportExport* lEnfant = m.B->TrouverChamp(7);
  ASSERT_NE(lEnfant, nullptr);
  EXPECT_EQ(m.B->ChampALaPosition(SensExport, 0, 2), lEnfant);  // a child is found under its group
  EXPECT_EQ(m.A->ChampALaPosition(SensImport, 0, 6)->Ident, 6);
  EXPECT_EQ(m.A->ChampALaPosition(SensExport, 0, 6), nullptr);  // import only
  // The field still holds column 2; giving up retention alone must hide it from the search.
  m.A->TrouverChamp(2)->RetenuImport = false;
  EXPECT_EQ(m.A->ChampALaPosition(SensImport, 0, 2), nullptr);
  // Layouts go from 0 to 2, so 7 gives null and no array is read.
  EXPECT_EQ(m.A->ChampALaPosition(SensImport, 7, 1), nullptr);  // no such layout
  EXPECT_EQ(m.A->NbDispositionsImport, 1);
  // Kind B received no field through an import method, so its import count is still 0.
  EXPECT_EQ(m.B->NbDispositionsImport, 0);

  const TChampImportExport* c = m.A->TrouverChamp(1);
  EXPECT_EQ(TitreChamp(c, 0, SensImport), "ColA1");
  // Field 1 is mandatory on import alone: the title is marked there and the export title further
  // down is not.
  EXPECT_EQ(TitreChamp(c, 1, SensImport), "* a");
  EXPECT_EQ(TitreChamp(c, 2, SensExport), "a");
  EXPECT_EQ(TitreChamp(nullptr, 2, SensImport), TraduireCle("VclImportExportChampIgnore"));

  // Traversal order: a group before its children; only placed fields.
  static std::vector<int32_t> sVus;
  sVus.clear();
  // Layout 0 asks for placed fields and -1 switches the other placement test off. The action
  // returns false, so the walk goes to the end.
  ParcourirChampsPlaces(
      m.B->Champs.get(), SensExport, 0, -1, true, false, true,
      [](TChampImportExport* x, void*) {
        sVus.push_back(x->Ident);
        return false;
      },
      nullptr);
  EXPECT_EQ(sVus, (std::vector<int32_t>{1, 7}));
  // The action answers true at field 3, and the traversal hands that back as its own result.
  EXPECT_TRUE(ParcourirChamps(
      m.A->Champs.get(), [](TChampImportExport* x, void*) { return x->Ident == 3; }, nullptr));
}

namespace {
// RFC 4180 as a spreadsheet reads it: a field between quotes may hold the
// separator, doubled quotes and line breaks; records end in CR LF or LF.
std::vector<std::vector<std::string>> LireCsv(const std::string& aTexte, char aSeparateur) {
  // There is always one open record at the end of r; a line end closes it and opens the next.
  std::vector<std::vector<std::string>> r(1);
  std::string lChamp;
  // lCite is true between quotes. lApresCitation is true from a closing quote to the next
  // separator or line end, where any further text is an error.
  bool lCite = false, lApresCitation = false;
  for (size_t i = 0; i < aTexte.size(); ++i) {
    const char c = aTexte[i];
    if (lCite) {
      if (c != '"') {
        lChamp += c;
      } else if (i + 1 < aTexte.size() && aTexte[i + 1] == '"') {
        lChamp += '"';
        // Steps over the second quote of the pair, which would otherwise be taken for the closing
        // one.
        ++i;
      } else {
        lCite = false;
        lApresCitation = true;
      }
    } else if (c == '"' && lChamp.empty() && !lApresCitation) {
      lCite = true;
    } else if (c == aSeparateur) {
      r.back().push_back(lChamp);
      lChamp.clear();
      lApresCitation = false;
    } else if (c == '\n' || (c == '\r' && i + 1 < aTexte.size() && aTexte[i + 1] == '\n')) {
      // CR LF counts as one line end, so its LF is skipped. A CR by itself outside quotes is
      // ordinary text.
      if (c == '\r') ++i;
      r.back().push_back(lChamp);
      lChamp.clear();
      lApresCitation = false;
      r.emplace_back();
    } else {
      EXPECT_FALSE(lApresCitation) << "text after a closing quote";
      lChamp += c;
    }
  }
  EXPECT_FALSE(lCite) << "quote left open";
  // A last record without a line end is completed here.
  if (!lChamp.empty() || !r.back().empty()) r.back().push_back(lChamp);
  // After a final line end the open record is empty and is no record of the text.
  if (r.back().empty()) r.pop_back();
  return r;
}
}  // namespace

// Exported lines read back by a spreadsheet cell for cell, whatever a value holds;
// a value that needs no quotes is written as it stands.
TEST(ModeleImportExport, ExportedLinesReadBackCellForCell) {
  // The values hold each separator tried below, quotes, CR, LF, Windows-1252 bytes and an empty
  // text, so whichever separator is in use some cells need quotes and others do not.
  const std::vector<std::vector<std::string>> kLignes = {
      {"Fran\xE7"
       "ais; latin, grec",
       "12,50", "\"cit\xE9\" d'abord", "ligne 1\r\nligne 2"},
      {"fin\n", "tab\tul\xE9", "\x80 \x9C \x92 \xAB \xBB", ""},
      {"a\"b", "\"", " ; ", "\r"},
  };
  for (const char* lSeparateur : {";", "\t", ","}) {
    SCOPED_TRACE(static_cast<int>(lSeparateur[0]));
    TMoteurImportExport lMoteur;
    lMoteur.Separateur = lSeparateur;
    std::string lTexte;
    for (const auto& v : kLignes) {
      TypeLongSet l;
      LongSetInitialiser(l);
      // The widths are not applied when there is a separator, but there must be one per value or
      // nothing is written. Values longer than 8 bytes must come back whole.
      for (size_t k = 0; k < v.size(); ++k) LongSetAjouterEnFin(8, l);
      JoindreValeurs(&lMoteur, v, l, lTexte);
      LongSetLiberer(l);
      // The record's line end is added here, since JoindreValeurs writes none.
      lTexte += "\r\n";
    }
    const auto lLu = LireCsv(lTexte, lSeparateur[0]);
    ASSERT_EQ(lLu.size(), kLignes.size()) << lTexte;
    for (size_t i = 0; i < kLignes.size(); ++i) {
      auto lAttendu = kLignes[i];
      lAttendu.push_back("");  // each value is followed by the separator
      EXPECT_EQ(lLu[i], lAttendu) << lTexte;
    }
  }
}

TEST(ModeleImportExport, JoiningValuesSeparatedOrFixedWidth) {
  struct {
    const char* Separateur;
    std::vector<std::string> Valeurs;
    std::vector<uint32_t> Largeurs;
    const char* Attendu;
  } const kCas[] = {
      {";", {"a", "b"}, {1, 1}, "[a;b;"},
      // Quoted only when a value holds the separator, a quote or a line break.
      {";", {"12,50", "a;b", "x\"y"}, {1, 1, 1}, "[12,50;\"a;b\";\"x\"\"y\";"},
      {",", {"12,50", " a b "}, {1, 1}, "[\"12,50\", a b ,"},
      {"\t", {"a b", "l1\nl2", "\xE9;"}, {1, 1, 1}, "[a b\t\"l1\nl2\"\t\xE9;\t"},
      {"", {"a;\"", "x"}, {3, 1}, "[a;\"x"},
      {"", {"abcd", "x"}, {3, 2}, "[abcx "},
      {"", {"", "\xE9"}, {2, 1}, "[  \xE9"},
      // A fixed-width line holds no line break: each CR or LF is a space, the widths kept.
      {"", {"l1\r\nl2", "a\rbcd", "x\n", "\n"}, {6, 3, 3, 1}, "[l1  l2a bx   "},
      {";", {"a", "b", "c"}, {1, 1}, "["},
      {";", {}, {}, "["},
  };
  // The last two cases, three values with two widths and no values at all, must leave the line
  // untouched. With no separator, semicolons and quotes are copied as they are.
  for (const auto& c : kCas) {
    TMoteurImportExport lMoteur;
    lMoteur.Separateur = c.Separateur;
    TypeLongSet l;
    LongSetInitialiser(l);
    for (uint32_t x : c.Largeurs) LongSetAjouterEnFin(x, l);
    // The bracket is there before the call and must survive it, which shows that the values are
    // appended and the line is not cleared.
    std::string lLigne = "[";
    JoindreValeurs(&lMoteur, c.Valeurs, l, lLigne);
    // The set is released by hand; its widths must stay alive until the line is joined.
    LongSetLiberer(l);
    EXPECT_EQ(lLigne, c.Attendu);
  }
}

}  // namespace
