#include "base/SousEnsembleProfesseur.h"

#include <vector>

#include "store/LongSet.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/AppreciationsGeneriques.h"
#include "tables/references/Coefficients.h"
#include "tables/references/Matieres.h"

namespace SousEnsembleProfesseur_detail {
namespace DS = DispositionService;

struct TFermeture {
  TypeEnsemblesParTable* Ensembles;
  uint32_t Professeur;             // record number
  std::vector<uint32_t> Services;  // record numbers of the services closed
};

TypeLongSet* Ensemble(TypeEnsemblesParTable& e, int32_t aTable) {
  const int16_t s = SlotSousEnsembleDeTable[aTable];
  return s < 0 ? nullptr : &e.Ensembles[static_cast<size_t>(s)];
}

bool Ajouter(TypeEnsemblesParTable& e, int32_t aTable, uint32_t aValeur) {
  TypeLongSet* s = Ensemble(e, aTable);
  return s && aValeur != 0 && LongSetAjouter(aValeur, *s);
}

bool Contient(TypeEnsemblesParTable& e, int32_t aTable, uint32_t aValeur) {
  TypeLongSet* s = Ensemble(e, aTable);
  int32_t p;
  return s && LongSetChercher(aValeur, *s, p);
}

// Ident of record aNumero of table aTable (0 when it does not load).
uint32_t IdentDe(int32_t aTable, uint32_t aNumero) {
  int32_t lLien = static_cast<int32_t>(aNumero);
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !ConvertirLienEnIdentifiant(lLien, u->Handle())) return 0;
  return static_cast<uint32_t>(lLien);
}

void AjouterLien(TypeEnsemblesParTable& e, int32_t aTable, uint32_t aNumero) {
  if (aNumero) Ajouter(e, aTable, IdentDe(aTable, aNumero));
}

void Collecter(TypeLongSet& aLocal);

bool CollecterRappel(void* d) {
  Collecter(*static_cast<TypeLongSet*>(d));
  return false;
}

bool CollecterRacineRappel(void* d) {
  UniteService.EmpilerPosition();
  if (const uint32_t r = ServiceRacine()) UniteService.AllerA(r);
  Collecter(*static_cast<TypeLongSet*>(d));
  UniteService.DepilerPosition();
  return false;
}

void Collecter(TypeLongSet& aLocal) {
  const uint32_t n = XiNumeroCourant(UniteService.Handle());
  if (!LongSetAjouter(n, aLocal)) return;
  if (UniteService.Valeur32(DS::Groupe) != 0) PourChaqueServiceRattache(&CollecterRappel, &aLocal);
  if (ServicePrincipal()) PourChaqueSousServiceDeService(&CollecterRappel, &aLocal);
  PourChaqueServiceRegroupe(&CollecterRacineRappel, &aLocal);
}

// Remark rule (current remark): its class, when it has one, is in the class set.
bool RegleAppreciation(void* d) {
  TypeEnsemblesParTable& e = *static_cast<TFermeture*>(d)->Ensembles;
  const uint32_t c = UniteAppreciation.Valeur32(DispositionAppreciation::Classe);
  if (c != 0 && !Contient(e, NumeroTable::Classe, IdentDe(NumeroTable::Classe, c))) return false;
  const uint32_t lNumero = XiNumeroCourant(UniteAppreciation.Handle());
  if (AppreciationRetenue(lNumero)) Ajouter(e, NumeroTable::Appreciation, UniteAppreciation.Ident());
  return false;
}

// Coefficient rule (current general coefficient): kept when its subject is carried.
bool RegleCoefficient(void* d) {
  TypeEnsemblesParTable& e = *static_cast<TFermeture*>(d)->Ensembles;
  const uint32_t m =
      IdentDe(NumeroTable::Matiere, UniteCoefficientGeneral.Valeur32(DispositionCoefficientGeneral::Matiere));
  if (!m || !Contient(e, NumeroTable::Matiere, m)) return false;
  AjouterLien(e, NumeroTable::JeuCoefficient,
              UniteCoefficientGeneral.Valeur32(DispositionCoefficientGeneral::JeuCoefficient));
  Ajouter(e, NumeroTable::CoefficientGeneral, UniteCoefficientGeneral.Ident());
  return false;
}

bool AjouterSousMatiere(void* d) {
  Ajouter(*static_cast<TFermeture*>(d)->Ensembles, NumeroTable::SousMatiere, UniteSousMatiere.Ident());
  return false;
}

