/*
 * Turns a selected period into a date range and decides whether a period record passes the current
 * filter. The selection lives in globals: ModeNotation, CodePeriode and GenreFiltrePeriode say
 * what is chosen, and CalculerFiltrePeriode converts them, with the dates in the base's
 * parameters, into a range such as FiltrePeriode. The tests then read that computed filter, so it
 * must be computed again after the selection changes. Lookups move the periods table and restore
 * its position before returning. Filters that depend on an assessment go through the hooks in
 * ProceduresPeriodes and pass nothing while these are null.
 */
#include "tables/enseignement/Periodes.h"

#include <cstring>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/NumerosEnseignement.h"

uint8_t ModeNotation = 1;
uint32_t CodePeriode = 1;
uint8_t GenreFiltrePeriode = 2;
TypePlagePeriode FiltrePeriode;
TypeProceduresPeriodes ProceduresPeriodes;

namespace Periodes_detail {
namespace DP = DispositionPeriode;

TypeDescriptionTable Description() {
  using G = GenreChampImage;
  return {"TablePeriode",
          NumeroTable::Periode,
          0,
          DP::Taille,
          28,
          {{G::Texte, DP::Nom, 4, 20}, {G::Copie, DP::Genre, 25, 3}},
          // 2 and 3 by name; 4 kind then number.
          {{false, {{DP::Nom, 21, &ComparaisonString}}},
           {false, {{DP::Genre, 1, &ComparaisonCaracteres}, {DP::Nom, 21, &ComparaisonString}}},
           {false, {{DP::Genre, 2, &ComparaisonCaracteres}}}}};
}

// Index 4 searched for (kind, number): the record number when a period of that kind is found.
uint32_t ChercherCle(uint8_t aGenre, uint8_t aNumero) {
  // The search key is written over the table's record buffer, so callers must read what they need
  // from the current period before calling.
  uint8_t* e = UnitePeriode.Enregistrement();
  if (!e) return 0;
  UnitePeriode.EmpilerPosition();
  std::memset(e, 0, DP::Taille);
  e[DP::Genre] = aGenre;
  e[DP::Numero] = aNumero;
  XiChercher(e, 4);
  // Both the status and the kind are checked before the record number is taken; 0 means no match.
  const uint32_t r = (StatutXi == XI_TROUVE && e[DP::Genre] == aGenre) ? XiNumeroCourant(e) : 0;
  UnitePeriode.DepilerPosition();
  return r;
}

// The list is indexed by ModeNotation. For trimesters and semesters an entry is the period number
// plus 2, so 2 selects number 0, the first one.
void ChoixParDefaut() { Parametres().ChoixParNotation = {0, 2, 2, 1, 0}; }
}  // namespace Periodes_detail

TUniteTable UnitePeriode(Periodes_detail::Description());

bool PourChaquePeriode(TypeRappelTable aRappel, void* aDonnees) {
  return UnitePeriode.PourChaque(0, aRappel, aDonnees);
}

// Without a periods table, or for period 0, the range is the whole year with filter kind 1.
// Otherwise the kind is 4 for a record marked as whole year and 2 for the rest; a key kind outside
// 1 to 3 then leaves both dates at 0.
void PlageDePeriode(uint32_t aPeriode, TypePlagePeriode& aPlage) {
  namespace DP = DispositionPeriode;
  const TypeParametresBase& p = Parametres();
  const TDateTime P = p.PremiereDate;
  aPlage = {};
  if (!UnitePeriode.Existe() || aPeriode == 0) {
    aPlage.GenreFiltre = 1;
    aPlage.Debut = P;
    aPlage.Fin = P + 364;
    return;
  }
  UnitePeriode.EmpilerPosition();
  if (!UnitePeriode.AllerA(aPeriode)) UnitePeriode.ViderEnregistrement();
  const uint8_t* e = UnitePeriode.Enregistrement();
  aPlage.GenreFiltre = e[DP::AnneeEntiere] ? 4 : 2;
  aPlage.Periode = aPeriode;
  aPlage.GenreCle = e[DP::Genre];
  aPlage.NumeroCle = e[DP::Numero];
  // Entries 0 to 2 bound the trimesters and entries 3 and 4 the semesters. A period ends one day
  // before the next begins, except the last, whose end is the entry itself.
  const auto& T = p.TableauDate;
  if (aPlage.GenreFiltre == 4) {
    aPlage.Debut = P;
    aPlage.Fin = P + 364;
  } else if (aPlage.GenreCle == 1) {
    switch (aPlage.NumeroCle) {
      case 0:
        aPlage.Debut = P, aPlage.Fin = T[0] - 1;
        break;
      case 1:
        aPlage.Debut = T[0], aPlage.Fin = T[1] - 1;
        break;
      default:
        aPlage.Debut = T[1], aPlage.Fin = T[2];
        break;
    }
  } else if (aPlage.GenreCle == 2) {
    if (aPlage.NumeroCle == 0)
      aPlage.Debut = P, aPlage.Fin = T[3] - 1;
    else
      aPlage.Debut = T[3], aPlage.Fin = T[4];
  } else if (aPlage.GenreCle == 3) {
    aPlage.Debut = P;
    aPlage.Fin = P + 364;
  }
  UnitePeriode.DepilerPosition();
}

