// The printer panel bound to a report and a column list, on a fake printer:
// minima, margins per orientation, choices written into the report and the
// print-setting record, which survives a stream round trip.
#include "documents/print/VclQrImprimante.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cmath>

#include "core/Version.h"
#include "documents/print/GeometrieImprimante.h"
#include "documents/print/VclQrListeParametrable.h"
#include "documents/print/VclQrReport.h"
#include "documents/print/ZelRepImpression.h"
#include "platform/Forms.h"
#include "platform/Streams.h"
#include "store/Xi.h"
#include "ui/VCLBtns.h"

namespace {

// A 600 dpi printer whose printable area starts 100 pixels (4.23 mm) from the
// left and top edges, on A3 paper, two copies, landscape.
TGeometrieImprimante GeometrieFausse() {
  // The figures agree with each other: at 600 pixels per inch, 4724 pixels make 200 mm and 6850
  // make 290 mm, the values given below as HorzSize and VertSize. Change them together.
  TGeometrieImprimante g;
  g.Existe = true;
  g.Nom = "Imprimante d'essai";
  g.PhysicalWidth = 4961;
  g.PhysicalHeight = 7016;
  g.PhysicalOffsetX = 100;
  g.PhysicalOffsetY = 100;
  g.HorzRes = 4724;  // 200 mm
  g.VertRes = 6850;
  g.HorzSize = 200;
  g.VertSize = 290;
  g.LogPixelsX = g.LogPixelsY = 600;
  g.CodePapier = 8;
  g.Portrait = false;
  g.Copies = 2;
  g.Polices = {"Times New Roman", "Arial", "Courier New"};
  return g;
}

// Fixture for the panel tests. The printer source and the print-setting table are global, so SetUp
// installs the fake printer and an empty table, and TearDown removes both, which keeps one test's
// records out of the next.
class PanneauImprimanteEssai : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    DefinirSourceGeometrieImprimante(&GeometrieFausse);
    CreerTableParametresImpression();
    VersionLue = TypeVersion{"", 8, 0, 1, 4};
    fiche_ = new TForm();
    fiche_->SetBounds(0, 0, 700, 600);
  }
  void TearDown() override {
    // The form owns the panels created on it, so they go with it. This happens while etat_, to
    // which the panels point, is still alive, since members are destroyed after TearDown.
    delete fiche_;
    DefinirSourceGeometrieImprimante(nullptr);
    CreerTableParametresImpression();
  }
  // Builds a panel with its sections switched on. The report, the list and the callbacks are
  // attached before CreateWnd, because that call fills the report from the printer and from the
  // record whose number the callback gives. With aNumero at 0 the print has no record and its
  // choices are not stored.
  TQRVCLImprimante* NouveauPanneau(uint32_t aNumero) {
    auto* p = new TQRVCLImprimante(fiche_);
    p->SetParent(fiche_);
    p->SetBounds(0, 0, 640, 520);
    p->SetEtat(&etat_);
    p->ListeParametrable = liste_;
    p->SetMiseEnPageAffichage(true);
    p->SetMargesAffichage(true);
    p->SetPoliceAffichage(true);
    p->SetOptionsDeListeAffichage(true);
    p->SetRessourcesAffichage(true);
    p->SetBandeauTitreAffichage(true);
    p->SetA_Titre("Impression de la liste");
    // The number is captured by value, since the callback lives on in the panel after this
    // function has returned.
    p->OnOnRecupererNoImpression = [aNumero](TObject*, uint32_t& n) { n = aNumero; };
    p->OnClickButton = [this](TObject*, uint32_t b) { boutons_.push_back(b); };
    p->CreateWnd();
    return p;
  }
  // Plays a user who types a margin and leaves the field: the text is set, then the leave handler
  // is called by hand. Margins are typed in tenths of a millimetre, so "150" means 15 mm.
  static void Saisir(TQRVCLImprimante* p, TSaisieMargeImpression* s, const std::string& t) {
    s->SetText(t);
    p->MargeQuittee(s);
  }

  TForm* fiche_ = nullptr;
  TQRVCLReport etat_;
  // Stays null unless a test creates the list before calling NouveauPanneau, which passes it to
  // the panel.
  TQRVCLListeParametrable* liste_ = nullptr;
  // Button numbers in the order in which the panel reported them.
  std::vector<uint32_t> boutons_;
};

