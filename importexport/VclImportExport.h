// Import/export field model: record kinds, their fields (columns a data file
// may carry), the column positions per direction (0 import, 1 export) and per
// layout, the settings file of a saved format, and the joining of the values
// of one export line. Knows nothing of schools: the catalogue fills it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/LongSet.h"

class TFichierIni;

constexpr uint8_t SensImport = 0;
constexpr uint8_t SensExport = 1;
constexpr int32_t NombreDispositionsMax = 3;

// What the model needs of the engines that read or write the data files.
class TMoteurImportExport {
 public:
  virtual ~TMoteurImportExport() = default;
  uint8_t ModeControle = 0;  // import: 0 import, 1 preview, other verification
  std::string Separateur;    // export: empty for a fixed-width file
};

// Import callback: engine, 1-based column, three free arguments, done flag,
// value read, one free argument.
using TypeProcImport = void (*)(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5,
                                bool& aFait, std::string& aValeur, void* a8);
// Export callback: engine, int and value passed through, two free arguments,
// continuation flag, the column's text, whether the column is on this line.
using TypeProcExport = void (*)(TMoteurImportExport* aMoteur, int32_t a2, int32_t aValeur, int32_t a4, void* a5,
                                bool& aSuite, std::string& aTexte, bool& aPresent);

class TChampImportExport;
using TListeChamps = std::vector<std::unique_ptr<TChampImportExport>>;
using TypePositions = std::vector<int32_t>;

class TConteneurChamps {
 public:
  virtual ~TConteneurChamps() = default;
  std::unique_ptr<TListeChamps> Champs;  // null for a field that is not a group
};

class TChampImportExport : public TConteneurChamps {
 public:
  TChampImportExport(TConteneurChamps& aConteneur, int32_t aIdent, bool aEstGroupe, std::string aCodeColonne,
                     std::string aLibelle, std::string aLibelleColonne, int32_t aValeur, bool aDisponibleImport,
                     bool aDisponibleExport, bool aObligatoireImport, bool aObligatoireExport, TypeProcImport aImporter,
                     TypeProcExport aExporter, int32_t aTaille, const TypePositions& aPositionsImportDefaut,
                     const TypePositions& aPositionsExportDefaut);

  int32_t Position(uint8_t aSens, int32_t aDisposition) const;
  void DefinirPosition(uint8_t aSens, int32_t aDisposition, int32_t aPosition);
  bool EstPlace(uint8_t aSens, int32_t aDisposition) const { return Position(aSens, aDisposition) > 0; }
  bool EstNonPlace(uint8_t aSens, int32_t aDisposition) const { return Position(aSens, aDisposition) == 0; }
  bool Disponible(uint8_t aSens) const { return aSens == SensImport ? DisponibleImport : DisponibleExport; }
  bool Retenu(uint8_t aSens) const { return aSens == SensImport ? RetenuImport : RetenuExport; }
  bool Obligatoire(uint8_t aSens) const { return aSens == SensImport ? ObligatoireImport : ObligatoireExport; }

  int32_t Ident;
  std::string CodeColonne, Libelle, LibelleColonne;
  bool DisponibleImport, DisponibleExport, EstGroupe, ObligatoireImport, ObligatoireExport;
  TypeProcImport Importer;
  TypeProcExport Exporter;
  int32_t Taille;
  int32_t Valeur;
  bool RetenuImport = true, RetenuExport = true;
  std::array<int32_t, 3> PositionsImport{}, PositionsExport{}, PositionsImportDefaut{}, PositionsExportDefaut{};
  TConteneurChamps* Conteneur;
};

class TDonneeImportExport : public TConteneurChamps {
 public:
  TDonneeImportExport(int32_t aIdent, std::string aNom, std::string aLibelle, bool aDisponibleImport,
                      bool aDisponibleExport);

  TChampImportExport* AjouterChampImport(int32_t aIdent, bool aEstGroupe, const std::string& aCodeColonne,
                                         const std::string& aLibelle, const std::string& aLibelleColonne,
                                         int32_t aValeur, bool aObligatoire, TypeProcImport aImporter,
                                         const TypePositions& aPositionsDefaut);
  TChampImportExport* AjouterChampExport(int32_t aIdent, bool aEstGroupe, const std::string& aCodeColonne,
                                         const std::string& aLibelle, const std::string& aLibelleColonne,
                                         int32_t aValeur, bool aObligatoire, TypeProcExport aExporter, int32_t aTaille,
                                         const TypePositions& aPositionsDefaut);
  TChampImportExport* AjouterChamp(int32_t aIdent, bool aEstGroupe, const std::string& aCodeColonne,
                                   const std::string& aLibelle, const std::string& aLibelleColonne, int32_t aValeur,
                                   bool aObligatoireImport, bool aObligatoireExport, TypeProcImport aImporter,
                                   TypeProcExport aExporter, int32_t aTaille,
                                   const TypePositions& aPositionsImportDefaut,
                                   const TypePositions& aPositionsExportDefaut);

