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
#include "documents/sms/SMS.h"
#include "documents/sms/SMSType.h"
#include "documents/testsupport/RepondeurHttp.h"
#include "platform/Forms.h"
#include "platform/RegistreFichier.h"
#include "store/Traduction.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/ActionsDeSuivi.h"
#include "ui/EcnSelection.h"
#include "ui/VCLStLst.h"
#include "users/ParametresInternet.h"

namespace LiensGrille_test_detail {
class TLiensGrilleTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    lProcedures = ProceduresGrilleAbsRet();
    TEssaiGrille::SetUp();
    FDossier = std::filesystem::temp_directory_path() / ("vestral-grille-sms-" + std::to_string(getpid()));
    std::filesystem::create_directories(FDossier);
    setenv("VESTRAL_CONFIG_DIR", FDossier.c_str(), 1);
    OublierIdentifiantsSMS();
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteSMSType), static_cast<TUniteTable*>(&UniteSMS),
                           &UniteResponsable, &UniteTelephoneEleve, &UniteLettreType})
      u->CreerTable();
    TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
    p.DroitSaisieAbsences = p.DroitPublipostageAbsences = p.DroitEnvoiSMSAbsences = [] { return true; };
    ProceduresDiscipline.DestinatairesSMSEleve = [] { return std::vector<std::string>{"DURAND"}; };
    // The follow-up action that marks an SMS.
    UniteActionDeSuivi.CreerTable();
    static uint32_t lActionSMS = 0;
    lActionSMS =
        InsererEnregistrement(UniteActionDeSuivi, 81, std::vector<uint8_t>(DispositionActionDeSuivi::Taille, 0));
    ProceduresDiscipline.ActionSMS = [] { return lActionSMS; };
    ProceduresDiscipline.TrouverLettreType = [](uint32_t aIdent) {
      UniteLettreType.EmpilerPosition();
      const uint32_t n = UniteLettreType.Trouver(aIdent) ? XiNumeroCourant(UniteLettreType.Handle()) : 0;
      UniteLettreType.DepilerPosition();
      return n;
    };
    Parametres().NumeroEtablissement = "0750001A";
    CodeClientSMS = "12345";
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
    ProceduresGrilleAbsRet() = lProcedures;
    FinaliserListeAbsRet();
    CodeClientSMS.clear();
    Parametres().NumeroEtablissement = "";
    unsetenv("VESTRAL_CONFIG_DIR");
    std::filesystem::remove_all(FDossier);
    TEssaiGrille::TearDown();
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
  TypeLigneAbsRet Ligne() {
    TypeLigneAbsRet l;
    EXPECT_TRUE(LireLigneAbsRet(1, l));
    return l;
  }

  TypeProceduresGrilleAbsRet lProcedures;
  std::filesystem::path FDossier;
  uint32_t Modele = 0, LettreType = 0;
};
}  // namespace LiensGrille_test_detail

using namespace LiensGrille_test_detail;

TEST_F(TLiensGrilleTest, SmsOfAnAbsenceGoesThroughTheSmsClient) {
  TRepondeurHttp lRepondeur({{false, 200, Reponse("0")}});
  Adresse(lRepondeur.Port());
  AbsenceAvecSMS();
  ASSERT_TRUE(Ligne().SMSPossible);
  EXPECT_EQ(TexteCelluleListeAbsRet("16", Ligne(), false).Texte, "Absence");

  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  const std::vector<TRequeteHttp> lRequetes = lRepondeur.Requetes();
  ASSERT_EQ(lRequetes.size(), 1u);
  const std::string t = DebrouillerTexteSMS(lRequetes[0].Corps.substr(4));
  pugi::xml_document d;
  ASSERT_TRUE(d.load_buffer(t.data(), t.size(), pugi::parse_default, pugi::encoding_latin1));
  const std::string lDoc = t;
  EXPECT_NE(lDoc.find("12345"), std::string::npos) << "customer code in the header";
  EXPECT_NE(lDoc.find("0750001A"), std::string::npos) << "establishment number";
  EXPECT_NE(lDoc.find("0612345678"), std::string::npos) << "the guardian's mobile";
  EXPECT_NE(lDoc.find("Votre enfant est absent."), std::string::npos);

  // Preview confirmed, then the count of messages sent.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].Genre, gmkConfirmation);
  EXPECT_EQ(Messages()[1].Texte, "1 " + TraduireCle("EcnAffGrilleAbsRetEleveSMSCorrectementEnvoye"));
  EXPECT_EQ(Messages()[1].Genre, gmkInformation);
  // Stored, followed up, type cleared: the SMS cells turn light grey.
  EXPECT_EQ(UniteSMS.Nombre(), 1u);
  UniteAbsence.AllerA(Ligne().Evenement);
  EXPECT_EQ(UniteAbsence.Valeur32(DispositionAbsence::SMSType), 0u);
  EXPECT_EQ(Ligne().SMSType, 0u);
  const TypeTexteCellule c = TexteCelluleListeAbsRet("ColPubliSMS", Ligne(), false);
  EXPECT_TRUE(c.Vide);
  EXPECT_EQ(c.Fond, 0xE1E1E1u);
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {})) << "already sent";
}

