/*
 * Keeps the process-wide report-card and statement print blocks, fills them with defaults, reads
 * them from user-information streams of several versions and converts an old statement block into
 * print setting 351. The blocks exist between the unit's initialiser and finaliser; outside that
 * time their pointers are null, and the resets do nothing and the readers return false. VersionLue
 * selects the layout in each reader, so it must be set before any of them runs. For a stream older
 * than 7.0, LireAnciensParametresReleve comes first, then MigrerParametresReleve spreads its block
 * over the print table, the e-mail text and the option record.
 */
#include "documents/print/ParametresImpressionBulletin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/Version.h"
#include "documents/print/ZelRepImpression.h"
#include "platform/Unites.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "ui/KoStream.h"

TypeParametresImpressionBulletin* ParametresImpressionBulletin = nullptr;
TypeTexteMail* TexteMailReleve = nullptr;
TypeAncienParametresReleve* AncienParametresImpressionReleve = nullptr;
// Unlike the three blocks above, this is the handle of an Xi table: it is released with XiLiberer,
// not delete.
uint8_t* OptionsReleve = nullptr;

namespace ParametresImpressionBulletin_detail {

// The last two parts of the limit are fixed at 0, so a limit of 7, 0 holds for a 6.5 stream and no
// longer for 7.0.0.0.
bool AvantVersionBulletin(uint32_t aMajeure, uint32_t aMineure) {
  return VersionInferieureA(VersionLue, aMajeure, aMineure, 0, 0, 4);
}

void EcrireEntierBloc(uint8_t* aBloc, int aOffset, int32_t aValeur) { EcrireEntierImpression(aBloc, aOffset, aValeur); }

void EcrireTexte255(uint8_t* aBloc, int aOffset, const std::string& aTexte) {
  EcrireTexteImpression(aBloc, aOffset, 255, aTexte);
}

// The e-mail text as a zero-terminated field of 1025 bytes.
void EcrireTexteMail(uint8_t* aChamp, const std::string& aTexte) {
  // The field is cleared first and at most 1024 bytes are copied, so the last byte stays zero: a
  // text of 2000 bytes is cut at 1024 and still terminated.
  std::memset(aChamp, 0, TailleTexteMail);
  std::memcpy(aChamp, aTexte.data(), std::min<size_t>(aTexte.size(), TailleTexteMail - 1));
}

void UniteInitialiserBulletin() {
  ParametresImpressionBulletin = new TypeParametresImpressionBulletin{};
  TexteMailReleve = new TypeTexteMail{};
  AncienParametresImpressionReleve = new TypeAncienParametresReleve{};
  CreerTableOptionsReleve();
}

void UniteFinaliserBulletin() {
  delete ParametresImpressionBulletin;
  delete TexteMailReleve;
  delete AncienParametresImpressionReleve;
  // The null tests of the readers and resets rely on these pointers being cleared after the
  // delete.
  ParametresImpressionBulletin = nullptr;
  TexteMailReleve = nullptr;
  AncienParametresImpressionReleve = nullptr;
  LibererTableOptionsReleve();
}

}  // namespace ParametresImpressionBulletin_detail

using namespace ParametresImpressionBulletin_detail;

// The establishment's details are taken at the time of the call, so they must be loaded
// beforehand. Empty parts keep their separator: without an e-mail address the text ends in " - ".
std::string TexteMailParDefaut(const char* aCleSalutation, const char* aCleEntete) {
  const TypeParametresBase& p = Parametres();
  return TraduireCle(aCleSalutation) + "\r\n\r\n" + TraduireCle(aCleEntete) + "\r\n" + p.NomInfosEtablissement.Texte() +
         " - " + p.AdresseEtablissement.Texte() + " - " + p.CPEtablissement.Texte() + " - " +
         p.VilleEtablissement.Texte() + " - " + p.EmailEtablissement.Texte();
}