void DefinirFiltrePeriode(uint8_t aGenre, uint32_t aPeriode, TypePlagePeriode& aPlage, TDateTime aDebut,
                          TDateTime aFin) {
  const TDateTime P = Parametres().PremiereDate;
  aPlage.GenreFiltre = aGenre;
  switch (aGenre) {
    case 0:
    case 1:
      aPlage.Debut = P, aPlage.Fin = P + 364, aPlage.Periode = 0;
      break;
    case 2:
    case 4:
      // This overwrites the kind set above with the one found from the record: asking for 2 on a
      // whole-year period gives 4, and period 0 gives 1.
      PlageDePeriode(aPeriode, aPlage);
      break;
    case 3:
      aPlage.Debut = aDebut, aPlage.Fin = aFin, aPlage.Periode = 0;
      break;
    default:
      break;
  }
}

void CalculerFiltrePeriode(TypePlagePeriode& aPlage) {
  DefinirFiltrePeriode(GenreFiltrePeriode, CodePeriode, aPlage, Parametres().DateNotationDebut,
                       Parametres().DateNotationFin);
}

// Kinds 0, 3 and 4 do not look at the period record at all; kinds 1 and 2 need one loaded.
bool PeriodeDansFiltre(uint8_t aStrict) {
  namespace DP = DispositionPeriode;
  const uint8_t* e = UnitePeriode.Enregistrement();
  const TypePlagePeriode& f = FiltrePeriode;
  switch (f.GenreFiltre) {
    case 0:
      return true;
    case 1:
      return e && e[DP::Genre] != 0;
    case 2: {
      if (!e) return false;
      const uint8_t lGenre = e[DP::Genre], lNumero = e[DP::Numero];
      if (lGenre == f.GenreCle) {
        if (lGenre == 1 || lGenre == 2) return lNumero == f.NumeroCle;
        return lGenre == 3 && f.Periode == 6;
      }
      if (aStrict != 0) return false;
      const auto& c = Parametres().ChoixParNotation;
      // A period of the other kind is compared with the choice kept for the current mode: an entry
      // of 3 lets number 1 pass. The size test keeps ModeNotation within the list.
      if (lGenre == 1 || lGenre == 2)
        return ModeNotation < c.size() && static_cast<int32_t>(static_cast<uint8_t>(c[ModeNotation])) - 2 == lNumero;
      return lGenre == 3 && CodePeriode == 6;
    }
    case 3: {
      TDateTime d = 0;
      return ProceduresPeriodes.DateDevoirCourant && ProceduresPeriodes.DateDevoirCourant(d) && d >= f.Debut &&
             d <= f.Fin;
    }
    case 4:
      return ProceduresPeriodes.RelationDevoirCouranteNomme &&
             ProceduresPeriodes.RelationDevoirCouranteNomme(f.Periode);
    default:
      return false;
  }
}

bool PeriodeCorrespond(uint32_t aPeriode, uint8_t aStrict) {
  if (aPeriode == 0 || !UnitePeriode.Existe()) return false;
  UnitePeriode.EmpilerPosition();
  const bool r = UnitePeriode.AllerA(aPeriode) && PeriodeDansFiltre(aStrict);
  UnitePeriode.DepilerPosition();
  return r;
}

