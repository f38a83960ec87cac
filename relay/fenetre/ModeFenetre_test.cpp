// The window mode in-process against the stand-in main server (a child
// process): server choice, login as SPR up to "En service", the pages, and
// closing. Rendered on the offscreen platform; VESTRAL_SAVE_PNG keeps a PNG
// of each screen.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/GrilleHoraire.h"
#include "core/Registre.h"
#include "link/OrdresServeur.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FichierAtomique.h"
#include "platform/Format.h"
#include "platform/InstanceUnique.h"
#include "platform/ServiceManager.h"
#include "link/VclProtocole.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierParametresRelais.h"
#include "relay/ProgrammeRelais.h"
#include "relay/fenetre/CrochetsFenetre.h"
#include "relay/fenetre/EcnAPropos.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/fenetre/EcnConnexionSPR.h"
#include "relay/fenetre/EcnPrincipalRelais.h"
#include "relay/pages/EcnPanneauControleSecuriteClientServeur.h"
#include "relay/pages/EcnParametreSecuriteClientServeur.h"
#include "relay/pages/EcnParametresConnexion.h"
#include "relay/pages/EcnUtilisateursConnectes.h"
#include "relay/testsupport/PortsEssai.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "ui/NetProtocol.h"
#include "ui/Saisies.h"
#include "ui/VclDialogue.h"
#include "ui/utilisateurs/DialogueConnexion.h"

namespace ModeFenetreTest_detail {
namespace fs = std::filesystem;

uint16_t PortLibreFenetre() { return PortEcouteEssai(); }

// Binary mode keeps "\r\n" as it stands on disk, which the shortcut check relies on. A file that
// cannot be opened yields an empty string, because nothing is copied from the stream.
std::string LireTout(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Waits with the idle handler running (the state machine moves on idle turns).
bool AttendreAvecInactivite(const std::function<bool()>& aCondition, int aMs = 20000) {
  // The other outcomes of the wait, such as running out of time, become false, so callers can put
  // the call straight into an ASSERT. The last argument turns the idle handler on; without it the
  // controller's state would not advance during the wait.
  return TBoucleEvenements::Instance().AttendreQue(aCondition, aMs, {}, true) ==
         TBoucleEvenements::TResultatAttente::Condition;
}

// Drags the sort cursor of a sorted list over a column's header.
void GlisserCurseur(TCustomForm* f, TKalSortedStringList* l, int aColonne) {
  // The cursor is grabbed 7 pixels from its left edge, at half its height, and that point is
  // carried to 2 pixels right of the column's centre. With a cell from 100 to 180 and the cursor's
  // Left at 20, dx is 2 + 140 - 27 = 115, so the grabbed point goes from 27 to 142 in the list.
  TCurseurTri* c = l->Curseur(1);
  const TPoint o = c->OrigineDansFiche();
  const int x = o.X + 7, y = o.Y + c->Height() / 2;
  const TRect r = l->Liste()->RectangleCellule(aColonne, 0);
  const int dx = 2 + (r.Left + r.Right) / 2 - (c->Left() + 7);
  f->InjecterSourisEnfoncee(mbLeft, 0, x, y);
  // The move carries ssLeft, the state of a held button, so that it counts as part of a drag and
  // not as plain hovering.
  f->InjecterSourisDeplacee(ssLeft, x + dx, y);
  f->InjecterSourisRelachee(mbLeft, 0, x + dx, y);
}

// A click in the middle of a rectangle of a control.
void CliquerDans(TCustomForm* f, TControl* c, const TRect& r) {
  // The rectangle is in the control's own coordinates, while injected clicks are in the form's;
  // the control's origin in the form bridges the two.
  const TPoint o = c->OrigineDansFiche();
  f->InjecterClic(o.X + (r.Left + r.Right) / 2, o.Y + (r.Top + r.Bottom) / 2);
}

// Takes the place of the message boxes: each text is recorded and answered at once, so nothing
// blocks waiting for an operator. Its state is in function statics because the hook is a plain
// function with no object behind it. The list is therefore shared by the tests of the process, and
// a check that counts messages must clear it first.
struct TMessagesVus {
  static std::vector<std::string>& Textes() {
    static std::vector<std::string> t;
    return t;
  }
  // Returned by reference so that a test can choose the answer the next boxes get. SetUp puts it
  // back to mrYes, which is what lets the confirmation questions in the tests go through.
  static int& Reponse() {
    static int r = mrYes;
    return r;
  }
  static int Crochet(bool, const std::string& aTexte, const std::string&, uint8_t, uint8_t, TControl*, int, int, int,
                     bool) {
    Textes().push_back(aTexte);
    return Reponse();
  }
};
}  // namespace ModeFenetreTest_detail

using namespace ModeFenetreTest_detail;

// Gives each test its own data folder and puts back the process-wide hooks it replaces. A password
// prompt must be announced by wrapping the command in AvecMotDePasse or RefuserMotDePasse; outside
// them the standing modal hook turns a prompt into a test failure.
class ModeFenetre : public ::testing::Test {
 protected:
  fs::path dossier;
  // The message hook found at SetUp, put back by TearDown.
  TProcMessageKal ancienMessage = nullptr;
  // Counts the password dialogs opened so far. It is not reset inside a test, so a check on one
  // command compares the value before and after it.
  int questionsMdp = 0;
  uint8_t ancienneDistribution = 1;

  // The program's units, as main starts them (the login dialog, the protocol trace window...).
  static void SetUpTestSuite() {
    // The graphical application has to exist before the units start, since Qt allows no widget to
    // be built without it.
    AssurerApplicationGraphique();
    DemarrerUnitesRelais();
  }

  // Outside AvecMotDePasse a password prompt is a fault: it is cancelled.
  static void GarderContreInvites() {
    // Setting a modal result ends the dialog, so an unexpected prompt fails the test without
    // hanging it. Other modal forms pass through untouched.
    DefinirCrochetFicheModale([](TCustomForm* fiche) {
      if (!dynamic_cast<TPasswordDlg*>(fiche)) return;
      ADD_FAILURE() << "demande du mot de passe inattendue";
      fiche->SetModalResult(mrCancel);
    });
  }

  // Runs a guarded command with the operator at the real password dialog:
  // each prompt is counted; the password is typed into the first one, any
  // later one (after a refusal) is cancelled.
  void AvecMotDePasse(const std::string& aMotDePasse, const std::function<void()>& aCommande) {
    // The hook set below holds this local queue by reference, so it must be removed before the
    // method returns. An entry still queued at the end also shows that no prompt came.
    std::deque<std::string> saisies = {aMotDePasse};
    DefinirCrochetFicheModale([this](TCustomForm* fiche) {
      if (dynamic_cast<TPasswordDlg*>(fiche)) ++questionsMdp;  // its password entry opens by itself
    });
    DefinirCrochetSaisieOuverte([&saisies](TCustomEdit* champ) {
      TCustomForm* f = champ->GetParentForm();
      // The password has been used already, so this is the entry reopened after a refusal. Escape
      // leaves the field and the Cancel button then ends the dialog; otherwise the modal command
      // would never return.
      if (saisies.empty()) {
        f->InjecterTouche(VK_ESCAPE);
        if (auto* d = dynamic_cast<TPasswordDlg*>(f))
          TBoucleEvenements::Instance().Poster([d] {
            // The click runs later from the event loop, after this hook has returned. By then the
            // dialog may have ended, hence the test that it is still modal.
            if (d->EstModale()) CliquerDans(d, d->CancelBtn, d->CancelBtn->GetClientRect());
          });
        return;
      }
      // Selecting the whole content first makes the typed characters replace whatever the field
      // holds.
      champ->SelectAll();
      for (char c : saisies.front()) f->InjecterCaractere(c);
      // Removed before Return is sent: Return validates the dialog, and a refusal can reopen the
      // entry and call this hook again from inside that call. Left in the queue, the same wrong
      // password would be typed without end.
      saisies.pop_front();
      f->InjecterTouche(VK_RETURN);
    });
    // Runs through to the end of the modal dialog, so the hooks above serve the prompts while this
    // call is still in progress. The guard against unexpected prompts is put back right after it.
    aCommande();
    GarderContreInvites();
    DefinirCrochetSaisieOuverte(nullptr);
    EXPECT_TRUE(saisies.empty()) << "pas de demande du mot de passe";
  }
  // A wrong password: the dialog says why, then is cancelled.
  void RefuserMotDePasse(const std::function<void()>& aCommande) {
    // Cleared first so that the search below can only find a refusal caused by this command and
    // not one left by an earlier step.
    TMessagesVus::Textes().clear();
    AvecMotDePasse("mauvais99", aCommande);
    EXPECT_NE(std::find(TMessagesVus::Textes().begin(), TMessagesVus::Textes().end(),
                        TraduireCle("NetUserMotDePasseIncorrect")),
              TMessagesVus::Textes().end());
  }

