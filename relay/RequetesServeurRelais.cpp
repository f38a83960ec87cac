/*
 * Routes a server order to its handler by family, the bits of the code kept by the mask
 * 0x0FFF0000. ExecuterRequeteServeur settles three families itself and looks the others up in one
 * shared table of callbacks. InstallerGestionnairesOrdresBase fills six entries of that table, so
 * it has to run before orders of those families can succeed.
 */
#include "relay/RequetesServeurRelais.h"

#include <map>

#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/OrdresParametres.h"
#include "link/CodeTraitement.h"

std::function<void(const std::array<int32_t, 148>&)> ProcedureAppliquerCompteursArticles;

namespace RequetesServeurRelais_detail {
constexpr uint32_t FamillesAvecGestionnaire[] = {0x00010000, 0x00020000, 0x00030000, 0x00040000, 0x00050000, 0x00060000,
                                                 0x00070000, 0x00090000, 0x00460000, 0x00940000, 0x00960000};
std::map<uint32_t, TGestionnaireOrdreServeur>& Gestionnaires() {
  static std::map<uint32_t, TGestionnaireOrdreServeur> m = [] {
    std::map<uint32_t, TGestionnaireOrdreServeur> r;
    // Creates an empty handler per listed family, so a known family without a handler yields false
    // while an unlisted one yields true.
    for (uint32_t f : FamillesAvecGestionnaire) r[f];
    return r;
  }();
  return m;
}
}  // namespace RequetesServeurRelais_detail

TGestionnaireOrdreServeur& GestionnaireOrdreServeur(uint32_t aFamille) {
  // operator[] inserts a missing family, so even reading through this accessor turns that family's
  // result from true to false. Code 0x10030005 maps to key 0x00030000.
  return RequetesServeurRelais_detail::Gestionnaires()[aFamille & 0x0FFF0000];
}

bool ExecuterOrdreCompteurs(uint32_t aCode, uint32_t, uint32_t aTaille, const uint8_t* aParametre) {
  // The loop below reads 148 * 4 = 592 bytes, so TailleCompteursArticles must not be smaller than
  // that.
  if (aCode != CodeCompteursArticles || !aParametre || aTaille < TailleCompteursArticles) return false;
  std::array<int32_t, 148> lCompteurs{};
  for (std::size_t i = 0; i < lCompteurs.size(); ++i) {
    const uint8_t* p = aParametre + 4 * i;
    // Little-endian whatever the host: bytes 01 02 00 00 give 513. Widening before the shift keeps
    // a high top byte out of signed int arithmetic.
    lCompteurs[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  EmpilerCommande(CodeCompteursArticles);
  // Without a callback the counters are dropped, yet the order still counts as handled.
  if (ProcedureAppliquerCompteursArticles) ProcedureAppliquerCompteursArticles(lCompteurs);
  DepilerCommande();
  return true;
}

bool ExecuterRequeteServeur(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre) {
  const uint32_t lFamille = aCode & 0x0FFF0000;
  // These cases return before the table lookup, so a handler registered for one of these families
  // is not called from here.
  switch (lFamille) {
    case 0x000B0000:
      return ExecuterOrdreCompteurs(aCode, aValeur, aTaille, aParametre);
    case 0x00720000:
      return aCode == CodeImageInternetCategorieModifiee;
    case 0x00990000:
      return aCode == CodePublicationAutreSite;
    default:
      break;
  }
  auto& m = RequetesServeurRelais_detail::Gestionnaires();
  auto it = m.find(lFamille);
  if (it == m.end()) return true;
  return it->second ? it->second(aCode, aValeur, aTaille, aParametre) : false;
}


void InstallerGestionnairesOrdresBase() {
  GestionnaireOrdreServeur(0x00010000) = [](uint32_t c, uint32_t v, uint32_t t, const uint8_t* p) {
    // Handlers receive size before pointer, whereas this function takes pointer before size.
    return AppliquerOrdreParametre(c, v, p, t);
  };
  GestionnaireOrdreServeur(0x00020000) = [](uint32_t c, uint32_t, uint32_t t, const uint8_t* p) {
    return AppliquerOrdreInfosEtablissement(c, p, t);
  };
  GestionnaireOrdreServeur(0x00030000) = [](uint32_t c, uint32_t v, uint32_t t, const uint8_t* p) {
    return ExecuterOrdreInfosLogo(c, v, t, p);
  };
  GestionnaireOrdreServeur(0x00040000) = [](uint32_t c, uint32_t, uint32_t t, const uint8_t* p) {
    return AppliquerOrdreLibellesHeures(c, p, t);
  };
  GestionnaireOrdreServeur(0x00050000) = [](uint32_t c, uint32_t, uint32_t t, const uint8_t* p) {
    return AppliquerOrdreDimensionsGrille(c, p, t);
  };
  GestionnaireOrdreServeur(0x00060000) = [](uint32_t c, uint32_t, uint32_t t, const uint8_t* p) {
    return AppliquerOrdreParametreDivers(c, p, t);
  };
}
