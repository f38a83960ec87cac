// The grid's event list with the documents layer linked: the SMS of an
// absence sent through the SMS client to a loopback responder (header,
// recipient, records, follow-up, cleared type, message), a failed sending
// that keeps the type, the letter-type order of a chosen letter type, and
// the merged letter of an absence handed to the mail-merge launch screen.
#include "documents/LiensGrille.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>

#include "documents/courriers/Courrier.h"
#include "documents/courriers/EnvoiCourriers.h"
#include "documents/courriers/LancementPublipostage.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/courriers/SelectionsCourrier.h"
#include "documents/sms/FichesSMS.h"
#include "documents/sms/SMS.h"
#include "documents/sms/SMSType.h"
#include "documents/testsupport/RepondeurHttp.h"
#include "platform/Forms.h"
#include "platform/RegistreFichier.h"
#include "platform/StdCtrls.h"
#include "store/Traduction.h"
#include "tables/discipline/Suivis.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/ActionsDeSuivi.h"
#include "ui/EcnSelection.h"
#include "ui/VCLStLst.h"
#include "ui/VclMemoRiche.h"
#include "users/ParametresInternet.h"

namespace LiensGrille_test_detail {
class TLiensGrilleTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    lProcedures = ProceduresGrilleAbsRet();
    lDiscipline = ProceduresDiscipline;
    TEssaiGrille::SetUp();
    FDossier = std::filesystem::temp_directory_path() / ("vestral-grille-sms-" + std::to_string(getpid()));
    std::filesystem::create_directories(FDossier);
    setenv("VESTRAL_CONFIG_DIR", FDossier.c_str(), 1);
    OublierIdentifiantsSMS();
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteSMSType), static_cast<TUniteTable*>(&UniteSMS),
                           &UniteResponsable, &UniteTelephoneEleve, &UniteLettreType})
      u->CreerTable();
    // The follow-up action that marks an SMS, found by its label.
    UniteActionDeSuivi.CreerTable();
    std::vector<uint8_t> lAction(DispositionActionDeSuivi::Taille, 0);
    EcrireTexte(lAction, DispositionActionDeSuivi::Libelle, TraduireCle("ZelActionDeSuiviSMS"));
    ActionSMS = InsererEnregistrement(UniteActionDeSuivi, 81, lAction);
    Parametres().NumeroEtablissement = "0750001A";
    // The customer number the order form prints.
    TRegistreFichier::Ecrire(CleServiceSMS, "NumeroClientSMS", TValeurRegistre::DeChaine("12345"));
    // The pupil's guardian accepts SMS on a valid mobile.
    namespace PR = DispositionPersonneResponsable;
    std::vector<uint8_t> r(DispositionResponsable::Taille, 0);
    EcrireTexte(r, DispositionResponsable::Champ(1, PR::Nom), "DURAND");
    EcrireTexte(r, DispositionResponsable::Champ(1, PR::Portable), "0612345678");
    r[DispositionResponsable::Champ(1, PR::AutorisationSMS)] = 1;
    const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, 901, r);
    UniteEleve.AllerA(Eleve);
    std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::Responsable, &lResponsable, 4);
    XiModifier(UniteEleve.Handle());
    std::vector<uint8_t> m(DispositionSMSType::Taille, 0);
    EcrireTexte(m, DispositionSMSType::Nom, "Absence");
    EcrireTexte(m, DispositionSMSType::Texte, "Votre enfant est absent.");
    Modele = InsererEnregistrement(UniteSMSType, 71, m);
    std::vector<uint8_t> l(DispositionLettreType::Taille, 0);
    EcrireTexte(l, DispositionLettreType::Nom, "Convocation");
    LettreType = InsererEnregistrement(UniteLettreType, 72, l);
  }
  void TearDown() override {
    CrochetSelectionAffichee = nullptr;
    ProceduresGrilleAbsRet() = lProcedures;
    FinaliserListeAbsRet();
    Parametres().NumeroEtablissement = "";
    unsetenv("VESTRAL_CONFIG_DIR");
    std::filesystem::remove_all(FDossier);
    TEssaiGrille::TearDown();
    ProceduresDiscipline = lDiscipline;
  }
  void Adresse(uint16_t aPort) {
    TRegistreFichier::Ecrire(CleServiceSMS, "AdresseServiceSMS",
                             TValeurRegistre::DeChaine("http://127.0.0.1:" + std::to_string(aPort)));
  }
  static std::string Reponse(const std::string& aCode) {
    return "xml=" + BrouillerTexteSMS("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><QSMS VERSION=\"2.0\"><REPONSE>" +
                                      aCode + "</REPONSE></QSMS>");
  }
  // An absence of this week whose SMS type is the model, as its row.
  void AbsenceAvecSMS() {
    const uint32_t a = Absence(7, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
    UniteAbsence.AllerA(a);
    std::memcpy(UniteAbsence.Enregistrement() + DispositionAbsence::SMSType, &Modele, 4);
    XiModifier(UniteAbsence.Handle());
    Semaines({4});
    ElevesGrille = {Eleve};
    GenreSaisieGrille = 0;
    RemplirTableLignesEvenements();
  }
  // A real click in the middle of control aControle of its form.
  static void Cliquer(TCustomForm* aFiche, TControl* aControle) {
    const TPoint o = aControle->OrigineDansFiche();
    static_cast<TForm*>(aFiche)->InjecterClic(o.X + aControle->Width() / 2, o.Y + aControle->Height() / 2);
  }
  // The sent request document, unscrambled.
  static std::string Document(const TRequeteHttp& aRequete) { return DebrouillerTexteSMS(aRequete.Corps.substr(4)); }
  TypeLigneAbsRet Ligne() {
    TypeLigneAbsRet l;
    EXPECT_TRUE(LireLigneAbsRet(1, l));
    return l;
  }

  TypeProceduresGrilleAbsRet lProcedures;
  TypeProceduresDiscipline lDiscipline;
  std::filesystem::path FDossier;
  uint32_t Modele = 0, LettreType = 0, ActionSMS = 0;
};
}  // namespace LiensGrille_test_detail

