/*
 * Holds the columns a data file may carry, with their places per direction and layout, and keeps
 * those places in a settings file. A list owns kinds of record, a kind owns fields, and a group
 * field owns further fields, so searches and traversals recurse through the same child lists.
 * Loading resets to the defaults, reads the general keys, then reads and normalises the positions
 * of each kind offered in the direction. Export lines are joined apart from this, from values and
 * widths.
 */
#include "importexport/VclImportExport.h"

#include <cstdio>
#include <exception>

#include "importexport/FichierIni.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace VclImportExport_detail {
void JournalParDefaut(const std::string& aLigne) { std::fprintf(stderr, "%s\n", aLigne.c_str()); }

// Layouts run from 0 to 2; this test keeps other numbers away from the three-entry position
// arrays.
bool DispositionValide(int32_t d) { return d >= 0 && d < NombreDispositionsMax; }

// Fills default and current positions alike, so a new field starts at its defaults. Places missing
// from the source become 0, meaning no column: {5} gives 5, 0, 0.
void CopierPositions(const TypePositions& aSource, std::array<int32_t, 3>& aDefaut, std::array<int32_t, 3>& aCourant) {
  for (size_t i = 0; i < 3; ++i) aDefaut[i] = aCourant[i] = i < aSource.size() ? aSource[i] : 0;
}

int32_t NombreDispositions(const TypePositions& p) { return static_cast<int32_t>(std::min<size_t>(p.size(), 3)); }

// Depth first: a field is tested before its children and the first match wins. Children are
// searched even when their group fails the tests. Position 0 finds nothing, since EstPlace wants a
// position above 0.
TChampImportExport* Chercher(const TListeChamps* aListe, uint8_t aSens, int32_t aDisposition, int32_t aPosition) {
  if (!aListe) return nullptr;
  for (const auto& c : *aListe) {
    if (c->Disponible(aSens) && c->Retenu(aSens) && c->EstPlace(aSens, aDisposition) &&
        c->Position(aSens, aDisposition) == aPosition)
      return c.get();
    if (TChampImportExport* e = Chercher(c->Champs.get(), aSens, aDisposition, aPosition)) return e;
  }
  return nullptr;
}

// Same descent as Chercher, but by identifier alone: direction, retention and placement play no
// part.
TChampImportExport* ChercherIdent(const TListeChamps* aListe, int32_t aIdent) {
  if (!aListe) return nullptr;
  for (const auto& c : *aListe) {
    if (c->Ident == aIdent) return c.get();
    if (TChampImportExport* e = ChercherIdent(c->Champs.get(), aIdent)) return e;
  }
  return nullptr;
}

// Passed through the traversal's untyped pointer. Just one of the two file pointers is set, so
// EcrireChamp and LireChamp must each get the context made for them.
struct TContextePositions {
  uint8_t Sens;
  TFichierIni* Ecriture;
  const TFichierIni* Lecture;
  std::string Section;
  int32_t NbDispositions;
};

// Field 3 in layout 0 gives Col3_0. Changing this form would make formats already saved fall back
// to default positions.
std::string CleColonne(int32_t aChamp, int32_t aDisposition) {
  return "Col" + std::to_string(aChamp) + "_" + std::to_string(aDisposition);
}

// Returning false lets the traversal go on. Zeros are written too, so that a load can tell a field
// without a column from one the file does not mention.
bool EcrireChamp(TChampImportExport* c, void* x) {
  auto& p = *static_cast<TContextePositions*>(x);
  for (int32_t i = 0; i < p.NbDispositions; ++i)
    p.Ecriture->EcrireEntier(p.Section, CleColonne(c->Ident, i), c->Position(p.Sens, i));
  return false;
}

// The current position is the fallback, so a missing or unreadable key leaves the field where the
// earlier reset put it. Clashes between fields are left to LirePositions.
bool LireChamp(TChampImportExport* c, void* x) {
  auto& p = *static_cast<TContextePositions*>(x);
  for (int32_t i = 0; i < p.NbDispositions; ++i)
    c->DefinirPosition(p.Sens, i, p.Lecture->LireEntier(p.Section, CleColonne(c->Ident, i), c->Position(p.Sens, i)));
  return false;
}
}  // namespace VclImportExport_detail

