/*
 * Runs the relay's connection screen: the user picks a server discovered over UDP, one from the
 * typed list, or one of two outside establishments, and its address and port go to the controller
 * before state 2 is requested. Discovered servers are read from the UDP link at each paint, while
 * typed ones live in the client configuration table, which is saved after each change to them.
 * ActualiserListes brings row counts and buttons back in line when either source changes.
 */
#include "relay/fenetre/EcnClient.h"

#include <netdb.h>
#include <unistd.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <cctype>

#include "core/Registre.h"
#include "link/ConnexionLien.h"
#include "link/VclCommUdp.h"
#include "link/VclProtocole.h"
#include "link/VersionProduit.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "relay/fenetre/Composants.h"
#include "relay/fenetre/EcnAPropos.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "ui/Raccourcis.h"
#include "ui/Saisies.h"
#include "ui/VclCouleurs.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TEcranClient, TForm)

int VerifierPort(const std::string& aTexte, const char* aProtocole, int aNumeroProtocole, int& aPort) {
  // Returns 1 when the text is neither a number nor a known service, 2 for a port outside 1 to
  // 65535, 3 for 1 to 49151 and 0 for 49152 to 65535. aPort is not written when the result is 1. A
  // minus sign counts only in front of something, so "-5" is a number giving 2, while "-" is
  // looked up as a service name.
  bool lNombre = !aTexte.empty();
  for (std::size_t i = 0; i < aTexte.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(aTexte[i])) || (i == 0 && aTexte[i] == '-' && aTexte.size() > 1)))
      lNombre = false;
  if (lNombre) {
    try {
      const long long v = std::stoll(aTexte);
      // The clamp keeps the narrowing to int within range, and both limits are outside the ports,
      // so the result is still 2. Digits too long for stoll throw and end on 1000000 as well,
      // whatever the sign.
      aPort = v > 1000000 ? 1000000 : (v < -1000000 ? -1000000 : static_cast<int>(v));
    } catch (...) {
      aPort = 1000000;
    }
  } else {
    servent lEntree{};
    servent* lResultat = nullptr;
    // The entry's strings are stored in this buffer, so the result may only be used while it is in
    // scope.
    char lTampon[1024];
    ::getservbyname_r(aTexte.c_str(), aProtocole, &lEntree, lTampon, sizeof lTampon, &lResultat);
    if (!lResultat && aNumeroProtocole != 0)
      ::getservbyname_r(aTexte.c_str(), std::to_string(aNumeroProtocole).c_str(), &lEntree, lTampon, sizeof lTampon,
                        &lResultat);
    if (!lResultat) return 1;
    // s_port is in network byte order: port 80 reads as 0x5000 on a little-endian machine until
    // ntohs swaps it.
    aPort = ntohs(static_cast<uint16_t>(lResultat->s_port));
  }
  if (aPort >= 1 && aPort <= 49151) return 3;
  if (aPort >= 49152 && aPort <= 65535) return 0;
  return 2;
}

// Only a port out of range refuses the entry. An unknown service or a port up to 49151 brings a
// message and is still accepted: "8080" gives 3, a notice and true, while "70000" gives 2 and
// false. aTexte receives the text without blanks on acceptance and is left alone on refusal.
bool AccepterPortSaisi(std::string& aTexte, int aProtocole) {
  const std::string lTexte = SansBlancs(aTexte);
  int lPort = 0;
  // 0 stands for UDP and any other value for TCP; 17 and 6 are their IP protocol numbers.
  const int r = aProtocole == 0 ? VerifierPort(lTexte, "udp", 17, lPort) : VerifierPort(lTexte, "tcp", 6, lPort);
  switch (r) {
    case 1:
      MessageKal(true, Format(TraduireCle("VclSaisiePortFormatServiceNonTrouve"), {lTexte}), "", gmkInformation,
                 bmkFermer);
      break;
    case 2:
      MessageKal(true, Format(TraduireCle("VclSaisiePortFormatPortInvalide"), {lPort}), "", gmkInformation, bmkFermer);
      return false;
    case 3:
      MessageKal(true, Format(TraduireCle("VclSaisiePortFormatPortReserve"), {lPort}), "", gmkInformation, bmkFermer);
      break;
    default:
      break;
  }
  aTexte = lTexte;
  return true;
}

bool SaisirPort(std::string& aTexte, int aProtocole, TWinControl* aControle, TRect aRect) {
  // The entry works on a copy, so a cancelled or refused port leaves the caller's text as it was.
  std::string lTexte = aTexte;
  TypeToucheDeValidation lTouche = tvAucune;
  if (!SaisirDansRectangle(aControle, 0, aRect, true, 30, true, false, nullptr, lTouche, lTexte)) return false;
  if (!AccepterPortSaisi(lTexte, aProtocole)) return false;
  aTexte = lTexte;
  return true;
}

namespace EcnClient_detail {
void DessinTitre(TKalCustomList* l, const TRect& r, const std::string& t) {
  TCanvas& c = l->Canvas();
  c.Font.Style = fsBold;
  DessinerTexteCellule(c, r, 4, 0, t, DT_LEFT | DT_VCENTER);
}
// A selected row is drawn on the dark selection colour: its text goes white.
void DessinTexte(TKalCustomList* l, const TRect& r, const std::string& t, uint8_t aStyle = 0,
                 TColor aCouleur = clBlack, TListKalDrawState aEtat = 0) {
  TCanvas& c = l->Canvas();
  c.Font.Style = aStyle;
  // Only the default black is swapped; a caller that passes another colour keeps it on a selected
  // row too.
  c.Font.Color = (aEtat & gdSelected) && aCouleur == clBlack ? clWhite : aCouleur;
  DessinerTexteCellule(c, r, 4, 0, t, DT_LEFT | DT_VCENTER);
}
// Takes the first IPv4 address in the order Qt lists them, loopback excluded. It only feeds the
// caption that tells the user this machine's address.
std::string PremiereAdresseLocale() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString().toStdString();
  return "127.0.0.1";
}
TKalStringList* NouvelleListe(TEcranClient* f, TWinControl* aParent, int x, int y, int w, int h) {
  auto* l = new TKalStringList(f);
  l->SetParent(aParent);
  l->SetBounds(x, y, w, h);
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  l->Font().Height = -12;
  l->SetFixedCols(0);
  l->SetDefaultRowHeight(20);
  l->SetScrollBars(ssVertical);
  l->SetKalOptions(0);
  l->SetColor(clWhite);
  return l;
}
}  // namespace EcnClient_detail

