/*
 * Connects the accounts layer to its screens through three hooks: the message box, the internet
 * settings dialog and the login dialog. Starting the unit sets them and stopping it resets all
 * three to null; EnregistrerUnite receives both functions as a pair.
 */
#include "ui/utilisateurs/UnitesUtilisateurs.h"

#include "platform/Unites.h"
#include "ui/VclDialogue.h"
#include "ui/utilisateurs/DialogueConnexion.h"
#include "ui/utilisateurs/FicheParametresInternet.h"
#include "users/MessagesUtilisateurs.h"

namespace UnitesUtilisateurs_detail {
void Message(const std::string& aTexte, const std::string& aTitre) {
  MessageKal(true, aTexte, aTitre, gmkInformation, bmkFermer);
}
}  // namespace UnitesUtilisateurs_detail

void InitialiserUtilisateursUi() {
  CrochetMessageUtilisateurs = &UnitesUtilisateurs_detail::Message;
  DefinirDialogueParametresInternet(&AfficherFicheParametresInternet);
  EnregistrerDialogueConnexion();
}
void FinaliserUtilisateursUi() {
  CrochetMessageUtilisateurs = nullptr;
  DefinirDialogueParametresInternet(nullptr);
  DefinirFabriqueDialogueConnexion(nullptr);
}

void EnregistrerUniteUtilisateursUi() {
  EnregistrerUnite("UtilisateursUi", &InitialiserUtilisateursUi, &FinaliserUtilisateursUi);
}
