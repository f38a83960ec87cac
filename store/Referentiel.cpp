/*
 * Keeps a tree of article classes that mirrors their inheritance, with TArticle at the root. A
 * node holds the columns its class adds and, for each base, either the table of that class or a
 * pair without table showing that a descendant has one. Nodes are made on demand, parents and
 * referred classes first, and adding or removing a table updates the pairs of its ancestors.
 * Changes mark the tree for verification; Verifier checks its structure and that referred classes
 * come before the classes that refer to them.
 */
#include "store/Referentiel.h"

#include <algorithm>
#include <pugixml.hpp>
#include <set>

#include "core/Erreur.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "store/Article.h"
#include "store/Base.h"
#include "store/ChampReference.h"
#include "store/CustomTable.h"
#include "store/Table.h"

VESTRAL_CLASSE_IMPL(TNoeudReferentiel, TObject)

namespace Referentiel_detail {
std::unique_ptr<TNoeudReferentiel>& Racine() {
  static std::unique_ptr<TNoeudReferentiel> lRacine;
  return lRacine;
}
bool gAVerifier = false;
// Classes whose node is being made (guards against reference cycles).
std::set<const TClasseArticle*>& EnConstruction() {
  // Shared by the nested calls of NoeudPourClasse, so a class reached again through a column is
  // recognised.
  static std::set<const TClasseArticle*> lClasses;
  return lClasses;
}
uintptr_t Adresse(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace Referentiel_detail

TNoeudReferentiel::TNoeudReferentiel(const TClasseArticle* aClasse, TNoeudReferentiel* aParent)
    : Classe(aClasse), Parent(aParent) {
  Profondeur = aParent ? aParent->Profondeur + 1 : 0;
  // PaireDeBase searches this kind of array and AjouterTable relies on a refused insertion, hence
  // sorted arrays without duplicates.
  ClassesBases.SetAvecDoublons(false);
  ClassesBases.SetToujoursTrie(true);
  BasesEtTables.SetAvecDoublons(false);
  BasesEtTables.SetToujoursTrie(true);
}

TNoeudReferentiel::~TNoeudReferentiel() {
  // Set before the children go, so that tables or nodes withdrawn from this node meanwhile do not
  // mark the tree for verification again.
  EnDestruction = true;
  Fils.clear();
}

// Positions among siblings and depths are what Comparer works on, so the whole subtree is
// renumbered after each change of children.
void TNoeudReferentiel::Renumeroter() {
  for (size_t i = 0; i < Fils.size(); ++i) {
    Fils[i]->Profondeur = Profondeur + 1;
    Fils[i]->Numero = static_cast<int32_t>(i);
    Fils[i]->Renumeroter();
  }
}

void TNoeudReferentiel::Ajouter(std::unique_ptr<TNoeudReferentiel> aFils) {
  aFils->Parent = this;
  Fils.push_back(std::move(aFils));
  Renumeroter();
  TReferentiel::MarquerPourVerification();
}

// Ownership passes to the caller, and dropping the result destroys the subtree. A node that is not
// a direct child gives null and changes nothing.
std::unique_ptr<TNoeudReferentiel> TNoeudReferentiel::Retirer(TNoeudReferentiel* aFils) {
  auto it = std::find_if(Fils.begin(), Fils.end(), [&](const auto& f) { return f.get() == aFils; });
  if (it == Fils.end()) return nullptr;
  std::unique_ptr<TNoeudReferentiel> lFils = std::move(*it);
  Fils.erase(it);
  lFils->Parent = nullptr;
  Renumeroter();
  if (!EnDestruction) TReferentiel::MarquerPourVerification();
  return lFils;
}

std::string TNoeudReferentiel::Adresse() const {
  std::string lAdresse = std::to_string(Numero);
  // Numbers are put in front while climbing: child 2 of child 1 of the root gives the root's
  // number followed by .1.2.
  for (const TNoeudReferentiel* n = Parent; n; n = n->Parent) lAdresse = std::to_string(n->Numero) + "." + lAdresse;
  return lAdresse;
}

std::string TNoeudReferentiel::EnTexte() const {
  return Format("Classe = %s; Adresse = %s; Nombre champs = %d; Nombre tables = %d",
                {std::string(Classe->Nom), Adresse(), static_cast<int32_t>(ChampsPublies.size()),
                 BasesEtTables.NombreElements});
}

std::string TNoeudReferentiel::TracerProprietes() const {
  std::string lTexte = "Classe = " + std::string(Classe->Nom) + "\r\nAdresse = " + Adresse();
  for (const auto& c : ChampsPublies) lTexte += "\r\n" + c->TracerProprietes();
  return lTexte;
}

// Looks up without creating: it finds the parent class's node by recursion, then searches its
// children. The result is null as soon as one ancestor has no node.
TNoeudReferentiel* TNoeudReferentiel::NoeudDeClasse(const TClasseArticle* aClasse) {
  if (!aClasse) return nullptr;
  if (aClasse == Classe) return this;
  if (aClasse == &TArticle::Classe()) return TReferentiel::Racine();
  const TClasseArticle* lParente = aClasse->ClasseParente();
  TNoeudReferentiel* lNoeudParent = lParente ? NoeudDeClasse(lParente) : nullptr;
  if (!lNoeudParent) return nullptr;
  for (auto& f : lNoeudParent->Fils)
    if (f->Classe == aClasse) return f.get();
  return nullptr;
}

// Returns the existing node or builds it with its missing ancestors. The class must not be null,
// since its parent is read when the lookup finds nothing.
TNoeudReferentiel* TNoeudReferentiel::NoeudPourClasse(const TClasseArticle* aClasse) {
  if (TNoeudReferentiel* n = NoeudDeClasse(aClasse)) return n;
  const TClasseArticle* lParente = aClasse->ClasseParente();
  if (!lParente) return nullptr;
  auto& lEnCours = Referentiel_detail::EnConstruction();
  // A class already being built further up the call chain gives null, which ends reference cycles
  // such as A referring to B and B back to A.
  if (!lEnCours.insert(aClasse).second) return nullptr;
  TNoeudReferentiel* lNoeudParent = NoeudPourClasse(lParente);
  TListeChampsPublies lListe(aClasse);
  int32_t n = lNoeudParent ? lNoeudParent->NombreChampsTotal : 0;
  // Starts after the inherited columns, which the parent's node has dealt with. Referred classes
  // get their nodes before this one is attached, so among siblings they receive lower numbers, the
  // order Verifier expects.
  for (int32_t i = n; i < lListe.NombreElements(); ++i)
    if (const TClasseArticle* c = lListe.Elements[i]->ClasseArticle; c && !lEnCours.count(c)) NoeudPourClasse(c);
  TNoeudReferentiel* lResultat = nullptr;
  if (lNoeudParent) {
    auto lNoeud = std::make_unique<TNoeudReferentiel>(aClasse, lNoeudParent);
    lNoeud->NombreChampsTotal = lListe.NombreElements();
    // With 5 inherited columns out of 8, the node keeps positions 5 to 7 and a total of 8;
    // ListeChampsPublies joins the parts again.
    for (int32_t i = n; i < lListe.NombreElements(); ++i) lNoeud->ChampsPublies.push_back(lListe.Elements[i]);
    lResultat = lNoeud.get();
    lNoeudParent->Ajouter(std::move(lNoeud));
  }
  lEnCours.erase(aClasse);
  return lResultat;
}

int32_t TNoeudReferentiel::PaireDeBase(TBase* aBase) const {
  int32_t i;
  // The key has no table, but the pair found may hold one; callers test its Table to tell a real
  // table from a mere marker.
  return BasesEtTables.Chercher(TypeBaseEtTable{aBase, nullptr}, i, DEBUT_RECHERCHE) ? i : -1;
}

namespace Referentiel_detail {
bool AjouterPaire(TArrayOfBaseEtTable& v, const TypeBaseEtTable& p) { return v.Ajouter(p) != -1; }
}  // namespace Referentiel_detail

bool TNoeudReferentiel::AjouterTable(TCustomTable* aTable) {
  // A refused pair ends the call before the ancestors or the verification mark are touched.
  if (!Referentiel_detail::AjouterPaire(BasesEtTables, {aTable->Base, aTable})) return false;
  if (TBase* b = aTable->Base) {
    const TClass* lClasse = b->ClassType();
    // Only classes derived from TBase are noted, not TBase itself.
    if (lClasse != TBase::StaticClass()) ClassesBases.Ajouter(lClasse);
    if (Parent) Parent->AjouterBase(b);
  }
  TReferentiel::MarquerPourVerification();
  return true;
}

// Leaves a marker in this node and its ancestors up to the root, so searches and exports for a
// base can tell from a node whether its branch concerns it. A marker already present is no
// obstacle to the climb.
void TNoeudReferentiel::AjouterBase(TBase* aBase) {
  Referentiel_detail::AjouterPaire(BasesEtTables, {aBase, nullptr});
  if (Parent) Parent->AjouterBase(aBase);
}

bool TNoeudReferentiel::RetirerTable(TCustomTable* aTable) {
  int32_t i = PaireDeBase(aTable->Base);
  if (i < 0 || BasesEtTables.GetElement(i).Table != aTable) return false;
  // The pair must go before the parent is told, as RetirerBase looks through the subtree and would
  // still find this table.
  BasesEtTables.SupprimerEtDecaler(i, false);
  if (aTable->Base && Parent) Parent->RetirerBase(aTable->Base);
  if (!EnDestruction) TReferentiel::MarquerPourVerification();
  return true;
}

// Markers without a table do not count; only a real table in this node or below gives true.
bool TNoeudReferentiel::ContientBaseDansSousArbre(TBase* aBase) const {
  int32_t i = PaireDeBase(aBase);
  if (i >= 0 && BasesEtTables.GetElement(i).Table) return true;
  for (const auto& f : Fils)
    if (f->ContientBaseDansSousArbre(aBase)) return true;
  return false;
}

void TNoeudReferentiel::RetirerBase(TBase* aBase) {
  int32_t i = PaireDeBase(aBase);
  // The climb stops at the first node that still needs the base. If two sibling classes have
  // tables in it, removing one leaves the parent's marker because the other is still found.
  if (i < 0 || BasesEtTables.GetElement(i).Table || ContientBaseDansSousArbre(aBase)) return;
  BasesEtTables.SupprimerEtDecaler(i, false);
  if (Parent) Parent->RetirerBase(aBase);
}

// Visits a node before its children and stops at the first non-zero result, which it returns. With
// a base given, a table found here ends the search of this branch, as descendants must not have
// one in the same base.
int32_t TNoeudReferentiel::ParcourirTables(TVisiteurTables& aVisiteur, TBase* aBase) {
  if (aBase) {
    int32_t i = PaireDeBase(aBase);
    if (i >= 0 && BasesEtTables.GetElement(i).Table) return aVisiteur.Traiter(BasesEtTables.GetElement(i).Table);
  } else {
    // The pairs are copied first, so a visitor that adds or removes tables does not shift the
    // indexes being read.
    std::vector<TypeBaseEtTable> lPaires;
    for (int32_t i = 0; i < BasesEtTables.NombreElements; ++i) lPaires.push_back(BasesEtTables.GetElement(i));
    for (const auto& p : lPaires)
      if (p.Table)
        if (int32_t r = aVisiteur.Traiter(p.Table)) return r;
  }
  for (size_t f = 0; f < Fils.size(); ++f)
    if (int32_t r = Fils[f]->ParcourirTables(aVisiteur, aBase)) return r;
  return 0;
}

namespace Referentiel_detail {
struct TTrouverTables : TVisiteurTables {
  std::vector<TCustomTable*> Tables;
  int32_t Traiter(TCustomTable* aTable) override {
    Tables.push_back(aTable);
    return 0;
  }
};
}  // namespace Referentiel_detail

std::vector<TCustomTable*> TNoeudReferentiel::ListeTables(TBase* aBase) {
  Referentiel_detail::TTrouverTables v;
  ParcourirTables(v, aBase);
  return v.Tables;
}

int32_t TNoeudReferentiel::CompterTables(TBase* aBase) { return static_cast<int32_t>(ListeTables(aBase).size()); }

// Brings both nodes to the same depth, then climbs until they share a parent and compares their
// numbers there. The result is 1 when A comes first: for 0.1.4 and 0.2, A rises to 0.1 and 1 is
// below 2. A node and its ancestor give 0. Both must belong to the same tree.
int32_t TNoeudReferentiel::Comparer(const TNoeudReferentiel* A, const TNoeudReferentiel* B) {
  if (A == B) return 0;
  while (A->Profondeur > B->Profondeur) A = A->Parent;
  while (B->Profondeur > A->Profondeur) B = B->Parent;
  if (A == B) return 0;
  while (A->Parent != B->Parent) {
    A = A->Parent;
    B = B->Parent;
  }
  return A->Numero < B->Numero ? 1 : -1;
}

void TNoeudReferentiel::ExporterXML(pugi::xml_node& aNoeud, TBase* aBase) const {
  // Markers reach up to the root, so a node without a pair for the base has no table of it below
  // and its branch can be left out.
  if (aBase && PaireDeBase(aBase) < 0) return;
  pugi::xml_node lNoeud = aNoeud.append_child("noeud");
  lNoeud.append_attribute("classe") = Classe->Nom;
  for (const auto& c : ChampsPublies) {
    pugi::xml_node lChamp = lNoeud.append_child("champ");
    // pugixml copies the value, so the temporary converted string may be passed.
    lChamp.append_attribute("nom") = Cp1252VersUtf8(c->Libelle).c_str();
    lChamp.append_attribute("type") = Cp1252VersUtf8(c->NomDuType).c_str();
  }
  for (const auto& f : Fils) f->ExporterXML(lNoeud, aBase);
}

// ---- TReferentiel -----------------------------------------------------------

TNoeudReferentiel* TReferentiel::Racine() {
  auto& r = Referentiel_detail::Racine();
  if (!r) r = std::make_unique<TNoeudReferentiel>(&TArticle::Classe(), nullptr);
  return r.get();
}

bool TReferentiel::RacineExiste() { return Referentiel_detail::Racine() != nullptr; }

bool TReferentiel::AjouterClasse(const TClasseArticle* aClasse) {
  if (aClasse) Racine()->NoeudPourClasse(aClasse);
  return true;
}

bool TReferentiel::AjouterTable(TCustomTable* aTable) {
  TNoeudReferentiel* n = Racine()->NoeudPourClasse(aTable->ClasseArticle);
  return n && n->AjouterTable(aTable);
}

bool TReferentiel::RetirerTable(TCustomTable* aTable) {
  // Tested first because Racine() would create a new root, for instance when a table is removed
  // after Finaliser.
  if (!RacineExiste()) return false;
  TNoeudReferentiel* n = Racine()->NoeudDeClasse(aTable->ClasseArticle);
  return n && n->RetirerTable(aTable);
}

void TReferentiel::AjouterReference(TCustomChamp* aChamp, const TClasseArticle* aClasse) {
  TNoeudReferentiel* n = Racine()->NoeudPourClasse(aClasse);
  if (!n) return;
  // The array is made at the first reference, so nodes that no column refers to have none.
  if (!n->References) {
    n->References = std::make_unique<TArrayOfChamp>(32, true);
    n->References->SetAvecDoublons(false);
    n->References->SetModeComparaison(1);
  }
  n->References->Ajouter(aChamp);
  MarquerPourVerification();
}

void TReferentiel::RetirerReference(TCustomChamp* aChamp, const TClasseArticle* aClasse) {
  if (!RacineExiste()) return;
  TNoeudReferentiel* n = Racine()->NoeudDeClasse(aClasse);
  if (!n) return;
  if (n->References) n->References->Retirer(aChamp);
  if (!n->EnDestruction) MarquerPourVerification();
}

bool TReferentiel::SupprimerTables(TBase* aBase) {
  if (!RacineExiste()) return true;
  // ListeTables returns a separate list, so tables can be deleted without walking a tree that
  // changes. A null base deletes the tables of all bases.
  for (TCustomTable* t : Racine()->ListeTables(aBase)) delete t;
  return true;
}

namespace Referentiel_detail {
// Follows the source's markers down to the nodes that hold its tables, recreates each structure in
// the destination, then leaves a marker for the destination on the way back.
void CopierNoeud(TNoeudReferentiel* n, TBase* aSource, TBase* aDestination) {
  int32_t i = n->PaireDeBase(aSource);
  if (i < 0) return;
  if (TCustomTable* lSource = n->BasesEtTables.GetElement(i).Table) {
    TTable* lTable = aDestination->CreerTableVierge();
    lTable->AssignerStructure(lSource, aSource, aDestination);
    lTable->Base = aDestination;
    lTable->Enregistrer();
    return;
  }
  for (size_t f = 0; f < n->Fils.size(); ++f) CopierNoeud(n->Fils[f].get(), aSource, aDestination);
  AjouterPaire(n->BasesEtTables, {aDestination, nullptr});
}
}  // namespace Referentiel_detail

void TReferentiel::CopierBase(TBase* aSource, TBase* aDestination) {
  // The destination is emptied first, so it must not be the source.
  SupprimerTables(aDestination);
  Referentiel_detail::CopierNoeud(Racine(), aSource, aDestination);
}

int32_t TReferentiel::ParcourirTables(TVisiteurTables& aVisiteur, TBase* aBase) {
  return Racine()->ParcourirTables(aVisiteur, aBase);
}

std::vector<TCustomTable*> TReferentiel::ListeTables(const TClasseArticle* aClasse, TBase* aBase) {
  TNoeudReferentiel* n = Racine()->NoeudDeClasse(aClasse);
  return n ? n->ListeTables(aBase) : std::vector<TCustomTable*>{};
}

TListeChampsPublies TReferentiel::ListeChampsPublies(const TClasseArticle* aClasse) {
  TListeChampsPublies lListe;
  lListe.ClasseArticle = aClasse;
  TNoeudReferentiel* n = Racine()->NoeudDeClasse(aClasse);
  std::vector<TNoeudReferentiel*> lChaine;
  for (; n; n = n->Parent) lChaine.push_back(n);
  // The chain runs from the class to the root; reading it backwards puts inherited columns first,
  // so positions are column numbers again. A class without a node gives an empty list.
  for (auto it = lChaine.rbegin(); it != lChaine.rend(); ++it)
    lListe.Elements.insert(lListe.Elements.end(), (*it)->ChampsPublies.begin(), (*it)->ChampsPublies.end());
  return lListe;
}

// The parts are bits: 1 for the class tree, 2 for the schema, 4 for the data, so 5 writes the tree
// and the data.
void TReferentiel::ExporterXML(pugi::xml_node& aNoeud, int aParties, TBase* aBase) {
  if (aParties & 1) {
    pugi::xml_node lReferentiel = aNoeud.append_child("referentiel");
    Racine()->ExporterXML(lReferentiel, aBase);
  }
  if (!(aParties & 6)) return;
  std::vector<TBase*> lBases;
  std::vector<TCustomTable*> lTablesSansBase;
  std::vector<const TClass*> lClassesBases;
  std::vector<const TClasseArticle*> lClassesTables;
  auto lAjouter = [](auto& v, auto x) {
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  };
  for (TCustomTable* t : Racine()->ListeTables(aBase)) {
    if (t->Base) {
      lAjouter(lBases, t->Base);
      lAjouter(lClassesBases, t->Base->ClassType());
    } else {
      lAjouter(lTablesSansBase, t);
      lAjouter(lClassesTables, t->ClasseArticle);
    }
  }
  if (aParties & 2) {
    pugi::xml_node lSchema = aNoeud.append_child("schema");
    // One table stands for its class in the schema, hence the stop at the first match; bases are
    // treated the same way below.
    for (const TClasseArticle* c : lClassesTables)
      for (TCustomTable* t : lTablesSansBase)
        if (t->ClasseArticle == c) {
          t->ExporterXML(lSchema, 1);
          break;
        }
    for (const TClass* c : lClassesBases)
      for (TBase* b : lBases)
        if (b->ClassType() == c) {
          b->ExporterXML(lSchema, 1);
          break;
        }
  }
  if (aParties & 4) {
    pugi::xml_node lData = aNoeud.append_child("data");
    for (TCustomTable* t : lTablesSansBase) t->ExporterXML(lData, 2);
    for (TBase* b : lBases) b->ExporterXML(lData, 2);
  }
}

namespace Referentiel_detail {
void VerifierNoeud(TNoeudReferentiel* n, std::vector<std::string>& aMessages) {
  if (n->Parent && n->Parent->Classe != n->Classe->ClasseParente())
    aMessages.push_back(
        Format("La classe du noeud parent (%s) n'est pas un anc\xEAtre de la classe du noeud (%s)",
               {std::string(n->Parent->Classe->Nom), std::string(n->Classe->Nom)}));
  for (int32_t k = 0; k < n->BasesEtTables.NombreElements; ++k) {
    const TypeBaseEtTable p = n->BasesEtTables.GetElement(k);
    if (p.Base) {
      // A base present here must also be in the parent, since AjouterBase marks the whole way up.
      if (n->Parent && n->Parent->PaireDeBase(p.Base) < 0)
        aMessages.push_back(Format("Le p\xE8re du noeud devrait avoir la m\xEAme base : %s", {n->EnTexte()}));
      if (p.Table)
        for (const auto& f : n->Fils)
          if (f->PaireDeBase(p.Base) >= 0) {
            aMessages.push_back(Format("Un fils du noeud ne doit pas avoir la m\xEAme base : %s", {n->EnTexte()}));
            break;
          }
    } else if (!p.Table) {
      aMessages.push_back(Format("Table et Base \xE0 NIL pour le noeud : %s", {n->EnTexte()}));
    }
    if (!p.Table) continue;
    for (const auto& c : p.Table->Champs) {
      auto* r = dynamic_cast<TChampReference*>(c);
      if (!r || !r->Classe) continue;
      TNoeudReferentiel* lReference = TReferentiel::Racine()->NoeudDeClasse(r->Classe);
      // A positive result means this class comes before the one it refers to. References to an
      // ancestor or to the class itself give 0 and are accepted.
      if (lReference && TNoeudReferentiel::Comparer(n, lReference) > 0) {
        // The literal is split because the f after the \xE9 escape is a hexadecimal digit and
        // would be read as part of it.
        aMessages.push_back(
            Format("Erreur d'ordonnancement des tables dans le r\xE9" "f\xE9rentiel : %s --> %s",
                   {std::string(n->Classe->Nom), std::string(r->Classe->Nom)}));
        break;
      }
    }
  }
  for (const auto& f : n->Fils) VerifierNoeud(f.get(), aMessages);
}
}  // namespace Referentiel_detail

std::vector<std::string> TReferentiel::Verifier(TErreur** aErreurs) {
  std::vector<std::string> lMessages;
  if (!RacineExiste()) return lMessages;
  Referentiel_detail::VerifierNoeud(Racine(), lMessages);
  if (aErreurs)
    for (const std::string& m : lMessages) TErreur::CreateDansRacine(m, *aErreurs);
  // The mark is cleared even when messages were found; the next change to the tree sets it again.
  Referentiel_detail::gAVerifier = false;
  return lMessages;
}

bool TReferentiel::VerificationActive() { return Referentiel_detail::gAVerifier; }

void TReferentiel::MarquerPourVerification() { Referentiel_detail::gAVerifier = true; }

// Frees the whole tree through its owning pointers; a later call to Racine() would start a new,
// empty one.
void TReferentiel::Finaliser() { Referentiel_detail::Racine().reset(); }
