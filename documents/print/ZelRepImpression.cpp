/*
 * Keeps the print settings in one process-wide table and moves them to and from a stream. Reading
 * rebuilds the table, then passes each whole record through the obsolete-number filter and, for
 * older streams, through a layout conversion. Searching, scanning and reading all work in the
 * table's single record buffer, so each of them replaces whatever a caller left there. VersionLue
 * must be set before a read, since it selects both the layout and the numbers to drop. The form
 * runner at the end is separate and shares only the message global with the forms it creates.
 */
#include "documents/print/ZelRepImpression.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Version.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "store/Comparai.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "ui/VclDialogue.h"

uint8_t* TableParametresImpression = nullptr;
std::string MessageImpressionImpossible;

namespace ZelRepImpression_detail {

bool AvantVersionStore(uint32_t aMajeure, uint32_t aMineure, uint32_t aRelease, uint32_t aBuild) {
  return VersionInferieureA(VersionLue, aMajeure, aMineure, aRelease, aBuild, 4);
}

// Built byte by byte, so the result doesn't depend on the machine's byte order. A short read
// returns false and leaves aValeur unchanged.
bool LireEntier(TStream* aFlux, int32_t& aValeur) {
  uint8_t o[4];
  if (aFlux->Read(o, 4) != 4) return false;
  aValeur = static_cast<int32_t>(uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24);
  return true;
}

bool EcrireEntier(TStream* aFlux, int32_t aValeur) {
  uint8_t o[4];
  EcrireEntierImpression(o, 0, aValeur);
  return aFlux->Write(o, 4) == 4;
}

// After a record that cannot be read whole: to the end the header announced.
bool Repositionner(TStream* aFlux, int64_t aFinEntete, int64_t aRestants, int32_t aTaille) {
  // aRestants is 64-bit, so the product can't overflow 32 bits. The caller passes the full count
  // with the header's end: 3 records of 2004 after an 8-byte header give 8 + 6012 = 6020.
  int64_t lCible = aFinEntete + aRestants * aTaille;
  // A target past the end means the block is truncated: the stream is left at its end and the
  // caller gets false.
  if (lCible > aFlux->Size()) {
    aFlux->Seek(0, soEnd);
    return false;
  }
  return aFlux->Seek(lCible, soBeginning) == lCible;
}

// Reads count and size; records that are read whole and not obsolete go to aAjouter.
bool LireBlocEnregistrements(TStream* aFlux, int32_t aTailleAttendue, int32_t aMoitie,
                             const std::function<void(const uint8_t*)>& aAjouter) {
  // The block is refused before any record is read unless its size is exactly the expected one.
  // aMoitie must satisfy 4 + 2 * aMoitie = aTailleAttendue, as in 4 + 2 * 500 = 1004.
  int32_t lNombre = 0, lTaille = 0;
  if (!LireEntier(aFlux, lNombre) || !LireEntier(aFlux, lTaille) || lTaille != aTailleAttendue || lNombre < 0)
    return false;
  const int64_t lFinEntete = aFlux->Position();
  // One image serves for all records, so a huge announced count costs no memory; the loop ends at
  // the first short read.
  std::vector<uint8_t> lImage(static_cast<size_t>(aTailleAttendue));
  for (int32_t i = 0; i < lNombre; ++i) {
    bool lEntier = aFlux->Read(lImage.data(), 4) == 4 && aFlux->Read(lImage.data() + 4, aMoitie) == aMoitie &&
                   aFlux->Read(lImage.data() + 4 + aMoitie, aMoitie) == aMoitie;
    // Records added before the damaged one stay in the table, even when the result is false.
    if (!lEntier) return Repositionner(aFlux, lFinEntete, lNombre, aTailleAttendue);
    if (!NumeroImpressionObsolete(static_cast<uint32_t>(LireEntierImpression(lImage.data(), 0))))
      aAjouter(lImage.data());
  }
  return true;
}

void UniteInitialiserStore() {
  // With the handle null, the release inside the creation does nothing.
  TableParametresImpression = nullptr;
  CreerTableParametresImpression();
}

void UniteFinaliserStore() {
  LibererTableParametresImpression();
  MessageImpressionImpossible.clear();
}

}  // namespace ZelRepImpression_detail

using namespace ZelRepImpression_detail;

int32_t LireEntierImpression(const uint8_t* aEnreg, int aOffset) {
  const uint8_t* o = aEnreg + aOffset;
  return static_cast<int32_t>(uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24);
}

