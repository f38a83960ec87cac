#include "ui/utilisateurs/UnitesUtilisateurs.h"

#include "platform/Unites.h"
#include "ui/VclDialogue.h"
#include "users/MessagesUtilisateurs.h"

namespace UnitesUtilisateurs_detail {
void Message(const std::string& aTexte, const std::string& aTitre) { MessageKal(true, aTexte, aTitre, gmkInformation, bmkFermer); }
}  // namespace UnitesUtilisateurs_detail

void InitialiserUtilisateursUi() { CrochetMessageUtilisateurs = &UnitesUtilisateurs_detail::Message; }
void FinaliserUtilisateursUi() { CrochetMessageUtilisateurs = nullptr; }

void EnregistrerUniteUtilisateursUi() { EnregistrerUnite("UtilisateursUi", &InitialiserUtilisateursUi, &FinaliserUtilisateursUi); }
