/*
 * Changes documents and the list that owns them, raising an event when a value really changes. The
 * functions taking an index look the entry up through Entree and hand it to the matching document
 * function, so a bad index does nothing or reads as empty. Removal also keeps the total and the
 * current index in step with the entries.
 */
#include "ui/ListeDocuments.h"

namespace ListeDocuments_detail {
Document* Entree(const ListeDocuments* l, int32_t i) {
  if (!l || i < 0 || i >= static_cast<int32_t>(l->Entrees.size())) return nullptr;
  return l->Entrees[i].get();
}
}  // namespace ListeDocuments_detail

std::string RepertoireSansBarreFinale(const std::string& aChemin) {
  if (aChemin.empty() || aChemin == "/") return aChemin;
  // Three characters ending in a backslash are kept whole, as in "C:\"; cutting it would leave
  // "C:", which names no root folder.
  if (aChemin.size() == 3 && aChemin[2] == '\\') return aChemin;
  char d = aChemin.back();
  if (d == '\\' || d == '/') return aChemin.substr(0, aChemin.size() - 1);
  return aChemin;
}

void DocumentAffecterModifie(Document* d, bool v) {
  if (!d || d->Modifie == v) return;
  // The value is stored before the event, so the handler sees the new state and setting the same
  // value again from there ends at once.
  d->Modifie = v;
  if (d->SurChangementModifie) d->SurChangementModifie(d);
}

void DocumentAffecterOuvert(Document* d, bool v) {
  if (!d || d->Ouvert == v) return;
  d->Ouvert = v;
  if (d->SurChangementOuvert) d->SurChangementOuvert(d);
  // Closing drops the modified flag too, so SurChangementOuvert comes before a possible
  // SurChangementModifie.
  if (!v) DocumentAffecterModifie(d, false);
}

void DocumentAffecterNom(Document* d, const std::string& v) {
  if (!d || d->Nom == v) return;
  d->Nom = v;
  if (d->SurChangement) d->SurChangement(d);
}

void DocumentAffecterRepertoire(Document* d, const std::string& v) {
  if (!d) return;
  std::string r = RepertoireSansBarreFinale(v);
  // The comparison uses the trimmed folder, so a mere difference in the final separator raises no
  // event.
  if (d->Repertoire == r) return;
  d->Repertoire = r;
  if (d->SurChangement) d->SurChangement(d);
}

void ListeDocumentsAffecterModifie(ListeDocuments* l, int32_t i, bool v) {
  DocumentAffecterModifie(ListeDocuments_detail::Entree(l, i), v);
}
void ListeDocumentsAffecterOuvert(ListeDocuments* l, int32_t i, bool v) {
  DocumentAffecterOuvert(ListeDocuments_detail::Entree(l, i), v);
}
void ListeDocumentsAffecterNom(ListeDocuments* l, int32_t i, const std::string& v) {
  DocumentAffecterNom(ListeDocuments_detail::Entree(l, i), v);
}
void ListeDocumentsAffecterRepertoire(ListeDocuments* l, int32_t i, const std::string& v) {
  DocumentAffecterRepertoire(ListeDocuments_detail::Entree(l, i), v);
}

std::string ListeDocumentsNom(const ListeDocuments* l, int32_t i) {
  Document* d = ListeDocuments_detail::Entree(l, i);
  return d ? d->Nom : std::string();
}

bool ListeDocumentsOuvert(const ListeDocuments* l, int32_t i) {
  Document* d = ListeDocuments_detail::Entree(l, i);
  return d && d->Ouvert;
}

Document* ListeDocumentsAjouter(ListeDocuments* l, uint8_t aCompte) {
  if (!l) return nullptr;
  l->Entrees.push_back(std::make_unique<Document>());
  l->Entrees.back()->Compte = aCompte;
  l->Total += aCompte;
  // Entries are held by pointer, so this address stays valid while the vector grows, until the
  // entry is removed.
  return l->Entrees.back().get();
}

int ListeDocumentsSupprimer(ListeDocuments* l, int32_t i) {
  if (!l) return 1;
  if (l->Entrees.empty()) return 3;
  if (i < 0 || i >= static_cast<int32_t>(l->Entrees.size())) return 2;
  if (l->SurSuppression) l->SurSuppression(l, i);
  // The handler may have changed the list: look the entry up again.
  if (i >= static_cast<int32_t>(l->Entrees.size())) return 2;
  Document* d = l->Entrees[i].get();
  l->Total -= d->Compte;
  // The entry is closed while it still exists, so its events receive a live document.
  DocumentAffecterOuvert(d, false);
  // With the current index at 2, removing entry 0 gives 1. Removing the current entry itself
  // leaves the index, which then designates the following entry.
  if (l->IndexCourant > i) --l->IndexCourant;
  l->Entrees.erase(l->Entrees.begin() + i);
  return 0;
}
