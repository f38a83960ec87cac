// The relay as the program assembles it (its unit list, controller and
// windows), in window mode on the offscreen platform against the stand-in
// main server (a child process). Only what lies outside the program is
// played: the main servers, and the operator, who clicks, types into the real
// password dialog and answers message boxes with Enter.
#include "relay/ProgrammeRelais.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/testsupport/FichierAppreciationsEssai.h"
#include "core/Version.h"
#include "link/CodeTraitement.h"
#include "link/OrdresServeur.h"
#include "link/ProfilServeur.h"
#include "link/TypesMessages.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/Forms.h"
#include "platform/ServiceManager.h"
#include "relay/FichierParametresRelais.h"
#include "relay/TablesDemarrage.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/fenetre/EcnConnexionSPR.h"
#include "relay/fenetre/EcnPrincipalRelais.h"
#include "relay/pages/EcnParametreSecuriteClientServeur.h"
#include "relay/pages/EcnParametresConnexion.h"
#include "relay/testsupport/PortsEssai.h"
#include "store/Traduction.h"
#include "tables/Correspondances.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/AbsencesProfesseurs.h"
#include "tables/enseignement/Cours.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "ui/NetProtocol.h"
#include "ui/Saisies.h"
#include "ui/VclDialogue.h"
#include "ui/utilisateurs/DialogueConnexion.h"
#include "ui/vclliste.h"

namespace ProgrammeRelaisTest_detail {
namespace fs = std::filesystem;

bool AttendreTours(const std::function<bool()>& aCondition, int aMs = 20000) {
  return TBoucleEvenements::Instance().AttendreQue(aCondition, aMs, {}, true) ==
         TBoucleEvenements::TResultatAttente::Condition;
}

// A click in the middle of a control, or of a rectangle of it.
void CliquerSur(TCustomForm* f, TControl* c) {
  const TPoint o = c->OrigineDansFiche();
  f->InjecterClic(o.X + c->Width() / 2, o.Y + c->Height() / 2);
}
void CliquerRect(TCustomForm* f, TControl* c, const TRect& r) {
  const TPoint o = c->OrigineDansFiche();
  f->InjecterClic(o.X + (r.Left + r.Right) / 2, o.Y + (r.Top + r.Bottom) / 2);
}

// The operator: types the next text into each entry that opens (Escape, then
// Annuler on the password dialog, when none is left), answers every message
// box with Enter and counts the password prompts.
struct TOperateur {
  std::deque<std::string> saisies;
  std::vector<std::string> messages;
  int invites = 0;

  void Installer() {
    DefinirCrochetFicheModale([this](TCustomForm* fiche) {
      if (dynamic_cast<TPasswordDlg*>(fiche)) {
        ++invites;
        return;  // its password entry opens by itself
      }
      if (dynamic_cast<TKalMessageForm*>(fiche)) messages.push_back(KalMessageJPEG()->LabelTexte->Caption());
      fiche->InjecterTouche(VK_RETURN);
    });
    DefinirCrochetSaisieOuverte([this](TCustomEdit* champ) {
      TCustomForm* f = champ->GetParentForm();
      if (saisies.empty()) {
        f->InjecterTouche(VK_ESCAPE);
        if (auto* d = dynamic_cast<TPasswordDlg*>(f))
          TBoucleEvenements::Instance().Poster([d] {
            if (d->EstModale()) CliquerSur(d, d->CancelBtn);
          });
        return;
      }
      const std::string texte = saisies.front();
      saisies.pop_front();
      champ->SelectAll();
      for (char c : texte) f->InjecterCaractere(c);
      f->InjecterTouche(VK_RETURN);
    });
  }
  static void Retirer() {
    DefinirCrochetFicheModale(nullptr);
    DefinirCrochetSaisieOuverte(nullptr);
  }
};
}  // namespace ProgrammeRelaisTest_detail

using namespace ProgrammeRelaisTest_detail;

class ProgrammeRelais : public ::testing::Test {
 protected:
  fs::path dossier;
  std::string journal;
  TOperateur operateur;
  TypeVersion ancienneVersion;
  ProcObtenirVersion ancienObtenir = nullptr;
  uint8_t ancienneDistribution = 1;

  // The program's units, as main starts them, once for the test program (the
  // other relay suites start the same lists and keep them).
  static void SetUpTestSuite() {
    AssurerApplicationGraphique();
    DemarrerUnitesRelais();
  }

