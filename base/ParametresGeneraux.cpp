/*
 * Computes the school-year calendar of the current base and resets its general parameters to their
 * start-up values. DefinirPremiereDate is the centre: the first day drives the year label, the
 * grading dates, the start of the first week and, on request, the re-dating of pupils and of
 * absences. Results go to the Parametres() record and to shared globals such as
 * DebutPremiereSemaine, which the week functions then read. Other units take part through the
 * ProceduresParametresGeneraux table. Order matters throughout, because later steps read what
 * earlier ones stored.
 */
#include "base/ParametresGeneraux.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/OrdresParametres.h"
#include "core/Calendrier.h"
#include "store/Traduction.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/enseignement/Periodes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/Absences.h"
#include "ui/VclDialogue.h"

// The procedures not named here start as null and are skipped until a unit sets them.
TypeProceduresParametresGeneraux ProceduresParametresGeneraux{
    .ReinitialiserSelectionSemaineAbsences = &InitialiserDomaineAbsences,
    .InitialiserSemaineAbsences = &InitialiserSemaineAbsences,
    .RecalerElevesSurPremiereDate = &RecalerElevesSurPremiereDate,
    .RecalerAbsencesSurPremiereDate =
        [](TDateTime aAncienDebut) {
          // The list is replaced at each move, so an empty result also clears what an earlier move
          // left there. The message shows the number of absences before the translated text.
          AbsencesNonRecalees = RecalerAbsencesSurPremiereDate(aAncienDebut);
          if (!AbsencesNonRecalees.empty())
            MessageKal(true,
                       std::to_string(AbsencesNonRecalees.size()) + " " + TraduireCle("ZelAbsencesNonRecalees"), "",
                       gmkNormal, bmkFermer);
        },
};
std::vector<uint32_t> AbsencesNonRecalees;
bool ModificationAutorisee = true;

namespace ParametresGeneraux_detail {
// Calls a procedure of the table, or does nothing when it is null. The argument types are deduced
// from both the pointer and the arguments, so the two must match exactly.
template <class... A>
void Appeler(void (*aProcedure)(A...), A... aArguments)
{
  if (aProcedure) aProcedure(aArguments...);
}

int32_t Annee(TDateTime aDate)
{
  int a = 0, m = 0, j = 0;
  DecodeDate(aDate, a, m, j);
  return a;
}
}  // namespace ParametresGeneraux_detail

// Steps back from today to the first day of the week. DayOfWeek counts from 1 for Sunday, so with
// a week starting on 2 Wednesday 15 October 2025 goes back two days to Monday the 13th. The limit
// of 7 steps ends the loop even if PremierJourDeLaSemaine matches no day.
TDateTime DebutSemaineAujourdhui()
{
  TDateTime d = std::floor(Date());
  for (int i = 0; i < 7 && DayOfWeek(d) != PremierJourDeLaSemaine; ++i) d -= 1;
  return d;
}

// Stores the start of the week that contains the first day: Thursday 4 September 2025 gives Monday
// the 1st. Call it again after a change of PremiereDate or PremierJourDeLaSemaine, since the
// stored date does not follow by itself.
void DefinirDebutPremiereSemaine()
{
  TDateTime d = Parametres().PremiereDate;
  for (int i = 0; i < 7 && DayOfWeek(d) != PremierJourDeLaSemaine; ++i) d -= 1;
  DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())] = d;
}

// Gives the week to show, kept within the 52 weeks from D to D + 363. Before the year it is the
// first week; after it, the last one, which starts at D + 51 * 7 = D + 357.
void SemaineAffichee(TDateTime& aDebut, TDateTime& aFin)
{
  const TDateTime D = DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())];
  const TDateTime lAujourdhui = Date();
  if (lAujourdhui <= D + 363)
    aDebut = std::max(DebutSemaineAujourdhui(), D);
  else
    aDebut = D + 357;
  aFin = std::min(aDebut + 6, D + 363);
}

void CalculerSemaineCourante()
{
  const TDateTime D = DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())];
  const TDateTime lAujourdhui = Date();
  // Weeks count from 0, and a date outside the year falls back to week 1, the second one. Inside
  // it, 44 days after D gives 44 / 7 = 6, so the week starts at D + 42.
  int64_t n = 1;
  if (lAujourdhui >= D && lAujourdhui <= D + 364) n = static_cast<int64_t>(std::trunc(lAujourdhui - D)) / 7;
  DebutSemaineCourante = D + 7.0 * static_cast<double>(n);
  // The end is the last working day, not the seventh day: with six working days, five are added to
  // the start and a Monday gives the Saturday.
  FinSemaineCourante = AjouterJoursOuvres(NombreJoursOuvres() - 1, DebutSemaineCourante);
}

// Index 0 is Monday and index 6 Sunday, unlike the numbering of DayOfWeek.
void InitialiserJoursOuvres() { Parametres().JoursOuvres = {1, 1, 1, 1, 1, 1, 0}; }

