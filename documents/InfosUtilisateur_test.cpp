// The user-information stream: a round trip at the current version, streams of
// older versions built byte by byte, the per-record sections' recovery, and
// truncated streams.
#include "documents/InfosUtilisateur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/ColonnesListes.h"
#include "base/FermetureBase.h"
#include "base/FluxBase.h"
#include "documents/courriers/EnvoiCourriers.h"
#include "base/ParametresGeneraux.h"
#include "core/Version.h"
#include "documents/courriers/Courrier.h"
#include "documents/print/ParametresEcransImpression.h"
#include "documents/print/ParametresImpressionBulletin.h"
#include "documents/print/ZelRepImpression.h"
#include "documents/sms/EcransSMS.h"
#include "link/ProceduresInfosUtilisateur.h"
#include "platform/BoucleEvenements.h"
#include "store/Xi.h"
#include "tables/ModulesSansTable.h"
#include "tables/ParametresBase.h"
#include "tables/grille/FenetrePhoto.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Orientations.h"
#include "tables/viescolaire/Absences.h"
#include "ui/KoStream.h"

namespace InfosUtilisateur_test_detail {

// Creates the table on first use, then empties the shared record buffer so nothing of the previous
// record is carried over. The key goes in at byte 4 and aRemplir runs after it, so the callback
// sets fields at their real offsets and must leave bytes 4 to 7 alone.
void AjouterEnregistrement(TUniteTable& u, uint32_t aIdent, void (*aRemplir)(uint8_t*) = nullptr) {
  if (!u.Existe()) u.CreerTable();
  u.ViderEnregistrement();
  uint8_t* e = u.Enregistrement();
  std::memcpy(e + 4, &aIdent, 4);
  if (aRemplir) aRemplir(e);
  ASSERT_TRUE(XiInserer(u.Handle()));
}

// Trouver has to come first, because Valeur32 reads the record it has made current. EXPECT only
// notes a missing record and the read still goes on.
int32_t OrdreNature(TUniteTable& u, uint32_t aIdent) {
  EXPECT_TRUE(u.Trouver(aIdent));
  return static_cast<int32_t>(u.Valeur32(DispositionNatureOrientation::Ordre));
}

// Builds a stream by hand so that older layouts and damaged sections can be produced, which the
// current writer does not do. Octets writes bare bytes, while Bloc goes through TKoStream and adds
// the size prefix; choosing the wrong one shifts everything that follows.
struct TEcrivainInfos {
  TMemoryStream F;
  void Long(int32_t v) { F.WriteBuffer(&v, 4); }
  void Octets(const void* p, int32_t n) { F.WriteBuffer(p, n); }
  void Bloc(const void* p, int32_t n) { TKoStream::EcrireBloc(&F, p, n); }
  // One repeated byte per block lets a test tell afterwards which block of the stream reached
  // which variable, even when several blocks have the same size.
  void BlocRempli(int32_t n, uint8_t v) {
    std::vector<uint8_t> b(static_cast<size_t>(n), v);
    Bloc(b.data(), n);
  }
  // Layout is the count, the entry size, then the entries. N is written as given and never
  // compared with aEntrees, so a test can announce more entries than it supplies. Each entry holds
  // the identifier at byte 0 and the value at byte 4, the rest zero, so aTaille must be at least 8
  // when there are entries.
  void Section(int32_t N, int32_t aTaille, std::vector<std::pair<uint32_t, int32_t>> aEntrees = {}) {
    Long(N);
    Long(aTaille);
    for (auto [i, v] : aEntrees) {
      std::vector<uint8_t> e(static_cast<size_t>(aTaille), 0);
      std::memcpy(e.data(), &i, 4);
      std::memcpy(e.data() + 4, &v, 4);
      Octets(e.data(), aTaille);
    }
  }
  // The first four integers are the version. aSlots is keyed by byte offset, as the slots are
  // named elsewhere: offset 84 becomes g[21]. Offsets must be multiples of 4 below 128, and slots
  // not listed stay zero.
  void General(uint32_t a, uint32_t b, uint32_t c, uint32_t d, std::vector<std::pair<int, int32_t>> aSlots = {}) {
    int32_t g[32] = {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c),
                     static_cast<int32_t>(d)};
    for (auto [o, v] : aSlots) g[o / 4] = v;
    Octets(g, 128);
  }
};

