/*
 * Describes the subject and meta-subject tables, defines their global units and answers lookups on
 * them: labels, colours, the subjects of a meta-subject and the meta-subjects a teacher covers in
 * a class. Several routines start from whichever record is current in a unit, so callers must
 * position it first. Orders and flags are rewritten through one helper, after the record numbers
 * have been collected. The walk for a teacher first gathers meta-subjects from the class's
 * services, then hands each one to the callback until it returns true.
 */
#include "tables/enseignement/Matieres.h"

#include <cstring>
#include <set>
#include <vector>

#include "store/LongSet.h"
#include "store/Xi.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"

namespace Matieres_detail {
namespace DMM = DispositionMetaMatiere;
namespace DM = DispositionMatiere;

// Image offsets run 4 below the record offsets, so Nom at 8 lands at 4. The last copy takes 9
// bytes and so carries Ordre and DrapeauF along with Couleur: record bytes 92 to 100 become image
// bytes 88 to 96.
TypeDescriptionTable DescriptionMeta() {
  using G = GenreChampImage;
  return {"TableMetaMatiere",
          NumeroTable::MetaMatiere,
          0x15,
          DMM::Taille,
          100,
          {{G::Texte, DMM::Nom, 4, 30},
           {G::Texte, DMM::Libelle, 35, 50},
           {G::Copie, DMM::DrapeauE, 86, 1},
           {G::Copie, DMM::Couleur, 88, 9}},
          {{false, {{DMM::Ordre, 4, &ComparaisonEntiers}, {DMM::Nom, 31, &ComparaisonString}}}}};
}

// The walk over a meta-subject's subjects addresses the MetaMatiere key as number 4, so the order
// of the keys listed here must not change. The link is a record number in the record, but the
// image carries the linked ident.
TypeDescriptionTable DescriptionMatiere() {
  using G = GenreChampImage;
  return {"TableMatiere",
          NumeroTable::Matiere,
          0x17,
          DM::Taille,
          64,
          {{G::Texte, DM::Code, 4, 16},
           {G::Texte, DM::Libelle, 21, 30},
           {G::Copie, DM::Listee, 52, 1},
           {G::Copie, DM::ValeurG, 56, 4},
           {G::Lien, DM::MetaMatiere, 60, 4, NumeroTable::MetaMatiere}},
          {{false, {{DM::Code, 17, &ComparaisonString}}},
           {false, {{DM::Libelle, 31, &ComparaisonString}}},
           {false, {{DM::MetaMatiere, 4, &ComparaisonCardinaux}}}}};
}

// Overwrites bytes of the current meta-subject and saves the record. Returns false when no record
// is current or the save leaves an error status. The caller must keep aOffset plus aTaille within
// the record.
bool Reecrire(uint16_t aOffset, const void* aValeur, uint32_t aTaille) {
  uint8_t* e = UniteMetaMatiere.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  std::memcpy(e + aOffset, aValeur, aTaille);
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}

// Collects record numbers along key 2, by Ordre then Nom. Callers work from this list because
// rewriting Ordre moves a record within that very key. The list is empty when the table has no
// handle.
std::vector<uint32_t> Ordre2() {
  std::vector<uint32_t> n;
  void* h = UniteMetaMatiere.Handle();
  if (!h) return n;
  UniteMetaMatiere.EmpilerPosition();
  for (XiPremier(h, 2); StatutXi > 0; XiSuivant(h, 2)) n.push_back(XiNumeroCourant(h));
  UniteMetaMatiere.DepilerPosition();
  return n;
}

// Gives 0 when the table or the subject is absent, and leaves the current subject where it was.
uint32_t MetaDeMatiere(uint32_t aMatiere) {
  if (!UniteMatiere.Existe()) return 0;
  UniteMatiere.EmpilerPosition();
  const uint32_t r = UniteMatiere.AllerA(aMatiere) ? UniteMatiere.Valeur32(DM::MetaMatiere) : 0;
  UniteMatiere.DepilerPosition();
  return r;
}
}  // namespace Matieres_detail

TUniteTable UniteMetaMatiere(Matieres_detail::DescriptionMeta());
TUniteMatiere UniteMatiere(Matieres_detail::DescriptionMatiere());

// Changes only the record buffer and saves nothing, so the mark reaches the image being written.
void TUniteMatiere::AvantEcritureListee() { Enregistrement()[DispositionMatiere::Listee] = 1; }

bool PourChaqueMetaMatiere(TypeRappelTable aRappel, void* aDonnees) {
  return UniteMetaMatiere.PourChaque(0, aRappel, aDonnees);
}

bool DefinirOrdreMetaMatiere(int32_t aValeur) {
  return Matieres_detail::Reecrire(DispositionMetaMatiere::Ordre, &aValeur, 4);
}

bool DefinirDrapeauMetaMatiere(uint8_t aValeur) {
  return Matieres_detail::Reecrire(DispositionMetaMatiere::DrapeauF, &aValeur, 1);
}