// Reads JoursOuvres, which must be set first. Day d has its morning at d * 2 and its afternoon at
// d * 2 + 1; a day off keeps both at 0. Days 2 and 5 are Wednesday and Saturday.
void InitialiserDemiJournees(bool aMercrediSamediApresMidiFermes)
{
  TypeParametresBase& p = Parametres();
  p.DemiJourneesOuvertes.fill(0);
  for (size_t d = 0; d < 7; ++d) {
    if (!p.JoursOuvres[d]) continue;
    p.DemiJourneesOuvertes[d * 2] = 1;
    p.DemiJourneesOuvertes[d * 2 + 1] = (aMercrediSamediApresMidiFermes && (d == 2 || d == 5)) ? 0 : 1;
  }
}

void InitialiserDimensionsGrille(bool aAvecAlternance)
{
  // Called before the dimensions change, while the old number of places is still in the record.
  ParametresGeneraux_detail::Appeler(ProceduresParametresGeneraux.LibererEnsemblesAbsencesParPlace);
  TypeParametresBase& p = Parametres();
  p.MinutesParPlace = 30;
  p.PlacesParHeure = 2;
  p.HeuresParJour = 10;
  p.PlacesParJour = 20;
  p.PlaceDemiJournee = 10;
  // Depends on the working days already set: 6 days of 20 places give 120 for the week, against
  // 140 for the complete one.
  p.JoursParSemaine = NombreJoursOuvres();
  p.PlacesParSemaine = p.JoursParSemaine * p.PlacesParJour;
  p.PlacesParSemaineComplete = 7 * p.PlacesParJour;
  // Weeks count from 1 but are stored from 0: odd weeks get 1 and even weeks 0. Without the flag
  // the stored alternation is kept.
  if (aAvecAlternance)
    for (size_t w = 1; w <= 52; ++w) p.AlternanceSemaines[w - 1] = static_cast<uint8_t>(w % 2);
}

void InitialiserSuspensionImport()
{
  TypeParametresBase& p = Parametres();
  p.DateFinSuspensionImport = 0;
  // Hours are fractions of a day: 8:00 to 12:00, then 14:00 to 18:00 in the second slot. Both
  // start inactive.
  p.CreneauxSuspensionImport[0] = {0, 1.0 / 3.0, 1.0 / 2.0};
  p.CreneauxSuspensionImport[1] = {0, 7.0 / 12.0, 3.0 / 4.0};
}

// Derives the grading dates from the first day held in the record, so that day must be stored
// before the call. A first day of 1 September 2025 puts the first table date, 91 days later, on 1
// December.
void InitialiserDatesNotation(bool aParOrdre)
{
  TypeParametresBase& p = Parametres();
  const TDateTime P = p.PremiereDate;
  const TDateTime lTableau[5] = {P + 91, P + 182, P + 272, P + 182, P + 363};
  if (aParOrdre) {
    ModifierDateNotationDebut(P, false);
    ModifierDateNotationFin(P + 363, false);
    for (int32_t i = 0; i < 5; ++i) ModifierTableauDate(i, false, lTableau[i]);
    return;
  }
  p.DateNotationDebut = P;
  p.DateNotationFin = P + 363;
  for (size_t i = 0; i < 5; ++i) p.TableauDate[i] = lTableau[i];
}

void DefinirPremiereDate(bool aLibelleForce, bool aRecalerEleves, bool aRecalerAbsences, bool aParOrdre, TDateTime aDate)
{
  using ParametresGeneraux_detail::Appeler;
  // The old first day and the old start of the first week are read before anything is overwritten;
  // the re-dating procedures below need them.
  const TDateTime lAncienne = Parametres().PremiereDate;
  const TDateTime lAncienDebut = DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())];
  if (aParOrdre)
    ModifierPremiereDate(aDate, false);
  else
    Parametres().PremiereDate = aDate;
  // The label follows the calendar year of the first day: a move from 1 to 8 September 2025 keeps
  // it, a move to 31 August 2026 renews it.
  if (aLibelleForce || ParametresGeneraux_detail::Annee(lAncienne) != ParametresGeneraux_detail::Annee(aDate)) {
    const std::string lLibelle = TMethodesCalendrier::LibelleAnneeScolaire(aDate);
    if (aParOrdre)
      ModifierAnneeScolaire(lLibelle, false);
    else
      Parametres().AnneeScolaire = lLibelle;
  }
  InitialiserDatesNotation(aParOrdre);
  // The current period's dates follow the new year.
  CalculerFiltrePeriode(FiltrePeriode);
  // Must come before the procedures below. Those for absences, lates and punishments receive only
  // the old start, and the new one is by then in DebutPremiereSemaine.
  DefinirDebutPremiereSemaine();
  Appeler(ProceduresParametresGeneraux.ReinitialiserSelectionSemaineAbsences);
  Appeler(ProceduresParametresGeneraux.InitialiserSemaineAbsences);
  // Pupils are re-dated from the first day itself, so this procedure gets both dates rather than
  // the start of a week.
  if (aRecalerEleves) Appeler(ProceduresParametresGeneraux.RecalerElevesSurPremiereDate, lAncienne, aDate);
  if (aRecalerAbsences) {
    Appeler(ProceduresParametresGeneraux.RecalerAbsencesSurPremiereDate, lAncienDebut);
    Appeler(ProceduresParametresGeneraux.RecalerRetardsSurPremiereDate, lAncienDebut);
    Appeler(ProceduresParametresGeneraux.RecalerPunitionsSurPremiereDate, lAncienDebut);
  }
}

