/*
 * Pins down the byte forms of the binary formatters by comparing whole streams with literal byte
 * lists, then reading them back. Formatter and test share one position in the memory stream, so a
 * read-back has to rewind first and follow the order of the writes. Further cases feed oversized,
 * negative and cut lengths, round-trip an object behind its class name, and create a parameter
 * from a stream while two application hooks record the pointers passed to them.
 */
#include "core/Serialisation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CustomParametre.h"
#include "platform/Exceptions.h"

namespace Serialisation_test_detail {

std::vector<std::uint8_t> Octets(TMemoryStream& m) {
  return std::vector<std::uint8_t>(m.Memory(), m.Memory() + m.Size());
}
using V = std::vector<std::uint8_t>;

// Smallest object with state: its fields carry no tag in the stream, so LireProprietes has to read
// X and Nom in the order EcrireProprietes wrote them.
class TPoint : public TCustomSerializable {
  VESTRAL_CLASSE(TPoint)
public:
  void EcrireProprietes(TCustomFormatter* f, void*) override {
    f->EcrireEntier(X);
    f->EcrireChaine(Nom);
  }
  void LireProprietes(TCustomFormatter* f, void*) override {
    f->LireEntier(X);
    f->LireChaine(Nom);
  }
  std::int32_t X = 0;
  std::string Nom;
};
VESTRAL_CLASSE_IMPL(TPoint, TCustomSerializable)

class TParametreTest : public TCustomParametre {
  VESTRAL_CLASSE(TParametreTest)
public:
  void LireProprietes(TCustomFormatter* f, void*) override { f->LireChaine(Libelle); }
};
VESTRAL_CLASSE_IMPL(TParametreTest, TCustomParametre)

std::vector<TObject*> gRemis;
// Both lists are filled by the hooks of the last test, which empties them first; they hold plain
// pointers and own nothing.
std::vector<TObject*> gRepris;


TEST(Serialisation, BinaryLayouts) {
  TMemoryStream m;
  TBinaryFormatter f(&m);
  EXPECT_EQ(f.EcrireChaine("abc"), 3);
  EXPECT_EQ(f.EcrireChaine(""), 0);
  EXPECT_EQ(f.EcrireEntier(-2), 4);
  f.EcrireBooleen(true);
  f.EcrireCaractere('\xE9');
  f.EcrireOctet(0x7F);
  f.EcrireSmallInt(-3);
  f.EcrireWord(0xABCD);
  f.EcrireCardinal(0x01020304);
  f.EcrireInt64(-1);
  f.EcrireDouble(1.0);
  f.EcrireBloc("\xAB\xCD", 2);
  // 44 bytes, low byte first: -2 gives FE FF FF FF, -3 in 16 bits FD FF, 0xABCD gives CD AB. The
  // closing AB CD is the raw block, with no length before it.
  EXPECT_EQ(Octets(m), (V{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0xE9, 0x7F, 0xFD, 0xFF,
                          0xCD, 0xAB, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xAB, 0xCD}));

  m.SetPosition(0);
  std::string s = "x";
  std::int32_t e = 0;
  bool b = false;
  char c = 0;
  std::uint8_t o = 0;
  std::int16_t si = 0;
  std::uint16_t w = 0;
  std::uint32_t ca = 0;
  std::int64_t i64 = 0;
  double d = 0;
  EXPECT_EQ(f.LireChaine(s), 3);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(f.LireChaine(s), 0);
  EXPECT_EQ(s, "");
  f.LireEntier(e);
  f.LireBooleen(b);
  f.LireCaractere(c);
  f.LireOctet(o);
  f.LireSmallInt(si);
  f.LireWord(w);
  f.LireCardinal(ca);
  f.LireInt64(i64);
  f.LireDouble(d);
  EXPECT_EQ(e, -2);
  EXPECT_TRUE(b);
  EXPECT_EQ(c, '\xE9');
  EXPECT_EQ(o, 0x7F);
  EXPECT_EQ(si, -3);
  EXPECT_EQ(w, 0xABCD);
  EXPECT_EQ(ca, 0x01020304u);
  EXPECT_EQ(i64, -1);
  EXPECT_EQ(d, 1.0);
  EXPECT_FALSE(f.FormatTexte() || f.FormatBalise() || f.FormatNomme());
}

TEST(Serialisation, BlocksAndStreamsWithSizes) {
  TMemoryStream m;
  TBinaryFormatterWithSize f(&m);
  EXPECT_EQ(f.EcrireBloc("\xAB\xCD", 2), 2);
  TMemoryStream vide;
  EXPECT_EQ(f.EcrireFlux(&vide), 0);
  // Each size counts its payload alone: 2 before AB CD, then 0 for the empty stream, which still
  // takes four bytes.
  EXPECT_EQ(Octets(m), (V{2, 0, 0, 0, 0xAB, 0xCD, 0, 0, 0, 0}));

  TMemoryStream m2;
  TBinaryFormatter sansTaille(&m2);
  sansTaille.EcrireFlux(&vide);
  EXPECT_EQ(m2.Size(), 0);  // without sizes an empty stream writes nothing

  // A block of 5 read as 2, then as 8.
  TMemoryStream b;
  TBinaryFormatterWithSize fb(&b);
  fb.EcrireBloc("12345", 5);
  fb.EcrireBloc("12345", 5);
  // A marker after the two blocks: it reads back as 77 only if both LireBloc calls stop exactly on
  // a block boundary.
  fb.EcrireEntier(77);
  b.SetPosition(0);
  char tampon[8];
  std::memset(tampon, '.', sizeof tampon);
  // Two bytes reach the buffer but the answer is the stored size 5; the three surplus bytes are
  // skipped, leaving the position at 4 + 5 = 9.
  EXPECT_EQ(fb.LireBloc(tampon, 2), 5);
  EXPECT_EQ(std::string(tampon, 3), "12.");
  EXPECT_EQ(b.Position(), 9);
  std::memset(tampon, '.', sizeof tampon);
  EXPECT_EQ(fb.LireBloc(tampon, 8), 5);
  EXPECT_EQ(std::string(tampon, 8), "12345...");
  std::int32_t suite = 0;
  fb.LireEntier(suite);
  EXPECT_EQ(suite, 77);
  b.SetPosition(0);
  fb.Strict = true;
  // The call that answered 5 above raises once Strict is set, since the stored 5 differs from the
  // 2 asked for.
  EXPECT_THROW(fb.LireBloc(tampon, 2), EReadError);

  // An embedded stream round trip.
  TMemoryStream m3;
  TBinaryFormatterWithSize f3(&m3);
  TStringStream source("contenu");
  source.SetPosition(3);  // written from its start whatever the position
  EXPECT_EQ(f3.EcrireFlux(&source), 7);
  m3.SetPosition(0);
  TMemoryStream dest;
  EXPECT_EQ(f3.LireFlux(&dest), 7);
  EXPECT_EQ(dest.Texte(), "contenu");
}

TEST(Serialisation, StringsReadAlikeByBothFormatters) {
  TMemoryStream m;
  // The temporary formatter does not own m, so the stream outlives it. A second length before the
  // characters would make the plain reader take 03 00 00 as the text.
  TBinaryFormatterWithSize(&m).EcrireChaine("\xE9t\xE9");
  m.SetPosition(0);
  std::string s;
  TBinaryFormatter(&m).LireChaine(s);
  EXPECT_EQ(s, "\xE9t\xE9");
}

TEST(Serialisation, HostileLengthsAreShortReads) {
  struct Cas {
    V octets;
    const char* quoi;
  };
  // Declared lengths larger than what follows, or negative.
  TMemoryStream m;
  // Reads as length 2147483647 with only two bytes behind it.
  const V longue{0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  m.WriteBuffer(longue.data(), static_cast<std::int32_t>(longue.size()));
  m.SetPosition(0);
  TBinaryFormatter f(&m);
  std::string s;
  EXPECT_EQ(f.LireChaine(s), 2);
  EXPECT_EQ(s, "ab");
  m.SetPosition(0);
  f.Strict = true;
  EXPECT_THROW(f.LireChaine(s), EReadError);

  TMemoryStream n;
  // Length -2 in little-endian: an empty text for LireChaine, -1 for LireBloc, an exception for
  // LireFlux even though fs is not Strict.
  const V negative{0xFE, 0xFF, 0xFF, 0xFF, 'a'};
  n.WriteBuffer(negative.data(), 5);
  n.SetPosition(0);
  TBinaryFormatterWithSize fs(&n);
  EXPECT_EQ(fs.LireChaine(s), 0);
  EXPECT_EQ(s, "");
  n.SetPosition(0);
  char t[4];
  EXPECT_EQ(fs.LireBloc(t, 4), -1);
  n.SetPosition(0);
  TMemoryStream dest;
  EXPECT_THROW(fs.LireFlux(&dest), EReadError);

  m.SetPosition(0);
  TBinaryFormatterWithSize fl(&m);
  EXPECT_THROW(fl.LireFlux(&dest), EReadError);
  EXPECT_EQ(dest.Size(), 0);
  m.SetPosition(0);
  char grand[16];
  const std::int32_t r = fl.LireBloc(grand, 16);
  EXPECT_EQ(r, 2);  // a short count: the block is cut by the end of the stream
  EXPECT_EQ(m.Position(), m.Size());

  TMemoryStream court;
  court.WriteBuffer("\x01\x02", 2);
  court.SetPosition(0);
  std::int32_t e = 99;
  EXPECT_EQ(TBinaryFormatter(&court).LireEntier(e), 2);
  EXPECT_EQ(e, 99);  // untouched on a short read
}

TEST(Serialisation, ObjectsCarryTheirClassName) {
  TMemoryStream m;
  TBinaryFormatter f(&m);
  TPoint p;
  // 258 is 0x0102, stored as 2, 1, 0, 0, so a swapped byte order would show.
  p.X = 258;
  p.Nom = "n";
  p.Ecrire(&f, nullptr);
  p.Ecrire(nullptr, nullptr);  // nothing without a formatter
  EXPECT_EQ(Octets(m), (V{6, 0, 0, 0, 'T', 'P', 'o', 'i', 'n', 't', 2, 1, 0, 0, 1, 0, 0, 0, 'n'}));
  f.EcrireEntier(42);
  m.SetPosition(0);
  TPoint q;
  q.Lire(&f, nullptr);
  EXPECT_EQ(q.X, 258);
  EXPECT_EQ(q.Nom, "n");
  std::int32_t apres = 0;
  f.LireEntier(apres);
  EXPECT_EQ(apres, 42);  // exactly the bytes written were consumed
}

TEST(CustomParametre, ReadAtCreationAndHandedToTheApplication) {
  gRemis.clear();
  gRepris.clear();
  LibererAuProchainTourApplication = [](TObject* o) { gRemis.push_back(o); };
  ConserverApplication = [](TObject* o) { gRepris.push_back(o); };
  TMemoryStream m;
  TBinaryFormatter f(&m);
  // Same form as a serialised object: the class name first, then what LireProprietes reads.
  f.EcrireChaine("TParametreTest");
  f.EcrireChaine("libell\xE9");
  m.SetPosition(0);
  TCustomParametre* p = CreerParametre(TParametreTest::StaticClass(), &f);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Libelle, "libell\xE9");
  EXPECT_EQ(gRemis, std::vector<TObject*>{p});
  TParametreTest copie;
  copie.Assigner(p);
  EXPECT_EQ(copie.Libelle, "libell\xE9");
  TCustomTraceur t;
  EXPECT_EQ(p->Tracer(false, &t), "TParametreTest");
  p->GetDelegueTracable()->SetTraceActive(false);
  EXPECT_EQ(p->EnTexte(), "");
  delete p;
  EXPECT_EQ(gRepris.front(), p);  // taken back before being freed
  EXPECT_EQ(CreerParametre(TPoint::StaticClass(), &f), nullptr);
  // The hooks are globals: once reset, they no longer push objects of later tests into the lists.
  LibererAuProchainTourApplication = nullptr;
  ConserverApplication = nullptr;
}

}  // namespace Serialisation_test_detail
