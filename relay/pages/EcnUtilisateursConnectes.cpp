/*
 * Lists the UDP clients and TCP connections of the relay, and lets the operator fold a relay's
 * connections or disconnect one. Actualiser takes a snapshot holding only the kind and ident of
 * each row; every cell then looks its connection up again in the server's tables when it is drawn.
 * A connection that ends between two refreshes therefore gives empty cells, not a dangling
 * pointer. The list's handlers turn a grid row into a line number counted from 1, which the
 * methods here expect. The set of folded relays is kept apart from the page and decides which rows
 * the snapshot leaves out.
 */
#include "relay/pages/EcnUtilisateursConnectes.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "link/Protocole.h"
#include "link/Utilisateurs.h"
#include "link/VclClient.h"
#include "link/VclCommTcp.h"
#include "link/VclCommUdp.h"
#include "link/VclProtocole.h"
#include "platform/Format.h"
#include "relay/FichesRelais.h"
#include "relay/fenetre/Composants.h"
#include "relay/pages/PageRelais.h"
#include "store/Traduction.h"
#include "ui/VclCouleurs.h"
#include "ui/VclDialogue.h"

VESTRAL_CLASSE_IMPL(TFicheUtilisateursConnectes, TForm)

TFicheUtilisateursConnectes* FicheUtilisateursConnectes = nullptr;
bool UtilisateursConnectesAffiche = false;

namespace EcnUtilisateursConnectes_detail {
// The folded relays (connection idents): the page is freed when it closes, the fold state is not.
std::set<int32_t>& RelaisReplies() {
  // Created on first use and kept until the program ends; an ident in the set means that this
  // relay's connections are hidden.
  static std::set<int32_t> s;
  return s;
}
// The key selects the text in TexteCellule, the width is in pixels and the title is drawn in the
// header.
struct Colonne {
  const char* cle;
  int largeur;
  const char* titre;
};
// Each key must match one tested in TexteCellule, otherwise the column stays empty. The last title
// is split in two because a hex escape takes every hex digit that follows: joined, the final "e"
// would become part of the character code.
const Colonne Colonnes[] = {{"Poste", 191, "Poste"},
                            {"CodeUtil", 60, "Code"},
                            {"NomUtil", 195, "Utilisateur"},
                            {"EtatCnx", 190, "Etat de la connexion"},
                            {"NoCnx", 60, "No"},
                            {"DureeCnx", 60,
                             "Dur\xE9"
                             "e"}};
}  // namespace EcnUtilisateursConnectes_detail

// A TDateTime counts days, so the whole part gives the days and the fraction the time. For example
// 2.5 gives "2 jours 12:00:00", 1.25 gives "1 jour 06:00:00" and 0.5 gives just "12:00:00".
std::string TexteDureeConnexion(TDateTime aDebut, TDateTime aMaintenant) {
  TDateTime d = aMaintenant - aDebut;
  // A clock set back after the connection began would give a negative duration; it is shown as
  // zero.
  if (d < 0) d = 0;
  const int lJours = static_cast<int>(std::floor(d));
  std::string t;
  if (lJours >= 2)
    t = std::to_string(lJours) + " jours ";
  else if (lJours == 1)
    t = "1 jour ";
  return t + FormatDateTime("hh:nn:ss", d - lJours);
}