// Called without a null test, so a replacement must be a real function; as a plain function
// pointer it cannot take a lambda with captures.
TypeJournalImportExport JournalImportExport = &VclImportExport_detail::JournalParDefaut;

// ---------------------------------------------------------------------------

TChampImportExport::TChampImportExport(TConteneurChamps& aConteneur, int32_t aIdent, bool aEstGroupe,
                                       std::string aCodeColonne, std::string aLibelle, std::string aLibelleColonne,
                                       int32_t aValeur, bool aDisponibleImport, bool aDisponibleExport,
                                       bool aObligatoireImport, bool aObligatoireExport, TypeProcImport aImporter,
                                       TypeProcExport aExporter, int32_t aTaille,
                                       const TypePositions& aPositionsImportDefaut,
                                       const TypePositions& aPositionsExportDefaut)
    : Ident(aIdent),
      CodeColonne(std::move(aCodeColonne)),
      Libelle(std::move(aLibelle)),
      LibelleColonne(std::move(aLibelleColonne)),
      DisponibleImport(aDisponibleImport),
      DisponibleExport(aDisponibleExport),
      EstGroupe(aEstGroupe),
      ObligatoireImport(aObligatoireImport),
      ObligatoireExport(aObligatoireExport),
      Importer(aImporter),
      Exporter(aExporter),
      Taille(aTaille),
      Valeur(aValeur),
      Conteneur(&aConteneur) {
  using namespace VclImportExport_detail;
  // Other fields keep a null list, which is what ends the recursive searches.
  if (aEstGroupe) Champs = std::make_unique<TListeChamps>();
  CopierPositions(aPositionsImportDefaut, PositionsImportDefaut, PositionsImport);
  CopierPositions(aPositionsExportDefaut, PositionsExportDefaut, PositionsExport);
}

// A layout out of range reads as 0, hence as not placed. Any direction other than SensImport
// selects the export array.
int32_t TChampImportExport::Position(uint8_t aSens, int32_t aDisposition) const {
  if (!VclImportExport_detail::DispositionValide(aDisposition)) return 0;
  return (aSens == SensImport ? PositionsImport : PositionsExport)[static_cast<size_t>(aDisposition)];
}

// Stores the value unchecked: duplicates and gaps remain until NormaliserPositions runs. A layout
// out of range is ignored silently.
void TChampImportExport::DefinirPosition(uint8_t aSens, int32_t aDisposition, int32_t aPosition) {
  if (!VclImportExport_detail::DispositionValide(aDisposition)) return;
  (aSens == SensImport ? PositionsImport : PositionsExport)[static_cast<size_t>(aDisposition)] = aPosition;
}

// ---------------------------------------------------------------------------

TDonneeImportExport::TDonneeImportExport(int32_t aIdent, std::string aNom, std::string aLibelle, bool aDisponibleImport,
                                         bool aDisponibleExport)
    : Ident(aIdent),
      Nom(std::move(aNom)),
      Libelle(std::move(aLibelle)),
      DisponibleImport(aDisponibleImport),
      DisponibleExport(aDisponibleExport) {
  Champs = std::make_unique<TListeChamps>();
}

TChampImportExport* TDonneeImportExport::AjouterChampImport(int32_t aIdent, bool aEstGroupe,
                                                            const std::string& aCodeColonne,
                                                            const std::string& aLibelle,
                                                            const std::string& aLibelleColonne, int32_t aValeur,
                                                            bool aObligatoire, TypeProcImport aImporter,
                                                            const TypePositions& aPositionsDefaut) {
  Champs->push_back(std::make_unique<TChampImportExport>(*this, aIdent, aEstGroupe, aCodeColonne, aLibelle,
                                                         aLibelleColonne, aValeur, true, false, aObligatoire, false,
                                                         aImporter, nullptr, 0, aPositionsDefaut, TypePositions{}));
  // The count comes from the field added last, not from the longest list so far, so the fields of
  // one kind need lists of equal length.
  NbDispositionsImport = VclImportExport_detail::NombreDispositions(aPositionsDefaut);
  // The kind owns the field. The pointer stays good when the list grows, because the unique_ptr
  // moves and the field does not.
  return Champs->back().get();
}