void PeriodeDeDate(uint8_t aGenre, TDateTime aDate, uint8_t& aGenreCle, uint8_t& aNumeroCle) {
  const TypeParametresBase& p = Parametres();
  const auto& T = p.TableauDate;
  aNumeroCle = 0;
  if (aDate < p.PremiereDate || aDate >= p.PremiereDate + 364) {
    aGenreCle = 0;
    return;
  }
  aGenreCle = aGenre;
  if (aGenre == 1)
    aNumeroCle = aDate <= T[0] ? 0 : aDate <= T[1] ? 1 : 2;
  else if (aGenre == 2)
    aNumeroCle = aDate <= T[3] ? 0 : 1;
}

// aPeriode is both the starting period and the result, and is left unchanged when nothing is
// found. The date is tried first; a date of 0 or outside the year falls back on the starting
// period's place in the year.
bool ChercherPeriodeDeDate(uint32_t& aPeriode, uint8_t aGenre, TDateTime aDate) {
  namespace DP = DispositionPeriode;
  if (!UnitePeriode.Existe()) return false;
  UnitePeriode.EmpilerPosition();
  if (!UnitePeriode.AllerA(aPeriode)) UnitePeriode.ViderEnregistrement();
  // Read before any key search, which overwrites this buffer.
  const uint8_t lGenreL = UnitePeriode.Octet(DP::Genre), lNumeroL = UnitePeriode.Octet(DP::Numero);
  uint32_t n = 0;
  if (aDate > 0) {
    uint8_t g, k;
    PeriodeDeDate(aGenre, aDate, g, k);
    if (g == aGenre) n = Periodes_detail::ChercherCle(g, k);
  }
  if (n == 0) {
    // Carries the place over between kinds: the third trimester (number 2) gives the second
    // semester (1), and the second semester gives the third trimester. Other cases give number 0.
    uint8_t k = 0;
    if (lGenreL == 1)
      k = (aGenre == 2 && lNumeroL > 1) ? 1 : 0;
    else if (lGenreL == 2)
      k = (aGenre == 1 && lNumeroL == 1) ? 2 : 0;
    n = Periodes_detail::ChercherCle(aGenre, k);
  }
  UnitePeriode.DepilerPosition();
  if (n != 0) aPeriode = n;
  return n != 0;
}

void InitialiserChoixParNotation(const TypeLongSet& aCodes) {
  auto& c = Parametres().ChoixParNotation;
  Periodes_detail::ChoixParDefaut();
  // Runs from last to first so that the first code sets the final mode and period, while later
  // codes only leave their choice for their own mode. With {2, 5}, 5 stores 3 for semesters, then
  // 2 stores 3 for trimesters and selects period 2. An empty set resets the choices but keeps the
  // mode and period.
  for (int32_t i = aCodes.Nombre - 1; i >= 0; --i) {
    const uint32_t lCode = aCodes.Elements[i];
    GenreFiltrePeriode = 2;
    // Any code outside 2 to 6, 1 included, selects the first trimester and erases the choices
    // stored so far by the codes after it.
    if (lCode < 2 || lCode > 6) {
      ModeNotation = 1;
      CodePeriode = 1;
      Periodes_detail::ChoixParDefaut();
      continue;
    }
    CodePeriode = lCode;
    if (lCode <= 3) {
      ModeNotation = 1;
      c[1] = static_cast<int32_t>(lCode + 1);
    } else if (lCode <= 5) {
      ModeNotation = 2;
      c[2] = static_cast<int32_t>(lCode - 2);
    } else {
      ModeNotation = 3;
      c[3] = 1;
    }
  }
  CalculerFiltrePeriode(FiltrePeriode);
}

void InitialiserChoixParNotationDemarrage() {
  TypeLongSet l;
  LongSetAjouter(1, l);
  InitialiserChoixParNotation(l);
  LongSetLiberer(l);
}

// Codes 1, 2 and 3 give 2, 3 and 1, and 4, 5 and 6 repeat that; 0 gives 1, and a code above 6
// gives 0.
uint8_t RangDatePeriode(uint32_t aCode) { return aCode > 6 ? 0 : static_cast<uint8_t>(aCode % 3 + 1); }