// The tests share global variables and tables, so each one starts and ends with the three tables
// released and the new-base defaults applied. Only the four values saved here are put back by
// hand; a test that changes some other value the reset does not cover has to restore it itself.
class InfosUtilisateur : public ::testing::Test {
 protected:
  // Blocks and values that the streams read over and that other tests expect as the units left them.
  std::vector<uint8_t> FEleves;
  std::array<uint8_t, 6> FReleve{};
  std::array<uint8_t, 4> FOptionsImpression{};
  int32_t FCouleur = 0;
  void SetUp() override {
    FEleves = *ParametresPrEle;
    FReleve = ParametreReleve;
    FOptionsImpression = OptionsInfosUtilisateurImpression;
    FCouleur = CouleurUtilisateur;
    // The tables are released before the reset, so that it runs without the records of an earlier
    // test.
    UniteNature.LibererTable();
    UniteProfesseur.LibererTable();
    UniteClasse.LibererTable();
    InitialiserNouvelleBase();
  }
  void TearDown() override {
    *ParametresPrEle = FEleves;
    ParametreReleve = FReleve;
    OptionsInfosUtilisateurImpression = FOptionsImpression;
    CouleurUtilisateur = FCouleur;
    UniteNature.LibererTable();
    UniteProfesseur.LibererTable();
    UniteClasse.LibererTable();
    // Runs after the saved values are back, so where the reset also sets one of them, the reset
    // has the last word.
    InitialiserNouvelleBase();
  }
};
}  // namespace InfosUtilisateur_test_detail
using namespace InfosUtilisateur_test_detail;

// Writes the defaults straight after the reset and checks them in the bytes of the general record,
// so the slot offsets are tested along with the values.
TEST_F(InfosUtilisateur, InstalledInTheLinkAndNewBaseDefaults) {
  EXPECT_EQ(ProceduresInfosUtilisateur.LireInfosUtilisateur, &LireInfosUtilisateur);
  EXPECT_EQ(ProceduresInfosUtilisateur.EcrireInfosUtilisateur, &EcrireInfosUtilisateur);
  EXPECT_EQ(ProceduresInfosUtilisateur.InitialiserNouvelleBase, &InitialiserNouvelleBase);
  TMemoryStream f;
  ASSERT_TRUE(EcrireInfosUtilisateur(&f));
  const std::string s = f.Texte();
  int32_t g[32];
  std::memcpy(g, s.data(), 128);
  // Pairs of byte offset and expected value. Offsets 0 to 12 hold the product version, so these
  // four change whenever the version does.
  const std::vector<std::pair<int, int32_t>> lAttendus = {
      {0, 8},  {4, 0},  {8, 1},  {12, 4}, {20, 0},  {36, 0},  {44, 1},  {48, 0}, {52, 0},  {64, 0},
      {68, 1}, {72, 1}, {76, 1}, {80, 1}, {116, 1}, {120, 1}, {124, 0}, {88, 0}, {100, 0}, {16, 0}};
  for (auto [o, v] : lAttendus) EXPECT_EQ(g[o / 4], v) << "slot " << o;
  EXPECT_EQ(EnregistrementMinuterie.PasMinuterie, 2);
  EXPECT_EQ(IntervalleMinuterie(EnregistrementMinuterie.PasMinuterie), 900000);
  // Red is in the low byte, so this is red FF, green FF, blue BB, a pale yellow. The reset does
  // not set the colour, which is why the fixture has to save and restore it for this check to hold
  // after other tests.
  EXPECT_EQ(CouleurUtilisateur, 0xBBFFFF);
  // Access records: the empty password's code in both, then the options of each.
  const auto& a = ParametresBase[0].EnregistrementAcces;
  // The second access record starts 44 bytes after the first: offset 64 is its byte 20 and offset
  // 84 its byte 40. The comparison covers byte 0 and the 16 bytes after it.
  EXPECT_EQ(a[0], 16);
  EXPECT_EQ(std::memcmp(a.data(), a.data() + 44, 17), 0);
  EXPECT_EQ(a[20], 1);
  EXPECT_EQ(a[64], 0);
  EXPECT_EQ(a[36], 1);  // B
  EXPECT_EQ(a[40], 1);  // C of the first
  EXPECT_EQ(a[84], 0);  // C of the second

  // The general parameters' reset gives the new-base defaults.
  ConserverCourriersEnvoyes = 0;
  // Cleared beforehand, so the values expected below can only come from the reset.
  ParametresBase[0].EnregistrementAcces.fill(0);
  InitialiserParametresGeneraux();
  EXPECT_EQ(ConserverCourriersEnvoyes, 1);
  EXPECT_EQ(ParametresBase[0].EnregistrementAcces[0], 16);
}