  // The environment variables are set before a test builds its controller, so settings are read
  // and written in the test's folder. The process-wide values changed later are saved here for
  // TearDown.
  void SetUp() override {
    // The process number and the test's name keep the folders of parallel runs apart.
    dossier = fs::temp_directory_path() / ("fenetre_relais_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an interrupted run with the same process number would bring in old
    // settings, so it is emptied before use.
    fs::remove_all(dossier);
    fs::create_directories(dossier / "cfg");
    ::setenv("VESTRAL_DATA_DIR", dossier.c_str(), 1);
    ::setenv("VESTRAL_CONFIG_DIR", (dossier / "cfg").c_str(), 1);
    ::setenv("VESTRAL_BROADCAST", "127.255.255.255", 1);
    AssurerApplicationGraphique();
    // The event loop is one per process, and the closing test leaves it terminated; it has to be
    // started afresh or later waits would find a loop that has already ended.
    TBoucleEvenements::Instance().Relancer();
    ancienMessage = CrochetMessageKal;
    CrochetMessageKal = &TMessagesVus::Crochet;
    TMessagesVus::Textes().clear();
    TMessagesVus::Reponse() = mrYes;
    // The relay's base, opened at the login and closed at the end, switches the order distribution.
    ancienneDistribution = DistributionMessagesActive;
    GarderContreInvites();
  }
  // Undoes what the test changed in the process, whichever assertion ended it. The data folder
  // goes last, once the trace window is closed and the hooks are gone.
  void TearDown() override {
    CrochetMessageKal = ancienMessage;
    if (FicheProtocole) FicheProtocole->Close();
    DistributionMessagesActive = ancienneDistribution;
    // With these two left in place, the service items would appear in the next window built,
    // working on a folder that no longer exists.
    GestionnaireServicesRelais = nullptr;
    DescriptionServiceRelais = nullptr;
    ProcedureSynchroniserDossier = nullptr;
    DefinirCrochetFicheModale(nullptr);
    TBoucleEvenements::Instance().Relancer();
    ::unsetenv("VESTRAL_DATA_DIR");
    ::unsetenv("VESTRAL_CONFIG_DIR");
    fs::remove_all(dossier);
  }
};

// The table fixes the result codes: 0 for 49152 to 65535, 3 for 1 to 49151 (accepted with a
// warning further down), 2 outside 1 to 65535, and 1 for text that is neither a number nor a known
// service name. Both sides of each limit are tried, such as 49151 and 49152. The name "http"
// resolves to 80 and so gets 3.
TEST(PortSaisi, TableDesPorts) {
  struct Cas {
    std::string texte;
    const char* protocole;
    // The protocol's number in the IP header: 6 for TCP, 17 for UDP.
    int numero;
    int resultat, port;
  };
  const Cas cas[] = {{"49300", "tcp", 6, 0, 49300},  {"49152", "tcp", 6, 0, 49152},
                     {"65535", "udp", 17, 0, 65535}, {"65536", "tcp", 6, 2, 65536},
                     {"0", "tcp", 6, 2, 0},          {"-5", "udp", 17, 2, -5},
                     {"1", "tcp", 6, 3, 1},          {"49151", "udp", 17, 3, 49151},
                     {"http", "tcp", 6, 3, 80},      {"nimportequoi", "tcp", 6, 1, -1}};
  for (const Cas& c : cas) {
    // Reset for each case so that a port left by the previous one cannot satisfy the check. With
    // result 1 there is no port to speak of, and its value is not compared.
    int port = -1;
    EXPECT_EQ(VerifierPort(c.texte, c.protocole, c.numero, port), c.resultat) << c.texte;
    if (c.resultat != 1) {
      EXPECT_EQ(port, c.port) << c.texte;
    }
  }
  // Blanks are removed before the check; an invalid port is refused, a reserved one accepted with a warning.
  TProcMessageKal ancien = CrochetMessageKal;
  CrochetMessageKal = &TMessagesVus::Crochet;
  TMessagesVus::Textes().clear();
  // Blanks at both ends and inside the number are removed, and the cleaned text is written back
  // into the argument, so the caller stores "49300".
  std::string t = " 49 300 ";
  EXPECT_TRUE(AccepterPortSaisi(t, 1));
  EXPECT_EQ(t, "49300");
  EXPECT_TRUE(TMessagesVus::Textes().empty());
  t = "8080";
  EXPECT_TRUE(AccepterPortSaisi(t, 1));
  ASSERT_EQ(TMessagesVus::Textes().size(), 1u);
  EXPECT_EQ(TMessagesVus::Textes()[0], "Le port 8080 est r\xE9serv\xE9.");
  t = "70000";
  EXPECT_FALSE(AccepterPortSaisi(t, 0));
  EXPECT_EQ(TMessagesVus::Textes().back(), "Le port 70000 est invalide.");
  t = "55555";
  EXPECT_TRUE(AccepterPortSaisi(t, 0));
  // Still two messages, one for 8080 and one for 70000: a port in the free range is accepted
  // silently.
  EXPECT_EQ(TMessagesVus::Textes().size(), 2u);
  CrochetMessageKal = ancien;
}

// The times are in days, with the time of day as a fraction. 101 + 2/24 less 100 is one day and
// two hours; 65/86400 is 65 seconds, shown as 00:01:05. The day part is left out when it is zero,
// and its word takes the plural from two on.
TEST(PagesRelais, DureeDeConnexion) {
  EXPECT_EQ(TexteDureeConnexion(100.0, 101.0 + 2.0 / 24), "1 jour 02:00:00");
  EXPECT_EQ(TexteDureeConnexion(100.0, 103.5), "3 jours 12:00:00");
  EXPECT_EQ(TexteDureeConnexion(100.0, 100.0 + 65.0 / 86400), "00:01:05");
}

// One long session, in which each part starts from the state the one before it left: server
// chosen, logged in, active, stopped, started again, closed. Moving a block changes what the later
// ones find, above all whether the relay is active and which page is open.
TEST_F(ModeFenetre, DuChoixDuServeurALaFermeture) {
  // Port 0 lets the system pick a free one; the port really taken is read from portTcp when the
  // server is added to the list.
  TProcessusServeurTest principal(
      VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8", "--niveau", "1", "--user", "DUP:dupont:secret1",
                             "--user", "MAR:martin:secret2"});
  ASSERT_TRUE(principal.Pret());
  TParametresRelais p;
  p.PortTcpServeur = std::to_string(PortLibreFenetre());
  p.PortUdpServeur = std::to_string(PortLibreFenetre());
  // Saved before the controller loads its settings, so that its server half listens on ports free
  // on this machine.
  ASSERT_TRUE(SauverParametresRelais(p));
  // Gives the security settings level 2, which the track bar and the control panel are expected to
  // show later on.
  std::ofstream(dossier / "relais.txt", std::ios::binary) << "NiveauSecurite:2;;\r\n";

  TControleurRelais c;
  std::string journal;
  c.Journal = [&](const std::string& l) { journal += l + "\n"; };
  // The detailed log goes into the same string. The "Etat n" lines are searched there afterwards,
  // and the whole text is printed when a wait fails.
  c.JournalDebug = c.Journal;
  c.Charger();
  TFichierClientCfg cfg;
  cfg.ChargerClientCfg();
  ASSERT_TRUE(cfg.AjouterServeur(0, 0, "127.0.0.1", std::to_string(principal.portTcp), "Serveur de test"));
  cfg.AjouterServeur(0, 0, "192.0.2.10", "49300", "Annexe");
  // The service items work on a folder service manager.
  const std::string dossierServices = (dossier / "services").string();
  // A new manager is made at each call, all over the same folder, so what is registered lives in
  // the files and a later call finds it. The path is captured by value because the function is
  // kept in a global.
  GestionnaireServicesRelais = [dossierServices] { return ServiceManager::Dossier(dossierServices); };
  DescriptionServiceRelais = [](const TControleurRelais& r) {
    DescriptionService d;
    d.Nom = "RelaisEssai";
    d.NomAffiche = "Relais d'essai";
    d.Arguments = {"/usr/bin/vestral-relais", r.AdresseServeur, r.PortServeur};
    // The password travels in coded form in its own field and not among the arguments, which would
    // put it in the service's command line.
    d.MotDePasseCode = CoderMotDePasseService(r.MotDePasseAccepte);
    return d;
  };
  // An empty address and port make the window open on the server choice. State 1 is reached on
  // idle turns, hence the wait that follows.
  TEcranPrincipalRelais* f = CreerModeFenetre(c, cfg, "", "");
  ASSERT_TRUE(AttendreAvecInactivite([&] { return c.EtatDemarrage == 1; }));