TEST_F(PanneauImprimanteEssai, MinimaDeLImprimanteEtMargesParOrientation) {
  // The report is portrait although the fake printer says landscape. Opening the panel keeps the
  // report's orientation; the printer's own is taken further down, when the configuration is
  // confirmed.
  etat_.Page.Portrait = true;
  TQRVCLImprimante* p = NouveauPanneau(0);
  // The 4.23 mm border gives a minimum of 5.2 mm, and the text form holds the same value in
  // tenths, "52".
  EXPECT_DOUBLE_EQ(MinGauche, 5.2);
  EXPECT_EQ(TexteMinGauche, "52");
  EXPECT_EQ(p->NomPapier->Caption(), "A3");
  EXPECT_EQ(etat_.Page.CodePapier, 8);
  EXPECT_EQ(p->NomImprimante->Caption(), "Imprimante d'essai");
  // Defaults of a print without a record, portrait: 10/20/10/10 mm.
  EXPECT_DOUBLE_EQ(etat_.Page.MargeHaut, 10);
  EXPECT_DOUBLE_EQ(etat_.Page.MargeBas, 20);
  // "030" is 3 mm, below the 5.2 mm minimum, so the field, the report and the remembered portrait
  // margin are all raised to the minimum.
  Saisir(p, p->SaisieGauche, "030");
  EXPECT_EQ(p->SaisieGauche->Text(), "52");
  EXPECT_DOUBLE_EQ(etat_.Page.MargeGauche, 5.2);
  EXPECT_EQ(MargePortraitGauche, "52");
  Saisir(p, p->SaisieGauche, "x5");  // not a number: the minimum
  EXPECT_DOUBLE_EQ(etat_.Page.MargeGauche, 5.2);
  // The blank becomes a zero, so the text reads as 105 tenths, or 10.5 mm, which is above the
  // minimum and is kept.
  Saisir(p, p->SaisieGauche, "1 5");  // blanks count as zeros
  EXPECT_DOUBLE_EQ(etat_.Page.MargeGauche, 10.5);

  // Landscape: the landscape margins remembered last time (10/10/10/20), each
  // against its minimum (the right one follows the printer's bottom border).
  p->OrientationChoisie(false);
  EXPECT_FALSE(etat_.Page.Portrait);
  EXPECT_DOUBLE_EQ(etat_.Page.MargeHaut, 10);
  EXPECT_DOUBLE_EQ(etat_.Page.MargeBas, 10);
  EXPECT_DOUBLE_EQ(etat_.Page.MargeGauche, 10);
  EXPECT_DOUBLE_EQ(etat_.Page.MargeDroite, 20);
  // Each orientation remembers its own margins: the 10.5 mm typed in portrait returns after the
  // detour through landscape.
  p->OrientationChoisie(true);
  EXPECT_DOUBLE_EQ(etat_.Page.MargeGauche, 10.5);

  // Configuration: the printer's own settings (landscape, two copies) are taken.
  int lConfigurations = 0;
  // Stands in for the setup dialog. It confirms without touching the choice, so the printer's
  // values apply. EnMesure is expected to be set only while the dialog runs and is checked again
  // once it has closed.
  DefinirConfigurationImprimante([&](TQRVCLReport* e, TChoixImprimante&) {
    EXPECT_TRUE(e->EnMesure);
    ++lConfigurations;
    return true;
  });
  p->ConfigurationCliquee();
  // The callback refers to a local counter, so it is removed before that counter goes out of
  // scope.
  DefinirConfigurationImprimante(nullptr);
  // The check inside the callback proves nothing if the callback never runs; the count shows that
  // it ran exactly once.
  EXPECT_EQ(lConfigurations, 1);
  EXPECT_FALSE(etat_.Page.Portrait);
  EXPECT_EQ(etat_.Cible.Copies, 2);
  // The list of copies counts from zero, so two copies are item 1.
  EXPECT_EQ(p->ListeCopies->ItemIndex, 1);
  EXPECT_FALSE(etat_.EnMesure);
  EXPECT_TRUE(p->Pret);
}