TEST_F(InfosUtilisateur, RoundTripAtTheCurrentVersion) {
  // Five natures with keys 10 to 50. The reset numbers them from 0, which gives key 30 the order
  // 2.
  for (uint32_t i : {1u, 2u, 3u, 4u, 5u}) AjouterEnregistrement(UniteNature, i * 10);
  AjouterEnregistrement(UniteProfesseur, 7);
  // Values away from their defaults.
  ValeursInfosUtilisateur = {3, 4, 1, 5, 6, 0};
  TextesCoursDetaillesGrille = 0;
  ConserverCourriersEnvoyes = 0;
  OptionTitresImpression = 2;
  OptionTitresImpression2 = 3;
  OptionsResultats = {1, 4, 5, 6, 7};
  OptionsInfosUtilisateurImpression = {0, 1, 0, 1};
  ModeleImpression = 4;
  OptionModeleImpression = 1;
  DebutSemaineAbsences = 46000;
  FinSemaineAbsences = 46006;
  EnregistrementMinuterie = {};
  MinuterieVoulue = 1;
  EnregistrementMinuterie.PasMinuterie = 11;
  ColonneListeMatieres = "ColMatiereCode";
  ColonneAffichageEleve = "ColEleveNom";
  CouleurUtilisateur = 0x123456;
  (*ParametresPrLst)[5531] = 0x5A;
  (*ParametresPrCat)[700] = 0x6B;
  PublipostageImprimer = 0;
  OptionsDonneesScolaires = {1, 1, 0, 0};
  OptionsUtilisateur.Option = 0;
  OptionsUtilisateur.Texte2 = "chemin";
  RepertoireProgrammeInfos = "/opt/vestral";
  OptionsModulesScolaires = {9, 8, 7};
  // Flag, left, top. The negative left checks that the sign survives, as for a window on a monitor
  // to the left of the main one.
  PositionsFenetrePhoto[3] = {1, -20, 300};
  Option29InfosUtilisateur = 1;
  OrthographeDirecteSMS = 0;
  // Changing a record takes three steps in this order: Trouver makes it current, the buffer is
  // patched, XiModifier stores it.
  UniteNature.Trouver(30);
  // With five natures the reset gives orders 0 to 4, so 42 can only come back from the stream.
  const int32_t lOrdre = 42;
  std::memcpy(UniteNature.Enregistrement() + DispositionNatureOrientation::Ordre, &lOrdre, 4);
  XiModifier(UniteNature.Handle());
  UniteProfesseur.Trouver(7);
  UniteProfesseur.Enregistrement()[DispositionProfesseur::Marque] = 0;
  XiModifier(UniteProfesseur.Handle());

  TMemoryStream f;
  ASSERT_TRUE(EcrireInfosUtilisateur(&f));
  const std::string lEcrit = f.Texte();
  // The reset between writing and reading makes any field the reader misses show its default
  // instead of the value set above.
  InitialiserNouvelleBase();
  EXPECT_EQ(CouleurUtilisateur, 0x123456);  // the colour has no reset of its own
  // Cleared by hand, otherwise the later check would pass even if the reader ignored the colour.
  CouleurUtilisateur = 0;
  EXPECT_EQ(OrdreNature(UniteNature, 30), 2);
  f.SetPosition(0);
  ASSERT_TRUE(LireInfosUtilisateur(&f));
  // The reader must use up exactly what the writer produced; a block missed on either side would
  // leave the position off.
  EXPECT_EQ(f.Position(), f.Size());

  EXPECT_EQ(ValeursInfosUtilisateur.Option32, 3);
  EXPECT_EQ(ValeursInfosUtilisateur.Option36, 4);
  EXPECT_EQ(ValeursInfosUtilisateur.OptionAbsences48, 1);
  EXPECT_EQ(ValeursInfosUtilisateur.Option52, 5);
  EXPECT_EQ(TextesCoursDetaillesGrille, 0);
  EXPECT_EQ(ValeursInfosUtilisateur.Option112, 6);
  EXPECT_EQ(ValeursInfosUtilisateur.ConfirmationAbsences120, 0);
  EXPECT_EQ(ConserverCourriersEnvoyes, 0);
  EXPECT_EQ(OptionTitresImpression, 2);
  EXPECT_EQ(OptionTitresImpression2, 3);
  EXPECT_EQ(OptionsResultats, (std::array<uint8_t, 5>{1, 4, 5, 6, 7}));
  EXPECT_EQ(OptionsInfosUtilisateurImpression, (std::array<uint8_t, 4>{0, 1, 0, 1}));
  EXPECT_EQ(ModeleImpression, 4);
  EXPECT_EQ(OptionModeleImpression, 1);
  EXPECT_EQ(DebutSemaineAbsences, 46000);
  EXPECT_EQ(FinSemaineAbsences, 46006);
  // The timer's running flag is cleared and kept as the wanted flag.
  EXPECT_EQ(EnregistrementMinuterie.MinuterieActive, 0);
  EXPECT_EQ(MinuterieVoulue, 1);
  EXPECT_EQ(EnregistrementMinuterie.PasMinuterie, 11);
  EXPECT_EQ(IntervalleMinuterie(11), 3600000);
  EXPECT_EQ(ColonneListeMatieres.Texte(), "ColMatiereCode");
  EXPECT_EQ(ColonneAffichageEleve.Texte(), "ColEleveNom");
  EXPECT_EQ(CouleurUtilisateur, 0x123456);
  EXPECT_EQ((*ParametresPrLst)[5531], 0x5A);
  EXPECT_EQ((*ParametresPrCat)[700], 0x6B);
  EXPECT_EQ(PublipostageImprimer, 0);
  EXPECT_EQ(OptionsDonneesScolaires, (std::array<uint8_t, 4>{1, 1, 0, 0}));
  EXPECT_EQ(OptionsUtilisateur.Option, 0);
  EXPECT_EQ(OptionsUtilisateur.Texte2.Texte(), "chemin");
  EXPECT_EQ(RepertoireProgrammeInfos.Texte(), "/opt/vestral");
  EXPECT_EQ(OptionsModulesScolaires, (std::array<uint8_t, 3>{9, 8, 7}));
  EXPECT_EQ(PositionsFenetrePhoto[3].Gauche, -20);
  EXPECT_EQ(PositionsFenetrePhoto[3].Haut, 300);
  EXPECT_EQ(Option29InfosUtilisateur, 1);
  EXPECT_EQ(OrthographeDirecteSMS, 0);
  EXPECT_EQ(OrdreNature(UniteNature, 30), 42);
  ASSERT_TRUE(UniteProfesseur.Trouver(7));
  EXPECT_EQ(UniteProfesseur.Octet(DispositionProfesseur::Marque), 0);

  // Written again, the stream is the same but for the timer flag now taken from the wanted one.
  TMemoryStream f2;
  ASSERT_TRUE(EcrireInfosUtilisateur(&f2));
  const std::string lReecrit = f2.Texte();
  // Equal sizes are required before the comparison below, since std::mismatch with three iterators
  // takes the second range to be at least as long as the first.
  ASSERT_EQ(lReecrit.size(), lEcrit.size());
  // The column catalogue takes the rights' bits when read; the rest comes back byte for byte.
  TMemoryStream lColonnes;
  EcrireColonnes(lColonnes);
  // The catalogue is written alone to measure it, so the comparison can start just after the
  // general record and the catalogue.
  const size_t lApres = 128 + static_cast<size_t>(lColonnes.Size());
  EXPECT_EQ(lReecrit.substr(0, 128), lEcrit.substr(0, 128));
  const auto lEcart = std::mismatch(lEcrit.begin() + lApres, lEcrit.end(), lReecrit.begin() + lApres);
  EXPECT_EQ(lEcart.first, lEcrit.end()) << "first difference at byte " << (lEcart.first - lEcrit.begin());
  TextesCoursDetaillesGrille = 1;
}

