/*
 * Connects the day control to the tables: RelierJourneesCours stores a set of procedures that read
 * the units when they are called, and DelierJourneesCours empties them again. The control first
 * gathers the course numbers of a pupil or a teacher for a week, then has LireCours fill the
 * texts, colour and state of a course from its number. The units share one current record, so the
 * code here saves and restores the position around a nested lookup, or moves back to the record
 * before the next walk. SourcesJoursGrilleAbsences decides which day columns receive the selected
 * pupil.
 */
#include "tables/grille/JourneesGrille.h"

#include <cmath>
#include <string>
#include <vector>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Retards.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/Dispenses.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/EcnBlocs.h"
#include "ui/EcnKalJourEleve.h"

namespace JourneesGrille_detail {
namespace DC = DispositionCours;

// Travels through the table walks as their untyped pointer. Cours points to the caller's list and
// is not owned.
struct Collecte {
  uint32_t Semaine = 0;
  std::vector<uint32_t>* Cours = nullptr;
};

// Returning false lets the walk go on to the next course. Numbers are appended without looking for
// duplicates.
bool AjouterCoursCourant(void* aDonnees) {
  auto* c = static_cast<Collecte*>(aDonnees);
  if (UniteCours.Existe()) c->Cours->push_back(UniteCours.NumeroCourant());
  return false;
}
// Runs inside the walk over a pupil's classes: the inner walk takes only a week, so it relies on
// the class that the outer walk has made current.
bool CoursDeClasse(void* aDonnees) {
  auto* c = static_cast<Collecte*>(aDonnees);
  PourChaqueCoursDeClasse(c->Semaine, &AjouterCoursCourant, c);
  return false;
}
bool CoursDeGroupe(void* aDonnees) {
  auto* c = static_cast<Collecte*>(aDonnees);
  PourChaqueCoursDeGroupe(c->Semaine, &AjouterCoursCourant, c);
  return false;
}

// The school year's date range.
void BornesAnnee(TDateTime& aDebut, TDateTime& aFin) {
  aDebut = std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]);
  // 52 weeks of 7 days are 364 days, so the last day of week 52 is the start plus 363.
  aFin = aDebut + 363;
}

// Weekday (0 from the first weekday of the week) of the day column i (open weekdays only).
int32_t JourDeColonne(int32_t aColonne) {
  const int32_t premier = IndexJourDeNumeroJour(PremierJourDeLaSemaine);
  int32_t k = 0;
  for (int32_t i = 0; i < 7; ++i) {
    // A closed weekday is skipped without counting a column. With only the third day of the week
    // closed, column 2 passes i = 0 and 1, skips 2 and returns 3.
    if (Parametres().JoursOuvres[static_cast<size_t>((premier + i) % 7)] == 0) continue;
    if (k++ == aColonne) return i;
  }
  return -1;
}

// The text is copied before the position is restored, so the caller's current record is unchanged.
// A zero number, an absent table or an unknown record gives an empty name.
std::string NomDe(TUniteTable& u, uint32_t aNumero, uint16_t aOffset, uint8_t aCapacite) {
  if (aNumero == 0 || !u.Existe()) return {};
  u.EmpilerPosition();
  std::string s = u.AllerA(aNumero) ? u.Texte(aOffset, aCapacite) : std::string();
  u.DepilerPosition();
  return s;
}

// Fills d from the course and returns false, with d untouched, when the course is not found. The
// caller's position in the course table is restored in both cases.
bool LireCours(uint32_t aCours, uint32_t aSemaine, TypeCoursJournee& d) {
  if (!UniteCours.Existe()) return false;
  UniteCours.EmpilerPosition();
  const bool ok = UniteCours.AllerA(aCours);
  if (ok) {
    d.Place = static_cast<int32_t>(UniteCours.Valeur32(DC::Place));
    d.Duree = static_cast<int32_t>(UniteCours.Valeur32(DC::Duree));
    // Works on the current record, so it has to stay after the successful AllerA.
    d.Alternance = AlternanceCoursCourant();
    const uint32_t matiere = UniteCours.Valeur32(DC::Matiere);
    if (matiere != 0) LibelleMatiereDe(matiere, false, d.Matiere);
    if (matiere != 0 && UniteMatiere.Existe()) {
      UniteMatiere.EmpilerPosition();
      if (UniteMatiere.AllerA(matiere)) d.CouleurMatiere = static_cast<TColor>(CouleurMatiere());
      UniteMatiere.DepilerPosition();
    }
    LibelleProfesseursCours(0, " - ", false, d.Professeurs);
    d.Groupe = NomDe(UniteGroupe, UniteCours.Valeur32(DC::Groupe), DispositionGroupe::Nom, 16);
    // The class name stands in when the course has no group or the group's name is empty.
    if (d.Groupe.empty()) d.Groupe = NomDe(UniteClasse, UniteCours.Valeur32(DC::Classe), DispositionClasse::Nom, 30);
    d.Commentaire = UniteCours.Texte(DC::Texte, 30);
    d.Etat = EtatCours(aCours);
    // A course shows a state when it is cancelled or replaced in this week, or when its state lies
    // from 1 to 5; 0 and values outside that range do not count.
    d.AvecEtat = CoursAnnuleOuRemplaceEnSemaine(aSemaine) || (d.Etat >= 0 && d.Etat < 6 && d.Etat != 0);
    if (d.AvecEtat) LibelleEtatCours(aCours, aSemaine, d.LibelleEtat);
    d.MarqueSemaine = CoursEnSemaine(aSemaine);
  }
  UniteCours.DepilerPosition();
  return ok;
}
}  // namespace JourneesGrille_detail
using namespace JourneesGrille_detail;