  // The choice screen lists the servers of "Client.cfg"; the main window is hidden.
  TEcranClient* choix = f->EcranClient;
  EXPECT_TRUE(choix->Visible());
  EXPECT_FALSE(f->Visible());
  ASSERT_EQ(choix->NombreServeursDirects(), 2);
  EXPECT_EQ(choix->ListeConnexionsDirectes->RowCount(), 4);
  ServeurClient s{};
  ASSERT_TRUE(choix->ServeurDirect(0, s));
  EXPECT_EQ(s.Adresse.Texte(), "127.0.0.1");
  EXPECT_FALSE(choix->BtnConnection->Enabled());
  // Its menu bar: "Se connecter" follows the button; the hidden items stay hidden; the
  // trace window opens without a password.
  ASSERT_NE(choix->BarreMenus(), nullptr);
  ASSERT_EQ(choix->BarreMenus()->actions().size(), 2);
  // The program's texts are in code page 1252 and Qt's converted string is UTF-8, so the expected
  // text is converted before the comparison.
  EXPECT_EQ(choix->CmdConnexion->ActionQt()->text().toStdString(), Cp1252VersUtf8(TraduireCle("EcnClientConnection")));
  EXPECT_FALSE(choix->CmdConnexion->ActionQt()->isEnabled());
  EXPECT_FALSE(choix->CmdActiverClient->ActionQt()->isVisible());
  EXPECT_FALSE(choix->CmdModifierLesParametresDeConnexion->ActionQt()->isVisible());
  // Every modal form is cancelled here, not just password dialogs, so an unexpected one shows up
  // in the counter and does not block the menu action.
  DefinirCrochetFicheModale([this](TCustomForm* fiche) {
    if (dynamic_cast<TPasswordDlg*>(fiche)) ++questionsMdp;
    fiche->SetModalResult(mrCancel);
  });
  choix->CmdAfficherSuiviConnections->ActionQt()->trigger();
  GarderContreInvites();
  EXPECT_EQ(questionsMdp, 0);
  ASSERT_TRUE(FicheProtocole && FicheProtocole->Visible());
  FicheProtocole->Close();
  // The handler is called directly with no server selected, so it is its own refusal that is
  // tested and not the state of the button.
  choix->BtnCreerRaccourciClick();
  EXPECT_EQ(TMessagesVus::Textes().back(), "Aucun serveur s\xE9lectionn\xE9 !");
  // The address alone makes a duplicate: the port and the description differ from the stored
  // server's, and the addition is still refused.
  EXPECT_FALSE(choix->AjouterServeurDirect("127.0.0.1", "1", "double"));
  EXPECT_EQ(TMessagesVus::Textes().back(), TraduireCle("EcnClientIPDejaExistante"));
  ASSERT_TRUE(choix->AjouterServeurDirect("203.0.113.5", "49301", "Autre"));
  EXPECT_EQ(choix->NombreServeursDirects(), 3);
  {
    // A second object loaded from disk proves that the addition was already written to the file,
    // not just to the list in memory.
    TFichierClientCfg relu;
    relu.ChargerClientCfg();
    int n = 0;
    // Walks the table in the order of its index 1. The comparison counts as 0 or 1, so n is the
    // number of records whose Genre is 0.
    for (bool ok = XiPremier(relu.TableServeursClient, 1); ok; ok = XiSuivant(relu.TableServeursClient, 1))
      n += relu.TableServeursClient->Genre == 0;
    EXPECT_EQ(n, 3);
  }
  // The index starts at 0, so 2 is the third server, the one just added.
  ASSERT_TRUE(choix->SupprimerServeurDirect(2));
  EXPECT_EQ(choix->NombreServeursDirects(), 2);
  // Cells of an existing server edited in place (double click, typed, Enter): the description
  // is saved to "Client.cfg"; an address another server has is refused and nothing changes.
  {
    // Consumed in the order the cells are opened below: the new description first, then the
    // address that must be refused.
    std::vector<std::string> saisies = {"Annexe B", "127.0.0.1"};
    DefinirCrochetSaisieOuverte([&](TCustomEdit*) {
      const std::string texte = saisies.front();
      // Taken out before Return is injected, because validating may open an entry again while this
      // hook is still running.
      saisies.erase(saisies.begin());
      for (char ch : texte) choix->InjecterCaractere(ch);
      choix->InjecterTouche(VK_RETURN);
    });
    // Plays a double click as a platform delivers it: a full single click, then a second press
    // marked ssDouble and its release. Column 0 is the address and column 2 the description.
    auto doubleClic = [&](int colonne, int ligne) {
      const TRect r = choix->ListeConnexionsDirectes->RectangleCellule(colonne, ligne);
      const TPoint o = choix->ListeConnexionsDirectes->OrigineDansFiche();
      const int x = o.X + (r.Left + r.Right) / 2, y = o.Y + (r.Top + r.Bottom) / 2;
      choix->InjecterClic(x, y);
      choix->InjecterSourisEnfoncee(mbLeft, ssDouble, x, y);
      choix->InjecterSourisRelachee(mbLeft, 0, x, y);
    };
    doubleClic(2, 3);  // "Annexe", the second server in address order
    TMessagesVus::Textes().clear();
    doubleClic(0, 3);
    DefinirCrochetSaisieOuverte(nullptr);
    EXPECT_TRUE(saisies.empty());
    // Comparing the whole list proves that the refusal was shown once and that nothing else was
    // said.
    EXPECT_EQ(TMessagesVus::Textes(), std::vector<std::string>{TraduireCle("EcnClientIPDejaExistante")});
    TFichierClientCfg relu;
    relu.ChargerClientCfg();
    std::vector<std::string> lignes;
    for (bool ok = XiPremier(relu.TableServeursClient, 1); ok; ok = XiSuivant(relu.TableServeursClient, 1))
      if (relu.TableServeursClient->Genre == 0)
        lignes.push_back(relu.TableServeursClient->Adresse.Texte() + " " + relu.TableServeursClient->Description.Texte());
    EXPECT_EQ(lignes, (std::vector<std::string>{"127.0.0.1 Serveur de test", "192.0.2.10 Annexe B"}));
  }
  SauverPngSiDemande(choix, "relais_choix_serveur");
  choix->ListeConnexionsDirectes->ViderSelection();
  choix->ListeConnexionsDirectes->SelectionnerLigne(1);
  // Called by hand so that the buttons follow the new selection whether or not selecting from code
  // notifies the screen.
  choix->ListeConnectionsSurSelection(choix->ListeConnexionsDirectes);
  EXPECT_TRUE(choix->BtnConnection->Enabled());
  ASSERT_TRUE(choix->CmdConnexion->ActionQt()->isEnabled());
  // A desktop shortcut for the selected server, once; its arguments quoted by the entry's rules.
  EXPECT_TRUE(choix->BtnCreerRaccourci->Enabled());
  fs::create_directories(dossier / "xdg");
  fs::create_directories(dossier / "bureau");
  // The desktop's path is looked up in this file under XDG_CONFIG_HOME. Pointing both at the
  // test's folder keeps the shortcut off the real desktop.
  std::ofstream(dossier / "xdg" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << (dossier / "bureau").string() << "\"\n";
  ::setenv("XDG_CONFIG_HOME", (dossier / "xdg").c_str(), 1);
  TMessagesVus::Textes().clear();
  choix->BtnCreerRaccourciClick();
  choix->BtnCreerRaccourciClick();
  ::unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(TMessagesVus::Textes().size(), 2u);
  EXPECT_EQ(TMessagesVus::Textes()[0], "Raccourci cr\xE9\xE9 !");
  EXPECT_EQ(TMessagesVus::Textes()[1], "Le raccourci existe d\xE9j\xE0");
  const std::string entree = LireTout(dossier / "bureau" / "Connexion au serveur Serveur de test.desktop");
  // The line end right after the port shows that it is the last argument. Address and port are
  // quoted separately, so neither can merge with its neighbour.
  EXPECT_NE(entree.find("\"127.0.0.1\" \"" + std::to_string(principal.portTcp) + "\"\r\n"), std::string::npos) << entree;
  EXPECT_NE(entree.find("Comment=Connexion \xC3\xA0 VESTRAL Serveur sur le poste \"127.0.0.1\""), std::string::npos)
      << entree;
  choix->CmdConnexion->ActionQt()->trigger();
  EXPECT_EQ(c.AdresseServeur, "127.0.0.1");

  // Connected: the login window waits for the password.
  ASSERT_TRUE(AttendreAvecInactivite([&] { return c.EtatDemarrage == 6; })) << journal;
  TEcranConnexionSPR* login = f->EcranConnexionSPR;
  EXPECT_TRUE(login->Visible());
  EXPECT_TRUE(login->Enabled());
  EXPECT_TRUE(f->Visible());
  // The main window is already shown behind the login but disabled, so the operator can only act
  // on the login window.
  EXPECT_FALSE(f->Enabled());
  EXPECT_FALSE(choix->Visible());
  EXPECT_EQ(login->KalPanelHttpCode->Caption(), " SPR");
  login->BValiderClick();  // empty password
  EXPECT_EQ(TMessagesVus::Textes().back(), TraduireCle("EcnLicencesMotDePasseObligatoire"));
  // A wrong password: refused, the login window is shown again.
  login->DefinirMotDePasse("mauvais99");
  login->BValiderClick();
  // The state was already 6 before the click, so waiting for 6 straight away would succeed without
  // anything having happened. Waiting for 8 first proves that the login was really tried.
  ASSERT_TRUE(AttendreAvecInactivite([&] { return c.EtatDemarrage == 8; })) << journal;
  // State 1 also ends the wait, so a fall back to the server choice fails at once on the next line
  // and not after the full delay.
  ASSERT_TRUE(AttendreAvecInactivite([&] { return c.EtatDemarrage == 6 || c.EtatDemarrage == 1; })) << journal;
  ASSERT_EQ(c.EtatDemarrage, 6) << journal;
  EXPECT_TRUE(login->Visible());
  EXPECT_TRUE(login->Enabled());
  // The refusal's text can come after the state change. The result of this wait is not tested,
  // because the check that follows fails by itself if the last message is still the one about the
  // empty password.
  AttendreAvecInactivite(
      [] {
        return !TMessagesVus::Textes().empty() &&
               TMessagesVus::Textes().back() != TraduireCle("EcnLicencesMotDePasseObligatoire");
      },
      3000);
  // A search limited to position 0 tests that the message starts with this text; more may follow
  // it.
  EXPECT_EQ(TMessagesVus::Textes().back().rfind(TraduireCle("EcnLicencesIdentifiantsOuMotsDePasseIncorrects"), 0), 0u);
  login->DefinirMotDePasse("motdepasse8");
  // The field keeps the password in capitals, whatever was typed, and the panel shows one star per
  // character after a leading space: eleven here.
  EXPECT_EQ(login->MotDePasse, "MOTDEPASSE8");
  EXPECT_EQ(login->KalPanelHttpMdp->Caption(), " ***********");
  SauverPngSiDemande(login, "relais_connexion_spr");
  login->BValiderClick();

  ASSERT_TRUE(AttendreAvecInactivite([&] { return c.EtatDemarrage == 11 && c.FServeur.GetActif(); })) << journal;
  // Every state from the first move on, in order (0 is where the controller starts).
  std::size_t pos = 0;
  // Each search starts where the last one matched, so the states must appear in this order;
  // repeats, as after the refused password, do no harm. The line end in the pattern keeps "Etat 1"
  // from matching "Etat 10" or "Etat 11".
  for (int e = 1; e <= 11; ++e) {
    pos = journal.find("Etat " + std::to_string(e) + "\n", pos);
    ASSERT_NE(pos, std::string::npos) << e << "\n" << journal;
  }
  EXPECT_EQ(f->LabelEtat->Caption(), TraduireCle("EcnPrincipalRelaisEnService"));
  EXPECT_EQ(f->BtnActivation->Caption(), TraduireCle("EcnPrincipalRelaisArreter"));
  EXPECT_TRUE(f->Visible());
  EXPECT_TRUE(f->Enabled());
  EXPECT_FALSE(login->Visible());
  EXPECT_EQ(f->LabelNomBase->Caption(), "Serveur de test");
  // The users page opens by itself once the relay is in service and takes the place of the welcome
  // picture.
  ASSERT_TRUE(UtilisateursConnectesAffiche);
  EXPECT_FALSE(f->KalPanelImage->Visible());
  EXPECT_FALSE(f->BtnParametresConnexion->Visible());

  // The main window's menu: the activation item leads the button, the start-up aid is gone;
  // the trace window asks the SPR password.
  ASSERT_NE(f->BarreMenus(), nullptr);
  EXPECT_EQ(f->CmdActiverServeur->Caption(), TraduireCle("EcnPrincipalRelaisArreter"));
  EXPECT_TRUE(f->CmdActiverServeur->ActionQt()->isEnabled());
  EXPECT_FALSE(f->CmdDebugCompteur->ActionQt()->isVisible());
  RefuserMotDePasse([&] { f->CmdAfficherSuiviConnections->ActionQt()->trigger(); });
  EXPECT_FALSE(FicheProtocole && FicheProtocole->Visible());
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdAfficherSuiviConnections->ActionQt()->trigger(); });
  ASSERT_TRUE(FicheProtocole && FicheProtocole->Visible());
  FicheProtocole->Close();
  // Registering the service: the command line names the server, the password stays out of it.
  EXPECT_TRUE(f->CmdEnregistrerLeService->ActionQt()->isVisible());
  // The two service items are opposites: registering is offered while no service exists, removing
  // only once one does. Both are checked again after each change.
  EXPECT_TRUE(f->CmdEnregistrerLeService->ActionQt()->isEnabled());
  EXPECT_FALSE(f->CmdDesEnregistrerLeService->ActionQt()->isEnabled());
  TMessagesVus::Textes().clear();
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdEnregistrerLeService->ActionQt()->trigger(); });
  ASSERT_EQ(TMessagesVus::Textes().size(), 1u);
  EXPECT_EQ(TMessagesVus::Textes()[0],
            "Modification r\xE9ussie! Au prochain d\xE9marrage de l'ordinateur, VESTRAL serveur sera ex\xE9"
            "cut\xE9 comme un service NT.");
  {
    // Read back through another manager on the same folder, so the check is on what was stored and
    // not on the window's idea of it.
    auto conf = ServiceManager::Dossier(dossierServices)->Configuration("RelaisEssai");
    ASSERT_TRUE(conf);
    EXPECT_NE(conf->LigneCommande.find("127.0.0.1"), std::string::npos) << conf->LigneCommande;
    EXPECT_EQ(conf->LigneCommande.find("MOTDEPASSE8"), std::string::npos) << conf->LigneCommande;
  }
  EXPECT_TRUE(f->ServiceEnregistre);
  EXPECT_FALSE(f->CmdEnregistrerLeService->ActionQt()->isEnabled());
  EXPECT_TRUE(f->CmdDesEnregistrerLeService->ActionQt()->isEnabled());
  // A refused password removes nothing.
  RefuserMotDePasse([&] { f->CmdDesEnregistrerLeService->ActionQt()->trigger(); });
  EXPECT_TRUE(f->ServiceEnregistre);
  TMessagesVus::Textes().clear();
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdDesEnregistrerLeService->ActionQt()->trigger(); });
  ASSERT_EQ(TMessagesVus::Textes().size(), 1u);
  EXPECT_EQ(TMessagesVus::Textes()[0],
            "Modification r\xE9ussie ! Au prochain d\xE9marrage de l'ordinateur, VESTRAL serveur ne sera plus ex\xE9"
            "cut\xE9 comme un service NT.");
  EXPECT_FALSE(f->ServiceEnregistre);
  EXPECT_TRUE(f->CmdEnregistrerLeService->ActionQt()->isEnabled());
  EXPECT_FALSE(ServiceManager::Dossier(dossierServices)->Configuration("RelaisEssai"));
  // Registered where the folder cannot be synced: done, and a box names each file a power cut may still lose.
  TMessagesVus::Textes().clear();
  // Makes each folder sync fail the way a system call does, with -1 and errno set. The files
  // themselves are still written, so the registration succeeds and only its durability is in
  // doubt.
  ProcedureSynchroniserDossier = [](int) {
    errno = EIO;
    return -1;
  };
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdEnregistrerLeService->ActionQt()->trigger(); });
  // Removed before the checks, so that the removal of the service below works with normal syncing.
  ProcedureSynchroniserDossier = nullptr;
  EXPECT_TRUE(f->ServiceEnregistre);
  // One message for the success, then one for each of the three files of the service, in the order
  // of the array below: i = 1 gives "motdepasse", 2 "service" and 3 "state".
  ASSERT_EQ(TMessagesVus::Textes().size(), 4u);
  EXPECT_EQ(TMessagesVus::Textes()[0], TexteEnregistrementService(true));
  for (int i = 1; i < 4; ++i) {
    const std::string lFichier =
        dossierServices + "/RelaisEssai." + std::array{"motdepasse", "service", "state"}[static_cast<std::size_t>(i - 1)];
    const std::string lRaison = "synchronisation impossible du dossier " + dossierServices + " : " + std::strerror(EIO);
    EXPECT_EQ(TMessagesVus::Textes()[static_cast<std::size_t>(i)],
              Format(TraduireCle("ZelFichierEcritureNonGarantie"), {lFichier, lRaison}));
  }
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdDesEnregistrerLeService->ActionQt()->trigger(); });
  EXPECT_FALSE(f->ServiceEnregistre);
  // The menus are drawn straight from their widgets without being opened. They have not been laid
  // out yet, so each is sized to its content before the picture is taken.
  if (const char* d = std::getenv("VESTRAL_SAVE_PNG"); d && *d)
    for (auto [item, nom] : {std::pair{f->MenuFichier, "relais_menu_fichier"}, std::pair{f->MenuAide, "relais_menu_aide"}}) {
      QMenu* m = item->ActionQt()->menu();
      m->adjustSize();
      m->grab().save(QString::fromLocal8Bit(d) + "/" + nom + ".png", "PNG");
    }

  // Two clients logged in through this relay, and a relay connected to it
  // that carries a post (its sub-connection: an indented row).
  const uint16_t portRelais = c.FServeur.GetCommunicationTcp()->PortEcoute();
  // Both clients log in to the relay's own port, and the relay passes their logins on to the main
  // server.
  TClientTest a, b;
  ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
  ASSERT_TRUE(b.Connecter(portRelais, "MAR", "martin", "secret2"));
  TFicheUtilisateursConnectes* page = FicheUtilisateursConnectes;
  ASSERT_TRUE(page);
  ASSERT_TRUE(AttendreAvecInactivite([&] { return page->NombreConnexions == 2; }, 10000)) << page->NombreConnexions;
  // The in-process clients' logins replaced the process-wide user tables: the
  // relay's own copy of the main server's users is put back.
  RemplirBaseUtilisateursTest({{"DUP", "dupont", "secret1", ""}, {"MAR", "martin", "secret2", ""}}, "MOTDEPASSE8");
  // The row is looked up by user code so that the test does not depend on the order of the list. 0
  // stands for not found, since the rows are counted from 1.
  int ligneDupont = 0;
  for (int l = 1; l <= page->NombreLignes(); ++l) {
    EXPECT_TRUE(page->LigneEnGras(l)) << l;
    EXPECT_FALSE(page->TexteCellule("Poste", l).empty());
    if (page->TexteCellule("CodeUtil", l) == "DUP") ligneDupont = l;
  }
  ASSERT_GT(ligneDupont, 0);
  EXPECT_EQ(page->TexteCellule("NomUtil", ligneDupont), "Utilisateur DUP");
  // A relay below counts as one connection, even with nobody logged in through it. That makes
  // three, and its row is recognised by the text shown in place of a user's name.
  TRelaisTest aval;
  ASSERT_TRUE(aval.Demarrer(portRelais, "MOTDEPASSE8"));
  ASSERT_TRUE(AttendreAvecInactivite([&] { return page->NombreConnexions == 3; }, 10000));
  int ligneRelais = 0;
  for (int l = 1; l <= page->NombreLignes(); ++l)
    if (page->TexteCellule("NomUtil", l) == TraduireCle("EcnUtilisateursConnectesRelaisSansConnexion")) ligneRelais = l;
  ASSERT_GT(ligneRelais, 0);
  // Connects to the lower relay's port, so its login crosses two relays before it reaches the main
  // server. The page adds a fourth connection, shown under the relay that carries it.
  TClientTest porte;
  ASSERT_TRUE(porte.Connecter(aval.Port(), "MAR", "martin", "secret2"));
  EXPECT_EQ(porte.resultatLogin, LoginOk);
  EXPECT_EQ(porte.statutLogin, AutoriseModif);
  ASSERT_TRUE(AttendreAvecInactivite([&] { return page->NombreConnexions == 4; }, 10000));
  int lignesIndentees = 0;
  for (int l = 1; l <= page->NombreLignes(); ++l) {
    const std::string poste = page->TexteCellule("Poste", l);
    // A row without two leading spaces is a direct connection and must be bold. The others belong
    // to a relay and have to come right after its row.
    if (poste.rfind("  ", 0) != 0) {
      EXPECT_TRUE(page->LigneEnGras(l)) << l;
      continue;
    }
    ++lignesIndentees;
    EXPECT_EQ(l, ligneRelais + 1);
    EXPECT_FALSE(page->LigneEnGras(l));
    EXPECT_EQ(poste.find(':'), std::string::npos) << poste;
    // Logged in through both relays: the status the main server granted (0, which the page names so).
    EXPECT_EQ(page->TexteCellule("EtatCnx", l), "  Consultation");
  }
  EXPECT_EQ(lignesIndentees, 1);
  // The text of the relay's row follows the number it carries: it said no connection before and
  // says one now.
  EXPECT_EQ(page->TexteCellule("NomUtil", ligneRelais), TraduireCle("EcnUtilisateursConnectesRelaisUneConnexion"));
  // Folding the relay hides its connections, and stays when the page is closed and opened again.
  EXPECT_FALSE(page->ListeConnectionsSurRequeteModification(ligneRelais));
  EXPECT_EQ(page->NombreConnexions, 3);
  // The post's login through the relay below replaced the process-wide users: the SPR's is put back.
  RemplirBaseUtilisateursTest({{"DUP", "dupont", "secret1", ""}, {"MAR", "martin", "secret2", ""}}, "MOTDEPASSE8");
  AvecMotDePasse("MOTDEPASSE8", [&] { f->BtnParametresSecuriteClick(); });
  ASSERT_FALSE(UtilisateursConnectesAffiche);
  f->BtnAccesClientClick();
  ASSERT_TRUE(UtilisateursConnectesAffiche);
  // The users page was closed in between, so the pointer is read again from the global and the
  // earlier one is no longer used.
  page = FicheUtilisateursConnectes;
  EXPECT_EQ(page->NombreConnexions, 3);
  page->ListeConnectionsSurRequeteModification(ligneRelais);
  EXPECT_EQ(page->NombreConnexions, 4);
  page->ListeConnections->InvaliderListe();
  SauverPngSiDemande(f, "relais_utilisateurs_connectes");
  // Disconnecting a user: asked, then the user hears the administrator's cause.
  EXPECT_FALSE(page->ListeConnectionsSurRequeteSuppression(page->NombreLignes() + 1));
  RemplirBaseUtilisateursTest({{"DUP", "dupont", "secret1", ""}, {"MAR", "martin", "secret2", ""}}, "MOTDEPASSE8");
  // Looked up again because folding, unfolding and reopening the page may have moved the rows.
  for (int l = 1; l <= page->NombreLignes(); ++l)
    if (page->TexteCellule("CodeUtil", l) == "DUP") ligneDupont = l;
  TMessagesVus::Textes().clear();
  EXPECT_TRUE(page->ListeConnectionsSurSuppression(ligneDupont));
  ASSERT_EQ(TMessagesVus::Textes().size(), 1u);
  EXPECT_EQ(TMessagesVus::Textes()[0],
            "Voulez-vous vraiment d\xE9"
            "connecter l'utilisateur 'Utilisateur DUP' ?");
  // The message takes a trip over the network to reach the client, hence the wait. The other
  // client must still be connected afterwards.
  EXPECT_TRUE(AttendreAvecInactivite([&] { return a.deconnexions > 0; }, 10000));
  EXPECT_EQ(a.derniereCause, MDA_DeconnexionParAdministrateur);
  EXPECT_EQ(b.deconnexions, 0);

  // The security page: refused password changes nothing; opened while active, it is locked.
  RefuserMotDePasse([&] { f->BtnParametresSecuriteClick(); });
  EXPECT_FALSE(ParametresSecuriteAffiche);
  EXPECT_TRUE(UtilisateursConnectesAffiche);
  // The click on the refused page's button must not leave that button down: the one of the page
  // still open is pressed again.
  EXPECT_TRUE(f->BtnAccesClient->Down());
  AvecMotDePasse("MOTDEPASSE8", [&] { f->BtnParametresSecuriteClick(); });
  ASSERT_TRUE(ParametresSecuriteAffiche);
  EXPECT_FALSE(UtilisateursConnectesAffiche);
  TFicheParametreSecuriteClientServeur* secu = FicheParametreSecurite;
  EXPECT_FALSE(secu->SaisieActive());
  EXPECT_EQ(secu->TrackBarNiveauSecurite->Position(), 2);
  // The level's track bar is locked while active: a click changes nothing.
  TTrackBar* niveau = secu->TrackBarNiveauSecurite;
  // A target 4 pixels wide around the mark of position 4, over the full height of the bar. It is
  // used twice, once while the page is locked and once after the relay is stopped.
  const TRect cran4 = Rect(niveau->XDePosition(4) - 2, 0, niveau->XDePosition(4) + 2, niveau->Height());
  CliquerDans(f, niveau, cran4);
  EXPECT_EQ(niveau->Position(), 2);
  SauverPngSiDemande(f, "relais_parametres_securite");
  // The control panel shows the addresses the black list follows (its tab clicked).
  CliquerDans(f, secu->PageControlSecurite, secu->PageControlSecurite->RectangleOnglet(1));
  EXPECT_EQ(secu->PageControlSecurite->ActivePageIndex(), 1);
  EXPECT_TRUE(FichePanneauControle && FichePanneauControle->KalPanelPrincipal->Visible());
  ASSERT_TRUE(FichePanneauControle);
  EXPECT_EQ(FichePanneauControle->NiveauAffiche, 2);
  ASSERT_FALSE(FichePanneauControle->Adresses.empty());
  EXPECT_EQ(FichePanneauControle->Adresses[0].Ip[0], 127);
  // One title row, then one row per address.
  EXPECT_EQ(FichePanneauControle->KalSortedStringListIPPosteConnecte->Liste()->RowCount(),
            static_cast<int>(FichePanneauControle->Adresses.size()) + 1);
  // The period named depends on the level: 30 minutes at level 2 here, 10 minutes at level 4 in
  // the test of the combined text.
  EXPECT_EQ(FichePanneauControle->LabelDerniereConnexion->Caption(),
            TraduireCle("EcnPanneauControleSecuriteClientServeurDernieresConnexions30Min"));
  SauverPngSiDemande(f, "relais_panneau_controle");
  CliquerDans(f, secu->PageControlSecurite, secu->PageControlSecurite->RectangleOnglet(0));
  EXPECT_EQ(secu->PageControlSecurite->ActivePageIndex(), 0);

  // Stopping the relay (users connected: asked) unlocks the page; a change rewrites "relais.txt".
  f->DemanderMotDePasseAdministrateur = true;
  const int avant = questionsMdp;
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdActiverServeurClick(); });
  EXPECT_EQ(questionsMdp, avant + 1);
  ASSERT_FALSE(c.FServeur.GetActif());
  EXPECT_EQ(f->LabelEtat->Caption(), TraduireCle("EcnPrincipalRelaisArrete"));
  EXPECT_TRUE(secu->SaisieActive());
  // The same click as before, now accepted: stopping the relay unlocked the open page without
  // rebuilding it.
  CliquerDans(f, niveau, cran4);
  EXPECT_EQ(niveau->Position(), 4);
  EXPECT_EQ(secu->LabelTitreTexteNiveauSecurite->Caption(), TraduireCle("EcnParametreSecuriteClientServeurNiveauEleve"));
  secu->AdresseSaisie(secu->KalStringListAdresseInterditeCLient, 0, "10.0.0.1");
  // Column 0 is the start of the range and column 1 its end. An invalid end, 300 being above the
  // 255 a byte can hold, drops the pending start as well, so both have to be entered again.
  secu->AdresseSaisie(secu->KalStringListAdresseInterditeCLient, 1, "10.0.0.300");
  EXPECT_EQ(TMessagesVus::Textes().back(), "Adresse invalide");
  EXPECT_TRUE(secu->PremiereAdresseSaisie.empty());
  secu->AdresseSaisie(secu->KalStringListAdresseInterditeCLient, 0, "10.0.0.1");
  secu->AdresseSaisie(secu->KalStringListAdresseInterditeCLient, 1, "10.0.0.20");
  std::string texte = LireTout(dossier / "relais.txt");
  EXPECT_EQ(texte.rfind("NiveauSecurite:4;", 0), 0u) << texte;
  EXPECT_NE(texte.find("ParametreSecuriteClientServeurInterdite:10.0.0.1:10.0.0.20:;"), std::string::npos) << texte;
  // A change reaches the running controller as well as the file, so no restart is needed for it to
  // count.
  EXPECT_EQ(c.Securite.NiveauSecurite, 4);
  secu->KalStringListAdresseInterditeCLient->SelectionnerLigne(2);
  secu->SupprimerPlageSelectionnee(secu->KalStringListAdresseInterditeCLient);
  // Deleting a range rewrites the file at once, just as adding one does.
  EXPECT_EQ(LireTout(dossier / "relais.txt").find("10.0.0.20"), std::string::npos);

  // The connection page: a new TCP port, written to "Relais.cfg" when the page closes.
  AvecMotDePasse("MOTDEPASSE8", [&] { f->BtnParametresConnexionClick(); });
  ASSERT_TRUE(ParametresConnexionAffiche);
  EXPECT_FALSE(ParametresSecuriteAffiche);
  EXPECT_TRUE(FicheParametresConnexion->PanelSaisiePortDEcouteTCP->Enabled());
  const std::string nouveauPort = std::to_string(PortLibreFenetre());
  EXPECT_TRUE(FicheParametresConnexion->ChangerPort(1, nouveauPort));
  // Refused because 0 is out of range, and the check below shows that the port accepted just
  // before stays in force.
  EXPECT_FALSE(FicheParametresConnexion->ChangerPort(1, "0"));
  EXPECT_EQ(c.FServeur.GetPortTcpLocal(), nouveauPort);
  SauverPngSiDemande(f, "relais_parametres_connexion");
  // Opening another page closes this one, and that is when the settings are saved; the file is
  // read back right after it.
  f->BtnAccesClientClick();
  EXPECT_FALSE(ParametresConnexionAffiche);
  TParametresRelais lu;
  ASSERT_EQ(ChargerParametresRelais(lu), RLP_Lu);
  EXPECT_EQ(lu.PortTcpServeur, nouveauPort);

  // Hooks of the window mode: a request that asks for it runs under the wait
  // window with the other windows disabled; a later start brings the window
  // to the front; a pushed change of the hour grid is told to a non-SPR login.
  {
    bool attenteVue = false, principalInactif = false;
    TKoClientRelais& client = c.ClientRelais;
    // The window's own hook is kept and called first, since it is what shows the wait window and
    // disables the others. The two flags are then sampled while the request is still running.
    auto pre = client.OnPreRequeteAuServeur;
    client.OnPreRequeteAuServeur = [&](TKoClientServeur* s, bool aff) {
      pre(s, aff);
      attenteVue = AttenteRequeteAffichee();
      principalInactif = !f->Enabled();
    };
    char reponse[64] = {};
    uint32_t taille = 0;
    EXPECT_EQ(client.RequeteAuServeur(TServeurTest::CodeEcho, 0, 2, "ok", true, reponse, sizeof reponse, &taille), 1);
    // The wrapper refers to locals of this block, so the first hook must be back before the block
    // ends.
    client.OnPreRequeteAuServeur = pre;
    EXPECT_TRUE(attenteVue);
    EXPECT_TRUE(principalInactif);
    EXPECT_FALSE(AttenteRequeteAffichee());
    EXPECT_TRUE(f->Enabled());
    // Leaves no form active, so that the main window being active afterwards can only come from
    // the activation request.
    Screen().DefinirFicheActive(nullptr);
    ASSERT_TRUE(TInstanceUnique::SurActivationDemandee);
    TInstanceUnique::SurActivationDemandee();
    EXPECT_EQ(Screen().ActiveForm(), f);
    TMessagesVus::Textes().clear();
    ASSERT_TRUE(ProcedureGrilleHoraireChangeeParServeur);
    ProcedureGrilleHoraireChangeeParServeur();
    AttendreAvecInactivite([] { return !TMessagesVus::Textes().empty(); }, 2000);
    ASSERT_EQ(TMessagesVus::Textes().size(), 1u);
    EXPECT_EQ(TMessagesVus::Textes()[0], TraduireCle("ZelParametreGrilleChangee"));
  }

  // The about box.
  std::string titreAPropos;
  // The box is modal, so the hook must close it or the menu action would never return. Its title
  // is noted first, while the form still exists.
  DefinirCrochetFicheModale([&](TCustomForm* fiche) {
    titreAPropos = fiche->Caption();
    SauverPngSiDemande(fiche, "relais_a_propos");
    fiche->SetModalResult(mrCancel);
  });
  f->Apropos1->ActionQt()->trigger();
  EXPECT_EQ(titreAPropos, TraduireCle("EcnAproposVestralRelais"));
  GarderContreInvites();

  // Closing while active asks the password, then the question; "Relais.cfg" is saved.
  AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdActiverServeurClick(); });
  ASSERT_TRUE(c.FServeur.GetActif());
  // Stopped with a user on and the users page shown: no row stays behind.
  {
    TClientTest d;
    ASSERT_TRUE(d.Connecter(c.FServeur.GetCommunicationTcp()->PortEcoute(), "DUP", "dupont", "secret1"));
    RemplirBaseUtilisateursTest({{"DUP", "dupont", "secret1", ""}, {"MAR", "martin", "secret2", ""}}, "MOTDEPASSE8");
    f->BtnAccesClientClick();
    ASSERT_TRUE(UtilisateursConnectesAffiche);
    ASSERT_TRUE(AttendreAvecInactivite([&] { return FicheUtilisateursConnectes->NombreLignes() >= 1; }, 10000));
    AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdActiverServeurClick(); });
    ASSERT_FALSE(c.FServeur.GetActif());
    EXPECT_EQ(FicheUtilisateursConnectes->NombreLignes(), 0);
    // Only the fixed title rows are left in the list itself, so its display agrees with the page's
    // own count of 0.
    EXPECT_EQ(FicheUtilisateursConnectes->ListeConnections->RowCount(),
              FicheUtilisateursConnectes->ListeConnections->FixedRows());
    AvecMotDePasse("MOTDEPASSE8", [&] { f->CmdActiverServeurClick(); });
    ASSERT_TRUE(c.FServeur.GetActif());
  }
  // Removed so that reading it successfully after the close proves that closing wrote it anew.
  fs::remove(dossier / "Relais.cfg");
  RefuserMotDePasse([&] { f->CmdQuitter->ActionQt()->trigger(); });  // "Quitter" asks like the window's close box
  EXPECT_TRUE(f->Visible());
  EXPECT_TRUE(c.FServeur.GetActif());
  EXPECT_FALSE(TBoucleEvenements::Instance().Terminated());
  // Starts as true, so the refusal has to change it; the accepted close below then has to turn it
  // back from false.
  bool peut = true;
  RefuserMotDePasse([&] { f->OnCloseQuery(f, peut); });
  EXPECT_FALSE(peut);
  EXPECT_TRUE(c.FServeur.GetActif());
  const int avantFermeture = questionsMdp;
  TMessagesVus::Textes().clear();
  AvecMotDePasse("MOTDEPASSE8", [&] { f->OnCloseQuery(f, peut); });
  EXPECT_TRUE(peut);
  EXPECT_EQ(questionsMdp, avantFermeture + 1);
  ASSERT_FALSE(TMessagesVus::Textes().empty());
  EXPECT_EQ(TMessagesVus::Textes()[0], TraduireCle("EcnPrincipalRelaisConfirmerQuitter"));
  // The relay is already stopped when the close query is accepted, before the close event itself
  // runs.
  EXPECT_FALSE(c.FServeur.GetActif());
  TCloseAction action = caHide;
  // The two close events are called by hand in the order a real close raises them. This second one
  // saves the settings and ends the event loop.
  f->OnClose(f, action);
  EXPECT_TRUE(TBoucleEvenements::Instance().Terminated());
  TParametresRelais sauve;
  ASSERT_EQ(ChargerParametresRelais(sauve), RLP_Lu);
  EXPECT_EQ(sauve.PortTcpServeur, nouveauPort);
  // The windows hold references to the controller and the server file, both locals of this test,
  // so they are freed while those still exist.
  LibererModeFenetre(f);
}

