/*
 * Covers three separate things: the document list with its events, the size-prefixed stream
 * blocks, and the buffers that carry a selection as record references. The block and selection
 * tests each write data, read it back, and then try a length or count larger than the data behind
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Streams.h"
#include "store/LongSet.h"
#include "store/Memoire.h"
#include "store/Xi.h"
#include "ui/EGACoule.h"
#include "ui/KoStream.h"
#include "ui/ListeDocuments.h"

namespace ListeDocuments_test_detail {

struct Enreg {
  uint32_t Reference;
  int32_t Donnee;
};

// Walks the table from its first record and stops at the match, so aTable still holds the record
// found when this returns True.
bool TrouverParReference(void* aTable, uint32_t aReference) {
  for (bool ok = XiPremier(aTable, 0); ok; ok = XiSuivant(aTable, 0))
    if (static_cast<Enreg*>(aTable)->Reference == aReference) return true;
  return false;
}

std::vector<uint32_t> Valeurs(const TypeLongSet& s) { return {s.Elements, s.Elements + s.Nombre}; }

}  // namespace ListeDocuments_test_detail

using namespace ListeDocuments_test_detail;

TEST(ListeDocuments, FolderWithoutFinalSeparator) {
  const std::pair<const char*, const char*> cas[] = {
      {"", ""}, {"C:\\", "C:\\"}, {"C:\\a\\", "C:\\a"}, {"C:\\a", "C:\\a"}, {"/", "/"}, {"/srv/bases/", "/srv/bases"}};
  for (auto& [entree, sortie] : cas) EXPECT_EQ(RepertoireSansBarreFinale(entree), sortie) << entree;
}

TEST(ListeDocuments, SettersRaiseTheirEventOnlyOnChange) {
  Document d;
  int changements = 0, modifies = 0, ouverts = 0;
  d.SurChangement = [&](Document*) { ++changements; };
  d.SurChangementModifie = [&](Document*) { ++modifies; };
  d.SurChangementOuvert = [&](Document*) { ++ouverts; };
  DocumentAffecterRepertoire(&d, "/srv/bases");
  // Trimming gives the folder already stored, so the count of changes stays at 1.
  DocumentAffecterRepertoire(&d, "/srv/bases/");
  EXPECT_EQ(changements, 1);
  DocumentAffecterOuvert(&d, true);
  DocumentAffecterModifie(&d, true);
  DocumentAffecterOuvert(&d, false);  // closing also clears "modified"
  EXPECT_EQ(ouverts, 2);
  // One event for setting the flag and one for its clearing by the close.
  EXPECT_EQ(modifies, 2);
  EXPECT_FALSE(d.Modifie);
}

TEST(ListeDocuments, RemovalCodesIndexAndTotal) {
  EXPECT_EQ(ListeDocumentsSupprimer(nullptr, 0), 1);
  ListeDocuments l;
  EXPECT_EQ(ListeDocumentsSupprimer(&l, 0), 3);
  for (int i = 0; i < 4; ++i) ListeDocumentsAjouter(&l, 2);
  ListeDocumentsAffecterNom(&l, 2, "deux");
  ListeDocumentsAffecterOuvert(&l, 2, true);
  // Index 9 does not exist: the call must do nothing, and the read below gives an empty name.
  ListeDocumentsAffecterNom(&l, 9, "rien");
  EXPECT_EQ(ListeDocumentsNom(&l, 9), "");
  EXPECT_FALSE(ListeDocumentsOuvert(&l, -1));
  EXPECT_EQ(l.Total, 8);
  // Four entries have indexes 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(ListeDocumentsSupprimer(&l, 4), 2);
  std::vector<int> supprimes;
  l.SurSuppression = [&](ListeDocuments*, int32_t i) { supprimes.push_back(i); };
  l.IndexCourant = 2;
  EXPECT_EQ(ListeDocumentsSupprimer(&l, 0), 0);  // before the current one
  // The current index was 2 and entry 0 went away, so it follows its document "deux" down to 1.
  EXPECT_EQ(l.IndexCourant, 1);
  EXPECT_EQ(ListeDocumentsNom(&l, 1), "deux");
  EXPECT_EQ(ListeDocumentsSupprimer(&l, 1), 0);  // the current one
  EXPECT_EQ(l.IndexCourant, 1);
  EXPECT_EQ(supprimes, (std::vector<int>{0, 1}));
  // Four entries of 2 made 8; the two removals took 2 each.
  EXPECT_EQ(l.Total, 4);
}

TEST(BlocsFlux, SizePrefixedBlocks) {
  TMemoryStream m;
  const char a[4] = {'a', 'b', 'c', 'd'};
  const char b[2] = {'x', 'y'};
  ASSERT_TRUE(TKoStream::EcrireBloc(&m, a, 4));
  ASSERT_TRUE(TKoStream::EcrireBloc(&m, b, 2));
  ASSERT_TRUE(TKoStream::EcrireBloc(&m, a, 4));
  // Three blocks, each with a 4-byte length in front: 8 + 6 + 8 = 22 bytes.
  EXPECT_EQ(m.Size(), 4 + 4 + 4 + 2 + 4 + 4);
  m.SetPosition(0);
  char lu[8] = {};
  EXPECT_FALSE(TKoStream::LireBloc(&m, lu, 2));  // longer block: two read, the rest skipped
  EXPECT_EQ(std::string(lu, 2), "ab");
  // The next check reads lu as a C string, and the block brings no terminator of its own.
  std::memset(lu, 0, sizeof lu);
  // This finds the second block only if the previous read skipped "cd". Both stored bytes arrive,
  // yet the result is False because 2 is not 6.
  EXPECT_FALSE(TKoStream::LireBloc(&m, lu, 6));  // shorter block
  EXPECT_EQ(std::string(lu), "xy");
  EXPECT_TRUE(TKoStream::LireBloc(&m, lu, 4));
  EXPECT_EQ(std::string(lu, 4), "abcd");
  EXPECT_FALSE(TKoStream::LireBloc(&m, lu, 4));  // end of stream

  // A stored length beyond the stream is not trusted.
  TMemoryStream c;
  // A length of 0x7FFFFFFF, low byte first, with only two bytes behind it.
  const unsigned char faux[6] = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  c.Write(faux, 6);
  c.SetPosition(0);
  EXPECT_FALSE(TKoStream::LireBloc(&c, lu, 4));
  // Four length bytes and the two available ones were consumed; the read came up short of 4 and
  // failed before any skip.
  EXPECT_EQ(c.Position(), 6);
}

TEST(TamponsSelection, ReferencesOfTheRecordsStillPresent) {
  Enreg* t = nullptr;
  XiCreer(t, 0, sizeof(Enreg), 0);
  for (uint32_t r : {100u, 200u, 300u}) {
    // The table pointer also serves as the record buffer: fields are set through it, then
    // inserted.
    t->Reference = r;
    t->Donnee = 0;
    ASSERT_TRUE(XiInserer(t));
  }
  TypeLongSet sel;
  LongSetInitialiser(sel);
  // Record 9 does not exist, and the order is deliberately not ascending.
  for (uint32_t n : {3u, 9u, 1u}) LongSetAjouterEnFin(n, sel);
  int32_t taille = 0;
  void* tampon = nullptr;
  EcrireSelectionDansTampon(sel, t, taille, tampon);
  // Three words of 4 bytes: the count 2, then the references of records 3 and 1 in selection
  // order. Number 9 is left out.
  ASSERT_EQ(taille, 12);
  uint32_t mots[3];
  std::memcpy(mots, tampon, 12);
  EXPECT_EQ(mots[0], 2u);
  EXPECT_EQ(mots[1], 300u);
  EXPECT_EQ(mots[2], 100u);

  EnregistrerGenreTable(77, &TrouverParReference);
  // Removing the record with reference 300 leaves one of the two written references to be found.
  ASSERT_TRUE(XiAllerA(t, 3));
  XiSupprimer(t);
  TypeLongSet lu;
  LongSetInitialiser(lu);
  const void* fin = LireSelectionDuTampon(tampon, taille, t, 77, lu);
  // The result points just past the data read, even though one reference no longer has a record.
  EXPECT_EQ(fin, static_cast<const char*>(tampon) + 12);
  EXPECT_EQ(Valeurs(lu), std::vector<uint32_t>{1});

  // A count that does not fit the buffer is refused.
  uint32_t hostile[2] = {1000, 100};
  EXPECT_EQ(LireSelectionDuTampon(hostile, 8, t, 77, lu), nullptr);
  // lu held one number before this call, so 0 shows that the refused read also emptied it.
  EXPECT_EQ(lu.Nombre, 0);

  TypeLongSet vide;
  LongSetInitialiser(vide);
  void* t2 = nullptr;
  EcrireSelectionDansTampon(sel, nullptr, taille, t2);
  // Without a table no reference is written, and the size is that of the count word alone.
  EXPECT_EQ(taille, 4);
  LibererTamponSelection(t2);
  LibererTamponSelection(tampon);
  LongSetLiberer(sel);
  LongSetLiberer(lu);
  LongSetLiberer(vide);
  XiLiberer(t);
}
