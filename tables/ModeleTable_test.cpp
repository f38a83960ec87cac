/*
 * Exercises the table-unit template on two small linked tables, a parent and a child whose records
 * point to it, through both roads a change can take. With the captured link disconnected, orders
 * are applied to the in-memory tables, and the tests read back idents, counters, cursors and
 * section bytes. With it connected, the same calls must leave the tables alone, and the tests
 * compare the requests recorded by the capture byte for byte. The fixture recreates both tables
 * and resets their ident counters before each of its tests, so idents start at 1 unless a test
 * moves a counter. Links are given as record numbers, while images and requests carry idents.
 */
#include "tables/ModeleTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "link/NetXi.h"
#include "platform/Forms.h"
#include "store/Xi.h"
#include "tables/testsupport/CaptureLien.h"
#include "ui/Patienc3.h"

namespace ModeleTable_test_detail {
// Parent: tag, ident, code ShortString[5].   Image: ident, code (6) = 10 bytes.
// Child: tag, ident, parent link at 8, name ShortString[10] at 12, value int32 at 24.
// Image: ident, parent ident at 4, name at 8 (11 bytes), 1 padding, value at 20 = 24 bytes.
constexpr int32_t NumeroParent = 86, NumeroEnfant = 87;
// The third hex pair, EE, is the module number given to Enfant below; the Parent orders use ED in
// the same place.
constexpr uint32_t CodeCreer = 0x80EE0100, CodeModifier = 0x80EE0200, CodeSupprimer = 0x80EE0300;

// The code takes 6 bytes (a length byte and 5 characters), so the image is 4 + 6 = 10 bytes. With
// no extra index, several parents may share a code, which the walker test relies on.
TUniteTable Parent({"TableParentEssai", NumeroParent, 0xED, 16, 10, {{GenreChampImage::Texte, 8, 4, 5}}, {}});
// Index 1 is the ident and is made by the template, so the two listed here are index 2 (parent
// link, duplicates allowed) and index 3 (value, unique). Two children with the same value can
// therefore not coexist, which is why the tests give each child its own value. The link names its
// table by number only and is resolved through the registry.
TUniteTable Enfant({"TableEnfantEssai",
                    NumeroEnfant,
                    0xEE,
                    28,
                    24,
                    {{GenreChampImage::Lien, 8, 4, 4, NumeroParent},
                     {GenreChampImage::Texte, 12, 8, 10},
                     {GenreChampImage::Copie, 24, 20, 4}},
                    {{false, {{8, 4, &ComparaisonCardinaux}}}, {true, {{24, 4, &ComparaisonEntiersLongs}}}}});

// Builds a whole memory record with tag and ident left at 0, since a create supplies the ident.
// aParent is a record number of Parent, not an ident, and 0 means no parent. The name fills bytes
// 12 to 22, byte 23 is padding, and the value starts at 24.
std::vector<uint8_t> RecordEnfant(uint32_t aParent, const char* aNom, int32_t aValeur) {
  std::vector<uint8_t> r(28, 0);
  std::memcpy(r.data() + 8, &aParent, 4);
  ShortString<10>(aNom).Ecrire(r.data() + 12);
  std::memcpy(r.data() + 24, &aValeur, 4);
  return r;
}

// The code starts at 8, after the tag and ident words, and ends at byte 13; the last two bytes of
// the 16 stay 0.
std::vector<uint8_t> RecordParent(const char* aCode) {
  std::vector<uint8_t> r(16, 0);
  ShortString<5>(aCode).Ecrire(r.data() + 8);
  return r;
}

// Returns the written section as bytes. Without a list it holds the records in ascending ident
// order; a list holds idents, not record numbers, and sets the order itself.
std::string Section(TUniteTable& aUnite, const TypeLongSet* aListe = nullptr) {
  TMemoryStream f;
  aUnite.EcrireTable(f, aListe);
  return f.Texte();
}

class ModeleTableTest : public ::testing::Test {
 protected:
  // Registration comes first because Enfant's link finds Parent by table number; repeating it for
  // each test adds nothing, as a unit is registered once. Zeroing the counters makes the first
  // ident 1 whatever an earlier test created.
  void SetUp() override {
    EnregistrerUniteTable(Parent);
    EnregistrerUniteTable(Enfant);
    CompteursArticles[0][NumeroParent] = 0;
    CompteursArticles[0][NumeroEnfant] = 0;
    Parent.CreerTable();
    Enfant.CreerTable();
  }
  // Frees the tables only. The units stay in the registry, since a unit leaves it when destroyed
  // and these two live as long as the program.
  void TearDown() override {
    Parent.LibererTable();
    Enfant.LibererTable();
  }
  // Starts disconnected, so the records a test sets up are created locally; setting Connecte later
  // switches the same calls to the server road.
  TCaptureLien lien{false};
};

// Walk callback that deletes the record it is given. Returning false lets the walk go on, so the
// walker must already hold the next record when this runs.
bool CompterEtSupprimer(void* aDonnees) {
  ++*static_cast<int*>(aDonnees);
  Enfant.Supprimer(CodeSupprimer);
  return false;
}
}  // namespace ModeleTable_test_detail