  void SetUp() override {
    dossier = fs::temp_directory_path() / ("programme_relais_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dossier);
    for (const char* d : {"cfg", "svc"}) fs::create_directories(dossier / d);
    ::setenv("VESTRAL_DATA_DIR", dossier.c_str(), 1);
    ::setenv("VESTRAL_CONFIG_DIR", (dossier / "cfg").c_str(), 1);
    ::setenv("VESTRAL_SERVICE_DIR", (dossier / "svc").c_str(), 1);
    ::setenv("VESTRAL_BROADCAST", "127.255.255.255", 1);
    AssurerApplicationGraphique();
    TBoucleEvenements::Instance().Relancer();
    ancienneVersion = VersionApplication;
    ancienObtenir = ObtenirVersion;
    // The relay's base, opened at the login and closed at the end, switches the order distribution.
    ancienneDistribution = DistributionMessagesActive;
    InitialiserProgrammeRelais([this](const std::string& l) { journal += l + "\n"; });
    operateur.Installer();
  }
  void TearDown() override {
    TOperateur::Retirer();
    LibererTablesDemarrage();
    VersionApplication = ancienneVersion;
    ObtenirVersion = ancienObtenir;
    DistributionMessagesActive = ancienneDistribution;
    TBoucleEvenements::Instance().Relancer();
    for (const char* v : {"VESTRAL_DATA_DIR", "VESTRAL_CONFIG_DIR", "VESTRAL_SERVICE_DIR"}) ::unsetenv(v);
    fs::remove_all(dossier);
  }

  // "Relais.cfg" with free ports, and "Client.cfg" with the discovery port and the main server by address.
  void PreparerFichiers(uint16_t aPortPrincipal, uint16_t aPortDecouverte) {
    TParametresRelais p;
    p.PortTcpServeur = std::to_string(PortEcouteEssai());
    p.PortUdpServeur = std::to_string(PortEcouteEssai());
    ASSERT_TRUE(SauverParametresRelais(p));
    TFichierClientCfg cfg;
    cfg.ChargerClientCfg();
    cfg.Parametres.PortUdpServeur = std::to_string(aPortDecouverte);
    ASSERT_TRUE(cfg.AjouterServeur(0, 0, "127.0.0.1", std::to_string(aPortPrincipal), "Serveur de test"));
    ASSERT_TRUE(cfg.SauverClientCfg());
  }

  // A guarded command, refused with a wrong password then allowed with the right one:
  // each attempt brings the password dialog; the refusal says why.
  void EssayerMotDePasse(const std::string& aMotDePasse, const std::function<void()>& aCommande) {
    operateur.saisies = {aMotDePasse};
    operateur.messages.clear();
    const int avant = operateur.invites;
    aCommande();
    AttendreTours([] { return false; }, 50);
    EXPECT_GE(operateur.invites, avant + 1) << "pas de demande du mot de passe";
    EXPECT_TRUE(operateur.saisies.empty());
  }
};

// Choosing the server, logging in, serving; then every guarded command asks
// the super-user password: a wrong one changes nothing, the right one acts.
TEST_F(ProgrammeRelais, FenetreChoixConnexionEtCommandesGardees) {
  // A main server that gives this relay the users' passwords (the SPR password prompts check them).
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8", "--niveau", "1",
                                                         "--plage-relais", "127.0.0.1:127.0.0.1"});
  ASSERT_TRUE(principal.Pret());
  // Another main server answers discovery on the port of "Client.cfg".
  const uint16_t portDecouverte = PortEcouteEssai();
  PreparerFichiers(principal.portTcp, portDecouverte);
  TProcessusServeurTest entendu(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--port-udp", std::to_string(portDecouverte),
                                                       "--spr", "MOTDEPASSE8", "--base", "Serveur entendu"});
  ASSERT_TRUE(entendu.Pret());
  ASSERT_EQ(entendu.portUdp, portDecouverte);

  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; });
  TControleurRelais& c = relais.Controleur;
  TEcranPrincipalRelais* f = relais.Principal;
  TEcranClient* choix = f->EcranClient;
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 1; })) << journal;

  // The server heard over UDP is listed; nothing connects until the operator chooses.
  auto* udp = c.ClientRelais.GetCommunicationUdp();
  auto entenduListe = [&] {
    for (const auto& [id, s] : udp->ServeursPresents())
      if (s->hostRecu && s->nomServeur.Texte() == "Serveur entendu") return true;
    return false;
  };
  ASSERT_TRUE(AttendreTours(entenduListe, 15000)) << journal;
  EXPECT_EQ(choix->ListeConnections->RowCount(), static_cast<int>(udp->ServeursPresents().size()) + 1);
  AttendreTours([] { return false; }, 1000);
  EXPECT_EQ(c.EtatDemarrage, 1);
  EXPECT_FALSE(c.ClientRelais.GetTcpActif());
  EXPECT_TRUE(c.NomBaseServeur.empty());
  EXPECT_TRUE(choix->Visible());
  EXPECT_FALSE(choix->BtnConnection->Enabled());

  // The main server of "Client.cfg" chosen by a click, then "Se connecter".
  CliquerRect(choix, choix->ListeConnexionsDirectes, choix->ListeConnexionsDirectes->RectangleCellule(0, 2));
  ASSERT_TRUE(choix->BtnConnection->Enabled());
  CliquerSur(choix, choix->BtnConnection);
  EXPECT_EQ(c.AdresseServeur, "127.0.0.1");
  EXPECT_EQ(c.PortServeur, std::to_string(principal.portTcp));

  // The login window: the password typed into its panel, then Valider.
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 6; })) << journal;
  // Discovery ended with the connection.
  EXPECT_FALSE(c.ClientRelais.GetUdpActif());
  TEcranConnexionSPR* login = f->EcranConnexionSPR;
  ASSERT_TRUE(login->Visible());
  operateur.saisies = {"motdepasse8"};
  CliquerSur(login, login->KalPanelHttpMdp);
  EXPECT_TRUE(operateur.saisies.empty());
  CliquerSur(login, login->BValider);
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 11 && c.FServeur.GetActif(); })) << journal;
  EXPECT_EQ(f->LabelEtat->Caption(), TraduireCle("EcnPrincipalRelaisEnService"));
  EXPECT_EQ(c.NomBaseServeur, "Serveur de test");
  // The start-up's own activation asked no password.
  EXPECT_EQ(operateur.invites, 0);

  const std::string refus = TraduireCle("NetUserMotDePasseIncorrect");
  auto refuse = [&](const std::function<void()>& aCommande) {
    EssayerMotDePasse("mauvais99", aCommande);
    EXPECT_NE(std::find(operateur.messages.begin(), operateur.messages.end(), refus), operateur.messages.end())
        << (operateur.messages.empty() ? std::string("aucun message") : operateur.messages.back());
  };

  // "Paramètres de sécurité".
  refuse([&] { CliquerSur(f, f->BtnParametresSecurite); });
  EXPECT_FALSE(ParametresSecuriteAffiche);
  EssayerMotDePasse("MOTDEPASSE8", [&] { CliquerSur(f, f->BtnParametresSecurite); });
  EXPECT_TRUE(ParametresSecuriteAffiche);

  // The service item.
  const fs::path unite = dossier / "svc" / (NomServiceRelais() + ".service");
  ASSERT_TRUE(f->CmdEnregistrerLeService->ActionQt()->isVisible());
  refuse([&] { f->CmdEnregistrerLeService->ActionQt()->trigger(); });
  EXPECT_FALSE(fs::exists(unite));
  EssayerMotDePasse("MOTDEPASSE8", [&] { f->CmdEnregistrerLeService->ActionQt()->trigger(); });
  EXPECT_TRUE(fs::exists(unite));
  ASSERT_FALSE(operateur.messages.empty());
  EXPECT_EQ(operateur.messages.back().rfind("Modification r\xE9ussie!", 0), 0u) << operateur.messages.back();

  // The protocol trace.
  refuse([&] { f->CmdAfficherSuiviConnections->ActionQt()->trigger(); });
  EXPECT_FALSE(FicheProtocole && FicheProtocole->Visible());
  EssayerMotDePasse("MOTDEPASSE8", [&] { f->CmdAfficherSuiviConnections->ActionQt()->trigger(); });
  EXPECT_TRUE(FicheProtocole && FicheProtocole->Visible());

  // "Arrêter le relais".
  ASSERT_EQ(f->BtnActivation->Caption(), TraduireCle("EcnPrincipalRelaisArreter"));
  refuse([&] { CliquerSur(f, f->BtnActivation); });
  EXPECT_TRUE(c.FServeur.GetActif());
  EssayerMotDePasse("MOTDEPASSE8", [&] { CliquerSur(f, f->BtnActivation); });
  EXPECT_FALSE(c.FServeur.GetActif());
  EXPECT_EQ(f->LabelEtat->Caption(), TraduireCle("EcnPrincipalRelaisArrete"));

  // "Paramètres de connexion" (shown while the relay is stopped).
  ASSERT_TRUE(f->BtnParametresConnexion->Visible());
  refuse([&] { CliquerSur(f, f->BtnParametresConnexion); });
  EXPECT_FALSE(ParametresConnexionAffiche);
  EssayerMotDePasse("MOTDEPASSE8", [&] { CliquerSur(f, f->BtnParametresConnexion); });
  EXPECT_TRUE(ParametresConnexionAffiche);

  // "Mettre en service" again.
  EssayerMotDePasse("MOTDEPASSE8", [&] { CliquerSur(f, f->BtnActivation); });
  ASSERT_TRUE(c.FServeur.GetActif());

  // "Quitter" while active: refused, nothing closes; allowed, asked, then all closes (the trace too).
  refuse([&] { f->CmdQuitter->ActionQt()->trigger(); });
  EXPECT_TRUE(c.FServeur.GetActif());
  EXPECT_TRUE(f->Visible());
  EXPECT_FALSE(TBoucleEvenements::Instance().Terminated());
  EssayerMotDePasse("MOTDEPASSE8", [&] { f->CmdQuitter->ActionQt()->trigger(); });
  ASSERT_FALSE(operateur.messages.empty());
  EXPECT_EQ(operateur.messages.back(), TraduireCle("EcnPrincipalRelaisConfirmerQuitter"));
  EXPECT_FALSE(c.FServeur.GetActif());
  EXPECT_TRUE(TBoucleEvenements::Instance().Terminated());
  EXPECT_FALSE(FicheProtocole && FicheProtocole->Visible());
}

