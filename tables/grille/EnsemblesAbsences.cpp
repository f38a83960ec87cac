/*
 * Holds the absences of the chosen pupils as cells, one row for each selected week and one column
 * for each place of the week, and turns an entry on the grid into changes of the absence records.
 * ReconstruireEnsemblesAbsences fills the cells from the records, and the add and remove functions
 * keep them in step while an entry is carried out. SaisirIntervalleAbsence cuts, creates, opens
 * and merges absences through one journal, so that a refused step can take back the earlier ones.
 * Many helpers read the current record of UniteAbsence or UniteEleve: position it first, and save
 * and restore the position around a walk.
 */
#include "tables/grille/EnsemblesAbsences.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "platform/Format.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/JournalReprise.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Sanctions.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Services.h"
#include "tables/grille/JourneesGrille.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Motifs.h"
#include "tables/references/TablesPortees.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/ComptageAbsences.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/Grille.h"
#include "ui/VclDialogue.h"

// DefinirElevesAbsences leaves it sorted, without duplicates and without 0; a size of 1 is taken
// to mean a single pupil.
std::vector<uint32_t> EnsembleElevesAbsences;
// Rows follow the rank of the week among the selected ones, not its number: with weeks 4 and 7
// selected, row 1 is week 7. Columns are week places, counted over the open weekdays.
std::vector<std::vector<TypeCelluleAbsences>> EnsemblesAbsencesParPlace;
// Sanction kind first, then day offset in the week; 0 means no mark.
std::array<std::array<uint8_t, 7>, 5> MarquesSanctionsSemaine{};
uint32_t MotifAbsenceCourant = 0;
uint32_t MotifRetardCourant = 0;
// The default answers 0, which DefinirElevesAbsences drops, so grid lines select nobody until a
// procedure is installed.
std::function<uint32_t(uint32_t)> ProcedureEleveDeLigneGrille = [](uint32_t) { return 0u; };
std::function<bool()> ProcedureTitresSequencesGrille = [] { return false; };

namespace EnsemblesAbsences_detail {
namespace A = DispositionAbsence;

// Set for each pupil by the rebuild and left as the last one had it: true after one pupil, false
// after several. A later addition to an empty cell therefore gives the absence's reason with one
// pupil, but EtatMixte with several, since the others are not absent there.
bool PremierEleve = false;

// Places in a day, at least 1 because it is used as a divisor.
int64_t P() { return std::max<int64_t>(Parametres().PlacesParJour, 1); }
// First place of the afternoon within a day, kept between 0 and the day's length.
int64_t A_() { return std::clamp<int64_t>(Parametres().PlaceDemiJournee, 0, P()); }
int64_t PlacesSemaine() { return 7 * P(); }
TDateTime Place0() { return std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]); }
TDateTime PremierJourAnnee() { return std::floor(Parametres().PremiereDate); }

// Signed reading of a field of the current absence: an open absence has the end -1.
int32_t Champ(uint16_t aOffset) { return static_cast<int32_t>(UniteAbsence.Valeur32(aOffset)); }

// Step from a place to the next (previous) half-day boundary; never 0.
int64_t PasDemiJournee(int64_t aPlace) {
  // From a boundary the step lands on a boundary: with 10 places a day and the afternoon at 4,
  // place 0 moves by 4 and place 4 moves by 6, to 10. From elsewhere it keeps the offset, so the
  // forward search first goes to the start of the half-day.
  const int64_t lPas = (aPlace % P()) >= A_() ? P() - A_() : A_();
  return lPas > 0 ? lPas : P();
}

bool JourFerme(int64_t aPlace) {
  return Parametres().JoursOuvres[static_cast<size_t>(IndexJourDePlace(static_cast<uint32_t>(aPlace)))] == 0;
}
bool DemiJourneeTravaillee(int64_t aPlace) {
  const uint32_t p = static_cast<uint32_t>(aPlace);
  // Two entries for each weekday, morning then afternoon: the afternoon of day index 2 is entry 5.
  return Parametres()
             .DemiJourneesOuvertes[static_cast<size_t>(IndexJourDePlace(p) * 2 + (EstPlaceApresMidi(p) ? 1 : 0))] != 0;
}

// Rule d: the current absence added to a cell.
void AjouterACellule(TypeCelluleAbsences& aCellule, uint32_t aAbsence, int32_t aMotif) {
  // Reason 0, an absence without a reason, is a state like the others. Reasons 5 then 5 leave 5; a
  // following 8 gives EtatMixte, and no later reason brings the cell back from it.
  if (aCellule.Etat == EtatAucuneAbsence)
    aCellule.Etat = PremierEleve ? aMotif : EtatMixte;
  else if (aCellule.Etat != aMotif)
    aCellule.Etat = EtatMixte;
  // The list stays sorted and free of duplicates, which the binary search in
  // RetirerAbsenceDesEnsembles relies on.
  auto i = std::lower_bound(aCellule.Absences.begin(), aCellule.Absences.end(), aAbsence);
  if (i == aCellule.Absences.end() || *i != aAbsence) aCellule.Absences.insert(i, aAbsence);
}

// Rule c: places a..b of a row have no absence for the pupil being filled.
void MarquerSansAbsence(std::vector<TypeCelluleAbsences>& aLigne, int64_t a, int64_t b) {
  // Only cells already holding a reason change: some earlier pupil is absent there and this one is
  // not. An empty range, with b below a, does nothing.
  for (int64_t p = std::max<int64_t>(a, 0); p <= b && p < static_cast<int64_t>(aLigne.size()); ++p)
    if (aLigne[static_cast<size_t>(p)].Etat >= 0) aLigne[static_cast<size_t>(p)].Etat = EtatMixte;
}

std::vector<uint32_t> AbsencesDEleve(uint32_t aEleve) {
  return UniteAbsence.NumerosAvecCle(2, {{A::Eleve, 4, aEleve}});
}

// Rows of the selected weeks, in ascending order: (week, row index).
std::vector<std::pair<uint32_t, size_t>> SemainesChoisies() {
  // Weeks 4 and 7 selected give (4, 0) and (7, 1).
  std::vector<std::pair<uint32_t, size_t>> l;
  const TypeDomaine d = DomaineDeLaGrille();
  for (uint32_t w = 1; w <= 52; ++w)
    if (d.Contient(static_cast<int32_t>(w))) l.emplace_back(w, l.size());
  return l;
}

bool EnseignantConnecte() { return ProfesseurConnecte != 0; }

