// The open-documents list kept up to date by the base file code: names,
// folders and flags of the open bases, with change events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Document;
using TEvenementDocument = std::function<void(Document* Sender)>;

struct Document {
  std::string Repertoire;  // without final separator
  std::string Nom;
  bool Modifie = false;
  uint8_t Compte = 0;
  bool Ouvert = false;
  TEvenementDocument SurChangementOuvert;
  TEvenementDocument SurChangementModifie;
  TEvenementDocument SurChangement;
};

struct ListeDocuments {
  std::vector<std::unique_ptr<Document>> Entrees;
  int32_t IndexCourant = 0;
  int32_t Total = 0;
  std::function<void(ListeDocuments* Sender, int32_t aIndex)> SurSuppression;
};

// A folder without its final separator; a drive root ("C:\") and the root "/" stay whole.
std::string RepertoireSansBarreFinale(const std::string& aChemin);

void DocumentAffecterModifie(Document* aDocument, bool aValeur);
void DocumentAffecterOuvert(Document* aDocument, bool aValeur);
void DocumentAffecterNom(Document* aDocument, const std::string& aValeur);
void DocumentAffecterRepertoire(Document* aDocument, const std::string& aValeur);

void ListeDocumentsAffecterModifie(ListeDocuments* aListe, int32_t aIndex, bool aValeur);
void ListeDocumentsAffecterOuvert(ListeDocuments* aListe, int32_t aIndex, bool aValeur);
void ListeDocumentsAffecterNom(ListeDocuments* aListe, int32_t aIndex, const std::string& aValeur);
void ListeDocumentsAffecterRepertoire(ListeDocuments* aListe, int32_t aIndex, const std::string& aValeur);
std::string ListeDocumentsNom(const ListeDocuments* aListe, int32_t aIndex);
bool ListeDocumentsOuvert(const ListeDocuments* aListe, int32_t aIndex);
// Appends an entry and counts it into the total.
Document* ListeDocumentsAjouter(ListeDocuments* aListe, uint8_t aCompte = 1);
// 0 done, 1 no list, 2 index out of range, 3 empty list.
int ListeDocumentsSupprimer(ListeDocuments* aListe, int32_t aIndex);
