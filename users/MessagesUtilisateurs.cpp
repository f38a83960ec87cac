/*
 * Passes an information box to the registered hook, or writes it to the journal as "title : text"
 * without one.
 */
#include "users/MessagesUtilisateurs.h"

#include "platform/Forms.h"

TProcMessageUtilisateurs CrochetMessageUtilisateurs = nullptr;

void AfficherMessageUtilisateurs(const std::string& aTexte, const std::string& aTitre) {
  if (CrochetMessageUtilisateurs) {
    CrochetMessageUtilisateurs(aTexte, aTitre);
    return;
  }
  JournaliserSansOperateur(aTitre.empty() ? aTexte : aTitre + " : " + aTexte);
}