TChampImportExport* TDonneeImportExport::AjouterChampExport(int32_t aIdent, bool aEstGroupe,
                                                            const std::string& aCodeColonne,
                                                            const std::string& aLibelle,
                                                            const std::string& aLibelleColonne, int32_t aValeur,
                                                            bool aObligatoire, TypeProcExport aExporter,
                                                            int32_t aTaille, const TypePositions& aPositionsDefaut) {
  Champs->push_back(std::make_unique<TChampImportExport>(
      *this, aIdent, aEstGroupe, aCodeColonne, aLibelle, aLibelleColonne, aValeur, false, true, false, aObligatoire,
      nullptr, aExporter, aTaille, TypePositions{}, aPositionsDefaut));
  NbDispositionsExport = VclImportExport_detail::NombreDispositions(aPositionsDefaut);
  return Champs->back().get();
}

TChampImportExport* TDonneeImportExport::AjouterChamp(int32_t aIdent, bool aEstGroupe, const std::string& aCodeColonne,
                                                      const std::string& aLibelle, const std::string& aLibelleColonne,
                                                      int32_t aValeur, bool aObligatoireImport, bool aObligatoireExport,
                                                      TypeProcImport aImporter, TypeProcExport aExporter,
                                                      int32_t aTaille, const TypePositions& aPositionsImportDefaut,
                                                      const TypePositions& aPositionsExportDefaut) {
  Champs->push_back(std::make_unique<TChampImportExport>(
      *this, aIdent, aEstGroupe, aCodeColonne, aLibelle, aLibelleColonne, aValeur, true, true, aObligatoireImport,
      aObligatoireExport, aImporter, aExporter, aTaille, aPositionsImportDefaut, aPositionsExportDefaut));
  NbDispositionsImport = VclImportExport_detail::NombreDispositions(aPositionsImportDefaut);
  NbDispositionsExport = VclImportExport_detail::NombreDispositions(aPositionsExportDefaut);
  return Champs->back().get();
}

TChampImportExport* TDonneeImportExport::TrouverChamp(int32_t aIdent) const {
  return VclImportExport_detail::ChercherIdent(Champs.get(), aIdent);
}

// Null means that no field holds the column, a case TitreChamp turns into the ignored-field title.
TChampImportExport* TDonneeImportExport::ChampALaPosition(uint8_t aSens, int32_t aDisposition,
                                                          int32_t aPosition) const {
  if (!VclImportExport_detail::DispositionValide(aDisposition)) return nullptr;
  return VclImportExport_detail::Chercher(Champs.get(), aSens, aDisposition, aPosition);
}

// Writes the retained fields offered in the direction, children of groups included, with one key
// per layout.
void TDonneeImportExport::EcrirePositions(uint8_t aSens, TFichierIni& aFichier) const {
  VclImportExport_detail::TContextePositions p{aSens, &aFichier, nullptr, Section(),
                                               std::min(NbDispositions(aSens), NombreDispositionsMax)};
  ParcourirChampsSens(Champs.get(), aSens, true, false, true, &VclImportExport_detail::EcrireChamp, &p);
}

void TDonneeImportExport::LirePositions(uint8_t aSens, const TFichierIni& aFichier) {
  VclImportExport_detail::TContextePositions p{aSens, nullptr, &aFichier, Section(),
                                               std::min(NbDispositions(aSens), NombreDispositionsMax)};
  ParcourirChampsSens(Champs.get(), aSens, true, false, true, &VclImportExport_detail::LireChamp, &p);
  // Normalising waits for the whole kind: done field by field, a column could be refused because
  // of a default that a later key replaces, as when two fields swap columns.
  for (int32_t i = 0; i < p.NbDispositions; ++i) NormaliserPositions(aSens, i);
}

// Works on layout 0 of the kind's own fields. Even with defaults asked for, a field not offered in
// a direction gets 0 there.
void TDonneeImportExport::ReinitialiserPositions(bool aAvecDefauts) {
  for (const auto& c : *Champs) {
    c->PositionsImport[0] = aAvecDefauts && c->DisponibleImport ? c->PositionsImportDefaut[0] : 0;
    c->PositionsExport[0] = aAvecDefauts && c->DisponibleExport ? c->PositionsExportDefaut[0] : 0;
  }
}

