/*
 * Lets the operator edit the relay's two listening ports and restore the defaults. The server
 * object is the only holder of the ports: the panels show what it returns, so each edit goes to
 * the server first and the page is then redrawn from it. Tag 0 stands for UDP and the other value,
 * 1, for TCP, from the panel's click down to the setter. The edit handlers refuse to act while the
 * server is active. The free functions at the end open, close and refresh the single page held in
 * the global pointer.
 */
#include "relay/pages/EcnParametresConnexion.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include "relay/FichesRelais.h"
#include "relay/FichierParametresRelais.h"
#include "relay/fenetre/Composants.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/pages/PageRelais.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TFicheParametresConnexion, TForm)

TFicheParametresConnexion* FicheParametresConnexion = nullptr;
// True while the page is displayed; closing and refreshing from outside do nothing without it.
bool ParametresConnexionAffiche = false;
// May be empty, so it is tested before each call.
std::function<void()> SauverParametresRelaisFenetre;

namespace EcnParametresConnexion_detail {
// The panel plays the part of an input field: it shows the port and a click starts the entry. The
// handler keeps its own copy of the tag and a plain pointer to the form, which also owns the
// panel.
TKalPanel* PanneauPort(TFicheParametresConnexion* f, int x, int y, int aTag) {
  auto* p = CreerPanel(f, f->PanelParametresConnexion, alNone, x, y, 100, 24, clWhite);
  p->SetBevelOuter(bvLowered);
  p->Tag = aTag;
  p->Font().Style = fsBold;
  p->OnClick = [f, aTag](TObject*) { f->PanelSaisiePortClick(aTag); };
  return p;
}
}  // namespace EcnParametresConnexion_detail

// The page keeps a reference to the server, not a copy, so the server must outlive the page.
TFicheParametresConnexion::TFicheParametresConnexion(TComponent* AOwner, TKoServeurRelais& aServeur)
    : TForm(AOwner), Serveur(aServeur) {
  using namespace EcnParametresConnexion_detail;
  Name = "FicheParametresConnexion";
  SetVisible(false);
  SetClientWidth(800);
  SetClientHeight(440);
  Font().Name = "Arial";
  Font().Height = -12;
  PanelParametresConnexion = CreerPanel(this, this, alClient, 0, 0, 800, 440);
  PanelParametresConnexion->SetBorderWidth(8);
  PanelTitreConnections = CreerBandeTitre(this, PanelParametresConnexion,
                                          TraduireCle("EcnParametresConnexionTitreConnections"), CouleurTitreListe, 24);
  LabelMessage = CreerLabel(this, PanelParametresConnexion, 24, 44,
                            TraduireCle("EcnParametresConnexionLeRelaisDoitEtreArrete"), 13, fsBold, clMaroon);
  LabelPortDEcouteUDP = CreerLabel(this, PanelParametresConnexion, 24, 86,
                                   TraduireCle("EcnParametresConnexionPortUDPRelais"), 12, fsBold);
  PanelSaisiePortDEcouteUDP = PanneauPort(this, 230, 82, 0);
  LabelCommentaireUDP = CreerLabel(this, PanelParametresConnexion, 344, 86,
                                   TraduireCle("EcnParametresConnexionCommentaireUDPRelais"), 12, 0, clGray);
  LabelPortDEcouteTCP = CreerLabel(this, PanelParametresConnexion, 24, 126,
                                   TraduireCle("EcnParametresConnexionPortTCPRelais"), 12, fsBold);
  PanelSaisiePortDEcouteTCP = PanneauPort(this, 230, 122, 1);
  LabelCommentaireTCP = CreerLabel(this, PanelParametresConnexion, 344, 126,
                                   TraduireCle("EcnParametresConnexionCommentaireTCPRelais"), 12, 0, clGray);
  BtnDefaut = CreerBouton(this, PanelParametresConnexion, 24, 170, 240, 28,
                          TraduireCle("EcnParametresConnexionReinitialiserParametres"));
  BtnDefaut->OnClick = [this](TObject*) { BtnDefautClick(); };

  std::vector<std::string> lAdresses;
  // Only IPv4 addresses are kept, loopback included. They are read once, here, so an address
  // gained later appears only when the page is built again.
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol) lAdresses.push_back(a.toString().toStdString());
  // The singular title serves for one address and also for none.
  LabelAdresseIP = CreerLabel(
      this, PanelParametresConnexion, 24, 230,
      TraduireCle(lAdresses.size() < 2 ? "EcnParametresConnexionAdresseIp" : "EcnParametresConnexionAdressesIp"), 12,
      fsBold);
  std::string lTexte;
  // The line break goes before each address except the first, so the text has no blank line at
  // either end.
  for (const auto& a : lAdresses) lTexte += (lTexte.empty() ? "" : "\n") + a;
  ListAdressesIp = CreerLabel(this, PanelParametresConnexion, LabelAdresseIP->Left() + LabelAdresseIP->Width() + 4, 230,
                              lTexte, 12, 0, clNavy);
  // Each address takes 16 pixels, so the port line moves down with the list: three addresses put
  // it at 252 + 48 = 300.
  LabelPortTCP = CreerLabel(this, PanelParametresConnexion, 24, 252 + 16 * static_cast<int>(lAdresses.size()),
                            TraduireCle("EcnParametresConnexionValeurPortTCP") + " :", 12, fsBold);
  // Created empty; the refresh at the end of the constructor fills it.
  LabelValeurPortTCP = CreerLabel(this, PanelParametresConnexion, LabelAdresseIP->Left() + LabelAdresseIP->Width() + 4,
                                  LabelPortTCP->Top(), "", 12, 0, clNavy);
  // The clients to contact live in "Relais.cfg"; their group is never shown.
  ListClientsAContacter = new TKalStringList(this);
  ListClientsAContacter->SetParent(this);
  ListClientsAContacter->SupprimerColonnes();
  ListClientsAContacter->AjouterColonne("Machine", 150, nullptr, nullptr, nullptr, nullptr, "Machine");
  ListClientsAContacter->AjouterColonne("Port TCP", 60, nullptr, nullptr, nullptr, nullptr, "Port TCP");
  ListClientsAContacter->AjouterColonne("Libell\xE9", 150, nullptr, nullptr, nullptr, nullptr, "Libell\xE9");
  ListClientsAContacter->AjouterColonne("Etat", 120, nullptr, nullptr, nullptr, nullptr, "Etat");
  ListClientsAContacter->SetVisible(false);
  // Must stay last: it writes to the panels, the label and the button created above.
  ActualiserParametresConnexion();
}