// Controls are first placed in form coordinates, then the establishment ones are moved into their
// tab. The final calls fill fields and lists, so they come after every control they touch has been
// created.
TEcranClient::TEcranClient(TComponent* AOwner, TControleurRelais& aControleur, TFichierClientCfg& aClientCfg)
    : TForm(AOwner), Controleur(aControleur), ClientCfg(aClientCfg) {
  using namespace EcnClient_detail;
  PreparerDialogue(*this, "EcranClient", 770, bsfSingle, biSystemMenu | biMinimize);
  SetClientHeight(620);
  SetColor(clBtnFace);

  PanelTitre = CreerPanel(this, this, alTop, 0, 0, 770, 60, CouleurBandeRelais);
  LabelTitreVESTRAL =
      CreerLabel(this, PanelTitre, 16, 8, TraduireCle("EcnClientTitreVestralRelais"), 24, fsBold, clWhite);
  LabelTitreConnexion =
      CreerLabel(this, PanelTitre, 18, 42, TraduireCle("EcnClientConnectionAHP"), 14, fsItalic, clWhite);

  PanelTitreConnections = CreerPanel(this, this, alNone, 16, 84, 738, 26, CouleurTitreListe);
  PanelTitreConnections->SetAlignment(taLeftJustify);
  PanelTitreConnections->Font().Color = clWhite;
  PanelTitreConnections->Font().Style = fsBold;
  PanelTitreConnections->SetCaption("  " + TraduireCle("EcnClientListeServeursEnService"));
  LabelPortUdp = CreerLabel(this, PanelTitreConnections, 420, 6, "Port UDP :", 12, fsBold, clWhite);
  PanelSaisiePortDEnvoiUDP = CreerPanel(this, PanelTitreConnections, alNone, 490, 3, 80, 20, clWhite);
  PanelSaisiePortDEnvoiUDP->SetBevelOuter(bvLowered);
  BtnDefaut = CreerBouton(this, PanelTitreConnections, 580, 2, 154, 22, TraduireCle("EcnClientReinitialiserPortUDP"));

  ListeConnections = NouvelleListe(this, this, 16, 110, 738, 130);
  ListeConnections->SupprimerColonnes();
  const std::pair<const char*, int> colonnes[] = {
      {"EcnClientPoste", 162}, {"EcnClientNomBase", 425}, {"EcnClientVersion", 150}};
  // Each drawing closure copies k to know its column; a reference would see the value left after
  // the loop.
  int k = 0;
  for (const auto& [cle, largeur] : colonnes) {
    const std::string titre = TraduireCle(cle);
    ListeConnections->AjouterColonne(
        cle, largeur, [titre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) { DessinTitre(l, r, titre); },
        nullptr,
        [this, k](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState aEtat) {
          auto* u = Controleur.ClientRelais.GetCommunicationUdp();
          if (!u) return;
          // Turns the row into a rank among the servers present: with one title row, row 3 gives
          // 2, so two entries are passed over before the third is drawn. No copy of the list is
          // kept, so a row whose server has gone draws nothing.
          int i = aRow - l->FixedRows();
          for (const auto& [id, s] : u->ServeursPresents()) {
            if (i-- != 0) continue;
            // Until hostRecu is set only the address is shown, with a placeholder as the name; the
            // version column stays blank.
            if (!s->hostRecu) {
              if (k == 0)
                DessinTexte(l, r, TexteAdresse(s->adresseDistante), fsItalic, clBlack, aEtat);
              else if (k == 1)
                DessinTexte(l, r, "Serveur ind\xE9termin\xE9 ...", fsItalic, clBlack, aEtat);
            } else if (k == 0) {
              DessinTexte(l, r, Format("%s : %d", {s->nomMachine.Texte(), static_cast<int>(s->portTcp)}), 0, clBlack,
                          aEtat);
            } else if (k == 1) {
              DessinTexte(l, r, s->nomServeur.Texte(), 0, clBlack, aEtat);
            } else {
              DessinTexte(l, r,
                          "Version " + std::to_string(s->versionServeur.majeure) + "." +
                              std::to_string(s->versionServeur.mineure) + "." +
                              std::to_string(s->versionServeur.release),
                          0, clBlack, aEtat);
            }
            return;
          }
        },
        nullptr, titre);
    ++k;
  }

  PanelTitreConnexionDirecte = CreerPanel(this, this, alNone, 16, 252, 547, 26, CouleurTitreListe);
  PanelTitreConnexionDirecte->SetAlignment(taLeftJustify);
  PanelTitreConnexionDirecte->Font().Color = clWhite;
  PanelTitreConnexionDirecte->Font().Style = fsBold;
  PanelTitreConnexionDirecte->SetCaption("  " + TraduireCle("EcnClientListeAdressesIPServeurs"));
  PanelListeDirecte = CreerPanel(this, this, alNone, 16, 278, 547, 124);
  ListeConnexionsDirectes = NouvelleListe(this, PanelListeDirecte, 0, 0, 547, 124);
  ListeConnexionsDirectes->SetAlign(alClient);
  // Row 0 holds the titles and row 1 the entry of a new server, so server rank 0 is on row 2.
  ListeConnexionsDirectes->SetFixedRows(2);
  ListeConnexionsDirectes->SetKalOptions(AvecCreation | AvecSuppression | AvecModification);
  // A double click on a server's cell edits that cell in place (the column's edit procedure).
  ListeConnexionsDirectes->SurRequeteModification = [](TObject*, TListCoord c) { return c.Y >= 2; };
  ListeConnexionsDirectes->SurSuppression = [this](TObject*) {
    // Selected lines count from 1 below the fixed rows and ranks from 0, hence the - 1.
    if (ListeConnexionsDirectes->GetNombreSelectionnes() > 0)
      SupprimerServeurDirect(ListeConnexionsDirectes->GetLigneSelectionnee(1) - 1);
  };
  const std::pair<const char*, int> colonnes2[] = {
      {"EcnClientAdresseIPOuDomaine", 140}, {"EcnClientPortTCP", 97}, {"EcnClientDesignationServeur", 290}};
  k = 0;
  for (const auto& [cle, largeur] : colonnes2) {
    const std::string titre = TraduireCle(cle);
    // The entry row: what is typed so far (address, port), the ghost text in the description.
    auto lLigneSaisie = [this, titre, k](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState) {
      if (aRow == 0)
        DessinTitre(l, r, titre);
      else if (k < 2 && !entreeAdresse_.empty())
        DessinTexte(l, r, k == 0 ? entreeAdresse_ : entreePort_);
      else if (k == 2)
        DessinTexte(l, r, "Saisie d'un nouveau serveur VESTRAL", fsBold, clNavy);
    };
    ListeConnexionsDirectes->AjouterColonne(
        cle, largeur, lLigneSaisie, lLigneSaisie,
        [this, k](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState aEtat) {
          ServeurClient s{};
          if (!ServeurDirect(aRow - l->FixedRows(), s)) return;
          DessinTexte(l, r, k == 0 ? s.Adresse.Texte() : k == 1 ? s.Port.Texte() : s.Description.Texte(), 0, clBlack,
                      aEtat);
        },
        [this](TKalCustomList*, int aCol, int aRow, TypeToucheDeValidation& aTouche, bool& aContinuer) {
          // Editing an existing server leaves this false; only the entry row may set it back to
          // true.
          aContinuer = false;
          if (aRow == 1) {
            SaisirEntreeNouveauServeur(aCol, aTouche, aContinuer);
            return;
          }
          ServeurClient s{};
          const int lRang = aRow - 2;
          if (aCol < 0 || aCol > 2 || !ServeurDirect(lRang, s)) return;
          std::string lTexte = aCol == 0 ? s.Adresse.Texte() : aCol == 1 ? s.Port.Texte() : s.Description.Texte();
          if (!SaisirDansCellule(ListeConnexionsDirectes, 0, aCol, aRow, aCol == 0 ? 61 : aCol == 1 ? 30 : 50, true,
                                 aCol != 2, nullptr, aTouche, lTexte))
            return;
          // Checked before anything is written, so a refused port leaves the stored record
          // unchanged. The 1 selects the TCP services.
          if (aCol == 1 && !AccepterPortSaisi(lTexte, 1)) return;
          ModifierServeurDirect(lRang, aCol, lTexte);
        },
        titre);
    ++k;
  }
  // The hint under the direct list: the column beside it is too narrow for its lines.
  LabelConnexionDirecte1 =
      CreerLabel(this, this, 16, 408, TraduireCle("EcnNetClientLabelConnexionDirecte1"), 11, 0, clNavy);
  LabelConnexionDirecte2 =
      CreerLabel(this, this, 16, 424, TraduireCle("EcnNetClientLabelConnexionDirecte2"), 11, 0, clNavy);
  LabelConnexionDirecte3 =
      CreerLabel(this, this, 16, 440, TraduireCle("EcnNetClientLabelConnexionDirecte3"), 11, 0, clNavy);

  PanelMode = CreerPanel(this, this, alNone, 16, 464, 738, 92);
  PanelMode->SetBevelOuter(bvLowered);
  RBConnexionParClient = new TRadioButton(this);
  RBConnexionParClient->SetParent(PanelMode);
  RBConnexionParClient->SetBounds(12, 10, 420, 20);
  RBConnexionParClient->SetCaption(TraduireCle("EcnClientConnexionParClient"));
  RBConnexionParServeur = new TRadioButton(this);
  RBConnexionParServeur->SetParent(PanelMode);
  RBConnexionParServeur->SetBounds(12, 38, 420, 20);
  RBConnexionParServeur->SetCaption(TraduireCle("EcnClientConnexionParServeur"));
  EditPortTcpEcouteClient = new TEdit(this);
  EditPortTcpEcouteClient->SetParent(PanelMode);
  EditPortTcpEcouteClient->SetBounds(440, 36, 90, 22);
  LabelAdresseIpMachine = CreerLabel(this, PanelMode, 32, 66, "", 11, 0, clGray);
  LabelPortTcpEcoute = nullptr;

  BtnConnection = CreerBouton(this, this, 584, 574, 170, 30, TraduireCle("EcnClientConnection"));
  BtnConnection->Default = true;
  // The literal is split because a hexadecimal escape takes every hex digit that follows: joined,
  // the "e" would be read as part of \xE9.
  BtnCreerRaccourci = CreerBouton(this, this, 404, 574, 170, 30, "Cr\xE9" "er un raccourci");
  BtnCreerRaccourci->OnClick = [this](TObject*) { BtnCreerRaccourciClick(); };

  // The two ways in: from the establishment (the lists above, moved into their tab) or from outside.
  OngletConnexion = new TPageControl(this);
  OngletConnexion->SetParent(this);
  OngletConnexion->SetBounds(4, 62, 762, 556);
  OngletConnexion->SetParentFont(false);
  OngletConnexion->Font().Name = "Arial";
  OngletConnexion->Font().Height = -12;
  OngletConnexion->Font().Color = clBlack;
  TabConnexionEtablissement = OngletConnexion->AjouterPage(TraduireCle("EcnNetClientConnexionDepuisEtablissement"));
  TabConnexionHorsEtablissement = OngletConnexion->AjouterPage(TraduireCle("EcnNetClientConnexionHorsEtablissement"));
  for (TControl* c : std::initializer_list<TControl*>{PanelTitreConnections, ListeConnections, PanelTitreConnexionDirecte,
                                                      PanelListeDirecte, LabelConnexionDirecte1, LabelConnexionDirecte2,
                                                      LabelConnexionDirecte3, PanelMode, BtnConnection,
                                                      BtnCreerRaccourci}) {
    c->SetParent(TabConnexionEtablissement);
    // Converts form coordinates into page coordinates: the title panel at (16, 84) lands at (4, 4)
    // in the tab. A control added to this list must therefore be placed in form coordinates first.
    c->SetBounds(c->Left() - 12, c->Top() - 80, c->Width(), c->Height());
  }
  LabelCommentaire1 = CreerLabel(this, TabConnexionHorsEtablissement, 16, 16, "", 12, fsBold, clNavy);
  // Index e runs from 0 while establishments are numbered 1 and 2, hence the e + 1 below. The
  // frames are 190 pixels apart, with tops at 56 and 246.
  for (int e = 0; e < 2; ++e) {
    const int y = 56 + e * 190;
    auto* cadre = CreerPanel(this, TabConnexionHorsEtablissement, alNone, 16, y, 722, 170);
    cadre->SetBevelOuter(bvLowered);
    CreerBandeTitre(this, cadre,
                    TraduireCle(e == 0 ? "EcnClientPremierEtablissement" : "EcnClientDeuxiemeEtablissement"),
                    CouleurTitreListe, 24);
    auto champ = [&](int aLigne, const char* aCle, int aLargeur) {
      CreerLabel(this, cadre, 16, 40 + aLigne * 34, TraduireCle(aCle), 12);
      auto* ed = new TEdit(this);
      ed->SetParent(cadre);
      ed->SetBounds(150, 36 + aLigne * 34, aLargeur, 24);
      ed->SetParentFont(false);
      ed->Font().Name = "Arial";
      ed->Font().Height = -12;
      ed->SetColor(clWhite);
      ed->Tag = e + 1;
      // Leaving one field saves both establishments, not just the one edited.
      ed->OnExit = [this](TObject*) { EnregistrerEtablissements(); };
      return ed;
    };
    EditAdresseIP[e] = champ(0, "EcnClientAdresseIP", 300);
    EditPortTCP[e] = champ(1, "EcnClientPortTCP", 100);
    EditDescription[e] = champ(2, "EcnClientDescription", 400);
    // These limits match the cuts made in EnregistrerEtablissements, so what is typed is stored
    // whole.
    EditAdresseIP[e]->MaxLength = 60;
    EditPortTCP[e]->MaxLength = 32;
    EditDescription[e]->MaxLength = 50;
    // Entering an empty port field proposes 49300 and stores it at once, even if the user then
    // types nothing.
    EditPortTCP[e]->OnEnter = [this, e](TObject*) {
      if (EditPortTCP[e]->Text().empty()) EditPortTCP[e]->SetText("49300");
      EnregistrerEtablissements();
    };
    ButtonConnecter[e] = CreerBouton(this, cadre, 560, 126, 150, 30, TraduireCle("EcnClientSeConnecter"));
    ButtonConnecter[e]->Tag = e + 1;
    ButtonConnecter[e]->OnClick = [this, e](TObject*) { ButtonConnecterClick(e + 1); };
  }
  // The last tab used is restored before OnChange is attached, so restoring it does not write the
  // setting back.
  OngletConnexion->SetActivePageIndex(LireValeurClient("Connexion Ext\xE9rieure") == "1" ? 1 : 0);
  OngletConnexion->OnChange = [this](TObject*) { OngletConnexionChange(); };

  BtnConnection->OnClick = [this](TObject*) { BtnConnectionClick(); };
  // The parameters are reset first and the port is then read back from them, so that
  // ChangerPortUdp shows, applies and saves the default.
  BtnDefaut->OnClick = [this](TObject*) {
    ClientCfg.Parametres.ParametresParDefaut();
    ChangerPortUdp(ClientCfg.Parametres.PortUdpServeur);
  };
  PanelSaisiePortDEnvoiUDP->OnClick = [this](TObject*) {
    std::string lPort = ClientCfg.Parametres.PortUdpServeur;
    if (SaisirPort(lPort, 0, PanelSaisiePortDEnvoiUDP, PanelSaisiePortDEnvoiUDP->GetClientRect()))
      ChangerPortUdp(lPort);
  };
  RBConnexionParClient->OnClick = [this](TObject*) { RBConnexionParClientClick(); };
  RBConnexionParServeur->OnClick = [this](TObject*) { RBConnexionParServeurClick(); };
  EditPortTcpEcouteClient->OnExit = [this](TObject*) {
    std::string lTexte = SansBlancs(EditPortTcpEcouteClient->Text());
    // Stops here when the port is unchanged; otherwise merely leaving the field would restart the
    // TCP link.
    if (lTexte == Controleur.ClientRelais.GetPortTcpLocal()) return;
    Controleur.ClientRelais.SetPortTcpLocal(lTexte);
    ClientCfg.Parametres.PortTcpLocal = lTexte;
    Controleur.ClientRelais.Desactiver(MDA_Silencieux, CommunicationTcp, false);
    // Decides whether to listen again on the new port: an empty text or 0 leaves the link stopped.
    // A service name makes stoi throw, so v stays at -1 and the link is activated.
    int v = -1;
    try {
      v = std::stoi(lTexte);
    } catch (...) {
    }
    if (!lTexte.empty() && v != 0) Controleur.ClientRelais.Activer(CommunicationTcp);
  };
  ListeConnections->SurSelection = [this](TObject*) { ListeConnectionsSurSelection(ListeConnections); };
  ListeConnexionsDirectes->SurSelection = [this](TObject*) { ListeConnectionsSurSelection(ListeConnexionsDirectes); };
  MenuClient = new TMainMenu(this);
  MenuClient->Name = "MenuClient";
  MenuFichier = AjouterElementMenu(MenuClient->Items(), "Fichier1", "&Fichier");
  CmdActiverClient = AjouterElementMenu(MenuFichier, "CmdActiverClient", "Activer");
  SeparateurActiverClient = AjouterElementMenu(MenuFichier, "N1", "-");
  CmdActiverClient->SetVisible(false);
  SeparateurActiverClient->SetVisible(false);
  CmdConnexion = AjouterElementMenu(MenuFichier, "CmdConnexion", TraduireCle("EcnClientConnection"),
                                    [this](TObject*) { BtnConnectionClick(); });
  CmdModifierLesParametresDeConnexion =
      AjouterElementMenu(MenuFichier, "CmdModifierLesParametresDeConnexion", "Param\xE8tres de connexion");
  CmdModifierLesParametresDeConnexion->SetVisible(false);
  AjouterElementMenu(MenuFichier, "N2", "-");
  CmdQuitter = AjouterElementMenu(MenuFichier, "CmdQuitter", "&Quitter", [this](TObject*) { Close(); });
  MenuAide = AjouterElementMenu(MenuClient->Items(), "MenuAide", "&?");
  CmdAPropos = AjouterElementMenu(MenuAide, "CmdAPropos", TraduireCle("EcnAproposVestralRelais") + "...",
                                  [](TObject*) { AfficherAPropos(4); });
  // No password here: the relay is not connected yet.
  CmdAfficherSuiviConnections = AjouterElementMenu(MenuAide, "CmdAfficherSuiviConnections",
                                                   "Afficher le suivi des connexions...",
                                                   [](TObject*) { AfficherTraceProtocole(); });
  SetMenu(MenuClient);

  // The discovered list can change at any moment, so its row count is refreshed from this event
  // and not only on user actions.
  Controleur.ClientRelais.SurChangementServeursPresents = [this] { ActualiserListes(); };
  OnClose = [this](TObject*, TCloseAction& aAction) {
    // An open cell entry is cancelled and the screen stays; else closing the choice screen ends the relay.
    if (DemanderFinSaisie(true)) {
      aAction = caNone;
      return;
    }
    // The form is only hidden, not freed, while the application winds down.
    aAction = caHide;
    Application().Terminate();
  };
  // Discovery runs only while the choice screen shows.
  OnHide = [this](TObject*) { Controleur.ClientRelais.Desactiver(MDA_Silencieux, CommunicationUdp, false); };
  OnShow = [this](TObject*) {
    // Each showing starts with nothing selected, which keeps the connection button disabled until
    // a server is picked.
    ListeConnections->ViderSelection();
    ListeConnexionsDirectes->ViderSelection();
    // The mode comes from the client link, which may have changed since the constructor checked
    // the first button.
    if (Controleur.ClientRelais.GetModeConnexionTcp() == 1)
      RBConnexionParServeur->SetChecked(true);
    else
      RBConnexionParClient->SetChecked(true);
    LabelAdresseIpMachine->SetCaption(Format("(Adresse IP de ce poste : %s)", {PremiereAdresseLocale()}));
    ActualiserListes();
  };

  SetCaption(TraduireCle("EcnClientVestralRelaisVersion") + " " + VersionProduitTexte);
  RBConnexionParClient->SetChecked(true);
  AfficherPortUdp();
  ChargerEtablissements();
  ActualiserListes();
}