  TChampImportExport* TrouverChamp(int32_t aIdent) const;
  TChampImportExport* ChampALaPosition(uint8_t aSens, int32_t aDisposition, int32_t aPosition) const;
  void LirePositions(uint8_t aSens, const TFichierIni& aFichier);
  void EcrirePositions(uint8_t aSens, TFichierIni& aFichier) const;
  void ReinitialiserPositions(bool aAvecDefauts);
  void NormaliserPositions(uint8_t aSens, int32_t aDisposition);
  bool Disponible(uint8_t aSens) const { return aSens == SensImport ? DisponibleImport : DisponibleExport; }
  int32_t NbDispositions(uint8_t aSens) const {
    return aSens == SensImport ? NbDispositionsImport : NbDispositionsExport;
  }
  std::string Section() const { return "Groupe" + std::to_string(Ident); }

  int32_t Ident;
  std::string Nom, Libelle;
  bool DisponibleImport, DisponibleExport;
  int32_t NbDispositionsImport = 0, NbDispositionsExport = 0;
};

class TListeDonneesImportExport {
 public:
  virtual ~TListeDonneesImportExport() = default;

  TDonneeImportExport* AjouterDonnee(int32_t aIdent, const std::string& aNom, const std::string& aLibelle,
                                     bool aDisponibleImport, bool aDisponibleExport);
  TDonneeImportExport* DonneeDeNom(const std::string& aNom) const;

  // Never raise: a failure leaves the previous file in place and is logged.
  virtual void Sauver(uint8_t aSens, const std::string& aNomFichier);
  virtual void Ecrire(uint8_t aSens, TFichierIni& aFichier);
  virtual void EcrireGeneral(uint8_t aSens, TFichierIni& aFichier);
  // A missing or unreadable file gives every default.
  virtual void Charger(uint8_t aSens, const std::string& aNomFichier);
  virtual void Lire(uint8_t aSens, const TFichierIni& aFichier);
  virtual void LireGeneral(uint8_t aSens, const TFichierIni& aFichier);
  virtual void Reinitialiser();
  virtual void ValeursParDefaut();

  std::vector<std::unique_ptr<TDonneeImportExport>> Donnees;
  bool AvecEntete = false;
  uint8_t Type = 0;
  uint8_t Separateur = 0;
  uint8_t ModeImport = 0;
};

class TListeDonneesImportExportZEL : public TListeDonneesImportExport {
 public:
  void EcrireGeneral(uint8_t aSens, TFichierIni& aFichier) override;
  void LireGeneral(uint8_t aSens, const TFichierIni& aFichier) override;
  void ValeursParDefaut() override;

  char SeparateurGroupe = 0;
};

// Where failures of the settings file go (stderr unless replaced).
using TypeJournalImportExport = void (*)(const std::string& aLigne);
extern TypeJournalImportExport JournalImportExport;

// 0 the column identifier, 1 the title, 2 the column title (1 and 2 marked
// "* " when mandatory in aSens); no field: the "ignored field" title.
std::string TitreChamp(const TChampImportExport* aChamp, int32_t aGenre, uint8_t aSens);

using TypeActionChamp = bool (*)(TChampImportExport* aChamp, void* aContexte);
bool ParcourirChamps(const TListeChamps* aListe, TypeActionChamp aAction, void* aContexte);
bool ParcourirChampsSens(const TListeChamps* aListe, uint8_t aSens, bool aAvecRetenus, bool aAvecNonRetenus,
                         bool aRecursif, TypeActionChamp aAction, void* aContexte);
bool ParcourirChampsPlaces(const TListeChamps* aListe, uint8_t aSens, int32_t aDispositionPlacee,
                           int32_t aDispositionNonPlacee, bool aAvecRetenus, bool aAvecNonRetenus, bool aRecursif,
                           TypeActionChamp aAction, void* aContexte);

// Appends one export line's texts to aLigne: each followed by the engine's
// separator (a text holding the separator, a quote or a line break between
// quotes, its quotes doubled), or (no separator) cut and filled to its width. Nothing unless
// there are as many widths as texts, and at least one.
void JoindreValeurs(const TMoteurImportExport* aMoteur, const std::vector<std::string>& aValeurs,
                    const TypeLongSet& aLargeurs, std::string& aLigne);
