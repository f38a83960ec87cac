/*
 * Describes the table of courses and answers questions about them: their state against the course
 * they come from, their labels, and which ones a class, group, teacher or service has. Most
 * helpers read the current course, so a routine that moves to another one saves the position first
 * and restores it after. The week walks gather record numbers, filter them by the week bits and by
 * cancellation, then call back with the course current. Links to origins, cancellations and
 * dependents go through the hooks of ProceduresCours, tested for null before use.
 */
#include "tables/enseignement/Cours.h"

#include <cmath>
#include <cstring>
#include <set>

#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

TypeProceduresCours ProceduresCours;
// Zero means no week is imposed. Another value replaces the walked week in GarderCours, but only
// for the search of a covering course.
uint32_t SemaineAfficheeJourneeEleve = 0;

namespace DC = DispositionCours;

namespace Cours_detail {

// Index numbers start at 2 for the first one listed: 2 begins with the class, 3 with the group, 4
// and 5 serve the services, and 14, the last, begins with the kind. The walks use these numbers
// directly, so a new index belongs at the end.
TypeDescriptionTable Description() {
  using G = GenreChampImage;
  auto C = [](uint16_t o) { return TypeSegmentIndex{o, 4, &ComparaisonCardinaux}; };
  const TypeSegmentIndex lGenre{DC::Genre, 1, &ComparaisonCaracteres};
  return {
      "TableCours",
      NumeroTable::Cours,
      0x46,
      DC::Taille,
      84,
      {{G::Copie, DC::Numero, 4, 4},
       {G::Lien, DC::Matiere, 8, 4, NumeroTable::Matiere},
       {G::Lien, DC::Professeur, 12, 4, NumeroTable::Professeur},
       {G::Lien, DC::SecondProfesseur, 16, 4, NumeroTable::Professeur},
       {G::Lien, DC::Classe, 20, 4, NumeroTable::Classe, true},  // 0: a group course
       {G::Lien, DC::Groupe, 24, 4, NumeroTable::Groupe, true},  // 0: a class course
       {G::Copie, DC::Place, 28, 9},
       {G::Copie, DC::Semaines, 37, 7},
       {G::Texte, DC::Texte, 44, 30},
       {G::Copie, DC::SemainesMarquees, 75, 7},
       {G::Copie, DC::Genre, 82, 1}},
      {{false, {C(DC::Classe), C(DC::Groupe), C(DC::Place)}},
       {false, {C(DC::Groupe), C(DC::Classe), C(DC::Place)}},
       {false, {C(DC::Matiere), C(DC::Professeur), C(DC::Classe)}},
       {false, {C(DC::Matiere), C(DC::Professeur), C(DC::Groupe)}},
       {false, {{0, 4, &ComparaisonEntiers}}},
       {false, {C(DC::Professeur), C(DC::Place), C(DC::Matiere)}},
       {false, {C(DC::Matiere), C(DC::Classe)}},
       {false, {C(DC::Matiere), C(DC::Groupe)}},
       {false, {C(DC::Classe), C(DC::Groupe), C(DC::Place), C(DC::Matiere), C(DC::Professeur), C(DC::Duree), lGenre}},
       {false, {C(DC::Professeur), C(DC::Matiere), C(DC::Place)}},
       {false, {C(DC::Numero)}},
       {false, {C(DC::Professeur), C(DC::Matiere), {DC::Place, 4, &ComparaisonCardinauxInverses}}},
       {false, {lGenre, C(DC::Place)}}},
      false,
      true};  // not among the positions saved for every table
}

// Reads whichever course is current at the moment of the call; a value needed after a move must be
// copied before it.
uint32_t ChampCours(uint16_t o) { return UniteCours.Valeur32(o); }

// One bit for each week, lowest bit first: week 10 is bit 2 of byte 1. Seven bytes hold weeks 0 to
// 55, and the bound keeps a larger number from reading the field that follows.
bool DansSemaines(const uint8_t* aSemaines, uint32_t aSemaine) {
  return aSemaine <= 55 && (aSemaines[aSemaine / 8] >> (aSemaine % 8) & 1) != 0;
}

// A set makes the order of the two teachers irrelevant and merges a teacher entered twice. The
// first field is put in even when it is 0, so a course without a first teacher differs from one
// that has only the second teacher's number in the first field.
std::set<uint32_t> Professeurs() {
  std::set<uint32_t> s{ChampCours(DC::Professeur)};
  if (ChampCours(DC::SecondProfesseur) != 0) s.insert(ChampCours(DC::SecondProfesseur));
  return s;
}

// What a week walk carries to GarderCours. TestProfesseur selects how a covering course is
// recognised: by the current teacher when true, by the pupil's classes and groups when false.
struct TFiltreSemaine {
  uint32_t Semaine;
  bool TestProfesseur;
  uint32_t ProfesseurFiltre;  // teacher walker: 0 for the others
  TypeRappelTable Rappel;
  void* Donnees;
};

// Keeps a course that runs in the week and, when cancelled or replaced, has no
// substitute or standby course over it.
bool GarderCours(const TFiltreSemaine& f) {
  const uint8_t* e = UniteCours.Enregistrement();
  if (!DansSemaines(e + DC::Semaines, f.Semaine)) return false;
  // A course counts for a teacher through either of its two teacher fields.
  if (f.ProfesseurFiltre != 0 && ChampCours(DC::Professeur) != f.ProfesseurFiltre &&
      ChampCours(DC::SecondProfesseur) != f.ProfesseurFiltre)
    return false;
  if (!CoursAnnuleOuRemplaceEnSemaine(f.Semaine)) return true;
  // The cover is looked for in the week the pupil day view shows, whatever week is walked.
  const uint32_t s = SemaineAfficheeJourneeEleve != 0 ? SemaineAfficheeJourneeEleve : f.Semaine;
  return !ExisteCoursSubstitutSurCours(s, f.TestProfesseur, !f.TestProfesseur) &&
         !ExisteCoursPermanenceSurCours(s, f.TestProfesseur, !f.TestProfesseur);
}

bool ParcourirSemaine(const std::vector<uint32_t>& aNumeros, const TFiltreSemaine& f) {
  if (aNumeros.empty() || f.Semaine > 55) return false;
  bool r = false;
  UniteCours.EmpilerPosition();
  for (uint32_t n : aNumeros) {
    if (!UniteCours.AllerA(n) || !GarderCours(f)) continue;
    // GarderCours calls hooks and searches among other courses, so the course is made current
    // again before the callback reads it.
    UniteCours.AllerA(n);
    if ((r = f.Rappel(f.Donnees))) break;
  }
  UniteCours.DepilerPosition();
  return r;
}

// Returns numbers instead of calling back during the index walk, so callers may delete courses
// while they go through the list. The list is empty when the table does not exist.
std::vector<uint32_t> TousLesCours() {
  std::vector<uint32_t> n;
  void* h = UniteCours.Handle();
  if (!h) return n;
  UniteCours.EmpilerPosition();
  for (XiPremier(h, 1); StatutXi > 0; XiSuivant(h, 1)) n.push_back(XiNumeroCourant(h));
  UniteCours.DepilerPosition();
  return n;
}
}  // namespace Cours_detail