// What the setup dialog confirms (another printer, its paper, orientation, copies
// and both sides) is what the report prints with; a cancelled dialog changes nothing.
TEST_F(PanneauImprimanteEssai, LaConfigurationChoisieVaAuRapport) {
  etat_.Page.Portrait = true;
  TQRVCLImprimante* p = NouveauPanneau(0);
  // The dialog first receives the current printer, then replaces the whole choice: name, paper 11
  // (A5), portrait, four copies, and a last value of 2 that makes the report two-sided.
  DefinirConfigurationImprimante([](TQRVCLReport*, TChoixImprimante& c) {
    EXPECT_EQ(c.Nom, "Imprimante d'essai");
    c = {"Seconde imprimante", 11, true, 4, 2};
    return true;
  });
  p->ConfigurationCliquee();
  EXPECT_EQ(p->NomImprimante->Caption(), "Seconde imprimante");
  EXPECT_EQ(p->NomPapier->Caption(), "A5");
  EXPECT_EQ(etat_.Cible.NomImprimante, "Seconde imprimante");
  EXPECT_EQ(etat_.Page.CodePapier, 11);
  EXPECT_TRUE(etat_.Page.Portrait);
  EXPECT_TRUE(p->BoutonPortrait->Down());
  EXPECT_EQ(etat_.Cible.Copies, 4);
  EXPECT_EQ(p->ListeCopies->ItemIndex, 3);
  EXPECT_TRUE(etat_.Cible.Duplex);
  EXPECT_DOUBLE_EQ(etat_.Page.Largeur(), 148);  // A5 portrait
  // The portrait minima again: the left one from the printer's left border.
  EXPECT_DOUBLE_EQ(MinGauche, 5.2);
  // Cancelled: the choice stays.
  DefinirConfigurationImprimante([](TQRVCLReport*, TChoixImprimante& c) {
    EXPECT_EQ(c.Nom, "Seconde imprimante");
    EXPECT_EQ(c.Copies, 4);
    c = {"Troisieme", 8, false, 1, 1};
    return false;
  });
  p->ConfigurationCliquee();
  DefinirConfigurationImprimante(nullptr);
  EXPECT_EQ(etat_.Cible.NomImprimante, "Seconde imprimante");
  EXPECT_EQ(etat_.Page.CodePapier, 11);
  EXPECT_EQ(etat_.Cible.Copies, 4);
  // The next print screen finds the printer as it was set.
  TQRVCLReport lAutre;
  TQRVCLImprimante* q = new TQRVCLImprimante(fiche_);
  q->SetParent(fiche_);
  q->SetEtat(&lAutre);
  q->CreateWnd();
  EXPECT_EQ(q->NomImprimante->Caption(), "Seconde imprimante");
  EXPECT_EQ(lAutre.Page.CodePapier, 11);
  delete q;
}

