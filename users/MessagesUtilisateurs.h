// Information boxes of the accounts and mail units. The toolkit, above this
// layer, registers its message box at start-up; unset, a box goes to the
// headless journal.
#pragma once

#include <string>

using TProcMessageUtilisateurs = void (*)(const std::string& aTexte, const std::string& aTitre);
extern TProcMessageUtilisateurs CrochetMessageUtilisateurs;

void AfficherMessageUtilisateurs(const std::string& aTexte, const std::string& aTitre = "");