// Sorts the course's weeks into flagged and unflagged ones, then compares the two findings.
// Without a current record the answer is 2, the same as for a course with no week.
uint8_t AlternanceCoursCourant() {
  const uint8_t* e = UniteCours.Enregistrement();
  if (!e) return 2;
  bool marquee = false, nonMarquee = false;
  for (uint32_t w = 1; w <= 52; ++w) {
    // Week w is bit w % 8 of byte w / 8: week 10 is bit 2 of byte 1. The base's flags start at 0
    // for week 1, hence w - 1 below.
    if (!(e[DC::Semaines + w / 8] >> (w % 8) & 1)) continue;
    (Parametres().AlternanceSemaines[w - 1] ? marquee : nonMarquee) = true;
  }
  return marquee && !nonMarquee ? 0 : (!marquee && nonMarquee ? 1 : 2);
}

void RelierJourneesCours() {
  TypeProceduresJourneeCours& p = ProceduresJourneeCours;
  // A pupil number other than 0 takes precedence; the teacher is used only when there is no pupil.
  p.AllerSource = [](uint32_t aEleve, uint32_t aProfesseur) {
    return aEleve != 0 ? UniteEleve.AllerA(aEleve) : UniteProfesseur.AllerA(aProfesseur);
  };
  p.CollecterCours = [](uint32_t aEleve, uint32_t aProfesseur, uint32_t aSemaine, std::vector<uint32_t>& aCours) {
    Collecte c{aSemaine, &aCours};
    if (aEleve == 0) {
      if (UniteProfesseur.AllerA(aProfesseur)) PourChaqueCoursDeProfesseur(aSemaine, &AjouterCoursCourant, &c);
      return;
    }
    TDateTime debut = 0, fin = 0;
    BornesAnnee(debut, fin);
    if (!UniteEleve.AllerA(aEleve)) return;
    // The dates span the whole year; the week itself is applied further in, by the course walks of
    // the two callbacks.
    PourChaqueClasseDEleve(&CoursDeClasse, &c, false, debut, fin);
    // The class walk and its nested course walks may have moved the pupil table, and the group
    // walk starts from the current pupil.
    if (!UniteEleve.AllerA(aEleve)) return;
    PourChaqueGroupeDEleve(&CoursDeGroupe, &c, false, debut, fin);
  };
  p.LireCours = &LireCours;
  p.CoursDansSemaine = nullptr;  // the walks keep the courses of the week only
  p.DemiJourneeOuverte = [](int32_t aPlace) {
    // The sign is tested before the conversion, since -1 would become a huge unsigned place.
    return aPlace >= 0 && !DemiJourneeNonTravaillee(static_cast<uint32_t>(aPlace));
  };
  p.NombreElevesChoisis = [] { return static_cast<int32_t>(EnsembleElevesAbsences.size()); };
  p.PlacesParJour = [] { return Parametres().PlacesParJour; };
  p.PlacesParSemaine = [] { return Parametres().PlacesParSemaine; };
  // The mode counts pairs of places an hour (12, 8, 4 or 2 places give 6, 4, 2 or 1).
  p.ModePlacesHeure = [] { return Parametres().PlacesParHeure / 2; };
  p.DispenseEnSemaine = [](uint32_t aCours, uint32_t aSemaine) {
    if (!UniteCours.Existe()) return false;
    UniteCours.EmpilerPosition();
    // The exemption test takes no course number: it needs the course to be current, and the &&
    // skips it when the course is not found.
    const bool r = UniteCours.AllerA(aCours) && ExisteDispenseDuCoursEnSemaine(aSemaine);
    UniteCours.DepilerPosition();
    return r;
  };
  p.MarqueSanctionJour = [](int32_t aColonne) -> uint8_t {
    // The marks are indexed by weekday, not by column, so closed days have to be counted back in.
    const int32_t j = JourDeColonne(aColonne);
    if (j < 0) return 0;
    const uint8_t m1 = MarquesSanctionsSemaine[1][static_cast<size_t>(j)];
    // A mark in set 1 hides one in set 3 for the same day.
    return m1 != 0 ? m1 : MarquesSanctionsSemaine[3][static_cast<size_t>(j)];
  };
  // The absence grid's screen: its place colours, marks and entry kind (block kind 0).
  p.GrilleAbsencesActive = [] { return GrilleActive == 1; };
  p.GenreSaisieGrille = [] { return ::GenreSaisieGrille; };
  p.TailleAffichage = [] { return TailleAffichageGrille; };
  // Kind 6 is the pupil week view: its places' colours and its two sets of marked slots.
  p.CouleurPlace = [](uint8_t aGenre, int32_t aPlace) {
    if (aGenre == 0) return CouleurPlaceGrille(aPlace);
    if (aGenre == 6 && aPlace >= 0) return static_cast<TColor>(CouleurPlaceSemaine(static_cast<uint32_t>(aPlace)));
    // Other block kinds, and a negative place in the week view, get the plain grey.
    return GrisPlaceBlocs;
  };
  p.RetardALaPlace = [](uint8_t aGenre, int32_t aPlace) {
    if (aGenre == 6) return aPlace >= 0 && PlaceDansPremierEnsemble(static_cast<uint32_t>(aPlace));
    return aGenre == 0 && RetardALaPlaceGrille(aPlace);
  };
  p.ExclusionALaPlace = [](uint8_t aGenre, int32_t aPlace) {
    if (aGenre == 6) return aPlace >= 0 && PlaceDansDeuxiemeEnsemble(static_cast<uint32_t>(aPlace));
    return aGenre == 0 && ExclusionDansColonneSemaine(aPlace);
  };
  p.PlaceMixteGrille = [](int32_t aPlace) {
    if (aPlace < 0) return false;
    const uint32_t w = static_cast<uint32_t>(aPlace);
    switch (::GenreSaisieGrille) {
      case 0: return EtatAbsencePlace(w) == EtatMixte;
      case 1: return EtatRetardPlace(w) == EtatMixte;
      // Entry kinds other than 0 and 1 have no mixed state to compare; the place counts when it
      // holds an exclusion.
      default: return ExclusionDansColonneSemaine(aPlace);
    }
  };
}