using namespace Cours_detail;

TUniteCours UniteCours(Cours_detail::Description());

void ViderEnregistrementCours(uint8_t* aEnregistrement) { std::memset(aEnregistrement, 0, DC::Taille); }

bool CoursAvecCahierDeTexte(uint32_t aCours) {
  return aCours != 0 && ProceduresCours.AvecCahierDeTexte && ProceduresCours.AvecCahierDeTexte(aCours);
}

bool MemesProfesseursCours(uint32_t aCoursA, uint32_t aCoursB) {
  if (aCoursA == 0 || aCoursB == 0 || !UniteCours.Existe()) return false;
  void* h = UniteCours.Handle();
  XiSauverPosition(h);
  bool r = false;
  if (UniteCours.AllerA(aCoursA)) {
    const std::set<uint32_t> a = Professeurs();
    r = UniteCours.AllerA(aCoursB) && Professeurs() == a;
  }
  XiRestaurerPosition(h);
  return r;
}

// Rates a course against its origin. Same subject, class, group, text and teachers: 0 in the same
// slot, 1 inside it, 2 moved with the same length, 3 moved with another length. With other
// content: 4 in the same slot, 5 inside it. 6 means no origin; 7 covers what remains, including a
// course or origin that cannot be reached.
int32_t EtatCours(uint32_t aCours) {
  if (!UniteCours.Existe()) return 7;
  void* h = UniteCours.Handle();
  XiSauverPosition(h);
  int32_t lEtat = 7;
  if (UniteCours.AllerA(aCours)) {
    // A copy is needed: going to the origin reuses the record buffer, and both courses are
    // compared below.
    const std::vector<uint8_t> c(UniteCours.Enregistrement(), UniteCours.Enregistrement() + DC::Taille);
    const uint32_t lOrigine = ProceduresCours.CoursOrigine ? ProceduresCours.CoursOrigine(aCours) : 0;
    if (lOrigine == 0) {
      lEtat = 6;
    } else if (UniteCours.AllerA(lOrigine)) {
      const uint8_t* o = UniteCours.Enregistrement();
      auto V = [](const uint8_t* e, uint16_t off) {
        uint32_t v;
        std::memcpy(&v, e + off, 4);
        return v;
      };
      // Bits of f: 1 same slot, 2 within the origin's slot, 4 same length, 8 same audience, text
      // and teachers, 0x80 same subject.
      uint32_t f = 0;
      if (V(o, DC::Duree) == V(c.data(), DC::Duree)) {
        f |= 4;
        if (V(o, DC::Place) == V(c.data(), DC::Place)) f |= 1 | 2;
      }
      // With an origin at place 10 for 4 places, a course at 11 for 2 fits, as 10 <= 11 and 14 >=
      // 13. One at 12 for 4 does not, as 14 < 16; it keeps only the bit for equal length.
      if (!(f & 2) && V(o, DC::Place) <= V(c.data(), DC::Place) &&
          V(o, DC::Place) + V(o, DC::Duree) >= V(c.data(), DC::Place) + V(c.data(), DC::Duree))
        f |= 2;
      if (V(o, DC::Matiere) == V(c.data(), DC::Matiere)) f |= 0x80;
      // The first byte is the text's length. The comparison is capped at 30, the size of the
      // field, so a larger length byte cannot carry it into the following fields.
      const bool lMemeTexte = o[DC::Texte] == c[DC::Texte] && std::memcmp(o + DC::Texte + 1, c.data() + DC::Texte + 1,
                                                                          o[DC::Texte] > 30 ? 30 : o[DC::Texte]) == 0;
      // The teachers are compared last because that call moves the current record, to which o
      // points, before putting it back.
      if (V(o, DC::Classe) == V(c.data(), DC::Classe) && V(o, DC::Groupe) == V(c.data(), DC::Groupe) && lMemeTexte &&
          MemesProfesseursCours(aCours, lOrigine))
        f |= 8;
      if ((f & 0x88) == 0x88 && (f & 2))
        lEtat = (f & 1) ? 0 : 1;
      else if ((f & 0x88) == 0x88)
        lEtat = (f & 4) ? 2 : 3;
      else if (f & 2)
        lEtat = (f & 1) ? 4 : 5;
    }
  }
  XiRestaurerPosition(h);
  return lEtat;
}