// A pupil of the grid has an open absence whose days, as the clock runs,
// would reach the entry's first place in one of the chosen weeks.
bool EntreeApresAbsenceOuverte(uint32_t aPremiere) {
  bool r = false;
  UniteEleve.EmpilerPosition();
  UniteAbsence.EmpilerPosition();
  for (uint32_t e : EnsembleElevesAbsences) {
    // The search for the open absence works on the current pupil, so the pupil must be reached
    // first.
    if (!UniteEleve.AllerA(e) || !PositionnerSurAbsenceOuverteDEleve()) continue;
    const int64_t lFin = FinEffectiveAbsence();
    // An entry starting on or before the present end is let through; one starting after it would
    // be overrun as the open absence grows.
    for (const auto& [w, lRang] : SemainesChoisies())
      if (static_cast<int64_t>(PlaceAnneeDePlaceSemaine(aPremiere, w)) > lFin) r = true;
    if (r) break;
  }
  UniteAbsence.DepilerPosition();
  UniteEleve.DepilerPosition();
  return r;
}

// The pupil has an absence meeting the year places [f, g] (one the change
// deletes aside).
bool AbsenceDansIntervalle(uint32_t aEleve, int64_t f, int64_t g, const TJournalReprise& aJournal) {
  UniteAbsence.EmpilerPosition();
  bool r = false;
  for (uint32_t n : AbsencesDEleve(aEleve)) {
    if (!UniteAbsence.AllerA(n) || aJournal.ASupprimer(UniteAbsence, UniteAbsence.Ident())) continue;
    // Two closed intervals meet when each starts no later than the other ends: an absence on 10 to
    // 14 meets one starting at 14, not one starting at 15.
    if (Champ(A::Debut) <= g && FinEffectiveAbsence() >= f) {
      r = true;
      break;
    }
  }
  UniteAbsence.DepilerPosition();
  return r;
}

// The parts of the current absence that remain once the year places of [x, y]
// of week w are cut out of it: before the interval, after it.
std::vector<std::pair<int32_t, int32_t>> PartiesRestantes(uint32_t w, uint32_t x, uint32_t y, bool aFixerFin) {
  // With the places all open, cutting 15 to 20 out of 10 to 30 leaves 10 to 14 and 21 to 30.
  // Cutting 10 to 20 leaves only 21 to 30, because the place before the cut, 9, lies before the
  // start.
  const int64_t fs = PlaceAnneeDePlaceSemaine(x, w), fe = PlaceAnneeDePlaceSemaine(y, w);
  const int32_t s = Champ(A::Debut);
  int32_t e = Champ(A::Fin);
  // Gives an open absence its effective end. Otherwise the part after the cut keeps -1 and so
  // stays open.
  if (e == -1 && aFixerFin) e = FinEffectiveAbsence();
  std::vector<std::pair<int32_t, int32_t>> lParties;
  if (fs >= s) {
    // The part ends on an open place, searched backwards; a cut at place 0 has nothing before it.
    const int32_t l = fs > 0 ? PlaceOuverteOuPrecedente(static_cast<int32_t>(fs - 1)) : -1;
    if (l >= 0 && l >= s) lParties.emplace_back(s, l);
  }
  // An open end compares as later than any place, so the part after the cut is kept.
  const int64_t lFin = e == -1 ? std::numeric_limits<int64_t>::max() : e;
  if (fe <= lFin) {
    const int32_t m = PlaceOuverteOuSuivante(static_cast<int32_t>(fe + 1));
    if (m <= lFin) lParties.emplace_back(m, e);
  }
  return lParties;
}

bool MotifParti(uint32_t aMotif) {
  // Reason 0 means none and is never reported as gone, nor is a reason reported when the reason
  // table does not exist.
  return aMotif != 0 && UniteMotifAbsence.Existe() && UniteMotifAbsence.LireSur(aMotif, true, [] { return false; });
}

// Cuts the year places of [x, y] of week w out of the current absence. The
// absence itself becomes the part that remains first (keeping its follow-ups
// and file elements), a second part is made anew; with nothing left it is
// deleted. Each step is noted in aJournal; false when
// one is refused (the journal then holds the key).
bool RetirerIntervalleAbsence(uint32_t w, uint32_t x, uint32_t y, bool aFixerFin, TJournalReprise& aJournal) {
  // Nothing current means nothing to cut, which counts as success.
  if (UniteAbsence.NumeroCourant() == 0) return true;
  const uint32_t lIdentAncienne = UniteAbsence.Ident();
  // Copied before anything changes: it is the base of the shortened record and the model for the
  // second part.
  const std::vector<uint8_t> lModele(UniteAbsence.Enregistrement(), UniteAbsence.Enregistrement() + A::Taille);
  const uint32_t lEleve = UniteAbsence.Valeur32(A::Eleve), lMotif = UniteAbsence.Valeur32(A::Motif);
  const std::vector<std::pair<int32_t, int32_t>> lParties = PartiesRestantes(w, x, y, aFixerFin);
  // Taken out of the cells while its old places are still known; it is added again below with its
  // new ones.
  RetirerAbsenceDesEnsembles();
  // Nothing left: it goes now, before a new absence takes its places.
  if (lParties.empty()) return SupprimerAbsence(aJournal, lIdentAncienne, "ZelAbsenceSuppressionRefusee");
  std::vector<uint8_t> lPremiere = lModele;
  std::memcpy(lPremiere.data() + A::Debut, &lParties.front().first, 4);
  std::memcpy(lPremiere.data() + A::Fin, &lParties.front().second, 4);
  // Its half-days go with its places, in the same order: no step leaves a
  // count its places do not give.
  {
    // DemiJourneesParDefaut counts from the current record, so the shortened record is put in its
    // place for the call and the old bytes are restored at once. The change itself then starts
    // from the untouched record.
    uint8_t* e = UniteAbsence.Enregistrement();
    const std::vector<uint8_t> lTampon(e, e + A::Taille);
    std::memcpy(e, lPremiere.data(), A::Taille);
    const int32_t lDemiJournees = DemiJourneesParDefaut();
    std::memcpy(e, lTampon.data(), A::Taille);
    std::memcpy(lPremiere.data() + A::DemiJournees, &lDemiJournees, 4);
  }
  const bool lRaccourcie =
      aJournal.Modification(UniteAbsence, CM_MODIFIER_ABSENCE, [&] { return ModifierAbsence(lPremiere.data()); });
  if (!lRaccourcie) return aJournal.Refus("ZelAbsenceDecoupeRefusee");
  // The cells are filled from the current record, so the absence is found again by its identity
  // after the change.
  if (UniteAbsence.Trouver(lIdentAncienne)) AjouterAbsenceAuxEnsembles();
  // Part 0 is the absence itself, and PartiesRestantes gives two parts at most, so this runs once
  // at most.
  for (size_t i = 1; i < lParties.size(); ++i) {
    if (!CreerAbsenceSimple(lEleve, lMotif, lParties[i].first, lParties[i].second, lModele.data())) {
      return aJournal.Refus(MotifParti(lMotif) ? "ZelAbsenceDecoupeMotifSupprime" : "ZelAbsenceDecoupeRefusee");
    }
    // Noted with the order that deletes it, so that undoing the journal can remove the new
    // absence.
    aJournal.NoterCreation(UniteAbsence, CM_SUPPRIMER_ABSENCE);
    AjouterAbsenceAuxEnsembles();
  }
  return true;
}

