// The relay's security parameters: the one-line text "relais.txt" (level,
// three switches, address ranges by kind), the level's limits pushed into the
// server's black list and presence limiter, and the daily HTML connection log
// "journaux/connexions_relais/YYYY-MM-DD.log". A text is parsed whole before
// anything is applied: a malformed one changes nothing, is not written, and is
// reported with the item at fault. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ShortString.h"

class TClassBlackListageClientServeur;
class TClassLimitationDemandeDePresence;

#pragma pack(push, 1)
struct PlageAdresses {
  ShortString<15> Debut;
  ShortString<15> Fin;
  int32_t Genre;
};
#pragma pack(pop)
static_assert(sizeof(PlageAdresses) == 36);

// Kinds of range in the text (Genre), in text order.
enum GenrePlageSecurite : int32_t {
  PS_VestralNet = 0,
  PS_Relais = 1,
  PS_Privilegiees = 2,
  PS_Interdite = 3,
  PS_Autorise = 4,
};

class TClassParametreSecuriteClientServeur {
public:
  TClassParametreSecuriteClientServeur();
  ~TClassParametreSecuriteClientServeur();
  TClassParametreSecuriteClientServeur(const TClassParametreSecuriteClientServeur&) = delete;
  TClassParametreSecuriteClientServeur& operator=(const TClassParametreSecuriteClientServeur&) = delete;

  bool GererParInterdiction = true;
  TClassBlackListageClientServeur* BlackListe = nullptr;         // not owned
  TClassLimitationDemandeDePresence* LimitationPresence = nullptr;  // not owned
  std::string TexteParametres;
  std::string NomFichierParametres;
  std::string RepertoireJournaux;
  std::string SousRepertoireJournal;
  bool InterdireClientNet = false;
  bool InterdireClientRelais = false;
  int32_t NiveauSecurite = 3;
  PlageAdresses* TablePlages = nullptr;  // Xi handle: index 1 Genre, index 2 Debut+Fin+Genre (unique)
  // Folder of the parameter file and of the logs; empty: RepertoireDonneesRelais().
  std::string Repertoire;

  void Attacher(TClassBlackListageClientServeur* aBlackListe, TClassLimitationDemandeDePresence* aLimitation);
  // Reads the first line of the file when it exists, then applies it (or the
  // current text). False with aErreur set when the text is malformed.
  bool ChargerParametres(std::string* aErreur = nullptr);
  // Parses the text; when well formed, writes it to the file and applies it.
  // A malformed text leaves everything (file included) as it was.
  bool AppliquerParametres(const std::string& aTexte, std::string* aErreur = nullptr);
  std::string GenererTexte() const;
  void AppliquerNiveauSecurite();
  void AppliquerLimitationPresence();
  bool JournalActif() const { return NiveauSecurite >= 2 && NiveauSecurite <= 4; }
  int32_t IntervalleJournal() const { return NiveauSecurite == 4 ? 600000 : 1800000; }
  std::string TexteSaturations() const;
  std::string TexteAdressesConnectees() const;
  std::string TextePostesIdentifies() const;
  // Appends one entry to today's log (head first when the file is new).
  // Throws std::runtime_error when the folder or file cannot be written.
  void EnregistrerJournalConnexions();
  // Path of today's log file.
  std::string FichierJournalDuJour() const;

  static std::string Decouper(std::string& aTexte, const std::string& aSeparateur);

private:
  void CreerTablePlages();
  void LibererTablePlages();
  std::string TexteOption(const std::string& aCle) const;
  std::string TextePlages() const;
  std::string RepertoireEffectif() const;
};

// Section key of a range kind; empty outside 0..4.
const char* CleSectionPlage(int32_t aGenre);