uint8_t GenreDeCours(uint32_t aCours) {
  if (!UniteCours.Existe()) return 0;
  UniteCours.EmpilerPosition();
  const uint8_t r = UniteCours.AllerA(aCours) ? UniteCours.Octet(DC::Genre) : 0;
  UniteCours.DepilerPosition();
  return r;
}

// The week matters only for a normal course, which gets a label when it is cancelled or replaced
// that week and otherwise an empty text. For a modified course the state against its origin picks
// the label; states 3 and 7 fall to the general one.
void LibelleEtatCours(uint32_t aCours, uint32_t aSemaine, std::string& aTexte) {
  aTexte.clear();
  switch (GenreDeCours(aCours)) {
    case GenreCours::Annule:
      aTexte = TraduireCle("ZelCoursAnnule");
      break;
    case GenreCours::Modifie:
      switch (EtatCours(aCours)) {
        case 0:
          aTexte = TraduireCle("ZelCoursATraiter");
          break;
        case 1:
          aTexte = TraduireCle("ZelCoursMaintenu");
          break;
        case 2:
          aTexte = TraduireCle("ZelCoursDeplace");
          break;
        case 4:
        case 5:
          aTexte = TraduireCle("ZelCoursRemplacement");
          break;
        case 6:
          aTexte = TraduireCle("ZelCoursExceptionnel");
          break;
        default:
          aTexte = TraduireCle("ZelCoursModifie");
          break;
      }
      break;
    case GenreCours::Permanence:
      aTexte = TraduireCle("ZelCoursPermanence");
      break;
    case GenreCours::Normal:
      if (CoursAnnuleOuRemplace(aCours, aSemaine)) {
        const bool lAbsence = ProceduresCours.AnnuleParAbsence && ProceduresCours.AnnuleParAbsence(aCours, aSemaine);
        aTexte = TraduireCle(lAbsence ? "ZelCoursAbsence" : "ZelCoursAnnule");
      }
      break;
    default:
      break;
  }
}

