#include "tables/enseignement/Services.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "store/Xi.h"
#include "tables/LienServeur.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"

namespace DS = DispositionService;

namespace Services_detail {

TypeDescriptionTable Description() {
  using G = GenreChampImage;
  return {
      "TableService",
      NumeroTable::Service,
      0x31,
      DS::Taille,
      68,
      {{G::Copie, DS::Principal, 4, 20},
       {G::Copie, DS::Pere, 20, 8},
       {G::Lien, DS::SurMatiere, 28, 4, NumeroTable::SurMatiere},
       {G::Lien, DS::Matiere, 32, 4, NumeroTable::Matiere},
       {G::Lien, DS::Professeur, 36, 4, NumeroTable::Professeur},
       {G::Lien, DS::Classe, 40, 4, NumeroTable::Classe},
       {G::Lien, DS::Groupe, 44, 4, NumeroTable::Groupe},
       {G::Lien, DS::RelationMatiereMEF, 48, 4, NumeroTable::RelationMatiereMEF},
       {G::Copie, DS::ValeurA, 52, 12},
       {G::Lien, DS::SecondProfesseur, 64, 4, NumeroTable::Professeur}},
      // Every index after the ident begins with the deletion mark.
      {{false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Principal, 1, &ComparaisonBooleens},
         {DS::Rattachement, 4, &ComparaisonCardinaux},
         {4, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Principal, 1, &ComparaisonBooleens},
         {DS::Matiere, 4, &ComparaisonCardinaux},
         {DS::Professeur, 4, &ComparaisonCardinaux},
         {DS::Groupe, 4, &ComparaisonCardinaux},
         {DS::Classe, 4, &ComparaisonCardinaux},
         {DS::Pere, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Professeur, 4, &ComparaisonCardinaux},
         {DS::Matiere, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Groupe, 4, &ComparaisonCardinaux},
         {DS::Classe, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Classe, 4, &ComparaisonCardinaux},
         {DS::Groupe, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Principal, 1, &ComparaisonBooleens},
         {DS::Pere, 4, &ComparaisonCardinaux}}},
       {false, {{DS::MarqueSuppression, 1, &ComparaisonBooleens}, {DS::Matiere, 4, &ComparaisonCardinaux}}},
       {false, {{DS::MarqueSuppression, 1, &ComparaisonBooleens}, {DS::SecondProfesseur, 4, &ComparaisonCardinaux}}}},
      false,
      false,
      false,
      true};
}

uint32_t ChampService(uint16_t aOffset) { return UniteService.Valeur32(aOffset); }
uint32_t CourantService() { return UniteService.Existe() ? XiNumeroCourant(UniteService.Handle()) : 0; }

// Calls aRappel on each listed record still there; position kept.
bool AppelerService(const std::vector<uint32_t>& aNumeros, TypeRappelTable aRappel, void* aDonnees) {
  if (aNumeros.empty()) return false;
  bool r = false;
  UniteService.EmpilerPosition();
  for (uint32_t n : aNumeros)
    if (UniteService.AllerA(n) && (r = aRappel(aDonnees))) break;
  UniteService.DepilerPosition();
  return r;
}

bool AvecCoursSuppression = true;
}  // namespace Services_detail

using namespace Services_detail;

TUniteService UniteService(Services_detail::Description());

int16_t TUniteService::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  // A sub-service links a sub-subject where a main service links a subject.
  if (aChamp.OffsetMemoire == DS::Matiere && aEnregistrement[DS::Principal] == 0) return NumeroTable::SousMatiere;
  return aChamp.TableLiee;
}

bool TUniteService::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) {
  if (aMode == 2) return true;
  const uint8_t lDerniere = aEnregistrement[DS::DerniereOption];
  TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, aTag, aMode);
  aImage[18] = lDerniere;  // the local byte is never sent
  aImage[19] = 0;
  return true;
}

void TUniteService::VersEnregistrementSection(uint8_t* aEnregistrement, uint8_t* aImage) {
  TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, 0, 1);
}

void TUniteService::EcrireTable(TStream& aFlux, const TypeLongSet* aListe) {
  void* h = Handle();
  if (!h) return;
  EmpilerPosition();
  if (!aListe) {
    for (XiPremier(h, 2); StatutXi > 0; XiSuivant(h, 2)) EcrireEnregistrement(aFlux);
  } else {
    const std::vector<uint8_t> lVide(TailleImageSection(), 0);
    for (int32_t i = 0; i < aListe->Nombre; ++i) {
      if (aListe->Elements[i] > 0 && XiPositionner(h, 2, static_cast<uint32_t>(aListe->Elements[i])) && StatutXi > 0)
        EcrireEnregistrement(aFlux);
      else
        aFlux.WriteBuffer(lVide.data(), static_cast<int32_t>(lVide.size()));
    }
  }
  DepilerPosition();
}

