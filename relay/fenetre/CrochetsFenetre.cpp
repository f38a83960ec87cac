/*
 * Plugs the window mode into hooks called by the request, order and start-up layers. Installation
 * stores the main screen in a pointer that the activation hook reads later, and removal clears the
 * hooks and then that pointer. Removal still goes through the screen's controller, so it has to
 * run before the screen is destroyed.
 */
#include "relay/fenetre/CrochetsFenetre.h"

#include <vector>

#include "base/GrilleHoraire.h"
#include "link/Utilisateurs.h"
#include "platform/BoucleEvenements.h"
#include "platform/InstanceUnique.h"
#include "relay/FichesRelais.h"
#include "relay/fenetre/EcnClient.h"
#include "relay/fenetre/EcnPrincipalRelais.h"
#include "store/Traduction.h"
#include "ui/EcnChoixDate.h"
#include "ui/Patience.h"
#include "ui/VclDialogue.h"

namespace CrochetsFenetre_detail {
TPatienter* Attente = nullptr;
TEcranPrincipalRelais* Principal = nullptr;

// Also reached after requests that showed nothing and at removal, hence the null test.
void FinAttenteRequete() {
  if (!Attente) return;
  Attente->Terminer();  // gives the other windows back
  delete Attente;
  Attente = nullptr;
}
}  // namespace CrochetsFenetre_detail

bool AttenteRequeteAffichee() { return CrochetsFenetre_detail::Attente != nullptr; }

void InstallerCrochetsFenetre(TEcranPrincipalRelais* aPrincipal) {
  using namespace CrochetsFenetre_detail;
  Principal = aPrincipal;
  TKoClientRelais& lClient = aPrincipal->Controleur.ClientRelais;
  lClient.OnPreRequeteAuServeur = [](TKoClientServeur*, bool aAfficherAttente) {
    // One wait window at a time: a request started while one is shown keeps the existing window.
    if (!aAfficherAttente || Attente) return;
    Attente = new TPatienter(&Application(), TraduireCle("ZelConstTraitementEnCours"));
    Attente->Show();  // disables the other windows while shown
  };
  lClient.OnPostRequeteAuServeur = [](TKoClientServeur*, bool) { FinAttenteRequete(); };
  ProcedureGrilleHoraireChangeeParServeur = [] {
    // The user code is tested when the order arrives, not when the posted message is shown.
    if (CodeUtilisateurCourant.Texte() == "SPR") return;
    // Said once the pushed order has been handled.
    TBoucleEvenements::Instance().Poster(
        [] { MessageKal(true, TraduireCle("ZelParametreGrilleChangee"), "", gmkInformation, bmkFermer); });
  };
  TInstanceUnique::SurActivationDemandee = [] {
    if (!Principal) return;
    // The window the state machine shows now comes to the front.
    TCustomForm* lFiche = Principal->Visible() ? static_cast<TCustomForm*>(Principal) : nullptr;
    // The main screen comes first and the client screen is tried only when it is hidden; with
    // neither visible, nothing is raised.
    if (!lFiche && Principal->EcranClient && Principal->EcranClient->Visible()) lFiche = Principal->EcranClient;
    if (!lFiche) return;
    lFiche->Show();
    lFiche->BringToFront();
    Screen().DefinirFicheActive(lFiche);
  };
  AbandonnerTraitementDiffere = [] { TraitementDiffere = {}; };
}

void RetirerCrochetsFenetre(TEcranPrincipalRelais* aPrincipal) {
  using namespace CrochetsFenetre_detail;
  // Closes a wait window still shown, since no post-request hook will be left to do it.
  FinAttenteRequete();
  aPrincipal->Controleur.ClientRelais.OnPreRequeteAuServeur = nullptr;
  aPrincipal->Controleur.ClientRelais.OnPostRequeteAuServeur = nullptr;
  ProcedureGrilleHoraireChangeeParServeur = nullptr;
  TInstanceUnique::SurActivationDemandee = nullptr;
  AbandonnerTraitementDiffere = nullptr;
  Principal = nullptr;
}