// Builds an empty list and wires its handlers; the rows come only with the first call to
// Actualiser. The server is held by reference and must outlive the page.
TFicheUtilisateursConnectes::TFicheUtilisateursConnectes(TComponent* AOwner, TKoServeurRelais& aServeur)
    : TForm(AOwner), Serveur(aServeur) {
  using namespace EcnUtilisateursConnectes_detail;
  Name = "FicheUtilisateursConnectes";
  SetVisible(false);
  SetClientWidth(800);
  SetClientHeight(440);
  Font().Name = "Arial";
  Font().Height = -12;
  PanelUtilisateursConnectes = CreerPanel(this, this, alClient, 0, 0, 800, 440);
  PanelUtilisateursConnectes->SetBorderWidth(8);
  PanelTitreConnections =
      CreerBandeTitre(this, PanelUtilisateursConnectes, "Liste des utilisateurs connect\xE9s ", CouleurTitreListe, 24);
  ListeConnections = new TKalStringList(this);
  ListeConnections->SetParent(PanelUtilisateursConnectes);
  ListeConnections->SetAlign(alClient);
  ListeConnections->SetParentFont(false);
  ListeConnections->Font().Name = "Arial";
  ListeConnections->Font().Height = -12;
  ListeConnections->SetFixedCols(0);
  ListeConnections->SetDefaultRowHeight(20);
  ListeConnections->SetScrollBars(ssVertical);
  ListeConnections->SetColor(clWhite);
  ListeConnections->SetKalOptions(AvecMultiSelec | AvecSuppression | AvecModification);
  ListeConnections->SupprimerColonnes();
  for (const Colonne& c : Colonnes) {
    // The drawing functions keep their own strings, and with std::string the comparison with
    // "NoCnx" below compares text, not pointers.
    const std::string cle = c.cle, titre = c.titre;
    ListeConnections->AjouterColonne(
        cle, c.largeur,
        [titre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) {
          l->Canvas().Font.Style = fsBold;
          DessinerTexteCellule(l->Canvas(), r, 4, 0, titre, DT_LEFT | DT_VCENTER);
        },
        nullptr,
        [this, cle](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState) {
          const int lLigne = aRow - l->FixedRows() + 1;
          l->Canvas().Font.Style = LigneEnGras(lLigne) ? fsBold : 0;
          DessinerTexteCellule(l->Canvas(), r, 4, 0, TexteCellule(cle, lLigne),
                               (cle == "NoCnx" ? DT_RIGHT : DT_LEFT) | DT_VCENTER);
        },
        nullptr, titre);
  }
  ListeConnections->SurRequeteSuppression = [this](TObject*, TListCoord c) {
    return ListeConnectionsSurRequeteSuppression(c.Y - ListeConnections->FixedRows() + 1);
  };
  ListeConnections->SurSuppression = [this](TObject*) {
    // Without a selection there is no first entry to ask for.
    if (ListeConnections->GetNombreSelectionnes() > 0)
      ListeConnectionsSurSuppression(ListeConnections->GetLigneSelectionnee(1));
  };
  ListeConnections->SurRequeteModification = [this](TObject*, TListCoord c) {
    return ListeConnectionsSurRequeteModification(c.Y - ListeConnections->FixedRows() + 1);
  };
  ListeConnections->SurAccederInfoFantome = [this](TObject*, int, int aRow) {
    const TypeConnexion* c = Connexion(aRow - ListeConnections->FixedRows() + 1);
    // The search also makes the user it finds the current record, which the next line reads; the
    // order matters.
    if (!c || !ChercherUtilisateurParCode(c->codeUtilisateur.Texte())) return std::string("???");
    return TableUtilisateurs->Courant().Nom.Texte();
  };
}

TFicheUtilisateursConnectes::~TFicheUtilisateursConnectes() {
  MarquerDestruction();
  // Clears the global only if it points to this page, so destroying another instance leaves it
  // alone.
  if (FicheUtilisateursConnectes == this) FicheUtilisateursConnectes = nullptr;
}

// Rebuilds the rows from the server's tables: UDP clients first, then TCP connections grouped by
// relay. NombreConnexions counts the rows added, so connections under a folded relay are not in
// it.
void TFicheUtilisateursConnectes::Actualiser() {
  lignes_.clear();
  NombreClientsPresents = 0;
  if (auto* u = Serveur.GetCommunicationUdp())
    for (const auto& [id, c] : u->ClientsPresents()) {
      // The flag tells which table the ident belongs to, false for UDP and true for TCP, since
      // each kind is looked up in its own.
      lignes_.push_back({false, id});
      ++NombreClientsPresents;
    }
  // Connections by parent then ident: a relay's row is followed by its connections.
  std::vector<PConnexion> lConnexions;
  if (auto* t = Serveur.GetCommunicationTcp())
    for (const auto& [id, c] : t->Connexions()) lConnexions.push_back(c);
  // A connection without a parent (0) heads its own group, just like one that names itself as
  // parent.
  auto parent = [](const PConnexion& c) { return c->identParent ? c->identParent : c->identConnexion; };
  std::stable_sort(lConnexions.begin(), lConnexions.end(), [&](const PConnexion& a, const PConnexion& b) {
    if (parent(a) != parent(b)) return parent(a) < parent(b);
    // The head comes first even when a child has a lower ident. With relay 5, its children 7 and
    // 3, and a direct connection 4, the order is 4, 5, 3, 7.
    const bool ha = parent(a) == a->identConnexion, hb = parent(b) == b->identConnexion;
    if (ha != hb) return ha;
    return a->identConnexion < b->identConnexion;
  });
  // A relay gone takes its fold with it (its ident may serve another connection later).
  std::set<int32_t>& lReplies = EcnUtilisateursConnectes_detail::RelaisReplies();
  for (auto it = lReplies.begin(); it != lReplies.end();) {
    const bool lPresent = std::any_of(lConnexions.begin(), lConnexions.end(),
                                      [&](const PConnexion& c) { return c->identConnexion == *it; });
    // erase returns the element after the removed one; advancing an erased iterator would be
    // invalid.
    it = lPresent ? std::next(it) : lReplies.erase(it);
  }
  NombreConnexions = 0;
  for (const auto& c : lConnexions) {
    // Only the children are skipped; the folded relay keeps its row, through which it can be
    // unfolded.
    if (parent(c) != c->identConnexion && lReplies.count(parent(c))) continue;
    lignes_.push_back({true, c->identConnexion});
    ++NombreConnexions;
  }
  ListeConnections->SetRowCount(static_cast<int>(lignes_.size()) + ListeConnections->FixedRows());
  // The number of rows may be the same while their content has changed, so a redraw is asked for
  // in every case.
  ListeConnections->InvaliderListe();
}