// Tests the marked weeks, a different field from the weeks in which the walks consider that the
// course runs.
bool CoursEnSemaine(uint32_t aSemaine) {
  const uint8_t* e = UniteCours.Enregistrement();
  return e && DansSemaines(e + DC::SemainesMarquees, aSemaine);
}

// Only a course of normal kind can be cancelled or replaced; for the other kinds the hook is not
// asked. Without a hook nothing counts as cancelled.
bool CoursAnnuleOuRemplaceEnSemaine(uint32_t aSemaine) {
  const uint32_t n = UniteCours.NumeroCourant();
  if (n == 0 || UniteCours.Octet(DC::Genre) != GenreCours::Normal || !ProceduresCours.AnnuleOuRemplaceEnSemaine)
    return false;
  return ProceduresCours.AnnuleOuRemplaceEnSemaine(n, aSemaine);
}

bool CoursAnnuleOuRemplace(uint32_t aCours, uint32_t aSemaine) {
  if (!UniteCours.Existe()) return false;
  UniteCours.EmpilerPosition();
  const bool r = UniteCours.AllerA(aCours) && CoursAnnuleOuRemplaceEnSemaine(aSemaine);
  UniteCours.DepilerPosition();
  return r;
}

void LibelleProfesseursCours(int32_t aFormat, const std::string& aSeparateur, bool aAvecCivilite, std::string& aTexte) {
  aTexte.clear();
  if (ChampCours(DC::Professeur) != 0) LibelleProfesseurDe(ChampCours(DC::Professeur), aAvecCivilite, aFormat, aTexte);
  if (ChampCours(DC::SecondProfesseur) != 0) {
    std::string lSecond;
    LibelleProfesseurDe(ChampCours(DC::SecondProfesseur), aAvecCivilite, aFormat, lSecond);
    // The separator appears only between two labels, so a first teacher missing or without a label
    // leaves no stray separator.
    aTexte = aTexte.empty() ? lSecond : aTexte + aSeparateur + lSecond;
  }
}

bool PourChaqueCours(TypeRappelTable aRappel, void* aDonnees) { return UniteCours.PourChaque(0, aRappel, aDonnees); }

bool PourChaqueCoursDeGenre(uint8_t aGenre, TypeRappelTable aRappel, void* aDonnees) {
  return UniteCours.PourChaqueAvecCle(14, {{DC::Genre, 1, aGenre}}, aRappel, aDonnees);
}

