// Parameter blocks of the print screens: sizes, defaults, short blocks, and
// the history-purge walk.
#include "documents/print/ParametresEcransImpression.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

#include "documents/print/ZelRepImpression.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "ui/KoStream.h"

namespace {

// The expected list is matched by position, so the order of BlocsParametresEcrans is under test as
// well as each name and size.
TEST(BlocsEcransImpression, TaillesEtDefauts) {
  const std::vector<std::pair<std::string, int>> lTailles = {{"ParametresPrApr", 792},
                                                             {"ParametresPrCat", 792},
                                                             {"ParametresPrDev", 792},
                                                             {"ParametresPrEle", 804},
                                                             {"ParametresPrAbsCumul1", 792},
                                                             {"ParametresPrAbsCumul2", 792},
                                                             {"ParametresPrAbsCumul3", 792},
                                                             {"ParametresPrRes", 3168},
                                                             {"ParametresPrSim", 3168},
                                                             {"ParametresPrSer", 3208},
                                                             {"ParametresImpressionSansTitre", 3180},
                                                             {"ParametresImpressionHorsFlux", 3208},
                                                             {"ParametresPrLst", 5532}};
  const auto& lBlocs = BlocsParametresEcrans();
  // Fatal on purpose: the loop indexes lTailles with positions taken from lBlocs, and a longer
  // family would read past its end.
  ASSERT_EQ(lBlocs.size(), lTailles.size());
  for (size_t i = 0; i < lBlocs.size(); ++i) {
    EXPECT_EQ(lBlocs[i].Nom, lTailles[i].first);
    ASSERT_NE(lBlocs[i].Octets, nullptr);
    EXPECT_EQ(static_cast<int>(lBlocs[i].Octets->size()), lTailles[i].second);
  }

  // This block is 12 bytes longer than the 792-byte ones (12 + 792 = 804) and its fields sit 12
  // further on, hence the offsets written as 12 + n: the title that ParametresPrApr has at 24 is
  // here at 36.
  InitialiserParametresPrEle();
  const uint8_t* e = ParametresPrEle->data();
  EXPECT_EQ(e[0], 0);  // the twelve leading bytes are not touched
  EXPECT_EQ(e[12], 1);
  EXPECT_EQ(LireEntierImpression(e, 12 + 4), 10);
  EXPECT_EQ(LireEntierImpression(e, 12 + 20), 6);
  EXPECT_EQ(LireTexteImpression(e, 12 + 24, 255), "Liste des \xE9l\xE8ves");
  EXPECT_EQ(LireTexteImpression(e, 12 + 536, 255), "Arial");

  // Both blocks are 3168 bytes long, yet byte 6 starts at 1 in one and 0 in the other, so the two
  // resets cannot be swapped or merged.
  InitialiserParametresPrRes();
  InitialiserParametresPrSim();
  EXPECT_EQ((*ParametresPrRes)[4 + 2], 1);
  EXPECT_EQ((*ParametresPrSim)[4 + 2], 0);
  EXPECT_EQ(LireTexteImpression(ParametresPrRes->data(), 96 + 256 * 3, 255), "R\xE9sultats");

  InitialiserParametresImpressionSansTitre();
  EXPECT_EQ(LireEntierImpression(ParametresImpressionSansTitre->data(), 76 + 8), 20);
  EXPECT_EQ(LireTexteImpression(ParametresImpressionSansTitre->data(), 2156 + 256, 255), "Arial");
  InitialiserParametresImpressionHorsFlux();
  EXPECT_EQ(LireEntierImpression(ParametresImpressionHorsFlux->data(), 72), 15);
  InitialiserParametresPrSer();
  EXPECT_EQ((*ParametresPrSer)[47], 1);
  EXPECT_EQ((*ParametresPrSer)[52], 0);

  // Seven sets, seven different titles.
  InitialiserParametresPrLst();
  const char* const lCles[7] = {
      "EcnPrLstListedesmatieres",        "EcnPrLstListedesprofesseurs", "EcnPrLstListedesgroupes",
      "EcnPrLstListedesclasses",         "EcnPrLstListeEleves",         "EcnPrLstListedeseleves",
      "EcnPrLstListedeselevesDeLaClasse"};
  // Title i starts at 148 + 256 * i, which puts the seventh at 1684. Seven different keys reveal a
  // reset that writes the same title in every slot.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(LireTexteImpression(ParametresPrLst->data(), 148 + 256 * i, 255), TraduireCle(lCles[i])) << i;
  // The loop compares with TraduireCle itself and would still pass if the keys came back
  // untranslated; one literal title settles that.
  EXPECT_EQ(LireTexteImpression(ParametresPrLst->data(), 148, 255), "Liste des mati\xE8res");
  EXPECT_EQ(LireTexteImpression(ParametresPrLst->data(), 3732 + 256 * 6, 255), "Arial");
  // Seven integers from 120 end at 148, where the titles begin, so index 6 checks the last one
  // before the texts.
  EXPECT_EQ(LireEntierImpression(ParametresPrLst->data(), 120 + 4 * 6), 6);
  EXPECT_EQ((*ParametresPrLst)[5524 + 6], 0);

  EXPECT_EQ(LireEntierImpression(ParametreReleve.data(), 0), 1);  // set at unit start
  InitialiserParametresImpressionGeneraux();
  EXPECT_EQ(ModeleImpression, 9);
  EXPECT_EQ(OptionModeleImpression, 0);
}

// A block of the wrong length must make its reader return false, and must still be consumed whole
// so that the following block is read from its own start.
TEST(BlocsEcransImpression, BlocCourtPuisDefauts) {
  // 700 bytes where 792 are expected. The fill values 0x11 and 0x22 tell the two blocks apart in
  // the stream.
  std::vector<uint8_t> lCourt(700, 0x11);
  TMemoryStream f;
  TKoStream::EcrireBloc(&f, lCourt.data(), 700);
  std::vector<uint8_t> lEntier(792, 0x22);
  TKoStream::EcrireBloc(&f, lEntier.data(), 792);
  f.SetPosition(0);
  // The reader does not set the defaults itself; a caller that gets false has to call the reset,
  // as here.
  if (!LireParametresPrApr(&f)) InitialiserParametresPrApr();
  EXPECT_EQ(LireTexteImpression(ParametresPrApr->data(), 24, 255),
            "Liste des appr\xE9"
            "ciations");
  EXPECT_TRUE(LireParametresPrDev(&f));  // the next block is read in its place
  // Byte 791 is the last of the block, so this also shows that the read went to its end.
  EXPECT_EQ((*ParametresPrDev)[791], 0x22);
}

// The walk hands over no record: the callback finds it through the global handle. The two sets are
// freed before the deletion, while the handle still shows the record that owns them.
int32_t SupprimerEtCompterPurge(void* aDonnees) {
  ++*static_cast<int*>(aDonnees);
  LongSetLiberer(TablePurgeHistorique->Ensembles[0]);
  LongSetLiberer(TablePurgeHistorique->Ensembles[1]);
  XiSupprimer(TablePurgeHistorique);
  return 0;
}

TEST(BlocsEcransImpression, ParcoursDeLaPurgeQuiSupprime) {
  // A null counter is acceptable here because nothing is visited without a table; the callback
  // would dereference it.
  EXPECT_EQ(PourChaquePurgeHistorique(&SupprimerEtCompterPurge, nullptr), 0);  // no table
  CreerTablePurgeHistorique();
  for (uint32_t i = 1; i <= 4; ++i) {
    TablePurgeHistorique->Ident = i;
    // Fresh sets are assigned, not freed: the handle could still show those of the record just
    // inserted, which now belong to that record.
    TablePurgeHistorique->Ensembles[0] = TypeLongSet{};
    TablePurgeHistorique->Ensembles[1] = TypeLongSet{};
    LongSetAjouter(i, TablePurgeHistorique->Ensembles[0]);
    XiInserer(TablePurgeHistorique);
  }
  int lVus = 0;
  // The callback deletes every record it is given; the walk still reaches them all.
  EXPECT_EQ(PourChaquePurgeHistorique(&SupprimerEtCompterPurge, &lVus), 0);
  // A walk that simply stepped forward would miss records: once 1 is deleted, 2 takes its place
  // and the step lands on 3.
  EXPECT_EQ(lVus, 4);
  EXPECT_EQ(XiNombre(TablePurgeHistorique), 0u);
  LibererTablePurgeHistorique();
  EXPECT_EQ(TablePurgeHistorique, nullptr);
}

}  // namespace