// False when a step was refused (see RetirerIntervalleAbsence).
bool EffacerIntervalleSemaine(uint32_t w, uint32_t a, uint32_t b, TJournalReprise& aJournal) {
  const TypeDomaine d = DomaineDeLaGrille();
  const int32_t r = TMethodesDomaine::RangSemaine(static_cast<int32_t>(w), d) - 1;
  // A week without a row has nothing to erase; that is not a refusal.
  if (r < 0 || static_cast<size_t>(r) >= EnsemblesAbsencesParPlace.size()) return true;
  // Collected before any change, because the cuts below edit the very cells read here. The set
  // also handles an absence covering several places once.
  std::set<uint32_t> lUnion;
  const auto& lLigne = EnsemblesAbsencesParPlace[static_cast<size_t>(r)];
  for (uint32_t p = a; p <= b && p < lLigne.size(); ++p)
    lUnion.insert(lLigne[p].Absences.begin(), lLigne[p].Absences.end());
  for (uint32_t n : lUnion) {
    if (!UniteAbsence.AllerA(n) || aJournal.ASupprimer(UniteAbsence, UniteAbsence.Ident())) continue;
    // Bounds of the absence inside this week; they become the week's first or last place when it
    // runs on beyond.
    const uint32_t f = DebutAbsenceDansSemaine(w), g = FinAbsenceDansSemaine(w);
    const int64_t t = MotifAAppliquer(a);
    // The absence fills exactly the entered places of this week and a reason is to be given: it
    // gets that reason and keeps its record, instead of being cut out and made anew.
    if (f == a && g == b && t != -1) {
      if (!aJournal.Modification(UniteAbsence, CM_MODIFIER_ABSENCE,
                                 [&] { return ModifierMotifAbsenceAbsence(static_cast<uint32_t>(t), false); }))
        return aJournal.Refus("ZelAbsenceMotifRefuse");
      continue;
    }
    // One place struck strictly inside an open absence: the absence is closed at that place first,
    // then the place is cut out.
    if (AbsenceOuverte() && a == b) {
      const int64_t S = Champ(A::Debut), E = FinEffectiveAbsence();
      const int64_t lIci = PlaceAnneeDePlaceSemaine(b, w);
      if (S < lIci && lIci < E) {
        // Kept so that the absence can be found again after the closing.
        const uint32_t lIdent = UniteAbsence.Ident();
        const TResultatChangement lFermee = FermerAbsence(static_cast<int32_t>(lIci), !EnseignantConnecte(), aJournal);
        if (lFermee == TResultatChangement::Refuse) return false;
        if (!UniteAbsence.Trouver(lIdent)) continue;
        if (!RetirerIntervalleAbsence(w, std::max(a, f), std::min(b, g), lFermee == TResultatChangement::Fait,
                                      aJournal))
          return false;
        continue;
      }
    }
    // When the cut reaches the last place held in the week, the end of an open absence is fixed at
    // its effective end. A cut that stops earlier leaves the rest open.
    if (!RetirerIntervalleAbsence(w, std::max(a, f), std::min(b, g), b >= g, aJournal)) return false;
  }
  return true;
}

// A change that needs a reason that has gone (the new absences' own, or the
// one of an absence the entry gives another reason, shortens, cuts in two or
// closes at a slot) cannot be
// made: the key of the text that tells so, before anything changes; null when
// none is needed.
const char* MotifManquant(uint32_t a, uint32_t b, int64_t m) {
  // Reason 0 needs no record and -1 means erasing, so only a positive reason is looked up.
  if (m > 0 && MotifParti(static_cast<uint32_t>(m))) return "ZelAbsenceCreationRefusee";
  const TypeDomaine d = DomaineDeLaGrille();
  const char* r = nullptr;
  // A trial run that changes nothing: it gathers the same absences and bounds as
  // EffacerIntervalleSemaine and must follow the same cases if that function changes.
  UniteAbsence.EmpilerPosition();
  for (const auto& [w, lRang] : SemainesChoisies()) {
    const int32_t k = TMethodesDomaine::RangSemaine(static_cast<int32_t>(w), d) - 1;
    if (k < 0 || static_cast<size_t>(k) >= EnsemblesAbsencesParPlace.size()) continue;
    std::set<uint32_t> lUnion;
    const auto& lLigne = EnsemblesAbsencesParPlace[static_cast<size_t>(k)];
    for (uint32_t p = a; p <= b && p < lLigne.size(); ++p)
      lUnion.insert(lLigne[p].Absences.begin(), lLigne[p].Absences.end());
    for (uint32_t n : lUnion) {
      if (!UniteAbsence.AllerA(n) || !MotifParti(UniteAbsence.Valeur32(A::Motif))) continue;
      const uint32_t f = DebutAbsenceDansSemaine(w), g = FinAbsenceDansSemaine(w);
      // Given the new reason whole: a later step refused could not write its
      // old reason back.
      if (f == a && g == b && m != -1) {
        r = "ZelAbsenceMotifRefuse";
        break;
      }
      const int64_t lIci = PlaceAnneeDePlaceSemaine(b, w);
      // Same condition as the closing step of the erase: a single place strictly inside an open
      // absence.
      const bool lFermee = AbsenceOuverte() && a == b && Champ(A::Debut) < lIci && lIci < FinEffectiveAbsence();
      // What stays of it is written whole: through the server its reason could not be named.
      if (lFermee || !PartiesRestantes(w, std::max(a, f), std::min(b, g), b >= g).empty()) {
        r = "ZelAbsenceDecoupeMotifSupprime";
        break;
      }
    }
    // Leaves through the end of the function, not by a return, so that the saved position is
    // restored.
    if (r) break;
  }
  UniteAbsence.DepilerPosition();
  return r;
}

void SignalerRefus(size_t aRefuses) {
  // Three wordings: the only chosen pupil, one pupil among several, or a count in front of the
  // text, such as 3 for three refused pupils.
  std::string lTexte;
  if (EnsembleElevesAbsences.size() == 1)
    lTexte = TraduireCle("ZelAbsenceEleveRetardIntervalle");
  else if (aRefuses == 1)
    lTexte = TraduireCle("ZelAbsenceUnEleveRetardIntervalle");
  else
    lTexte = std::to_string(aRefuses) + " " + TraduireCle("ZelAbsenceElevesRetardIntervalle");
  MessageKal(true, lTexte, "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
}
}  // namespace EnsemblesAbsences_detail

namespace EAD = EnsemblesAbsences_detail;