// Neither weeks nor cancellations are looked at here, unlike PourChaqueCoursDeClasse: the callback
// must test the weeks itself, as ProfesseurDEleveADate does.
bool PourChaqueCoursDeClasseToutesSemaines(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  return lClasse != 0 && UniteCours.PourChaqueAvecCle(2, {{DC::Classe, 4, lClasse}}, aRappel, aDonnees);
}

bool PourChaqueCoursDeGroupeToutesSemaines(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  return lGroupe != 0 && UniteCours.PourChaqueAvecCle(3, {{DC::Groupe, 4, lGroupe}}, aRappel, aDonnees);
}

bool PourChaqueCoursDeClasse(uint32_t aSemaine, TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (lClasse == 0) return false;
  return ParcourirSemaine(UniteCours.NumerosAvecCle(2, {{DC::Classe, 4, lClasse}}),
                          {aSemaine, false, 0, aRappel, aDonnees});
}

bool PourChaqueCoursDeGroupe(uint32_t aSemaine, TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  if (lGroupe == 0) return false;
  return ParcourirSemaine(UniteCours.NumerosAvecCle(3, {{DC::Groupe, 4, lGroupe}}),
                          {aSemaine, false, 0, aRappel, aDonnees});
}

bool PourChaqueCoursDeProfesseur(uint32_t aSemaine, TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  if (lProfesseur == 0) return false;
  // Goes through the whole table because no index begins with the second teacher; GarderCours then
  // tests both fields.
  return ParcourirSemaine(TousLesCours(), {aSemaine, true, lProfesseur, aRappel, aDonnees});
}

// A sub-service's subject field links a sub-subject: its courses are those of the main subject.
bool PourChaqueCoursDeServiceClasse(TypeRappelTable aRappel, void* aDonnees) {
  using namespace DispositionService;
  const uint32_t lClasse = UniteService.Valeur32(DispositionService::Classe);
  if (lClasse == 0) return false;
  // Matches the first teacher only: the index holds subject, teacher and class, and a second
  // teacher is not part of it.
  return UniteCours.PourChaqueAvecCle(
      4,
      {{DispositionCours::Matiere, 4, MatiereDuService()},
       {DispositionCours::Professeur, 4, UniteService.Valeur32(DispositionService::Professeur)},
       {DispositionCours::Classe, 4, lClasse}},
      aRappel, aDonnees);
}

bool PourChaqueCoursDeServiceGroupe(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteService.Valeur32(DispositionService::Groupe);
  if (lGroupe == 0) return false;
  return UniteCours.PourChaqueAvecCle(
      5,
      {{DispositionCours::Matiere, 4, MatiereDuService()},
       {DispositionCours::Professeur, 4, UniteService.Valeur32(DispositionService::Professeur)},
       {DispositionCours::Groupe, 4, lGroupe}},
      aRappel, aDonnees);
}

// Looks for a course of the given kind that starts within the current course's slot in that week,
// and gives its number, or 0. For a slot at place 10 lasting 4, starts 10 to 13 qualify. With both
// tests off, kind, slot and week are enough.
bool ExisteCoursDeGenreSurCours(uint8_t aGenre, uint32_t aSemaine, bool aTestProfesseur, bool aTestClasse,
                                uint32_t& aCours) {
  aCours = 0;
  if (UniteCours.NumeroCourant() == 0) return false;
  // Slot and teacher are read before the loop, since the first move to a candidate makes
  // ChampCours speak of that candidate.
  const uint32_t lDebut = ChampCours(DC::Place), lFin = ChampCours(DC::Place) + ChampCours(DC::Duree);
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  UniteCours.EmpilerPosition();
  for (uint32_t n : UniteCours.NumerosAvecCle(14, {{DC::Genre, 1, aGenre}})) {
    if (!UniteCours.AllerA(n)) continue;
    const uint32_t p = ChampCours(DC::Place);
    if (p < lDebut || p >= lFin || !DansSemaines(UniteCours.Enregistrement() + DC::Semaines, aSemaine)) continue;
    if (aTestProfesseur && (lProfesseur == 0 || (ChampCours(DC::Professeur) != lProfesseur &&
                                                 ChampCours(DC::SecondProfesseur) != lProfesseur)))
      continue;
    if (aTestClasse) {
      const uint32_t lClasse = ChampCours(DC::Classe), lGroupe = ChampCours(DC::Groupe);
      // Class and group are tried in turn because a course may have just one of them; membership
      // is judged over the dates of FiltrePeriode.
      const bool lDeLEleve =
          (lClasse != 0 && EleveDansClasseSurPeriode(lClasse, FiltrePeriode.Debut, FiltrePeriode.Fin)) ||
          (lGroupe != 0 && EleveDansGroupe(lGroupe, FiltrePeriode.Debut, FiltrePeriode.Fin));
      if (!lDeLEleve) continue;
    }
    aCours = n;
    break;
  }
  UniteCours.DepilerPosition();
  return aCours != 0;
}