using namespace LiensGrille_test_detail;

TEST_F(TLiensGrilleTest, SmsOfAnAbsenceGoesThroughTheSmsClient) {
  TRepondeurHttp lRepondeur({{false, 200, Reponse("0")}});
  Adresse(lRepondeur.Port());
  AbsenceAvecSMS();
  ASSERT_TRUE(Ligne().SMSPossible);
  EXPECT_EQ(TexteCelluleListeAbsRet("16", Ligne(), false).Texte, "Absence");

  // The row names a type: its preview opens and is confirmed with its send button.
  int lApercus = 0;
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    if (auto* a = dynamic_cast<TFicheApercuSMS*>(f)) {
      ++lApercus;
      EXPECT_EQ(a->MemoMessage->Text(), "Votre enfant est absent.");
      SauverPngSiDemande(a, "grille_sms_apercu");
      Cliquer(a, a->BtnEnvoyerSMS);
    }
    if (f->ModalResult() == mrNone) f->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  DefinirCrochetFicheModale(nullptr);
  EXPECT_EQ(lApercus, 1);
  const std::vector<TRequeteHttp> lRequetes = lRepondeur.Requetes();
  ASSERT_EQ(lRequetes.size(), 1u);
  const std::string t = DebrouillerTexteSMS(lRequetes[0].Corps.substr(4));
  pugi::xml_document d;
  ASSERT_TRUE(d.load_buffer(t.data(), t.size(), pugi::parse_default, pugi::encoding_latin1));
  const std::string lDoc = t;
  EXPECT_STREQ(d.child("QSMS").attribute("CLIENT").value(), "12345") << "the customer number setting";
  EXPECT_NE(lDoc.find("0750001A"), std::string::npos) << "establishment number";
  EXPECT_NE(lDoc.find("0612345678"), std::string::npos) << "the guardian's mobile";
  EXPECT_NE(lDoc.find("Votre enfant est absent."), std::string::npos);

  // No yes/no box: the preview was the confirmation; then the count of messages sent.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, "1 " + TraduireCle("EcnAffGrilleAbsRetEleveSMSCorrectementEnvoye"));
  EXPECT_EQ(Messages()[0].Genre, gmkInformation);
  // Stored, followed up, type cleared: the SMS cells turn light grey.
  EXPECT_EQ(UniteSMS.Nombre(), 1u);
  // The follow-up: the SMS action, to the guardian the SMS screens list for the pupil.
  ASSERT_EQ(UniteSuivis.Nombre(), 1u);
  ASSERT_TRUE(XiPremier(UniteSuivis.Handle(), 0));
  EXPECT_EQ(UniteSuivis.Valeur32(DispositionSuivis::Action), ActionSMS);
  EXPECT_EQ(UniteSuivis.Valeur32(DispositionSuivis::Source), Ligne().Evenement);
  EXPECT_EQ(UniteSuivis.Valeur32(DispositionSuivis::SMSType), Modele);
  EXPECT_NE(UniteSuivis.Texte(DispositionSuivis::Interlocuteur, 20).find("DURAND"), std::string::npos);
  UniteAbsence.AllerA(Ligne().Evenement);
  EXPECT_EQ(UniteAbsence.Valeur32(DispositionAbsence::SMSType), 0u);
  EXPECT_EQ(Ligne().SMSType, 0u);
  const TypeTexteCellule c = TexteCelluleListeAbsRet("ColPubliSMS", Ligne(), false);
  EXPECT_TRUE(c.Vide);
  EXPECT_EQ(c.Fond, 0xE1E1E1u);
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {})) << "already sent";
}

