/*
 * Fills the popup selection list from the people and teaching tables and finds the row for a typed
 * name. EnregistrerRemplissagesSelection puts the functions into tables indexed by kind, from
 * which the list calls them. Flat lists share the walk in Lister, pupil lists are built as closed
 * class headers with hidden rows beneath, and searches position a table by key and then look up
 * the row of that record. Fillers and searches move the shared current records, so they save the
 * position first and restore it at the end.
 */
#include "tables/grille/RemplissagesSelection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "store/Xi.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Motifs.h"
#include "ui/VclCouleurs.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/EcnSelection.h"

TypeContexteSelectionEleves ContexteSelectionEleves;

namespace RemplissagesSelection_detail {
// A table listed by name: its unit, its name field and the extraction mark (none: -1).
struct TypeSourceNommee {
  TUniteTable* Unite;
  uint16_t Nom;
  // Longest name the field takes; Chercher cuts the typed text to it.
  uint8_t Capacite;
  // Offset of the mark byte in the record, signed so that -1 can mean that there is none.
  int32_t Marque;
};
// Subjects are listed by their code, and having no mark they are untouched by the extraction
// filter.
TypeSourceNommee Matieres() { return {&UniteMatiere, DispositionMatiere::Code, 16, -1}; }
TypeSourceNommee Professeurs() { return {&UniteProfesseur, DispositionProfesseur::Nom, 30, DispositionProfesseur::Marque}; }
TypeSourceNommee Groupes() { return {&UniteGroupe, DispositionGroupe::Nom, 16, DispositionGroupe::Marque}; }
TypeSourceNommee Classes() { return {&UniteClasse, DispositionClasse::Nom, 30, DispositionClasse::Marque}; }

bool Vide() { return FicheSelection()->VideAutorise; }
bool FiltreExtraits(uint8_t aGenre) { return OptionsGenreSelection[aGenre][1] != 0; }

// Walks index aIndex of the source and lists its records as rows of kind aGenre.
template <class Garder, class OrdreDe>
void Lister(const TypeSourceNommee& s, uint32_t aIndex, uint8_t aGenre, bool aChoix, Garder garder, OrdreDe ordre,
            bool (*aMarque)(uint32_t) = nullptr) {
  void* h = s.Unite->Handle();
  // Leaves before the position is saved, so that save and restore stay paired.
  if (!h) return;
  XiSauverPosition(h);
  for (bool ok = XiPremier(h, aIndex); ok; ok = XiSuivant(h, aIndex)) {
    // Cleared as soon as a record is visited, even one that is then skipped; an empty table leaves
    // the flag as it was.
    PremierRemplissageSelection = false;
    const uint32_t n = XiNumeroCourant(h);
    // The reserved first record is the empty entry.
    if (n == 1 && !Vide()) continue;
    // garder and ordre work on the current record of the walk, so they must not move this table.
    if (!garder()) continue;
    // With the filter on for this kind, only records whose mark byte is non-zero are listed.
    if (s.Marque >= 0 && FiltreExtraits(aGenre) && s.Unite->Octet(static_cast<uint16_t>(s.Marque)) == 0) continue;
    LigneSelection l;
    l.Choix = aChoix;
    // Every listed record is an item (only group headers are not).
    l.Element = true;
    l.Genre = aGenre;
    l.Numero = static_cast<int32_t>(n);
    l.Ordre = ordre(h);
    l.Marque = aMarque && aMarque(n);
    InsererLigneSelection(l);
  }
  XiRestaurerPosition(h);
}

int32_t Position2(void* h) { return static_cast<int32_t>(XiPosition(h, 2)); }

void RemplirMatieres() {
  // Walked in index 0, but the order value still comes from the position in index 2.
  Lister(Matieres(), 0, 5, true, [] { return true; }, &Position2);
}
void RemplirProfesseurs() {
  // Position 3 gives order 300000. The product has to fit 32 bits, which holds for positions up to
  // 21474.
  Lister(Professeurs(), 2, 8, false, [] { return !ProfesseurMasque(); }, [](void* h) { return Position2(h) * 100000; });
}
// Kind 9: every listed teacher, marked when he teaches the current service.
void RemplirProfesseursService() {
  // The service test only sets the mark here; it does not remove a teacher from the list, as it
  // does for kind 11.
  Lister(Professeurs(), 2, 9, false, [] { return !ProfesseurMasque(); }, [](void* h) { return Position2(h) * 100000; },
         [](uint32_t n) { return EstProfesseurDuService(n); });
}
// Kind 11: with a second teacher on the current service, its teachers; otherwise the others.
void RemplirProfesseursHorsService() {
  Lister(Professeurs(), 2, 11, false,
         [] {
           if (ProfesseurMasque()) return false;
           // garder receives no record number, so the teacher is read from the table that Lister
           // is walking.
           const bool duService = EstProfesseurDuService(XiNumeroCourant(UniteProfesseur.Handle()));
           return ServiceAvecSecondProfesseur() ? duService : !duService;
         },
         [](void* h) { return Position2(h) * 100000; });
}
void RemplirGroupes(uint8_t aGenre) {
  Lister(Groupes(), 2, aGenre, false, [] { return true; }, [](void* h) { return Position2(h) * 100000; });
}
void RemplirClasses(uint8_t aGenre) {
  Lister(Classes(), 2, aGenre, false, [] { return !ClasseMasquee(); }, [](void* h) { return Position2(h) * 100000; });
}

struct TypeEntete {
  int32_t Ordre;
  uint8_t Genre;
  // Must be sorted, because it is searched by halves; null excludes nobody.
  const std::vector<uint32_t>* Exclus;  // pupils already in the current group
};
bool AjouterEleveSousEntete(void* aDonnees) {
  const auto* e = static_cast<TypeEntete*>(aDonnees);
  void* h = UniteEleve.Handle();
  const uint32_t n = XiNumeroCourant(h);
  if (e->Exclus && std::binary_search(e->Exclus->begin(), e->Exclus->end(), n)) return false;
  LigneSelection l;
  l.Element = true;
  // Hidden at first, since the header above the pupil is closed.
  l.Visible = false;
  l.Genre = e->Genre;
  l.Numero = static_cast<int32_t>(n);
  // Under a header of order 20000, the pupil at position 37 gets 20037, or 20001 like the rest of
  // the class in alphabetical mode. Headers are 10000 apart, so a position below 10000 keeps the
  // pupil under the right one.
  l.Ordre = e->Ordre + (ContexteSelectionEleves.Alphabetique ? 1 : Position2(h));
  InsererLigneSelection(l);
  return false;
}
bool NoterNumero(void* aDonnees) {
  auto* v = static_cast<std::vector<uint32_t>*>(aDonnees);
  v->push_back(XiNumeroCourant(UniteEleve.Handle()));
  return false;
}
bool NoterClasse(void* aDonnees) {
  auto* v = static_cast<std::vector<uint32_t>*>(aDonnees);
  v->push_back(XiNumeroCourant(UniteClasse.Handle()));
  return false;
}

// A closed class header and its pupils.
void EnteteClasse(uint32_t aClasse, int32_t aOrdre, bool aContexte, uint8_t aGenreEntete, uint8_t aGenre,
                  const std::vector<uint32_t>* aExclus) {
  void* hc = UniteClasse.Handle();
  LigneSelection l;
  l.EnTete = true;
  l.Contexte = aContexte;
  l.Genre = aGenreEntete;
  l.Numero = static_cast<int32_t>(aClasse);
  l.Ordre = aOrdre;
  InsererLigneSelection(l);
  // Lives on the stack and is passed by address, so it serves only for the duration of the walk
  // below.
  TypeEntete e{aOrdre, aGenre, aExclus};
  // The walk starts from the current class, so the table has to stand on this one first.
  XiAllerA(hc, aClasse);
  PourChaqueEleveDeClasse(&AjouterEleveSousEntete, &e, false, ContexteSelectionEleves.Debut, ContexteSelectionEleves.Fin);
}

// Class context: pupils without a class over the range, then each other class
// (closed header) with its pupils. Group context: the classes of the group's
// pupils first, then the other classes, without the group's pupils.
void RemplirEleves() {
  const auto& c = ContexteSelectionEleves;
  // The kind follows the flag in the context, not the kind the list asked for: a screen that opens
  // kind 17 has to set Alphabetique, and one that opens 15 has to clear it.
  const uint8_t genre = c.Alphabetique ? 17 : 15;
  FicheSelection()->ContexteGroupe = c.Groupe;
  void* he = UniteEleve.Handle();
  void* hc = UniteClasse.Handle();
  if (!he || !hc) return;
  // Read before the walks below move the class table; the class context leaves this class out.
  const uint32_t classeCourante = XiNumeroCourant(hc);
  XiSauverPosition(he);
  XiSauverPosition(hc);
  // Classes in index 2 order, not hidden.
  std::vector<uint32_t> classes;
  // The numbers are gathered first because EnteteClasse moves the same table, which would upset a
  // walk in progress.
  for (bool ok = XiPremier(hc, 2); ok; ok = XiSuivant(hc, 2))
    if (!ClasseMasquee()) classes.push_back(XiNumeroCourant(hc));
  if (!c.Groupe) {
    int32_t compteur = 0;
    for (bool ok = XiPremier(he, 0); ok; ok = XiSuivant(he, 0)) {
      PremierRemplissageSelection = false;
      if (EleveHistorique() || NombreClassesDEleve(c.Debut, c.Fin) != 0) continue;
      LigneSelection l;
      l.Element = true;
      l.Genre = genre;
      l.Numero = static_cast<int32_t>(XiNumeroCourant(he));
      // Outside alphabetical mode these pupils are numbered 1, 2, 3 and so on, which puts them
      // below the first class header's order as long as there are fewer than 10000.
      l.Ordre = c.Alphabetique ? 1 : ++compteur;
      InsererLigneSelection(l);
    }
    for (uint32_t k : classes) {
      if (k == classeCourante) continue;
      XiAllerA(hc, k);
      // A class at position 3 gets order 30000. No pupils are excluded, since there is no group to
      // compare with.
      EnteteClasse(k, static_cast<int32_t>(XiPosition(hc, 2)) * 10000, false, 13, genre, nullptr);
    }
  } else if (UniteGroupe.NumeroCourant() != 0) {
    std::vector<uint32_t> membres, classesGroupe;
    PourChaqueEleveDeGroupe(&NoterNumero, &membres, false, c.Debut, c.Fin);
    // Sorted for the binary search that leaves the members out under the headers.
    std::sort(membres.begin(), membres.end());
    for (uint32_t e : membres) {
      PremierRemplissageSelection = false;
      // The class walk works on the current pupil, so a member whose record cannot be reached is
      // passed over.
      if (XiAllerA(he, e)) PourChaqueClasseDEleve(&NoterClasse, &classesGroupe, false, c.Debut, c.Fin);
    }
    // Two members of one class enter it twice; that does no harm, as the list is only searched.
    std::sort(classesGroupe.begin(), classesGroupe.end());
    int32_t numero = 0;
    // Two passes over the same classes with one running number. With classes A, B, C and only B in
    // the group, B gets 10000, then A 20000 and C 30000.
    for (bool contexte : {true, false})
      for (uint32_t k : classes)
        if (std::binary_search(classesGroupe.begin(), classesGroupe.end(), k) == contexte)
          EnteteClasse(k, ++numero * 10000, contexte, 12, genre, &membres);
  }
  // Restored in the reverse order of saving.
  XiRestaurerPosition(hc);
  XiRestaurerPosition(he);
}

// The record of the source at or after the typed name, as index-2 order.
bool Chercher(const TypeSourceNommee& s, const std::string& aTexte) {
  void* h = s.Unite->Handle();
  if (!h) return false;
  // The handle is also the record buffer, and the key is built in it. Zeroing leaves nothing of
  // the old record in the key, but it also wipes the current record, so callers save the position
  // before and restore it after.
  std::memset(h, 0, s.Unite->Description().TailleMemoire);
  uint8_t* e = static_cast<uint8_t*>(h) + s.Nom;
  const size_t n = std::min<size_t>(aTexte.size(), s.Capacite);
  // The name is stored as a length byte followed by its characters: "Mat" becomes 3, M, a, t.
  e[0] = static_cast<uint8_t>(n);
  std::memcpy(e + 1, aTexte.data(), n);
  XiChercher(h, 2);
  return StatutXi == XI_TROUVE || StatutXi == XI_AUTRE_CLE;
}

// Kinds 8 to 13: the first listed record at or after the found one.
int32_t RechercherListe(const TypeSourceNommee& s, const std::string& aTexte) {
  void* h = s.Unite->Handle();
  // The last visible row is the answer whenever nothing suitable is found.
  if (!h) return NombreLignesVisibles();
  XiSauverPosition(h);
  int32_t r = 0;
  if (Chercher(s, aTexte)) {
    // The found record may have no row, for instance a hidden teacher, or one beyond the visible
    // rows. The walk then goes on in name order until a record has a visible row.
    for (bool ok = true; ok && r == 0; ok = XiSuivant(h, 2)) {
      const int32_t p = LigneDeNumeroSelection(static_cast<int32_t>(XiNumeroCourant(h)));
      if (p > 0 && p <= NombreLignesVisibles()) r = p;
    }
  }
  XiRestaurerPosition(h);
  return r != 0 ? r : NombreLignesVisibles();
}

// Kind 5: the found record's row.
int32_t RechercherMatiere(const std::string& aTexte) {
  const TypeSourceNommee s = Matieres();
  void* h = s.Unite->Handle();
  if (!h) return NombreLignesVisibles();
  XiSauverPosition(h);
  int32_t r = 0;
  // No walk onwards here: a found subject without a row gives the last visible row.
  if (Chercher(s, aTexte)) r = LigneDeNumeroSelection(static_cast<int32_t>(XiNumeroCourant(h)));
  XiRestaurerPosition(h);
  return r != 0 ? r : NombreLignesVisibles();
}
// An empty-choice row, then every absence reason.
void RemplirMotifsAbsence() {
  // Added before the table is checked, so the empty choice is offered even when there are no
  // reasons to read.
  InsererLigneSelection({.Choix = true, .Element = true, .Genre = 27});
  void* h = UniteMotifAbsence.Handle();
  if (!h) return;
  XiSauverPosition(h);
  for (bool ok = XiPremier(h, 0); ok; ok = XiSuivant(h, 0)) {
    PremierRemplissageSelection = false;
    LigneSelection l;
    l.Choix = true;
    l.Element = true;
    l.Genre = 27;
    l.Numero = static_cast<int32_t>(XiNumeroCourant(h));
    l.Ordre = static_cast<int32_t>(XiPosition(h, 2));
    InsererLigneSelection(l);
  }
  XiRestaurerPosition(h);
}

// The reason behind list row Row (0-based), read with the table's position kept.
template <class F>
void AvecMotifDeLigne(int Row, F f) {
  // Rows are counted from 0 by the drawing code and from 1 by the list; without such a row f is
  // not called and nothing is drawn.
  if (!PositionnerLigneSelection(Row + 1)) return;
  const uint32_t n = static_cast<uint32_t>(TableSelection->Numero);
  // The empty choice has number 0 and still calls f, so that its cells get drawn.
  if (n == 0 || !UniteMotifAbsence.Existe()) {
    f(false);
    return;
  }
  UniteMotifAbsence.EmpilerPosition();
  // f runs while the table stands on the reason and may read its fields; it receives false when
  // the record is not found.
  f(UniteMotifAbsence.AllerA(n));
  UniteMotifAbsence.DepilerPosition();
}
}  // namespace RemplissagesSelection_detail
using namespace RemplissagesSelection_detail;

