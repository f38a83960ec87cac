// The SMS windows driven as a user would: the editor's text, the buttons, the
// model list's creation row, the recipients' lines; PNGs for review.
#include "documents/sms/FichesSMS.h"

#include <gtest/gtest.h>

#include <QImage>

#include "documents/sms/EcransSMS.h"
#include "documents/sms/SMSType.h"
#include "platform/StdCtrls.h"
#include "store/Traduction.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Responsables.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "ui/VclDialogue.h"
#include "ui/VclMemoRiche.h"
#include "ui/vclpanel.h"

namespace FichesSMS_test_detail {
// Texts of the message boxes shown since the last clear, oldest first. A function-local static,
// because the hook is a plain function pointer and has no fixture to write to.
std::vector<std::string>& Boites() {
  static std::vector<std::string> b;
  return b;
}
// Takes the place of the message box: notes the text and answers mrYes at once, so a refusal can
// be checked without a user to close it.
int Boite(bool, const std::string& t, const std::string&, uint8_t, uint8_t, TControl*, int, int, int, bool) {
  Boites().push_back(t);
  return mrYes;
}

// Each test starts with two models, one guardian with a mobile number, and one pupil tied to that
// guardian. The stored texts are single-byte CP1252, hence the \xAB and \xBB quotes around the
// keyword.
class FenetresSMS : public ::testing::Test {
 protected:
  void SetUp() override {
    CrochetMessageKal = &Boite;
    Boites().clear();
    // The braced list needs a single element type to be deduced, so two of the addresses are cast
    // to the base pointer.
    for (TUniteTable* u :
         {static_cast<TUniteTable*>(&UniteSMSType), static_cast<TUniteTable*>(&UniteEleve), &UniteResponsable})
      u->CreerTable();
    CompteursArticles[0].fill(0);
    GenreSelectionSMS = 0;
    LongSetInitialiser(SelectionElevesCourante());
    ASSERT_TRUE(CreerSMSType("Absence", 0, "Votre enfant \xAB" + MotCleSMSPrenom() + "\xBB est absent."));
    ASSERT_TRUE(CreerSMSType("Professeurs", 1, "Réunion"));  // not a pupils' model: not listed
    namespace PR = DispositionPersonneResponsable;
    // Records are built as zeroed byte buffers with fields written at their offsets, so a field
    // not set here is stored as zero.
    std::vector<uint8_t> r(DispositionResponsable::Taille, 0);
    EcrireTexte(r, DispositionResponsable::Champ(1, PR::Nom), "DURAND");
    EcrireTexte(r, DispositionResponsable::Champ(1, PR::Portable), "0612345678");
    r[DispositionResponsable::Champ(1, PR::AutorisationSMS)] = 1;
    // The guardian is inserted first because its record number goes into the pupil's Responsable
    // field below.
    const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, 801, r);
    std::vector<uint8_t> e(DispositionEleve::Taille, 0);
    EcrireTexte(e, DispositionEleve::Nom, "DURAND");
    EcrireTexte(e, DispositionEleve::Prenom, "Lucie");
    EcrireU32(e, DispositionEleve::Responsable, lResponsable);
    Eleve = InsererEnregistrement(UniteEleve, 301, e);
  }
  // Undoes SetUp's global state: selection set, hook, tables, counters and selection kind all
  // outlive the fixture object and would reach the next test.
  void TearDown() override {
    LongSetLiberer(SelectionElevesCourante());
    CrochetMessageKal = nullptr;
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    CompteursArticles[0].fill(0);
    GenreSelectionSMS = 0;
  }
  // Walks the models along index 0 until the label matches. A missing model gives "?", which keeps
  // it apart from a model whose stored text is empty; the creation test relies on that difference.
  std::string TexteStocke(const std::string& aNom) {
    for (bool ok = XiPremier(UniteSMSType.Handle(), 0); ok && StatutXi > 0; ok = XiSuivant(UniteSMSType.Handle(), 0))
      if (LibelleSMSType() == aNom) return UniteSMSType.Texte(DispositionSMSType::Texte, 160);
    return "?";
  }
  TCaptureLien lien{false};
  uint32_t Eleve = 0;
};

