/*
 * Turns service records into rows of the popup selection list. The fillers start from the current
 * service, so UniteService must be positioned before the list is prepared; with none current, no
 * service row is added. Kinds 22 and 23 climb to the parent, gather the main services, then pass
 * each one and its sub-services through a common filter before restoring the position. The Ordre
 * computed here keeps sub-services behind their main service.
 */
#include "tables/enseignement/RemplissagesServices.h"

#include <cstdint>
#include <vector>

#include "store/Xi.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Matieres.h"
#include "ui/EcnSelection.h"

namespace RemplissagesServices_detail {
namespace DS = DispositionService;

void LigneVide(uint8_t aGenre) { InsererLigneSelection({.Choix = true, .Element = true, .Genre = aGenre}); }

// Kind 18: the services linked to the current service, all at the current class's place.
void RemplirServicesLies() {
  // The empty row does not depend on a current service, so it goes in before that check.
  if (FicheSelection()->VideAutorise) LigneVide(18);
  if (UniteService.NumeroCourant() == 0) return;
  void* hc = UniteClasse.Handle();
  // The linked services share one Ordre: a class at position 3 of index 2 gives 300000, and no
  // current class gives 0.
  int32_t lOrdre = UniteClasse.NumeroCourant() != 0 ? static_cast<int32_t>(XiPosition(hc, 2)) * 100000 : 0;
  PourChaqueServiceLie(
      [](void* d) {
        PremierRemplissageSelection = false;
        InsererLigneSelection({.Element = true,
                               .Genre = 18,
                               .Numero = static_cast<int32_t>(UniteService.NumeroCourant()),
                               .Ordre = *static_cast<int32_t*>(d)});
        return false;
      },
      &lOrdre);
}

// Kinds 22 and 23: whether the current service is listed. A connected teacher
// sees only the services he teaches (himself or through a sub-service); every
// service listed has assessments in the current period.
bool ServiceListe() {
  const uint32_t lProfesseur = ProfesseurConnecte > 0 ? static_cast<uint32_t>(ProfesseurConnecte) : 0;
  // Teaching the service directly is enough; the wider search through sub-services is tried only
  // when a parent exists. Without a connected teacher, only the assessment test below decides.
  if (lProfesseur != 0 && !EstProfesseurDuService(lProfesseur) &&
      (ServicePere() == 0 || !ProfesseurDansServiceOuSousServices(lProfesseur)))
    return false;
  return ServiceADevoirsPeriode();
}

// Handed by address to the sub-service callback, so a main service and its sub-services share the
// same base order.
struct TypeRemplissage {
  uint8_t Genre;
  int32_t OrdreService;  // the main service's order number x 1000
};

// The current service's row; a sub-service goes after its main service, by sub-subject.
void AjouterService(const TypeRemplissage& aRemplissage) {
  PremierRemplissageSelection = false;
  if (!ServiceListe()) return;
  int32_t lOrdre = aRemplissage.OrdreService;
  const bool lPrincipal = ServicePrincipal();
  // In the second main service's block, a sub-subject at position 3 gives 2000 + 3 = 2003. Blocks
  // stay apart while positions are below 1000. If the sub-subject is not found, the row keeps the
  // main service's order.
  if (!lPrincipal && UniteSousMatiere.Existe()) {
    UniteSousMatiere.EmpilerPosition();
    if (UniteSousMatiere.AllerA(UniteService.Valeur32(DS::Matiere)))
      lOrdre += static_cast<int32_t>(XiPosition(UniteSousMatiere.Handle(), 2));
    UniteSousMatiere.DepilerPosition();
  }
  InsererLigneSelection({.Choix = true,
                         .Element = true,
                         .Genre = aRemplissage.Genre,
                         .Numero = static_cast<int32_t>(UniteService.NumeroCourant()),
                         .Ordre = lOrdre,
                         .Hauteur = !lPrincipal && ServiceAvecSecondProfesseur() ? 2 : 1});
}

void RemplirServicesAutour(uint8_t aGenre) {
  if (UniteService.NumeroCourant() == 0) return;
  UniteService.EmpilerPosition();
  // From the parent (a main service is its own parent).
  if (!AllerAServicePere() && !ServicePrincipal()) {
    UniteService.DepilerPosition();
    return;
  }
  // The numbers are collected before any row is added, because the later steps move the service
  // cursor.
  std::vector<uint32_t> lPrincipaux;
  if (aGenre == 23) {
    lPrincipaux.push_back(UniteService.NumeroCourant());
  } else {
    const uint32_t lGroupe = UniteService.Valeur32(DS::Groupe);
    const uint32_t lClasse = UniteService.Valeur32(DS::Classe);
    // The zero in the other key field keeps class parts out of a group's list and group services
    // out of a class's list.
    const std::vector<uint32_t> n =
        lGroupe != 0
            ? UniteService.NumerosAvecCle(IndexService::GroupeClasse,
                                          {{DS::MarqueSuppression, 1, 0}, {DS::Groupe, 4, lGroupe}, {DS::Classe, 4, 0}})
            : UniteService.NumerosAvecCle(
                  IndexService::ClasseGroupe,
                  {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}, {DS::Groupe, 4, 0}});
    // Sub-services can carry the same class and group keys; they are dropped here and come back
    // under their main service below.
    for (uint32_t k : n)
      if (UniteService.AllerA(k) && ServicePrincipal()) lPrincipaux.push_back(k);
  }
  int32_t lNumeroOrdre = 0;
  for (uint32_t k : lPrincipaux) {
    if (!UniteService.AllerA(k)) continue;
    // The counter also advances for services the filter rejects, which leaves gaps but keeps the
    // order.
    TypeRemplissage lRemplissage{aGenre, ++lNumeroOrdre * 1000};
    AjouterService(lRemplissage);
    // Sub-services are filtered on their own, even when their main service gave no row.
    PourChaqueSousServiceDeService(
        [](void* d) {
          AjouterService(*static_cast<TypeRemplissage*>(d));
          return false;
        },
        &lRemplissage);
  }
  UniteService.DepilerPosition();
}

// Kinds 22 and 23: a service with a parent and sub-services is not chosen itself.
bool ServiceNonChoisi(int32_t aService) {
  // The empty row has number 0, so it is never blocked.
  if (aService <= 0 || !UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  const bool r =
      UniteService.AllerA(static_cast<uint32_t>(aService)) && ServicePere() != 0 && ServiceAvecSousServices();
  UniteService.DepilerPosition();
  return r;
}
}  // namespace RemplissagesServices_detail

void EnregistrerRemplissagesServices() {
  using namespace RemplissagesServices_detail;
  FillerSelection[18] = &RemplirServicesLies;
  FillerSelection[22] = [] { RemplirServicesAutour(22); };
  FillerSelection[23] = [] { RemplirServicesAutour(23); };
  ProcedureServiceAvecSousServices = &ServiceNonChoisi;
}

// Clears the same three slots and the choice rule set at registration.
void RetirerRemplissagesServices() {
  for (int g : {18, 22, 23}) FillerSelection[static_cast<size_t>(g)] = nullptr;
  ProcedureServiceAvecSousServices = nullptr;
}
