// Closing the current base (what a lost upstream server triggers), the
// periodic timer setting carried by the user-information stream, and
// commented copies of a base file ("<base> - <comment>.zvs").
#pragma once

#include <cstdint>
#include <string>

#include "tables/BaseModifiee.h"
#include "ui/ListeDocuments.h"

// Timer record as the user-information stream carries it (4 bytes): running
// flag, padding, unsigned 16-bit step n; the period is (n + 1) x 5 minutes.
struct TypeEnregistrementMinuterie {
  static constexpr int32_t Taille = 4;
  uint8_t MinuterieActive = 1;
  uint16_t PasMinuterie = 2;
  void Ecrire(uint8_t* aOctets) const;
  void Lire(const uint8_t* aOctets);
};
extern TypeEnregistrementMinuterie EnregistrementMinuterie;
// The running state the user wants (the reader of the stream clears the record's flag).
extern uint8_t MinuterieVoulue;
int32_t IntervalleMinuterie(uint16_t aPas);
// The main window's periodic timer (enabled, interval ms, step shown); null
// where the program has no such window (the relay).
extern void (*ProcedureProgrammerMinuterie)(bool aActive, int32_t aIntervalleMs, uint16_t aPas);
void InitialiserMinuterie();

// Frees the ident sets of the school data's parameter records (the base units set it).
extern void (*ProcedureLibererEnsemblesParametresScolaires)();
// Closes the base of slot BaseCourante when the base manager holds it open.
void FermerBase();
void FermerContenuBase();

// A base manager that keeps only the open-bases list (one entry per slot),
// for a program without a document window: the relay holds the main server's base in it.
class TGestionnaireBasesListe : public TGestionnaireBases {
 public:
  TGestionnaireBasesListe();
  bool ListeDocumentsAffecterModifie(int32_t aIndex, bool aModifie) override;
  void DocumentAffecterModifie(bool aModifie) override {}
  ListeDocuments* BasesOuvertes() override { return &FListe; }
  // Marks slot aIndex open under aNom.
  void Ouvrir(int32_t aIndex, const std::string& aNom);

 private:
  ListeDocuments FListe;
};

// The name without its comment part: "<base> - <comment>.zvs" gives
// "<base>.zvs" (the last separator wins); any other name comes back unchanged.
std::string NomFichierSansCommentaire(const std::string& aNom);

extern std::string NomFichierCopie;
void DefinirNomCopie(const std::string& aChemin);
// The typed file name completed with ".zvs" unless its lower-cased extension already is.
std::string NomCopieComplete(const std::string& aNomFichier);
// Confirm action of the commented-copy dialog: its file name (completed in
// place) and folder; true when the copy was written.
bool ValiderCopieCommentee(std::string& aNomFichier, const std::string& aDossier);
// Writes the copy to NomFichierCopie, asking first when a file is there.
bool EnregistrerCopieCommentee();
// The recent-base menus of the main window (null: none).
extern void (*ProcedureActualiserMenusBasesRecentes)();

void EnregistrerUniteFermetureBase();
