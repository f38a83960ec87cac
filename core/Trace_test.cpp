/*
 * Checks the format of trace lines, object blocks, file output, the default tracer's life and the
 * bounded buffer. The tests compare both the returned text, which has no line ends, and the bytes
 * read back from the stream, which do. The first test replaces the global clock to get fixed times
 * and withdraws its replacement at the end.
 */
#include "core/Trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/DateTime.h"

namespace Trace_test_detail {

class TFeuille : public TCustomTracable {
  VESTRAL_CLASSE(TFeuille)
public:
  std::string TracerProprietes(TCustomTraceur* t) override { return t->TracerValeur("Nom", "f"); }
};
VESTRAL_CLASSE_IMPL(TFeuille, TCustomTracable)

std::string Contenu(TCustomTraceur& t) {
  // Valid only for tracers on a TMemoryStream or a class derived from it, such as the bounded one;
  // not for a file tracer.
  auto* m = static_cast<TMemoryStream*>(t.Flux());
  return m->Texte();
}


TEST(Trace, LineFormatWithPrefixes) {
  DefinirHorloge([] { return EncodeDate(2009, 8, 3) + EncodeTime(7, 5, 9, 0); });
  TCustomTraceur t;
  int evenements = 0;
  t.SurTrace = [&](TCustomTraceur*, const std::string&) { ++evenements; };
  EXPECT_EQ(t.Tracer(""), "");  // nothing written, not counted, no event
  EXPECT_EQ(t.Compteur, 0);
  t.SetNiveau(2);
  // Level 2 times the default indentation of 2: four blanks.
  EXPECT_EQ(t.TracerValeur("Nom", "x"), "    Nom = x");
  t.SetNiveau(-3);
  EXPECT_EQ(t.Niveau, 0);
  t.AvecNumero = true;
  for (int i = 2; i < 12; ++i) t.Tracer("a");
  EXPECT_EQ(t.Tracer("douze"), "[    12 ] douze");
  t.AvecHeure = true;
  EXPECT_EQ(t.TracerFormat("%d-%s", {5, "z"}), "[    13 ] 03/08/09 07:05:09 | 5-z");
  EXPECT_EQ(t.FinBloc("classe"), "");
  EXPECT_EQ(t.DebutBloc("classe", "TX"), "[    14 ] 03/08/09 07:05:09 | TX");
  // One event for each line written: the empty text and FinBloc raised none.
  EXPECT_EQ(evenements, 14);
  t.Actif = false;
  EXPECT_EQ(t.Tracer("rien"), "");
  const std::string c = Contenu(t);
  EXPECT_EQ(c.substr(0, 13), "    Nom = x\r\n");
  // 10 characters of number, 20 of date and time, 2 of text and CR LF make 34.
  EXPECT_EQ(c.substr(c.size() - 34), "[    14 ] 03/08/09 07:05:09 | TX\r\n");
  DefinirHorloge(nullptr);
}

TEST(Trace, BlocksAndInactiveObjects) {
  TCustomTraceur t;
  TFeuille f;
  // The two blanks are the second line's indentation; nothing else separates the joined lines.
  EXPECT_EQ(f.Tracer(true, &t), "TFeuille  Nom = f");
  EXPECT_EQ(Contenu(t), "TFeuille\r\n  Nom = f\r\n");
  EXPECT_EQ(t.Niveau, 0);
  EXPECT_EQ(TCustomTracable::TracerObjet(&f, false, &t), "TFeuille  Nom = f");
  TObjetInterfacable pasTracable;
  EXPECT_EQ(TCustomTracable::TracerObjet(&pasTracable, false, &t), "");
  f.SetTraceActive(false);
  const auto avant = t.Compteur;
  EXPECT_EQ(f.Tracer(true, &t), "");
  EXPECT_EQ(t.Compteur, avant);
}

TEST(Trace, FileTracerAndDefaultTracer) {
  char modele[] = "/tmp/vestral_trace_XXXXXX";
  const int fd = mkstemp(modele);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "ancien contenu", 14), 14);
  close(fd);
  {
    TCustomTraceur t(modele);  // an existing file is emptied
    t.Tracer("ligne");
  }
  // The tracer's scope has ended, so its file is closed before being read.
  TMemoryStream m;
  m.LoadFromFile(modele);
  EXPECT_EQ(m.Texte(), "ligne\r\n");
  unlink(modele);
  EXPECT_THROW(TCustomTraceur("/nonexistent-dir/trace.txt"), EFCreateError);

  TCustomTraceur* d = TraceurParDefaut();
  EXPECT_EQ(d, TraceurParDefaut());
  EXPECT_TRUE(TClasseFinalisable::EstEnregistree(TTraceurParDefaut::StaticClass()));
  // Frees the tracer, so d must not be used from here on.
  TTraceurParDefaut::Finaliser();
  EXPECT_FALSE(TClasseFinalisable::EstEnregistree(TTraceurParDefaut::StaticClass()));
}

TEST(Trace, BoundedMemoryKeepsTheLatestWholeLines) {
  TCustomTraceur t(std::make_unique<TFluxMemoireBorne>(100));
  // Far more than 100 bytes in total, so the buffer is trimmed many times over.
  for (int i = 0; i < 1000; ++i) t.TracerFormat("ligne %d", {i});
  const std::string c = Contenu(t);
  EXPECT_LE(c.size(), 100u);
  EXPECT_EQ(c.substr(0, 6), "ligne ");  // starts on a line boundary
  EXPECT_EQ(c.substr(c.size() - 11), "ligne 999\r\n");
  // Lines dropped from the buffer remain counted.
  EXPECT_EQ(t.Compteur, 1000);
}

}  // namespace Trace_test_detail