TEST_F(TLiensGrilleTest, FailedSendingKeepsTheTypeAndDropsTheRecords) {
  TRepondeurHttp lRepondeur({{false, 200, Reponse("1")}});
  Adresse(lRepondeur.Port());
  AbsenceAvecSMS();
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  EXPECT_EQ(lRepondeur.Requetes().size(), 1u);
  EXPECT_EQ(UniteSMS.Nombre(), 0u);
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

TEST_F(TLiensGrilleTest, ChosenLetterAndSmsTypesAreSentByIdent) {
  AbsenceAvecSMS();
  Lien.Connecte = true;
  Lien.Requetes.clear();
  ProceduresGrilleAbsRet().ChoisirDansListe = [this](int32_t g, const TRect&, uint32_t& t) {
    return g == 3 && (t = LettreType, true);
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("13", 1, {}));
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x8041020bu);
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{72, 0, 0, 0})) << "the letter type's ident";
  // The SMS type, with a guardian accepting SMS: the SMS-type popup (kind 6) and its order.
  Lien.Requetes.clear();
  ProceduresGrilleAbsRet().ChoisirDansListe = [this](int32_t g, const TRect&, uint32_t& t) {
    return g == 6 && (t = Modele, true);
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("16", 1, {}));
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80410212u);
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{71, 0, 0, 0}));
  TypeLigneAbsRet l = Ligne();
  l.LettreType = LettreType;
  const TypeTexteCellule c = TexteCelluleListeAbsRet("13", l, false);
  EXPECT_EQ(c.Texte, "Convocation");
  EXPECT_EQ(c.Couleur, 0x949494u) << "no letter document yet";
}

TEST_F(TLiensGrilleTest, MailMergeOfAnAbsenceMergesTheLetterAndOpensTheLaunchScreen) {
  // The pupil's name, and a letter type whose document is on the server.
  UniteEleve.AllerA(Eleve);
  std::vector<uint8_t> e(UniteEleve.Enregistrement(), UniteEleve.Enregistrement() + DispositionEleve::Taille);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  std::memcpy(UniteEleve.Enregistrement(), e.data(), e.size());
  XiModifier(UniteEleve.Handle());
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

  static std::vector<uint8_t> lFlux;
  static std::string lDemande;
  const std::string lRTF = "{\\rtf1\\ansi Madame, \\'abNom\\'bb est absent.}";
  lFlux = TImageEssai(400).U32(0, 9).Octets;
  lFlux.insert(lFlux.end(), lRTF.begin(), lRTF.end());
  RequetesCourrier().Lire = [](uint32_t, uint32_t, uint32_t n, const void* d, bool,
                               std::vector<uint8_t>& r) -> uint8_t {
    const char* c = static_cast<const char*>(d);
    lDemande.assign(c + 1, c + 1 + static_cast<uint8_t>(c[0]));
    (void)n;
    r = lFlux;
    return 1;
  };
  std::string lTexte, lTitre;
  uint32_t lEleve = 0;
  bool lAbsence = false;
  const auto lProcedure = ProcedureCourrierFusionneGrille;
  ProcedureCourrierFusionneGrille = [&](TZelCourrier& c, bool aAbsence, uint32_t aEleve, const std::string& t) {
    lTexte = c.Texte()->TexteBrut();
    lAbsence = aAbsence;
    lEleve = aEleve;
    lTitre = t;
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubli", 1, {}));
  ProcedureCourrierFusionneGrille = lProcedure;
  EXPECT_EQ(lDemande, "Convocation.rtf");
  EXPECT_TRUE(lAbsence);
  EXPECT_EQ(lEleve, Eleve);
  EXPECT_EQ(lTexte, "Madame, DURAND est absent.");
  EXPECT_EQ(lTitre, TraduireCle("EcnAffGrilleAbsRetEleveTitrePubliAbsence"));

  // As the programs that print start: the launch screen opens on the
  // recipient table holding the absence's row, under the grid's title.
  std::vector<TypeDestinatairePublipostage> lLignes;
  std::string lLegende;
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    if (auto* k = dynamic_cast<TFicheLancementPublipostage*>(f)) {
      lLegende = k->Caption();
      lLignes = DestinatairesPublipostage();
    }
    f->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubli", 1, {}));
  DefinirCrochetFicheModale(nullptr);
  ReinitialiserRequetesCourrier();
  EXPECT_EQ(lLegende, " " + lTitre);
  ASSERT_EQ(lLignes.size(), 1u);
  EXPECT_EQ(lLignes[0].Enregistrement, a);
  EXPECT_EQ(lLignes[0].Eleve, Eleve);
  EXPECT_EQ(lLignes[0].EstAbsence, 1);
  EXPECT_FALSE(TableDestinatairesPublipostageExiste()) << "the table is freed with the screen";
  EXPECT_EQ(lTitre, TraduireCle("EcnAffGrilleAbsRetEleveTitrePubliAbsence"));
}

// The letter-type popup of an absence row, chosen with the mouse: the absence
// categories are listed after "Aucune", and the chosen type goes out by ident.
TEST_F(TLiensGrilleTest, LetterTypeChosenInThePopupIsSentByIdent) {
  AssurerApplicationGraphique();
  EnregistrerSelectionsCourrier();
  std::vector<uint8_t> l(DispositionLettreType::Taille, 0);
  EcrireTexte(l, DispositionLettreType::Nom, "Sanction");
  l[DispositionLettreType::Categorie] = 9;  // sanctions: not offered for an absence
  InsererEnregistrement(UniteLettreType, 73, l);
  AbsenceAvecSMS();
  Lien.Connecte = true;
  Lien.Requetes.clear();
  ProceduresGrilleAbsRet().ChoisirDansListe = &ChoisirDansListeGrille;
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
  RetirerSelectionsCourrier();
}