bool ServicePrincipal() { return UniteService.Octet(DS::Principal) != 0; }

bool ServiceEstPartDeClasse() {
  return ServicePrincipal() && ChampService(DS::Classe) != 0 && ChampService(DS::Groupe) != 0;
}

bool AllerAServicePere() {
  const uint32_t lPere = ChampService(DS::Pere);
  return lPere != 0 && UniteService.Trouver(lPere);
}

uint32_t ServicePere() {
  if (!UniteService.Existe()) return 0;
  UniteService.EmpilerPosition();
  const uint32_t r = AllerAServicePere() ? CourantService() : 0;
  UniteService.DepilerPosition();
  return r;
}

bool AllerAServiceDeGroupe() {
  if (!ServiceEstPartDeClasse()) return false;
  const std::vector<uint32_t> n = UniteService.NumerosAvecCle(3, {{DS::MarqueSuppression, 1, 0},
                                                                  {DS::Principal, 1, 1},
                                                                  {DS::Matiere, 4, ChampService(DS::Matiere)},
                                                                  {DS::Professeur, 4, ChampService(DS::Professeur)},
                                                                  {DS::Groupe, 4, ChampService(DS::Groupe)},
                                                                  {DS::Classe, 4, 0}});
  return !n.empty() && UniteService.AllerA(n.front());
}

uint32_t ServiceRacine() {
  uint32_t lCourant = CourantService();
  if (lCourant == 0) return 0;
  UniteService.EmpilerPosition();
  std::set<uint32_t> lVus{lCourant};
  while (ChampService(DS::Pere) != UniteService.Ident() && AllerAServicePere()) {
    const uint32_t n = CourantService();
    if (!lVus.insert(n).second) break;
    lCourant = n;
  }
  UniteService.DepilerPosition();
  return lCourant;
}

bool AllerAServiceDeClasse() {
  const uint32_t lDepart = CourantService();
  if (lDepart == 0 || ServicePrincipal() || ChampService(DS::Classe) == 0 || ChampService(DS::Groupe) == 0)
    return false;
  const uint32_t lClasse = ChampService(DS::Classe);
  // Up twice (sub-service, its class part, the group service), never round a loop.
  std::set<uint32_t> lVus{lDepart};
  for (int i = 0; i < 2; ++i)
    if (!AllerAServicePere() || !lVus.insert(CourantService()).second) return UniteService.AllerA(lDepart), false;
  for (uint32_t n : UniteService.NumerosAvecCle(
           7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Pere, 4, UniteService.Ident()}}))
    if (UniteService.AllerA(n) && ChampService(DS::Classe) == lClasse) return true;
  UniteService.AllerA(lDepart);
  return false;
}

bool PourChaqueService(TypeRappelTable aRappel, void* aDonnees) {
  return UniteService.PourChaque(0, aRappel, aDonnees);
}

bool PourChaqueServiceDeProfesseur(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lProfesseur = UniteProfesseur.Existe() ? XiNumeroCourant(UniteProfesseur.Handle()) : 0;
  if (lProfesseur == 0 || !UniteService.Existe()) return false;
  std::vector<uint32_t> lNumeros;
  auto lAjouter = [&](uint16_t aChamp, uint32_t aIndex) {
    for (uint32_t n : UniteService.NumerosAvecCle(aIndex, {{DS::MarqueSuppression, 1, 0}, {aChamp, 4, lProfesseur}})) {
      lNumeros.push_back(n);
      UniteService.EmpilerPosition();
      if (UniteService.AllerA(n) && ChampService(DS::SecondProfesseur) != 0)
        for (uint32_t s : UniteService.NumerosAvecCle(
                 7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, UniteService.Ident()}}))
          lNumeros.push_back(s);
      UniteService.DepilerPosition();
    }
  };
  lAjouter(DS::Professeur, 4);
  lAjouter(DS::SecondProfesseur, 9);
  bool r = false;
  UniteService.EmpilerPosition();
  for (uint32_t n : lNumeros) {
    if (!UniteService.AllerA(n)) continue;
    UniteProfesseur.EmpilerPosition();
    r = aRappel(aDonnees);
    UniteProfesseur.DepilerPosition();
    if (r) break;
  }
  UniteService.DepilerPosition();
  return r;
}

bool PourChaqueServiceDeGroupe(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteGroupe.Existe() ? XiNumeroCourant(UniteGroupe.Handle()) : 0;
  if (lGroupe == 0) return false;
  return UniteService.PourChaqueAvecCle(
      5, {{DS::MarqueSuppression, 1, 0}, {DS::Groupe, 4, lGroupe}, {DS::Classe, 4, 0}}, aRappel, aDonnees);
}