TEST_F(InfosUtilisateur, PhotoWindowOpensWhereTheStreamPutIt) {
  TBoucleEvenements::Instance();
  // New-base defaults follow the desktop (context 4) and the window's reference area (the others).
  ProceduresFenetrePhoto().ZoneReference = [] { return TRect{100, 50, 900, 700}; };
  ProceduresFenetrePhoto().HauteurEnTeteReference = [] { return 30; };
  InitialiserNouvelleBase();
  const TRect d = Screen().DesktopRect();
  // The reference area runs from 100 to 900, so it is 800 wide: 100 + 800 - 88 = 812. The top is
  // 50 + 30 for the header + 40 = 120. Context 4 uses the desktop width less 108 and its top plus
  // 40.
  EXPECT_EQ(PositionsPhoto[0].Gauche, 100 + 800 - 88);
  EXPECT_EQ(PositionsPhoto[0].Haut, 50 + 30 + 40);
  EXPECT_EQ(PositionsPhoto[9].Gauche, 812);
  EXPECT_EQ(PositionsPhoto[4].Gauche, d.Width() - 108);
  EXPECT_EQ(PositionsPhoto[4].Haut, d.Top + 40);
  EXPECT_EQ(PositionsPhoto[4].Affichee, 0);

  // Positions written, reset, read back: the window takes them, the last context included.
  PositionsPhoto[6] = {1, 300, 200};
  PositionsPhoto[9] = {1, 310, 210};
  TMemoryStream f;
  ASSERT_TRUE(EcrireInfosUtilisateur(&f));
  InitialiserNouvelleBase();
  // Shows that the reset closed the window in this context, so the 1 found after reading comes
  // from the stream.
  EXPECT_EQ(PositionsPhoto[6].Affichee, 0);
  f.SetPosition(0);
  ASSERT_TRUE(LireInfosUtilisateur(&f));
  TFenetrePhoto w;
  FenetrePhoto() = &w;
  PositionnerFenetrePhoto(6);
  EXPECT_EQ(w.Left(), 300);
  EXPECT_EQ(w.Top(), 200);
  EXPECT_EQ(PositionsPhoto[6].Affichee, 1);
  PositionnerFenetrePhoto(9);
  EXPECT_EQ(w.Left(), 310);
  EXPECT_EQ(w.Top(), 210);
  // w is local, so the global pointer must be cleared before it is destroyed. The substitute
  // procedures are removed too, so later tests do not compute positions from this area.
  FenetrePhoto() = nullptr;
  ProceduresFenetrePhoto() = {};
}