// NomEtablissement is a separate field and keeps its value; only NomInfosEtablissement is emptied
// among the names.
void ViderIdentiteEtablissement() {
  TypeParametresBase& p = Parametres();
  p.NomInfosEtablissement = "";
  p.AdresseEtablissement = "";
  p.CPEtablissement = "";
  p.VilleEtablissement = "";
  p.AcademieEtablissement = "";
  p.DepartementEtablissement = "";
  p.TelSecretariat = "";
  p.TelScolarite = "";
  p.FaxEtablissement = "";
  p.NumeroEtablissement = "";
  p.EmailEtablissement = "";
  p.AdresseHttpEtablissement = "";
}

void InitialiserParametresGeneraux()
{
  using ParametresGeneraux_detail::Appeler;
  const TypeProceduresParametresGeneraux& h = ProceduresParametresGeneraux;
  TypeParametresBase& p = Parametres();
  Appeler(h.ReinitialiserEtatFluxBase);
  // Empties the fields first, because the second name set just below is one of them.
  ViderIdentiteEtablissement();
  p.NomEtablissement = "TARVELLE SOFT";
  p.NomInfosEtablissement = "TARVELLE SOFT";
  // Needed before the first date is set, which uses it to find the start of the first week.
  PremierJourDeLaSemaine = 2;
  // Forces the label, since the year may be the same as the one held, and writes directly: no
  // orders are sent and nothing is re-dated.
  DefinirPremiereDate(true, false, false, false, TMethodesCalendrier::DebutAnneeScolaire(Date()));
  // Working days, half-days, then grid: each of the next two calls reads the working days.
  InitialiserJoursOuvres();
  InitialiserDemiJournees(true);
  InitialiserDimensionsGrille(true);
  ParametreReleve.fill(0);
  InitialiserGrilleHoraire();
  InitialiserGlobalesProfesseurs();
  Appeler(h.InitialiserMinuterieParametres);
  Appeler(h.ValeursDefautInfosLogo);
  // Here a null procedure does not mean nothing to do: the built-in choice takes its place.
  if (h.InitialiserChoixParNotation)
    h.InitialiserChoixParNotation();
  else
    InitialiserChoixParNotationDemarrage();
  Appeler(h.ValeursDefautNouvelleBase);
  p.OptionsAbsencesBase = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  NomFichierDos = 0;
  OptionCompressionFichierDeNotes = 1;
  GenreNotationParDefaut = 1;
  AfficherMoyenneGenerale = 1;
  ImpMoyenneGenerale = 1;
  DJBruteBulletin = 0;
  ActiviteFiliere = 0;
  p.LettreTypeAbsenceDeMotifInconnu = 0;
  p.LettreTypeRetardDeMotifInconnu = 0;
  p.SMSTypeAbsenceDeMotifInconnu = 0;
  p.SMSTypeRetardDeMotifInconnu = 0;
  GeleParametreGrille = 0;
  BrevetMoyenne = 0;
  BrevetApp = 0;
  Appeler(h.ValeursDefautServices);
  ParamImpBulletin.fill(1);
  InitialiserSuspensionImport();
  Appeler(h.ReinitialiserDrapeauLettresTypes);
  p.DatesSauvegarde = {0, 0};
  ActiviteEntreprise = 1;
  // Comes after the first week and the working days, from which both ends of the current week are
  // computed; the start-up copies are then taken from the result.
  CalculerSemaineCourante();
  DebutSemaineCouranteDemarrage = DebutSemaineCourante;
  FinSemaineCouranteDemarrage = FinSemaineCourante;
  ActiviteENT = 0;
  EffacerLogo();
}

// Turns the authorisation into the access mode: 1 to modify, 2 to consult, in which the base is
// not marked as modified. Call it again when ModificationAutorisee changes.
void DefinirModeAcces()
{
  ModeAcces = ModificationAutorisee ? 1 : 2;
}

void InitialiserUniteParametresGeneraux()
{
  static int32_t lCompteur = 0;
  // The counter is 0 on the first call only; it then goes negative, and later calls return before
  // touching anything.
  if (lCompteur-- != 0) return;
  // The current base must be chosen before the reset, which writes into the record of that base.
  BaseCourante = 0;
  DureeRetardDefaut = 5;
  ModeSMS = 2;
  InitialiserParametresGeneraux();
  ModeAcces = 1;
  // Entries 0 to 7 and entry 16 stay at 1; the lines below clear 8 to 15 and 17 to 19.
  PreferencesVueAbsences.fill(1);
  for (size_t k = 8; k < 16; ++k) PreferencesVueAbsences[k] = 0;
  PreferencesVueAbsences[16] = 1;
  PreferencesVueAbsences[17] = PreferencesVueAbsences[18] = PreferencesVueAbsences[19] = 0;
  AfficherResultatRegroupement = 0;
}
