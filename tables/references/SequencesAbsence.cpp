/*
 * Keeps the table of absence sequences, each a time span within one half of the day, and derives
 * from it the length and bounds of each half and the half a given time falls in. These queries
 * walk or search the table's sorted indexes through its single current-record buffer, so most of
 * them leave another record current; only the duration restores the position. The calendar
 * functions use the base parameters instead, to tell whether a half-day is open and which days of
 * absences a user may consult. The unit registered at the end sets up and frees the tables and the
 * shared set.
 */
#include "tables/references/SequencesAbsence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Unites.h"
#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/personnes/NumerosTables.h"
#include "users/Consultation.h"
#include "users/Droits.h"

namespace SequencesAbsence_detail {
namespace D = DispositionSequenceAbsence;
using G = GenreChampImage;

// The order of the index list matters: the second entry is searched as index 3, the third as 4 and
// the fourth as 5. Text keys count the length byte, hence 6 bytes for a five-character time.
TypeDescriptionTable DescriptionSequence() {
  TypeDescriptionTable d{"TableSequenceAbsence",
                         NumeroTable::SequenceAbsence,
                         0x3F,
                         D::Taille,
                         40,
                         {{G::Texte, D::Code, 4, 2},
                          {G::Copie, D::Debut, 8, 8},
                          {G::Copie, D::Fin, 16, 8},
                          {G::Texte, D::TexteDebut, 24, 5},
                          {G::Texte, D::TexteFin, 30, 5},
                          {G::Copie, D::Partie, 36, 1}},
                         {{false, {{D::Code, 3, &ComparaisonString}}},
                          {false, {{D::Partie, 1, &ComparaisonBooleens}, {D::Debut, 8, &ComparaisonDates}}},
                          {false, {{D::TexteDebut, 6, &ComparaisonString}}},
                          {false, {{D::TexteFin, 6, &ComparaisonString}}}}};
  // Freed only by its own unit's shut-down, never with the other tables.
  d.HorsLibererToutesLesTables = true;
  return d;
}

constexpr uint32_t IndexPartieDebut = 3, IndexTexteDebut = 4, IndexTexteFin = 5;

// Copies the bytes instead of casting the pointer, so the field needs no particular alignment.
double LireDate(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// Positions index 3 on the first record at or after (aPartie, start 0).
bool Positionner(uint8_t aPartie) {
  uint8_t* e = UniteSequenceAbsence.Enregistrement();
  if (!e) return false;
  std::memset(e, 0, D::Taille);
  e[D::Partie] = aPartie;
  XiChercher(e, IndexPartieDebut);
  // A positive status also covers landing on a later key, possibly in the other half of the day.
  // Callers must therefore check the half themselves before using the record.
  return StatutXi > 0;
}

// Time covered by the sequences of one half, with overlaps counted once. It relies on the index
// giving them by rising start. For 8-10, 9-11 and 9:30-10:30 it adds 2 hours, then 1, then
// nothing: 3 hours.
TDateTime Duree(uint8_t aPartie) {
  uint8_t* e = UniteSequenceAbsence.Enregistrement();
  if (!e) return 0;
  UniteSequenceAbsence.EmpilerPosition();
  double lTotal = 0, lAtteint = 0;
  for (bool ok = Positionner(aPartie); ok && StatutXi > 0 && e[D::Partie] == aPartie;
       ok = XiSuivant(e, IndexPartieDebut)) {
    const double lDebut = LireDate(e + D::Debut), lFin = LireDate(e + D::Fin);
    if (lAtteint <= lDebut)
      lTotal += lFin - lDebut;
    else if (lAtteint < lFin)
      lTotal += lFin - lAtteint;
    // The maximum keeps a sequence lying inside an earlier one from pulling the reached end back,
    // which would count time twice.
    lAtteint = std::max(lAtteint, lFin);
  }
  UniteSequenceAbsence.DepilerPosition();
  return lTotal;
}

// Gives the end of the sequence that starts last, or 0 when the half has none. The caller's
// current record is not restored.
TDateTime FinDerniere(uint8_t aPartie) {
  uint8_t* e = UniteSequenceAbsence.Enregistrement();
  double lFin = 0;
  for (bool ok = Positionner(aPartie); ok && StatutXi > 0 && e[D::Partie] == aPartie;
       ok = XiSuivant(e, IndexPartieDebut))
    lFin = LireDate(e + D::Fin);
  return lFin;
}
}  // namespace SequencesAbsence_detail

TUniteOrdreEnregistrement UniteSequenceAbsence(SequencesAbsence_detail::DescriptionSequence());
TUniteTable UniteActeurDossier({"TableActeurDossier",
                                NumeroTable::ActeurDossier,
                                0x84,
                                DispositionActeurDossier::Taille,
                                48,
                                {{GenreChampImage::Texte, DispositionActeurDossier::Nom, 4, 40}},
                                {}});

TypeLongSet EnsembleSequencesAbsence{};
uint8_t FenetreSequencesAbsence[16] = {};

TDateTime DureeSequencesMatin() { return SequencesAbsence_detail::Duree(DispositionSequenceAbsence::Matin); }
TDateTime DureeSequencesApresMidi() { return SequencesAbsence_detail::Duree(DispositionSequenceAbsence::ApresMidi); }

TDateTime DebutPremiereSequenceMatin() {
  using namespace SequencesAbsence_detail;
  uint8_t* e = UniteSequenceAbsence.Enregistrement();
  // Taking the very first record of the index relies on morning sorting before afternoon. An empty
  // table and one with only afternoon sequences both give 0.
  if (!e || !XiPremier(e, IndexPartieDebut) || StatutXi <= 0 || e[D::Partie] != D::Matin) return 0;
  return LireDate(e + D::Debut);
}

TDateTime FinDerniereSequenceMatin() { return SequencesAbsence_detail::FinDerniere(DispositionSequenceAbsence::Matin); }

TDateTime DebutPremiereSequenceApresMidi() {
  using namespace SequencesAbsence_detail;
  uint8_t* e = UniteSequenceAbsence.Enregistrement();
  // The positioning also fails when there is no record buffer, so it has to be tested before the
  // half is read.
  if (!Positionner(D::ApresMidi) || e[D::Partie] != D::ApresMidi) return 0;
  return LireDate(e + D::Debut);
}

TDateTime FinDerniereSequenceApresMidi() {
  return SequencesAbsence_detail::FinDerniere(DispositionSequenceAbsence::ApresMidi);
}

uint8_t PartieDeJourneeDHeure(bool aDebut, TDateTime aHeure) {
  using namespace SequencesAbsence_detail;
  uint8_t* e = UniteSequenceAbsence.Enregistrement();
  if (!e) return 0;
  const double lJour = aHeure - std::floor(aHeure);
  // Rounds to the nearest minute: 0.3125 of a day gives 450, written "07:30". The modulo brings
  // 23:59:45, which rounds to 1440, back to "00:00".
  const int32_t lMinutes = static_cast<int32_t>(std::lround(lJour * 1440.0)) % 1440;
  char lTexte[8];
  std::snprintf(lTexte, sizeof lTexte, "%02d:%02d", lMinutes / 60, lMinutes % 60);
  const uint16_t lChamp = aDebut ? D::TexteDebut : D::TexteFin;
  std::memset(e, 0, D::Taille);
  e[lChamp] = 5;
  std::memcpy(e + lChamp + 1, lTexte, 5);
  XiChercher(e, aDebut ? IndexTexteDebut : IndexTexteFin);
  // Without an exact match the next later text is taken: 08:40 between 08:30 and 09:30 gives the
  // half of the 09:30 sequence. Past the last text the result is 0, as it is without a table.
  return StatutXi > 0 ? e[D::Partie] : 0;
}

bool EstDemiJourneeOuvree(uint8_t aPartie, TDateTime aDate) {
  const TypeParametresBase& p = Parametres();
  const double lJour = std::floor(aDate), lPremier = std::floor(p.PremiereDate);
  if (lJour < lPremier || lJour - lPremier > 364) return false;
  if (EstJourFerie(aDate)) return false;
  // Two flags per weekday, side by side: weekday index 2 uses flag 4 for half 0 and flag 5 for the
  // other.
  const size_t i = static_cast<size_t>(IndexJourDeDate(aDate)) * 2 + (aPartie == 0 ? 0 : 1);
  return p.DemiJourneesOuvertes[i] != 0;
}

// Without the right to the window, the caller's structure is left untouched, so it must hold
// usable values beforehand.
void FenetreConsultationAbsences(TypeFenetreAbsences& aFenetre) {
  if (!DroitFenetreAbsences()) return;
  const double lAujourdhui = std::floor(Date());
  const double Y = std::floor(Parametres().PremiereDate);
  // Y to Y + 363 is 364 days, exactly 52 weeks counted from the year's first day.
  const double lFinAnnee = Y + 363;
  const double lAvant = NombreSemainesAvantAbsences(), lApres = NombreSemainesApresAbsences();
  if (lAujourdhui < Y) {
    aFenetre.PremierJour = Y;
    // With one week after, this ends at Y + 13: the first two weeks of the year.
    aFenetre.DernierJour = Y - 1 + 7 * (lApres + 1);
  } else if (lAujourdhui > lFinAnnee) {
    aFenetre.PremierJour = DroitAccesToutesAbsences() ? Y : lFinAnnee - 7 * (lAvant + 1) + 1;
    aFenetre.DernierJour = lFinAnnee;
  } else {
    // Back to the last day (today included) with the weekday of the year's first day.
    const double S = lAujourdhui - std::fmod(lAujourdhui - Y, 7.0);
    // For today = Y + 10, S is Y + 7. Each setting, when on, widens the window by its number of
    // weeks; when off, that side stops at the current week. With one week before and two after,
    // the window runs from Y to Y + 27, and both ends are held within the year.
    aFenetre.PremierJour = std::max(Y, ConsultationLimiteSemainesAvant() ? S - 7 * lAvant : S);
    aFenetre.DernierJour = std::min(lFinAnnee, ConsultationLimiteSemainesApres() ? S + 6 + 7 * lApres : S + 6);
  }
}

void EnregistrerUniteSequencesAbsence() {
  EnregistrerUnite(
      "SequencesAbsence",
      [] {
        EnregistrerUniteTable(UniteSequenceAbsence);
        EnregistrerUniteTable(UniteActeurDossier);
        LongSetReinitialiser(EnsembleSequencesAbsence);
        std::memset(FenetreSequencesAbsence, 0, sizeof FenetreSequencesAbsence);
      },
      [] {
        UniteSequenceAbsence.LibererTable();
        UniteActeurDossier.LibererTable();
        LongSetLiberer(EnsembleSequencesAbsence);
      });
}