TEST_F(InfosUtilisateur, OptionRecordRules) {
  struct Cas {
    std::array<uint8_t, 4> Ecrit, Lu;
  };
  // Each case gives the record written and the record expected. A second byte of 2 after a
  // non-zero first byte brings back {1, 0, 0, 0}, as {1, 2, 1, 1} shows; with a first byte of 0
  // the other three come back untouched, even at 5.
  for (const Cas& c : {Cas{{2, 2, 1, 1}, {1, 0, 0, 0}}, Cas{{1, 1, 0, 0}, {1, 1, 0, 0}},
                       Cas{{1, 2, 1, 1}, {1, 0, 0, 0}}, Cas{{0, 5, 5, 5}, {0, 5, 5, 5}}}) {
    OptionsDonneesScolaires = c.Ecrit;
    TMemoryStream f;
    EcrireInfosUtilisateur(&f);
    OptionsDonneesScolaires = {};
    f.SetPosition(0);
    LireInfosUtilisateur(&f);
    EXPECT_EQ(OptionsDonneesScolaires, c.Lu) << int(c.Ecrit[0]) << int(c.Ecrit[1]);
  }
}

TEST_F(InfosUtilisateur, ShortStreamIsANewBase) {
  // 127 is the boundary: one byte short of the general record still counts as no stream, so the
  // reader returns false and leaves new-base defaults.
  for (size_t n : {0u, 4u, 127u}) {
    CouleurUtilisateur = 1;
    ConserverCourriersEnvoyes = 0;
    (*ParametresPrDev)[24] = 0;
    TMemoryStream f;
    std::vector<uint8_t> b(n, 0x33);
    // The empty case writes nothing, as data() of an empty vector may be null.
    if (n) f.WriteBuffer(b.data(), static_cast<int32_t>(n));
    f.SetPosition(0);
    EXPECT_FALSE(LireInfosUtilisateur(&f));
    EXPECT_EQ(ConserverCourriersEnvoyes, 1) << n;
    EXPECT_NE((*ParametresPrDev)[24], 0) << n;  // the title is back
  }
}