// A successful search leaves the establishment's record in the table's buffer, from which the
// three texts are copied. With no table or no record the fields are emptied, so older text never
// stays on screen.
void TEcranClient::ChargerEtablissements() {
  LabelCommentaire1->SetCaption(TraduireCle("EcnClientCommentaire"));
  for (int e = 0; e < 2; ++e) {
    std::string a, p, d;
    if (ClientCfg.TableServeursClient && ClientCfg.ChercherEtablissement(e + 1)) {
      a = ClientCfg.TableServeursClient->Adresse.Texte();
      p = ClientCfg.TableServeursClient->Port.Texte();
      d = ClientCfg.TableServeursClient->Description.Texte();
    }
    for (TEdit* ed : {EditAdresseIP[e], EditPortTCP[e], EditDescription[e]}) ed->SetEnabled(true);
    EditAdresseIP[e]->SetText(a);
    EditPortTCP[e]->SetText(p);
    EditDescription[e]->SetText(d);
  }
}

// Rebuilds both records from the six fields, whichever one changed, creating the table on first
// use. The cuts to 60, 32 and 50 characters also cover texts set by code.
void TEcranClient::EnregistrerEtablissements() {
  if (!ClientCfg.TableServeursClient) ClientCfg.CreerTableServeursClient();
  for (int e = 0; e < 2; ++e) {
    ServeurClient s{};
    // Genre 1 keeps these records out of the direct list, which counts and shows Genre 0 only.
    s.Genre = 1;
    s.NumeroEtablissement = e + 1;
    s.Adresse = EditAdresseIP[e]->Text().substr(0, 60);
    s.Port = EditPortTCP[e]->Text().substr(0, 32);
    s.Description = EditDescription[e]->Text().substr(0, 50);
    ClientCfg.EnregistrerEtablissement(e + 1, s);
  }
  ClientCfg.SauverClientCfg();
}