namespace ProgrammeRelaisTest_detail {
// Pixels of a cell of a list (inset by 3): near black, and near white.
std::pair<int, int> PixelsCellule(TKalCustomList* aListe, int aCol, int aLigne) {
  const QImage img = CaptureControle(aListe);
  const TRect r = aListe->RectangleCellule(aCol, aLigne);
  int noirs = 0, blancs = 0;
  for (int y = r.Top + 3; y < r.Bottom - 3; ++y)
    for (int x = r.Left + 3; x < r.Right - 3; ++x) {
      const QColor p = img.pixelColor(x, y);
      if (p.red() < 60 && p.green() < 60 && p.blue() < 60) ++noirs;
      if (p.red() > 200 && p.green() > 200 && p.blue() > 200) ++blancs;
    }
  return {noirs, blancs};
}

}  // namespace ProgrammeRelaisTest_detail

// The server-choice screen: a selected row stays readable; a server typed on
// the entry row shows as it is typed; closing with an entry open only cancels
// it; in mode 1 the list-based connection is off; hidden, it stops the discovery.
TEST_F(ProgrammeRelais, EcranDeChoixDuServeur) {
  PreparerFichiers(PortEcouteEssai(), PortEcouteEssai());
  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; });
  TControleurRelais& c = relais.Controleur;
  TEcranClient* choix = relais.Principal->EcranClient;
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 1; })) << journal;
  ASSERT_TRUE(choix->Visible());
  TKalStringList* directs = choix->ListeConnexionsDirectes;
  ASSERT_EQ(choix->NombreServeursDirects(), 1);

  // The selected row: light text on the dark selection, no black text.
  CliquerRect(choix, directs, directs->RectangleCellule(0, 2));
  ASSERT_EQ(directs->GetNombreSelectionnes(), 1);
  const auto [noirs, blancs] = PixelsCellule(directs, 0, 2);
  EXPECT_EQ(noirs, 0);
  EXPECT_GT(blancs, 0);
  EXPECT_TRUE(choix->BtnConnection->Enabled());

  // A new server typed on the entry row (a click on it, then Enter from cell to cell): while its
  // description is typed, the address and port typed before show on the row.
  std::pair<int, int> portPendantDescription{-1, -1};
  operateur.saisies = {"192.0.2.7", "49311"};
  DefinirCrochetSaisieOuverte([&](TCustomEdit* champ) {
    TCustomForm* f = champ->GetParentForm();
    std::string texte = "Annexe";
    if (operateur.saisies.empty()) {
      portPendantDescription = PixelsCellule(directs, 1, 1);
    } else {
      texte = operateur.saisies.front();
      operateur.saisies.pop_front();
    }
    champ->SelectAll();
    for (char ch : texte) f->InjecterCaractere(ch);
    f->InjecterTouche(VK_RETURN);
  });
  CliquerRect(choix, directs, directs->RectangleCellule(0, 1));
  AttendreTours([] { return false; }, 100);
  operateur.Installer();
  EXPECT_TRUE(operateur.saisies.empty());
  EXPECT_GT(portPendantDescription.first, 0) << "port saisi non affich\xC3\xA9";
  ASSERT_EQ(choix->NombreServeursDirects(), 2);
  ServeurClient nouveau{};
  bool trouve = false;
  for (int i = 0; i < 2; ++i)
    if (choix->ServeurDirect(i, nouveau) && nouveau.Adresse.Texte() == "192.0.2.7") trouve = true;
  ASSERT_TRUE(trouve);
  EXPECT_EQ(nouveau.Port.Texte(), "49311");
  EXPECT_EQ(nouveau.Description.Texte(), "Annexe");

  // Closing the screen while an entry is open (the UDP port's) cancels the entry; the relay goes on.
  bool fermeEnSaisie = false;
  DefinirCrochetSaisieOuverte([&](TCustomEdit* champ) {
    fermeEnSaisie = true;
    for (char ch : std::string("49999")) champ->GetParentForm()->InjecterCaractere(ch);
    choix->CmdQuitter->ActionQt()->trigger();
  });
  const std::string portUdp = relais.ClientCfg.Parametres.PortUdpServeur;
  CliquerSur(choix, choix->PanelSaisiePortDEnvoiUDP);
  AttendreTours([] { return false; }, 100);
  operateur.Installer();
  ASSERT_TRUE(fermeEnSaisie);
  EXPECT_FALSE(TBoucleEvenements::Instance().Terminated());
  EXPECT_TRUE(choix->Visible());
  EXPECT_EQ(relais.ClientCfg.Parametres.PortUdpServeur, portUdp);

  // Mode 1 (the main server connects to the relay): the lists cannot connect.
  CliquerSur(choix, choix->RBConnexionParServeur);
  ASSERT_EQ(c.ClientRelais.GetModeConnexionTcp(), 1);
  EXPECT_FALSE(c.ClientRelais.GetUdpActif());
  CliquerRect(choix, directs, directs->RectangleCellule(0, 2));
  EXPECT_FALSE(choix->BtnConnection->Enabled());
  EXPECT_FALSE(choix->CmdConnexion->ActionQt()->isEnabled());
  CliquerSur(choix, choix->RBConnexionParClient);
  ASSERT_EQ(c.ClientRelais.GetModeConnexionTcp(), 0);
  EXPECT_TRUE(c.ClientRelais.GetUdpActif());

  // Hidden, the screen stops the discovery.
  choix->SetVisible(false);
  EXPECT_FALSE(c.ClientRelais.GetUdpActif());
}

// The prompts check the super-user password the main server accepted, folded as the
// handshake folds it (an accented letter typed in lower case); a password the main
// server refused is never taken for it.
TEST_F(ProgrammeRelais, InvitesAvecLeMotDePasseAccepte) {
  const std::string accepte = "\xE9t\xE9-2025x";
  // The main server keeps the users' passwords from this relay: the prompts check the accepted one.
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", Cp1252VersUtf8(accepte)});
  ASSERT_TRUE(principal.Pret());
  PreparerFichiers(principal.portTcp, PortEcouteEssai());
  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; }, "127.0.0.1",
                        std::to_string(principal.portTcp));
  TControleurRelais& c = relais.Controleur;
  TEcranPrincipalRelais* f = relais.Principal;
  TEcranConnexionSPR* login = f->EcranConnexionSPR;
  auto seConnecter = [&](const std::string& aMotDePasse) {
    ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 6 && login->Visible() && login->Enabled(); })) << journal;
    operateur.saisies = {aMotDePasse};
    CliquerSur(login, login->KalPanelHttpMdp);
    ASSERT_TRUE(operateur.saisies.empty());
    CliquerSur(login, login->BValider);
  };
  seConnecter("mauvais-99x");
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 8; })) << journal;
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 6; })) << journal;
  EXPECT_TRUE(c.MotDePasseAccepte.empty());
  seConnecter(accepte);
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 11 && c.FServeur.GetActif(); })) << journal;
  EXPECT_EQ(c.MotDePasseAccepte, MajusculesCp1252(accepte));

  // "Arrêter le relais": the refused password changes nothing, the accepted one typed as it was stops it.
  EssayerMotDePasse("mauvais-99x", [&] { CliquerSur(f, f->BtnActivation); });
  EXPECT_TRUE(c.FServeur.GetActif());
  EssayerMotDePasse(accepte, [&] { CliquerSur(f, f->BtnActivation); });
  EXPECT_FALSE(c.FServeur.GetActif()) << journal;
}

