// Attached documents: pieces pushed by the server written to the teacher's
// folder (real files), refused pieces and names, deletes with their links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/RepertoireApplication.h"
#include "platform/DateTime.h"
#include "store/Xi.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace DocumentsJoints_test_detail {
namespace fs = std::filesystem;
namespace DR = DispositionRelationDocumentJointTAF;
namespace DJ = DispositionDocumentJoint;
namespace DR = DispositionRelationDocumentJointTAF;

// Builds a document record that is zero except for the fields the tests need. The stored name has
// no extension: the file gets it from the source name, so "doc_1" with "plan.pdf" ends as
// doc_1.pdf. The state stays 0, which means no piece has arrived yet.
std::vector<uint8_t> Document(int64_t aTaille, uint32_t aProfesseur, const std::string& aNom = "doc_1",
                              const std::string& aSource = "C:\\cours\\plan.pdf")
{
  std::vector<uint8_t> e(DJ::TailleEnregistrement, 0);
  e[DJ::Genre] = 1;
  EcrireTexte(e, DJ::NomStocke, aNom);
  EcrireTexte(e, DJ::NomSource, aSource);
  EcrireU32(e, DJ::Professeur, aProfesseur);
  // The time is the fraction of a day added to the date: 10:30 is 37800 / 86400 = 0.4375.
  EcrireDouble(e, DJ::DateModification, EncodeDate(2024, 3, 5) + (10.0 * 3600 + 30 * 60) / 86400.0);
  // The size is a signed 64-bit field, so it is copied whole; EcrireU32 would fill only half of
  // it.
  std::memcpy(e.data() + DJ::Taille, &aTaille, 8);
  return e;
}

// Parameter of a piece order: position, length, 4 bytes of nothing, the bytes.
std::vector<uint8_t> Morceau(int64_t aPosition, int32_t aLongueur, uint8_t aOctet, size_t aEnvoyes = SIZE_MAX)
{
  // aEnvoyes caps the bytes really carried while the header still announces aLongueur: Morceau(0,
  // 1000, 'x', 10) is 26 bytes long and declares 1000. A zero or negative length gives the 16-byte
  // header alone.
  std::vector<uint8_t> p(16 + std::min<size_t>(aEnvoyes, aLongueur > 0 ? size_t(aLongueur) : 0), aOctet);
  std::memcpy(p.data(), &aPosition, 8);
  std::memcpy(p.data() + 8, &aLongueur, 4);
  // The constructor filled the header with aOctet too, so its last four bytes have to be cleared.
  std::memset(p.data() + 12, 0, 4);
  return p;
}

// Fixture with one teacher and empty document and link tables. The files land under Racine, which
// depends on the base number, so that number has to be set before Racine is built.
class DocumentsJoints : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A number from 40000 to 59999 taken from the process id fits 16 bits and keeps test processes
    // running side by side mostly in different folders.
    NumerosBase[0] = static_cast<uint16_t>(40000 + getpid() % 20000);
    UniteProfesseur.CreerTable();
    UniteDocumentJoint.CreerTable();
    UniteRelationDocumentJointTAF.CreerTable();
    std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
    // The teacher's folder is named after the ident 77, while documents refer to the teacher by
    // the record number returned here.
    Prof = InsererEnregistrement(UniteProfesseur, 77, p);
    Racine = RepertoireApplication() + "DocJoint/" + std::to_string(NumerosBase[0]) + "/";
  }
  void TearDown() override
  {
    // Tables and any reception in progress outlive a test, so both are released here before the
    // next SetUp.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    LibererReceptionDocumentJoint();
    std::error_code e;
    // The error_code overload does not throw, which matters for tests that never wrote a file.
    fs::remove_all(Racine, e);
    NumerosBase[0] = 0;
  }
  // Sends one piece as the server's order would. The size passed is that of the real buffer, so a
  // header announcing more than it carries can be detected.
  bool Pousser(uint32_t aIdent, const std::vector<uint8_t>& p)
  {
    return ExecuterOrdreDocumentJoint(CodeMorceauDocumentJoint, aIdent, static_cast<uint32_t>(p.size()), p.data());
  }
  // Finding the document also makes it the current record, and several tests rely on this to read
  // or delete it right after. 0xFF stands for an unknown document.
  uint8_t EtatDe(uint32_t aIdent)
  {
    return TrouverDocumentJoint(aIdent) ? UniteDocumentJoint.Octet(DJ::Etat) : 0xFF;
  }
  TCaptureLien lien{false};
  uint32_t Prof = 0;
  std::string Racine;
};
}  // namespace DocumentsJoints_test_detail