// The real program under a virtual display, not registered as a service:
// it opens the server choice (and saves its picture).
TEST(ModeFenetreXvfb, LeProgrammeOuvreLeChoixDuServeur) {
  // The shell's "command -v" returns 0 only when the program is found; without it the test is
  // skipped, not failed.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run absent : paquet xvfb non install\xC3\xA9";
  const fs::path racine = fs::temp_directory_path() / ("fenetre_xvfb_" + std::to_string(::getpid()));
  fs::remove_all(racine);
  for (const char* d : {"data", "svc", "run", "cfg", "png"}) fs::create_directories(racine / d);
  const fs::path sortie = racine / "sortie.txt";
  const pid_t pid = ::fork();
  // The child leads its own process group, so that a signal to -pid reaches xvfb-run, the display
  // server and the relay together. A Qt platform inherited from the tests is cleared so that the
  // program draws on the virtual display. If the program cannot be started, _exit ends the child
  // without running the parent's test code.
  if (pid == 0) {
    ::setpgid(0, 0);
    ::setenv("VESTRAL_DATA_DIR", (racine / "data").c_str(), 1);
    ::setenv("VESTRAL_SERVICE_DIR", (racine / "svc").c_str(), 1);
    ::setenv("VESTRAL_RUNTIME_DIR", (racine / "run").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (racine / "run").c_str(), 1);
    ::setenv("VESTRAL_CONFIG_DIR", (racine / "cfg").c_str(), 1);
    ::setenv("VESTRAL_SAVE_PNG", (racine / "png").c_str(), 1);
    ::setenv("VESTRAL_BROADCAST", "127.255.255.255", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // The state it reached is in the log's detail.
    ::setenv("VESTRAL_JOURNAL_DEBUG", "1", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    // Standard output and errors both go to this file, which the parent searches for the state
    // reached and prints on failure.
    const int fd = ::open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", VESTRAL_RELAIS_BIN,
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  const fs::path png = racine / "png" / "relais_demarrage_choix_serveur.png";
  bool vu = false;
  // Up to 600 turns of 0.1 second, about one minute. The picture must also be non-empty, because
  // the file exists from the moment its writing begins.
  for (int i = 0; i < 600 && !vu; ++i) {
    vu = fs::exists(png) && fs::file_size(png) > 0 && LireTout(sortie).find("Etat 1") != std::string::npos;
    if (!vu) ::usleep(100000);
  }
  ::kill(-pid, SIGTERM);
  int statut = 0;
  // Gives the group about 10 seconds to end by itself after SIGTERM. waitpid returns 0 while the
  // child is still running and its number once it has been collected.
  for (int i = 0; i < 100 && ::waitpid(pid, &statut, WNOHANG) == 0; ++i) ::usleep(100000);
  // Once the child has been collected, waitpid returns -1 and not 0, so the forced kill and the
  // blocking wait apply only to a child that is still running.
  if (::waitpid(pid, &statut, WNOHANG) == 0) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &statut, 0);
  }
  EXPECT_TRUE(vu) << LireTout(sortie);
  if (const char* d = std::getenv("VESTRAL_SAVE_PNG"); d && vu)
    fs::copy_file(png, fs::path(d) / png.filename(), fs::copy_options::overwrite_existing);
  // xvfb-run may end before the relay it started, which still saves "Client.cfg" on its way out.
  ::kill(-pid, SIGKILL);
  std::error_code e;
  for (int i = 0; i < 20 && fs::exists(racine); ++i) {
    // The overload with an error code does not throw when a file appears or vanishes during the
    // removal. The loop tries again for about 2 seconds.
    fs::remove_all(racine, e);
    if (fs::exists(racine)) ::usleep(100000);
  }
}

TEST(PagesRelais, PanneauDeControleLitLeTexteCombine) {
  AssurerApplicationGraphique();
  TFichePanneauControleSecuriteClientServeur panneau(&Application());
  // Set before the texts are loaded, since the label with the period is chosen from it.
  panneau.NiveauAffiche = 4;
  // Each section is a name and its content, both ended by "?". An address takes five fields:
  // state, address, time, suspensions and one more number. A post takes seven, ending with its
  // last address and its number of address changes. A section with an unknown name is skipped
  // without an error.
  panneau.ChargerTextes(
      "IPPosteConnecte?En Black-Liste;10.0.0.2;10:00:00;2;300;No Black-Liste;10.0.0.3;11:00:00;0;5;?"
      "PosteConnecteIdentifie?No Black-Liste;POSTE1;09:00:00;1;7;10.0.0.9;3;?"
      "DateHeureSaturation?14/12/2026 10:11:12;?Inconnue?x?");
  ASSERT_EQ(panneau.Adresses.size(), 2u);
  EXPECT_EQ(panneau.Adresses[0].Ip[3], 3);  // newest first
  EXPECT_TRUE(panneau.Adresses[1].BlackListe);
  EXPECT_EQ(panneau.Adresses[1].Suspensions, 2);
  ASSERT_EQ(panneau.Postes.size(), 1u);
  EXPECT_EQ(panneau.Postes[0].Identification, "POSTE1");
  EXPECT_EQ(panneau.Postes[0].Ip[3], 9);
  EXPECT_EQ(panneau.Postes[0].ChangementsIp, 3);
  ASSERT_EQ(panneau.Saturations.size(), 1u);
  EXPECT_EQ(DateTimeToStr(panneau.Saturations[0]), "14/12/2026 10:11:12");
  EXPECT_EQ(panneau.KalSortedStringListIPPosteConnecte->Liste()->RowCount(), 3);
  EXPECT_EQ(panneau.LabelDerniereConnexion->Caption(),
            TraduireCle("EcnPanneauControleSecuriteClientServeurDernieresConnexions10Min"));
  // No blocking: only the title row. A malformed number is refused.
  panneau.ChargerTextes("IPPosteConnecte??PosteConnecteIdentifie??DateHeureSaturation??");
  EXPECT_EQ(panneau.KalStringListSaturation->RowCount(), 1);
  // A letter inside an address raises an error; it is not read as 0.
  EXPECT_THROW(panneau.ChargerTextes("IPPosteConnecte?No Black-Liste;10.0.x.3;11:00:00;0;5;?"), EConvertError);
}

TEST(PagesRelais, PanneauDeControleTrieParSesCurseurs) {
  AssurerApplicationGraphique();
  TFichePanneauControleSecuriteClientServeur panneau(&Application());
  panneau.NiveauAffiche = 3;
  panneau.ChargerTextes(
      "IPPosteConnecte?No Black-Liste;10.0.0.9;10:00:00;1;0;En Black-Liste;10.0.0.10;09:00:00;0;0;"
      "No Black-Liste;9.1.1.1;11:00:00;4;0;?"
      "PosteConnecteIdentifie?No Black-Liste;gamma;09:00:00;0;0;10.0.0.1;2;"
      "En Black-Liste;Beta;10:00:00;3;0;10.0.0.2;1;No Black-Liste;alpha;11:00:00;1;0;10.0.0.3;0;?");
  panneau.SetVisible(true);
  auto ips = [&] {
    std::vector<int> v;
    // Makes one number of the first and last bytes, enough to tell the three addresses apart: 10
    // and 9 give 10009, 9 and 1 give 9001.
    for (const auto& a : panneau.Adresses) v.push_back(a.Ip[0] * 1000 + a.Ip[3]);
    return v;
  };
  // By time at first (newest first); each cursor dropped sorts at once.
  EXPECT_EQ(ips(), (std::vector<int>{9001, 10009, 10010}));
  struct Cas {
    int colonne;
    const char* nom;
    std::vector<int> ordre;
  };
  // Three of the four columns give the same order, so the order alone would not show which sort is
  // in use; the column's name is compared as well. By state, the two entries that are not
  // black-listed follow the other one, newest first.
  const Cas cas[] = {{1, "ColPosteconnecteIP", {9001, 10009, 10010}},  // number by number, not as text
                     {2, "ColPosteconnecteEtat", {10010, 9001, 10009}},  // black-listed first
                     {3, "ColPosteconnecteNbSusp", {9001, 10009, 10010}},  // most suspended first
                     {0, "ColPosteconnecteHeure", {9001, 10009, 10010}}};
  for (const Cas& k : cas) {
    GlisserCurseur(&panneau, panneau.KalSortedStringListIPPosteConnecte, k.colonne);
    EXPECT_EQ(panneau.KalSortedStringListIPPosteConnecte->GetColonneTri(1), k.nom);
    EXPECT_EQ(ips(), k.ordre) << k.nom;
  }
  SauverPngSiDemande(&panneau, "relais_panneau_controle_tri");

  // The posts: oldest first; a new cursor waits for the next refresh; names without regard to case.
  auto noms = [&] {
    std::string t;
    for (const auto& p : panneau.Postes) t += p.Identification + " ";
    return t;
  };
  EXPECT_EQ(noms(), "gamma Beta alpha ");
  GlisserCurseur(&panneau, panneau.KalSortedStringListSignaturePosteConnecte, 1);
  EXPECT_EQ(panneau.KalSortedStringListSignaturePosteConnecte->GetColonneTri(1), "ColIdentification");
  // Unlike the address list, this one keeps its order after the drag until the panel is refreshed.
  EXPECT_EQ(noms(), "gamma Beta alpha ");
  panneau.ActualiserPanneau();
  // A plain byte comparison would put "Beta" first, since capitals come before small letters.
  EXPECT_EQ(noms(), "alpha Beta gamma ");
  // These columns sort upwards: address changes 0, 1, 2 give alpha, Beta, gamma, and suspensions
  // 0, 1, 3 give gamma, alpha, Beta. The address list does the reverse for suspensions and puts
  // the highest number first.
  const std::pair<const char*, const char*> postes[] = {{"ColNbIp", "alpha Beta gamma "},
                                                        {"ColEtat", "alpha gamma Beta "},
                                                        {"ColNbSus", "gamma alpha Beta "},
                                                        {"ColDerIp", "gamma Beta alpha "}};
  for (const auto& [nom, ordre] : postes) {
    panneau.KalSortedStringListSignaturePosteConnecte->SetColonneTri(1, nom);
    panneau.ActualiserPanneau();
    EXPECT_EQ(noms(), ordre) << nom;
  }
}

TEST_F(ModeFenetre, ChoixHorsEtablissementParSesChamps) {
  // The choice of tab is kept in the registry, which needs the program's name and version before
  // it is read or written.
  InitialiserRegistre([](TypeVersion& v) {
    v.Nom = "RelaisFenetre";
    v.Majeure = 8;
    v.Mineure = 0;
  });
  TControleurRelais c;
  c.Charger();
  TFichierClientCfg cfg;
  cfg.ChargerClientCfg();
  // Created on the heap so that it can be deleted before the second screen is built from what was
  // saved.
  auto* e = new TEcranClient(&Application(), c, cfg);
  e->SetVisible(true);
  EXPECT_EQ(e->OngletConnexion->ActivePageIndex(), 0);
  CliquerDans(e, e->OngletConnexion, e->OngletConnexion->RectangleOnglet(1));
  ASSERT_EQ(e->OngletConnexion->ActivePageIndex(), 1);
  // Changing tab is remembered at once, without waiting for a connection or for the screen to
  // close.
  EXPECT_EQ(LireValeurClient("Connexion Ext\xE9rieure"), "1");
  EXPECT_EQ(e->LabelCommentaire1->Caption(), TraduireCle("EcnClientCommentaire"));

  // Typed into the second establishment; entering its empty port field puts the default port.
  CliquerDans(e, e->EditAdresseIP[1], e->EditAdresseIP[1]->GetClientRect());
  for (char ch : std::string("192.0.2.77")) e->InjecterCaractere(ch);
  CliquerDans(e, e->EditPortTCP[1], e->EditPortTCP[1]->GetClientRect());
  EXPECT_EQ(e->EditPortTCP[1]->Text(), "49300");
  CliquerDans(e, e->EditDescription[1], e->EditDescription[1]->GetClientRect());
  // Code page 1252 uses one byte per character, so the accented letter is injected in a single
  // step like the others.
  for (char ch : std::string("Coll\xE8ge")) e->InjecterCaractere(ch);
  SauverPngSiDemande(e, "relais_choix_hors_etablissement");
  CliquerDans(e, e->ButtonConnecter[1], e->ButtonConnecter[1]->GetClientRect());
  EXPECT_EQ(c.AdresseServeur, "192.0.2.77");
  EXPECT_EQ(c.PortServeur, "49300");
  // Checked without a wait: the click itself moves the controller on to state 2.
  EXPECT_EQ(c.EtatDemarrage, 2);
  {
    TFichierClientCfg relu;
    relu.ChargerClientCfg();
    // The establishments are numbered from 1 in the file and the fields from 0 on the screen, so
    // the fields at index 1 are saved as number 2. Number 1 is there too, with an empty address.
    ASSERT_TRUE(relu.ChercherEtablissement(2));
    EXPECT_EQ(relu.TableServeursClient->Adresse.Texte(), "192.0.2.77");
    EXPECT_EQ(relu.TableServeursClient->Port.Texte(), "49300");
    EXPECT_EQ(relu.TableServeursClient->Description.Texte(), "Coll\xE8ge");
    ASSERT_TRUE(relu.ChercherEtablissement(1));
    EXPECT_EQ(relu.TableServeursClient->Adresse.Texte(), "");
  }
  delete e;
  // The controller outlives the screen just deleted, so its callback is cleared to keep a later
  // change in the servers present from reaching that screen.
  c.ClientRelais.SurChangementServeursPresents = nullptr;

  // The next screen opens on the outside tab with the stored fields.
  TFichierClientCfg cfg2;
  cfg2.ChargerClientCfg();
  // Built from a file freshly loaded from disk, so its tab and its fields can only come from what
  // was saved.
  TEcranClient e2(&Application(), c, cfg2);
  EXPECT_EQ(e2.OngletConnexion->ActivePageIndex(), 1);
  EXPECT_EQ(e2.EditAdresseIP[1]->Text(), "192.0.2.77");
  EXPECT_EQ(e2.EditDescription[1]->Text(), "Coll\xE8ge");
  // Cleared before the end of the test because the screen, declared last, is destroyed before the
  // controller.
  c.ClientRelais.SurChangementServeursPresents = nullptr;
}