// The fields are stored first, so a connection uses what was just typed and the next run finds it
// again. Address and port must be in the controller before DefinirEtat(2) starts the next step. A
// number other than 1 or 2 does nothing.
void TEcranClient::ButtonConnecterClick(int aEtablissement) {
  if (aEtablissement < 1 || aEtablissement > 2) return;
  EnregistrerEtablissements();
  Controleur.AdresseServeur = EditAdresseIP[aEtablissement - 1]->Text();
  Controleur.PortServeur = EditPortTCP[aEtablissement - 1]->Text();
  Controleur.DefinirEtat(2);
}

void TEcranClient::OngletConnexionChange() {
  EcrireValeurClient("Connexion Ext\xE9rieure", std::to_string(OngletConnexion->ActivePageIndex()));
}

void TEcranClient::AfficherPortUdp() { PanelSaisiePortDEnvoiUDP->SetCaption(ClientCfg.Parametres.PortUdpServeur); }

// Counts by walking index 1, which moves the table's current record: a caller must not rely on its
// position afterwards.
int TEcranClient::NombreServeursDirects() const {
  ServeurClient* t = ClientCfg.TableServeursClient;
  if (!t) return 0;
  int n = 0;
  for (bool ok = XiPremier(t, 1); ok; ok = XiSuivant(t, 1))
    if (t->Genre == 0) ++n;
  return n;
}