bool ExisteCoursSubstitutSurCours(uint32_t aSemaine, bool aTestProfesseur, bool aTestClasse) {
  uint32_t c;
  return ExisteCoursDeGenreSurCours(GenreCours::Modifie, aSemaine, aTestProfesseur, aTestClasse, c);
}

bool ExisteCoursPermanenceSurCours(uint32_t aSemaine, bool aTestProfesseur, bool aTestClasse) {
  uint32_t c;
  return ExisteCoursDeGenreSurCours(GenreCours::Permanence, aSemaine, aTestProfesseur, aTestClasse, c);
}

bool DemiJourneeFermeeDePlaceSemaine(uint32_t aPlace) {
  const TypeParametresBase& p = Parametres();
  if (p.PlacesParJour <= 0) return true;
  const uint32_t P = static_cast<uint32_t>(p.PlacesParJour);
  // Places are numbered over open days only, so the quotient is a rank among them and must be
  // turned into a day of the week. With 20 places a day and the half-day at 10, place 33 has rank
  // 1 and offset 13, hence the afternoon. A rank that yields no valid day counts as closed.
  const int32_t lJour = JourDeRangOuvert(aPlace / P);
  if (lJour < 0 || lJour > 6) return true;
  const bool lApresMidi = static_cast<int64_t>(aPlace % P) >= p.PlaceDemiJournee;
  return p.DemiJourneesOuvertes[static_cast<size_t>(lJour * 2 + (lApresMidi ? 1 : 0))] == 0;
}

namespace Cours_detail {
// Open week place of the first year place of the scan that falls on an open day; aDefaut when none.
uint32_t PremierePlaceOuverte(int64_t aDe, int64_t aA, int64_t aPas, uint32_t aDefaut) {
  // Signed 64-bit places let a descending scan that ends at 0 step to -1 and stop; an unsigned
  // counter would wrap round.
  for (int64_t p = aDe; aPas > 0 ? p <= aA : p >= aA; p += aPas) {
    uint32_t lSemaine;
    bool lOuvert;
    const int32_t s = PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(p), lSemaine, lOuvert);
    if (lOuvert) return static_cast<uint32_t>(s);
  }
  return aDefaut;
}