// Numbers the meta-subjects from 1 only if all of them still have order 0. One order already set,
// or one unreachable record, leaves everything as it is. With all orders at 0 the list is sorted
// by name, so ANGLAIS, FRANCAIS, MATHS get 1, 2, 3.
void InitialiserOrdresMetaMatieres() {
  const std::vector<uint32_t> n = Matieres_detail::Ordre2();
  UniteMetaMatiere.EmpilerPosition();
  bool lAucun = true;
  for (uint32_t i : n)
    lAucun = lAucun && UniteMetaMatiere.AllerA(i) && UniteMetaMatiere.Valeur32(DispositionMetaMatiere::Ordre) == 0;
  if (lAucun)
    for (size_t i = 0; i < n.size(); ++i)
      if (UniteMetaMatiere.AllerA(n[i])) DefinirOrdreMetaMatiere(static_cast<int32_t>(i + 1));
  UniteMetaMatiere.DepilerPosition();
}

void InitialiserDrapeauxMetaMatieres() {
  const std::vector<uint32_t> n = Matieres_detail::Ordre2();
  UniteMetaMatiere.EmpilerPosition();
  bool lAucun = true;
  for (uint32_t i : n)
    lAucun = lAucun && UniteMetaMatiere.AllerA(i) && UniteMetaMatiere.Octet(DispositionMetaMatiere::DrapeauF) == 0;
  if (lAucun)
    for (uint32_t i : n)
      if (UniteMetaMatiere.AllerA(i)) DefinirDrapeauMetaMatiere(1);
  UniteMetaMatiere.DepilerPosition();
}

// Makes aClasse the current class and leaves it so. The set gives each meta-subject once even if
// several services lead to it, and in record number order.
bool PourChaqueMetaMatiereDeProfesseurDansClasse(TypeRappelTable aRappel, void* aDonnees, uint32_t aProfesseur,
                                                 uint32_t aClasse) {
  if (!UniteClasse.AllerA(aClasse) || !UniteMetaMatiere.Existe()) return false;
  struct TCollecte {
    uint32_t Professeur;
    std::set<uint32_t> Metas;
  } c{aProfesseur, {}};
  PourChaqueServiceDeClasse(
      [](void* d) {
        // Secondary services are skipped, and so are subjects without a meta-subject.
        auto* c = static_cast<TCollecte*>(d);
        if (ServicePrincipal() && UniteService.Valeur32(DispositionService::Professeur) == c->Professeur) {
          const uint32_t m = Matieres_detail::MetaDeMatiere(UniteService.Valeur32(DispositionService::Matiere));
          if (m != 0) c->Metas.insert(m);
        }
        return false;
      },
      &c, true);
  bool r = false;
  UniteMetaMatiere.EmpilerPosition();
  for (uint32_t m : c.Metas)
    if (UniteMetaMatiere.AllerA(m) && (r = aRappel(aDonnees))) break;
  UniteMetaMatiere.DepilerPosition();
  return r;
}

bool MetaMatiereDeProfesseurDansClasse() {
  // The three numbers are read first because the walk below moves the units they come from.
  const uint32_t lMeta = UniteMetaMatiere.NumeroCourant();
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (lMeta == 0 || lProfesseur == 0 || lClasse == 0) return false;
  struct TCherche {
    uint32_t Meta;
  } c{lMeta};
  const bool r = PourChaqueMetaMatiereDeProfesseurDansClasse(
      [](void* d) { return XiNumeroCourant(UniteMetaMatiere.Handle()) == static_cast<TCherche*>(d)->Meta; }, &c,
      lProfesseur, lClasse);
  UniteMetaMatiere.AllerA(lMeta);
  UniteClasse.AllerA(lClasse);
  return r;
}

bool AjouterIdentMetaMatiere(void* aEnsemble) {
  LongSetAjouter(UniteMetaMatiere.Ident(), *static_cast<TypeLongSet*>(aEnsemble));
  return false;
}

// Gives 0 when the subject has no meta-subject. Otherwise the linked meta-subject stays current
// afterwards.
int32_t CouleurMatiere() {
  const uint32_t m = UniteMatiere.Valeur32(DispositionMatiere::MetaMatiere);
  if (m == 0 || !UniteMetaMatiere.AllerA(m)) return 0;
  return static_cast<int32_t>(UniteMetaMatiere.Valeur32(DispositionMetaMatiere::Couleur));
}

bool PourChaqueMatiereDeMetaMatiere(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t m = UniteMetaMatiere.NumeroCourant();
  return m != 0 && UniteMatiere.PourChaqueAvecCle(4, {{DispositionMatiere::MetaMatiere, 4, m}}, aRappel, aDonnees);
}

void LibelleMatiere(std::string& aTexte) { aTexte = UniteMatiere.Texte(DispositionMatiere::Libelle, 30); }

void LibelleMatiereDe(uint32_t aMatiere, bool aAvecCode, std::string& aTexte) {
  // Cleared first, so a missing table or subject gives an empty text.
  aTexte.clear();
  if (!UniteMatiere.Existe()) return;
  XiSauverPosition(UniteMatiere.Handle());
  if (UniteMatiere.AllerA(aMatiere)) {
    const std::string lCode = UniteMatiere.Texte(DispositionMatiere::Code, 16);
    LibelleMatiere(aTexte);
    if (aAvecCode && !lCode.empty()) aTexte = lCode + " - " + aTexte;
  }
  XiRestaurerPosition(UniteMatiere.Handle());
}

bool AjouterIdentMatiere(void* aEnsemble) {
  LongSetAjouter(UniteMatiere.Ident(), *static_cast<TypeLongSet*>(aEnsemble));
  return false;
}
