/*
 * Stores articles as parallel columns: one field object per published property, with an article
 * being the same row number in each of them. The constructor builds the columns from the property
 * list, then can enter the table in the referential. New articles take a row from the free list,
 * or the next one after the last, and deletion gives the row back. The first column decides
 * whether a row exists, so creation and deletion must touch every column together. Failures return
 * false and leave a code in Erreur, which TexteErreur turns into text.
 */
#include "store/CustomTable.h"

#include <pugixml.hpp>

#include "core/Trace.h"
#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "store/Article.h"
#include "store/ChampReference.h"
#include "store/FabriqueArticles.h"
#include "store/Referentiel.h"

VESTRAL_CLASSE_IMPL(TCustomTable, TObject)

TCustomTable::TCustomTable(const TClasseArticle* aClasseArticle, int32_t aCapacite, TBase* aBase)
    : TCustomTable(aClasseArticle, aCapacite, aBase, true) {}

// aEnregistrer false builds the table without entering it in the referential; Enregistrer can do
// so later. Registration comes last, when the columns are complete.
TCustomTable::TCustomTable(const TClasseArticle* aClasseArticle, int32_t aCapacite, TBase* aBase, bool aEnregistrer)
    : ClasseArticle(aClasseArticle), Base(aBase) {
  TReferentiel::AjouterClasse(aClasseArticle);
  TListeChampsPublies lListe = TReferentiel::ListeChampsPublies(aClasseArticle);
  // Must precede the loop, because ClasseChampDeType answers null while the registry is empty.
  EnregistrerClassesChampsNoyau();
  for (const TChampPublieRef& p : lListe.Elements) {
    std::unique_ptr<TCustomChamp> lChamp;
    // Classes and interfaces are recognised by kind, before any name lookup. An article class
    // needs a reference column that knows its target class; any other class gets a plain object
    // column.
    if (p->Type == tkClass && p->ClasseArticle) {
      lChamp = std::make_unique<TChampReference>(p->Libelle, p->ReferenceIndexee, p->ReferenceNulle, aCapacite,
                                                 p->ClasseArticle, this);
    } else if (p->Type == tkClass) {
      lChamp = std::make_unique<TChampObject>();
      lChamp->Create(p->Libelle, 0, aCapacite, this);
    } else if (p->Type == tkInterface) {
      lChamp = std::make_unique<TChampInterface>();
      lChamp->Create(p->Libelle, 0, aCapacite, this);
    } else {
      // An unknown name still gets the class at its sorted place, so the boolean fallback below
      // serves only when there is no class or it is not a field.
      const TClass* lClasse = ClasseChampDeType(p->NomDuType);
      lChamp.reset(lClasse ? dynamic_cast<TCustomChamp*>(lClasse->CreerNu()) : nullptr);
      if (!lChamp) lChamp = std::make_unique<TChampBooleen>();
      lChamp->Create(p->Libelle, 0, aCapacite, this);
    }
    Champs.push_back(std::move(lChamp));
  }
  PremierChamp = Champs.front();
  if (aEnregistrer) FEnregistree = TReferentiel::AjouterTable(this);
}

TCustomTable::~TCustomTable() {
  // Leaves the referential first, so that it no longer lists a table whose columns are being
  // destroyed.
  if (FEnregistree) TReferentiel::RetirerTable(this);
  Fabrique.reset();
  Champs.clear();
}

void TCustomTable::Enregistrer() {
  if (!FEnregistree) FEnregistree = TReferentiel::AjouterTable(this);
}

std::string TCustomTable::NomClasseArticle() const { return ClasseArticle ? ClasseArticle->Nom : ""; }

TCustomChamp* TCustomTable::GetChamp(int32_t aColonne) const {
  return aColonne >= 0 && aColonne < NombreChamps() ? Champs[aColonne] : nullptr;
}

// Takes a 0-based row. Testing one column is enough because NouvelArticle fills and
// SupprimerArticle frees the row in all of them.
bool TCustomTable::ArticleExiste(int32_t aLigne) const {
  return PremierChamp && aLigne >= 0 && aLigne != AucuneLigne && !PremierChamp->EstLibre(aLigne);
}

// Pairs columns by position, not by name. Columns the source lacks keep their value.
bool TCustomTable::AssignerChamps(TCustomTable* aTableSource, int32_t aLigneSource, int32_t aLigne) {
  for (int32_t c = 0; c < NombreChamps(); ++c)
    if (TCustomChamp* lSource = aTableSource->GetChamp(c)) Champs[c]->Assigner(*lSource, aLigneSource, aLigne);
  return true;
}

bool TCustomTable::AssignerArticle(TArticle* aArticle, int32_t& aLigne) {
  return AssignerChamps(aArticle->Table, aArticle->Ligne, aLigne);
}

void TCustomTable::AssignerStructure(TCustomTable* aSource, TBase* aBaseSource, TBase* aBaseDestination) {
  ClasseArticle = aSource->ClasseArticle;
  Champs.clear();
  TParametreAssignationChamp lParametre(aBaseSource, aBaseDestination, aSource, this);
  // The context carries this table as destination, so the copied fields are attached here and not
  // to the source.
  Champs.Assigner(&aSource->Champs, &lParametre);
  // The free list and the count must come with the columns: together they decide which row
  // NouvelArticle hands out next.
  LignesLibres.Assigner(&aSource->LignesLibres, nullptr);
  NombreArticles = aSource->NombreArticles;
  // Taken again because the column list has been rebuilt.
  PremierChamp = Champs.front();
}

