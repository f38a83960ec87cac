/*
 * Fills the popup selection list from the store tables and gives some kinds a typed search. A
 * filler visits records through a table's shared cursor and inserts a row for each one it keeps;
 * Ordre, not insertion order, places the row in the list. Walks save the cursor first and restore
 * it last, since other code relies on the current record: some fillers take the current class,
 * level, orientation or speciality as their parent. Registration stores fillers and searches in
 * global arrays indexed by kind, and removal empties the same entries.
 */
#include "tables/RemplissagesTables.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Unites.h"
#include "store/LongSet.h"
#include "store/Xi.h"
#include "tables/TablesInternet.h"
#include "tables/documents/RemplissagesCahier.h"
#include "tables/enseignement/Examens.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/RemplissagesPeriodes.h"
#include "tables/enseignement/RemplissagesServices.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/references/Discipline.h"
#include "tables/references/Enumerations.h"
#include "tables/references/Matieres.h"
#include "tables/references/Motifs.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/references/RemplissagesOrientations.h"
#include "tables/references/TablesPortees.h"
#include "ui/EcnSelection.h"

namespace RemplissagesTables_detail {
bool Vide() { return FicheSelection()->VideAutorise; }
int32_t Position(void* h, uint32_t aIndex) { return static_cast<int32_t>(XiPosition(h, aIndex)); }
// Numero and Ordre keep their defaults; the row reads back as number 0, ahead of the others.
void LigneVide(uint8_t aGenre) { InsererLigneSelection({.Choix = true, .Element = true, .Genre = aGenre}); }

// How a list offers the empty choice: not at all, an empty-choice row first
// (always, or only when the popup offers it), or the reserved first record
// listed only when the popup offers it.
enum class TVide { Aucune, Ligne, LigneSiVide, PremierSiVide };

// A table listed record by record: walked in index Parcours (0: record
// order), Ordre = position in index IndexOrdre x Facteur.
struct TypeListe {
  uint8_t Genre;
  TUniteTable* Unite;
  // Sets only the visiting order. Kind 1 is visited by record number yet shown by code, because
  // Ordre comes from IndexOrdre.
  uint32_t Parcours;
  uint32_t IndexOrdre;
  // Spreads the ranks: with 100000, the record at position 3 gets Ordre 300000.
  int32_t Facteur;
  TVide Vide;
  bool Choix;
};

// Both callbacks work on the record under the cursor. aGarder returns false to drop it, and
// aCompleter may change the row just before insertion; left empty, they keep every record and the
// standard row.
void Lister(const TypeListe& t, const std::function<bool()>& aGarder = {},
            const std::function<void(LigneSelection&)>& aCompleter = {}) {
  // Inserted before the handle test, so the empty choice is offered even when the table has no
  // handle.
  if (t.Vide == TVide::Ligne || (t.Vide == TVide::LigneSiVide && Vide())) LigneVide(t.Genre);
  void* h = t.Unite->Handle();
  if (!h) return;
  XiSauverPosition(h);
  for (bool ok = XiPremier(h, t.Parcours); ok; ok = XiSuivant(h, t.Parcours)) {
    // Cleared as soon as a record is met, before the filters: a list whose records are all dropped
    // still clears it, an empty table leaves it alone.
    PremierRemplissageSelection = false;
    const uint32_t n = XiNumeroCourant(h);
    // When listed, record 1 gets no special rank. With ZETA, CHARLIE, ALPHA, BRAVO as records 1 to
    // 4, the list reads 3, 4, 2, 1.
    if (t.Vide == TVide::PremierSiVide && n == 1 && !Vide()) continue;
    if (aGarder && !aGarder()) continue;
    LigneSelection l;
    l.Choix = t.Choix;
    l.Element = true;
    l.Genre = t.Genre;
    l.Numero = static_cast<int32_t>(n);
    l.Ordre = Position(h, t.IndexOrdre) * t.Facteur;
    if (aCompleter) aCompleter(l);
    InsererLigneSelection(l);
  }
  XiRestaurerPosition(h);
}

// The vector is static because the registered fillers keep references to its elements; a temporary
// would leave them dangling.
const std::vector<TypeListe>& ListesSimples() {
  static const std::vector<TypeListe> l = {
      {1, &UniteNiveau, 0, 2, 1, TVide::PremierSiVide, true},
      {6, &UniteMetaMatiere, 0, 2, 1, TVide::Aucune, true},
      {16, &UniteEntreprise, 2, 2, 100000, TVide::PremierSiVide, false},
      {24, &UniteFamille, 2, 2, 1, TVide::Ligne, false},
      {29, &UniteRegimeEleve, 2, 2, 1, TVide::Aucune, false},
      {32, &UniteAgent, 2, 2, 1, TVide::Ligne, false},
      {41, &UniteAutorisationProfesseur, 0, 2, 1, TVide::Aucune, false},
      {44, &UniteNatureSanction, 3, 3, 1, TVide::Aucune, false},
      {45, &UniteNaturePunition, 3, 3, 1, TVide::Aucune, false},
      {46, &UniteInternetCategorie, 3, 3, 1, TVide::Aucune, false},
  };
  return l;
}

// Kind 2: a header for each new exam name met in code order, then its exams.
void RemplirExamens() {
  if (Vide()) LigneVide(2);
  void* h = UniteExamenScolaire.Handle();
  if (!h) return;
  XiSauverPosition(h);
  std::string lNom;
  int32_t lOrdreEntete = 0;
  bool lPremier = true;
  for (bool ok = XiPremier(h, 2); ok; ok = XiSuivant(h, 2)) {
    PremierRemplissageSelection = false;
    const uint32_t n = XiNumeroCourant(h);
    const int32_t p = Position(h, 2);
    const std::string lCeNom = UniteExamenScolaire.Texte(DispositionExamenScolaire::Nom, 50);
    // Only the previous name is compared, so a name that comes back after another one opens a
    // second header. lPremier lets an empty first name open a header too, as lNom starts out
    // empty.
    if (lPremier || lCeNom != lNom) {
      lPremier = false;
      lNom = lCeNom;
      // Codes E1 (BAC), E2 and E3 (BREVET) give header 1000, row 1001, header 2000, rows 2002 and
      // 2003. The header's Numero is that of its first exam.
      lOrdreEntete = p * 1000;
      InsererLigneSelection({.EnTete = true, .Genre = 2, .Numero = static_cast<int32_t>(n), .Ordre = lOrdreEntete});
    }
    InsererLigneSelection({.Element = true, .Genre = 2, .Numero = static_cast<int32_t>(n), .Ordre = lOrdreEntete + p});
  }
  XiRestaurerPosition(h);
}

// Kind 3: the empty choice, a header per kind byte, the texts hidden under it.
void RemplirTextesDoubles() {
  LigneVide(3);
  void* h = UniteTexteDouble.Handle();
  if (!h) return;
  XiSauverPosition(h);
  // Kinds already given a header. Texts of different kinds may alternate along the index, so
  // comparing with the previous record would not be enough.
  std::vector<uint8_t> lGenres;
  for (bool ok = XiPremier(h, 2); ok; ok = XiSuivant(h, 2)) {
    PremierRemplissageSelection = false;
    const uint8_t g = UniteTexteDouble.Octet(DispositionTexteDouble::Drapeau1);
    // Kind 0 starts at 10000, behind the empty choice; kind 2 starts at 30000, so its text at
    // position 3 gets 30003. Groups stay apart as long as positions are below 10000.
    const int32_t lBase = g * 10000 + 10000;
    if (std::find(lGenres.begin(), lGenres.end(), g) == lGenres.end()) {
      lGenres.push_back(g);
      InsererLigneSelection({.Choix = true, .Genre = 4, .Numero = g, .Ordre = lBase});
    }
    InsererLigneSelection({.Element = true,
                           .Visible = false,
                           .Genre = 3,
                           .Numero = static_cast<int32_t>(XiNumeroCourant(h)),
                           .Ordre = Position(h, 2) + lBase});
  }
  XiRestaurerPosition(h);
}

// Kind 10: the teachers of the current class's services (every teacher with
// the all-teachers state or when the class has none), principal teachers marked.
void RemplirProfesseursClasse() {
  void* h = UniteProfesseur.Handle();
  if (!h) return;
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  // Initialised after the handle test and released at the end; a new early return in between would
  // have to release it as well.
  TypeLongSet lClasseProfs;
  LongSetInitialiser(lClasseProfs);
  if (lClasse != 0) ProfesseursDeClasse(lClasse, lClasseProfs);
  const bool lTous = OptionsGenreSelection[10][5] != 0 || lClasseProfs.Nombre == 0;
  const bool lFiltre = OptionsGenreSelection[10][1] != 0;
  XiSauverPosition(h);
  for (bool ok = XiPremier(h, 2); ok; ok = XiSuivant(h, 2)) {
    PremierRemplissageSelection = false;
    const uint32_t n = XiNumeroCourant(h);
    LigneSelection l;
    l.Element = true;
    l.Genre = 10;
    l.Numero = static_cast<int32_t>(n);
    l.Marque = EstProfesseurPrincipalDeClasseCourante(n);
    // Handled before the filters, so the reserved teacher depends only on the popup's empty
    // choice, not on the class or the options.
    if (n == 1) {
      // The reserved first teacher is the empty choice, first.
      if (!Vide()) continue;
      l.Choix = true;
      l.Ordre = 0;
      InsererLigneSelection(l);
      continue;
    }
    int32_t lPosition = 0;
    // These two exclusions hold even when lTous lets in teachers from outside the class.
    if (ProfesseurMasque() || (lFiltre && UniteProfesseur.Octet(DispositionProfesseur::Marque) == 0)) continue;
    if (!lTous && !LongSetChercher(n, lClasseProfs, lPosition)) continue;
    l.Ordre = Position(h, 2) * 100000;
    InsererLigneSelection(l);
  }
  XiRestaurerPosition(h);
  LongSetLiberer(lClasseProfs);
}

// Rows of the records aNumeros of aUnite, Ordre = position in index 2.
void ListerNumeros(uint8_t aGenre, TUniteTable& aUnite, const std::vector<uint32_t>& aNumeros) {
  void* h = aUnite.Handle();
  if (!h) return;
  XiSauverPosition(h);
  for (uint32_t n : aNumeros) {
    PremierRemplissageSelection = false;
    if (n == 0 || !XiAllerA(h, n)) continue;
    InsererLigneSelection(
        {.Element = true, .Genre = aGenre, .Numero = static_cast<int32_t>(n), .Ordre = Position(h, 2)});
  }
  XiRestaurerPosition(h);
}

// Links of aParent (field aCle of the relation's index-2 key) to the records named by field aLie.
std::vector<uint32_t> Lies(TUniteTable& aRelation, uint16_t aCle, uint32_t aParent, uint16_t aLie) {
  std::vector<uint32_t> r;
  if (!aRelation.Existe() || aParent == 0) return r;
  aRelation.EmpilerPosition();
  for (uint32_t k : aRelation.NumerosAvecCle(2, {{aCle, 4, aParent}}))
    if (aRelation.AllerA(k)) r.push_back(aRelation.Valeur32(aLie));
  aRelation.DepilerPosition();
  return r;
}

// Kind 7: the sub-subjects of the current subject.
void RemplirSousMatieres() {
  if (!UniteSousMatiere.Existe()) return;
  // The callback ignores its argument and reads the record the helper has made current. Returning
  // false lets the walk go on to the next sub-subject.
  PourChaqueSousMatiereDeMatiere(
      [](void*) {
        PremierRemplissageSelection = false;
        void* h = UniteSousMatiere.Handle();
        InsererLigneSelection(
            {.Element = true, .Genre = 7, .Numero = static_cast<int32_t>(XiNumeroCourant(h)), .Ordre = Position(h, 2)});
        return false;
      },
      nullptr);
}

// Kind 31: the orientations of the current level.
void RemplirOrientations() {
  LigneVide(31);
  namespace R = DispositionRelationOrientationNiveau;
  ListerNumeros(31, UniteOrientation,
                Lies(UniteRelationOrientationNiveau, R::Niveau, UniteNiveau.NumeroCourant(), R::Orientation));
}

// Kind 34: the specialities of the current orientation.
void RemplirSpecialites() {
  LigneVide(34);
  const uint32_t o = UniteOrientation.NumeroCourant();
  if (o == 0 || !UniteSpecialite.Existe()) return;
  UniteSpecialite.EmpilerPosition();
  // A speciality holds its orientation itself, so no relation table is needed. The numbers are
  // collected first, then ListerNumeros moves the cursor under its own save and restore.
  const std::vector<uint32_t> l = UniteSpecialite.NumerosAvecCle(2, {{DispositionSpecialite::Orientation, 4, o}});
  UniteSpecialite.DepilerPosition();
  ListerNumeros(34, UniteSpecialite, l);
}

// Kind 35: the options linked to the current speciality.
void RemplirOptions() {
  LigneVide(35);
  namespace R = DispositionRelationOrientations;
  ListerNumeros(35, UniteOption,
                Lies(UniteRelationSpecialiteOption, R::Premier, UniteSpecialite.NumeroCourant(), R::Second));
}

// Kind 33: the agents that may be chosen, met first in index 6.
void RemplirAgentsSelectionnables() {
  LigneVide(32);
  void* h = UniteAgent.Handle();
  if (!h) return;
  XiSauverPosition(h);
  for (bool ok = XiPremier(h, 6); ok; ok = XiSuivant(h, 6)) {
    PremierRemplissageSelection = false;
    // Stopping is right only because index 6 puts selectable agents first; walking another index
    // would need a skip instead.
    if (UniteAgent.Octet(DispositionAgent::Selectionnable) == 0) break;
    InsererLigneSelection(
        {.Element = true, .Genre = 33, .Numero = static_cast<int32_t>(XiNumeroCourant(h)), .Ordre = Position(h, 6)});
  }
  XiRestaurerPosition(h);
}

// Kind 42: guardians with a name or first name, shown by their two names.
void RemplirResponsables() {
  namespace PR = DispositionPersonneResponsable;
  using DispositionResponsable::Champ;
  // Index and factor are 0 because the completion callback replaces Ordre.
  const TypeListe t{42, &UniteResponsable, 0, 0, 0, TVide::Ligne, false};
  Lister(
      t,
      [] {
        // A record holds two persons; a single name or first name from either is enough to keep
        // it.
        for (int p : {1, 2})
          for (uint16_t c : {PR::Nom, PR::Prenom})
            if (!UniteResponsable.Texte(Champ(p, c), 25).empty()) return true;
        return false;
      },
      [](LigneSelection& l) {
        // The same rank for every guardian, behind the empty choice; among themselves they come
        // out by name.
        l.Ordre = 1;
        l.Libelle1 = UniteResponsable.Texte(Champ(1, PR::Nom), 20).substr(0, 40);
        l.Libelle2 = UniteResponsable.Texte(Champ(2, PR::Nom), 20).substr(0, 40);
      });
}

// Kinds 36 and 47 to 51: fixed codes.
void Code(uint8_t aGenre, int32_t aCode, int32_t aOrdre) {
  InsererLigneSelection({.Choix = true, .Element = true, .Genre = aGenre, .Numero = aCode, .Ordre = aOrdre});
}
// Headers carry genre 47 in the lists of kinds 48 to 51 too. Their numbers, 1000 to 1002, stay
// clear of the row codes 0 to 13.
void EnteteCodes(int32_t aCode, int32_t aOrdre) {
  InsererLigneSelection({.EnTete = true, .Genre = 47, .Numero = aCode, .Ordre = aOrdre});
}
// Fills ranks 0 to 12: the header, codes 0 to 10 at ranks 1 to 11, then code 12 at rank 12. Code
// 11 is left out, as it goes under a header of its own.
void CodesStandard(uint8_t aGenre) {
  EnteteCodes(1000, 0);
  for (int32_t c = 0; c <= 10; ++c) Code(aGenre, c, c + 1);
  Code(aGenre, 12, 12);
}
void RemplirCodes(uint8_t aGenre) {
  PremierRemplissageSelection = false;
  switch (aGenre) {
    case 36:
      for (int32_t c = 0; c < 4; ++c) InsererLigneSelection({.Element = true, .Genre = 36, .Numero = c, .Ordre = c});
      break;
    case 47:
      CodesStandard(47);
      // Continues from rank 13, the first one CodesStandard leaves free.
      EnteteCodes(1001, 13);
      Code(47, 11, 14);
      // The base keeps no such general parameter: its default (set) holds.
      EnteteCodes(1002, 15);
      Code(47, 13, 16);
      break;
    case 48:
    case 49:
      CodesStandard(aGenre);
      break;
    case 50:
      // Kinds 50 and 51 each show one group of kind 47 alone, at the same ranks but under header
      // 1000.
      EnteteCodes(1000, 13);
      Code(50, 11, 14);
      break;
    case 51:
      EnteteCodes(1000, 15);
      Code(51, 13, 16);
      break;
    default:
      break;
  }
}

// Typed search on a name index: the record at or after the text.
bool Chercher(TUniteTable& u, uint16_t aNom, uint8_t aCapacite, uint32_t aIndex, const std::string& aTexte) {
  void* h = u.Handle();
  if (!h) return false;
  // Keeps values of the previous record out of the other key fields.
  std::memset(h, 0, u.Description().TailleMemoire);
  uint8_t* e = static_cast<uint8_t*>(h) + aNom;
  // Text beyond the field's capacity is cut, which keeps the copy inside the field. The field
  // holds a length byte, then the characters: "5EME" is stored as 4 followed by its four letters.
  const size_t n = std::min<size_t>(aTexte.size(), aCapacite);
  e[0] = static_cast<uint8_t>(n);
  std::memcpy(e + 1, aTexte.data(), n);
  XiChercher(h, aIndex);
  return StatutXi == XI_TROUVE || StatutXi == XI_AUTRE_CLE;
}
// Found: its position (less aDecalage); else the record count.
TypeRechercheSelection RechercheParPosition(TUniteTable& u, uint16_t aNom, uint8_t aCapacite, int32_t aDecalage) {
  return [&u, aNom, aCapacite, aDecalage](const std::string& aTexte) -> int32_t {
    void* h = u.Handle();
    if (!h) return 0;
    XiSauverPosition(h);
    const int32_t r =
        Chercher(u, aNom, aCapacite, 2, aTexte) ? Position(h, 2) - aDecalage : static_cast<int32_t>(u.Nombre());
    XiRestaurerPosition(h);
    return r;
  };
}
// Kind 16: the row of the first listed record at or after the found one.
int32_t RechercherEntreprise(const std::string& aTexte) {
  void* h = UniteEntreprise.Handle();
  if (!h) return NombreLignesVisibles();
  XiSauverPosition(h);
  int32_t r = 0;
  if (Chercher(UniteEntreprise, DispositionEntreprise::Nom, 50, 2, aTexte))
    for (bool ok = true; ok && r == 0; ok = XiSuivant(h, 2)) {
      const int32_t p = LigneDeNumeroSelection(static_cast<int32_t>(XiNumeroCourant(h)));
      if (p > 0 && p <= NombreLignesVisibles()) r = p;
    }
  XiRestaurerPosition(h);
  // Nothing found falls back to the last visible row, or 0 when the list is empty.
  return r != 0 ? r : NombreLignesVisibles();
}

// Must name each kind EnregistrerRemplissagesTables sets directly; one forgotten here would keep
// its filler after removal.
const std::vector<uint8_t>& Genres() {
  static const std::vector<uint8_t> g = {1,  2,  3,  6,  7,  10, 16, 24, 29, 31, 32, 33, 34,
                                         35, 36, 41, 42, 44, 45, 46, 47, 48, 49, 50, 51};
  return g;
}
}  // namespace RemplissagesTables_detail