TEST_F(TLiensGrilleTest, FailedSendingKeepsTheTypeAndRecordsTheFailure) {
  TRepondeurHttp lRepondeur({{false, 200, Reponse("1")}});
  Adresse(lRepondeur.Port());
  AbsenceAvecSMS();
  DefinirCrochetFicheModale([](TCustomForm* f) {
    if (auto* a = dynamic_cast<TFicheApercuSMS*>(f)) Cliquer(a, a->BtnEnvoyerSMS);
  });
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  DefinirCrochetFicheModale(nullptr);
  EXPECT_EQ(lRepondeur.Requetes().size(), 1u);
  // The attempt is kept, marked as not sent.
  ASSERT_EQ(UniteSMS.Nombre(), 1u);
  ASSERT_TRUE(XiPremier(UniteSMS.Handle(), 0));
  EXPECT_EQ(static_cast<int32_t>(UniteSMS.Valeur32(DispositionSMS::Etat)), EtatSMSRejete);
  EXPECT_EQ(UniteSMS.Texte(DispositionSMS::Telephone, 20), "0612345678");
  EXPECT_FALSE(UniteSMS.Texte(DispositionSMS::TexteEtat, 100).empty()) << "a reason is stored";
  UniteAbsence.AllerA(Ligne().Evenement);
  EXPECT_EQ(UniteAbsence.Valeur32(DispositionAbsence::SMSType), Modele);
  for (const auto& m : Messages())
    EXPECT_EQ(m.Texte.find(TraduireCle("EcnAffGrilleAbsRetEleveSMSCorrectementEnvoye")), std::string::npos);

  // Without an establishment number nothing is asked.
  Messages().clear();
  Parametres().NumeroEtablissement = "";
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, TraduireCle("EcnAffGrilleAbsRetEleveNoEtablissementManquant"));
}