TEST_F(PanneauImprimanteEssai, ChoixDansLEtatEtLEnregistrementQuiSurvitAuFlux) {
  etat_.Page.Portrait = true;
  TQRVCLImprimante* p = NouveauPanneau(700);
  // Opening a numbered print must not create its record; the report gets the defaults, such as
  // size 8.
  EXPECT_FALSE(ChercherParametresImpression(700));  // defaults only, nothing saved yet
  EXPECT_EQ(etat_.Police.Taille, 8);
  p->CaseNoirEtBlanc->Click();
  EXPECT_FALSE(etat_.Couleur);
  ASSERT_TRUE(ChercherParametresImpression(700));  // the first change creates the record
  p->ListePolices->Choisir(p->ListePolices->IndexOf("Times New Roman"));
  EXPECT_EQ(etat_.Police.Nom, "Times New Roman");
  // Sizes start at 1 here, so item 11 is size 12. The record stores the item, not the size, which
  // is why 11 is expected in it below.
  p->ListeTailles->Choisir(11);
  EXPECT_EQ(etat_.Police.Taille, 12);
  p->ListeCopies->Choisir(2);
  EXPECT_EQ(etat_.Cible.Copies, 3);
  p->CaseTitre->Click();
  p->SaisieTitre->SetText("Liste des classes");
  EXPECT_EQ(etat_.TitrePage, "Liste des classes");
  EXPECT_TRUE(etat_.ImprimeEnteteDePage);
  p->CasePied->Click();
  p->SaisiePied->SetText("Pied");
  p->CaseTraitLignes->Click();
  p->CaseCadre->Click();
  EXPECT_TRUE(etat_.TraitsLignes && etat_.Encadrement);
  // The date prints by default, so one click switches it off.
  p->CaseDate->Click();
  EXPECT_FALSE(etat_.ImprimeDate);
  p->RadioTout->Click();
  // The order matters: the top margin is typed in portrait and the right one after the switch to
  // landscape, so each must land in the fields of its own orientation.
  Saisir(p, p->SaisieHaut, "150");
  p->OrientationChoisie(false);
  Saisir(p, p->SaisieDroite, "250");

  namespace C = ChampImpression;
  // The search makes record 700 the current one, and the raw fields are then read from the table's
  // buffer. Margins are stored in tenths of a millimetre: the untouched bottom margin of 20 mm
  // reads 200.
  ASSERT_TRUE(ChercherParametresImpression(700));
  const uint8_t* r = TableParametresImpression;
  EXPECT_EQ(r[C::NoirEtBlanc], 1);
  EXPECT_EQ(LireTexteImpression(r, C::Police, 50), "Times New Roman");
  EXPECT_EQ(LireEntierImpression(r, C::IndexTaille), 11);
  EXPECT_EQ(r[C::Portrait], 0);
  EXPECT_EQ(LireEntierImpression(r, C::MargeHautPortrait), 150);
  EXPECT_EQ(LireEntierImpression(r, C::MargeDroitePaysage), 250);
  EXPECT_EQ(LireEntierImpression(r, C::MargeBasPortrait), 200);
  EXPECT_EQ(r[C::TitreImprime], 1);
  EXPECT_EQ(LireTexteImpression(r, C::Titre, 250), "Liste des classes");
  EXPECT_EQ(r[C::PiedImprime], 1);
  EXPECT_EQ(r[C::TraitsLignes], 1);
  EXPECT_EQ(r[C::Cadre], 1);
  EXPECT_EQ(r[C::Date], 0);
  EXPECT_EQ(r[C::NumeroPage], 1);
  EXPECT_EQ(r[C::Tout], 1);
  EXPECT_EQ(r[C::Selection], 0);
  SauverPngSiDemande(p, "panneau_imprimante");

  // Save and reload the store, then a new panel of the same print.
  TMemoryStream lFlux;
  ASSERT_TRUE(EcrireParametresImpression(&lFlux));
  // The table is emptied between writing and reading, so the record found afterwards comes from
  // the stream. The stream has to be rewound first, as writing left its position at the end.
  CreerTableParametresImpression();
  lFlux.SetPosition(0);
  ASSERT_TRUE(LireParametresImpression(&lFlux));
  TQRVCLReport lAutre;
  // Starts as portrait so that the landscape expected below has to come from the record.
  lAutre.Page.Portrait = true;
  etat_.Couleur = true;
  auto* q = new TQRVCLImprimante(fiche_);
  q->SetParent(fiche_);
  q->SetEtat(&lAutre);
  q->OnOnRecupererNoImpression = [](TObject*, uint32_t& n) { n = 700; };
  q->CreateWnd();
  EXPECT_FALSE(lAutre.Couleur);
  EXPECT_EQ(lAutre.Police.Nom, "Times New Roman");
  EXPECT_EQ(lAutre.Police.Taille, 12);
  EXPECT_FALSE(lAutre.Page.Portrait);
  EXPECT_DOUBLE_EQ(lAutre.Page.MargeDroite, 25);
  EXPECT_EQ(lAutre.TitrePage, "Liste des classes");
  EXPECT_TRUE(lAutre.ImprimeEnteteDePage && lAutre.ImprimePiedDePage);
  EXPECT_EQ(lAutre.PiedPage, "Pied");
  EXPECT_TRUE(lAutre.TraitsLignes && lAutre.Encadrement);
  EXPECT_FALSE(lAutre.ImprimeDate);
  EXPECT_TRUE(q->RessourceTout());
  // Back in portrait, the 150 tenths typed before the save apply again as 15 mm.
  q->OrientationChoisie(true);
  EXPECT_DOUBLE_EQ(lAutre.Page.MargeHaut, 15);
}