namespace {

TEST(BlocsEcransImpression, PolicesAChasseFixe) {
  RemplirPolicesChasseFixe();
  ASSERT_NE(PolicesChasseFixe, nullptr);
  for (const std::string& f : *PolicesChasseFixe) EXPECT_NE(f, "Liberation Sans");
  // The positive check depends on the fonts installed, so it is made where Liberation Mono exists
  // and skipped elsewhere.
  if (QFontDatabase::families().contains("Liberation Mono")) {
    EXPECT_NE(std::find(PolicesChasseFixe->begin(), PolicesChasseFixe->end(), "Liberation Mono"),
              PolicesChasseFixe->end());
  }
}

}  // namespace

namespace {

// What the print units without their screens hold from their start.
TEST(BlocsEcransImpression, EtatDesUnitesAuDemarrage) {
  EXPECT_EQ(EnregistrementOptionsResultats[39], 1);
  EXPECT_EQ(EnregistrementOptionsResultats[52], 1);
  // 104 bytes less the two set ones leaves 102 zeros, which proves that no other byte is set at
  // start.
  EXPECT_EQ(std::count(EnregistrementOptionsResultats.begin(), EnregistrementOptionsResultats.end(), 0), 102);
  EXPECT_EQ(TexteOptionsResultats.Texte(), "1");
  EXPECT_EQ(OptionsResultats[0], 1);
  EXPECT_NE(AffInternetCompositionSitePublication, nullptr);
  for (TPile* p : PilesEcransImpression) EXPECT_NE(p, nullptr);
  EXPECT_EQ(ValeurVueJourneeEleve, 0);
}

}  // namespace