// aRang counts the Genre 0 records from 0 in index 1 order: with genres 1, 0, 1, 0, rank 1 is the
// fourth record. The record is copied out because the buffer changes at the next move. aServeur is
// not touched when the result is false.
bool TEcranClient::ServeurDirect(int aRang, ServeurClient& aServeur) const {
  ServeurClient* t = ClientCfg.TableServeursClient;
  if (!t || aRang < 0) return false;
  int n = 0;
  for (bool ok = XiPremier(t, 1); ok; ok = XiSuivant(t, 1)) {
    if (t->Genre != 0) continue;
    if (n++ == aRang) {
      aServeur = *t;
      return true;
    }
  }
  return false;
}

bool TEcranClient::AjouterServeurDirect(const std::string& aAdresse, const std::string& aPort,
                                        const std::string& aDescription) {
  // The new address is compared after the cut to 60, the form in which it would be stored, and
  // against all records, establishments included.
  ServeurClient* t = ClientCfg.TableServeursClient;
  if (t) {
    for (bool ok = XiPremier(t, 1); ok; ok = XiSuivant(t, 1))
      if (t->Adresse.Texte() == aAdresse.substr(0, 60)) {
        MessageKal(true, TraduireCle("EcnClientIPDejaExistante"), "", gmkInformation, bmkFermer);
        return false;
      }
  }
  if (!ClientCfg.AjouterServeur(0, 0, aAdresse.substr(0, 60), aPort.substr(0, 32), aDescription.substr(0, 50)))
    return false;
  // Cleared only after a successful insertion; a refused one leaves the typed address on the entry
  // row to be corrected.
  entreeAdresse_.clear();
  ClientCfg.SauverClientCfg();
  ActualiserListes();
  return true;
}