using namespace ModeleTable_test_detail;

// The registry is shared by the whole program and may already hold Parent and Enfant, so sizes are
// compared with the one read at the start.
TEST(ModeleTableRegistre, ARegisteredUnitIsFoundOnceUntilItIsDestroyed) {
  const size_t lAvant = UnitesTables().size();
  {
    // The inner block ends this unit's life early, so that the checks after it see the registry
    // once the destructor has run.
    TUniteTable lUnite({"TableRegistreEssai", 88, 0xEF, 8, 4, {}, {}});
    EXPECT_EQ(UniteDeNumero(88), nullptr);  // constructing does not register
    EnregistrerUniteTable(lUnite);
    EnregistrerUniteTable(lUnite);
    EXPECT_EQ(UniteDeNumero(88), &lUnite);
    EXPECT_EQ(UnitesTables().size(), lAvant + 1);
  }
  EXPECT_EQ(UniteDeNumero(88), nullptr);
  EXPECT_EQ(UnitesTables().size(), lAvant);
}

// Runs outside the fixture, which would create the tables, and so needs its own link capture.
// Freeing Enfant first gives an empty slot whichever tests ran before. Even an unmatched restore
// of the position must pass quietly.
TEST(ModeleTableVide, EverythingIsSafeOnASlotWithoutTable) {
  TCaptureLien lien(false);
  Enfant.LibererTable();
  EXPECT_EQ(Enfant.Nombre(), 0u);
  EXPECT_EQ(Section(Enfant), "");
  EXPECT_FALSE(Enfant.Trouver(1));
  auto r = RecordEnfant(0, "x", 1);
  EXPECT_FALSE(Enfant.Creer(CodeCreer, r.data()));
  EXPECT_FALSE(Enfant.Supprimer(CodeSupprimer));
  Enfant.EmpilerPosition();
  Enfant.DepilerPosition();
  EXPECT_EQ(lien.Marques, 0);
  EXPECT_TRUE(lien.Requetes.empty());
}

// Idents come from the table's counter, and a refused create must hand its ident back. Record b
// repeats the value 10, so index 3 refuses it and the counter returns to 1; c then gets ident 2
// instead of leaving a gap at 2 and getting 3.
TEST_F(ModeleTableTest, LocalCreateTakesCounterIdentsAndGivesBackRefusedOnes) {
  auto a = RecordEnfant(0, "a", 10), b = RecordEnfant(0, "b", 10), c = RecordEnfant(0, "c", 20);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  EXPECT_EQ(Enfant.Ident(), 1u);
  EXPECT_FALSE(Enfant.Creer(CodeCreer, b.data()));  // duplicate value in the unique index 3
  EXPECT_EQ(CompteursArticles[0][NumeroEnfant], 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, c.data()));
  EXPECT_EQ(Enfant.Ident(), 2u);
  // Filled in the table's own buffer, as callers usually do.
  Enfant.ViderEnregistrement();
  // 0x1e is 30, a value not used yet. The buffer passed to Creer is also the one the new record
  // ends up in, so the create must cope with its input and its output being the same memory.
  std::memcpy(Enfant.Enregistrement() + 24, "\x1e\0\0\0", 4);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, Enfant.Enregistrement()));
  EXPECT_EQ(Enfant.Ident(), 3u);
  EXPECT_EQ(Enfant.Nombre(), 3u);
  // Three accepted creates give three marks; the refused one leaves none.
  EXPECT_EQ(lien.Marques, 3);
  EXPECT_TRUE(lien.Requetes.empty());
}