// Reads everything back from the server, so a refused entry gives way to the port really in use.
// It also greys the inputs when the server is active.
void TFicheParametresConnexion::ActualiserParametresConnexion() {
  const bool lInactif = !Serveur.GetActif();
  PanelSaisiePortDEcouteUDP->SetCaption(Serveur.GetPortUdpLocal());
  PanelSaisiePortDEcouteTCP->SetCaption(Serveur.GetPortTcpLocal());
  for (auto* p : {PanelSaisiePortDEcouteUDP, PanelSaisiePortDEcouteTCP}) {
    p->SetEnabled(lInactif);
    p->SetColor(lInactif ? clWhite : clSilver);
  }
  LabelValeurPortTCP->SetCaption(Serveur.GetPortTcpLocal());
  BtnDefaut->SetEnabled(lInactif);
}

// Returns true only when the port was accepted and stored. An active server refuses at once,
// without even checking the text.
bool TFicheParametresConnexion::ChangerPort(int aTag, const std::string& aTexte) {
  if (Serveur.GetActif()) return false;
  // The check works on this copy, and the copy is what gets stored, not the caller's text.
  std::string lTexte = aTexte;
  bool ok = AccepterPortSaisi(lTexte, aTag);
  if (ok) {
    if (aTag == 0)
      Serveur.SetPortUdpLocal(lTexte);
    else
      Serveur.SetPortTcpLocal(lTexte);
  }
  // Runs after a refusal too, which puts the current port back on display.
  ActualiserParametresConnexion();
  return ok;
}

// Same path as ChangerPort, but the text comes from an entry opened over the clicked panel and
// starting from the current port. Nothing is stored unless SaisirPort returns true.
void TFicheParametresConnexion::PanelSaisiePortClick(int aTag) {
  if (Serveur.GetActif()) return;
  TKalPanel* p = aTag == 0 ? PanelSaisiePortDEcouteUDP : PanelSaisiePortDEcouteTCP;
  std::string lTexte = aTag == 0 ? Serveur.GetPortUdpLocal() : Serveur.GetPortTcpLocal();
  if (SaisirPort(lTexte, aTag, p, p->GetClientRect())) {
    if (aTag == 0)
      Serveur.SetPortUdpLocal(lTexte);
    else
      Serveur.SetPortTcpLocal(lTexte);
  }
  ActualiserParametresConnexion();
}

// Resets more than the ports: the server's options return to 0 as well. The change stays in the
// server object until the page is closed and the save runs.
void TFicheParametresConnexion::BtnDefautClick() {
  if (Serveur.GetActif()) return;
  Serveur.SetPortUdpLocal(PortUdpRelaisParDefaut);
  Serveur.SetPortTcpLocal(PortTcpRelaisParDefaut);
  Serveur.Options = 0;
  ActualiserParametresConnexion();
}

void AfficherParametresConnexion(TWinControl* aHote, TKoServeurRelais& aServeur) {
  // Must come first: the global pointer is null until a page has been created, and the next
  // statement uses it.
  OuvrirPageRelais(FicheParametresConnexion, ParametresConnexionAffiche,
                   &TFicheParametresConnexion::PanelParametresConnexion, aHote, aServeur);
  // One row for the header plus one per client: three clients give 4 rows, and no TCP object gives
  // 1.
  FicheParametresConnexion->ListClientsAContacter->SetRowCount(
      1 + static_cast<int>(
              aServeur.GetCommunicationTcp() ? aServeur.GetCommunicationTcp()->TableClientsAContacter().size() : 0));
}

void FermerParametresConnexion() {
  // Without a displayed page there is nothing to close, and nothing is saved either.
  if (!ParametresConnexionAffiche || !FicheParametresConnexion) return;
  // Saves before the page is closed, from the values already held by the server.
  if (SauverParametresRelaisFenetre) SauverParametresRelaisFenetre();
  FermerPageRelais(FicheParametresConnexion, ParametresConnexionAffiche,
                   &TFicheParametresConnexion::PanelParametresConnexion);
}

// Can be called at any time, for instance when the server starts or stops; with no page displayed
// it does nothing.
void ActualiserParametresConnexion() {
  if (ParametresConnexionAffiche && FicheParametresConnexion) FicheParametresConnexion->ActualiserParametresConnexion();
}