// Walks the current teacher's courses between two year places, both given by the caller, and calls
// back for each week in which a course falls within them. The bounds are split into a week and a
// place in the open week, since courses store only the latter.
bool CoursEntrePlaces(TypeRappelTable aRappel, uint32_t a, uint32_t b, void* aDonnees, bool aAvecMatiere) {
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  const uint32_t lMatiere = UniteMatiere.NumeroCourant();
  void* h = UniteCours.Handle();
  if (!h || lProfesseur == 0 || (aAvecMatiere && lMatiere == 0) || a > b) return false;
  const TypeParametresBase& prm = Parametres();
  // The fallbacks keep this divisor above zero: seven days of places if the complete week is
  // unset, and 7 if the day is unset too.
  const int64_t lSemaineComplete = prm.PlacesParSemaineComplete > 0 ? prm.PlacesParSemaineComplete
                                   : prm.PlacesParJour > 0          ? 7 * int64_t{prm.PlacesParJour}
                                                                    : 7;
  // Weeks count from 1: if the day of a begins at place 300 and a complete week has 140 places,
  // 300 / 140 + 1 gives week 3.
  const int64_t wa = PlaceDeDate(DateDePlace(a)) / lSemaineComplete + 1;
  const int64_t wb = PlaceDeDate(DateDePlace(b)) / lSemaineComplete + 1;
  // The subject walk leaves out the far end of each scan.
  const int64_t lFinMontante = aAvecMatiere ? int64_t{b} - 1 : b, lFinDescendante = aAvecMatiere ? int64_t{a} + 1 : a;
  const uint32_t lBas = PremierePlaceOuverte(a, lFinMontante, 1, 0);
  const uint32_t lHaut = PremierePlaceOuverte(b, lFinDescendante, -1, static_cast<uint32_t>(lSemaineComplete));
  std::vector<uint32_t> lNumeros;
  UniteCours.EmpilerPosition();
  for (XiPremier(h, 0); StatutXi > 0; XiSuivant(h, 0)) lNumeros.push_back(XiNumeroCourant(h));
  bool r = false;
  for (uint32_t n : lNumeros) {
    if (!UniteCours.AllerA(n)) continue;
    if (ChampCours(DC::Professeur) != lProfesseur && ChampCours(DC::SecondProfesseur) != lProfesseur) continue;
    if (aAvecMatiere && ChampCours(DC::Matiere) != lMatiere) continue;
    const uint32_t lPlace = ChampCours(DC::Place), lDuree = ChampCours(DC::Duree);
    // Weeks are kept within 1 to 55, the last one the week bits can hold.
    for (int64_t i = wa < 1 ? 1 : wa; i <= wb && i <= 55; ++i) {
      // The callback may have left another course current during the previous week, so this one is
      // reached again; if it no longer exists, its remaining weeks are dropped.
      if (!UniteCours.AllerA(n)) break;
      const uint32_t w = static_cast<uint32_t>(i);
      if (!DansSemaines(UniteCours.Enregistrement() + DC::Semaines, w) ||
          !EstPlaceOuverte(PlaceAnneeDePlaceSemaine(lPlace, w)) || DemiJourneeFermeeDePlaceSemaine(lPlace))
        continue;
      // Only the first and last weeks are cut by the bounds; those between are taken whole. With
      // lBas at 12, a course at 10 for 3 places ends on 12 and is kept, while one for 2 places
      // ends on 11 and is not.
      const int64_t lo = i == wa ? lBas : 0, hi = i == wb ? lHaut : lSemaineComplete;
      if (int64_t{lPlace} + lDuree - 1 >= lo && lPlace <= hi) r = aRappel(aDonnees);
    }
    if (r) break;
  }
  UniteCours.DepilerPosition();
  return r;
}
}  // namespace Cours_detail

bool PourChaqueCoursDeProfesseurEntrePlaces(TypeRappelTable aRappel, uint32_t aPremiere, uint32_t aDerniere,
                                            void* aDonnees) {
  return CoursEntrePlaces(aRappel, aPremiere, aDerniere, aDonnees, false);
}

bool PourChaqueCoursDeProfesseurEtMatiereEntrePlaces(TypeRappelTable aRappel, uint32_t aPremiere, uint32_t aDerniere,
                                                     void* aDonnees) {
  return CoursEntrePlaces(aRappel, aPremiere, aDerniere, aDonnees, true);
}