void InitialiserParametresPrBul() {
  if (!ParametresImpressionBulletin) return;
  uint8_t* b = ParametresImpressionBulletin->data();
  // Four parameter sets are stored as parallel arrays, not one after the other: bytes with a step
  // of 1, integers of 4, texts of 256. Set 3 thus has its integer of the group at 72 in 84, and
  // the texts from 136 run in three groups of 1024 bytes up to 3208.
  for (int i = 0; i < 4; ++i) {
    b[0 + i] = 1;
    b[4 + i] = 0;
    for (int lOffset : {8, 24, 40, 56}) EcrireEntierBloc(b, lOffset + 4 * i, 0);
    EcrireEntierBloc(b, 72 + 4 * i, 20);
    EcrireEntierBloc(b, 88 + 4 * i, 12);
    EcrireEntierBloc(b, 104 + 4 * i, 6);
    EcrireEntierBloc(b, 120 + 4 * i, 6);
    EcrireTexte255(b, 136 + 256 * i, "");
    EcrireTexte255(b, 1160 + 256 * i, "");
    EcrireTexte255(b, 2184 + 256 * i, "Arial");
  }
  // Bytes 3211 to 3213 and 4245 to 4247 are not written by this reset and keep what the block
  // held.
  b[3208] = 1;
  b[3209] = 1;
  b[3210] = 0;
  b[3214] = b[3215] = b[3216] = 1;
  b[3217] = 0;
  b[3218] = 0;
  EcrireTexteMail(b + 3219, TexteMailParDefaut("EcnPrBulCherMonsieur", "EcnPrBulEnteteEmail"));
  b[4244] = 0;
}

bool LireParametresBulletin(TStream* aFlux) {
  if (!ParametresImpressionBulletin || !aFlux) return false;
  uint8_t* b = ParametresImpressionBulletin->data();
  // Cleared before the read so that bytes absent from an older format are zero and nothing of an
  // earlier stream survives.
  ParametresImpressionBulletin->fill(0);
  bool lResultat = true;
  if (AvantVersionBulletin(7, 0)) {
    // Before 7.0 the bytes come raw, without a length prefix, and in another arrangement, so they
    // are read aside and moved piece by piece.
    TypeParametresImpressionBulletin lLu{};
    aFlux->ReadBuffer(lLu.data(), TailleParametresBulletin);  // a short read raises
    std::memcpy(b, lLu.data(), 3211);
    b[3211] = b[3212] = 0;
    // A four-byte integer shrinks to a flag: 2 gives 1, any other value gives 0.
    b[3213] = LireEntierImpression(lLu.data(), 3212) == 2 ? 1 : 0;
    // From here the pieces move down, the four bytes by two places (3216 to 3214) and the text by
    // one (3220 to 3219).
    std::memcpy(b + 3214, lLu.data() + 3216, 4);
    b[3218] = 0;
    std::memcpy(b + 3219, lLu.data() + 3220, TailleTexteMail);
  } else if (AvantVersionBulletin(8, 0)) {
    // 3219 + 1025 = 4244: this format stops right after the e-mail text, and the four bytes beyond
    // keep their zeros.
    TKoStream::LireBloc(aFlux, b, 4244);
  } else {
    lResultat = TKoStream::LireBloc(aFlux, b, TailleParametresBulletin);
  }
  if (lResultat) {
    // A zero sum of the sixteen integers from 72 to 135 is taken as a block that was not filled
    // in, and the defaults replace all of it. Sixteen int32 values cannot overflow the 64-bit sum.
    int64_t lSomme = 0;
    for (int lOffset = 72; lOffset < 136; lOffset += 4) lSomme += LireEntierImpression(b, lOffset);
    if (lSomme == 0) InitialiserParametresPrBul();
  }
  return lResultat;
}

void InitialiserTexteMailReleve() {
  if (TexteMailReleve)
    EcrireTexteMail(TexteMailReleve->data(), TexteMailParDefaut("EcnPrRelCherMonsieur", "EcnPrRelEnteteEmail"));
}

bool LireTexteMailReleve(TStream* aFlux) {
  // Refuses before touching the stream, which stays in place for the next reader; older streams
  // have this text inside the statement block.
  if (AvantVersionBulletin(7, 0) || !TexteMailReleve) return false;
  return TKoStream::LireBloc(aFlux, TexteMailReleve->data(), TailleTexteMail);
}