// A damaged record's margins wider than the paper are brought back within
// it and within what their fields hold (99.9 mm).
TEST_F(PanneauImprimanteEssai, MargesDUnEnregistrementBorneesAuPapier) {
  etat_.Page.Portrait = true;
  TQRVCLImprimante* p = NouveauPanneau(701);
  // Any first change creates the record; without this click there would be nothing to damage.
  p->CaseNoirEtBlanc->Click();
  namespace C = ChampImpression;
  ASSERT_TRUE(ChercherParametresImpression(701));
  // 99999 tenths would be 9999.9 mm, far wider than any paper the panel knows.
  for (int c : {C::MargeHautPortrait, C::MargeBasPortrait, C::MargeGauchePortrait, C::MargeDroitePortrait})
    EcrireEntierImpression(TableParametresImpression, c, 99999);
  // The fields were changed in the current record's buffer, which is written back before the
  // second panel looks the record up.
  ASSERT_TRUE(ModifierParametresImpression());
  TQRVCLReport lAutre;
  lAutre.Page.Portrait = true;
  auto* q = new TQRVCLImprimante(fiche_);
  q->SetParent(fiche_);
  q->SetEtat(&lAutre);
  q->OnOnRecupererNoImpression = [](TObject*, uint32_t& n) { n = 701; };
  q->CreateWnd();
  for (double m : {lAutre.Page.MargeHaut, lAutre.Page.MargeBas, lAutre.Page.MargeGauche, lAutre.Page.MargeDroite})
    EXPECT_DOUBLE_EQ(m, 99.9);
  // The field holds three digits, so 99.9 mm is its largest value, shown as "999".
  EXPECT_EQ(q->SaisieHaut->Text(), "999");
  EXPECT_EQ(MargePortraitHaut, "999");
}

