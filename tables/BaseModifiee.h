// Notice that the current base was changed locally. The program's base
// manager (open-bases list and current document) is reached through an
// interface; a program without one (the relay) passes none and nothing is marked.
#pragma once

#include <cstdint>

class TGestionnaireBases {
public:
  virtual ~TGestionnaireBases() = default;
  // Sets the modified flag of the open-bases entry; false when no such entry.
  virtual bool ListeDocumentsAffecterModifie(int32_t aIndex, bool aModifie) = 0;
  virtual void DocumentAffecterModifie(bool aModifie) = 0;
  // The open-bases list, one entry per base slot; null when the manager keeps none.
  virtual struct ListeDocuments* BasesOuvertes() { return nullptr; }
};

// The process-wide manager; null in the relay.
extern TGestionnaireBases* GestionnaireBases;

// Ignored in consultation mode and when the change went to the server.
void MarquerBaseModifiee(TGestionnaireBases* aGestionnaire = GestionnaireBases);