// A line break counts as two characters: 80 + 2 + 80 makes 162, which is refused, while 160 plain
// characters pass.
TEST_F(FenetresSMS, EnvoiRefuseVideOuAuDelaDe160) {
  struct Cas {
    std::string texte;
    TModalResult attendu;
    std::string refus;
  } cas[] = {
      {std::string(160, 'a'), mrOk, ""},
      {std::string(161, 'a'), mrNone, "EcnApercuSMSLimitesA160Caracteres"},
      {std::string(80, 'a') + "\r\n" + std::string(80, 'b'), mrNone, "EcnApercuSMSLimitesA160Caracteres"},
      {"", mrNone, "EcnApercuSMSMessageVide"},
  };
  for (const Cas& k : cas) {
    Boites().clear();
    // Both outputs start with values that are neither the refused nor the accepted result, so the
    // checks below show that a refusal clears them and a send sets them.
    uint32_t lModele = 9;
    std::string lMessage = "x";
    // The callback plays the user inside the dialog. After a refused click the modal result is
    // still mrNone, and that is what comes back in r.
    const TModalResult r = EditerEtEnvoiSMS(lModele, lMessage, [&](TFicheEditionEtEnvoiSMS& d) {
      d.FicheSMSType->MemoTexte->SetText(k.texte);
      d.BtnEnvoyerSMSClick();
    });
    EXPECT_EQ(r, k.attendu) << k.texte;
    EXPECT_EQ(Boites(), k.refus.empty() ? std::vector<std::string>{} : std::vector<std::string>{TraduireCle(k.refus)});
    EXPECT_EQ(lMessage, r == mrOk ? k.texte : "");
    EXPECT_EQ(lModele != 0, r == mrOk) << "the model only with a send";
  }
}