// Gives the live connection behind a line, or null if the line is out of range, the communication
// object is absent or the connection has ended. The pointer belongs to the server's table: use it
// at once and do not keep it.
const TypeConnexion* TFicheUtilisateursConnectes::Connexion(int aLigne) const {
  if (aLigne < 1 || aLigne > static_cast<int>(lignes_.size())) return nullptr;
  const TLigne& l = lignes_[static_cast<std::size_t>(aLigne - 1)];
  if (l.connexion) {
    auto* t = Serveur.GetCommunicationTcp();
    if (!t) return nullptr;
    auto it = t->Connexions().find(l.ident);
    return it == t->Connexions().end() ? nullptr : it->second.get();
  }
  auto* u = Serveur.GetCommunicationUdp();
  if (!u) return nullptr;
  auto it = u->ClientsPresents().find(l.ident);
  return it == u->ClientsPresents().end() ? nullptr : it->second.get();
}

// Counts in the server's table and not in the rows, so folded connections are included. The relay
// itself is left out, as it may be its own parent.
int32_t TFicheUtilisateursConnectes::NombreConnexionsRelais(int32_t aIdent) const {
  int32_t n = 0;
  if (auto* t = Serveur.GetCommunicationTcp())
    for (const auto& [id, c] : t->Connexions())
      if (id != aIdent && c->identParent == aIdent) ++n;
  return n;
}

// Bold marks the TCP connections that head a group; UDP clients and relayed connections stay
// plain. Connexion has already checked the range when lignes_ is indexed.
bool TFicheUtilisateursConnectes::LigneEnGras(int aLigne) const {
  const TypeConnexion* c = Connexion(aLigne);
  if (!c || !lignes_[static_cast<std::size_t>(aLigne - 1)].connexion) return false;
  return c->identParent == 0 || c->identParent == c->identConnexion;
}

std::string TFicheUtilisateursConnectes::TexteCellule(const std::string& aCle, int aLigne) const {
  using namespace EcnUtilisateursConnectes_detail;
  const TypeConnexion* c = Connexion(aLigne);
  if (!c) return {};
  // True for a connection that came through a relay; its texts are indented by two spaces under
  // the relay's row.
  const bool lRelaye = lignes_[static_cast<std::size_t>(aLigne - 1)].connexion && c->identParent != 0 &&
                       c->identParent != c->identConnexion;
  const std::string lRetrait = lRelaye ? "  " : "";
  // Relies on the order of the status values: those up to AutoriseConsult count as logged in.
  const bool lLogue = c->statut <= AutoriseConsult;
  const std::string lCode = c->codeUtilisateur.Texte();
  if (aCle == "Poste") {
    // The port is stored in network byte order; unconverted, 8080 would read as 36895 on a
    // little-endian machine.
    const int lPort = ntohs(c->adresseDistante.sin_port);
    std::string t = c->nomClient.Texte().empty() ? TexteAdresse(c->adresseDistante) + ":" + std::to_string(lPort)
                                                 : c->nomClient.Texte() + " : " + std::to_string(lPort);
    // A relayed connection is shown without its port: "PC1 : 5000" is cut at the first colon and
    // leaves "PC1 ".
    if (lRelaye) t = t.substr(0, t.find(':'));
    return lRetrait + t;
  }
  if (aCle == "CodeUtil") return (!lLogue || lCode.empty() || lCode == "INV") ? "-" : lCode;
  if (aCle == "NomUtil") {
    if (c->genreClient == GP_Relais) {
      // A relay not yet logged in is shown as having no connection, without counting.
      const int32_t n = lLogue ? NombreConnexionsRelais(c->identConnexion) : 0;
      if (n == 0) return lRetrait + TraduireCle("EcnUtilisateursConnectesRelaisSansConnexion");
      if (n == 1) return lRetrait + TraduireCle("EcnUtilisateursConnectesRelaisUneConnexion");
      return lRetrait + Format(TraduireCle("EcnUtilisateursConnectesFormatRelaisPlusieursConnexions"), {n});
    }
    // The search must succeed for "INV" too, though its name then comes from the connection and
    // not from the user record.
    if (lLogue && !lCode.empty() && ChercherUtilisateurParCode(lCode)) {
      if (lCode == "INV")
        return lRetrait +
               (c->genreClient == GP_ServeurHttp ? TraduireCle("ZelConstVestralNet") : c->infoClient.Texte());
      return lRetrait + TableUtilisateurs->Courant().Nom.Texte();
    }
    return lRetrait + "-";
  }
  if (aCle == "EtatCnx") {
    if (!lLogue) return lRetrait + "Choix d'une base";
    if (c->genreClient == GP_ServeurHttp) return lRetrait + TraduireCle("ZelConstConnecte");
    return lRetrait + TraduireCle(CleTexteStatutConnexion(c->statut));
  }
  if (aCle == "NoCnx") return std::to_string(c->identConnexion);
  if (aCle == "DureeCnx") {
    if (!lLogue) return "-";
    // Computed at drawing time, so the duration moves on only when the cell is redrawn.
    return TexteDureeConnexion(c->debut, Now());
  }
  return {};
}