void RegleService(TFermeture& f) {
  TypeEnsemblesParTable& e = *f.Ensembles;
  void* h = UniteService.Handle();
  if (!Ajouter(e, NumeroTable::Service, XiPosition(h, 2))) return;
  f.Services.push_back(XiNumeroCourant(h));
  AjouterLien(e, NumeroTable::Professeur, UniteService.Valeur32(DS::Professeur));
  AjouterLien(e, NumeroTable::Professeur, UniteService.Valeur32(DS::SecondProfesseur));
  if (const uint32_t c = UniteService.Valeur32(DS::Classe)) {
    UniteClasse.EmpilerPosition();
    if (UniteClasse.AllerA(c)) {
      Ajouter(e, NumeroTable::Classe, UniteClasse.Ident());
      AjouterLien(e, NumeroTable::Professeur, UniteClasse.Valeur32(DispositionClasse::ProfesseurPrincipal1));
      AjouterLien(e, NumeroTable::Professeur, UniteClasse.Valeur32(DispositionClasse::ProfesseurPrincipal2));
      AjouterLien(e, NumeroTable::Niveau, UniteClasse.Valeur32(DispositionClasse::Niveau));
      AjouterLien(e, NumeroTable::ExamenScolaire, UniteClasse.Valeur32(DispositionClasse::ExamenScolaire));
    }
    UniteClasse.DepilerPosition();
  }
  AjouterLien(e, NumeroTable::Groupe, UniteService.Valeur32(DS::Groupe));
  if (const uint32_t m = UniteService.Valeur32(DS::Matiere)) {
    UniteMatiere.EmpilerPosition();
    if (UniteMatiere.AllerA(m)) {
      Ajouter(e, NumeroTable::Matiere, UniteMatiere.Ident());
      AjouterLien(e, NumeroTable::MetaMatiere, UniteMatiere.Valeur32(DispositionMatiere::MetaMatiere));
    }
    UniteMatiere.DepilerPosition();
  }
  AjouterLien(e, NumeroTable::SurMatiere, UniteService.Valeur32(DS::SurMatiere));
  if (UniteAppreciation.Existe()) PourChaqueAppreciationDeService(&RegleAppreciation, &f);
}

// Closure from the current service: its root, the services connected to it, each closed once.
bool FermetureService(void* d) {
  auto& f = *static_cast<TFermeture*>(d);
  UniteService.EmpilerPosition();
  TypeLongSet lLocal;
  LongSetInitialiser(lLocal);
  if (const uint32_t r = ServiceRacine()) UniteService.AllerA(r);
  Collecter(lLocal);
  for (int32_t i = 0; i < lLocal.Nombre; ++i)
    if (UniteService.AllerA(lLocal.Elements[i])) RegleService(f);
  LongSetLiberer(lLocal);
  UniteService.DepilerPosition();
  return false;
}

bool ServicesDeClasse(void* d) {
  PourChaqueServiceDeClasse(&FermetureService, d, true);
  return false;
}
}  // namespace SousEnsembleProfesseur_detail

using namespace SousEnsembleProfesseur_detail;