void EnregistrerRemplissagesTables() {
  using namespace RemplissagesTables_detail;
  // Capturing by reference is sound because t is an element of the static vector, not a copy.
  for (const TypeListe& t : ListesSimples()) FillerSelection[t.Genre] = [&t] { Lister(t); };
  FillerSelection[2] = &RemplirExamens;
  FillerSelection[3] = &RemplirTextesDoubles;
  FillerSelection[7] = &RemplirSousMatieres;
  FillerSelection[10] = &RemplirProfesseursClasse;
  FillerSelection[31] = &RemplirOrientations;
  FillerSelection[33] = &RemplirAgentsSelectionnables;
  FillerSelection[34] = &RemplirSpecialites;
  FillerSelection[35] = &RemplirOptions;
  FillerSelection[42] = &RemplirResponsables;
  // g is captured by value, since the loop variable is gone by the time the filler runs.
  for (uint8_t g : {36, 47, 48, 49, 50, 51}) FillerSelection[g] = [g] { RemplirCodes(g); };
  // A table holding just the reserved first teacher counts as empty.
  SourceVideSelection[10] = [] { return UniteProfesseur.Nombre() <= 1; };
  RechercheSelection[1] = RechercheParPosition(UniteNiveau, DispositionNiveau::Code, 10, 1);
  RechercheSelection[2] = RechercheParPosition(UniteExamenScolaire, DispositionExamenScolaire::Code, 20, 1);
  RechercheSelection[3] = RechercheParPosition(UniteTexteDouble, DispositionTexteDouble::Texte1, 80, 0);
  RechercheSelection[6] = RechercheParPosition(UniteMetaMatiere, DispositionMetaMatiere::Nom, 30, 0);
  RechercheSelection[24] = RechercheParPosition(UniteFamille, DispositionFamille::Nom, 16, 0);
  RechercheSelection[41] =
      RechercheParPosition(UniteAutorisationProfesseur, DispositionAutorisationProfesseur::Nom, 30, 0);
  RechercheSelection[16] = &RechercherEntreprise;
  EnregistrerRemplissagesPeriodes();
  EnregistrerRemplissagesCahier();
  EnregistrerRemplissagesOrientations();
  EnregistrerRemplissagesServices();
}

void RetirerRemplissagesTables() {
  for (uint8_t g : RemplissagesTables_detail::Genres()) FillerSelection[g] = nullptr;
  // The same seven kinds that were given a search; keep both lists in step.
  for (uint8_t g : {1, 2, 3, 6, 16, 24, 41}) RechercheSelection[g] = nullptr;
  SourceVideSelection[10] = nullptr;
  RetirerRemplissagesPeriodes();
  RetirerRemplissagesCahier();
  RetirerRemplissagesOrientations();
  RetirerRemplissagesServices();
}

void EnregistrerUniteRemplissagesTables() {
  EnregistrerUnite("RemplissagesTables", &EnregistrerRemplissagesTables, &RetirerRemplissagesTables);
}