// Makes the placed fields of one layout distinct by sorting them into lOrdre. With fields 2, 4 and
// 5 at columns 5, 9 and 2, the order becomes 5, 2, 4: import keeps the columns, export renumbers
// them 1, 2, 3. The kind's own fields are ranked, not the children of groups.
void TDonneeImportExport::NormaliserPositions(uint8_t aSens, int32_t aDisposition) {
  if (!VclImportExport_detail::DispositionValide(aDisposition)) return;
  std::vector<TChampImportExport*> lOrdre;
  for (const auto& c : *Champs) {
    if (c->Position(aSens, aDisposition) <= 0) continue;
    if (!c->Disponible(aSens)) {
      c->DefinirPosition(aSens, aDisposition, 0);
      continue;
    }
    const int32_t p = c->Position(aSens, aDisposition);
    // lOrdre is strictly ascending, so the first entry not below p is either the clash or the
    // place to insert.
    size_t i = 0;
    while (i < lOrdre.size() && lOrdre[i]->Position(aSens, aDisposition) < p) ++i;
    if (i < lOrdre.size() && lOrdre[i]->Position(aSens, aDisposition) == p) {
      c->DefinirPosition(aSens, aDisposition, 0);  // the earlier field keeps the column
      continue;
    }
    lOrdre.insert(lOrdre.begin() + static_cast<std::ptrdiff_t>(i), c.get());
  }
  // Renumbering must follow the loop, whose comparisons need the positions as read. On import a
  // gap is kept: it is a file column that no field takes.
  if (aSens == SensExport)
    for (size_t k = 0; k < lOrdre.size(); ++k)
      lOrdre[k]->DefinirPosition(aSens, aDisposition, static_cast<int32_t>(k + 1));
}

// ---------------------------------------------------------------------------

TDonneeImportExport* TListeDonneesImportExport::AjouterDonnee(int32_t aIdent, const std::string& aNom,
                                                              const std::string& aLibelle, bool aDisponibleImport,
                                                              bool aDisponibleExport) {
  Donnees.push_back(
      std::make_unique<TDonneeImportExport>(aIdent, aNom, aLibelle, aDisponibleImport, aDisponibleExport));
  return Donnees.back().get();
}

TDonneeImportExport* TListeDonneesImportExport::DonneeDeNom(const std::string& aNom) const {
  for (const auto& d : Donnees)
    if (d->Nom == aNom) return d.get();
  return nullptr;
}

void TListeDonneesImportExport::Sauver(uint8_t aSens, const std::string& aNomFichier) {
  // Built whole, then written beside the old file and renamed over it: a failed
  // save keeps the saved format the user had.
  try {
    TFichierIni lFichier(aNomFichier);
    lFichier.Analyser("");
    Ecrire(aSens, lFichier);
    std::string lErreur, lAvertissement;
    // Two outcomes are logged: a refused save with its error, and a save that went through but
    // came with a warning.
    if (!lFichier.Enregistrer(&lErreur, &lAvertissement))
      JournalImportExport("Enregistrement du format " + aNomFichier + " impossible : " + lErreur);
    else if (!lAvertissement.empty())
      JournalImportExport(Format(TraduireCle("ZelFichierEcritureNonGarantie"), {aNomFichier, lAvertissement}));
  } catch (const std::exception& e) {
    JournalImportExport("Enregistrement du format " + aNomFichier + " impossible : " + e.what());
  }
}

void TListeDonneesImportExport::Ecrire(uint8_t aSens, TFichierIni& aFichier) {
  EcrireGeneral(aSens, aFichier);
  for (const auto& d : Donnees)
    if (d->Disponible(aSens)) d->EcrirePositions(aSens, aFichier);
}

void TListeDonneesImportExport::EcrireGeneral(uint8_t aSens, TFichierIni& aFichier) {
  aFichier.EcrireBooleen("General", "AvecEntete", AvecEntete);
  aFichier.EcrireEntier("General", "Type", Type);
  aFichier.EcrireEntier("General", "Separateur", Separateur);
  aFichier.EcrireEntier("General", "ModeImport", ModeImport);
}

