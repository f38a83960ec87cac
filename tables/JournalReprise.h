// A change made of several orders (a cut, a merge, an entry of the grid) is
// made whole or not at all: each step made notes how it is undone; when a
// later step is refused, the steps made are undone, latest first. Records are
// found again by ident, so the undoing takes the road the steps took.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "link/CodeTraitement.h"

class TUniteTable;

class TJournalReprise {
 public:
  // Its steps find the journal again (records put back): it stays where it is made.
  TJournalReprise() = default;
  TJournalReprise(const TJournalReprise&) = delete;
  TJournalReprise& operator=(const TJournalReprise&) = delete;

  // How a step made is undone; false when the undoing is refused.
  void Noter(std::function<bool()> aDefaire);
  // The record just made (current in aTable), taken back by its delete order.
  void NoterCreation(TUniteTable& aTable, CodeTraitement aCodeSuppression);
  // The current record of aTable as it stands before it changes, put back by
  // the table's whole-record modify order (aCodeModification).
  void NoterAvantModification(TUniteTable& aTable, CodeTraitement aCodeModification);
  // Runs aEtape, a change of the current record of aTable; once it is made,
  // notes how to put the record back as it was. aEtape's result.
  bool Modification(TUniteTable& aTable, CodeTraitement aCodeModification, const std::function<bool()>& aEtape);

  // How a record deleted is put back: called with the record current just
  // before its delete, it answers the step that makes it again, with what it
  // held (false when some of it was refused; an empty step: it cannot be put
  // back), its new ident set once it is there again. The steps noted before
  // it find it under that ident.
  using TRemise = std::function<std::function<bool(uint32_t& aIdent)>()>;
  // The deletes of a change wait for its other steps and close it (Terminer).
  // Until then the record is still there, and the change's later steps pass
  // it over (ASupprimer).
  void SupprimerALaFin(TUniteTable& aTable, uint32_t aIdent, CodeTraitement aCodeSuppression, const char* aCleRefus,
                       TRemise aRemise = {});
  bool ASupprimer(const TUniteTable& aTable, uint32_t aIdent) const;
  // A delete made now, before the change's later steps (a record that holds
  // places the later ones take): a refusal after it puts the record back.
  // False when it is refused (its key kept).
  bool Supprimer(TUniteTable& aTable, uint32_t aIdent, CodeTraitement aCodeSuppression, const char* aCleRefus,
                 TRemise aRemise = {});
  // Makes current in aTable the record noted under aIdent, or the one that
  // put it back after its delete; false when there is none.
  bool Retrouver(TUniteTable& aTable, uint32_t aIdent) const;
  // Runs the waiting deletes, in the order given; false at the first one
  // refused (the journal then still holds the steps to undo, each delete made
  // among them as its record put back, and its key).
  bool Terminer();

  // A step refused: the key of the text that tells the operator what was not
  // done (the first one given is kept). Returns false, for `return j.Refus(...)`.
  bool Refus(const char* aCle);
  const std::string& CleRefus() const { return FCleRefus; }

  // Undoes every step noted, latest first, every table's position kept, and
  // stops at the first undoing refused (false): the records then read as the
  // change left them at some step. The journal is left empty and the waiting
  // deletes dropped.
  bool Defaire();
  // The steps stand: nothing will be undone.
  void Valider() {
    FEtapes.clear();
    FRemis.clear();
  }
  bool Vide() const { return FEtapes.empty() && FSuppressions.empty(); }

 private:
  struct TSuppression {
    TUniteTable* Table;
    uint32_t Ident;
    CodeTraitement Code;
    const char* CleRefus;
    TRemise Remise;
  };
  bool SupprimerUne(const TSuppression& d);
  // The record noted under aIdent put back as aAvant by a whole-record modify.
  bool Remettre(TUniteTable& aTable, uint32_t aIdent, CodeTraitement aCodeModification,
                const std::vector<uint8_t>& aAvant) const;
  std::vector<std::function<bool()>> FEtapes;
  std::vector<TSuppression> FSuppressions;
  // Records put back: (table, ident before) -> ident now.
  std::map<std::pair<const TUniteTable*, uint32_t>, uint32_t> FRemis;
  std::string FCleRefus;
};
