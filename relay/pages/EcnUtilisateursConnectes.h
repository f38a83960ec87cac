// The connected-users page: the posts the relay's server half knows, present
// clients heard by presence first, then the TCP connections (a relay's row
// followed by its relayed connections, indented); the operator disconnects a
// user, a web server or a relay, or folds a relay's rows.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "link/VclServeur.h"
#include "platform/DateTime.h"
#include "platform/Forms.h"
#include "ui/vclliste.h"
#include "ui/vclpanel.h"

class TFicheUtilisateursConnectes : public TForm {
  VESTRAL_CLASSE(TFicheUtilisateursConnectes)
 public:
  TFicheUtilisateursConnectes(TComponent* AOwner, TKoServeurRelais& aServeur);
  ~TFicheUtilisateursConnectes() override;

  TKoServeurRelais& Serveur;
  TKalPanel *PanelUtilisateursConnectes, *PanelTitreConnections;
  TKalStringList* ListeConnections;
  int32_t NombreClientsPresents = 0, NombreConnexions = 0;

  struct TLigne {
    bool connexion = false;  // false: a present client
    int32_t ident = 0;
  };
  // Rows from the server half's tables (the folded relays' connections left out).
  void Actualiser();
  int32_t NombreLignes() const { return static_cast<int32_t>(lignes_.size()); }
  // Data rows from 1; the text of a column key ("Poste", "CodeUtil", ...).
  std::string TexteCellule(const std::string& aCle, int aLigne) const;
  bool LigneEnGras(int aLigne) const;
  bool ListeConnectionsSurRequeteSuppression(int aLigne) const;
  // Asks, then disconnects the row's connection; true when it was disconnected.
  bool ListeConnectionsSurSuppression(int aLigne);
  // On a relay's row: folds or unfolds its connections (kept while the relay
  // stays connected, the page closed or not). Never an edit.
  bool ListeConnectionsSurRequeteModification(int aLigne);

 private:
  const TypeConnexion* Connexion(int aLigne) const;
  int32_t NombreConnexionsRelais(int32_t aIdent) const;
  std::vector<TLigne> lignes_;
};

extern TFicheUtilisateursConnectes* FicheUtilisateursConnectes;
extern bool UtilisateursConnectesAffiche;
void AfficherUtilisateursConnectes(TWinControl* aHote, TKoServeurRelais& aServeur);
void FermerUtilisateursConnectes();
// "-" handled by the caller; whole days (" jour " / " jours ") then hh:nn:ss.
std::string TexteDureeConnexion(TDateTime aDebut, TDateTime aMaintenant);