int32_t JourSemaineDeColonneGrille(int32_t aColonne) { return JourDeColonne(aColonne); }

void DelierJourneesCours() { ProceduresJourneeCours = {}; }

void SourcesJoursGrilleAbsences(TCustomGrille* aGrille, const TypeDomaine& aDomaine) {
  if (!aGrille) return;
  // Without exactly one pupil and at least one week, the days lose their source and the shown week
  // keeps its earlier value.
  if (EnsembleElevesAbsences.size() != 1 || TMethodesDomaine::NombreSemaines(aDomaine) == 0) {
    GrilleActualiserJours(aGrille, 0);
    return;
  }
  const int32_t semaine = TMethodesDomaine::PremiereSemaine(aDomaine);
  GrilleActualiserModeJours(aGrille, static_cast<uint8_t>(GenreSemainesDomaine(aDomaine)));
  // Set before the days receive their pupil, so that a day loading its courses at that point uses
  // the new week.
  SemaineAffichee = static_cast<uint32_t>(semaine);
  GrilleActualiserJours(aGrille, EnsembleElevesAbsences.front());
  if (TMethodesDomaine::NombreSemaines(DomaineDeLaGrille()) != 1) return;
  // Weeks count from 1: week 4 begins 3 * 7 = 21 days after the first week's start.
  const TDateTime debut = std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]) + (semaine - 1) * 7.0;
  for (int32_t i = 0; i < Parametres().JoursParSemaine; ++i) {
    const int32_t j = JourDeColonne(i);
    // Once a column has no weekday, the later ones have none either.
    if (j < 0) break;
    const TDateTime d = debut + j;
    // Takes back the pupil given to this column above. The comparison is strict, so the first date
    // itself keeps its courses.
    if (EstJourFerie(d) || d < std::floor(Parametres().PremiereDate)) GrilleActualiserJour(aGrille, i, 0);
  }
}
