/*
 * Checks the memory and file streams through their contents, positions and exceptions, then class
 * lookup and creation, and finally the order in which units start and stop. The file test works on
 * a unique temporary file and deletes it before trying failed opens. The last two tests touch
 * shared registration state: one unregisters its class, the other collects messages in a global
 * journal.
 */
#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Classes.h"
#include "platform/Unites.h"

TEST(Streams, MemoryStreamReadWriteSeek) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(4);
  char t[8] = {};
  EXPECT_EQ(m.Read(t, 8), 2);  // short read at the end
  EXPECT_EQ(std::string(t, 2), "ef");
  EXPECT_THROW(m.ReadBuffer(t, 1), EReadError);
  m.SetPosition(10);
  m.WriteBuffer("z", 1);  // writing past the end fills with zeros
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Memory()[8], 0);
  m.SetSize(3);
  // The position was 11 after the last write; shrinking to 3 bytes pulls it back to the new end.
  EXPECT_EQ(m.Position(), 3);
  EXPECT_EQ(m.Texte(), "abc");
}

TEST(Streams, FileStreamAndCopy) {
  char modele[] = "/tmp/vestral_streams_XXXXXX";
  const int fd = mkstemp(modele);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string nom = modele;
  {
    // The inner scope closes the file before it is loaded again below.
    TStringStream source("0123456789");
    TFileStream f(nom, fmCreate);
    EXPECT_EQ(f.CopyFrom(source, 0), 10);  // 0 = everything from the start
    // Two bytes remain from position 8, so asking for five must raise.
    source.SetPosition(8);
    EXPECT_THROW(f.CopyFrom(source, 5), EReadError);
  }
  TMemoryStream m;
  m.LoadFromFile(nom);
  EXPECT_EQ(m.Texte().substr(0, 10), "0123456789");
  unlink(nom.c_str());
  EXPECT_THROW(TFileStream(nom, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/nonexistent-dir/x", fmCreate), EFCreateError);
  // EXPECT_THROW checked only the type; catching the exception here lets the message be searched
  // for the file name.
  try {
    TFileStream f(nom, fmOpenRead);
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message.find(nom), std::string::npos);
  }
}

namespace Streams_test_detail {
std::string gJournal;
// The separator after each message lets one string comparison check both content and order.
void Journal(std::string_view m) { gJournal += std::string(m) + "|"; }
}  // namespace Streams_test_detail

TEST(Classes, MetaclassesAndRegistry) {
  EXPECT_EQ(TMemoryStream::StaticClass()->Nom, std::string("TMemoryStream"));
  TStringStream s;
  EXPECT_EQ(s.ClassName(), "TStringStream");
  EXPECT_TRUE(s.InheritsFrom(TStream::StaticClass()));
  EXPECT_FALSE(s.InheritsFrom(TFileStream::StaticClass()));
  EXPECT_EQ(TrouverClasse("TMemoryStream"), nullptr);  // registration is explicit
  EnregistrerClasse(TMemoryStream::StaticClass());
  // The lower-case spelling must still find the class.
  const TClass* c = TrouverClasse("tmemorystream");
  ASSERT_EQ(c, TMemoryStream::StaticClass());
  TObject* o = c->Creer();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ClassName(), "TMemoryStream");
  // The created object belongs to the caller.
  delete o;
  EXPECT_EQ(TStream::StaticClass()->Creer(), nullptr);  // abstract
  DesenregistrerClasse(TMemoryStream::StaticClass());
}

TEST(Unites, InitialisedInOrderFinalisedInReverse) {
  using namespace Streams_test_detail;
  gJournal.clear();
  DefinirSortieMessageDebug(&Journal);
  EnregistrerUnite("A", [] { AnnoncerInitialisation("A"); }, [] { AnnoncerFinalisation("A"); });
  EnregistrerUnite("B", [] { AnnoncerInitialisation("B"); }, [] { AnnoncerFinalisation("B"); });
  // The repeated name must not replace the first callbacks: A still announces itself, and only
  // once.
  EnregistrerUnite("A", nullptr, nullptr);  // kept once
  InitialiserUnites();
  EXPECT_TRUE(UniteInitialisee("B"));
  FinaliserUnites();
  DefinirSortieMessageDebug(nullptr);
#ifndef NDEBUG
  // The journal is compared only in builds without NDEBUG.
  EXPECT_EQ(gJournal,
            "Initialisation du module A.|Initialisation du module B.|Finalisation du module B.|"
            "Finalisation du module A.|");
#endif
}
