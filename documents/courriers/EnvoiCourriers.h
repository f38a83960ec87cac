// The letter run of the mail merge: the recipient table (one row per absence
// or lateness record to write about), the walk over its pupils and letter
// types, one merged letter per guardian person who receives letters, printed
// and/or mailed, with a copy kept on the server, its follow-ups recorded and
// each record moved on to the next letter type of the escalation. The users'
// mail-merge choice (print, e-mail) is kept with the user's information.
//
// A follow-up, the copy on the server and the move to the next letter type
// are made only for what was delivered: a letter actually printed or a mail
// actually sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Version.h"
#include "documents/courriers/Courrier.h"
#include "tables/ModeleTable.h"

class TStream;
class TCourrierHTML;

// A row of the recipient table.
struct TypeDestinatairePublipostage {
  uint8_t Selectionne = 1;
  uint32_t Eleve = 0;           // pupil record number
  uint32_t Enregistrement = 0;  // absence or lateness record number
  uint32_t LettreType = 0;      // letter-type record number, 0 none
  uint8_t EstAbsence = 0;
};

void CreerTableDestinatairesPublipostage();
void LibererTableDestinatairesPublipostage();
bool TableDestinatairesPublipostageExiste();
// Rows in table order; row positions are 1-based in this order.
const std::vector<TypeDestinatairePublipostage>& DestinatairesPublipostage();
// Adds the row of absence (true) or lateness record aEnregistrement, read
// from its table. False (nothing added) without a table or when the record
// or its pupil cannot be read.
bool AjouterDestinataire(uint32_t aEnregistrement, bool aEstAbsence);
// Pupils of the table, each once, in the order of their first row.
std::vector<uint32_t> ElevesDestinataires();
// Letter types of pupil aEleve's rows, without repeats, in increasing order.
std::vector<uint32_t> LettresTypesEleve(uint32_t aEleve);
// Row positions of pupil aEleve's rows of one kind and letter type.
std::vector<uint32_t> LignesDestinataires(uint32_t aEleve, bool aAbsence, uint32_t aLettreType);
// For the current pupil and letter type, each selected absence (lateness
// record) made current in its table and aRappel called; stops when it answers true.
bool PourChaqueAbsenceSelectionnee(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueRetardSelectionne(TypeRappelTable aRappel, void* aDonnees);
// True when some pupil of the table has a guardian person who accepts e-mail and has an address.
bool ExisteEmailDestinataire();

// The guardian-recipients table (read by the export): each row names one
// guardian person. Nothing here creates it; it exists between Creer and Liberer.
struct TypeDestinataireResponsable {
  uint32_t Responsable = 0;  // guardian record number
  int32_t Personne = 1;      // 1 or 2
};
struct TypeTableDestinatairesResponsables {
  std::vector<TypeDestinataireResponsable> Lignes;
  size_t Courant = 0;  // 0-based current row
};
void CreerTableDestinatairesResponsables();
void LibererTableDestinatairesResponsables();
// Null while the table does not exist.
TypeTableDestinatairesResponsables* TableDestinatairesResponsables();

// The guardian list window's list while that window is open (null: not open),
// and which of a column's ten widths suits the display.
class TKalStringList;
extern TKalStringList* ListeFenetreResponsables;
extern int ClasseAffichageColonnes;
// Applies the saved columns of the guardians' list (list 13) to the open
// window's list: width, position, then allowed, shown and editable; nothing
// when the window is not open.
void AppliquerColonnesListeResponsables();

// The merge reads the selected absences and lateness of the current pupil and
// letter type from the recipient table, and the school-life fields from the
// absence and lateness tables.
void RelierSourcesPublipostage();

// The mail-merge choice (1 and 1 by default).
extern uint8_t PublipostageImprimer, PublipostageEnvoyerMail;
void InitialiserChoixPublipostage();
// Reads the two one-byte blocks from a stream of version aVersion (5.0.4.0 or
// later; older streams hold none and leave the defaults).
bool LireChoixPublipostage(TStream* aFlux, const TypeVersion& aVersion);
bool EcrireChoixPublipostage(TStream* aFlux);

// Where the letters of a run are printed.
class TSortieCourriers {
 public:
  virtual ~TSortieCourriers() = default;
  // A printer (or a file standing for it) is there.
  virtual bool Disponible() const = 0;
  // Prints the letter aCopies times; false when nothing was printed.
  virtual bool Imprimer(TZelCourrier& aCourrier, int aCopies) = 0;
};

struct TypeOptionsEnvoiCourriers {
  bool Imprimer = true;      // PublipostageImprimer
  bool EnvoyerMail = false;  // PublipostageEnvoyerMail
  int Copies = 1;
  TSortieCourriers* Sortie = nullptr;  // none: no printer
  TCourrierHTML* Mail = nullptr;       // none: nothing is mailed
  std::function<bool()> Interrompu;    // asked between pupils
};

struct TypeResultatEnvoiCourriers {
  std::vector<uint32_t> LignesTraitees;  // row positions, increasing
  std::vector<uint32_t> ElevesSansResponsable;
  bool ModeleManquant = false;
  bool Interrompu = false;
  int Imprimes = 0, MailsEnvoyes = 0, MailsEchoues = 0, Suivis = 0;
  // The pictures printed or mailed as an empty frame, each once: "model: picture".
  std::vector<std::string> ImagesNonDessinees;
};

// The letter run over every pupil of the recipient table. Messages (failed
// mail, pupils without guardian, missing model, pictures not drawn) go
// through the message box.
TypeResultatEnvoiCourriers EnvoyerCourriers(TZelCourrier& aCourrier, const TypeOptionsEnvoiCourriers& aOptions);

// The preview's walk over (pupil, letter type) pairs and guardian persons.
class TParcoursApercuCourriers {
 public:
  TParcoursApercuCourriers(std::vector<uint32_t> aEleves, std::vector<uint32_t> aLettresTypes);
  // Enters pair k (1-based): the letter type and pupil become current, the
  // context is filled, the person is the pupil's first letter recipient.
  void EntrerPaire(size_t k);
  // Moves; false when there was nowhere to go.
  bool Precedent();
  bool Suivant();
  bool PrecedentVisible() const;
  bool SuivantVisible() const;

  size_t Paire() const { return FPaire; }
  size_t NombrePaires() const { return FEleves.size(); }
  const ContexteFusion& Contexte() const { return FContexte; }
  std::string NomFichier() const { return FNomFichier; }
  uint8_t Categorie() const { return FCategorie; }
  // The current pair's model read and merged into aCourrier; false (letter unchanged) when the model cannot be read.
  bool Afficher(TZelCourrier& aCourrier, bool aAttente);

 private:
  std::vector<uint32_t> FEleves, FLettresTypes;
  size_t FPaire = 0;
  ContexteFusion FContexte;
  std::string FNomFichier;
  uint8_t FCategorie = 0;
};
