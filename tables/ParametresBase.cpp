/*
 * Stores the parameters of the four base slots and of the process, and answers calendar and
 * hour-grid questions from them. Queries reach the per-base values through Parametres(), which
 * reads BaseCourante at each call, so changing that index redirects them all. Labels are parsed by
 * DecomposerLibelleHeure and turned into a time by HeureDeLibelle; the reverse lookups read the
 * grid vectors through a bounds-checked helper. Holidays count only once another unit has set
 * ProcedureEstJourFerie.
 */
#include "tables/ParametresBase.h"

#include <cmath>
#include <cstring>

#include "core/Times.h"
#include "platform/Exceptions.h"

int32_t BaseCourante = 0;

// An index such as -1 or 4 falls back to slot 0, so the arrays are not read out of range.
int32_t SlotBaseCourant() { return (BaseCourante >= 0 && BaseCourante < NombreSlotsBase) ? BaseCourante : 0; }

std::array<TypeParametresBase, NombreSlotsBase> ParametresBase;

// The reference stays on the slot chosen at the call; it does not follow a later change of
// BaseCourante.
TypeParametresBase& Parametres() { return ParametresBase[static_cast<size_t>(SlotBaseCourant())]; }

int32_t PremierJourDeLaSemaine = 2;
uint8_t GeleParametreGrille = 0;
uint8_t NomFichierDos = 0;
uint8_t OptionCompressionFichierDeNotes = 1;
uint8_t AfficherMoyenneGenerale = 1;
uint8_t ImpMoyenneGenerale = 1;
uint8_t DJBruteBulletin = 0;
uint8_t ReglementAbsenceAuto = 0;
uint8_t ActiviteFiliere = 0;
uint8_t BrevetMoyenne = 0;
uint8_t BrevetApp = 0;
uint8_t ArrondiGeneralBrevet = 1;
uint8_t GenreCorvixParDefaut = 2;
int32_t EcartCorvixHaut = 2;
int32_t EcartCorvixBas = 2;
int32_t DureeRetardDefaut = 5;
uint8_t GenreNotationParDefaut = 1;
// Filled by a lambda because an initializer of {1} would set only the first element.
std::array<uint8_t, 19> ParamImpBulletin = [] {
  std::array<uint8_t, 19> a{};
  a.fill(1);
  return a;
}();
std::array<uint8_t, 9> ParamServiceParDefaut{};
std::array<uint8_t, 6> ParametreReleve{};
uint8_t AfficherResultatRegroupement = 0;
uint8_t ActiviteEntreprise = 1;
uint8_t ActiviteENT = 0;
std::array<uint8_t, 344> ParamImportAutoKal{};
int16_t AlerteImportAutoKal = 0;
uint8_t ModeAcces = 1;
uint8_t ModeSMS = 2;
std::array<uint8_t, 24> PreferencesVueAbsences{};
std::array<TDateTime, NombreSlotsBase> DebutPremiereSemaine{};
std::array<uint16_t, NombreSlotsBase> NumerosBase{};
TDateTime DebutSemaineCourante = 0, FinSemaineCourante = 0;
TDateTime DebutSemaineCouranteDemarrage = 0, FinSemaineCouranteDemarrage = 0;

std::array<TypeBlocCompteurs, NombreSlotsBase> CompteursArticles{};
std::array<TypeBlocCompteurs, NombreSlotsBase> SeuilsArticles{};
std::array<TypeBlocCompteurs, NombreSlotsBase> NombresArticles{};

bool (*ProcedureEstJourFerie)(TDateTime aDate) = nullptr;

bool EstJourFerie(TDateTime aDate) { return ProcedureEstJourFerie && ProcedureEstJourFerie(aDate); }

void TypeEntreeGrilleHoraire::Ecrire(uint8_t* aImage) const
{
  // Clearing first gives the bytes that no field covers, such as 18 to 23, a fixed value of 0.
  std::memset(aImage, 0, TailleImage);
  Libelle.Ecrire(aImage);
  std::memcpy(aImage + 8, &Heure, 8);
  aImage[16] = VisibleEcran;
  aImage[17] = VisibleImpression;
}

void TypeEntreeGrilleHoraire::Lire(const uint8_t* aImage)
{
  Libelle.Lire(aImage);
  std::memcpy(&Heure, aImage + 8, 8);
  VisibleEcran = aImage[16];
  VisibleImpression = aImage[17];
}

// DayOfWeek counts from 1 for Sunday, so Sunday gives (1 + 5) % 7 = 6 and Monday (2 + 5) % 7 = 0.
int32_t IndexJourDeDate(TDateTime aDate) { return (DayOfWeek(aDate) + 5) % 7; }

bool EstJourOuvre(bool aAvecFeries, TDateTime aDate)
{
  const TypeParametresBase& p = Parametres();
  const double lJour = std::floor(aDate);
  const double lPremier = std::floor(p.PremiereDate);
  // The year spans 364 days, 52 whole weeks: offset 363 is the last one accepted. Both sides are
  // floored so a time of day cannot shift the limit.
  if (lJour < lPremier || lJour > lPremier + 363) return false;
  if (p.JoursOuvres[static_cast<size_t>(IndexJourDeDate(aDate))] == 0) return false;
  return !aAvecFeries || !EstJourFerie(aDate);
}

int32_t NombreJoursOuvres()
{
  int32_t n = 0;
  // Sums the flags, so the result is a number of days only while each flag is 0 or 1.
  for (uint8_t o : Parametres().JoursOuvres) n += o;
  return n;
}