// Bit w of the stored mask stands for week w, so a mask with only bit 4 set gives the domain
// holding week 4.
TypeDomaine DomaineDeLaGrille() {
  TypeDomaine d;
  for (int32_t w = 0; w <= 55; ++w)
    if (w < 64 && ((DomaineGrille >> w) & 1u)) d.Inclure(w);
  return d;
}

void DefinirDomaineDeLaGrille(const TypeDomaine& aDomaine) {
  DomaineGrille = 0;
  // The 1 must be 64 bits wide, as weeks go up to 55 and an int could not be shifted that far.
  for (int32_t w = 0; w <= 55; ++w)
    if (aDomaine.Contient(w)) DomaineGrille |= uint64_t{1} << w;
}

void DefinirElevesAbsences(bool aParLignes, const TypeLongSet& aEnsemble) {
  EnsembleElevesAbsences.clear();
  for (int32_t i = 0; i < aEnsemble.Nombre; ++i) {
    const uint32_t v = aEnsemble.Elements[i];
    // The elements are either grid lines, translated to pupils by the installed procedure, or the
    // pupils themselves; 0 means no pupil and is left out.
    const uint32_t lEleve = aParLignes ? ProcedureEleveDeLigneGrille(v) : v;
    if (lEleve != 0) EnsembleElevesAbsences.push_back(lEleve);
  }
  // Sorting comes first because unique only removes equal neighbours.
  std::sort(EnsembleElevesAbsences.begin(), EnsembleElevesAbsences.end());
  EnsembleElevesAbsences.erase(std::unique(EnsembleElevesAbsences.begin(), EnsembleElevesAbsences.end()),
                               EnsembleElevesAbsences.end());
}

void ConstruireEnsemblesAbsencesParPlace(uint32_t aNombre) {
  LibererEnsemblesAbsencesParPlace();
  // One row for each selected week, 52 at most, each with the places of seven days even when some
  // weekdays are closed.
  EnsemblesAbsencesParPlace.assign(std::min<uint32_t>(aNombre, 52),
                                   std::vector<TypeCelluleAbsences>(static_cast<size_t>(EAD::PlacesSemaine())));
}

void LibererEnsemblesAbsencesParPlace() { EnsemblesAbsencesParPlace.clear(); }

// Works pupil by pupil: the first one sets the states, and those after can only confirm them or
// turn them to EtatMixte. The cells are already sized and empty when the tables turn out to be
// missing.
void ReconstruireEnsemblesAbsences() {
  const TypeDomaine d = DomaineDeLaGrille();
  ConstruireEnsemblesAbsencesParPlace(static_cast<uint32_t>(TMethodesDomaine::NombreSemaines(d)));
  if (!UniteAbsence.Existe() || !UniteEleve.Existe()) return;
  const int64_t lSemaine = EAD::PlacesSemaine();
  UniteEleve.EmpilerPosition();
  UniteAbsence.EmpilerPosition();
  bool lPremier = true;
  for (uint32_t lEleve : EnsembleElevesAbsences) {
    EAD::PremierEleve = lPremier;
    lPremier = false;
    if (!UniteEleve.AllerA(lEleve)) continue;
    // Indexed by week number, so entry 0 stays unused.
    std::array<std::vector<uint32_t>, 53> lListes;
    for (uint32_t n : EAD::AbsencesDEleve(lEleve)) {
      if (!UniteAbsence.AllerA(n)) continue;
      const int64_t s = EAD::Champ(DispositionAbsence::Debut), e = FinEffectiveAbsence();
      if (e < s || s < 0) continue;
      // An absence is listed under each week it touches: with 70 places a week, places 68 to 72
      // give 68 / 70 + 1 = 1 and 72 / 70 + 1 = 2.
      for (int64_t w = s / lSemaine + 1; w <= std::min<int64_t>(e / lSemaine + 1, 52); ++w)
        lListes[static_cast<size_t>(w)].push_back(n);
    }
    size_t lRang = 0;
    for (uint32_t w = 1; w <= 52; ++w) {
      if (!d.Contient(static_cast<int32_t>(w))) continue;
      auto& lLigne = EnsemblesAbsencesParPlace[lRang++];
      // First place not yet dealt with for this pupil. Absences on 3 to 5 and on 9 mark the gaps 0
      // to 2 and 6 to 8, and the final call marks 10 to the end. This counts on the absences
      // coming in order of their start.
      int64_t k = 0;
      for (uint32_t n : lListes[w]) {
        if (!UniteAbsence.AllerA(n)) continue;
        const int64_t m = DebutAbsenceDansSemaine(w);
        EAD::MarquerSansAbsence(lLigne, k, m - 1);
        const int64_t k2 = FinAbsenceDansSemaine(w);
        const int32_t lMotif = EAD::Champ(DispositionAbsence::Motif);
        for (int64_t p = m; p <= k2 && p < static_cast<int64_t>(lLigne.size()); ++p)
          EAD::AjouterACellule(lLigne[static_cast<size_t>(p)], n, lMotif);
        // The maximum keeps the mark from moving back when a shorter absence lies inside an
        // earlier one.
        k = std::max(k, k2 + 1);
      }
      EAD::MarquerSansAbsence(lLigne, k, lSemaine - 1);
    }
  }
  UniteAbsence.DepilerPosition();
  UniteEleve.DepilerPosition();
}

// Adds the current absence to the cells without a rebuild; with no current absence it does
// nothing.
void AjouterAbsenceAuxEnsembles() {
  const uint32_t n = UniteAbsence.NumeroCourant();
  if (n == 0) return;
  const TypeDomaine d = DomaineDeLaGrille();
  const int64_t s = EAD::Champ(DispositionAbsence::Debut), e = FinEffectiveAbsence();
  const int32_t lMotif = EAD::Champ(DispositionAbsence::Motif);
  for (int64_t p = std::max<int64_t>(s, 0); p <= e; ++p) {
    uint32_t w = 0;
    bool lOuvert = false;
    // The cell of the place counted over the open weekdays, as the rebuild counts it.
    const int32_t lPlace = PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(p), w, lOuvert);
    // Year places only go up, so past week 52 no later place can have a row.
    if (w > 52) break;
    // Closed days have no column, and weeks outside the selection have no row.
    if (!lOuvert || !d.Contient(static_cast<int32_t>(w))) continue;
    const int32_t r = TMethodesDomaine::RangSemaine(static_cast<int32_t>(w), d) - 1;
    if (r < 0 || static_cast<size_t>(r) >= EnsemblesAbsencesParPlace.size()) continue;
    auto& lLigne = EnsemblesAbsencesParPlace[static_cast<size_t>(r)];
    if (lPlace >= 0 && static_cast<size_t>(lPlace) < lLigne.size())
      EAD::AjouterACellule(lLigne[static_cast<size_t>(lPlace)], n, lMotif);
  }
}