// What discovery heard, for a failure's message.
std::string EntendusParLaDecouverte(TCommunicationUdpClient& aUdp) {
  std::string r = "entendus :";
  for (const auto& [id, s] : aUdp.ServeursPresents())
    r += " [" + std::to_string(id) + " port " + std::to_string(ntohs(s->adresseDistante.sin_port)) +
         (s->hostRecu ? " \"" + s->nomServeur.Texte() + "\"" : " sans description") + "]";
  return r;
}

// Descriptions of other main servers move nothing: one heard over UDP while the relay
// is connected, and one the main server sends for another connection, leave the server
// profile, the base name and the link as they are (even from a newer version).
TEST_F(ProgrammeRelais, DescriptionsDAutresServeurs) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8", "--profil", "7"});
  ASSERT_TRUE(principal.Pret());
  const uint16_t portDecouverte = PortEcouteEssai();
  TProcessusServeurTest entendu(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--port-udp", std::to_string(portDecouverte),
                                                       "--spr", "MOTDEPASSE8", "--profil", "9", "--base",
                                                       "Serveur entendu", "--version", "9.0.0.0"});
  ASSERT_TRUE(entendu.Pret());
  PreparerFichiers(principal.portTcp, portDecouverte);
  TControleurRelais c;
  c.Journal = [this](const std::string& l) { journal += l + "\n"; };
  c.Charger();
  TFichierClientCfg cfg;
  AppliquerClientCfg(c, cfg, c.Journal);
  c.AdresseServeur = "127.0.0.1";
  c.PortServeur = std::to_string(principal.portTcp);
  c.MotDePasseLogin = "MOTDEPASSE8";
  auto& boucle = TBoucleEvenements::Instance();
  boucle.SetOnIdle([&c](bool& aFini) { c.Idle(aFini); });
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 11 && c.FServeur.GetActif(); })) << journal;
  ASSERT_EQ(IdentProfilServeurCourant(), 7);

  // Discovery while connected hears the other server. The relay's own discovery at start
  // spoke to it from the same address: when both fall in one second they pass its presence
  // limit (5 datagrams a second, then 10 s blocked), and only the asking after the block is heard.
  ASSERT_TRUE(c.ClientRelais.Activer(CommunicationUdp));
  auto* udp = c.ClientRelais.GetCommunicationUdp();
  ASSERT_TRUE(AttendreTours(
      [&] {
        for (const auto& [id, s] : udp->ServeursPresents())
          if (s->hostRecu && s->nomServeur.Texte() == "Serveur entendu") return true;
        return false;
      },
      30000))
      << journal << EntendusParLaDecouverte(*udp);
  EXPECT_EQ(IdentProfilServeurCourant(), 7);

  // The main server's link delivers a description meant for another connection.
  TypeEnvoiHostServeur autre;
  autre.nomServeur = std::string("Serveur entendu");
  autre.version = {9, 0, 0, 0};
  autre.identProfil = 9;
  for (int32_t ident : {0, c.ClientRelais.GetIdentConnexion() + 1}) {
    c.ClientRelais.GetCommunicationTcp()->SurReceptionHostServeur(c.ClientRelais.GetCommunicationTcp(), ident, autre);
    AttendreTours([] { return false; }, 300);
    EXPECT_EQ(IdentProfilServeurCourant(), 7) << ident;
    EXPECT_EQ(c.NomBaseServeur, "Serveur de test") << ident;
    EXPECT_EQ(c.EtatDemarrage, 11) << ident << "\n" << journal;
    EXPECT_TRUE(c.ClientRelais.GetTcpActif()) << ident;
  }
  boucle.SetOnIdle({});
  c.ArreterTout();
}

// The service path as main runs it: started by hand in service mode without the main
// server's address, it says so and ends with 2; given one, it serves until stopped.
TEST_F(ProgrammeRelais, ServiceSansAdresseEtAvecAdresse) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8"});
  ASSERT_TRUE(principal.Pret());
  PreparerFichiers(principal.portTcp, PortEcouteEssai());
  auto gestionnaire = ServiceManager::Dossier((dossier / "svc").string());
  DescriptionService d;
  d.Nom = NomServiceRelais();
  d.NomAffiche = NomAfficheServiceRelais();
  d.Arguments = {CheminProgrammeRelais(), "127.0.0.1", std::to_string(principal.portTcp)};
  d.MotDePasseCode = CoderMotDePasseService("MOTDEPASSE8");
  d.Utilisateur = NomUtilisateurCourant() == "root" ? "" : NomUtilisateurCourant();
  d.RepertoireDonnees = NomUtilisateurCourant() == "root" ? "/var/lib/vestral-essai" : dossier.string();
  d.RepertoireReglages = (dossier / "cfg").string();
  std::string erreur;
  ASSERT_TRUE(gestionnaire->Creer(d, erreur)) << erreur;
  ASSERT_TRUE(ModeService({}, *gestionnaire));

  // By hand, no address: said, and 2 at once (no attempt to connect).
  EXPECT_EQ(ExecuterService({}, *gestionnaire, [this](const std::string& l) { journal += l + "\n"; }), 2);
  EXPECT_NE(journal.find("aucune adresse de serveur principal donn\xE9" "e"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("connexion au serveur principal impossible"), std::string::npos) << journal;

  // With the address (the password from the registration's file): logged in and serving, then stopped.
  journal.clear();
  TBoucleEvenements::Instance().Relancer();
  TMinuterie arret;
  arret.SetInterval(50);
  arret.OnTimer = [this] {
    if (journal.find("Relais actif sur le port TCP") != std::string::npos) TBoucleEvenements::Instance().Terminate();
  };
  arret.SetEnabled(true);
  EXPECT_EQ(ExecuterService({"127.0.0.1", std::to_string(principal.portTcp)}, *gestionnaire,
                            [this](const std::string& l) { journal += l + "\n"; }),
            0);
  // The states are the log's detail, left out unless asked.
  EXPECT_EQ(journal.find("Etat "), std::string::npos) << journal;
  EXPECT_FALSE(ModeSansOperateur());
}

namespace ProgrammeRelaisTest_detail {
// The operator logs the relay in on its login screen (the relay was given the main server).
void SeConnecter(TRelaisFenetre& aRelais, TOperateur& aOperateur, const std::string& aMotDePasse,
                 const std::string& aJournal) {
  TControleurRelais& c = aRelais.Controleur;
  TEcranConnexionSPR* login = aRelais.Principal->EcranConnexionSPR;
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 6 && login->Visible() && login->Enabled(); })) << aJournal;
  aOperateur.saisies = {aMotDePasse};
  CliquerSur(login, login->KalPanelHttpMdp);
  ASSERT_TRUE(aOperateur.saisies.empty());
  CliquerSur(login, login->BValider);
  ASSERT_TRUE(AttendreTours([&] { return c.EtatDemarrage == 11 && c.FServeur.GetActif(); })) << aJournal;
}