// Changes one column of a direct server: 0 address, 1 port, 2 description. The record is found by
// rank but then followed by its record number, because the searches in between move the table's
// current record.
bool TEcranClient::ModifierServeurDirect(int aRang, int aColonne, const std::string& aTexte) {
  ServeurClient* t = ClientCfg.TableServeursClient;
  if (!t || aRang < 0 || aColonne < 0 || aColonne > 2) return false;
  uint32_t lNumero = 0;
  int n = 0;
  // lNumero is also the "found" flag, which ends the loop. The loop step still moves on once after
  // the match, so the record has to be reached again with XiAllerA before it is changed.
  for (bool ok = XiPremier(t, 1); ok && !lNumero; ok = XiSuivant(t, 1))
    if (t->Genre == 0 && n++ == aRang) lNumero = XiNumeroCourant(t);
  if (!lNumero) return false;
  if (aColonne == 0) {
    const std::string lAdresse = aTexte.substr(0, 60);
    // The edited record is skipped by its number, so confirming an unchanged address is not taken
    // for a duplicate.
    bool lDouble = false;
    for (bool ok = XiPremier(t, 1); ok; ok = XiSuivant(t, 1))
      if (t->Genre == 0 && XiNumeroCourant(t) != lNumero && t->Adresse.Texte() == lAdresse) lDouble = true;
    if (lDouble) {
      MessageKal(true, TraduireCle("EcnClientIPDejaExistante"), "", gmkInformation, bmkFermer);
      return false;
    }
    XiAllerA(t, lNumero);
    t->Adresse = lAdresse;
  } else {
    XiAllerA(t, lNumero);
    if (aColonne == 1)
      t->Port = aTexte.substr(0, 32);
    else
      t->Description = aTexte.substr(0, 50);
  }
  // The assignments above only changed the buffer. If the table refuses them, going back to the
  // record by number drops the rejected text.
  if (!XiModifier(t)) {
    XiAllerA(t, lNumero);
    MessageKal(true, TraduireCle("EcnClientIPDejaExistante"), "", gmkInformation, bmkFermer);
    return false;
  }
  ClientCfg.SauverClientCfg();
  ActualiserListes();
  return true;
}