TEST_F(ModeleTableTest, SectionTurnsLinksIntoIdentsAndDanglingLinksIntoZero) {
  auto p1 = RecordParent("P1"), p2 = RecordParent("P2");
  // Starting from 40 gives the parents idents 41 and 42, far from their record numbers, so a
  // section that wrote record numbers by mistake would not match.
  CompteursArticles[0][NumeroParent] = 40;
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p1.data()));
  const uint32_t lNumeroP1 = XiNumeroCourant(Parent.Handle());
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p2.data()));
  const uint32_t lNumeroP2 = XiNumeroCourant(Parent.Handle());
  // The links are crossed on purpose: child 1 points to P2 and child 2 to P1, so the order of the
  // parents cannot pass for the right link.
  auto e1 = RecordEnfant(lNumeroP2, "deux", 7), e2 = RecordEnfant(lNumeroP1, "un", 8);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, e1.data()));
  ASSERT_TRUE(Enfant.Creer(CodeCreer, e2.data()));
  // Trouver takes an ident, so this removes P1 and leaves child 2 with a link to a record that is
  // gone.
  ASSERT_TRUE(Parent.Trouver(41));
  ASSERT_TRUE(Parent.Supprimer(0x80ED0300));
  ASSERT_TRUE(Parent.Trouver(42));  // the parent's cursor must survive the writes below

  const std::string s = Section(Enfant);
  ASSERT_EQ(s.size(), Enfant.TailleSection(Enfant.Nombre()));
  // Child 1 carries 0x2a = 42, the ident of P2, and child 2 carries 0 for the deleted P1. In the
  // first image the length byte and "deux" take 5 bytes, then 6 unused name bytes and 1 padding
  // byte bring the value to offset 20.
  const std::string lAttendu = std::string(
                                   "\x01\0\0\0\x2a\0\0\0\x04"
                                   "deux\0\0\0\0\0\0\0\x07\0\0\0",
                                   24) +
                               std::string("\x02\0\0\0\0\0\0\0\x02un\0\0\0\0\0\0\0\0\0\x08\0\0\0", 24);
  EXPECT_EQ(s, lAttendu);
  EXPECT_EQ(Parent.Ident(), 42u);

  // The list must be initialised before use and freed by hand at the end. Idents 2 then 1 must
  // give the two 24-byte images swapped, because a listed section follows the list and not the
  // ident order.
  TypeLongSet lListe;
  LongSetInitialiser(lListe);
  LongSetAjouterEnFin(2, lListe);
  LongSetAjouterEnFin(1, lListe);
  EXPECT_EQ(Section(Enfant, &lListe), lAttendu.substr(24) + lAttendu.substr(0, 24));
  LongSetLiberer(lListe);
}