// The stand-in sends the message aCode with aCorps to the connection aIdent (asked by aPoste, a post
// logged in directly on it). Mode 1 sends it to every other logged-in connection, under that ident.
void Pousser(TClientTest& aPoste, int32_t aIdent, uint32_t aCode, const std::vector<uint8_t>& aCorps,
             uint8_t aMode = 2) {
  std::vector<uint8_t> m(9);
  EcrireUInt32LE(m.data(), aCode);
  EcrireUInt32LE(m.data() + 4, static_cast<uint32_t>(aIdent));
  m[8] = aMode;
  m.insert(m.end(), aCorps.begin(), aCorps.end());
  uint8_t r = 0;
  ASSERT_EQ(aPoste.RequeteAuServeur(TServeurTest::CodeMessage, 0, static_cast<uint32_t>(m.size()), m.data(), false,
                                    &r, 1),
            1);
}

// A request (order) the stand-in pushes to the connection aIdent.
void PousserOrdre(TClientTest& aPoste, int32_t aIdent, uint32_t aCode, const std::vector<uint8_t>& aParametre,
                  uint8_t aMode = 2, uint32_t aValeur = 0) {
  Pousser(aPoste, aIdent, CM_ENVOYER_REQUETE,
          ConstruireRequeteServeur(aCode, {aIdent, aMode}, aValeur, aParametre.data(),
                                   static_cast<uint32_t>(aParametre.size())),
          aMode);
}

uint32_t Compteur(TClientTest& aPoste, uint32_t aCode) {
  uint8_t r[4] = {};
  if (aPoste.RequeteAuServeur(aCode, 0, 0, nullptr, false, r, 4) != 1) return 0xFFFFFFFF;
  return LireUInt32LE(r);
}

std::vector<uint8_t> Texte256(const std::string& aTexte) {
  std::vector<uint8_t> v(256, 0);
  v[0] = static_cast<uint8_t>(aTexte.size());
  std::copy(aTexte.begin(), aTexte.end(), v.begin() + 1);
  return v;
}
}  // namespace ProgrammeRelaisTest_detail