void TListeDonneesImportExport::Charger(uint8_t aSens, const std::string& aNomFichier) {
  try {
    const TFichierIni lFichier(aNomFichier);
    // A read error is logged but does not end the load: Lire still runs and brings the list back
    // to its defaults.
    if (!lFichier.Erreur().empty())
      JournalImportExport("Lecture du format " + aNomFichier + " impossible : " + lFichier.Erreur());
    Lire(aSens, lFichier);
  } catch (const std::exception& e) {
    JournalImportExport("Lecture du format " + aNomFichier + " impossible : " + e.what());
  }
}

// The reset must come first: each read below falls back on the present value, so keys missing from
// the file would otherwise keep what an earlier format had set.
void TListeDonneesImportExport::Lire(uint8_t aSens, const TFichierIni& aFichier) {
  Reinitialiser();
  LireGeneral(aSens, aFichier);
  for (const auto& d : Donnees)
    if (d->Disponible(aSens)) d->LirePositions(aSens, aFichier);
}

void TListeDonneesImportExport::LireGeneral(uint8_t aSens, const TFichierIni& aFichier) {
  AvecEntete = aFichier.LireBooleen("General", "AvecEntete", AvecEntete);
  // The cast keeps the low eight bits: 300 becomes 44 and -1 becomes 255. Text that is no integer
  // gives the default.
  Type = static_cast<uint8_t>(aFichier.LireEntier("General", "Type", Type));
  Separateur = static_cast<uint8_t>(aFichier.LireEntier("General", "Separateur", Separateur));
  ModeImport = static_cast<uint8_t>(aFichier.LireEntier("General", "ModeImport", ModeImport));
}

// ValeursParDefaut is virtual, so a derived list resets its own settings too. Positions are reset
// in both directions, so loading an import format also returns export positions to their defaults.
void TListeDonneesImportExport::Reinitialiser() {
  ValeursParDefaut();
  for (const auto& d : Donnees) d->ReinitialiserPositions(true);
}

void TListeDonneesImportExport::ValeursParDefaut() {
  AvecEntete = true;
  Type = 2;
  Separateur = 9;
  ModeImport = 0;
}

void TListeDonneesImportExportZEL::EcrireGeneral(uint8_t aSens, TFichierIni& aFichier) {
  TListeDonneesImportExport::EcrireGeneral(aSens, aFichier);
  // The file's reader trims blanks: a tab goes between quotes (a space reads back as the default).
  const std::string s(1, SeparateurGroupe);
  aFichier.EcrireTexte("General", "SeparateurGroupe", SeparateurGroupe == '\t' ? "\"" + s + "\"" : s);
}

void TListeDonneesImportExportZEL::LireGeneral(uint8_t aSens, const TFichierIni& aFichier) {
  TListeDonneesImportExport::LireGeneral(aSens, aFichier);
  const std::string s = aFichier.LireTexte("General", "SeparateurGroupe", std::string(1, SeparateurGroupe));
  // Anything but a single character becomes a space: ab does, and so does the empty text left when
  // a saved space is trimmed.
  SeparateurGroupe = s.size() == 1 ? s[0] : ' ';
}

void TListeDonneesImportExportZEL::ValeursParDefaut() {
  TListeDonneesImportExport::ValeursParDefaut();
  SeparateurGroupe = ' ';
}

// ---------------------------------------------------------------------------

std::string TitreChamp(const TChampImportExport* aChamp, int32_t aGenre, uint8_t aSens) {
  if (!aChamp) return TraduireCle("VclImportExportChampIgnore");
  if (aGenre == 0) return aChamp->CodeColonne;
  // The mark follows the direction: a field mandatory on import alone has none on export. The
  // identifier returned above never carries it.
  const std::string lMarque = aChamp->Obligatoire(aSens) ? "* " : "";
  return lMarque + (aGenre == 1 ? aChamp->Libelle : aChamp->LibelleColonne);
}