// On the server road a change is sent and nothing is stored here, so Enfant keeps its single
// record through a create, a field change and two deletes. Success then depends on the reply: once
// Reponse is 0 the same delete returns false.
TEST_F(ModeleTableTest, ServerRoadSendsImagesAndChangesNothingHere) {
  auto a = RecordEnfant(0, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  lien.Connecte = true;
  lien.OctetsReponse = {1, 0, 0, 0};
  auto b = RecordEnfant(0, "b", 2);
  EXPECT_TRUE(Enfant.Creer(CodeCreer, b.data()));
  ASSERT_TRUE(Enfant.Trouver(1));
  EXPECT_TRUE(Enfant.ModifierChamp(CodeModifier, 24, "\x05\0\0\0", 4));
  EXPECT_TRUE(Enfant.Supprimer(CodeSupprimer));
  lien.Reponse = 0;
  EXPECT_FALSE(Enfant.Supprimer(CodeSupprimer));

  // The refused delete is counted too, because it was sent before its reply was known.
  ASSERT_EQ(lien.Requetes.size(), 4u);
  EXPECT_EQ(lien.Requetes[0].Code, CodeCreer);
  EXPECT_EQ(lien.Requetes[0].Valeur, 0u);
  // A create goes out with ident 0 in its image and 0 as request value, as no ident exists yet.
  // The name sits at image offset 8 and the value at 20.
  EXPECT_EQ(lien.Requetes[0].Donnees,
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(lien.Requetes[1].Valeur, 1u);
  // A single-field change sends just the 4 bytes of the field; the record is named by the request
  // value, here ident 1.
  EXPECT_EQ(lien.Requetes[1].Donnees, std::vector<uint8_t>({5, 0, 0, 0}));
  EXPECT_EQ(lien.Requetes[2].Code, CodeSupprimer);
  EXPECT_TRUE(lien.Requetes[2].Donnees.empty());
  EXPECT_EQ(Enfant.Nombre(), 1u);
  EXPECT_EQ(lien.Marques, 1);  // only the local create
}

TEST_F(ModeleTableTest, ServerRoadModifySendsTheWholeImageUnderTheCurrentIdent) {
  auto a = RecordEnfant(0, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  lien.Connecte = true;
  auto b = RecordEnfant(0, "b", 7);
  EXPECT_TRUE(Enfant.Modifier(CodeModifier, b.data()));

  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, CodeModifier);
  EXPECT_EQ(lien.Requetes[0].Valeur, 1u);
  // The image begins with ident 0 because b was built without one. The target is given by the
  // request value alone, so the caller need not fill in the ident of a replacement record.
  EXPECT_EQ(lien.Requetes[0].Donnees,
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(Enfant.Ident(), 1u);
  EXPECT_EQ(Enfant.Nombre(), 1u);
}

TEST_F(ModeleTableTest, WalkerSurvivesCallbackDeletingEachRecord) {
  // Nine parents are needed because the children link to record numbers 7 and 9, and a local
  // create whose parent does not exist is refused.
  for (int i = 0; i < 9; ++i) {
    auto p = RecordParent("P");
    ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  }
  for (int32_t v = 1; v <= 5; ++v) {
    auto r = RecordEnfant(v == 3 ? 9 : 7, "x", v);
    ASSERT_TRUE(Enfant.Creer(CodeCreer, r.data()));
  }
  int lVus = 0;
  // Walks index 2 for the records whose link at offset 8 is 7. Values 1, 2, 4 and 5 match and are
  // deleted as they are visited; value 3 belongs to parent 9 and must be left. The result is false
  // because no callback stopped the walk.
  EXPECT_FALSE(Enfant.PourChaqueDe(2, 8, 7, &CompterEtSupprimer, &lVus));
  EXPECT_EQ(lVus, 4);
  EXPECT_EQ(Enfant.Nombre(), 1u);
}

// Saved positions form a stack: ident 1 is saved, then ident 2, and they come back in reverse
// order.
TEST_F(ModeleTableTest, PositionsAndDeleteOfEditedBuffer) {
  auto a = RecordEnfant(0, "a", 1), b = RecordEnfant(0, "b", 2);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  ASSERT_TRUE(Enfant.Creer(CodeCreer, b.data()));
  ASSERT_TRUE(Enfant.Trouver(1));
  Enfant.EmpilerPosition();
  ASSERT_TRUE(Enfant.Trouver(2));
  Enfant.EmpilerPosition();
  Enfant.DepilerPosition();
  EXPECT_EQ(Enfant.Ident(), 2u);
  Enfant.DepilerPosition();
  EXPECT_EQ(Enfant.Ident(), 1u);
  Enfant.DepilerPosition();  // empty stack: no move
  EXPECT_EQ(Enfant.Ident(), 1u);
  // A null link or a gone record loads nothing: the buffer is cleared, not left on the last record.
  for (uint32_t lNumero : {0u, 99u}) {
    // The record is loaded again on each pass, so an ident of 0 afterwards proves that the failed
    // move cleared the buffer.
    ASSERT_TRUE(Enfant.Trouver(1));
    EXPECT_FALSE(Enfant.AllerA(lNumero));
    EXPECT_EQ(Enfant.Ident(), 0u) << lNumero;
  }
  ASSERT_TRUE(Enfant.Trouver(1));

  // The buffer now claims an ident that no record has. The delete must act on the stored current
  // record, so ident 1 disappears and ident 2 stays.
  std::memset(Enfant.Enregistrement() + 4, 0xAB, 4);  // unsaved edit of the ident
  ASSERT_TRUE(Enfant.Supprimer(CodeSupprimer));
  EXPECT_FALSE(Enfant.Trouver(1));
  EXPECT_TRUE(Enfant.Trouver(2));
}

TEST_F(ModeleTableTest, LinkConversionKeepsTheCursor) {
  auto p = RecordParent("P");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const int32_t lNumero = static_cast<int32_t>(XiNumeroCourant(Parent.Handle()));
  // Leaves Parent with no current record, so the first two conversions cannot lean on a record
  // that is already loaded.
  XiAllerA(Parent.Handle(), 0);
  int32_t l = 0;
  EXPECT_TRUE(ConvertirLienEnIdentifiant(l, Parent.Handle()));
  EXPECT_EQ(l, 0);
  // No record has this number: the link is overwritten with 0 and the call returns false, which
  // tells this case from a link that was 0 at the start and returns true.
  l = lNumero + 5;
  EXPECT_FALSE(ConvertirLienEnIdentifiant(l, Parent.Handle()));
  EXPECT_EQ(l, 0);
  ASSERT_TRUE(Parent.Trouver(1));
  l = lNumero;
  EXPECT_TRUE(ConvertirLienEnIdentifiant(l, Parent.Handle()));
  EXPECT_EQ(l, 1);
  EXPECT_EQ(XiNumeroCourant(Parent.Handle()), static_cast<uint32_t>(lNumero));
}

TEST_F(ModeleTableTest, MissingParentImageRoundTripAndListDelete) {
  auto p = RecordParent("P");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const uint32_t lParent = XiNumeroCourant(Parent.Handle());
  // Parent holds one record, so three further on there is none. The create is refused, and the
  // counter read below shows that no ident was used up.
  auto orphelin = RecordEnfant(lParent + 3, "o", 1);
  EXPECT_FALSE(Enfant.Creer(CodeCreer, orphelin.data()));
  EXPECT_EQ(CompteursArticles[0][NumeroEnfant], 0);

  std::vector<uint32_t> lNumeros;
  for (int32_t v = 1; v <= 3; ++v) {
    auto r = RecordEnfant(lParent, "abc", v);
    ASSERT_TRUE(Enfant.Creer(CodeCreer, r.data()));
    lNumeros.push_back(XiNumeroCourant(Enfant.Handle()));
  }
  uint8_t lImage[24];
  // Mode 1 builds the image, and the tag argument 0 is stored in the buffer's tag word. Image
  // offset 4 then holds the parent's ident, which the way back must turn into lParent again.
  Enfant.VersEnregistrementFichier(Enfant.Enregistrement(), lImage, 0, 1);
  lImage[8] = 250;  // hostile length byte
  std::vector<uint8_t> lRelu(28);
  Enfant.DepuisEnregistrementFichier(lImage, lRelu.data());
  // The length 250 is cut to the name's capacity of 10, so a later reader of the text stays within
  // its 11 bytes.
  EXPECT_EQ(lRelu[12], 10);
  uint32_t lLien;
  std::memcpy(&lLien, lRelu.data() + 8, 4);
  EXPECT_EQ(lLien, lParent);

  TypeLongSet lListe;
  LongSetInitialiser(lListe);
  // An empty list does nothing and returns false on either road, so callers must not read false as
  // a refused delete only.
  EXPECT_FALSE(Enfant.SupprimerDuTableau(0x80EE0301, CodeSupprimer, lListe));
  LongSetAjouterEnFin(lNumeros[0], lListe);
  LongSetAjouterEnFin(lNumeros[2], lListe);
  lien.Connecte = true;
  EXPECT_TRUE(Enfant.SupprimerDuTableau(0x80EE0301, CodeSupprimer, lListe));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  // A count of 2, then one 4-byte reference for each listed record. They are 0 because a record's
  // reference is its tag word, which a create sets to 0.
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The wait flag is set here although Enfant's description leaves AttenteServeur false.
  EXPECT_TRUE(lien.Requetes[0].Attente);
  EXPECT_EQ(Enfant.Nombre(), 3u);
  // The server road removed nothing, so the same record numbers still stand and the list can be
  // used again locally. Records 1 and 3 go, one stays, and the list keeps its two entries.
  lien.Connecte = false;
  EXPECT_TRUE(Enfant.SupprimerDuTableau(0x80EE0301, CodeSupprimer, lListe));
  EXPECT_EQ(Enfant.Nombre(), 1u);
  EXPECT_EQ(lListe.Nombre, 2);
  LongSetLiberer(lListe);
}

// Separates a link left as stored from one set now. Only the first may point to a record that is
// gone and be sent as 0; for the second, 0 would read as "no parent" on the server, so the order
// is refused. Being connected, the modifies never alter the stored record, and each comparison is
// made against the same original link.
TEST_F(ModeleTableTest, AStaleLinkGoesAsNoneUnlessTheCallerSetsItNow) {
  auto p = RecordParent("P"), q = RecordParent("Q");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const uint32_t lParent = XiNumeroCourant(Parent.Handle());
  ASSERT_TRUE(Parent.Creer(0x80ED0100, q.data()));
  auto a = RecordEnfant(lParent, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  ASSERT_TRUE(Parent.AllerA(lParent));
  ASSERT_TRUE(Parent.Supprimer(0x80ED0300));
  lien.Connecte = true;
  // The value alone changes: the parent that has gone goes as 0.
  auto b = RecordEnfant(lParent, "a", 2);
  EXPECT_TRUE(Enfant.Modifier(CodeModifier, b.data()));
  // The caller's own buffer, edited in place, is compared with the stored record too.
  std::memcpy(Enfant.Enregistrement() + 24, "\x03\0\0\0", 4);
  EXPECT_TRUE(Enfant.Modifier(CodeModifier, Enfant.Enregistrement()));
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Donnees,
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(lien.Requetes[1].Donnees[20], 3);
  // A link set now to a record that is not there: nothing is sent.
  auto c = RecordEnfant(lParent + 5, "a", 2);
  EXPECT_FALSE(Enfant.Modifier(CodeModifier, c.data()));
  // The wrong link goes straight into the current-record buffer. If the old link were read from
  // that buffer, it would look unchanged and be sent as 0 instead of being refused.
  std::memcpy(Enfant.Enregistrement() + 8, &c[8], 4);
  EXPECT_FALSE(Enfant.Modifier(CodeModifier, Enfant.Enregistrement()));
  // In a create without a model each link counts as set now, so the link that passed in the modify
  // above is refused here.
  EXPECT_FALSE(Enfant.Creer(CodeCreer, b.data()));
  EXPECT_EQ(lien.Requetes.size(), 2u);
}

// With no Parent table there is nothing to check the link against, so 4 is kept as given. When the
// table exists, a missing parent refuses the create.
TEST_F(ModeleTableTest, LocalCreateTakesALinkIntoATableNotLoadedAsItStands) {
  Parent.LibererTable();
  auto a = RecordEnfant(4, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  uint32_t lLien;
  std::memcpy(&lLien, Enfant.Enregistrement() + 8, 4);
  EXPECT_EQ(lLien, 4u);
}

namespace ModeleTable_test_detail {
// A table whose create order has its own request form: parent ident, value.
class TEnfantRequete : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  // Replaces the 24-byte image of a create request by 8 bytes. The link is converted from record
  // number to ident in place, and the result of the conversion is not looked at: a link that does
  // not load goes as 0. The checks made before sending decide whether the order leaves at all.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override {
    std::vector<uint8_t> r(8, 0);
    int32_t lLien;
    std::memcpy(&lLien, aEnregistrement + 8, 4);
    ConvertirLienEnIdentifiant(lLien, Parent.Handle());
    std::memcpy(r.data(), &lLien, 4);
    std::memcpy(r.data() + 4, aEnregistrement + 24, 4);
    return r;
  }
};

// Stands in for the count-down window and logs its calls. The list is static and so outlives a
// test, which must clear it before reading it.
struct TAttenteCapturee {
  static inline std::vector<std::string> Appels;
  // The returned address is just a non-null handle, since null would mean that no window was
  // opened.
  static void* Ouvrir(uint32_t n) {
    Appels.push_back("ouvrir " + std::to_string(n));
    return &Appels;
  }
  static void Decrementer(void*) { Appels.push_back("pas"); }
  static void Fermer(void*) { Appels.push_back("fermer"); }
};
}  // namespace ModeleTable_test_detail

TEST_F(ModeleTableTest, LocalCreateFromACopyOfAnotherRecordHasNoReference) {
  auto a = RecordEnfant(0, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  const uint32_t lNumero = XiNumeroCourant(Enfant.Handle());
  uint8_t lTag[4] = {0x44, 0x33, 0x22, 0x11};
  uint8_t lImage[24];
  // The image itself is not used; the call serves to put the tag in the buffer. XiModifier then
  // stores it and the reload proves it was kept: 0x11223344 reads 44 33 22 11 in little-endian
  // memory.
  Enfant.VersEnregistrementFichier(Enfant.Enregistrement(), lImage, 0x11223344, 1);  // stores the tag
  XiModifier(Enfant.Handle());
  ASSERT_TRUE(XiAllerA(Enfant.Handle(), lNumero));
  ASSERT_EQ(std::memcmp(Enfant.Enregistrement(), lTag, 4), 0);
  std::vector<uint8_t> lCopie(Enfant.Enregistrement(), Enfant.Enregistrement() + 28);
  // The copy still holds ident 1, the tag and value 1. Only the value has to change, as index 3
  // would refuse a second 1; the create itself replaces the ident by 2 and clears the tag.
  std::memcpy(lCopie.data() + 24, "\x02\0\0\0", 4);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, lCopie.data()));
  EXPECT_EQ(Enfant.Ident(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(Enfant.Enregistrement(), Enfant.Enregistrement() + 4), std::vector<uint8_t>(4, 0));
}

TEST_F(ModeleTableTest, ListedSectionKeepsOneImagePerIdentWhenOneIsAbsent) {
  for (int32_t v = 1; v <= 2; ++v) {
    auto r = RecordEnfant(0, "x", v);
    ASSERT_TRUE(Enfant.Creer(CodeCreer, r.data()));
  }
  TypeLongSet lListe;
  LongSetInitialiser(lListe);
  LongSetAjouterEnFin(1, lListe);
  LongSetAjouterEnFin(5, lListe);  // absent
  LongSetAjouterEnFin(2, lListe);
  const std::string s = Section(Enfant, &lListe);
  // Three idents are listed and two exist, yet the section is 3 x 24 = 72 bytes. The absent ident
  // 5 fills bytes 24 to 47 with zeros, so the place of an image still matches the place of its
  // ident.
  ASSERT_EQ(s.size(), Enfant.TailleSection(3));
  EXPECT_EQ(s.substr(24, 24), std::string(24, '\0'));
  EXPECT_EQ(s.substr(0, 24), Section(Enfant).substr(0, 24));
  EXPECT_EQ(s.substr(48), Section(Enfant).substr(24));
  LongSetLiberer(lListe);
}

TEST_F(ModeleTableTest, ServerCreateSendsTheTablesOwnRequestRecord) {
  // This unit is used directly and never registered. Nothing has to find it by number; only its
  // link to Parent goes through the registry.
  TEnfantRequete lTable({"TableRequeteEssai", 88, 0xEF, 28, 24, {{GenreChampImage::Lien, 8, 4, 4, NumeroParent}}, {}});
  lTable.CreerTable();
  auto p = RecordParent("P");
  CompteursArticles[0][NumeroParent] = 6;
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  auto r = RecordEnfant(XiNumeroCourant(Parent.Handle()), "x", 9);
  lien.Connecte = true;
  EXPECT_TRUE(lTable.Creer(0x80EF0100, r.data()));
  EXPECT_TRUE(Enfant.Creer(CodeCreer, r.data()));
  ASSERT_EQ(lien.Requetes.size(), 2u);
  // Parent's counter started at 6, so the linked record has ident 7; the value 9 follows at offset
  // 4.
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>({7, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(lien.Requetes[1].Donnees.size(), 24u);  // the default: the file image
  lTable.LibererTable();
}

TEST_F(ModeleTableTest, LocalListDeleteCountsDownOnlyForMoreThanOneRecord) {
  std::vector<uint32_t> lNumeros;
  for (int32_t v = 1; v <= 4; ++v) {
    auto r = RecordEnfant(0, "x", v);
    ASSERT_TRUE(Enfant.Creer(CodeCreer, r.data()));
    lNumeros.push_back(XiNumeroCourant(Enfant.Handle()));
  }
  // The hooks are global and must be put back before the test ends. Between here and that line the
  // checks are EXPECT ones, because a failed ASSERT would return early and leave the capture in
  // place for later tests.
  AttenteListe() = {&TAttenteCapturee::Ouvrir, &TAttenteCapturee::Decrementer, &TAttenteCapturee::Fermer};
  TAttenteCapturee::Appels.clear();
  TypeLongSet lListe;
  LongSetInitialiser(lListe);
  LongSetAjouterEnFin(lNumeros[0], lListe);
  EXPECT_TRUE(Enfant.SupprimerDuTableau(0x80EE0301, CodeSupprimer, lListe));
  EXPECT_TRUE(TAttenteCapturee::Appels.empty());
  LongSetAjouterEnFin(lNumeros[1], lListe);
  LongSetAjouterEnFin(lNumeros[3], lListe);
  EXPECT_TRUE(Enfant.SupprimerDuTableau(0x80EE0301, CodeSupprimer, lListe));
  // The first record was already deleted by the call above but is still listed. The window counts
  // list entries, so it opens at 3 and steps three times although two records are deleted; the one
  // with value 3 remains.
  EXPECT_EQ(TAttenteCapturee::Appels, std::vector<std::string>({"ouvrir 3", "pas", "pas", "pas", "fermer"}));
  EXPECT_EQ(Enfant.Nombre(), 1u);
  AttenteListe() = AttenteListeFenetre();
  LongSetLiberer(lListe);
}

// In window mode, a local delete of several records counts down in a wait window.
TEST_F(ModeleTableTest, ListDeleteCountsDownInAWaitWindow) {
  // A graphical application is needed because the default hooks open no window when headless.
  AssurerApplicationGraphique();
  auto p = RecordParent("P");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const uint32_t lParent = XiNumeroCourant(Parent.Handle());
  TypeLongSet lListe;
  LongSetInitialiser(lListe);
  for (int32_t v = 1; v <= 3; ++v) {
    auto r = RecordEnfant(lParent, "abc", v);
    ASSERT_TRUE(Enfant.Creer(CodeCreer, r.data()));
    LongSetAjouterEnFin(XiNumeroCourant(Enfant.Handle()), lListe);
  }
  // Each delete looks at the wait window on screen and its counter.
  std::vector<uint32_t> lCompteurs;
  TDescripteurNotifications lObservateurs;
  lObservateurs.Observateur1 = [&](int32_t aGenre, int32_t, uint32_t) {
    if (aGenre != 2) return;
    for (TCustomForm* f : Screen().Forms())
      if (auto* w = dynamic_cast<TPatienceCompteur*>(f); w && w->Visible()) lCompteurs.push_back(w->ValeurCompteur);
  };
  // The table now refers to a local object whose callback captures local variables by reference,
  // so it must be detached before the test returns.
  DefinirDescripteurNotifications(NumeroEnfant, &lObservateurs);
  EXPECT_TRUE(Enfant.SupprimerDuTableau(0x80EE0301, CodeSupprimer, lListe));
  DefinirDescripteurNotifications(NumeroEnfant, nullptr);
  // The first delete still sees 3, so the counter steps down after a record's delete has been
  // notified, not before.
  EXPECT_EQ(lCompteurs, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(Enfant.Nombre(), 0u);
  for (TCustomForm* f : Screen().Forms()) EXPECT_EQ(dynamic_cast<TPatienceCompteur*>(f), nullptr);
  LongSetLiberer(lListe);
}

TEST_F(ModeleTableTest, AnOrderImageKeepsThePositionOfTheTableADirectLinkLoads) {
  // A direct link loads the record it points to, which moves Parent's cursor. The memory record is
  // tag, ident and link (12 bytes), the image ident and link (8 bytes).
  TUniteTable lDirect(
      {"TableDirecteEssai", 88, 0xEF, 12, 8, {{GenreChampImage::LienDirect, 8, 4, 4, NumeroParent}}, {}});
  lDirect.CreerTable();
  auto p = RecordParent("P"), q = RecordParent("Q");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const uint32_t lP = Parent.NumeroCourant();
  ASSERT_TRUE(Parent.Creer(0x80ED0100, q.data()));
  const uint32_t lQ = Parent.NumeroCourant();
  std::vector<uint8_t> r(12, 0);
  std::memcpy(r.data() + 8, &lP, 4);
  ASSERT_TRUE(lDirect.Creer(0x80EF0100, r.data()));
  lien.Connecte = true;
  // Parent stands on Q while the record links to P, so a cursor moved by building the order and
  // not put back would show up as P.
  ASSERT_TRUE(Parent.AllerA(lQ));
  EXPECT_TRUE(lDirect.Creer(0x80EF0100, r.data()));
  EXPECT_EQ(Parent.NumeroCourant(), lQ);
  // Its record gone, the link unchanged: sent as 0, the caller still on Q.
  lien.Connecte = false;
  ASSERT_TRUE(Parent.AllerA(lP));
  ASSERT_TRUE(Parent.Supprimer(0x80ED0300));
  ASSERT_TRUE(Parent.AllerA(lQ));
  ASSERT_TRUE(lDirect.Trouver(1));
  lien.Connecte = true;
  // The link still equals the stored one, so the order goes out with 0 for the missing P. With
  // ident 0 in r, the whole 8-byte image is zero.
  EXPECT_TRUE(lDirect.Modifier(0x80EF0200, r.data()));
  EXPECT_EQ(Parent.NumeroCourant(), lQ);
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>({0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(lien.Requetes[1].Donnees, std::vector<uint8_t>(8, 0));
  // A record image written to the base leaves the linked table where the link took it.
  std::memcpy(r.data() + 8, &lQ, 4);
  // With no current record in Parent beforehand, finding it on Q afterwards can only come from
  // building the image.
  XiAllerA(Parent.Handle(), 0);
  std::vector<uint8_t> lImage(8);
  lDirect.VersEnregistrementFichier(r.data(), lImage.data(), 0, 1);
  EXPECT_EQ(Parent.NumeroCourant(), lQ);
  lDirect.LibererTable();
}

TEST_F(ModeleTableTest, ACreateMadeFromAStoredRecordSendsALinkItCarriesAndHasGoneAsNone) {
  TUniteTable lSignifiant(
      {"TableSignifiantEssai", 88, 0xEF, 28, 24, {{GenreChampImage::Lien, 8, 4, 4, NumeroParent, true}}, {}});
  auto p = RecordParent("P");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const uint32_t lParent = Parent.NumeroCourant();
  auto a = RecordEnfant(lParent, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  // A copy is needed because the buffer changes with the current record. It keeps the link to P as
  // stored and serves as the model below.
  const std::vector<uint8_t> lStocke(Enfant.Enregistrement(), Enfant.Enregistrement() + 28);
  ASSERT_TRUE(Parent.AllerA(lParent));
  ASSERT_TRUE(Parent.Supprimer(0x80ED0300));
  lien.Connecte = true;
  auto b = RecordEnfant(lParent, "b", 2);
  // The link of b equals the model's, so it counts as carried over and goes as 0 now that its
  // record is gone. The refusals below differ in one point each: c has a link unlike the model's,
  // and the second call gives no model to compare with.
  EXPECT_TRUE(Enfant.Creer(CodeCreer, b.data(), lStocke.data()));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Donnees,
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  // Refused, nothing sent: a link set now, one carried without its model, one whose 0 means something.
  auto c = RecordEnfant(lParent + 5, "c", 3);
  EXPECT_FALSE(Enfant.Creer(CodeCreer, c.data(), lStocke.data()));
  EXPECT_FALSE(Enfant.Creer(CodeCreer, b.data()));
  EXPECT_FALSE(lSignifiant.Creer(0x80EF0100, b.data(), lStocke.data()));
  EXPECT_EQ(lien.Requetes.size(), 1u);
}

TEST_F(ModeleTableTest, ASingleFieldModifyOfALinkSendsTheLinkedIdent) {
  CompteursArticles[0][NumeroParent] = 40;  // idents apart from record numbers
  auto p = RecordParent("P"), q = RecordParent("Q");
  ASSERT_TRUE(Parent.Creer(0x80ED0100, p.data()));
  const uint32_t lP = Parent.NumeroCourant();
  ASSERT_TRUE(Parent.Creer(0x80ED0100, q.data()));
  const uint32_t lQ = Parent.NumeroCourant();
  auto a = RecordEnfant(lP, "a", 1);
  ASSERT_TRUE(Enfant.Creer(CodeCreer, a.data()));
  lien.Connecte = true;
  // The caller passes Q's record number, but the request must carry Q's ident, 42. Nothing is
  // stored here, so the child still links to P, and sending lP later counts as leaving the link
  // unchanged.
  EXPECT_TRUE(Enfant.ModifierChamp(CodeModifier, 8, &lQ, 4));
  const uint32_t lAilleurs = lQ + 5;
  EXPECT_FALSE(Enfant.ModifierChamp(CodeModifier, 8, &lAilleurs, 4)) << "a record that is not there";
  // The stored link left as it is after its record has gone: 0.
  lien.Connecte = false;
  ASSERT_TRUE(Parent.AllerA(lP));
  ASSERT_TRUE(Parent.Supprimer(0x80ED0300));
  ASSERT_TRUE(Enfant.Trouver(1));
  lien.Connecte = true;
  EXPECT_TRUE(Enfant.ModifierChamp(CodeModifier, 8, &lP, 4));
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Valeur, 1u);
  EXPECT_EQ(lien.Requetes[0].Donnees, std::vector<uint8_t>({42, 0, 0, 0}));
  EXPECT_EQ(lien.Requetes[1].Donnees, std::vector<uint8_t>({0, 0, 0, 0}));
}