// Orders the main server pushes to the relay's own ident reach the relay's dispatcher and change
// what the relay holds and sends; an order for a relayed post reaches that post only; one for an
// ident nobody carries is dropped and counted in the log. The login's extended ident is kept.
TEST_F(ProgrammeRelais, OrdresDuServeurPrincipalAuRelais) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8", "--user",
                                                         "DUP:dupont:secret1", "--user", "MAR:martin:secret2"});
  ASSERT_TRUE(principal.Pret());
  PreparerFichiers(principal.portTcp, PortEcouteEssai());
  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; }, "127.0.0.1",
                        std::to_string(principal.portTcp));
  TControleurRelais& c = relais.Controleur;
  // The relay's link clock stands still unless the test moves it (the logs of refused requests);
  // its timers look at it every 20 ms.
  uint64_t horloge = 1000000;
  c.ClientRelais.GetCommunicationTcp()->HorlogeLien = [&horloge] { return horloge; };
  c.ClientRelais.GetCommunicationTcp()->pasMaintien = 20;
  SeConnecter(relais, operateur, "MOTDEPASSE8", journal);
  const int32_t propre = c.ClientRelais.GetIdentConnexion();
  ASSERT_GT(propre, 0);
  EXPECT_EQ(IdentEtenduConnexion, 5000 + propre);

  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(principal.portTcp, "MAR", "martin", "secret2"));
  TClientTest relaye;
  std::vector<uint32_t> recusParRelaye;
  relaye.ExecuterRequete = [&](TCommunicationIp*, int32_t, uint32_t aCode, uint32_t, const uint8_t*, uint32_t) {
    recusParRelaye.push_back(aCode);
  };
  ASSERT_TRUE(relaye.Connecter(static_cast<uint16_t>(std::stoi(c.FServeur.GetPortTcpLocal())), "DUP", "dupont",
                               "secret1"))
      << journal;
  const int32_t amont = IdentVuParServeur(relaye);
  ASSERT_GT(amont, 0);
  ASSERT_NE(amont, propre);

  // For the relayed post: it gets it, the relay applies nothing.
  LibererTableCours();
  PousserOrdre(poste, amont, 0x80460202, {});
  ASSERT_TRUE(AttendreTours([&] { return !recusParRelaye.empty(); }, 10000));
  EXPECT_EQ(recusParRelaye, std::vector<uint32_t>{0x80460202});
  EXPECT_FALSE(UniteCours.Existe());

  // For the relay itself: one order of each kind, each seen in the relay's state.
  const std::string nom = "Lyc\xE9" "e du relais";
  std::vector<uint8_t> compteurs(592, 0);
  compteurs[0] = 7;
  std::vector<uint8_t> courrier(700, 0x5A);
  std::vector<uint8_t> minutes(4, 0);
  EcrireUInt32LE(minutes.data(), 45);
  const uint8_t moyenne = AfficherMoyenneGenerale ? 0 : 1;
  struct Cas {
    const char* nom;
    uint32_t code;
    int32_t ident;  // 0 goes to every logged-in connection
    std::vector<uint8_t> parametre;
    std::function<bool()> applique;
  };
  const std::vector<Cas> cas = {
      {"base parameter", CM_MODIFIER_NOMETABLISSEMENT, propre, Texte256(nom),
       [&] { return Parametres().NomEtablissement.Texte() == nom; }},
      {"school information", CM_MODIFIER_ADRESSEETABLISSEMENT, propre, Texte256("3 rue du Relais"),
       [] { return Parametres().AdresseEtablissement.Texte() == "3 rue du Relais"; }},
      {"timetable grid", CM_MODIFIER_MINUTESPARPLACE, 0, minutes, [] { return Parametres().MinutesParPlace == 45; }},
      {"grading", CM_MODIFIER_AFFICHERMOYENNEGENERALE, propre, {moyenne},
       [moyenne] { return AfficherMoyenneGenerale == moyenne; }},
      {"counters", 0x800B0000, propre, compteurs, [] { return CompteursArticles[BaseCourante][0] == 7; }},
      {"courses", 0x80460202, propre, {}, [] { return UniteCours.Existe(); }},
      {"teacher absences", 0x80960202, propre, {}, [] { return UniteAbsenceProfesseur.Existe(); }},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.nom);
    EXPECT_FALSE(k.applique());
    PousserOrdre(poste, k.ident, k.code, k.parametre, k.ident == 0 ? 1 : 2);
    EXPECT_TRUE(AttendreTours(k.applique, 10000)) << journal;
  }
  // An appraisal import (merged: value 1) is made here, records and counters, and not sent back up:
  // the last request the main server saw is still the stand-in's push.
  UniteFamilleGenerique.CreerTable();
  UniteAppreciationGenerique.CreerTable();
  const int32_t familles = CompteursArticles[BaseCourante][99], appreciations = CompteursArticles[BaseCourante][100];
  PousserOrdre(poste, propre, CM_IMPORTER_FICHIER_APPRECIATION, OrdreImportAppreciationsEssai(), 2, 1);
  EXPECT_TRUE(AttendreTours([] { return UniteAppreciationGenerique.Nombre() == 1; }, 10000)) << journal;
  EXPECT_EQ(UniteFamilleGenerique.Nombre(), 1u);
  EXPECT_EQ(CompteursArticles[BaseCourante][99], familles + 1);
  EXPECT_EQ(CompteursArticles[BaseCourante][100], appreciations + 1);
  {
    uint8_t r[16] = {};
    EXPECT_EQ(poste.RequeteAuServeur(TServeurTest::CodeDerniereRequete, 0, 0, nullptr, false, r, sizeof r), 1);
    EXPECT_EQ(LireUInt32LE(r), TServeurTest::CodeMessage);
  }
  UniteFamilleGenerique.LibererTable();
  UniteAppreciationGenerique.LibererTable();

  // A letter order that the relay passes on asks the main server through the program's client link.
  PousserOrdre(poste, propre, CM_MODIFIER_ELEVE_COURRIER, courrier);
  std::vector<uint8_t> derniere;
  EXPECT_TRUE(AttendreTours(
      [&] {
        uint8_t r[1100] = {};
        uint32_t n = 0;
        poste.RequeteAuServeur(TServeurTest::CodeDerniereRequete, 0, 0, nullptr, false, r, sizeof r, &n);
        derniere.assign(r, r + n);
        return n == 12 + 1024 && LireUInt32LE(r) != TServeurTest::CodeMessage;
      },
      10000));
  if (derniere.size() == 12 + 1024) {
    EXPECT_EQ(derniere[12 + 623], 0x5A);
  }

  // For an ident nobody here carries: dropped. Refused orders (a code its family does not list, a
  // parameter too short) and a request whose size runs past its frame (the logo order with no
  // bytes: the logo stays) are not applied. Each kind is logged once its burst's 10 s are over, with
  // the count of that burst.
  auto dans = [&](const std::string& t) { return journal.find(t) != std::string::npos; };
  const std::string perdues = "requ\xEAtes pour une connexion inconnue ignor\xE9" "es : ";
  const std::string malformees =
      "requ\xEAtes malform\xE9"
      "es refus\xE9"
      "es : ";
  const std::string refuses = "ordres refus\xE9s : ";
  const std::string connexion = ", connexion " + std::to_string(propre);
  std::vector<uint8_t> logo(40, 7);
  logo[0] = 'B';
  logo[1] = 'M';
  PousserOrdre(poste, propre, CM_CHANGER_BITMAP_LOGO, logo);
  ASSERT_TRUE(AttendreTours([&] { return ImageLogo() == logo; }, 10000));
  LibererTableAbsenceProfesseur();
  PousserOrdre(poste, 999999, 0x80960202, {}, 1);
  PousserOrdre(poste, 999998, 0x80960202, {}, 1);
  PousserOrdre(poste, propre, 0x80960203, {});
  PousserOrdre(poste, propre, CM_MODIFIER_NOMETABLISSEMENT, {3, 'a', 'b', 'c'});
  std::vector<uint8_t> sansOctets = ConstruireRequeteServeur(CM_CHANGER_BITMAP_LOGO, {propre, 2}, 0, nullptr, 0);
  EcrireUInt32LE(sansOctets.data() + 15, 40);
  Pousser(poste, propre, CM_ENVOYER_REQUETE, sansOctets);
  LibererTableCours();
  PousserOrdre(poste, propre, 0x80460202, {});  // behind them on the same link
  ASSERT_TRUE(AttendreTours([] { return UniteCours.Existe(); }, 10000));
  EXPECT_EQ(ImageLogo(), logo);
  EXPECT_EQ(Parametres().NomEtablissement.Texte(), nom);
  EXPECT_FALSE(dans(perdues) || dans(malformees) || dans(refuses)) << journal;
  horloge += 10000;
  EXPECT_TRUE(AttendreTours(
      [&] {
        return dans(perdues + "2 (code 0x80960202, connexion 999999; code 0x80960202, connexion 999998)") &&
               dans(malformees + "1 (code 0x80030001" + connexion +
                    " : taille annonc\xE9" "e de 40 octets, la trame en porte 0)") &&
               dans(refuses + "2 (code 0x80960203" + connexion + " : code inconnu de sa famille; code 0x80010001" +
                    connexion + " : param\xE8tre de 4 octets, il en faut au moins 256)");
      },
      10000))
      << journal;
  // A later burst is reported with its own count.
  PousserOrdre(poste, 999997, 0x80960202, {}, 1);
  horloge += 10000;
  EXPECT_TRUE(AttendreTours([&] { return dans(perdues + "1 (code 0x80960202, connexion 999997)"); }, 10000)) << journal;
  // A school postcode and department longer than their fields: refused and counted with the others.
  std::vector<uint8_t> cp(11, '7'), departement(31, 'D');
  cp[0] = 11;
  departement[0] = 31;
  PousserOrdre(poste, propre, CM_MODIFIER_CPETABLISSEMENT, cp);
  PousserOrdre(poste, propre, CM_MODIFIER_DEPARTEMENTETABLISSEMENT, departement);
  // A message nobody registered, from the main server: counted with the malformed requests.
  Pousser(poste, propre, 0x7F000001, {1, 2, 3});
  LibererTableCours();
  PousserOrdre(poste, propre, 0x80460202, {});
  ASSERT_TRUE(AttendreTours([] { return UniteCours.Existe(); }, 10000));
  horloge += 10000;
  EXPECT_TRUE(AttendreTours(
      [&] {
        return dans(refuses + "2 (code 0x80020003" + connexion + " : texte de 11 caract\xE8res, son champ en tient 10; " +
                    "code 0x80020006" + connexion + " : texte de 31 caract\xE8res, son champ en tient 30)") &&
               dans(malformees + "1 (code 0x7F000001" + connexion + " : message inconnu de 3 octets)");
      },
      10000))
      << journal;
  EXPECT_FALSE(UniteAbsenceProfesseur.Existe());
  EXPECT_EQ(recusParRelaye.size(), 1u);

  // Nothing a relayed post sends reaches the relay's dispatcher: an order code asked of the main
  // server, or sent under the relay's own ident, goes up (or nowhere) and changes nothing here.
  uint8_t r = 0;
  EXPECT_EQ(relaye.RequeteAuServeur(0x80960202, 0, 0, nullptr, false, &r, 1), 1);
  relaye.GetCommunicationTcp()->EnvoyerRequete({propre, 2}, 0x80960202, 0, nullptr, 0);
  relaye.GetCommunicationTcp()->EnvoyerRequete({0, 2}, 0x80960202, 0, nullptr, 0);
  std::string echo;
  EXPECT_EQ(Echo(relaye, "x", echo), 1);
  EXPECT_FALSE(UniteAbsenceProfesseur.Existe());

  // The base stream the relay sends the main server afterwards holds the new name (a base is
  // only sent in exclusive mode).
  std::vector<uint8_t> exclusif(212, 0);
  exclusif[1] = 1;
  exclusif[2] = 1;
  Pousser(poste, propre, CM_MODE_EXCLUSIF_MODIFIE, exclusif);
  Pousser(poste, propre, CM_DEMANDER_STREAM, {StreamBase});
  const std::vector<uint8_t> image(nom.begin(), nom.end());
  EXPECT_TRUE(AttendreTours(
      [&] {
        uint8_t r = 0;
        return poste.RequeteAuServeur(TServeurTest::CodeStreamContient, 0, static_cast<uint32_t>(image.size()),
                                      image.data(), false, &r, 1) == 1 &&
               r == 1;
      },
      15000));
  exclusif[2] = 0;
  Pousser(poste, propre, CM_MODE_EXCLUSIF_MODIFIE, exclusif);
  EXPECT_EQ(recusParRelaye.size(), 1u);

  relaye.Desactiver(MDA_Aucun, 0, true);
  poste.Desactiver(MDA_Aucun, 0, true);
  LibererTableCours();
  LibererTableAbsenceProfesseur();
}

