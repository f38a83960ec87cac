// The absence grid screen for 40 pupils over a week of 40 places a day: each
// frame paints the week grid (place states over all the pupils' absences and
// lateness, marks) after a scroll of its rows, as the user scrolls the day.

#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Domaine.h"
#include "platform/Controls.h"
#include "platform/DateTime.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "store/LongSet.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Retards.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/FicheGrilleAbsRet.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/JourneesGrille.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/grille/UnitesGrille.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/LiensDiscipline.h"
#include "ui/Grille.h"

namespace tables_grille_bench_detail {
constexpr int32_t Eleves = 40, Places = 40, Jours = 5;

// Calendar of quarter hours from 8h to 18h, Monday to Friday; the week of
// 22 September 2025 (week 4) shown; a few absences and lateness per pupil.
std::vector<uint32_t> Preparer() {
  const TDateTime lLundi = EncodeDate(2025, 9, 1);
  TypeParametresBase& p = Parametres();
  // With 40 places a day, the half-day boundary is 20, the five-day week holds 200 places and the
  // full week 280. These values must agree with each other, as place numbers are computed from
  // them.
  p.PlacesParJour = Places;
  p.PlaceDemiJournee = Places / 2;
  p.PlacesParHeure = 4;
  p.JoursParSemaine = Jours;
  p.PlacesParSemaine = Places * Jours;
  p.PlacesParSemaineComplete = Places * 7;
  // Seven day flags starting on Monday, then fourteen half-day flags, two per day; the last two
  // days are closed in both.
  p.JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
  p.DemiJourneesOuvertes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
  p.PremiereDate = lLundi;
  p.LibellesHeuresDebut.assign(Places, {});
  p.LibellesHeuresFin.assign(Places, {});
  for (int32_t i = 0; i < Places; ++i) {
    // Minutes since midnight for slot i: slot 0 gives 480 and "08h00", slot 5 gives 555 and
    // "09h15", slot 39 gives 1065 and "17h45".
    const int32_t m = 8 * 60 + i * 15;
    std::string t = (m / 60 < 10 ? "0" : "") + std::to_string(m / 60) + "h" + (m % 60 < 10 ? "0" : "") +
                    std::to_string(m % 60);
    p.LibellesHeuresDebut[static_cast<size_t>(i)].Libelle = t;
    p.LibellesHeuresDebut[static_cast<size_t>(i)].Heure = HeureDeLibelle(t);
    // One label in four is marked visible, which falls on the full hours.
    p.LibellesHeuresDebut[static_cast<size_t>(i)].VisibleEcran = i % 4 == 0;
  }
  PremierJourDeLaSemaine = 2;
  DebutPremiereSemaine[0] = lLundi;
  // A fixed clock, 26 September 2025 at 18h (0.75 of a day), keeps the run independent of the real
  // date.
  DefinirHorloge([] { return EncodeDate(2025, 9, 26) + 0.75; });
  // The tables have to exist before the pupils, absences and lateness are created below.
  for (TUniteTable* u : UnitesTables()) u->CreerTable();
  CompteursArticles[0].fill(100);
  RelierAbsencesEtDiscipline();
  RelierGrilleEtDiscipline();
  InitialiserEnsemblesAbsences();
  RelierJourneesCours();

  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  for (int32_t i = 0; i < Eleves; ++i) UniteEleve.Creer(0x802A0100, e.data());
  std::vector<uint32_t> l;
  // Collects the numbers that AllerA accepts, skipping gaps, until 40 are found; the bound of
  // 10000 stops the scan if there are fewer.
  for (uint32_t n = 1; l.size() < static_cast<size_t>(Eleves) && n < 10000; ++n)
    if (UniteEleve.AllerA(n)) l.push_back(n);
  // Year places of week 4: (21 + day) x P + slot.
  auto place = [](int32_t aJour, int32_t aCreneau) { return (21 + aJour) * Places + aCreneau; };
  // Spreads the events over the days and slots. For i = 8, j is 3 and d is 4: the first absence
  // covers places 964 to 972, the second 860 to 879, and the lateness falls on 1008. The slots
  // stay below 40, as d + 8 is at most 32.
  for (size_t i = 0; i < l.size(); ++i) {
    const int32_t j = static_cast<int32_t>(i % Jours), d = static_cast<int32_t>(i % 7) * 4;
    CreerAbsenceSimple(l[i], 0, place(j, d), place(j, d + 8));
    CreerAbsenceSimple(l[i], 0, place((j + 2) % Jours, 20), place((j + 2) % Jours, 39));
    CreerRetard(l[i], place((j + 1) % Jours, static_cast<int32_t>(i % 30)), 0, "", 5);
  }
  return l;
}

void PeindreEtDefiler(benchmark::State& aEtat) {
  // Must precede the creation of the graphic application, since Qt reads this variable then. The
  // last argument 0 keeps a platform already chosen in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AssurerApplicationGraphique();
  const std::vector<uint32_t> lEleves = Preparer();
  TypeDomaine d;
  // Week 4 is the one in which Preparer places its events.
  d.Inclure(4);
  DefinirDomaineDeLaGrille(d);
  TypeLongSet s;
  for (uint32_t e : lEleves) LongSetAjouter(e, s);
  DefinirElevesAbsences(false, s);
  LongSetLiberer(s);
  ElevesGrille = lEleves;
  GenreSaisieGrille = 0;
  GrilleActive = 1;
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1280, 900);
  f.SetVisible(true);
  f.Rafraichir();
  TScrollBar* b = f.Grille->BarreVerticale();
  const int lMax = std::max(b->Max(), 1);
  // At least one pixel, so the position still moves if the cell height is 0.
  int lPosition = 0, lPas = std::max(f.Grille->HauteurCellule(), 1);
  int64_t lPixels = 0;
  for (auto _ : aEtat) {
    lPosition += lPas;
    // Bounces at both ends. With a maximum of 100 and a step of 30, position 120 turns the step
    // into -30 and goes back to 60, so each frame still scrolls by one step.
    if (lPosition > lMax || lPosition < 0) lPas = -lPas, lPosition += 2 * lPas;
    b->SetPosition(lPosition);
    const QImage img = CaptureControle(f.Grille);
    lPixels += img.width();
    benchmark::DoNotOptimize(lPixels);
  }
  // Reported so that the frame time can be related to the number of rows painted.
  aEtat.counters["lignes_visibles"] = f.Grille->LignesVisibles();
  aEtat.counters["defilement_max"] = lMax;
  GrilleActive = 0;
}
BENCHMARK(PeindreEtDefiler)->Unit(benchmark::kMillisecond);
}  // namespace tables_grille_bench_detail