bool SelectionnerMotifAbsence() {
  auto canvas = [](TKalCustomList* l) -> TCanvas& { return l->Canvas(); };
  auto pastille = [canvas](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState) {
    AvecMotifDeLigne(Row, [&](bool motif) {
      TCanvas& C = canvas(l);
      // White stands in where there is no reason record to take a colour from.
      C.Brush.Color = motif ? static_cast<TColor>(UniteMotifAbsence.Valeur32(DispositionMotifAbsence::Couleur)) : clWhite;
      C.FillRect(R);
    });
  };
  auto libelle = [canvas](TKalCustomList* l, int, int Row, TRect& R, TListKalDrawState) {
    AvecMotifDeLigne(Row, [&](bool motif) {
      std::string t = "Motif non connu";
      if (motif) {
        t = UniteMotifAbsence.Texte(DispositionMotifAbsence::Code, 2) + "  " +
            UniteMotifAbsence.Texte(DispositionMotifAbsence::Nom, 28);
        // With a two-character code and two spaces, 32 leaves 28 characters for the label.
        if (t.size() > 32) t.resize(32);
      }
      TCanvas& C = canvas(l);
      C.Brush.Color = clWindow;
      DessinerTexteCellule(C, R, 2, 2, t, 0);
    });
  };
  return ExecuterSelectionPrete(27, "EcnSelectionSelectionner", "S\xE9lectionner",
                                {{"1", 20, pastille}, {"2", 250, libelle}}, 700);
}