// Every order pushed to the relay's own ident that it does not apply as sent is counted, with its
// reason, in the refusal lines, and changes nothing: one burst (one line) per order, the link's
// clock driven.
TEST_F(ProgrammeRelais, OrdresNonAppliquesComptesAvecLeurRaison) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8", "--user",
                                                         "MAR:martin:secret2"});
  ASSERT_TRUE(principal.Pret());
  PreparerFichiers(principal.portTcp, PortEcouteEssai());
  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; }, "127.0.0.1",
                        std::to_string(principal.portTcp));
  TControleurRelais& c = relais.Controleur;
  uint64_t horloge = 1000000;
  c.ClientRelais.GetCommunicationTcp()->HorlogeLien = [&horloge] { return horloge; };
  c.ClientRelais.GetCommunicationTcp()->pasMaintien = 20;
  SeConnecter(relais, operateur, "MOTDEPASSE8", journal);
  const int32_t propre = c.ClientRelais.GetIdentConnexion();
  ASSERT_GT(propre, 0);
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(principal.portTcp, "MAR", "martin", "secret2"));

  auto Entier = [](int32_t aValeur, size_t aTaille = 4) {
    std::vector<uint8_t> v(aTaille, 0);
    EcrireUInt32LE(v.data(), static_cast<uint32_t>(aValeur));
    return v;
  };
  auto Indice = [](size_t aTaille, size_t aPosition, uint8_t aIndice) {
    std::vector<uint8_t> v(aTaille, 0);
    v[aPosition] = aIndice;
    return v;
  };
  auto Texte = [](size_t aTaille, uint8_t aLongueur) {
    std::vector<uint8_t> v(aTaille, 'x');
    v[0] = aLongueur;
    return v;
  };
  auto Entree = [](uint8_t aSelecteur, int32_t aIndex, uint8_t aLongueurLibelle = 0) {
    std::vector<uint8_t> v(24, 0);
    v[0] = aSelecteur;
    EcrireUInt32LE(v.data() + 4, static_cast<uint32_t>(aIndex));
    v[8] = aLongueurLibelle;
    return v;
  };
  std::vector<uint8_t> libelles(TailleImageLibellesHeures, 0);
  libelles[24 * 7] = 200;
  std::vector<uint8_t> morceau(16 + 10, 'm');
  EcrireUInt32LE(morceau.data() + 8, 1000);
  // A sound piece of 10 bytes at position 0.
  std::vector<uint8_t> morceauEntier(16 + 10, 'p');
  std::fill_n(morceauEntier.begin(), 16, 0);
  EcrireUInt32LE(morceauEntier.data() + 8, 10);
  std::vector<uint8_t> courte = ConstruireRequeteServeur(CM_MODIFIER_ANNEESCOLAIRE, {propre, 2}, 0, nullptr, 0);
  courte.resize(10);
  std::vector<uint8_t> auDela = ConstruireRequeteServeur(CM_MODIFIER_ANNEESCOLAIRE, {propre, 2}, 0, nullptr, 0);
  EcrireUInt32LE(auDela.data() + 15, 13);

  const std::string refuses = "ordres refus\xE9s : 1 (code ";
  const std::string malformees = "requ\xEAtes malform\xE9" "es refus\xE9" "es : 1 (code ";
  struct Cas {
    const char* nom;
    uint32_t code;
    std::vector<uint8_t> parametre;
    uint32_t valeur;
    std::string raison;
    bool trame = false;  // parametre is the whole request, sent as it stands
  };
  const std::vector<Cas> cas = {
      {"date index", CM_MODIFIER_TABLEAUDATE, Indice(16, 8, 9), 0, "indice 9 hors de 0 \xE0 4"},
      {"grading index", CM_MODIFIER_CHOIXPARNOTATION, Indice(8, 4, 200), 0, "indice 200 hors de 0 \xE0 4"},
      {"import slot", CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT, std::vector<uint8_t>(24, 1), 3,
       "indice 3 hors de 1 \xE0 2"},
      {"first weekday", CM_MODIFIER_PREMIERJOURDELASEMAINE, Entier(8), 0, "valeur 8 hors de 1 \xE0 7"},
      {"huge places per day", CM_MODIFIER_PLACESPARJOUR, Entier(2000000000), 0, "valeur 2000000000 hors de 1 \xE0 144"},
      {"negative minutes", CM_MODIFIER_MINUTESPARPLACE, Entier(-5), 0, "valeur -5 hors de 1 \xE0 1440"},
      {"school year", CM_MODIFIER_ANNEESCOLAIRE, Texte(13, 40), 0, "texte de 40 caract\xE8res, son champ en tient 12"},
      {"town", CM_MODIFIER_VILLEETABLISSEMENT, Texte(31, 255), 0, "texte de 255 caract\xE8res, son champ en tient 30"},
      {"hour label", CM_MODIFIER_HORAIRELIBELLEHEURE, Entree(0, 2, 9), 0,
       "texte de 9 caract\xE8res, son champ en tient 5"},
      {"hour labels", CM_MODIFIER_LIBELLESHEUREDEBUT, libelles, 0, "texte de 200 caract\xE8res, son champ en tient 5"},
      {"hour selector", CM_MODIFIER_HORAIRELIBELLEHEURE, Entree(3, 0), 0, "indice 3 hors de 0 \xE0 1"},
      {"hour entry", CM_MODIFIER_VISIBLEECRANLIBELLEHEURE, Entree(1, 500), 0,
       "indice 500 hors de 0 \xE0 " +
           std::to_string(std::min<int32_t>(static_cast<int32_t>(Parametres().LibellesHeuresFin.size()) - 1,
                                            Parametres().PlacesParJour))},
      {"logo",
       CM_CHANGER_BITMAP_LOGO,
       {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0,
       "image qui n'est pas un bitmap"},
      {"document piece", CodeMorceauDocumentJoint, morceau, 4, "valeur 1000 hors de 0 \xE0 10"},
      // No document table: nothing keeps the piece, whole or empty.
      {"document piece, no document table", CodeMorceauDocumentJoint, morceauEntier, 4, "document 4 inconnu"},
      {"empty document piece, no document table", CodeMorceauDocumentJoint, {}, 5, "document 5 inconnu"},
      {"letter type", CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU, Entier(4242), 0,
       "r\xE9"
       "f\xE9rence 4242 inconnue"},
      {"family nobody handles", 0x80EE0201, Entier(1), 0, "famille d'ordres que le relais ne traite pas"},
      {"frame shorter than its head", CM_ENVOYER_REQUETE, courte, 0, "message de 10 octets, il en faut au moins 19",
       true},
      {"size past the frame", CM_MODIFIER_ANNEESCOLAIRE, auDela, 0,
       "taille annonc\xE9"
       "e de 13 octets, la trame en porte 0",
       true},
  };
  TUniteTable* lettres = UniteDeNumero(54);
  ASSERT_NE(lettres, nullptr);
  lettres->CreerTable();
  UniteDocumentJoint.LibererTable();
  const TypeParametresBase avant = Parametres();
  const int32_t premierJour = PremierJourDeLaSemaine;
  const std::vector<uint8_t> logo = ImageLogo();
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.nom);
    const size_t lDebut = journal.size();
    if (k.trame)
      Pousser(poste, propre, CM_ENVOYER_REQUETE, k.parametre);
    else
      PousserOrdre(poste, propre, k.code, k.parametre, 2, k.valeur);
    // An order behind it on the same link: once it is applied, the one before was read.
    LibererTableCours();
    PousserOrdre(poste, propre, 0x80460202, {});
    ASSERT_TRUE(AttendreTours([] { return UniteCours.Existe(); }, 10000)) << journal;
    horloge += 10000;
    char lCode[16];
    std::snprintf(lCode, sizeof lCode, "0x%08X", k.code);
    const std::string lLigne = (k.trame ? malformees : refuses) + lCode + ", connexion " + std::to_string(propre) +
                               " : " + k.raison + ")";
    EXPECT_TRUE(AttendreTours([&] { return journal.find(lLigne, lDebut) != std::string::npos; }, 10000))
        << lLigne << "\n" << journal.substr(lDebut);
  }
  lettres->LibererTable();
  EXPECT_EQ(Parametres().TableauDate, avant.TableauDate);
  EXPECT_EQ(Parametres().ChoixParNotation, avant.ChoixParNotation);
  EXPECT_EQ(PremierJourDeLaSemaine, premierJour);
  EXPECT_EQ(Parametres().PlacesParJour, avant.PlacesParJour);
  EXPECT_EQ(Parametres().MinutesParPlace, avant.MinutesParPlace);
  EXPECT_EQ(Parametres().AnneeScolaire.Texte(), avant.AnneeScolaire.Texte());
  EXPECT_EQ(Parametres().VilleEtablissement.Texte(), avant.VilleEtablissement.Texte());
  EXPECT_EQ(Parametres().LibellesHeuresDebut.size(), avant.LibellesHeuresDebut.size());
  for (size_t i = 0; i < avant.LibellesHeuresDebut.size(); ++i)
    EXPECT_EQ(Parametres().LibellesHeuresDebut[i].Libelle.Texte(), avant.LibellesHeuresDebut[i].Libelle.Texte());
  EXPECT_EQ(Parametres().LettreTypeAbsenceDeMotifInconnu, avant.LettreTypeAbsenceDeMotifInconnu);
  EXPECT_EQ(ImageLogo(), logo);
  poste.Desactiver(MDA_Aucun, 0, true);
  LibererTableCours();
}