void LibererTableOptionsReleve() {
  if (OptionsReleve) XiLiberer(OptionsReleve);
  OptionsReleve = nullptr;
}

void CreerTableOptionsReleve() {
  // Freeing first lets this be called again at any time to get back an empty table.
  LibererTableOptionsReleve();
  XiCreer(OptionsReleve, 0, TailleOptionsReleve, 0);
}

void InitialiserOptionsPrRel() {
  if (!OptionsReleve) return;
  std::memset(OptionsReleve, 1, TailleOptionsReleve);
  // Inserting into an empty table alone keeps repeated resets from adding a second record.
  if (XiNombre(OptionsReleve) == 0) XiInserer(OptionsReleve);
}

bool LireOptionsReleve(TStream* aFlux) {
  if (AvantVersionBulletin(7, 0) || !OptionsReleve) return false;
  bool lEntier = TKoStream::LireBloc(aFlux, OptionsReleve, TailleOptionsReleve);
  // Inserted even after a short block, so InitialiserOptionsPrRel called next finds a record and
  // adds none.
  XiInserer(OptionsReleve);
  return lEntier;
}

void InitialiserAncienParametresPrRel() {
  if (!AncienParametresImpressionReleve) return;
  uint8_t* b = AncienParametresImpressionReleve->data();
  for (int i = 0; i < 4; ++i) {
    b[0 + i] = 1;
    b[4 + i] = 0;
    for (int lOffset : {8, 24, 40, 56}) EcrireEntierBloc(b, lOffset + 4 * i, 10);
    EcrireEntierBloc(b, 72 + 4 * i, 6);
    EcrireTexte255(b, 88 + 256 * i, "");
    EcrireTexte255(b, 1112 + 256 * i, "");
    EcrireTexte255(b, 2136 + 256 * i, "Arial");
  }
  // The tail fits together without gaps: 7 bytes from 3160, 16 from 3167, 4 from 3183, then the
  // text from 3187 to the end at 4212.
  const uint8_t lSept[] = {1, 0, 1, 0, 0, 0, 0};
  std::memcpy(b + 3160, lSept, 7);
  std::memset(b + 3167, 1, 16);
  std::memset(b + 3183, 1, 4);
  EcrireTexteMail(b + 3187, TexteMailParDefaut("EcnPrRelCherMonsieur", "EcnPrRelEnteteEmail"));
}

bool LireAnciensParametresReleve(TStream* aFlux) {
  if (!AncienParametresImpressionReleve || !aFlux) return false;
  uint8_t* b = AncienParametresImpressionReleve->data();
  if (AvantVersionBulletin(6, 0)) {
    // Reading aside leaves the block as it was if the read raises. Bytes 3173 to 3176 have no
    // source in this format and keep their previous values.
    TypeAncienParametresReleve lLu{};
    aFlux->ReadBuffer(lLu.data(), TailleAncienParametresReleve);  // a short read raises
    std::memcpy(b, lLu.data(), 3173);
    std::memcpy(b + 3177, lLu.data() + 3175, 6);  // the pair read at 3173 is dropped
    std::memcpy(b + 3183, lLu.data() + 3181, 4);
    std::memcpy(b + 3187, lLu.data() + 3185, TailleTexteMail);
    return true;
  }
  if (AvantVersionBulletin(7, 0)) return TKoStream::LireBloc(aFlux, b, TailleAncienParametresReleve);
  return false;
}