// A stream of version 6.5: the report-card block raw, the statement block after
// the 3180-byte block, a 3-byte option record, a 1-byte option instead of the
// user options, and no blocks from the program folder on.
TEST_F(InfosUtilisateur, Version6StreamWithItsStatementBlock) {
  for (uint32_t i : {1u, 2u, 3u, 4u, 5u}) AjouterEnregistrement(UniteNature, i);
  TEcrivainInfos w;
  // Slot 40 comes back as AfficherResultatRegroupement, and the 7 and 8 in slots 84 and 88 are the
  // values expected in ParametreReleve[0] and [1].
  w.General(6, 5, 0, 0, {{84, 7}, {88, 8}, {40, 1}, {116, 0}});
  ASSERT_TRUE(EcrireColonnes(w.F));
  // Byte 0 comes back as MinuterieVoulue = 1 and byte 2 as PasMinuterie = 3.
  uint8_t t[4] = {1, 0, 3, 0};
  w.Bloc(t, 4);
  ShortString<30> lCle;
  lCle = "ColEleveBidon";
  // A ShortString<30> takes 31 bytes, the length byte and 30 characters. The same key is written
  // six times, once for each column key.
  uint8_t lCleOctets[31];
  lCle.Ecrire(lCleOctets);
  for (int i = 0; i < 6; ++i) w.Bloc(lCleOctets, 31);
  w.BlocRempli(4, 0);
  std::vector<uint8_t> lBulletin(TailleParametresBulletin, 0);
  // Octets and not Bloc: this block has no size prefix here, and adding one would displace every
  // block after it.
  w.Octets(lBulletin.data(), TailleParametresBulletin);
  // From here the filled blocks carry 0x01 to 0x09 in stream order, so the two blocks of 3168
  // bytes (0x04 and 0x06) and the three of 792 cannot be mistaken for one another.
  w.BlocRempli(804, 0x01);
  w.BlocRempli(5532, 0x02);
  w.BlocRempli(3180, 0x03);
  std::vector<uint8_t> lReleve(TailleAncienParametresReleve, 0);
  w.Bloc(lReleve.data(), TailleAncienParametresReleve);
  w.BlocRempli(3168, 0x04);
  w.BlocRempli(3208, 0x05);
  w.BlocRempli(3168, 0x06);
  w.BlocRempli(792, 0x07);
  w.BlocRempli(792, 0x08);
  w.BlocRempli(792, 0x09);
  w.Long(0);  // the print-setting store in its older layout, empty
  w.Long(1004);
  w.BlocRempli(1, 0);
  w.BlocRempli(1, 0);
  // There are fourteen sections in all: these eight, the natures in ninth place, and five more.
  // Sections 3, 4 and 5, counted from 0, have 12-byte entries and the others 8; the reader checks
  // the size even when a section is empty or not, so the positions matter.
  for (int i = 0; i < 8; ++i) w.Section(0, 8 + 4 * (i == 3 || i == 4 || i == 5));
  w.Section(3, 8, {{5, 0}, {1, 1}, {3, 2}});
  for (int i = 0; i < 5; ++i) w.Section(0, 8);
  const uint8_t lOptions[3] = {1, 0, 0};
  w.Bloc(lOptions, 3);
  w.BlocRempli(1, 0);  // the old-version option byte; the statement's text and options came in its block
  // Set to values other than those expected, so the checks below prove that the reader assigned
  // them, including OptionsModulesScolaires, for which this stream has no block.
  OptionAncienneVersion = 9;
  OptionsModulesScolaires = {0, 0, 0};
  OrthographeDirecteSMS = 0;
  TextesCoursDetaillesGrille = 0;
  w.F.SetPosition(0);
  ASSERT_TRUE(LireInfosUtilisateur(&w.F));
  EXPECT_EQ(w.F.Position(), w.F.Size());
  EXPECT_EQ(VersionLue.Majeure, 6u);
  // The blocks on each side of the statement block land in their places.
  EXPECT_EQ((*ParametresImpressionSansTitre)[3179], 0x03);
  EXPECT_EQ((*ParametresPrRes)[0], 0x04);
  EXPECT_EQ((*ParametresPrCat)[791], 0x09);
  EXPECT_EQ(ParametreReleve[0], 7);
  EXPECT_EQ(ParametreReleve[1], 8);
  EXPECT_EQ(AfficherResultatRegroupement, 1);
  EXPECT_EQ(TextesCoursDetaillesGrille, 1);
  EXPECT_EQ(OptionAncienneVersion, 0);
  EXPECT_EQ(OptionsModulesScolaires[1], 15);
  EXPECT_EQ(OptionsModulesScolaires[2], 3);
  EXPECT_EQ(OrthographeDirecteSMS, 1);
  EXPECT_EQ(EnregistrementMinuterie.PasMinuterie, 3);
  EXPECT_EQ(MinuterieVoulue, 1);
  // Natures 5, 1, 3 from the stream; 2 and 4, not mentioned, follow them.
  EXPECT_EQ(OrdreNature(UniteNature, 5), 0);
  EXPECT_EQ(OrdreNature(UniteNature, 1), 1);
  EXPECT_EQ(OrdreNature(UniteNature, 3), 2);
  EXPECT_EQ(OrdreNature(UniteNature, 2), 3);
  EXPECT_EQ(OrdreNature(UniteNature, 4), 4);
  AfficherResultatRegroupement = 0;
  ParametreReleve.fill(0);
}

