/*
 * Holds the colour ramps and builds the clock and duration texts. The ramps come from three
 * parallel arrays: the shades are copied in during static initialisation, while the names stay
 * empty until InitialiserJeuxCouleurs looks them up and are cleared again by
 * FinaliserJeuxCouleurs. The clock text depends on the current base's places per hour, read at
 * each call; the duration text depends on its arguments alone.
 */
#include "tables/references/TextesHoraires.h"

#include "store/Traduction.h"
#include "tables/ParametresBase.h"

namespace TextesHoraires_detail {
// Index i means the same set here, in NomsParDefaut and in Couleurs, so a set is added or moved in
// all three. A list left too short would still compile and end in null pointers.
constexpr const char* Cles[NombreJeuxCouleurs] = {
    "KOConstantesCouleurGris",     "KOConstantesCouleurArdoise",   "KOConstantesCouleurTomette",
    "KOConstantesCouleurOlive",    "KOConstantesCouleurCaramel",   "KOConstantesCouleurIris",
    "KOConstantesCouleurMenthe",   "KOConstantesCouleurGivre",     "KOConstantesCouleurViolette",
    "KOConstantesCouleurChocolat", "KOConstantesCouleurNoisette",  "KOConstantesCouleurAmande",
    "KOConstantesCouleurBonbon",   "KOConstantesCouleurMauve",     "KOConstantesCouleurBleuet",
    "KOConstantesCouleurMandarine", "KOConstantesCouleurPrairie",  "KOConstantesCouleurFraise",
    "KOConstantesCouleurChamois"};

constexpr const char* NomsParDefaut[NombreJeuxCouleurs] = {
    "Souris", "Ardoise", "Tomette", "Olive",  "Caramel", "Iris",     "Menthe",  "Givr\xE9",  "Violette", "Chocolat",
    "Noisette", "Amande", "Bonbon", "Mauve", "Bleuet", "Mandarine", "Prairie", "Fraise", "Chamois"};

// Blue is the high byte: 0x1D2773, the darkest shade of set 2, is blue 1D, green 27, red 73.
constexpr std::array<std::array<uint32_t, 7>, NombreJeuxCouleurs> Couleurs = {{
    {0xF2F2F2, 0xD9D9D9, 0xCCCCCC, 0xB3B3B3, 0x999999, 0x737373, 0x4D4D4D},
    {0xFFF0F1, 0xE5CFD1, 0xD6C3C5, 0xBBABAD, 0xA49395, 0x826B6D, 0x604F51},
    {0xF2F4FF, 0xCED3F2, 0xB8BDE5, 0x8D96D9, 0x606BBF, 0x364199, 0x1D2773},
    {0xE5FFFE, 0xC2F2F1, 0x8DD9D6, 0x66CCC9, 0x3EB3AF, 0x1C8C89, 0x0A6663},
    {0xF2F9FF, 0xCCE7FF, 0x8CC6FF, 0x66B2FF, 0x3D97F2, 0x1369BF, 0x004C99},
    {0xFFF4F2, 0xFADDD9, 0xF2BDB6, 0xF29D91, 0xCC7B70, 0xB35447, 0x8C362A},
    {0xF5FFF2, 0xD5F2CE, 0xC1E5B8, 0xA5D998, 0x7ABF69, 0x50993D, 0x327322},
    {0xFFFCF2, 0xF2EACE, 0xE5DAAC, 0xD9C782, 0xBFAA56, 0x99842E, 0x736017},
    {0xFFF2FA, 0xF9D8EC, 0xE5B8D4, 0xE5A1CB, 0xCC70A9, 0xA64280, 0x80265D},
    {0xF2F8FF, 0xCEDFF2, 0xA1BDE5, 0x7FA4D7, 0x5682BF, 0x2E5B99, 0x173D73},
    {0xE5F7FF, 0xC3DBE5, 0x8FBACC, 0x71AEC8, 0x4B8AA6, 0x1C617E, 0x014664},
    {0xF2FFFB, 0xCFE5DF, 0xAAD1C6, 0x8CCCB8, 0x63A692, 0x367D68, 0x11644B},
    {0xF9F2FF, 0xE0CEF2, 0xD7B2FB, 0xC893FB, 0xAB63F1, 0x852CDE, 0x6600CC},
    {0xFFF2FF, 0xEFCDEF, 0xDFA1DE, 0xD683D5, 0xBF60BE, 0xA41FA1, 0x870285},
    {0xFFF6F2, 0xFCD5C6, 0xFCB89E, 0xFEA380, 0xFB7743, 0xFC4B05, 0x993B00},
    {0xEDF5FF, 0xC8DEFC, 0xA1C7FB, 0x80B6FE, 0x4392FD, 0x0266EE, 0x0044CC},
    {0xE5FFE5, 0xC8EFC8, 0x8CD88C, 0x6DD06D, 0x36A836, 0x177317, 0x015901},
    {0xF2F2FF, 0xDADAF2, 0xAAAAF2, 0x9999FA, 0x5555E7, 0x2525CC, 0x080899},
    {0xEEFBFA, 0xD7EEED, 0xB2D7D6, 0x99CAC8, 0x7CB5B3, 0x619896, 0x517E7C},
}};

constexpr const char* SeparateurHeure = "h";
constexpr const char* SuffixeMinutes = "mn";

std::string DeuxChiffres(uint32_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace TextesHoraires_detail

std::array<TJeuxCouleurs, NombreJeuxCouleurs> JeuxCouleurs = [] {
  std::array<TJeuxCouleurs, NombreJeuxCouleurs> r;
  for (int i = 0; i < NombreJeuxCouleurs; ++i) r[i].Couleurs = TextesHoraires_detail::Couleurs[i];
  return r;
}();

const char* CleJeuCouleurs(int aIndex)
{
  return (aIndex >= 0 && aIndex < NombreJeuxCouleurs) ? TextesHoraires_detail::Cles[aIndex] : "";
}

void InitialiserJeuxCouleurs()
{
  for (int i = 0; i < NombreJeuxCouleurs; ++i) JeuxCouleurs[i].Nom =
        TraduireCleParDefaut(TextesHoraires_detail::Cles[i], TextesHoraires_detail::NomsParDefaut[i]);
}

void FinaliserJeuxCouleurs()
{
  for (TJeuxCouleurs& j : JeuxCouleurs) j.Nom.clear();
}

// Halves an even count, so 12 places give mode 6. An odd count gives 0, which has no minutes
// table.
int32_t ModePlacesParHeure()
{
  const int32_t n = Parametres().PlacesParHeure;
  return n % 2 == 0 ? n / 2 : 0;
}

void TexteHeureDePlace(uint32_t aPlace, std::string& aTexte)
{
  using namespace TextesHoraires_detail;
  // Cleared first because the default case returns without writing, and the caller's old text must
  // not survive.
  aTexte.clear();
  static const uint8_t Minutes6[] = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55};
  // Slots of 7.5 minutes, with the half minute dropped: 7.5 shows as 7 and 22.5 as 22.
  static const uint8_t Minutes4[] = {0, 7, 15, 22, 30, 37, 45, 52};
  static const uint8_t Minutes2[] = {0, 15, 30, 45};
  static const uint8_t Minutes1[] = {0, 30};
  const uint8_t* lMinutes = nullptr;
  uint32_t n = 0;
  switch (ModePlacesParHeure()) {
    case 6: lMinutes = Minutes6, n = 12; break;
    case 4: lMinutes = Minutes4, n = 8; break;
    case 2: lMinutes = Minutes2, n = 4; break;
    case 1: lMinutes = Minutes1, n = 2; break;
    default: return;
  }
  // With 12 slots an hour, place 102 is hour 102 / 12 = 8 and slot 102 % 12 = 6, hence 30 minutes.
  // Hours do not wrap at 24.
  aTexte = std::to_string(aPlace / n) + SeparateurHeure + DeuxChiffres(lMinutes[aPlace % n]);
  // The separator is at index 1 only when the hour has one digit; the blank keeps such texts as
  // wide as the two-digit ones.
  if (aTexte.size() > 1 && aTexte[1] == SeparateurHeure[0]) aTexte.insert(0, " ");
}

void TexteDuree(uint32_t aMinutes, const std::string& aPrefixe, bool aSuffixe, std::string& aTexte)
{
  using namespace TextesHoraires_detail;
  const uint32_t lHeures = aMinutes / 60;
  // 125 minutes give 2 and 05, so "2h05". From 600 minutes on the hour fills two digits and the
  // prefix is dropped. Hours are not wrapped into days: 1500 minutes give "25h00".
  aTexte = (lHeures > 9 ? "" : aPrefixe) + std::to_string(lHeures) + SeparateurHeure + DeuxChiffres(aMinutes % 60);
  if (aSuffixe) aTexte += SuffixeMinutes;
}