std::string FormaterHeure(TDateTime aHeure)
{
  int h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(aHeure, h, m, s, ms);
  char lTexte[16];
  std::snprintf(lTexte, sizeof lTexte, "%02dh%02d", h % 100, m);
  return lTexte;
}

namespace ParametresBase_detail {
std::string Rogner(const std::string& aTexte)
{
  size_t d = aTexte.find_first_not_of(" \t");
  if (d == std::string::npos) return {};
  size_t f = aTexte.find_last_not_of(" \t");
  return aTexte.substr(d, f - d + 1);
}

// Signed decimal; the empty text counts as 0.
bool Entier(const std::string& aTexte, int32_t& aValeur)
{
  const std::string t = Rogner(aTexte);
  aValeur = 0;
  if (t.empty()) return true;
  size_t i = 0;
  bool lNegatif = false;
  if (t[0] == '-' || t[0] == '+') {
    lNegatif = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
    // Tested at each digit, so a long text is refused before v can overflow; 100000 passes, 100001
    // does not.
    if (v > 100000) return false;
  }
  aValeur = static_cast<int32_t>(lNegatif ? -v : v);
  return true;
}

const TypeEntreeGrilleHoraire* Entree(const std::vector<TypeEntreeGrilleHoraire>& aTableau, int32_t aIndex)
{
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= aTableau.size()) return nullptr;
  return &aTableau[static_cast<size_t>(aIndex)];
}
}  // namespace ParametresBase_detail

void DecomposerLibelleHeure(const std::string& aLibelle, int32_t& aHeures, int32_t& aMinutes)
{
  // Only the first five characters count: "08h30xx" reads as "08h30". Without an 'h' the whole
  // text is the hours.
  const std::string l = aLibelle.substr(0, 5);
  std::string lHeures = l, lMinutes = "0";
  const size_t lPos = l.find('h');
  if (lPos != std::string::npos) {
    lHeures = l.substr(0, lPos);
    lMinutes = l.substr(lPos + 1);
    if (lMinutes.empty()) lMinutes = "0";
  }
  // One bad part clears both, so "8hxx" gives 0 and 0, which the caller cannot tell from midnight.
  if (!ParametresBase_detail::Entier(lHeures, aHeures) || !ParametresBase_detail::Entier(lMinutes, aMinutes)) {
    aHeures = 0;
    aMinutes = 0;
  }
}

TDateTime HeureDeLibelle(const std::string& aLibelle)
{
  if (aLibelle.empty()) return 0;
  int32_t h = 0, m = 0;
  DecomposerLibelleHeure(aLibelle, h, m);
  // Entier accepts a sign, so "-1h30" parses and has to be turned away here.
  if (h < 0 || m < 0) return 0;
  try {
    return TCustomTime::EncoderHeure(h, m);
  } catch (const Exception&) {
    return 0;
  }
}

std::string LibelleHeure(int32_t aNumero)
{
  const TypeParametresBase& p = Parametres();
  // The number just past the last place means the end of the day: with 20 places, 20 reads the end
  // label at index 19.
  const TypeEntreeGrilleHoraire* e = aNumero == p.PlacesParJour
                                         ? ParametresBase_detail::Entree(p.LibellesHeuresFin, p.PlacesParJour - 1)
                                         : ParametresBase_detail::Entree(p.LibellesHeuresDebut, aNumero);
  return e ? e->Libelle.Texte() : std::string();
}

std::string LibelleHeureDePlace(int32_t aPlace)
{
  const TypeParametresBase& p = Parametres();
  if (p.PlacesParJour <= 0) return {};
  // The second modulo brings negative places into range: with 20 places, -1 gives 19. A remainder
  // of 0 is shown as the end of a day, not its start.
  const int32_t r = ((aPlace % p.PlacesParJour) + p.PlacesParJour) % p.PlacesParJour;
  const TypeEntreeGrilleHoraire* e = r == 0 ? ParametresBase_detail::Entree(p.LibellesHeuresFin, p.PlacesParJour - 1)
                                            : ParametresBase_detail::Entree(p.LibellesHeuresDebut, r);
  return e ? e->Libelle.Texte() : std::string();
}

int32_t PlaceDeHeure(TDateTime aHeure)
{
  const TypeParametresBase& p = Parametres();
  // Whole seconds of the time of day, as the long time format shows it.
  double lJour = aHeure - std::floor(aHeure);
  // Rounding to milliseconds before cutting to seconds keeps a time stored slightly under a whole
  // second from losing that second.
  int64_t lMs = std::llround(lJour * 86400000.0);
  const TDateTime t = static_cast<double>(lMs / 1000) / 86400.0;
  for (int32_t i = 0; i <= p.PlacesParJour; ++i) {
    const TypeEntreeGrilleHoraire* e = ParametresBase_detail::Entree(p.LibellesHeuresDebut, i);
    if (!e) break;
    // Finds the first start not earlier than the time, so entries must be in ascending order. The
    // margin of 2e-5 day is about 1.7 seconds: 08:00:01 still matches an 08:00 start, 08:00:02
    // moves to the next place.
    if (e->Heure + 2e-5 >= t) return i;
  }
  return p.PlacesParJour;
}

void NormaliserLibelleHeure(std::string& aLibelle, std::string& aCopie)
{
  // Padding comes first so that the separator lands at index 2: "8:30" becomes "08:30", then
  // "08h30". Texts of other lengths pass unchanged.
  if (aLibelle.size() == 4) aLibelle = "0" + aLibelle;
  if (aLibelle.size() == 5 && aLibelle[2] != 'h') aLibelle[2] = 'h';
  aCopie = aLibelle;
}