// Only a TCP connection that is logged in can be disconnected; UDP rows are refused.
bool TFicheUtilisateursConnectes::ListeConnectionsSurRequeteSuppression(int aLigne) const {
  const TypeConnexion* c = Connexion(aLigne);
  return c && lignes_[static_cast<std::size_t>(aLigne - 1)].connexion && c->statut <= AutoriseConsult;
}

// Checks the line again, since the connection may have ended since the list asked. Returns true
// only once the operator has confirmed and the disconnection has been requested.
bool TFicheUtilisateursConnectes::ListeConnectionsSurSuppression(int aLigne) {
  if (!ListeConnectionsSurRequeteSuppression(aLigne)) return false;
  const TypeConnexion* c = Connexion(aLigne);
  // Needed for every kind, though only the GP_Client question reads the user record it selects.
  if (!ChercherUtilisateurParCode(c->codeUtilisateur.Texte())) return false;
  std::string lQuestion;
  switch (c->genreClient) {
    case GP_Client:
      // The cut comes before the closing quote, so a long name cannot push the question mark out.
      // The fixed part takes 48 bytes, which leaves 32 for the name. The literal is split because
      // "c" is a hex digit.
      lQuestion = ("Voulez-vous vraiment d\xE9"
                   "connecter l'utilisateur '" +
                   TableUtilisateurs->Courant().Nom.Texte())
                      .substr(0, 80) +
                  "' ?";
      break;
    case GP_ServeurHttp:
      lQuestion =
          "Voulez-vous vraiment d\xE9"
          "connecter le Serveur HTTP ?";
      break;
    case GP_Relais:
      lQuestion =
          "Voulez-vous vraiment d\xE9"
          "connecter le Relais ?";
      break;
    default:
      return false;
  }
  // Copied before the dialog: the connection may end while the operator is deciding, after which c
  // must not be read.
  const int32_t lIdent = c->identConnexion;
  if (MessageKal(true, lQuestion, "", gmkConfirmation, bmkOui | bmkNon) != mrYes) return false;
  Serveur.DeconnecterClient(lIdent, MDA_DeconnexionParAdministrateur);
  return true;
}

// Uses the list's edit request to fold or unfold a relay. It returns false on both paths, so no
// edit is ever granted.
bool TFicheUtilisateursConnectes::ListeConnectionsSurRequeteModification(int aLigne) {
  const TypeConnexion* c = Connexion(aLigne);
  if (!c || !lignes_[static_cast<std::size_t>(aLigne - 1)].connexion || c->genreClient != GP_Relais) return false;
  std::set<int32_t>& lReplies = EcnUtilisateursConnectes_detail::RelaisReplies();
  // erase returns 0 when the relay was not folded, and it is then added: one request folds, the
  // next unfolds.
  if (!lReplies.erase(c->identConnexion)) lReplies.insert(c->identConnexion);
  // Rebuilds lignes_, after which aLigne may designate another connection.
  Actualiser();
  return false;
}

void AfficherUtilisateursConnectes(TWinControl* aHote, TKoServeurRelais& aServeur) {
  OuvrirPageRelais(FicheUtilisateursConnectes, UtilisateursConnectesAffiche,
                   &TFicheUtilisateursConnectes::PanelUtilisateursConnectes, aHote, aServeur);
  // A new page has no rows yet, and one already open may be out of date.
  FicheUtilisateursConnectes->Actualiser();
}

// Unlike the connection parameters page, closing saves nothing.
void FermerUtilisateursConnectes() {
  FermerPageRelais(FicheUtilisateursConnectes, UtilisateursConnectesAffiche,
                   &TFicheUtilisateursConnectes::PanelUtilisateursConnectes);
}