// One long scenario in a single dialog: each step starts from the list, editor and stored texts
// left by the one before, so the order of the blocks matters.
TEST_F(FenetresSMS, ModelesCreationSauvegardeEtSelection) {
  std::string lMessage;
  uint32_t lModele = 0;
  const TModalResult r = EditerEtEnvoiSMS(lModele, lMessage, [&](TFicheEditionEtEnvoiSMS& d) {
    TFicheSMSType& m = *d.FicheSMSType;
    // A failed ASSERT in this callback leaves the callback alone; the checks after the dialog
    // still run.
    ASSERT_EQ(m.ListeSMSType->Lignes.size(), 1u) << "pupils' models only";
    EXPECT_EQ(m.ListeSMSType->Selection, 0) << "the first model is shown";
    EXPECT_TRUE(m.PanelModele->Visible());
    EXPECT_EQ(m.PanelTitreMiseEnPage->Caption(), " " + TraduireCle("EcnAffSMSTypeEditionDuSMS") + " Absence");
    // Selection button: one pupil selected, singular key and (1); every pupil reachable.
    LongSetAjouter(Eleve, SelectionElevesCourante());
    // The selection changes with the dialog already built, so FormShow is run by hand for the
    // button's caption to take up the count of 1.
    d.FormShow();
    EXPECT_EQ(d.RdBtnSelection->Caption(), TraduireCle("EcnEditionEtEnvoiSMSSelectionne") + "(1)");
    EXPECT_TRUE(d.PanelInfosSelection->Visible());
    EXPECT_FALSE(d.LabelElevesErreur->Visible());
    EXPECT_FALSE(d.BtnEnregistrerEtEnvoyer->Enabled());
    SauverPngSiDemande(&d, "sms_edition_envoi");

    // Leaving the editor stores nothing; entering enables the save-and-send button.
    m.MemoTexte->SetText("Texte change");
    m.MemoTexteEnter();
    EXPECT_TRUE(d.BtnEnregistrerEtEnvoyer->Enabled());
    m.MemoTexteOnExit();
    EXPECT_FALSE(d.BtnEnregistrerEtEnvoyer->Enabled());
    EXPECT_EQ(TexteStocke("Absence"), "Votre enfant \xAB" + MotCleSMSPrenom() + "\xBB est absent.");
    // Save and send with 170 characters: the first 160 stored, the dialog stays.
    ASSERT_TRUE(m.ListeSMSType->Selection == 0);
    m.AfficherSMSTypeCourant();
    m.MemoTexte->SetText(std::string(170, 'z'));
    d.BtnEnregistrerEtEnvoyerClick();
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(Boites().back(), TraduireCle("EcnApercuSMSLimitesA160Caracteres"));
    EXPECT_EQ(TexteStocke("Absence"), std::string(160, 'z'));

    // A name typed in the creation row, then a click on its kind cell: a pupils' model with an empty text.
    const int yCreation = TGrilleSMSType::HauteurLigne + 5;
    // One model is listed, so a y of one row height plus 5 falls in the row under it, the creation
    // row. An x of 20 is in the name column; LargeurNom + 20 further down is in the kind column.
    m.ListeSMSType->MouseDown(mbLeft, 0, 20, yCreation);
    ASSERT_TRUE(m.EditionNom->Visible());
    m.EditionNom->SetText("Retard du matin");
    uint16_t k = VK_RETURN;
    m.EditionNom->KeyDown(k, 0);
    EXPECT_FALSE(m.EditionNom->Visible());
    EXPECT_EQ(m.ListeSMSType->TexteCreation, "Retard du matin");
    EXPECT_EQ(TexteStocke("Retard du matin"), "?") << "not created by the name alone";
    SauverPngSiDemande(&d, "sms_edition_creation");
    // The kind click is what creates the record: before it the name sits in TexteCreation and the
    // table lookup gives "?", after it the list has two rows and the stored text is empty.
    m.ListeSMSType->MouseDown(mbLeft, 0, TGrilleSMSType::LargeurNom + 20, yCreation);
    ASSERT_EQ(m.ListeSMSType->Lignes.size(), 2u);
    EXPECT_EQ(m.NomCopie, "Retard du matin");
    EXPECT_EQ(TexteStocke("Retard du matin"), "");
    EXPECT_FALSE(m.ValiderNom(m.ListeSMSType->Selection, "Absence")) << "a name already listed";
    EXPECT_EQ(Boites().back(), TraduireCle("EcnAffModeleCourrierDejaDansListe"));

    // The keyword button, then a send: the text comes back as typed.
    m.MemoTexte->SetText("Bonjour ");
    // "Bonjour " is 8 characters long, so the caret stands at the end and the keyword goes in
    // after the space, together with its quotes.
    m.MemoTexte->SetSelStart(8);
    m.BtnAjouterPrenomClick();
    d.BtnEnvoyerSMSClick();
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(lMessage, "Bonjour \xAB" + MotCleSMSPrenom() + "\xBB");
  EXPECT_NE(lModele, 0u);
}

TEST_F(FenetresSMS, ApercuRemplaceLePrenom) {
  // The model's number is found by walking the table on its label, since CreerSMSType's result is
  // used in SetUp just as a success check.
  uint32_t lModele = 0;
  for (bool ok = XiPremier(UniteSMSType.Handle(), 0); ok && StatutXi > 0; ok = XiSuivant(UniteSMSType.Handle(), 0))
    if (LibelleSMSType() == "Absence") lModele = XiNumeroCourant(UniteSMSType.Handle());
  std::string lMessage;
  // The message handed back is the preview's text with the keyword and its quotes replaced by the
  // first name; the title uses the first name followed by the surname.
  EXPECT_TRUE(ApercuEtEnvoiSMS(Eleve, lModele, lMessage, [](TFicheApercuSMS& f) {
    EXPECT_EQ(f.LabelTitre->Caption(), TraduireCle("EcnApercuSMSEnvoiDuSMSAuxResponsablesDe") + " Lucie DURAND");
    SauverPngSiDemande(&f, "sms_apercu");
    f.BtnEnvoyerSMSClick();
  }));
  EXPECT_EQ(lMessage, "Votre enfant Lucie est absent.");
  // lMessage still holds the text of the first send, so the empty string expected afterwards
  // proves that a refused send clears it.
  EXPECT_FALSE(ApercuEtEnvoiSMS(Eleve, lModele, lMessage, [](TFicheApercuSMS& f) {
    f.MemoMessage->SetText("");
    f.BtnEnvoyerSMSClick();
  }));
  EXPECT_EQ(lMessage, "");
  EXPECT_EQ(Boites().back(), TraduireCle("EcnApercuSMSMessageVide"));
}

// The rich edit takes typed keys, a line break as CR LF, and renders its text.
TEST_F(FenetresSMS, EditeurMultiligne) {
  TForm f;
  f.SetClientWidth(200);
  f.SetClientHeight(80);
  auto* m = new TMemoRiche(&f);
  m->SetParent(&f);
  m->SetBounds(0, 0, 200, 80);
  // Six characters are typed but seven bytes result... the return key alone gives CR LF, and \x80
  // stays one byte.
  for (char c : std::string("ab\rc\x80")) m->KeyPress(c);
  EXPECT_EQ(m->Text(), "ab\r\nc\x80");
  // From "ab", line break, "c\x80": backspace removes \x80, Shift+Left selects the "c", and
  // SetSelText replaces that selection, which leaves "X" on the second line.
  char b = '\b';
  m->KeyPress(b);
  uint16_t k = VK_LEFT;
  m->KeyDown(k, ssShift);
  m->SetSelText("X");
  EXPECT_EQ(m->Text(), "ab\r\nX");
  const QImage i = CaptureControle(m);
  // Counts pixels with a grey level below 100. Four columns on each side are skipped, so a dark
  // frame there cannot pass for text.
  int lSombres = 0;
  for (int y = 0; y < i.height(); ++y)
    for (int x = 4; x < i.width() - 4; ++x) lSombres += qGray(i.pixel(x, y)) < 100;
  EXPECT_GT(lSombres, 10) << "the text is painted";
}
}  // namespace FichesSMS_test_detail