void EnregistrerRemplissagesSelection() {
  FillerSelection[5] = &RemplirMatieres;
  FillerSelection[8] = &RemplirProfesseurs;
  FillerSelection[9] = &RemplirProfesseursService;
  FillerSelection[11] = &RemplirProfesseursHorsService;
  FillerSelection[12] = [] { RemplirGroupes(12); };
  FillerSelection[13] = [] { RemplirClasses(13); };
  // The option is read at each filling, so the same kind can show groups one time and classes the
  // next.
  FillerSelection[14] = [] {
    if (OptionsGenreSelection[14][3]) RemplirGroupes(14);
    else RemplirClasses(14);
  };
  FillerSelection[15] = &RemplirEleves;
  FillerSelection[27] = &RemplirMotifsAbsence;
  FillerSelection[17] = &RemplirEleves;
  RechercheSelection[5] = &RechercherMatiere;
  for (int g : {8, 9, 10, 11})
    RechercheSelection[static_cast<size_t>(g)] = [](const std::string& t) { return RechercherListe(Professeurs(), t); };
  RechercheSelection[12] = [](const std::string& t) { return RechercherListe(Groupes(), t); };
  RechercheSelection[13] = [](const std::string& t) { return RechercherListe(Classes(), t); };
  // The reserved first record is counted too, so a table with one record has nothing to offer.
  SourceVideSelection[5] = [] { return UniteMatiere.Nombre() <= 1; };
  SourceVideSelection[8] = [] { return UniteProfesseur.Nombre() <= 1; };
  SourceVideSelection[12] = [] { return UniteGroupe.Nombre() <= 1; };
  SourceVideSelection[13] = [] { return UniteClasse.Nombre() <= 1; };
}

// Only what this unit set: kind 10's filler belongs to the tables' unit.
void RetirerRemplissagesSelection() {
  // These lists mirror the registration above: a kind added there has to be added here as well, or
  // its function stays installed after removal.
  for (int g : {5, 8, 9, 11, 12, 13, 14, 15, 17, 27}) FillerSelection[static_cast<size_t>(g)] = nullptr;
  for (int g : {5, 8, 9, 10, 11, 12, 13}) RechercheSelection[static_cast<size_t>(g)] = nullptr;
  for (int g : {5, 8, 12, 13}) SourceVideSelection[static_cast<size_t>(g)] = nullptr;
}