TEST_F(PanneauImprimanteEssai, SansNumeroRienNEstGardeEtBoutons) {
  TQRVCLImprimante* p = NouveauPanneau(0);
  p->CaseNoirEtBlanc->Click();
  // Without a number, even a change leaves the table empty.
  EXPECT_EQ(XiNombre(TableParametresImpression), 0u);
  p->BoutonApercu->Click();
  p->BoutonImprimer->Click();
  int lMails = 0;
  // Mail has its own callback and does not appear in boutons_, hence one mail but no fourth
  // number.
  p->MailOnClickButton = [&](TObject*) { ++lMails; };
  p->BoutonMail->Click();
  p->BoutonFermer->Click();
  EXPECT_FALSE(p->Pret);
  // Closing clears Pret, and this later click on the preview adds nothing: the list ends with 3,
  // the close button.
  p->BoutonApercu->Click();
  EXPECT_EQ(boutons_, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(lMails, 1);

  p->SetTailleFontMin(40);
  // A minimum of 0 is raised to 1, the smallest size.
  p->SetTailleFontMin(0);
  EXPECT_EQ(p->TailleFontMin(), 1);
  p->SetTailleFontMin(8);
  // A maximum below the minimum is raised to it: 5 becomes 8, which leaves a single size in the
  // list.
  p->SetTailleFontMax(5);
  EXPECT_EQ(p->TailleFontMax(), 8);
  EXPECT_EQ(p->ListeTailles->Items, (std::vector<std::string>{"8"}));

  EXPECT_EQ(TQRVCLImprimante::NomFormat(9), "A4");
  EXPECT_EQ(TQRVCLImprimante::NomFormat(1), "Letter");
  // 68 is the last format with a name here; 69 gets the text for an unknown one.
  EXPECT_EQ(TQRVCLImprimante::NomFormat(68), "A3 Extra Transverse");
  EXPECT_EQ(TQRVCLImprimante::NomFormat(69), "Format inconnu");
  // Code 0 falls back to 9, A4.
  EXPECT_EQ(TQRVCLImprimante::FormatQuickReport(0), 9);
}

TEST_F(PanneauImprimanteEssai, ZoneImprimeeDeLaListeSuitLesMarges) {
  // The list must exist before NouveauPanneau, which hands it to the panel. Until then its printed
  // zone is 0 mm.
  liste_ = new TQRVCLListeParametrable(fiche_);
  liste_->SetParent(fiche_);
  liste_->SetBounds(0, 0, 600, 250);
  liste_->CreateWnd();
  EXPECT_EQ(liste_->LibelleZone->Caption(),
            "Zone imprim\xE9"
            "e : 0 mm");
  etat_.Page.Portrait = true;
  TQRVCLImprimante* p = NouveauPanneau(0);
  // The fake printer holds A3 paper.
  EXPECT_EQ(liste_->LargeurZoneImprimee, 277);  // 297 - 10 - 10
  EXPECT_EQ(liste_->LibelleZone->Caption(),
            "Zone imprim\xE9"
            "e : 277 mm");
  // "300" is 30 mm on the right, so 297 - 10 - 30 leaves 257.
  Saisir(p, p->SaisieDroite, "300");
  EXPECT_EQ(liste_->LargeurZoneImprimee, 257);
  p->OrientationChoisie(false);
  EXPECT_EQ(liste_->LargeurZoneImprimee, 390);  // 420 - 10 - 20
}

// The inner panel keeps 3 pixels above and below and 5 at each side, through resizes.
TEST(ListeParametrable, MargesDuPanneauInterieur) {
  AssurerApplicationGraphique();
  TForm lFiche;
  auto* l = new TQRVCLListeParametrable(&lFiche);
  l->SetParent(&lFiche);
  auto Cadre = [](TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
  l->SetBounds(0, 0, 600, 250);
  // 600 less twice 5 is 590, and 250 less twice 3 is 244.
  EXPECT_EQ(Cadre(l->PanneauInterieur), (std::vector<int>{5, 3, 590, 244}));
  EXPECT_EQ(l->Bandeau->Width(), 590);
  EXPECT_EQ(l->LargeurInterieure, 590);
  l->SetBounds(0, 0, 700, 300);
  EXPECT_EQ(Cadre(l->PanneauInterieur), (std::vector<int>{5, 3, 690, 294}));
  EXPECT_EQ(l->LargeurInterieure, 690);
  EXPECT_EQ(l->LibelleZone->Width(), 552);  // 690 x 0.8
}

TEST(ListeParametrable, ReechelonnementEnMillimetres) {
  AssurerApplicationGraphique();
  TForm lFiche;
  auto* l = new TQRVCLListeParametrable(&lFiche);
  l->SetParent(&lFiche);
  // A column's grid line counts as one more pixel, so widths 99 and 39 stand for 100 and 40
  // pixels.
  l->Liste->AjouterColonne("A", 99, nullptr, nullptr, nullptr, nullptr, "A");
  l->Liste->AjouterColonne("B", 39, nullptr, nullptr, nullptr, nullptr, "B");
  // Forces a round scale, so that the expected widths can be worked out by hand.
  l->LargeurZonePixels = 400;
  l->DefinirZoneImprimee(180);  // first width: nothing rescaled
  EXPECT_EQ(l->Liste->Liste()->GetLargeurColonne(1), 99);
  int lActualisations = 0;
  l->ActualiserPointeurInfosColonne = [&](TObject*) { ++lActualisations; };
  l->DefinirZoneImprimee(267);
  // 100 pixels (45 mm) then 40 pixels (18 mm) at 400 pixels for 267 mm.
  EXPECT_EQ(l->Liste->Liste()->GetLargeurColonne(1), l->PixelsDeMillimetres(45) - 1);
  // 45 mm x 400 / 267 is 67.4, rounded to 67, less the grid line: 66.
  EXPECT_EQ(l->Liste->Liste()->GetLargeurColonne(1), 66);
  EXPECT_EQ(l->Liste->Liste()->GetLargeurColonne(2), l->PixelsDeMillimetres(18) - 1);
  // One refresh for the whole rescaling, not one per column.
  EXPECT_EQ(lActualisations, 1);
  // Ratios outside the range above 0 up to 1 are ignored, so the default of 0.8 remains.
  l->SetRapportPositionHorsZone(1.5);
  l->SetRapportPositionHorsZone(0);
  EXPECT_DOUBLE_EQ(l->RapportPositionHorsZone(), 0.8);
  l->SetRapportPositionHorsZone(0.5);
  EXPECT_EQ(l->LargeurZonePixels, l->LibelleZone->Width() - 1);
  // Returning to column 0 puts the strip back at 0 whatever its shift was.
  l->LibelleZone->SetLeft(-50);
  l->SuivreDefilement(2, 0);
  EXPECT_EQ(l->LibelleZone->Left(), 0);
}

}  // namespace

// The settings keep a printer's name in Windows-1252; the print system knows it in Unicode.
TEST(NomImprimante, Windows1252DansLeProgrammeUnicodePourLeSysteme) {
  // Each pair is checked in both directions. In Windows-1252 the byte 80 is the euro sign, which a
  // plain Latin-1 conversion would miss.
  const struct {
    std::string programme;
    QString systeme;
  } cas[] = {
      {"Secr\xE9tariat", QString::fromUtf8("Secrétariat")},
      {"Salle \x80 2", QString::fromUtf8("Salle € 2")},
      {"", QString()},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(NomImprimanteSysteme(c.programme), c.systeme) << c.programme;
    EXPECT_EQ(NomImprimanteProgramme(c.systeme), c.programme) << c.programme;
  }
}