// The sections come in a fixed order, teachers first and classes second. A section with the wrong
// entry size must cost only its own table, and one whose end cannot be reached costs all the
// tables after it.
TEST_F(InfosUtilisateur, BadTeachersSectionIsSkippedWhole) {
  AjouterEnregistrement(UniteProfesseur, 1, [](uint8_t* e) { e[DispositionProfesseur::Marque] = 0; });
  AjouterEnregistrement(UniteProfesseur, 2, [](uint8_t* e) {
    e[DispositionProfesseur::Marque] = 0;
    e[DispositionProfesseur::Masque] = 1;
  });
  AjouterEnregistrement(UniteClasse, 4);
  AjouterEnregistrement(UniteClasse, 5, [](uint8_t* e) { e[DispositionClasse::DrapeauV] = 1; });
  TEcrivainInfos w;
  // Entries of 12 bytes where teachers take 8. Count and size still agree with the data, 2 x 12 =
  // 24 bytes, so the reader can step over them and find the classes.
  w.Section(2, 12, {{1, 0}, {2, 0}});  // entries of the wrong size
  // Both values are the opposite of what the two class records hold, so the checks pass only if
  // this section is really applied.
  w.Section(2, 8, {{4, 1}, {5, 0}});
  for (int i = 0; i < 12; ++i) w.Section(0, 8 + 4 * (i >= 1 && i <= 3));
  w.F.SetPosition(0);
  // The result is false because of the teachers, yet the position reaches the end: a bad section
  // is reported without stopping the reading.
  EXPECT_FALSE(LireSectionsPreferences(&w.F));
  EXPECT_EQ(w.F.Position(), w.F.Size());
  // Teachers get their missing-record values: selected unless hidden.
  ASSERT_TRUE(UniteProfesseur.Trouver(1));
  EXPECT_EQ(UniteProfesseur.Octet(DispositionProfesseur::Marque), 1);
  ASSERT_TRUE(UniteProfesseur.Trouver(2));
  EXPECT_EQ(UniteProfesseur.Octet(DispositionProfesseur::Marque), 0);
  ASSERT_TRUE(UniteClasse.Trouver(4));
  EXPECT_EQ(UniteClasse.Octet(DispositionClasse::DrapeauV), 1);
  ASSERT_TRUE(UniteClasse.Trouver(5));
  EXPECT_EQ(UniteClasse.Octet(DispositionClasse::DrapeauV), 0);

  // A section that claims more entries than the stream holds: every later table gets its missing values.
  TEcrivainInfos c;
  // Announces 1000000 x 8 = 8000000 bytes with one entry of 8 behind it, so the start of the next
  // section cannot be located.
  c.Section(1000000, 8, {{1, 0}});
  // Class 4 is given 0 here but must end at 1, its missing-record value, which shows that this
  // section was not applied.
  c.Section(2, 8, {{4, 0}, {5, 0}});
  c.F.SetPosition(0);
  EXPECT_FALSE(LireSectionsPreferences(&c.F));
  ASSERT_TRUE(UniteClasse.Trouver(4));
  EXPECT_EQ(UniteClasse.Octet(DispositionClasse::DrapeauV), 1);
}