void MigrerParametresReleve() {
  if (!TableParametresImpression || !AncienParametresImpressionReleve || !AvantVersionBulletin(7, 0)) return;
  // A setting 351 already in the table wins; the old block must not overwrite it.
  if (ChercherParametresImpression(NumeroImpressionReleve)) return;
  namespace C = ChampImpression;
  const uint8_t* a = AncienParametresImpressionReleve->data();
  // Of the four sets only the last is converted; the other three have no place in the single
  // record.
  const int lSet = 3;
  uint8_t* r = TableParametresImpression;
  // The handle is the record being composed and may still show another one, so it is cleared
  // before the fields are filled.
  std::memset(r, 0, TailleEnregistrementImpression);
  EcrireEntierImpression(r, C::Numero, NumeroImpressionReleve);
  r[C::NoirEtBlanc] = 0;
  EcrireTexteImpression(r, C::Police, C::CapacitePolice, LireTexteImpression(a, 2136 + 256 * lSet, 255));
  // A damaged block's values are held within int32 once converted.
  const auto lBorne = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // The old size becomes an index one lower: 9 gives 8.
  EcrireEntierImpression(r, C::IndexTaille, lBorne(int64_t{LireEntierImpression(a, 72 + 4 * lSet)} - 1));
  r[C::Portrait] = a[4 + lSet];
  // Millimetres to tenths.
  const auto lMarge = [&](int aPosition) { return lBorne(int64_t{10} * LireEntierImpression(a, aPosition + 4 * lSet)); };
  // The old block has one margin per side, so each is written for both portrait and landscape. A
  // left margin of 12 becomes 120 in the two fields.
  const int32_t lHaut = lMarge(24), lBas = lMarge(56), lGauche = lMarge(8), lDroite = lMarge(40);
  EcrireEntierImpression(r, C::MargeHautPortrait, lHaut);
  EcrireEntierImpression(r, C::MargeHautPaysage, lHaut);
  EcrireEntierImpression(r, C::MargeBasPortrait, lBas);
  EcrireEntierImpression(r, C::MargeBasPaysage, lBas);
  EcrireEntierImpression(r, C::MargeGauchePortrait, lGauche);
  EcrireEntierImpression(r, C::MargeGauchePaysage, lGauche);
  EcrireEntierImpression(r, C::MargeDroitePortrait, lDroite);
  EcrireEntierImpression(r, C::MargeDroitePaysage, lDroite);
  std::string lTitre = LireTexteImpression(a, 88 + 256 * lSet, 255),
              lPied = LireTexteImpression(a, 1112 + 256 * lSet, 255);
  r[C::TitreImprime] = lTitre.empty() ? 0 : 1;
  EcrireTexteImpression(r, C::Titre, C::CapaciteTexte, lTitre.substr(0, 50));
  r[C::PiedImprime] = lPied.empty() ? 0 : 1;
  EcrireTexteImpression(r, C::Pied, C::CapaciteTexte, lPied.substr(0, 50));
  r[C::TraitsLignes] = 0;
  r[C::Selection] = 1;
  r[C::Extraction] = 0;
  r[C::Tout] = 0;
  r[C::Date] = 0;
  uint8_t* z = r + C::ZoneEcran;
  z[0] = a[3162];
  z[1] = a[3161];
  z[2] = 0;
  z[3] = a[3184];
  z[4] = a[3165];
  z[5] = a[3163];
  z[6] = a[3164];
  z[7] = a[3160];
  // The option changes sense in the new record: 1 becomes 0 and 0 becomes 1.
  z[8] = static_cast<uint8_t>(1 - a[3166]);
  z[9] = a[3185];
  z[10] = a[3186];
  z[11] = 0;
  z[12] = 1;
  z[13] = a[3183];
  InsererParametresImpression();
  if (TexteMailReleve) std::memcpy(TexteMailReleve->data(), a + 3187, TailleTexteMail);
  if (OptionsReleve) {
    const bool lExiste = XiNombre(OptionsReleve) > 0;
    // With a record present but none current, the first is made current so that XiModifier has a
    // record to write to.
    if (lExiste && XiNumeroCourant(OptionsReleve) == 0) XiPremier(OptionsReleve, 0);
    std::memcpy(OptionsReleve, a + 3167, 16);
    // The old block has 16 of the 17 options; the last one takes its default of 1.
    OptionsReleve[16] = 1;
    if (lExiste)
      XiModifier(OptionsReleve);
    else
      XiInserer(OptionsReleve);
  }
}

void EnregistrerUniteParametresImpressionBulletin() {
  EnregistrerUnite("ParametresImpressionBulletin", &UniteInitialiserBulletin, &UniteFinaliserBulletin);
}