void ConstruireSousEnsembleProfesseur(TypeEnsemblesParTable& e) {
  // 1. Ident 1 of five tables, where that record exists.
  for (int32_t t :
       {NumeroTable::Professeur, NumeroTable::Classe, NumeroTable::Groupe, NumeroTable::Matiere, NumeroTable::Niveau}) {
    TUniteTable* u = UniteDeNumero(t);
    if (!u || !u->Existe()) continue;
    u->EmpilerPosition();
    if (u->Trouver(1)) Ajouter(e, t, 1);
    u->DepilerPosition();
  }
  // 2. Every civility.
  if (TUniteTable* u = UniteDeNumero(NumeroTable::Civilite); u && u->Existe()) {
    void* h = u->Handle();
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1))
      Ajouter(e, NumeroTable::Civilite, u->Ident());
  }
  if (!UniteProfesseur.Existe() || XiNumeroCourant(UniteProfesseur.Handle()) == 0) return;
  TFermeture f{&e, XiNumeroCourant(UniteProfesseur.Handle()), {}};
  const uint32_t lIdentProfesseur = UniteProfesseur.Ident();
  // 3, 4. The teacher's profile and the teacher.
  UniteAutorisationProfesseur.EmpilerPosition();
  AjouterLien(e, NumeroTable::AutorisationProfesseur, UniteProfesseur.Valeur32(DispositionProfesseur::Autorisation));
  UniteAutorisationProfesseur.DepilerPosition();
  Ajouter(e, NumeroTable::Professeur, lIdentProfesseur);
  // 5, 6. The teacher's services, and the services of the classes the teacher heads.
  if (UniteService.Existe()) {
    PourChaqueServiceDeProfesseur(&FermetureService, &f);
    PourChaqueClasseDeProfesseurPrincipal(&ServicesDeClasse, &f);
  }
  // 7. Sub-subjects of the carried subjects.
  if (TypeLongSet* m = Ensemble(e, NumeroTable::Matiere); m && UniteMatiere.Existe() && UniteSousMatiere.Existe()) {
    const std::vector<uint32_t> lMatieres(m->Elements, m->Elements + std::max(m->Nombre, 0));
    UniteMatiere.EmpilerPosition();
    for (uint32_t i : lMatieres)
      if (UniteMatiere.Trouver(i)) PourChaqueSousMatiereDeMatiere(&AjouterSousMatiere, &f);
    UniteMatiere.DepilerPosition();
  }
  // 11. Class pass: coefficients, and the class remarks of the classes the teacher heads.
  if (TypeLongSet* c = Ensemble(e, NumeroTable::Classe); c && UniteClasse.Existe()) {
    const std::vector<uint32_t> lClasses(c->Elements, c->Elements + std::max(c->Nombre, 0));
    UniteClasse.EmpilerPosition();
    for (uint32_t i : lClasses) {
      if (!UniteClasse.Trouver(i) || UniteClasse.Texte(DispositionClasse::Nom, 30).empty()) continue;
      if (UniteCoefficientGeneral.Existe()) PourChaqueCoefficientGeneralDeClasse(&RegleCoefficient, &f);
      if (UniteAppreciation.Existe() &&
          EstProfesseurPrincipalDeClasse(f.Professeur, XiNumeroCourant(UniteClasse.Handle())))
        PourChaqueAppreciationDeClasse(&RegleAppreciation, &f);
    }
    UniteClasse.DepilerPosition();
  }
  // Assessments of the closed services, and their marks.
  if (UniteDevoir.Existe() && !f.Services.empty()) {
    TypeLongSet lServices;
    LongSetInitialiser(lServices);
    for (uint32_t s : f.Services) LongSetAjouter(s, lServices);
    void* h = UniteDevoir.Handle();
    UniteDevoir.EmpilerPosition();
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1)) {
      int32_t p;
      if (LongSetChercher(UniteDevoir.Valeur32(DispositionDevoir::Service), lServices, p))
        Ajouter(e, NumeroTable::Devoir, UniteDevoir.Ident());
    }
    UniteDevoir.DepilerPosition();
    LongSetLiberer(lServices);
    if (UniteNoteDEleve.Existe()) {
      void* n = UniteNoteDEleve.Handle();
      UniteNoteDEleve.EmpilerPosition();
      for (bool ok = XiPremier(n, 1); ok && StatutXi > 0; ok = XiSuivant(n, 1)) {
        const uint32_t lDevoir = IdentDe(NumeroTable::Devoir, UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Devoir));
        const uint32_t lEleve = IdentDe(NumeroTable::Eleve, UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Eleve));
        if (lDevoir && Contient(e, NumeroTable::Devoir, lDevoir) && Contient(e, NumeroTable::Eleve, lEleve))
          Ajouter(e, NumeroTable::NoteDEleve, XiNumeroCourant(n));
      }
      UniteNoteDEleve.DepilerPosition();
    }
  }
  // 12. Generic appreciations shared or of this teacher, with their families.
  if (UniteAppreciationGenerique.Existe()) {
    void* h = UniteAppreciationGenerique.Handle();
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1)) {
      const uint32_t lProf = UniteAppreciationGenerique.Valeur32(DispositionAppreciationGenerique::Professeur);
      if (lProf != 0 && lProf != f.Professeur) continue;
      const uint32_t lFamille = UniteAppreciationGenerique.Valeur32(DispositionAppreciationGenerique::Famille);
      UniteFamilleGenerique.EmpilerPosition();
      if (lFamille && UniteFamilleGenerique.AllerA(lFamille)) {
        AjouterLien(e, NumeroTable::Professeur,
                    UniteFamilleGenerique.Valeur32(DispositionFamilleGenerique::Professeur));
        Ajouter(e, NumeroTable::FamilleGenerique, UniteFamilleGenerique.Ident());
        Ajouter(e, NumeroTable::AppreciationGenerique, UniteAppreciationGenerique.Ident());
      }
      UniteFamilleGenerique.DepilerPosition();
    }
  }
}

uint32_t NombreDevoirsReliesAProfesseur(uint32_t aProfesseur) {
  if (!UniteProfesseur.Existe() || !UniteService.Existe() || !UniteDevoir.Existe()) return 0;
  UniteProfesseur.EmpilerPosition();
  TypeEnsemblesParTable* e = nullptr;
  CreerEnsemblesParTable(e);
  uint32_t n = 0;
  if (UniteProfesseur.AllerA(aProfesseur)) {
    ConstruireSousEnsembleProfesseur(*e);
    n = static_cast<uint32_t>(Ensemble(*e, NumeroTable::Devoir)->Nombre);
  }
  LibererEnsemblesParTable(e);
  UniteProfesseur.DepilerPosition();
  return n;
}