TEST_F(InfosUtilisateur, TruncatedStreamsNeverFailHard) {
  for (uint32_t i : {1u, 2u, 3u}) AjouterEnregistrement(UniteNature, i);
  TMemoryStream f;
  ASSERT_TRUE(EcrireInfosUtilisateur(&f));
  const std::string s = f.Texte();
  // Cuts the stream every 1499 bytes to stop the reader in many different places. The result is
  // not checked, only that the records are still there and the print block keeps its 5532 bytes,
  // since other code indexes into it.
  for (size_t n = 0; n < s.size(); n += 1499) {
    TMemoryStream t;
    t.WriteBuffer(s.data(), static_cast<int32_t>(n));
    t.SetPosition(0);
    LireInfosUtilisateur(&t);
    EXPECT_EQ(XiNombre(UniteNature.Handle()), 3u);
    EXPECT_EQ(ParametresPrLst->size(), 5532u);
  }
  // Garbage after a valid general record.
  TMemoryStream g;
  // A valid general record gets the reader past the short-stream test, so the noise reaches the
  // code that reads sizes and counts.
  g.WriteBuffer(s.data(), 128);
  std::vector<uint8_t> lBruit(5000);
  // A fixed pattern, 7, 138, 13, 144 and so on modulo 256, keeps a failure repeatable. As 131 is
  // odd, all 256 byte values occur before it repeats.
  for (size_t i = 0; i < lBruit.size(); ++i) lBruit[i] = static_cast<uint8_t>(i * 131 + 7);
  g.WriteBuffer(lBruit.data(), static_cast<int32_t>(lBruit.size()));
  g.SetPosition(0);
  LireInfosUtilisateur(&g);
  EXPECT_EQ(XiNombre(UniteNature.Handle()), 3u);
}