// Takes the current absence out of the cells. The position moves while the other absences of a
// cell are read, which is why the function returns to this one at the end.
void RetirerAbsenceDesEnsembles() {
  const uint32_t n = UniteAbsence.NumeroCourant();
  if (n == 0) return;
  for (auto& lLigne : EnsemblesAbsencesParPlace)
    for (auto& c : lLigne) {
      auto i = std::lower_bound(c.Absences.begin(), c.Absences.end(), n);
      if (i == c.Absences.end() || *i != n) continue;
      c.Absences.erase(i);
      c.Etat = EtatAucuneAbsence;
      for (uint32_t lAutre : c.Absences) {
        if (!UniteAbsence.AllerA(lAutre)) continue;
        const int32_t m = EAD::Champ(DispositionAbsence::Motif);
        if (c.Etat == EtatAucuneAbsence)
          c.Etat = m;
        else if (c.Etat != m)
          c.Etat = EtatMixte;
      }
    }
  // RetirerIntervalleAbsence goes on working with the current record after this call.
  UniteAbsence.AllerA(n);
}

// One state for a place over all the selected weeks: the first row's state is taken as it is, and
// a different one in a later row gives EtatMixte. Reason 5 in one week and no absence in the next
// is therefore mixed; without rows the answer is EtatAucuneAbsence.
int32_t EtatAbsencePlace(uint32_t aPlaceSemaine) {
  int32_t r = EtatAucuneAbsence;
  for (size_t i = 0; i < EnsemblesAbsencesParPlace.size() && r != EtatMixte; ++i) {
    const auto& lLigne = EnsemblesAbsencesParPlace[i];
    int32_t v = aPlaceSemaine < lLigne.size() ? lLigne[aPlaceSemaine].Etat : EtatAucuneAbsence;
    if (v != r && (i > 0 || r != EtatAucuneAbsence)) v = EtatMixte;
    r = v;
  }
  return r;
}

// Makes the entry a switch. With current reason 5, a place wholly at 5 gives -1, meaning erase; a
// place that is empty, mixed or at 8 gives 5. The 64-bit result keeps -1 apart from the unsigned
// reason numbers.
int64_t MotifAAppliquer(uint32_t aPlaceSemaine) {
  return EtatAbsencePlace(aPlaceSemaine) == static_cast<int32_t>(MotifAbsenceCourant)
             ? -1
             : static_cast<int64_t>(MotifAbsenceCourant);
}

