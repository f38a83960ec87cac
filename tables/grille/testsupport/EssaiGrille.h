// Fixture of the absence grid's model: the school-life fixture's calendar
// (4 places a day, 2 in the morning, Monday to Friday, Wednesday afternoon
// closed, place 0 on Monday 1 September 2025, today Wednesday 24 September,
// week 4) with the discipline tables wired to the absences and the grid.
#pragma once

#include <tuple>
#include <vector>

#include "store/Xi.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Sanctions.h"
#include "tables/discipline/Suivis.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/grille/UnitesGrille.h"
#include "tables/grille/VueElevesGrille.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Discipline.h"
#include "tables/viescolaire/EssaiVieScolaire.h"
#include "tables/viescolaire/LiensDiscipline.h"

class TEssaiGrille : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    for (TUniteTable* u :
         {static_cast<TUniteTable*>(&UniteSuivis), static_cast<TUniteTable*>(&UniteDossier),
          static_cast<TUniteTable*>(&UniteElementDossier), static_cast<TUniteTable*>(&UniteRetard),
          static_cast<TUniteTable*>(&UnitePunition), static_cast<TUniteTable*>(&UniteSanction),
          static_cast<TUniteTable*>(&UniteNaturePunition), static_cast<TUniteTable*>(&UniteNatureSanction),
          static_cast<TUniteTable*>(&UniteCommunication), static_cast<TUniteTable*>(&UniteProfesseur)})
      u->CreerTable();
    InitialiserEnsemblesAbsences();
    DomaineGrille = 0;
    // The pupil list view the grid is opened from holds both pupils.
    DefinirVueElevesGrille({Eleve, Eleve2});
  }
  void TearDown() override {
    InitialiserEnsemblesAbsences();
    LibererTableLignesEvenements();
    ElevesGrille.clear();
    GenreSaisieGrille = 0;
    DomaineGrille = 0;
    ViderVueElevesGrille();
    ProcedureTitresSequencesGrille = [] { return false; };
    ProfesseurConnecte = 0;
    ModeAcces = 1;
    TEssaiVieScolaire::TearDown();
  }

  static void Semaines(std::initializer_list<int32_t> aSemaines) {
    TypeDomaine d;
    for (int32_t w : aSemaines) d.Inclure(w);
    DefinirDomaineDeLaGrille(d);
  }
  // The grid's pupils chosen in the view (ElevesGrille and the selected pupils).
  static void Eleves(std::vector<uint32_t> aEleves) { ChoisirElevesGrille(aEleves); }
  // Year place of slot aCreneau of weekday aJour (0 Monday) of week aSemaine.
  static int32_t PlaceAn(int32_t aSemaine, int32_t aJour, int32_t aCreneau) {
    return Place((aSemaine - 1) * 7 + aJour, aCreneau);
  }
  // Week place (open weekdays) of slot aCreneau of weekday aJour.
  static uint32_t PlaceSem(int32_t aJour, int32_t aCreneau) { return static_cast<uint32_t>(aJour * 4 + aCreneau); }

  // (start, end, reason) of a pupil's absences, in start order.
  std::vector<std::tuple<int32_t, int32_t, uint32_t>> AbsencesDe(uint32_t aEleve) {
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> l;
    for (uint32_t n : UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, aEleve}})) {
      UniteAbsence.AllerA(n);
      l.emplace_back(Champ(DispositionAbsence::Debut), Champ(DispositionAbsence::Fin),
                     UniteAbsence.Valeur32(DispositionAbsence::Motif));
    }
    return l;
  }
  uint32_t NumeroAbsence(uint32_t aEleve, int32_t aDebut) {
    for (uint32_t n : UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, aEleve}}))
      if (UniteAbsence.AllerA(n) && Champ(DispositionAbsence::Debut) == aDebut) return n;
    return 0;
  }
  uint32_t ElementDe(uint32_t aIdent, uint32_t aDossier, uint32_t aAbsence) {
    std::vector<uint8_t> d(DispositionElementDossier::Taille, 0);
    EcrireU32(d, DispositionElementDossier::Dossier, aDossier);
    d[DispositionElementDossier::Genre] = GenreElementDossier::Absence;
    EcrireU32(d, DispositionElementDossier::Cible, aAbsence);
    return InsererEnregistrement(UniteElementDossier, aIdent, d);
  }
  uint32_t SuiviDe(uint32_t aIdent, uint32_t aAbsence) {
    std::vector<uint8_t> s(DispositionSuivis::Taille, 0);
    EcrireU32(s, DispositionSuivis::Source, aAbsence);
    s[DispositionSuivis::Genre] = GenreSuivis::Absence;
    return InsererEnregistrement(UniteSuivis, aIdent, s);
  }
  // Targets of the disciplinary elements, in record order.
  std::vector<uint32_t> CiblesElements() {
    std::vector<uint32_t> l;
    for (uint32_t n = 1; n < 64; ++n)
      if (UniteElementDossier.AllerA(n)) l.push_back(UniteElementDossier.Valeur32(DispositionElementDossier::Cible));
    return l;
  }
  uint32_t Retard(uint32_t aIdent, uint32_t aEleve, int32_t aPlace, uint32_t aMotif = 0) {
    std::vector<uint8_t> r(DispositionRetard::Taille, 0);
    EcrireU32(r, DispositionRetard::Eleve, aEleve);
    EcrireU32(r, DispositionRetard::Place, static_cast<uint32_t>(aPlace));
    EcrireU32(r, DispositionRetard::Motif, aMotif);
    return InsererEnregistrement(UniteRetard, aIdent, r);
  }
};