// A row without an SMS type: the edit-and-send dialog opens on the pupils'
// models; the model shown is sent with its text, and stored with the messages.
TEST_F(TLiensGrilleTest, SmsWithoutTypeIsWrittenInTheEditAndSendDialog) {
  TRepondeurHttp lRepondeur({{false, 200, Reponse("0")}});
  Adresse(lRepondeur.Port());
  AbsenceAvecSMS();
  UniteAbsence.AllerA(Ligne().Evenement);
  const uint32_t lAucun = 0;
  std::memcpy(UniteAbsence.Enregistrement() + DispositionAbsence::SMSType, &lAucun, 4);
  XiModifier(UniteAbsence.Handle());
  RemplirTableLignesEvenements();
  ASSERT_EQ(Ligne().SMSType, 0u);
  ASSERT_TRUE(Ligne().SMSPossible);

  // Cancelled: nothing goes.
  int lDialogues = 0;
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    if (auto* d = dynamic_cast<TFicheEditionEtEnvoiSMS*>(f)) {
      ++lDialogues;
      Cliquer(d, d->BtnAnnuler);
    }
    if (f->ModalResult() == mrNone) f->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  EXPECT_EQ(lDialogues, 1);
  EXPECT_TRUE(lRepondeur.Requetes().empty());

  DefinirCrochetFicheModale([&](TCustomForm* f) {
    if (auto* d = dynamic_cast<TFicheEditionEtEnvoiSMS*>(f)) {
      ++lDialogues;
      EXPECT_EQ(d->FicheSMSType->ModeleCourant, Modele) << "the first model is shown";
      SauverPngSiDemande(d, "grille_sms_edition");
      Cliquer(d, d->BtnEnvoyerSMS);
    }
    if (f->ModalResult() == mrNone) f->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  DefinirCrochetFicheModale(nullptr);
  EXPECT_EQ(lDialogues, 2);
  ASSERT_EQ(lRepondeur.Requetes().size(), 1u);
  EXPECT_NE(Document(lRepondeur.Requetes()[0]).find("Votre enfant est absent."), std::string::npos);
  ASSERT_EQ(UniteSMS.Nombre(), 1u);
  ASSERT_TRUE(XiPremier(UniteSMS.Handle(), 0));
  EXPECT_EQ(UniteSMS.Valeur32(DispositionSMS::Modele), Modele) << "the chosen model";
  EXPECT_EQ(Ligne().SMSType, 0u) << "sent: the type is cleared again";
}

TEST_F(TLiensGrilleTest, ChosenLetterAndSmsTypesAreSentByIdent) {
  AbsenceAvecSMS();
  Lien.Connecte = true;
  Lien.Requetes.clear();
  // The operator clicks the row of the record in the popup, then Enter.
  uint32_t lChoix = 0;
  CrochetSelectionAffichee = [&lChoix](TFicheSelection* f) {
    TKalStringList* l = f->ListeSelection->Liste();
    const TRect c = l->RectangleCellule(0, LigneDeNumeroSelection(static_cast<int32_t>(lChoix)) - 1);
    const TPoint o = l->OrigineDansFiche();
    f->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
    f->InjecterTouche(VK_RETURN);
    if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
  };
  lChoix = LettreType;
  EXPECT_TRUE(ActionCelluleListeAbsRet("13", 1, {}));
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x8041020bu);
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{72, 0, 0, 0})) << "the letter type's ident";
  // The SMS type, with a guardian accepting SMS: the SMS-type popup (kind 6) and its order.
  Lien.Requetes.clear();
  lChoix = Modele;
  EXPECT_TRUE(ActionCelluleListeAbsRet("16", 1, {}));
  CrochetSelectionAffichee = nullptr;
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80410212u);
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{71, 0, 0, 0}));
  TypeLigneAbsRet l = Ligne();
  l.LettreType = LettreType;
  const TypeTexteCellule c = TexteCelluleListeAbsRet("13", l, false);
  EXPECT_EQ(c.Texte, "Convocation");
  EXPECT_EQ(c.Couleur, 0x949494u) << "no letter document yet";
}