// The upstream link shows itself after 60 s without traffic (a header-only frame of code 0), and
// not while traffic flows; the clock of the link is driven.
TEST_F(ProgrammeRelais, LienAmontMaintenuSansTrafic) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--port-tcp", "0", "--spr", "MOTDEPASSE8", "--user",
                                                         "DUP:dupont:secret1", "--user", "MAR:martin:secret2"});
  ASSERT_TRUE(principal.Pret());
  PreparerFichiers(principal.portTcp, PortEcouteEssai());
  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; }, "127.0.0.1",
                        std::to_string(principal.portTcp));
  TControleurRelais& c = relais.Controleur;
  uint64_t horloge = 1000000;
  TCommunicationTcpClient* t = c.ClientRelais.GetCommunicationTcp();
  t->HorlogeLien = [&horloge] { return horloge; };
  t->pasMaintien = 20;
  SeConnecter(relais, operateur, "MOTDEPASSE8", journal);
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(principal.portTcp, "MAR", "martin", "secret2"));
  TClientTest relaye;
  ASSERT_TRUE(relaye.Connecter(static_cast<uint16_t>(std::stoi(c.FServeur.GetPortTcpLocal())), "DUP", "dupont",
                               "secret1"))
      << journal;
  auto maintiens = [&] { return Compteur(poste, TServeurTest::CodeMaintiens); };
  auto patienter = [](int aMs) { AttendreTours([] { return false; }, aMs); };

  // Every request on the main server is announced to its logged-in connections, the relay's too:
  // each look at the count is traffic on the relay's link, at the clock's time.
  auto apresSilence = [&](uint32_t aAttendus) {
    uint32_t vus = 0;
    for (int i = 0; i < 5 && vus < aAttendus; ++i) {
      horloge += 61000;
      patienter(300);
      vus = maintiens();
    }
    return vus;
  };
  patienter(200);
  ASSERT_EQ(maintiens(), 0u);
  horloge += 59000;
  patienter(300);
  EXPECT_EQ(maintiens(), 0u);
  EXPECT_EQ(apresSilence(1), 1u);
  // A relayed post's requests every 30 s: the link is not quiet, nothing more goes.
  for (int i = 0; i < 6; ++i) {
    horloge += 30000;
    std::string reponse;
    ASSERT_EQ(Echo(relaye, "x", reponse), 1);
    patienter(100);
  }
  EXPECT_EQ(maintiens(), 1u);
  EXPECT_EQ(apresSilence(2), 2u);

  relaye.Desactiver(MDA_Aucun, 0, true);
  poste.Desactiver(MDA_Aucun, 0, true);
}

// The upstream link as the assembled program sets it up, read back before any server is chosen.
TEST_F(ProgrammeRelais, ReglagesDuLienAmont) {
  PreparerFichiers(49200, 55001);
  TRelaisFenetre relais([this](const std::string& l) { journal += l + "\n"; });
  TKoClientRelais& client = relais.Controleur.ClientRelais;
  EXPECT_EQ(client.GenreApplication(), GP_Relais);
  EXPECT_EQ(client.NomApplication(), "VESTRAL");
  EXPECT_TRUE(client.GetCommunicationTcp()->maintenirConnexion);
  EXPECT_EQ(client.GetCommunicationTcp()->intervalleMaintien, 60000);
  EXPECT_FALSE(client.ConnexionTcpAutomatique);
  EXPECT_EQ(client.GetCommunicationTcp()->adresseDistante, "127.0.0.1");
  EXPECT_EQ(client.GetCommunicationTcp()->portDistant, "49200");
  EXPECT_EQ(client.GetCommunicationUdp()->portDistant, "55001");  // from "Client.cfg"
  EXPECT_EQ(ClientLien(), &client);
  EXPECT_EQ(relais.Controleur.ReconnexionInterditeJusqua(), 0);
}

TEST(ServeurPrincipalDonne, AdresseEtPort) {
  struct Cas {
    const char* adresse;
    const char* port;
    const char* erreur;  // what the message names; empty when accepted
  };
  const Cas cas[] = {
      {"127.0.0.1", "1", ""},
      {"10.2.3.4", "65535", ""},
      {"serveur-principal.lycee.fr", "49300", ""},
      {"principal", "049300", "port"},
      {"127.0.0.1", "0", "port"},
      {"127.0.0.1", "65536", "port"},
      {"127.0.0.1", "99999", "port"},
      {"127.0.0.1", "notaport", "port"},
      {"127.0.0.1", "", "port"},
      {"127.0.0.1", "-1", "port"},
      {"256.1.1.1", "49300", "adresse"},
      {"1.2.3", "49300", "adresse"},
      {"", "49300", "adresse"},
      {"serveur_principal", "49300", "adresse"},
      {"-serveur.fr", "49300", "adresse"},
      {"serveur..fr", "49300", "adresse"},
      {"serveur;rm", "49300", "adresse"},
  };
  for (const Cas& k : cas) {
    std::string erreur;
    const bool ok = ServeurPrincipalValide(k.adresse, k.port, erreur);
    EXPECT_EQ(ok, *k.erreur == 0) << k.adresse << " " << k.port;
    if (!ok) {
      EXPECT_EQ(erreur.rfind(std::string(k.erreur) + " du serveur principal invalide", 0), 0u) << erreur;
      EXPECT_NE(erreur.find(std::string("\"") + (*k.erreur == 'p' ? k.port : k.adresse) + "\""), std::string::npos)
          << erreur;
    }
  }
}