bool TEcranClient::SupprimerServeurDirect(int aRang) {
  ServeurClient* t = ClientCfg.TableServeursClient;
  if (!t || aRang < 0) return false;
  int n = 0;
  for (bool ok = XiPremier(t, 1); ok; ok = XiSuivant(t, 1)) {
    // Genre is tested first, so n grows on direct servers only and matches the ranks shown in the
    // list.
    if (t->Genre != 0 || n++ != aRang) continue;
    XiSupprimer(t);
    // The rows below move up after a deletion; a kept selection would point at the next server.
    ListeConnexionsDirectes->ViderSelection();
    ClientCfg.SauverClientCfg();
    ActualiserListes();
    return true;
  }
  return false;
}

// Handles row 1 of the direct list. Address and port are kept in members and let the entry
// continue, and the description, entered last, creates the server from all three. A cancelled cell
// returns early and keeps what the row held before.
void TEcranClient::SaisirEntreeNouveauServeur(int aColonne, TypeToucheDeValidation& aTouche, bool& aContinuer) {
  // The row keeps what is typed (shown on it) until the description creates the server.
  TKalStringList* l = ListeConnexionsDirectes;
  if (aColonne == 0) {
    std::string a = entreeAdresse_;
    if (!SaisirDansCellule(l, 0, 0, 1, 61, true, true, nullptr, aTouche, a)) return;
    entreeAdresse_ = a.substr(0, 60);
    aContinuer = true;
  } else if (aColonne == 1) {
    std::string p = entreePort_;
    if (!SaisirDansCellule(l, 0, 1, 1, 30, true, true, nullptr, aTouche, p) || !AccepterPortSaisi(p, 1)) return;
    entreePort_ = p;
    aContinuer = true;
  } else if (aColonne == 2) {
    std::string d;
    if (!SaisirDansCellule(l, 0, 2, 1, 50, true, false, nullptr, aTouche, d)) return;
    // After a creation the port returns to its proposed value; after a refusal address and port
    // stay, so only the wrong part needs retyping.
    if (AjouterServeurDirect(entreeAdresse_, entreePort_, d)) entreePort_ = "49300";
  }
  l->InvaliderListe();
}

// Row counts include the fixed rows, one in the first list and two in the second: three direct
// servers give five rows. The test on Destroying() matters because the client can still report
// changes while the form is being taken down.
void TEcranClient::ActualiserListes() {
  if (Destroying()) return;
  auto* u = Controleur.ClientRelais.GetCommunicationUdp();
  const int n1 = u ? static_cast<int>(u->ServeursPresents().size()) : 0;
  ListeConnections->SetRowCount(n1 + 1);
  const int n2 = NombreServeursDirects();
  ListeConnexionsDirectes->SetRowCount(n2 + 2);
  PanelListeDirecte->SetWidth(n2 < 8 ? 547 : 565);
  // A null list clears no selection; the call only brings buttons and mode controls up to date.
  ListeConnectionsSurSelection(nullptr);
  ListeConnections->InvaliderListe();
  ListeConnexionsDirectes->InvaliderListe();
}

// Makes the two lists act as one choice: a selection in one empties the other. The count is tested
// first because this also runs when a selection has just been cleared, and must not then clear the
// other list.
void TEcranClient::ListeConnectionsSurSelection(TKalStringList* aListe) {
  if (aListe == ListeConnections && ListeConnections->GetNombreSelectionnes() > 0)
    ListeConnexionsDirectes->ViderSelection();
  if (aListe == ListeConnexionsDirectes && ListeConnexionsDirectes->GetNombreSelectionnes() > 0)
    ListeConnections->ViderSelection();
  entreePort_ = "49300";
  const int lSelection = ListeConnections->GetNombreSelectionnes() + ListeConnexionsDirectes->GetNombreSelectionnes();
  // One selected server is not enough: UDP must be active too. In mode 1, where
  // RBConnexionParServeurClick stops UDP, the button therefore stays disabled, and the menu entry
  // and shortcut button follow it.
  BtnConnection->SetEnabled(lSelection == 1 && Controleur.ClientRelais.GetUdpActif());
  ActualiserControlesMode();
  CmdConnexion->SetEnabled(BtnConnection->Enabled());
  BtnCreerRaccourci->SetEnabled(BtnConnection->Enabled());
}

// In mode 1 the server calls the relay, so the local listening port can be edited and the
// discovered list is switched off; mode 0 is the reverse.
void TEcranClient::ActualiserControlesMode() {
  const bool lParServeur = Controleur.ClientRelais.GetModeConnexionTcp() == 1;
  EditPortTcpEcouteClient->SetEnabled(lParServeur);
  EditPortTcpEcouteClient->SetColor(lParServeur ? clWhite : clSilver);
  EditPortTcpEcouteClient->SetText(Controleur.ClientRelais.GetPortTcpLocal());
  ListeConnections->SetEnabled(!lParServeur);
}

void TEcranClient::ChangerPortUdp(const std::string& aPort) {
  ClientCfg.Parametres.PortUdpServeur = aPort;
  AfficherPortUdp();
  // The link is stopped before its port changes and restarted on the new one, but only in mode 0,
  // since mode 1 runs without discovery.
  Controleur.ClientRelais.Desactiver(MDA_Silencieux, CommunicationUdp, false);
  Controleur.ClientRelais.SetPortUdpDistant(aPort);
  if (Controleur.ClientRelais.GetModeConnexionTcp() == 0) Controleur.ClientRelais.Activer(CommunicationUdp);
  ActualiserListes();
  ClientCfg.SauverClientCfg();
}