// The letter action opens the launch screen on the absence's row, whether or
// not its letter type's model can be read (the run says what is missing).
TEST_F(TLiensGrilleTest, MailMergeOfAnAbsenceOpensTheLaunchScreen) {
  UniteLettreType.AllerA(LettreType);
  std::vector<uint8_t> l(UniteLettreType.Enregistrement(),
                         UniteLettreType.Enregistrement() + DispositionLettreType::Taille);
  EcrireTexte(l, DispositionLettreType::NomFichier, "Convocation.rtf");
  l[DispositionLettreType::FichierPresent] = 1;
  std::memcpy(UniteLettreType.Enregistrement(), l.data(), l.size());
  XiModifier(UniteLettreType.Handle());
  const uint32_t a = Absence(7, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  UniteAbsence.AllerA(a);
  std::memcpy(UniteAbsence.Enregistrement() + DispositionAbsence::LettreType, &LettreType, 4);
  XiModifier(UniteAbsence.Handle());
  Semaines({4});
  ElevesGrille = {Eleve};
  GenreSaisieGrille = 0;
  RemplirTableLignesEvenements();

  // The server has no such model.
  RequetesCourrier().Lire = [](uint32_t, uint32_t, uint32_t, const void*, bool, std::vector<uint8_t>&) -> uint8_t {
    return 0;
  };
  std::vector<TypeDestinatairePublipostage> lLignes;
  std::string lLegende;
  int lEcrans = 0;
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    if (auto* k = dynamic_cast<TFicheLancementPublipostage*>(f)) {
      ++lEcrans;
      lLegende = k->Caption();
      lLignes = DestinatairesPublipostage();
    }
    f->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubli", 1, {}));
  DefinirCrochetFicheModale(nullptr);
  ReinitialiserRequetesCourrier();
  EXPECT_EQ(lEcrans, 1);
  EXPECT_EQ(lLegende, " " + TraduireCle("EcnAffGrilleAbsRetEleveTitrePubliAbsence"));
  ASSERT_EQ(lLignes.size(), 1u);
  EXPECT_EQ(lLignes[0].Enregistrement, a);
  EXPECT_EQ(lLignes[0].Eleve, Eleve);
  EXPECT_EQ(lLignes[0].EstAbsence, 1);
  EXPECT_EQ(lLignes[0].LettreType, LettreType);
  EXPECT_FALSE(TableDestinatairesPublipostageExiste()) << "the table is freed with the screen";
}

// The letter-type popup of an absence row, chosen with the mouse: the absence
// categories are listed after "Aucune", and the chosen type goes out by ident.
TEST_F(TLiensGrilleTest, LetterTypeChosenInThePopupIsSentByIdent) {
  AssurerApplicationGraphique();
  std::vector<uint8_t> l(DispositionLettreType::Taille, 0);
  EcrireTexte(l, DispositionLettreType::Nom, "Sanction");
  l[DispositionLettreType::Categorie] = 9;  // sanctions: not offered for an absence
  InsererEnregistrement(UniteLettreType, 73, l);
  AbsenceAvecSMS();
  Lien.Connecte = true;
  Lien.Requetes.clear();
  int lLignes = 0;
  CrochetSelectionAffichee = [&](TFicheSelection* f) {
    lLignes = NombreLignesVisibles();
    TKalStringList* l = f->ListeSelection->Liste();
    const TRect c = l->RectangleCellule(0, 1);  // the second row
    const TPoint o = l->OrigineDansFiche();
    f->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
    f->InjecterTouche(VK_RETURN);
    if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("13", 1, {}));
  CrochetSelectionAffichee = nullptr;
  EXPECT_EQ(lLignes, 2) << "Aucune and the absence letter type";
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x8041020bu);
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{72, 0, 0, 0}));
  // Cancelled: nothing is sent.
  Lien.Requetes.clear();
  CrochetSelectionAffichee = [](TFicheSelection* f) { f->InjecterTouche(VK_ESCAPE); };
  EXPECT_FALSE(ActionCelluleListeAbsRet("13", 1, {}));
  CrochetSelectionAffichee = nullptr;
  EXPECT_TRUE(Lien.Requetes.empty());
  LibererSelection();
}