bool TCustomTable::NouvelArticle(int32_t& aLigne) {
  // With an empty free list, rows 0 to NombreArticles - 1 are all in use, so the count is the next
  // row. After deleting row 1 of three, the next article takes row 1 and the one after it row 3.
  aLigne = LignesLibres.empty() ? NombreArticles : static_cast<int32_t>(LignesLibres.back());
  // Tested before the free list or the count changes, so a full table is left as it was.
  if (aLigne == AucuneLigne) {
    Erreur = -6;
    return false;
  }
  if (!LignesLibres.empty()) LignesLibres.pop_back();
  for (auto& c : Champs) c->Initialiser(aLigne);
  ++NombreArticles;
  return true;
}

bool TCustomTable::SupprimerArticle(int32_t aLigne1) {
  // Callers pass the row plus one: 1 means row 0. The existence test also keeps a row from
  // entering the free list twice.
  int32_t lLigne = aLigne1 - 1;
  if (!ArticleExiste(lLigne)) {
    Erreur = -1;
    return false;
  }
  for (auto& c : Champs) c->SupprimerValeur(lLigne);
  LignesLibres.push_back(static_cast<uint32_t>(lLigne));
  --NombreArticles;
  return true;
}

bool TCustomTable::ModifierArticle(TArticle* aArticle, int32_t aLigne) {
  if (!ArticleExiste(aLigne)) {
    Erreur = -1;
    return false;
  }
  if (!AssignerArticle(aArticle, aLigne)) {
    Erreur = -5;
    return false;
  }
  return true;
}

bool TCustomTable::RemplacerArticle(TArticle* aArticle, int32_t aLigne) { return TCustomTable::ModifierArticle(aArticle, aLigne); }

// Also takes the row plus one. Neither the count nor the free list is updated, so the row must
// belong to an existing article.
bool TCustomTable::EcrireArticle(int32_t aLigne1, TArticle* aArticle) {
  int32_t lLigne = aLigne1 - 1;
  return AssignerArticle(aArticle, lLigne);
}

bool TCustomTable::Supprimer(int32_t aLigne1) { return SupprimerArticle(aLigne1); }

// Successful calls do not reset Erreur, so read it just after a call has returned false.
std::string TCustomTable::TexteErreur() const {
  switch (Erreur) {
    case -6: return "CustomTable : Table pleine";
    case -5: return "CustomTable : Assignation impossible";
    case -1: return "CustomTable : Article inexistant";
    default: return "";
  }
}

void TCustomTable::Verifier(uint8_t, TErreur*&) {}

std::string TCustomTable::TracerProprietes() const {
  return "ClasseArticle = " + NomClasseArticle() + "\r\nNombreChamps = " + std::to_string(NombreChamps());
}

std::string TCustomTable::TracerFils(bool, TCustomTraceur*) const { return ""; }

std::string TCustomTable::Tracer(bool aDetail, TCustomTraceur* aTraceur) const {
  std::string lTexte = "classe " + ClassName() + "\r\n" + TracerProprietes();
  std::string lFils = TracerFils(aDetail, aTraceur);
  if (!lFils.empty()) lTexte += "\r\n" + lFils;
  return lTexte;
}

void TCustomTable::ExporterXML(pugi::xml_node& aNoeud, int, pugi::xml_node* aFils) {
  pugi::xml_node lTable = aNoeud.append_child("table");
  lTable.append_attribute("classe") = NomClasseArticle().c_str();
  if (aFils) *aFils = lTable;
}

std::string TCustomTable::TexteTrace() const {
  // The escapes are the Cp1252 byte for e acute. The letters after them, l and m, are not
  // hexadecimal digits, so each escape ends where it should.
  return Format("Table de '%s' (%d \xE9l\xE9ment(s))", {NomClasseArticle(), NombreArticles});
}

std::string TCustomTable::TracerArticle(const TCustomTable* aTable, int32_t aLigne, TCustomTraceur* aTraceur) {
  if (!aTable || !aTable->ArticleExiste(aLigne)) return "";
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  if (!t) return "";
  std::string lTexte = t->DebutBloc("classe", aTable->NomClasseArticle());
  // The level goes up for the values only and is restored before the closing line, leaving a
  // shared tracer as it was found.
  t->SetNiveau(t->GetNiveau() + 1);
  for (const auto& c : aTable->Champs) lTexte += t->TracerValeur(c->Nom, c->TexteValeur(aLigne));
  t->SetNiveau(t->GetNiveau() - 1);
  lTexte += t->FinBloc("classe");
  return lTexte;
}

std::string TCustomTable::TexteArticle(const TCustomTable* aTable, int32_t aLigne) {
  if (!aTable || !aTable->ArticleExiste(aLigne)) return "";
  std::string lTexte;
  for (size_t i = 0; i < aTable->Champs.size(); ++i) {
    if (i) lTexte += " | ";
    lTexte += aTable->Champs[i]->TexteValeur(aLigne);
  }
  return lTexte;
}

// Answers the first column difference as the sign of article minus row: row ("a", 3) against
// article ("a", 5) gives 1. Columns missing on the article's side are skipped, and 0 also covers a
// null argument. A free row gives 254, so test ArticleExiste first when only the sign matters.
int32_t TCustomTable::ComparerArticle(const TCustomTable* aTable, int32_t aLigne, const TArticle* aArticle) {
  if (!aTable || !aArticle || !aArticle->Table) return 0;
  for (int32_t c = 0; c < aTable->NombreChamps(); ++c) {
    TCustomChamp* lAutre = aArticle->Table->GetChamp(c);
    if (!lAutre) continue;
    int32_t r = aTable->Champs[c]->Comparer(*lAutre, aArticle->Ligne, aLigne, 0, 0);
    if (r != 0) return r;
  }
  return 0;
}
