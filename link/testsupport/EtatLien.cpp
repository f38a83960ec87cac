// The link's part of the reset after every test (see platform/testsupport/EtatEssai.h):
// the user, group and assignment tables a test filled are released, as the
// link end releases them when it disconnects.
#include "link/ProfilServeur.h"
#include "link/Utilisateurs.h"
#include "platform/testsupport/EtatEssai.h"

namespace EtatLien_detail {
[[maybe_unused]] const bool Enregistre = [] {
  AjouterRemiseEssai([] {
    LibererTableUtilisateurs();
    LibererTableGroupesUtilisateurs();
    LibererTableAffectations();
    // The server profile a test's link took from its main server.
    IdentProfilServeurCourant() = 0;
  });
  return true;
}();
}  // namespace EtatLien_detail