using DocumentsJoints_test_detail::Document;
using DocumentsJoints_test_detail::Morceau;
namespace DJ = DispositionDocumentJoint;
namespace fs = std::filesystem;
namespace DR = DispositionRelationDocumentJointTAF;
using DocumentsJoints_test_detail::DocumentsJoints;

// Two pieces, 600 + 400 bytes, fill the declared size of 1000. The file appears only with the
// second one.
TEST_F(DocumentsJoints, PiecesInOrderGiveTheFileWithItsDateInTheTeachersFolder)
{
  ASSERT_NE(InsererEnregistrement(UniteDocumentJoint, 5, Document(1000, Prof)), 0u);
  EXPECT_TRUE(Pousser(5, Morceau(0, 600, 'a')));
  EXPECT_EQ(EtatDe(5), EtatDocumentEnReception);
  // Reads the record that EtatDe(5) has just made current.
  EXPECT_EQ(UniteDocumentJoint.Valeur32(DJ::OctetsRecus), 600u);
  const std::string lFichier = Racine + "77/doc_1.pdf";
  // At 600 bytes of 1000 nothing may be visible on disk yet.
  EXPECT_FALSE(fs::exists(lFichier));
  EXPECT_TRUE(Pousser(5, Morceau(600, 400, 'b')));
  EXPECT_EQ(EtatDe(5), EtatDocumentComplet);
  ASSERT_TRUE(fs::exists(lFichier));
  std::ifstream f(lFichier, std::ios::binary);
  const std::string lOctets((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(lOctets, std::string(600, 'a') + std::string(400, 'b'));
  struct stat s{};
  ASSERT_EQ(stat(lFichier.c_str(), &s), 0);
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 124 and 2 are March 2024. With tm_isdst at -1,
  // mktime works out daylight saving itself, and the record's date is thus checked as local time.
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 10, t.tm_min = 30, t.tm_isdst = -1;
  EXPECT_EQ(s.st_mtime, mktime(&t));
  std::string lRelatif;
  TrouverDocumentJoint(5);
  // With false the path starts at DocJoint instead of the application folder.
  ASSERT_TRUE(FichierDocumentJoint(UniteDocumentJoint.Enregistrement(), false, lRelatif));
  EXPECT_EQ(lRelatif, "DocJoint/" + std::to_string(NumerosBase[0]) + "/77/doc_1.pdf");

  // An empty document completed by an empty piece (order without parameter).
  ASSERT_NE(InsererEnregistrement(UniteDocumentJoint, 6, Document(0, Prof, "vide", "vide")), 0u);
  // With a size of 0 there is nothing to carry, so a null parameter is accepted and completes the
  // document. The source name has no extension, hence the bare file name.
  EXPECT_TRUE(ExecuterOrdreDocumentJoint(CodeMorceauDocumentJoint, 6, 0, nullptr));
  EXPECT_EQ(EtatDe(6), EtatDocumentComplet);
  EXPECT_EQ(fs::file_size(Racine + "77/vide"), 0u);
}

// Each case breaks one rule on a 1000-byte document: 900 + 200 passes the end, -16 + 16 ends at 0
// but starts before the file, and a second piece at 500 or 600 does not start where the previous
// one stopped.
TEST_F(DocumentsJoints, BadPiecesFailTheDocumentAndWriteNothing)
{
  struct Cas {
    const char* Nom;
    std::vector<std::vector<uint8_t>> Morceaux;
    bool ParametreValide;
  };
  const std::vector<Cas> lCas = {
      {"beyond the size", {Morceau(900, 200, 'x')}, true},
      {"negative position", {Morceau(-16, 16, 'x')}, true},
      {"overlap", {Morceau(0, 600, 'x'), Morceau(500, 500, 'y')}, true},
      {"gap", {Morceau(0, 400, 'x'), Morceau(600, 400, 'y')}, true},
      {"empty piece of a non-empty document", {Morceau(0, 0, 'x')}, true},
  };
  uint32_t lIdent = 10;
  for (const Cas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    // Idents run from 11 to 15, and 11 is used again below, once its transfer has failed.
    ++lIdent;
    ASSERT_NE(InsererEnregistrement(UniteDocumentJoint, lIdent, Document(1000, Prof, "d" + std::to_string(lIdent))), 0u);
    // Every piece before the bad one is taken; the bad one is not done.
    for (size_t i = 0; i < c.Morceaux.size(); ++i) EXPECT_EQ(Pousser(lIdent, c.Morceaux[i]), i + 1 < c.Morceaux.size());
    EXPECT_EQ(EtatDe(lIdent), EtatDocumentEchec);
    EXPECT_FALSE(fs::exists(Racine + "77/d" + std::to_string(lIdent) + ".pdf"));
  }
  // A length beyond the bytes the order carries, or a parameter shorter than its header: not done, nothing changed.
  ASSERT_NE(InsererEnregistrement(UniteDocumentJoint, 30, Document(1000, Prof, "d30")), 0u);
  EXPECT_FALSE(Pousser(30, Morceau(0, 1000, 'x', 10)));
  // Only 8 of the 16 header bytes are announced, so the length field lies outside the parameter.
  EXPECT_FALSE(ExecuterOrdreDocumentJoint(CodeMorceauDocumentJoint, 30, 8, Morceau(0, 0, 'x').data()));
  // A malformed order leaves the state at 0, whereas a well-formed piece that does not fit marks
  // the document as failed.
  EXPECT_EQ(EtatDe(30), 0);
  // A document over the cap is refused before any buffer is made.
  ASSERT_NE(InsererEnregistrement(UniteDocumentJoint, 31, Document(TailleMaximaleDocumentJoint + 1, Prof, "d31")), 0u);
  EXPECT_FALSE(Pousser(31, Morceau(0, 10, 'x')));
  EXPECT_EQ(EtatDe(31), EtatDocumentEchec);
  // A failed transfer starts again from the first piece.
  EXPECT_TRUE(Pousser(11, Morceau(0, 1000, 'z')));
  // Document 11 failed in the first case of the loop; one piece covering all 1000 bytes from
  // position 0 completes it.
  EXPECT_EQ(EtatDe(11), EtatDocumentComplet);
  // Unknown document, other codes of the family.
  EXPECT_FALSE(Pousser(999, Morceau(0, 10, 'x')));
  // A piece for an unknown ident does not create a record.
  EXPECT_FALSE(TrouverDocumentJoint(999));
  EXPECT_TRUE(ExecuterOrdreDocumentJoint(CodeDocumentJointSansEffet, 0x101, 0, nullptr));
  EXPECT_FALSE(ExecuterOrdreDocumentJoint(CodeDocumentJointSansEffet, 0x100, 0, nullptr));
  EXPECT_FALSE(ExecuterOrdreDocumentJoint(0x80940402, 5, 0, nullptr));
}

// Either name can be bad: the stored one through separators, dots, a colon, a control character or
// emptiness, the source one through what follows its dot.
TEST_F(DocumentsJoints, NamesThatLeaveTheFolderAreRefused)
{
  const std::vector<std::pair<std::string, std::string>> lNoms = {
      {"../../evil", "a.txt"}, {"..", "a.txt"},      {"a/b", "a.txt"},       {"a\\b", "a.txt"},
      {"c:x", "a.txt"},        {"", "a.txt"},        {"ok", "x.p/../../e"},  {"ok", "x.a b"},
      {std::string("a\x01", 2), "a.txt"}};
  // A file outside the documents folder that a traversal name would reach.
  const std::string lTemoin = RepertoireApplication() + "evil.pdf";
  uint32_t lIdent = 50;
  for (const auto& [lNom, lSource] : lNoms) {
    SCOPED_TRACE(lNom + " / " + lSource);
    ++lIdent;
    // The size matches the single 4-byte piece, so only the name can cause the refusal.
    ASSERT_NE(InsererEnregistrement(UniteDocumentJoint, lIdent, Document(4, Prof, lNom, lSource)), 0u);
    EXPECT_FALSE(Pousser(lIdent, Morceau(0, 4, 'x')));  // not done, and counted
    EXPECT_EQ(EtatDe(lIdent), EtatDocumentEchec);
    std::string f;
    EXPECT_FALSE(FichierDocumentJoint(UniteDocumentJoint.Enregistrement(), true, f));
    // Deletes the current document, the one EtatDe found, and succeeds although no path can be
    // built for it.
    EXPECT_TRUE(SupprimerDocumentJoint());  // the record goes, no file is touched
  }
  EXPECT_FALSE(fs::exists(lTemoin));
  EXPECT_FALSE(fs::exists(Racine + "evil"));
}

// Links hold the record numbers d1 and d2, while pieces and searches use the idents 1 and 2.
TEST_F(DocumentsJoints, DeletingADocumentRemovesItsFileAndLinks)
{
  const uint32_t d1 = InsererEnregistrement(UniteDocumentJoint, 1, Document(3, Prof, "un"));
  const uint32_t d2 = InsererEnregistrement(UniteDocumentJoint, 2, Document(3, Prof, "deux"));
  ASSERT_TRUE(d1 && d2);
  EXPECT_TRUE(Pousser(1, Morceau(0, 3, 'u')));
  ASSERT_TRUE(fs::exists(Racine + "77/un.pdf"));
  // A link joins a document to a homework item or to a lesson-log entry; the unused side is 0.
  auto Relation = [&](uint32_t aIdent, uint32_t aDoc, uint32_t aTravail, uint32_t aCahier) {
    std::vector<uint8_t> r(DR::Taille, 0);
    EcrireU32(r, DR::Document, aDoc);
    EcrireU32(r, DR::TravailAFaire, aTravail);
    EcrireU32(r, DR::CahierDeTexte, aCahier);
    return InsererEnregistrement(UniteRelationDocumentJointTAF, aIdent, r);
  };
  Relation(1, d1, 4, 0);
  Relation(2, d1, 0, 8);
  Relation(3, d2, 4, 0);
  EXPECT_TRUE(ExisteRelationDocumentTravail(d1, 4));
  EXPECT_TRUE(ExisteRelationDocumentCahier(d1, 8));
  EXPECT_FALSE(ExisteRelationDocumentCahier(d2, 8));
  std::vector<uint32_t> lVus;
  // The callback returns false to go on to the next document, and the results travel through the
  // untyped pointer.
  PourChaqueDocumentDeTravailAFaire(4, [](void* v) {
    static_cast<std::vector<uint32_t>*>(v)->push_back(UniteDocumentJoint.Ident());
    return false;
  }, &lVus);
  EXPECT_EQ(lVus, (std::vector<uint32_t>{1, 2}));

  // Homework 4 deleted: d2 had only that link and goes; d1 keeps its lesson-log link.
  PourChaqueDocumentDeTravailAFaire(4, &RetirerDocumentDeRelation, nullptr);
  EXPECT_TRUE(TrouverDocumentJoint(1));
  EXPECT_FALSE(TrouverDocumentJoint(2));
  // Of the three links, the two of homework 4 are gone and the one from d1 to entry 8 is left.
  EXPECT_EQ(UniteRelationDocumentJointTAF.Nombre(), 1u);

  ASSERT_TRUE(TrouverDocumentJoint(1));
  EXPECT_TRUE(SupprimerDocumentJoint());
  // Deleting the document directly removes its last link and its file as well.
  EXPECT_EQ(UniteRelationDocumentJointTAF.Nombre(), 0u);
  EXPECT_FALSE(fs::exists(Racine + "77/un.pdf"));
}

// Ident 9 is inserted first and so gets the lower record number; it comes out before ident 3,
// which shows that the section is not sorted by ident.
TEST_F(DocumentsJoints, SectionInRecordNumberOrderAndEmptySlotIsSafe)
{
  InsererEnregistrement(UniteDocumentJoint, 9, Document(1, Prof, "a"));
  InsererEnregistrement(UniteDocumentJoint, 3, Document(1, Prof, "b"));
  const std::string s = SectionTable(UniteDocumentJoint);
  // Each record takes 584 bytes in the section and begins with its ident.
  ASSERT_EQ(s.size(), 2u * 584);
  EXPECT_EQ(s[0], 9);
  EXPECT_EQ(s[584], 3);

  // TearDown releases the tables a second time, so LibererTable has to accept one that is already
  // released.
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  // No table: nothing keeps the piece, so it is not done.
  EXPECT_FALSE(Pousser(9, Morceau(0, 1, 'x')));
  EXPECT_FALSE(TrouverDocumentJoint(9));
  EXPECT_FALSE(SupprimerDocumentJoint());
  EXPECT_FALSE(ExisteRelationDocumentTravail(1, 1));
  EXPECT_EQ(NombreRelationsDocument(), 0u);
  EXPECT_FALSE(RetirerDocumentDeRelation(nullptr));
  EXPECT_EQ(SectionTable(UniteDocumentJoint), "");
}