void EcrireEntierImpression(uint8_t* aEnreg, int aOffset, int32_t aValeur) {
  uint32_t v = static_cast<uint32_t>(aValeur);
  for (int i = 0; i < 4; ++i) aEnreg[aOffset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The field is a length byte followed by the characters. The length is capped, so a damaged byte
// of 255 in a 250-character field yields 250 characters and doesn't run into the next field.
std::string LireTexteImpression(const uint8_t* aEnreg, int aOffset, int aCapacite) {
  int n = std::min<int>(aEnreg[aOffset], aCapacite);
  return std::string(reinterpret_cast<const char*>(aEnreg + aOffset + 1), static_cast<size_t>(n));
}

// Longer text is cut to aCapacite bytes. aCapacite must not exceed 255, because the length is
// stored in one byte.
void EcrireTexteImpression(uint8_t* aEnreg, int aOffset, int aCapacite, const std::string& aTexte) {
  size_t n = std::min(aTexte.size(), static_cast<size_t>(aCapacite));
  // Clears the length byte and the whole field, so no tail of a longer previous text remains in
  // the saved record.
  std::memset(aEnreg + aOffset, 0, static_cast<size_t>(aCapacite) + 1);
  aEnreg[aOffset] = static_cast<uint8_t>(n);
  std::memcpy(aEnreg + aOffset + 1, aTexte.data(), n);
}

void LibererTableParametresImpression() {
  if (TableParametresImpression) XiLiberer(TableParametresImpression);
  TableParametresImpression = nullptr;
}

void CreerTableParametresImpression() {
  LibererTableParametresImpression();
  XiCreer(TableParametresImpression, 0, TailleEnregistrementImpression, 1);
  XiDefinirIndex(TableParametresImpression, 1, 1, true);
  // The key is the 4-byte number at the start of the buffer, so the segment can only be defined
  // once the creation has set the handle.
  XiDefinirSegment(TableParametresImpression, 1, 1, TableParametresImpression, 4, ComparaisonCardinaux);
}

void ReinitialiserParametresImpression() { CreerTableParametresImpression(); }

// The key goes through the shared buffer, so unsaved edits there are lost. After a miss the buffer
// is a blank record carrying aNumero, ready to be filled and inserted.
bool ChercherParametresImpression(uint32_t aNumero) {
  if (!TableParametresImpression) return false;
  EcrireEntierImpression(TableParametresImpression, 0, static_cast<int32_t>(aNumero));
  XiChercher(TableParametresImpression, 1);
  if (StatutXi == XI_TROUVE) return true;
  // The search loaded another record (or none): the buffer holds the key again.
  std::memset(TableParametresImpression, 0, TailleEnregistrementImpression);
  EcrireEntierImpression(TableParametresImpression, 0, static_cast<int32_t>(aNumero));
  return false;
}

bool InsererParametresImpression() { return TableParametresImpression && XiInserer(TableParametresImpression); }
bool ModifierParametresImpression() { return TableParametresImpression && XiModifier(TableParametresImpression); }

bool NumeroImpressionObsolete(uint32_t aNumero) {
  if (AvantVersionStore(6, 0, 0, 0)) {
    static const uint32_t lAnciens[] = {132, 511, 521, 541, 621, 631, 1525};
    return std::find(std::begin(lAnciens), std::end(lAnciens), aNumero) != std::end(lAnciens);
  }
  if (AvantVersionStore(6, 0, 4, 11)) return aNumero == 581;
  return false;
}

bool LireParametresImpression(TStream* aFlux) {
  // Comes before the null check, so a failed read leaves no settings from the previous stream.
  CreerTableParametresImpression();
  if (!aFlux) return false;
  if (AvantVersionStore(8, 0, 0, 0)) {
    // Older layout: 1004-byte records with 50-character titles.
    return LireBlocEnregistrements(aFlux, TailleAncienEnregistrementImpression, 500, [](const uint8_t* aAncien) {
      uint8_t* n = TableParametresImpression;
      // The new title and footer fields are 200 characters longer and the screen area 500 bytes
      // longer; what the old record can't fill must be zero. The four copies cover it entirely:
      // 145 + 52 + 307 + 500 = 1004.
      std::memset(n, 0, TailleEnregistrementImpression);
      std::memcpy(n, aAncien, 145);               // number to the page title
      std::memcpy(n + 345, aAncien + 145, 52);    // footer flag and text
      std::memcpy(n + 597, aAncien + 197, 307);   // options
      std::memcpy(n + 1004, aAncien + 504, 500);  // the print screen's area
      XiInserer(n);
    });
  }
  return LireBlocEnregistrements(aFlux, TailleEnregistrementImpression, 1000, [](const uint8_t* aImage) {
    std::memcpy(TableParametresImpression, aImage, TailleEnregistrementImpression);
    XiInserer(TableParametresImpression);
  });
}

// Without a table, the header is still written with a count of 0, which the reader accepts as an
// empty block.
bool EcrireParametresImpression(TStream* aFlux) {
  if (!aFlux) return false;
  int32_t lNombre = TableParametresImpression ? static_cast<int32_t>(XiNombre(TableParametresImpression)) : 0;
  bool lOk = EcrireEntier(aFlux, lNombre) && EcrireEntier(aFlux, TailleEnregistrementImpression);
  if (!TableParametresImpression) return lOk;
  // The scan moves the current record, so the position is saved here and restored even when a
  // write fails.
  XiSauverPosition(TableParametresImpression);
  for (bool lEncore = XiPremier(TableParametresImpression, 0); lEncore && lOk;
       lEncore = XiSuivant(TableParametresImpression, 0)) {
    lOk = aFlux->Write(TableParametresImpression, 4) == 4 &&
          aFlux->Write(TableParametresImpression + 4, 1000) == 1000 &&
          aFlux->Write(TableParametresImpression + 1004, 1000) == 1000;
  }
  XiRestaurerPosition(TableParametresImpression);
  return lOk;
}

// The result is true on every path, so it doesn't tell whether a form was shown. With AIgnorer
// set, neither aFiche nor the message is touched.
bool LancerFicheImpression(bool AIgnorer, const TFabriqueFicheImpression& aFabrique, TForm*& aFiche) {
  if (AIgnorer) return true;
  // The message is how a form signals refusal during its creation, so one left from earlier would
  // block this form.
  MessageImpressionImpossible.clear();
  aFiche = aFabrique ? aFabrique() : nullptr;
  if (!MessageImpressionImpossible.empty()) {
    // A refused form is neither shown nor deleted here, and aFiche still points to it on return.
    MessageKal(true, MessageImpressionImpossible, TraduireCle("ZelRepImpressionImpressionImpossible"), gmkNormal,
               bmkFermer);
  } else if (aFiche) {
    aFiche->ShowModal();
    delete aFiche;
    aFiche = nullptr;
  }
  MessageImpressionImpossible.clear();
  return true;
}

void EnregistrerUniteZelRepImpression() {
  EnregistrerUnite("ZelRepImpression", &UniteInitialiserStore, &UniteFinaliserStore);
}