// The mode is set before the links are switched, and TCP listening stops before discovery starts.
// The refresh comes last because the button states depend on whether UDP is active.
void TEcranClient::RBConnexionParClientClick() {
  Controleur.ClientRelais.SetModeConnexionTcp(0);
  ClientCfg.Parametres.ModeConnexionTcp = 0;
  Controleur.ClientRelais.Desactiver(MDA_Silencieux, CommunicationTcp, false);
  Controleur.ClientRelais.Activer(CommunicationUdp);
  ActualiserListes();
}

void TEcranClient::RBConnexionParServeurClick() {
  Controleur.ClientRelais.SetModeConnexionTcp(1);
  ClientCfg.Parametres.ModeConnexionTcp = 1;
  Controleur.ClientRelais.Desactiver(MDA_Silencieux, CommunicationUdp, false);
  // A local port of "0" means no listening, the same rule as when the port field is left: the mode
  // changes but no link is opened.
  if (Controleur.ClientRelais.GetPortTcpLocal() != "0") Controleur.ClientRelais.Activer(CommunicationTcp);
  ActualiserListes();
}

// Takes name, address and port from whichever list has the selection. lNom doubles as the result
// of the search: it stays empty when nothing is selected or the server has gone since, and both
// cases end in the same message.
void TEcranClient::BtnCreerRaccourciClick() {
  using namespace EcnClient_detail;
  std::string lNom, lAdresse, lPort;
  if (ListeConnections->GetNombreSelectionnes() > 0) {
    auto* u = Controleur.ClientRelais.GetCommunicationUdp();
    int i = ListeConnections->GetLigneSelectionnee(1) - 1;
    if (u)
      for (const auto& [id, s] : u->ServeursPresents())
        if (i-- == 0) {
          lNom = Format("Connexion \xE0 la base %s", {s->nomServeur.Texte()});
          lAdresse = TexteAdresse(s->adresseDistante);
          lPort = std::to_string(s->portTcp);
        }
  } else if (ListeConnexionsDirectes->GetNombreSelectionnes() > 0) {
    ServeurClient s{};
    if (ServeurDirect(ListeConnexionsDirectes->GetLigneSelectionnee(1) - 1, s)) {
      lNom = Format("Connexion au serveur %s", {s.Description.Texte()});
      lAdresse = s.Adresse.Texte();
      lPort = s.Port.Texte();
    }
  }
  if (lNom.empty()) {
    MessageKal(true, "Aucun serveur s\xE9lectionn\xE9 !", "", gmkInformation, bmkFermer);
    return;
  }
  char lChemin[4096];
  // readlink gives the path of the running program without a terminating zero, so the string is
  // built from the returned length. On failure the target is left empty.
  const ssize_t n = ::readlink("/proc/self/exe", lChemin, sizeof lChemin - 1);
  const std::string lCible = n > 0 ? std::string(lChemin, static_cast<std::size_t>(n)) : std::string();
  // The desktop entry quotes each argument itself: the values go without quotes.
  const int r = CreerRaccourci(lNom, lCible, lAdresse + " " + lPort, "",
                               "Connexion \xE0 VESTRAL Serveur sur le poste \"" + lAdresse + "\"", "", 0, "");
  static const char* const Messages[3] = {"Raccourci cr\xE9\xE9 !", "Impossible de cr\xE9" "er le raccourci",
                                          "Le raccourci existe d\xE9j\xE0"};
  // A result outside 0 to 2 falls back to index 1, the failure message, and so never reads past
  // the table.
  MessageKal(true, Messages[r >= 0 && r <= 2 ? r : 1], "", gmkInformation, bmkFermer);
}

// When the server makes the connection there is nothing to choose, and state 2 is requested
// directly. Otherwise the reconnection delay is checked first, then the selection, discovered list
// before direct list; each early return leaves the state unchanged.
void TEcranClient::BtnConnectionClick() {
  using namespace EcnClient_detail;
  if (!RBConnexionParServeur->Checked()) {
    if (Now() < Controleur.ReconnexionInterditeJusqua()) {
      MessageKalTemporise(TraduireCle("EcnNetClientBlacklistage") + "\r\n" +
                              TraduireCle("EcnNetClientBlacklistageReconnexionUlterieure"),
                          TraduireCle("EcnNetClientBlacklistageTitre"), 10000, gmkInformation, bmkFermer);
      return;
    }
    if (ListeConnections->GetNombreSelectionnes() > 0) {
      auto* u = Controleur.ClientRelais.GetCommunicationUdp();
      int i = ListeConnections->GetLigneSelectionnee(1) - 1;
      bool trouve = false;
      if (u)
        for (const auto& [id, s] : u->ServeursPresents())
          if (i-- == 0) {
            Controleur.AdresseServeur = TexteAdresse(s->adresseDistante);
            Controleur.PortServeur = std::to_string(s->portTcp);
            trouve = true;
          }
      // A discovered server can vanish between its selection and the click; nothing is started
      // then, and the controller keeps its previous address.
      if (!trouve) return;
    } else if (ListeConnexionsDirectes->GetNombreSelectionnes() > 0) {
      ServeurClient s{};
      if (!ServeurDirect(ListeConnexionsDirectes->GetLigneSelectionnee(1) - 1, s)) return;
      Controleur.AdresseServeur = s.Adresse.Texte();
      Controleur.PortServeur = s.Port.Texte();
    } else {
      MessageKal(true, "Aucun serveur s\xE9lectionn\xE9 !", "", gmkInformation, bmkFermer);
      return;
    }
  }
  Controleur.DefinirEtat(2);
}