// The checks that can refuse the whole entry come first, while nothing has changed. The changes
// then run week by week under one journal, followed by the optional opening and the merges.
void SaisirIntervalleAbsence(uint32_t aPremiere, uint32_t aDerniere, bool aPlaceUnique) {
  if (EnsembleElevesAbsences.empty() || !UniteAbsence.Existe() || !UniteEleve.Existe()) return;
  // The bounds may be given in either order.
  if (aDerniere < aPremiere) std::swap(aPremiere, aDerniere);
  // Week places beyond a week name no cell.
  const uint32_t lDerniere = static_cast<uint32_t>(EAD::PlacesSemaine() - 1);
  if (aPremiere > lDerniere) return;
  aDerniere = std::min(aDerniere, lDerniere);
  // Decided once, from the first place and before any change, so that the creations in all weeks
  // follow the same choice.
  const int64_t m = MotifAAppliquer(aPremiere);
  if (EAD::EntreeApresAbsenceOuverte(aPremiere)) {
    MessageKal(false, TraduireCle("EcnAffGrilleAbsRetEleveImpossibleSaisir"), "", gmkInformation, bmkFermer);
    return;
  }
  if (const char* lCle = EAD::MotifManquant(aPremiere, aDerniere, m)) {
    MessageKal(true, TraduireCle(lCle), "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, true);
    return;
  }
  bool lCree = false;
  uint32_t lDerniereCreee = 0;
  // A set, so a pupil refused in several weeks counts once.
  std::set<uint32_t> lRefuses;
  // The erase, the new absences, the opening and the merges are one change:
  // a step refused takes back those made, and the operator is told.
  TJournalReprise j;
  bool lFait = true;
  for (const auto& [w, lRang] : EAD::SemainesChoisies()) {
    // The old absences are cut before new ones are made, so the check for an absence already there
    // sees what the erase left.
    if (!(lFait = EAD::EffacerIntervalleSemaine(w, aPremiere, aDerniere, j))) break;
    if (m == -1) continue;
    const int32_t f = PremierePlaceOuverteDepuis(aPremiere, w), g = DernierePlaceOuverteJusqua(aDerniere, w);
    // The bounds have been drawn in to open places; when they cross, the week has no open place in
    // the interval.
    if (f > g) continue;
    for (uint32_t lEleve : EnsembleElevesAbsences) {
      UniteEleve.EmpilerPosition();
      if (UniteEleve.AllerA(lEleve)) {
        // A late arrival inside the interval excludes this pupil but does not fail the whole
        // entry.
        if (RetardEleveDansIntervalle(f, g)) {
          lRefuses.insert(lEleve);
        } else if (EAD::AbsenceDansIntervalle(lEleve, f, g, j)) {
          // Only an absence given the reason by the erase step is left there: no second one.
        } else if (CreerAbsenceSimple(lEleve, static_cast<uint32_t>(m), f, g)) {
          j.NoterCreation(UniteAbsence, CM_SUPPRIMER_ABSENCE);
          // Remembered for the opening step, which looks for this absence by its identity.
          lDerniereCreee = UniteAbsence.Ident();
          AjouterAbsenceAuxEnsembles();
          lCree = true;
        } else {
          lFait = j.Refus("ZelAbsenceCreationRefusee");
        }
      }
      UniteEleve.DepilerPosition();
      // Tested after the position is restored, so that a refusal does not leave an entry on the
      // stack.
      if (!lFait) break;
    }
    if (!lFait) break;
  }
  // One message for the whole interval, counting each refused pupil once.
  if (lFait && !lRefuses.empty()) EAD::SignalerRefus(lRefuses.size());

  // A single place entered for a single pupil may become an open absence. That requires the place
  // to be past already, the absence to be the pupil's last, and no lesson in the place just before
  // it.
  if (lFait && aPlaceUnique && lCree && EnsembleElevesAbsences.size() == 1 && m != -1 &&
      UniteAbsence.Trouver(lDerniereCreee)) {
    UniteEleve.EmpilerPosition();
    if (UniteEleve.AllerA(EnsembleElevesAbsences.front()) && FinEffectiveAbsence() < PlaceDeDateHeure(Now())) {
      const uint32_t n = UniteAbsence.NumeroCourant();
      const int32_t s = EAD::Champ(DispositionAbsence::Debut);
      const bool lDerniere = DerniereAbsenceDEleve() == n;
      // Looking for the last absence may have moved the position.
      UniteAbsence.AllerA(n);
      // Place 0 has no place before it, and s - 1 would wrap round as an unsigned number.
      bool lSansCoursAvant = s == 0;
      if (!lSansCoursAvant) {
        UniteAbsence.EmpilerPosition();
        lSansCoursAvant =
            PlacesDeCoursDEleveDansIntervalle(static_cast<uint32_t>(s - 1), static_cast<uint32_t>(s - 1)) == 0;
        UniteAbsence.DepilerPosition();
      }
      if (lDerniere && lSansCoursAvant && OuvrirAbsence(!EAD::EnseignantConnecte(), j) == TResultatChangement::Refuse)
        lFait = false;
    }
    UniteEleve.DepilerPosition();
  }
  for (size_t i = 0; lFait && i < EnsembleElevesAbsences.size(); ++i)
    lFait = FusionnerAbsencesDEleve(EnsembleElevesAbsences[i], j);
  // The closing of the journal can fail too, and is then handled like a refused step.
  if (lFait) lFait = j.Terminer();
  if (!lFait) {
    // The cells were altered along with the records, so after taking the steps back they are
    // filled again from the records.
    const bool lRepris = j.Defaire();
    ReconstruireEnsemblesAbsences();
    // Partly made: the refusal's own text says "as they were".
    MessageKal(true, TraduireCle(lRepris ? j.CleRefus().c_str() : "ZelAbsenceRepriseIncomplete"), "", gmkNormal,
               bmkFermer, nullptr, 0, 0, 0, true);
  }
}

bool DemiJourneeNonTravaillee(uint32_t aPlaceSemaine) {
  // Rank of the day among the open weekdays: with 10 places a day, place 23 has rank 2, the third
  // open weekday, which is Thursday if the week starts on Monday and Wednesday is closed.
  const int64_t n = aPlaceSemaine / EAD::P();
  // The n-th open weekday from the first weekday of the week.
  int32_t lJour = IndexJourDeNumeroJour(PremierJourDeLaSemaine);
  int64_t lVus = 0;
  for (int i = 0; i < 7; ++i) {
    const int32_t j = (lJour + i) % 7;
    if (Parametres().JoursOuvres[static_cast<size_t>(j)] == 0) continue;
    if (lVus++ == n) {
      lJour = j;
      const bool lApresMidi = static_cast<int64_t>(aPlaceSemaine % EAD::P()) >= EAD::A_();
      return Parametres().DemiJourneesOuvertes[static_cast<size_t>(j * 2 + (lApresMidi ? 1 : 0))] == 0;
    }
  }
  // No open weekday has that rank, so the place counts as not worked.
  return true;
}

bool PlaceOuverte(int32_t aPlace) {
  // Tested before the casts, which would turn a negative place into a very large one.
  if (aPlace < 0) return false;
  return EstJourOuvre(true, DateDePlace(static_cast<uint32_t>(aPlace))) &&
         EstPlaceOuverte(static_cast<uint32_t>(aPlace));
}

// Goes back from the place to an open day and a worked half-day. At the start of the year it stops
// where it is, so the result is not certain to be open.
int32_t PlaceOuvertePrecedente(int32_t aPlace) {
  int64_t p = aPlace;
  if (p < 0) return aPlace;
  TDateTime d = DateDePlace(static_cast<uint32_t>(p));
  const TDateTime lPremier = EAD::PremierJourAnnee();
  // The turn limit ends the search even in a calendar with nothing open.
  for (int lTour = 0; lTour < 4 * 366 * 2 && p >= 0; ++lTour) {
    if (EAD::JourFerme(p)) {
      if (p == 0) break;
      --p;
      continue;
    }
    if (!EAD::DemiJourneeTravaillee(p)) {
      if (p == 0) break;
      --p;
      d = DateDePlace(static_cast<uint32_t>(p));
    }
    if (!EstJourOuvre(true, d)) {
      d -= 1;
      // The day is not open, so the search goes on from the last place of the day before: first
      // place of that day plus the places in a day, less one.
      p = PlaceDeDate(d) + EAD::P() - 1;
      if (p < 0) return 0;
    }
    if (EstJourOuvre(true, d) && EAD::DemiJourneeTravaillee(p)) break;
    if (std::floor(d) <= lPremier || p < EAD::P() / 2) break;
  }
  return static_cast<int32_t>(std::max<int64_t>(p, 0));
}

// Forward counterpart of PlaceOuvertePrecedente; negative places start at 0. Once the limit is
// reached, the place arrived at is returned whether open or not.
int32_t PlaceOuverteSuivante(int32_t aPlace) {
  int64_t p = std::max(aPlace, 0);
  TDateTime d = DateDePlace(static_cast<uint32_t>(p));
  const TDateTime lLimite = EAD::PremierJourAnnee() + 364;
  while (DateDePlace(static_cast<uint32_t>(p)) < lLimite) {
    if (EAD::JourFerme(p)) {
      ++p;
      continue;
    }
    if (!EAD::DemiJourneeTravaillee(p)) {
      ++p;
      d = DateDePlace(static_cast<uint32_t>(p));
    }
    if (!EstJourOuvre(true, d)) {
      d += 1;
      // Restarts at the first place of the following day, so that its morning is not missed.
      p = PlaceDeDate(d);
    }
    if (EstJourOuvre(true, d) && EAD::DemiJourneeTravaillee(p)) break;
  }
  return static_cast<int32_t>(p);
}

int32_t PlaceOuverteOuPrecedente(int32_t aPlace) {
  return PlaceOuverte(aPlace) ? aPlace : PlaceOuvertePrecedente(aPlace);
}
int32_t PlaceOuverteOuSuivante(int32_t aPlace) { return PlaceOuverte(aPlace) ? aPlace : PlaceOuverteSuivante(aPlace); }

// Moves by half-days until a place is open: with 10 places a day and the afternoon at 4, a closed
// morning place 12 goes back to 10, then on to 14. The search gives up past 364 days, and the
// caller sees from crossed bounds that nothing fits.
int32_t PremierePlaceOuverteDepuis(uint32_t aPlaceSemaine, uint32_t aSemaine) {
  int64_t p = PlaceAnneeDePlaceSemaine(aPlaceSemaine, aSemaine);
  // From the start of its half-day, not of its day: the morning of a day whose
  // afternoon is not worked lies before the place.
  if (!PlaceOuverte(static_cast<int32_t>(p))) p = DebutDemiJourneeDePlace(static_cast<uint32_t>(p));
  while (p <= EAD::P() * 364 && !PlaceOuverte(static_cast<int32_t>(p))) p += EAD::PasDemiJournee(p);
  return static_cast<int32_t>(p);
}

// Searches backwards from the end of the half-day: with the same day, a closed afternoon place 16
// goes to 19, then 19 - 6 = 13, then 13 - 4 = 9. It stops within the first day of the numbering,
// even on a closed place.
int32_t DernierePlaceOuverteJusqua(uint32_t aPlaceSemaine, uint32_t aSemaine) {
  int64_t p = PlaceAnneeDePlaceSemaine(aPlaceSemaine, aSemaine);
  if (!PlaceOuverte(static_cast<int32_t>(p))) p = FinDemiJourneeDePlace(static_cast<uint32_t>(p));
  while (p >= EAD::P() && !PlaceOuverte(static_cast<int32_t>(p))) {
    // Back to the last place of the morning, then of the previous day.
    const bool lApresMidi = (p % EAD::P()) >= EAD::A_();
    const int64_t lPas = lApresMidi ? EAD::P() - EAD::A_() : EAD::A_();
    p -= lPas > 0 ? lPas : EAD::P();
  }
  return static_cast<int32_t>(p);
}

// Week place where the current absence starts, or 0 when it starts in another week or on a day
// that is not open. Ask only for a week the absence touches: the 0 does not tell whether it does.
uint32_t DebutAbsenceDansSemaine(uint32_t aSemaine) {
  if (UniteAbsence.NumeroCourant() == 0) return 0;
  uint32_t w = 0;
  bool lOuvert = false;
  const int32_t s = EAD::Champ(DispositionAbsence::Debut);
  if (s < 0) return 0;
  const int32_t p = PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(s), w, lOuvert);
  return (w == aSemaine && lOuvert && p >= 0) ? static_cast<uint32_t>(p) : 0;
}