bool PourChaqueServiceDeGroupeEtParts(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteGroupe.Existe() ? XiNumeroCourant(UniteGroupe.Handle()) : 0;
  if (lGroupe == 0) return false;
  return UniteService.PourChaqueAvecCle(5, {{DS::MarqueSuppression, 1, 0}, {DS::Groupe, 4, lGroupe}}, aRappel,
                                        aDonnees);
}

bool PourChaqueServiceDeClasse(TypeRappelTable aRappel, void* aDonnees, bool aAvecParts) {
  const uint32_t lClasse = UniteClasse.Existe() ? XiNumeroCourant(UniteClasse.Handle()) : 0;
  if (lClasse == 0) return false;
  if (aAvecParts)
    return UniteService.PourChaqueAvecCle(6, {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}}, aRappel,
                                          aDonnees);
  return UniteService.PourChaqueAvecCle(
      6, {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}, {DS::Groupe, 4, 0}}, aRappel, aDonnees);
}

bool PourChaqueServiceRattache(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lCourant = CourantService();
  if (lCourant == 0) return false;
  std::vector<uint32_t> n = UniteService.NumerosAvecCle(7, {{DS::MarqueSuppression, 1, 0},
                                                            {DS::Principal, 1, UniteService.Octet(DS::Principal)},
                                                            {DS::Pere, 4, UniteService.Ident()}});
  n.erase(std::remove(n.begin(), n.end(), lCourant), n.end());  // a main service is its own parent
  return AppelerService(n, aRappel, aDonnees);
}

bool PourChaqueSousServiceDeService(TypeRappelTable aRappel, void* aDonnees) {
  if (!ServicePrincipal()) return false;
  if (ServiceEstPartDeClasse()) {
    // The sub-services are the group service's; this part gets their copies of its class.
    const uint32_t lClasse = ChampService(DS::Classe);
    std::vector<uint32_t> lCopies;
    UniteService.EmpilerPosition();
    if (AllerAServicePere())
      for (uint32_t s : UniteService.NumerosAvecCle(
               7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, UniteService.Ident()}}))
        if (UniteService.AllerA(s))
          for (uint32_t c : UniteService.NumerosAvecCle(
                   7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, UniteService.Ident()}}))
            if (UniteService.AllerA(c) && ChampService(DS::Classe) == lClasse) lCopies.push_back(c);
    UniteService.DepilerPosition();
    return AppelerService(lCopies, aRappel, aDonnees);
  }
  const uint32_t lIdent = UniteService.Ident();
  std::vector<uint32_t> n =
      UniteService.NumerosAvecCle(7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, lIdent}});
  return AppelerService(n, aRappel, aDonnees);
}

bool PourChaqueServiceRegroupe(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lIdent = UniteService.Ident();
  if (lIdent == 0) return false;
  return UniteService.PourChaqueAvecCle(
      2, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Rattachement, 4, lIdent}}, aRappel, aDonnees);
}

bool AjouterServiceAListe(void* aListe) {
  LongSetAjouter(CourantService(), *static_cast<TypeLongSet*>(aListe));
  return false;
}