// Visits fields whatever their availability, a group before its children. True means that the
// action stopped the walk; false, that it reached the end.
bool ParcourirChamps(const TListeChamps* aListe, TypeActionChamp aAction, void* aContexte) {
  if (!aListe) return false;
  for (const auto& c : *aListe) {
    if (aAction(c.get(), aContexte)) return true;
    if (c->EstGroupe && ParcourirChamps(c->Champs.get(), aAction, aContexte)) return true;
  }
  return false;
}

// A field must be available and match the wanted retention. A layout of -1 switches its placement
// test off: with both off placement is ignored, with both on either one suffices. A layout above 2
// makes each field count as not placed, since Position answers 0.
bool ParcourirChampsPlaces(const TListeChamps* aListe, uint8_t aSens, int32_t aDispositionPlacee,
                           int32_t aDispositionNonPlacee, bool aAvecRetenus, bool aAvecNonRetenus, bool aRecursif,
                           TypeActionChamp aAction, void* aContexte) {
  if (!aListe) return false;
  for (const auto& c : *aListe) {
    bool lRetenu = c->Retenu(aSens);
    bool lPris = c->Disponible(aSens) && ((lRetenu && aAvecRetenus) || (!lRetenu && aAvecNonRetenus));
    if (lPris && (aDispositionPlacee >= 0 || aDispositionNonPlacee >= 0))
      lPris = (aDispositionPlacee >= 0 && c->EstPlace(aSens, aDispositionPlacee)) ||
              (aDispositionNonPlacee >= 0 && c->EstNonPlace(aSens, aDispositionNonPlacee));
    if (lPris && aAction(c.get(), aContexte)) return true;
    // The descent does not depend on lPris: children of a group left out still get their own
    // tests.
    if (aRecursif && c->EstGroupe &&
        ParcourirChampsPlaces(c->Champs.get(), aSens, aDispositionPlacee, aDispositionNonPlacee, aAvecRetenus,
                              aAvecNonRetenus, aRecursif, aAction, aContexte))
      return true;
  }
  return false;
}

bool ParcourirChampsSens(const TListeChamps* aListe, uint8_t aSens, bool aAvecRetenus, bool aAvecNonRetenus,
                         bool aRecursif, TypeActionChamp aAction, void* aContexte) {
  // With both layouts at -1, fields without a column are visited too, which the saving of zeros
  // needs.
  return ParcourirChampsPlaces(aListe, aSens, -1, -1, aAvecRetenus, aAvecNonRetenus, aRecursif, aAction, aContexte);
}

void JoindreValeurs(const TMoteurImportExport* aMoteur, const std::vector<std::string>& aValeurs,
                    const TypeLongSet& aLargeurs, std::string& aLigne) {
  // The counts must agree even with a separator, when the widths themselves are not read. A
  // mismatch leaves aLigne as it was.
  if (aValeurs.empty() || static_cast<int32_t>(aValeurs.size()) != aLargeurs.Nombre || !aLargeurs.Elements) return;
  // Without an engine the line is built as fixed width.
  const std::string lSeparateur = aMoteur ? aMoteur->Separateur : std::string();
  for (size_t i = 0; i < aValeurs.size(); ++i) {
    const std::string& v = aValeurs[i];
    if (!lSeparateur.empty()) {
      // Quoted (RFC 4180) only when a spreadsheet would cut it otherwise: a value
      // that needs none stays byte for byte what fixed readers expect.
      if (v.find(lSeparateur) == std::string::npos && v.find_first_of("\"\r\n") == std::string::npos) {
        aLigne += v + lSeparateur;
        continue;
      }
      aLigne += '"';
      for (char c : v) {
        // The inner quote is doubled: x"y is written as "x""y".
        if (c == '"') aLigne += '"';
        aLigne += c;
      }
      // The last value gets its separator too, so a and b with a semicolon give a;b;.
      aLigne += '"' + lSeparateur;
    } else {
      // Widths count bytes: abcd at width 3 is cut to abc, and x at width 2 gains one space.
      const size_t l = aLargeurs.Elements[i];
      std::string t = aValeurs[i].substr(0, std::min(l, aValeurs[i].size()));
      t.resize(l, ' ');
      // A line break would cut the record in two: a space keeps the width.
      for (char& c : t)
        if (c == '\r' || c == '\n') c = ' ';
      aLigne += t;
    }
  }
}