// Counterpart for the end: an absence running beyond the week, or ending on a day that is not
// open, gives the last place of the week.
uint32_t FinAbsenceDansSemaine(uint32_t aSemaine) {
  const uint32_t lDerniere = static_cast<uint32_t>(EAD::PlacesSemaine() - 1);
  if (UniteAbsence.NumeroCourant() == 0) return lDerniere;
  uint32_t w = 0;
  bool lOuvert = false;
  const int32_t e = FinEffectiveAbsence();
  const int32_t p = PlaceSemaineDePlaceAnnee(static_cast<uint32_t>(std::max(e, 0)), w, lOuvert);
  return (w == aSemaine && lOuvert && p >= 0) ? static_cast<uint32_t>(p) : lDerniere;
}

bool PlaceSemaineFeriee(uint32_t aPlaceSemaine, uint32_t aSemaine) {
  // The whole-number division turns the place into a day offset: 25 / 10 = 2, the third day.
  return EstJourFerie(EAD::Place0() +
                      static_cast<double>(PlaceAnneeDePlaceSemaine(aPlaceSemaine, aSemaine) / EAD::P()));
}

// Looks strictly before the given date, with 0 standing for now. The first day of the year is the
// floor and is returned even if it is not open.
TDateTime DernierJourOuvreAvant(TDateTime aDate) {
  const TDateTime x = std::floor(aDate == 0 ? Now() : aDate);
  const TDateTime lPremier = EAD::PremierJourAnnee();
  TDateTime d = std::max(x - 1, lPremier);
  for (int i = 0; i < 400; ++i) {
    if (!EstJourFerie(d) && Parametres().JoursOuvres[static_cast<size_t>(IndexJourDeDate(d))] != 0) return d;
    if (x < lPremier || d <= lPremier) return std::max(d, lPremier);
    d -= 1;
  }
  return d;
}

void DomaineSemaineDuJour(TypeDomaine& aDomaine) {
  uint64_t lBits = 0;
  // The 64-bit argument selects the overload that gives the weeks as bits; this one turns them
  // into a domain.
  DomaineSemaineDuJour(lBits);
  aDomaine = {};
  for (int32_t w = 1; w <= 52; ++w)
    if ((lBits >> w) & 1u) aDomaine.Inclure(w);
}

// Answers 0 when the weeks are all marked in the alternation, 1 when none is, 2 when both sorts
// occur and 3 when the domain has no week from 1 to 52.
int32_t GenreSemainesDomaine(const TypeDomaine& aDomaine) {
  bool lMarquee = false, lNonMarquee = false;
  for (int32_t w = 1; w <= 52; ++w) {
    if (!aDomaine.Contient(w)) continue;
    (Parametres().AlternanceSemaines[static_cast<size_t>(w - 1)] ? lMarquee : lNonMarquee) = true;
  }
  if (!lMarquee && !lNonMarquee) return 3;
  return lMarquee && lNonMarquee ? 2 : (lMarquee ? 0 : 1);
}

void BornesDatesDomaine(const TypeDomaine& aDomaine, TDateTime& aPremiere, TDateTime& aDerniere) {
  const TDateTime lPlace0 = EAD::Place0();
  aPremiere = std::max(lPlace0 + (TMethodesDomaine::PremiereSemaine(aDomaine) - 1) * 7.0, EAD::PremierJourAnnee());
  // Last day of the last week: weeks 4 to 5 run from day offset 21 to 34. Offset 363 is the last
  // day of week 52, 52 * 7 - 1.
  aDerniere = std::min(lPlace0 + TMethodesDomaine::DerniereSemaine(aDomaine) * 7.0 - 1, lPlace0 + 363);
}

void CalculerMarquesSanctionsSemaine(uint32_t aSemaine) {
  // Cleared before the early return, so that several pupils or none leave no old marks.
  for (auto& l : MarquesSanctionsSemaine) l.fill(0);
  if (EnsembleElevesAbsences.size() != 1 || !UniteEleve.Existe()) return;
  UniteEleve.EmpilerPosition();
  UniteSanction.EmpilerPosition();
  if (UniteEleve.AllerA(EnsembleElevesAbsences.front())) {
    for (uint8_t k = 0; k < 5; ++k)
      for (int j = 0; j < 7; ++j) {
        const TDateTime d = EAD::Place0() + (static_cast<double>(aSemaine) - 1) * 7 + j;
        // The dates read below come from the sanction that this call leaves current.
        if (!EstJourOuvre(true, d) || !SanctionEnCoursALaDate(k, d)) continue;
        double lDebut = 0, lFin = 0;
        std::memcpy(&lDebut, UniteSanction.Enregistrement() + DispositionSanction::DateDebut, 8);
        std::memcpy(&lFin, UniteSanction.Enregistrement() + DispositionSanction::DateFin, 8);
        const bool lEstDebut = std::floor(lDebut) == d, lEstFin = std::floor(lFin) == d;
        // A sanction from the 10th to the 12th gives 1, 2 and 3 on its three days; one that starts
        // and ends on the same day gives 4.
        MarquesSanctionsSemaine[k][static_cast<size_t>(j)] = lEstDebut ? (lEstFin ? 4 : 1) : (lEstFin ? 3 : 2);
      }
  }
  UniteSanction.DepilerPosition();
  UniteEleve.DepilerPosition();
}