uint32_t NombreSousServices() {
  uint32_t n = 0;
  PourChaqueSousServiceDeService([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  return n;
}

bool EstProfesseurDuService(uint32_t aProfesseur) {
  if (aProfesseur == 0 || !UniteService.Existe()) return false;
  if (ChampService(DS::Professeur) == aProfesseur || ChampService(DS::SecondProfesseur) == aProfesseur) return true;
  if (ServicePrincipal()) return false;
  XiSauverPosition(UniteService.Handle());
  const bool r = AllerAServicePere() &&
                 (ChampService(DS::Professeur) == aProfesseur || ChampService(DS::SecondProfesseur) == aProfesseur);
  XiRestaurerPosition(UniteService.Handle());
  return r;
}

bool ServiceAvecSecondProfesseur() {
  if (ServicePrincipal()) return ChampService(DS::SecondProfesseur) != 0;
  if (!UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  const bool r = AllerAServicePere() && ChampService(DS::SecondProfesseur) != 0;
  UniteService.DepilerPosition();
  return r;
}

bool CreerService(const uint8_t* aNouveau) { return UniteService.Creer(CM_CREER_SERVICE, aNouveau); }

bool ModifierService(const uint8_t* aNouveau) { return UniteService.Modifier(CM_MODIFIER_SERVICE, aNouveau); }

bool ModifierVolumeHoraireService(uint32_t aVolume) {
  return UniteService.ModifierChamp(CM_MODIFIER_VOLUME_HORAIRE_SERVICE, DS::VolumeHoraire, &aVolume, 4);
}

bool AffecterRattachementService(uint32_t aCible) {
  if (!ServiceEstPartDeClasse()) return false;
  if (LienEstHorsModeExclusif()) {
    EmpilerCommande(CM_AFFECTER_RATTACHEMENT_SERVICE);
    const bool r = LienRequete(CM_AFFECTER_RATTACHEMENT_SERVICE, UniteService.Ident(), 4, &aCible, true) != 0;
    DepilerCommande();
    return r;
  }
  std::vector<uint8_t> e(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
  std::memcpy(e.data() + DS::Rattachement, &aCible, 4);
  return ModifierService(e.data());
}

bool ModifierOctetLocalService(uint8_t aValeur) {
  uint8_t* e = UniteService.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  e[DS::OctetLocal] = aValeur;
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}

bool SupprimerService(bool aAvecCours) {
  const bool lAncien = AvecCoursSuppression;
  AvecCoursSuppression = aAvecCours;
  UniteService.Supprimer(CM_SUPPRIMER_SERVICE);
  AvecCoursSuppression = lAncien;
  return false;
}

void TUniteService::ApresCreation() {
  uint8_t* e = Enregistrement();
  const uint32_t lNumero = XiNumeroCourant(e);
  std::vector<uint8_t> lNouveau(e, e + DS::Taille);
  if (e[DS::Principal] != 0 && !ServiceEstPartDeClasse()) {
    std::memcpy(lNouveau.data() + DS::Pere, e + 4, 4);  // a main service is its own parent
    ModifierService(lNouveau.data());
  } else if (e[DS::Principal] == 0) {
    ModifierVolumeHoraireService(0);
  }
  AllerA(lNumero);
  // A sub-service of a group service is copied for each of its class parts.
  if (e[DS::Principal] == 0 && ChampService(DS::Classe) == 0) {
    const uint32_t lIdent = Ident();
    std::vector<uint8_t> lSous(e, e + DS::Taille);
    std::vector<uint32_t> lParts;
    EmpilerPosition();
    if (AllerAServicePere() && ChampService(DS::Classe) == 0) {
      const uint32_t lPere = Ident();
      for (uint32_t n : NumerosAvecCle(7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Pere, 4, lPere}}))
        if (n != XiNumeroCourant(Handle())) lParts.push_back(n);
    }
    for (uint32_t n : lParts) {
      if (!AllerA(n)) continue;
      std::vector<uint8_t> lCopie = lSous;
      const uint32_t lClasse = ChampService(DS::Classe);
      std::memcpy(lCopie.data() + DS::Classe, &lClasse, 4);
      std::memcpy(lCopie.data() + DS::Pere, &lIdent, 4);
      CreerService(lCopie.data());
    }
    DepilerPosition();
  }
  AllerA(lNumero);
  PourChaqueAppreciationDeService([](void*) { return SupprimerAppreciation(), false; }, nullptr);
  AllerA(lNumero);
}

void TUniteService::CascadeSuppression() {
  uint8_t* e = Enregistrement();
  const uint32_t lNumero = XiNumeroCourant(e);
  const bool lAvecCours = AvecCoursSuppression;
  if (lAvecCours) {
    auto lSupprimer = [](void*) { return SupprimerCours(), false; };
    if (ChampService(DS::Groupe) == 0)
      PourChaqueCoursDeServiceClasse(lSupprimer, nullptr);
    else
      PourChaqueCoursDeServiceGroupe(lSupprimer, nullptr);
  }
  auto lSupprimerService = [](void* aAvecCours) { return SupprimerService(*static_cast<bool*>(aAvecCours)), false; };
  bool lAvec = lAvecCours;
  if (e[DS::Principal] != 0) {
    // Own sub-services only (a class part's are its group service's copies, attached to the part's parent's).
    const std::vector<uint32_t> lSous =
        NumerosAvecCle(7, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, Ident()}});
    AppelerService(lSous, lSupprimerService, &lAvec);
  }
  AllerA(lNumero);
  if (ChampService(DS::Groupe) != 0 && ChampService(DS::Classe) == 0)
    PourChaqueServiceRattache(lSupprimerService, &lAvec);
  AllerA(lNumero);
  if (e[DS::Principal] != 0 && ChampService(DS::Groupe) == 0) {
    std::vector<uint32_t> lRegroupes =
        NumerosAvecCle(2, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Rattachement, 4, Ident()}});
    EmpilerPosition();
    for (uint32_t n : lRegroupes) {
      if (!AllerA(n)) continue;
      std::vector<uint8_t> lDetache(Enregistrement(), Enregistrement() + DS::Taille);
      std::memset(lDetache.data() + DS::Rattachement, 0, 4);
      ModifierService(lDetache.data());
    }
    DepilerPosition();
  }
  AllerA(lNumero);
  PourChaqueAppreciationDeService([](void*) { return SupprimerAppreciation(), false; }, nullptr);
  AllerA(lNumero);
}