// Gives the first teacher of the course the current pupil has at that moment, trying classes
// before groups. The result is 0 when the time falls on no open place, when no course covers it,
// or when the course has no first teacher. Cancellations are not considered.
uint32_t ProfesseurDEleveADate(TDateTime aDateHeure) {
  if (!UniteCours.Existe() || UniteEleve.NumeroCourant() == 0) return 0;
  const int32_t lPlaceAnnee = PlaceDeDateHeure(aDateHeure);
  if (lPlaceAnnee < 0) return 0;
  uint32_t lSemaine;
  bool lOuvert;
  const int32_t lPlace = PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(lPlaceAnnee), lSemaine, lOuvert);
  if (!lOuvert) return 0;
  // Trouve is kept apart from Professeur so that a course without a first teacher still ends the
  // search instead of sending it on to the groups.
  struct TCherche {
    uint32_t Place, Semaine, Professeur;
    bool Trouve;
  } c{static_cast<uint32_t>(lPlace), lSemaine, 0, false};
  auto lCoursALaPlace = [](void* d) {
    auto* c = static_cast<TCherche*>(d);
    const uint32_t p = ChampCours(DC::Place);
    // A course at place 10 for 2 places covers 10 and 11, not 12.
    if (p > c->Place || c->Place >= p + ChampCours(DC::Duree) ||
        !DansSemaines(UniteCours.Enregistrement() + DC::Semaines, c->Semaine))
      return false;
    c->Professeur = ChampCours(DC::Professeur);
    return c->Trouve = true;
  };
  const TDateTime lJour = std::floor(aDateHeure);
  struct TParcours {
    TCherche* Cherche;
    bool (*Rappel)(void*);
  } lParcours{&c, lCoursALaPlace};
  PourChaqueClasseDEleve(
      [](void* d) {
        auto* p = static_cast<TParcours*>(d);
        return PourChaqueCoursDeClasseToutesSemaines(p->Rappel, p->Cherche);
      },
      &lParcours, false, lJour, lJour);
  if (!c.Trouve)
    PourChaqueGroupeDEleve(
        [](void* d) {
          auto* p = static_cast<TParcours*>(d);
          return PourChaqueCoursDeGroupeToutesSemaines(p->Rappel, p->Cherche);
        },
        &lParcours, false, lJour, lJour);
  return c.Professeur;
}

void TUniteCours::CascadeSuppression() {
  if (ProceduresCours.SupprimerDependances) ProceduresCours.SupprimerDependances(XiNumeroCourant(Handle()));
}

bool SupprimerCours() {
  // A course for which the AvecCahierDeTexte hook answers true is left in place, and this holds
  // for the range deletions below as well, since they come through here.
  if (CoursAvecCahierDeTexte(UniteCours.NumeroCourant())) return false;
  UniteCours.Supprimer(CM_SUPPRIMER_COURS);
  return false;
}

bool OuvrirCours() { return UniteCours.Ouvrir(CM_OUVRIR_COURS); }

void SupprimerCoursDePlaces(uint32_t aDebut, uint32_t aFin) {
  if (!UniteCours.Existe() || aDebut >= aFin) return;
  UniteCours.EmpilerPosition();
  for (uint32_t n : TousLesCours()) {
    if (!UniteCours.AllerA(n)) continue;
    const uint32_t p = ChampCours(DC::Place), d = ChampCours(DC::Duree);
    // The range leaves out aFin, and an overlap is enough. For the range 10 to 20, a course at 8
    // for 3 places goes, as 11 > 10, but one for 2 places stays, as it ends just before 10.
    if (p < aFin && p + d > aDebut) SupprimerCours();
  }
  UniteCours.DepilerPosition();
}

// The day is a rank in the numbering of places, not a date. With 20 places a day and the half-day
// at 10, day 2 gives 40 to 50 for the morning and 50 to 60 for the afternoon; a course across the
// middle falls in both.
void SupprimerCoursDeDemiJournee(uint32_t aJour, bool aApresMidi) {
  const TypeParametresBase& p = Parametres();
  if (p.PlacesParJour <= 0) return;
  const uint32_t P = static_cast<uint32_t>(p.PlacesParJour), H = static_cast<uint32_t>(p.PlaceDemiJournee);
  if (aApresMidi)
    SupprimerCoursDePlaces(aJour * P + H, (aJour + 1) * P);
  else
    SupprimerCoursDePlaces(aJour * P, aJour * P + H);
}

bool ExecuterOrdreCours(uint32_t aCode) {
  if (aCode != CM_OUVRIR_COURS) return false;
  return OuvrirCours();
}