namespace EnsemblesAbsences_detail {
// Passed as an untyped pointer through the nested walks below, from class or group to service;
// Trouve brings the answer back.
struct TypeRechercheService {
  bool Trouve = false;
  TDateTime Date = 0;
};
bool ServiceDuProfesseur(void* aDonnees) {
  if (EstProfesseurDuService(static_cast<uint32_t>(ProfesseurConnecte))) {
    static_cast<TypeRechercheService*>(aDonnees)->Trouve = true;
    return true;
  }
  return false;
}
bool ServicesDeClasse(void* aDonnees) { return PourChaqueServiceDeClasse(&ServiceDuProfesseur, aDonnees, true); }
bool ServicesDeGroupe(void* aDonnees) { return PourChaqueServiceDeGroupeEtParts(&ServiceDuProfesseur, aDonnees); }
}  // namespace EnsemblesAbsences_detail

bool ProfesseurPeutSaisirAbsence(TDateTime aDate) {
  if (ProfesseurConnecte == 0) return true;
  const TDateTime d = std::floor(aDate), lAujourdhui = std::floor(Now());
  // A connected teacher may enter absences only for today or for the last open day before it; with
  // no teacher connected the limit does not apply.
  if (d != lAujourdhui && d != DernierJourOuvreAvant(lAujourdhui)) return false;
  if (EnsembleElevesAbsences.empty()) return false;
  return ProfesseurEnseigneAEleveLe(EnsembleElevesAbsences.front(), d);
}

bool ProfesseurEnseigneAEleveLe(uint32_t aEleve, TDateTime aDate) {
  if (ProfesseurConnecte == 0) return true;
  if (!UniteEleve.Existe()) return false;
  const TDateTime d = std::floor(aDate);
  EAD::TypeRechercheService r{false, d};
  UniteEleve.EmpilerPosition();
  if (UniteEleve.AllerA(aEleve)) {
    // The day is both ends of the period, so only membership on that day counts. Groups are walked
    // only when no class service was found.
    PourChaqueClasseDEleve(&EAD::ServicesDeClasse, &r, true, d, d);
    if (!r.Trouve) PourChaqueGroupeDEleve(&EAD::ServicesDeGroupe, &r, true, d, d);
  }
  UniteEleve.DepilerPosition();
  return r.Trouve;
}

// Closed weekdays get no title, in line with week places that count open days only. Several weeks
// share a column, so they show weekday names; a single week shows dates, or the holiday text.
std::vector<std::string> TitresColonnesGrilleAbsences(const TypeDomaine& aDomaine) {
  static const char* const lNomsCourts[7] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
  std::vector<std::string> l;
  const int32_t lPremierJour = IndexJourDeNumeroJour(PremierJourDeLaSemaine);
  const bool lUneSemaine = TMethodesDomaine::NombreSemaines(aDomaine) == 1;
  const TDateTime lDebut = EAD::Place0() + (TMethodesDomaine::PremiereSemaine(aDomaine) - 1) * 7.0;
  for (int i = 0; i < 7; ++i) {
    // Rotates the week to its first day: a first index of 6 gives 6, 0, 1 and so on.
    const int32_t j = (lPremierJour + i) % 7;
    if (Parametres().JoursOuvres[static_cast<size_t>(j)] == 0) continue;
    if (!lUneSemaine) {
      l.emplace_back(lNomsCourts[j]);
      continue;
    }
    const TDateTime d = lDebut + i;
    l.push_back(EstJourFerie(d) ? TraduireCle("ZelGrilleAbsencesFerie") : FormatDateTime("dd/mm", d));
  }
  return l;
}

std::vector<std::string> TitresLignesGrilleAbsences() {
  std::vector<std::string> l;
  if (ProcedureTitresSequencesGrille()) {
    // One sequence an hour, on the row in the middle of the hour.
    std::vector<uint32_t> lSequences;
    if (void* t = UniteSequenceGrille.Handle()) {
      // The walk through the sequences moves the table's position, so it is saved and restored
      // around it.
      XiSauverPosition(t);
      for (bool lOk = XiPremier(t, 1); lOk; lOk = XiSuivant(t, 1)) lSequences.push_back(XiNumeroCourant(t));
      XiRestaurerPosition(t);
    }
    const int64_t lParHeure = std::max<int64_t>(Parametres().PlacesParHeure, 1);
    size_t k = 0;
    UniteSequenceGrille.EmpilerPosition();
    for (int64_t i = 0; i < EAD::P(); ++i) {
      std::string lTitre;
      // With 4 places an hour this holds for rows 2, 6 and 10; with 1 place an hour it holds for
      // each row.
      if ((i + lParHeure / 2) % lParHeure == 0) {
        if (k < lSequences.size() && UniteSequenceGrille.AllerA(lSequences[k]) &&
            UniteSequenceGrille.Octet(DispositionSequenceGrille::Affichee))
          lTitre = UniteSequenceGrille.Texte(DispositionSequenceGrille::Code, 2);
        // Advances for a hidden sequence too, so that the following titles stay on their own hour.
        ++k;
      }
      l.push_back(lTitre);
    }
    UniteSequenceGrille.DepilerPosition();
    return l;
  }
  const auto& lGrille = Parametres().LibellesHeuresDebut;
  // One entry for each place of the day; a row hidden on screen or beyond the label list gets an
  // empty title, so the titles stay aligned with the rows.
  for (int64_t i = 0; i < EAD::P(); ++i)
    l.push_back(static_cast<size_t>(i) < lGrille.size() && lGrille[static_cast<size_t>(i)].VisibleEcran
                    ? LibelleHeure(static_cast<int32_t>(i))
                    : std::string());
  return l;
}

void TitrerGrilleAbsences(TCustomGrille* aGrille, const TypeDomaine& aDomaine) {
  if (!aGrille) return;
  aGrille->GrilleAffecterTitresColonnes(TitresColonnesGrilleAbsences(aDomaine));
  aGrille->GrilleAffecterTitresLignes(TitresLignesGrilleAbsences());
  aGrille->GrilleRafraichir();
}

void PreparerGrilleAbsences(TCustomGrille* aGrille, const TypeDomaine& aDomaine) {
  TitrerGrilleAbsences(aGrille, aDomaine);
  SourcesJoursGrilleAbsences(aGrille, aDomaine);
}

void InitialiserEnsemblesAbsences() {
  // Reason 0 is a valid choice: entries made before another is chosen create absences without a
  // reason.
  MotifAbsenceCourant = 0;
  MotifRetardCourant = 0;
  EnsembleElevesAbsences.clear();
  LibererEnsemblesAbsencesParPlace();
  for (auto& l : MarquesSanctionsSemaine) l.fill(0);
}

// Releases the cells and the pupils; the current reasons keep their values until the next
// initialisation.
void FinaliserEnsemblesAbsences() {
  LibererEnsemblesAbsencesParPlace();
  EnsembleElevesAbsences.clear();
}
