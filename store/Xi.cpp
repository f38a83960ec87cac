/*
 * Stores fixed-size records in pages and keeps, per index, an ordered list of record numbers
 * rather than copies of the keys. Callers work through one record buffer: its bytes serve as the
 * search key, as the source of an insert or modify, and as the place where a loaded record is
 * copied. Positioning turns an index position into a record number, then Charger copies that
 * record and sets StatutXi by comparing the old buffer with it. Indexes and segments have to be
 * defined before records go in, because entries already present are not sorted again.
 */
#include "store/Xi.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "store/ArbreXi.h"
#include "store/Memoire.h"
#include "store/Stockage.h"

thread_local int32_t StatutXi = 0;
thread_local uint32_t IndexErreurXi = 0;
thread_local TypeEnteteXi* TableCouranteXi = nullptr;

namespace Xi_detail {

// A null Fonction marks a segment not yet defined, which key comparison skips. Decalage counts
// from the start of the record, so it applies equally to the buffer and to a record in a page.
struct TypeSegmentCleXi
{
  TypeFonctionComparaison Fonction = nullptr;
  uint32_t Decalage = 0;
  int32_t Longueur = 0;
};

struct TypeIndexXi
{
  std::vector<TypeSegmentCleXi> Segments;
  // Hint for exact searches, 0 when there is none. It may be out of date after an insert, so
  // ChercherPosition checks the entry at that position before using it.
  uint32_t PositionMemorisee = 0;
  TArbreXi Numeros;  // record numbers in (key, number) order
  bool Unique = false;
};

struct TypePageXi
{
  // Live records in this page; at 0 the page can be released, provided no later page remains.
  uint32_t NombreVivants = 0;
  uint8_t* Donnees = nullptr;
};

// Live record numbers: one bit per number (bit 0 always set), plus one bit per
// word of 64 telling that the word is full, to find the smallest free number.
// The free numbers are the clear bits from 1 to the highest live number.
class TNumerosVivants
{
public:
  TNumerosVivants() : FMots(1, 1), FPleins(1, 0) {}

  bool EstVivant(uint32_t aNumero) const
  {
    // The test against FPlusHaut comes first because it keeps the word index inside FMots for
    // arbitrary numbers.
    return aNumero >= 1 && aNumero <= FPlusHaut && (FMots[aNumero >> 6] >> (aNumero & 63) & 1);
  }
  uint32_t PlusHaut() const { return FPlusHaut; }

  uint32_t PlusPetitLibre(uint32_t aNombreVivants) const
  {
    // As many live numbers as the highest one means there is no gap below it, so the next number
    // is free without a scan.
    if (aNombreVivants == FPlusHaut)
      return FPlusHaut + 1;
    for (size_t p = 0; p < FPleins.size(); ++p) {
      if (FPleins[p] == ~uint64_t(0))
        continue;
      // Past the shortcut a gap exists below FPlusHaut, so the first word not marked full lies
      // inside FMots. With 1, 2, 3 and 5 live, word 0 is binary 101111 and its lowest clear bit
      // gives 4. Bit 0 being set keeps 0 from being returned.
      size_t lMot = p * 64 + size_t(__builtin_ctzll(~FPleins[p]));
      return uint32_t(lMot * 64 + size_t(__builtin_ctzll(~FMots[lMot])));
    }
    return FPlusHaut + 1;
  }

  // May throw std::bad_alloc before any change.
  void Marquer(uint32_t aNumero)
  {
    size_t lMot = aNumero >> 6;
    if (lMot >= FMots.size()) {
      // Doubling keeps repeated growth cheap: number 64 falls in word 1, so a single word grows to
      // two. Both vectors are resized before a bit is set; if the second resize throws, the longer
      // FPleins holds just extra zeros.
      size_t lTaille = std::max(lMot + 1, FMots.size() * 2);
      FPleins.resize((lTaille + 63) / 64 + 1, 0);
      FMots.resize(lTaille, 0);
    }
    FMots[lMot] |= uint64_t(1) << (aNumero & 63);
    if (FMots[lMot] == ~uint64_t(0))
      FPleins[lMot >> 6] |= uint64_t(1) << (lMot & 63);
    if (aNumero > FPlusHaut)
      FPlusHaut = aNumero;
  }

  void Effacer(uint32_t aNumero)
  {
    size_t lMot = aNumero >> 6;
    FMots[lMot] &= ~(uint64_t(1) << (aNumero & 63));
    // A word that has lost a bit can't be full, so its flag is cleared without a test.
    FPleins[lMot >> 6] &= ~(uint64_t(1) << (lMot & 63));
    if (aNumero != FPlusHaut)
      return;
    // The next-highest live number; bit 0 stops the scan.
    while (FMots[lMot] == 0)
      --lMot;
    // Turns the top set bit into a number. If 70 is erased and 1 remains, the scan drops from word
    // 1 to word 0, which is binary 11 with 62 leading zeros, giving 63 - 62 = 1. With nothing
    // left, bit 0 alone gives 0.
    FPlusHaut = uint32_t(lMot * 64 + 63 - size_t(__builtin_clzll(FMots[lMot])));
  }

private:
  std::vector<uint64_t> FMots;
  std::vector<uint64_t> FPleins;
  uint32_t FPlusHaut = 0;
};

}  // namespace Xi_detail

// State of one table, placed at the start of a block that also holds the record buffer. The
// position fields form a small cache: PositionCourante has a meaning for the index named by
// IndexCourant, and -1 there forces it to be worked out again from NumeroCourant.
struct TypeEnteteXi
{
  uint32_t TaillePage = 0;
  // -1 means no cap; otherwise inserts are refused once Nombre reaches it.
  int32_t Maximum = -1;
  uint32_t Nombre = 0;
  uint32_t NumeroCourant = 0;
  uint32_t TailleEnregistrement = 0;
  uint32_t EnregistrementsParPage = 0;
  uint32_t NombreIndex = 0;
  uint32_t PositionCourante = 0;
  int32_t IndexCourant = -1;
  // Points into the same block as this header, so it is released with the block and not by the
  // destructor.
  uint8_t* Tampon = nullptr;
  uint8_t* AdresseCourante = nullptr;
  std::unique_ptr<Xi_detail::TypeIndexXi[]> Index;
  Xi_detail::TNumerosVivants Vivants;
  std::vector<Xi_detail::TypePageXi> Pages;
  // Holds record numbers, not index positions, so a saved place stays meaningful when inserts or
  // deletes shift the indexes.
  TPile Positions;

  // Pages are raw allocations that the vector does not own, so they are released here; the other
  // members clean up after themselves.
  ~TypeEnteteXi()
  {
    for (auto& lPage : Pages)
      MemoireLiberer(lPage.Donnees);
  }
};

namespace Xi_impl {

// Distance from the header to the buffer, rounded up to a multiple of 16: a header of 100 bytes
// would give 112.
constexpr size_t kDecalageTampon = (sizeof(TypeEnteteXi) + 15) & ~size_t(15);

// Steps back from the buffer address to the header in front of it. The handle must not be null, so
// callers test it first; the call also records the table in TableCouranteXi.
TypeEnteteXi* Entete(void* aHandle)
{
  auto* lTable = reinterpret_cast<TypeEnteteXi*>(static_cast<uint8_t*>(aHandle) - kDecalageTampon);
  TableCouranteXi = lTable;
  return lTable;
}

uint32_t Emplacements(const TypeEnteteXi* aTable)
{
  return uint32_t(aTable->Pages.size()) * aTable->EnregistrementsParPage;
}

// Numbers start at 1, hence the shift. With 1024 records per page, number 1025 has rank 1024 and
// is the first record of the second page. The number must lie between 1 and Emplacements, as
// nothing is checked here.
uint8_t* AdresseEnregistrement(const TypeEnteteXi* aTable, uint32_t aNumero)
{
  uint32_t lRang = aNumero - 1;
  return aTable->Pages[lRang / aTable->EnregistrementsParPage].Donnees +
         size_t(lRang % aTable->EnregistrementsParPage) * aTable->TailleEnregistrement;
}

bool IndexValide(const TypeEnteteXi* aTable, uint32_t aIndex)
{
  return aIndex < aTable->NombreIndex;
}

// Segments are compared in order and the first difference decides. An index without usable
// segments finds all keys equal, which leaves the record number as the sole order; index 0 relies
// on this.
int ComparerCle(const TypeEnteteXi* aTable, uint32_t aIndex, const uint8_t* aA, const uint8_t* aB)
{
  for (const auto& lSegment : aTable->Index[aIndex].Segments) {
    if (!lSegment.Fonction)
      continue;
    int32_t c = lSegment.Fonction(aA + lSegment.Decalage, aB + lSegment.Decalage, lSegment.Longueur);
    if (c != 0)
      return c < 0 ? -1 : 1;
  }
  return 0;
}

// First position (1..count+1) whose entry is at or after (key of aCle, aNumero).
// With aExact, the remembered position answers at once when it holds aNumero.
uint32_t ChercherPosition(TypeEnteteXi* aTable, uint32_t aIndex, const uint8_t* aCle, uint32_t aNumero,
                          bool aExact)
{
  Xi_detail::TypeIndexXi& lIndex = aTable->Index[aIndex];
  // A number occurs once per index, so finding it at the remembered position is proof enough and a
  // stale hint merely costs a search.
  uint32_t lMemo = lIndex.PositionMemorisee;
  if (aExact && lMemo >= 1 && lMemo <= lIndex.Numeros.Nombre() && lIndex.Numeros.Entree(lMemo) == aNumero)
    return lMemo;
  const bool lAvecCle = !lIndex.Segments.empty();
  uint32_t lPosition = lIndex.Numeros.PremierNonAvant(
      [&](uint32_t aEntree) {
        int c = ComparerCle(aTable, aIndex, AdresseEnregistrement(aTable, aEntree), aCle);
        // Equal keys are ordered by number. Passing 0 as aNumero therefore lands on the first
        // entry with that key, since live numbers start at 1.
        return c < 0 || (c == 0 && aEntree < aNumero);
      },
      [&](uint32_t aEntree) {
        // Records are spread over the pages: fetch the next candidates early.
        if (lAvecCle)
          __builtin_prefetch(AdresseEnregistrement(aTable, aEntree) + lIndex.Segments[0].Decalage);
      });
  if (aExact && lPosition <= lIndex.Numeros.Nombre() && lIndex.Numeros.Entree(lPosition) == aNumero)
    lIndex.PositionMemorisee = lPosition;
  return lPosition;
}

// Loads a record into the buffer and sets StatutXi. On failure the buffer is zeroed and there is
// no current record. Callers that take the number from an index pass false for aVerifierVivant,
// since indexed records are live.
bool Charger(TypeEnteteXi* aTable, uint32_t aNumero, bool aVerifierVivant)
{
  aTable->NumeroCourant = aNumero;
  if (aNumero >= 1 && aNumero <= Emplacements(aTable)) {
    uint8_t* lEnreg = AdresseEnregistrement(aTable, aNumero);
    aTable->AdresseCourante = lEnreg;
    // This has to come before the copy, while the buffer still holds the sought key or the
    // previous record. With no current index there is no key to compare, and the result counts as
    // equal.
    bool lEgal = aTable->IndexCourant < 0 ||
                 ComparerCle(aTable, uint32_t(aTable->IndexCourant), aTable->Tampon, lEnreg) == 0;
    StatutXi = lEgal ? XI_TROUVE : XI_AUTRE_CLE;
    std::memcpy(aTable->Tampon, lEnreg, aTable->TailleEnregistrement);
    if (!aVerifierVivant || aTable->Vivants.EstVivant(aNumero))
      return true;
  }
  aTable->AdresseCourante = nullptr;
  aTable->NumeroCourant = 0;
  StatutXi = XI_AUCUN;
  std::memset(aTable->Tampon, 0, aTable->TailleEnregistrement);
  return false;
}

// Looks at the first entry with the buffer's key, which is enough in an index that holds a key at
// most once. Finding aPropre itself is no duplicate, so a record can be modified without changing
// its key.
bool Doublon(TypeEnteteXi* aTable, uint32_t aIndex, uint32_t aPropre)
{
  uint32_t lPosition = ChercherPosition(aTable, aIndex, aTable->Tampon, 0, false);
  if (lPosition > aTable->Nombre)
    return false;
  uint32_t lNumero = aTable->Index[aIndex].Numeros.Entree(lPosition);
  return lNumero != aPropre &&
         ComparerCle(aTable, aIndex, AdresseEnregistrement(aTable, lNumero), aTable->Tampon) == 0;
}

// Stops at the first unique index that refuses and leaves its number in IndexErreurXi.
// NumeroCourant must already be the number of the record being written, as it is the one exempted.
bool DoublonSurIndexUniques(TypeEnteteXi* aTable)
{
  IndexErreurXi = 0;
  for (uint32_t i = 1; i < aTable->NombreIndex; ++i)
    if (aTable->Index[i].Unique && Doublon(aTable, i, aTable->NumeroCourant)) {
      IndexErreurXi = i;
      return true;
    }
  return false;
}

void AjouterPage(TypeEnteteXi* aTable)
{
  // Reserving first means push_back can't fail once the page is allocated, which would otherwise
  // lose the page.
  aTable->Pages.reserve(aTable->Pages.size() + 1);
  Xi_detail::TypePageXi lPage;
  lPage.Donnees = static_cast<uint8_t*>(MemoireAllouer(aTable->TaillePage));
  aTable->Pages.push_back(lPage);
}

// Releases pages from the end only. An empty page in the middle has to stay, because a record
// number is turned into a page by division and removing it would shift the later records.
void RetirerPagesVides(TypeEnteteXi* aTable)
{
  while (!aTable->Pages.empty() && aTable->Pages.back().NombreVivants == 0) {
    MemoireLiberer(aTable->Pages.back().Donnees);
    aTable->Pages.pop_back();
  }
}

Xi_detail::TypePageXi& PageDe(TypeEnteteXi* aTable, uint32_t aNumero)
{
  return aTable->Pages[(aNumero - 1) / aTable->EnregistrementsParPage];
}

// The table of aHandle when it has a live current record; else null, with StatutXi set to aSansCourant.
TypeEnteteXi* TableAvecCourant(void* aHandle, int32_t aSansCourant)
{
  if (aHandle) {
    TypeEnteteXi* lTable = Entete(aHandle);
    uint32_t lNumero = lTable->NumeroCourant;
    if (lNumero != 0 && lTable->Vivants.EstVivant(lNumero))
      return lTable;
  }
  StatutXi = aSansCourant;
  return nullptr;
}

}  // namespace Xi_impl


void XiCreer(void*& aHandle, int32_t aMaximum, uint32_t aTailleEnregistrement, uint32_t aNombreIndex)
{
  aHandle = nullptr;
  // Computed in 64 bits so that raising the largest odd size by one doesn't wrap to 0. A size of 7
  // becomes 8.
  uint64_t lTaille = uint64_t(aTailleEnregistrement) + (aTailleEnregistrement & 1);
  if (lTaille == 0 || lTaille > XI_TAILLE_PAGE_MAX) {
    TableCouranteXi = nullptr;
    StatutXi = XI_TAILLE_INVALIDE;
    return;
  }
  void* lBloc = MemoireAllouer(Xi_impl::kDecalageTampon + size_t(lTaille));
  auto* lTable = new (lBloc) TypeEnteteXi;
  try {
    // One extra index makes room for index 0. The table was built in place inside lBloc, so on
    // failure its destructor and the release of the block have to be called by hand.
    lTable->Index.reset(new Xi_detail::TypeIndexXi[size_t(aNombreIndex) + 1]);
  } catch (...) {
    lTable->~TypeEnteteXi();
    MemoireLiberer(lBloc);
    throw;
  }
  lTable->Tampon = static_cast<uint8_t*>(lBloc) + Xi_impl::kDecalageTampon;
  lTable->TailleEnregistrement = uint32_t(lTaille);
  uint64_t lParPage;
  if (aMaximum <= 0) {
    lTable->Maximum = -1;
    lParPage = 1024;
  } else {
    lTable->Maximum = aMaximum;
    lParPage = uint64_t(aMaximum);
  }
  // A page is sized for 1024 records, or for the whole maximum, then capped. Records of 100 bytes
  // without a maximum give pages of 102400 bytes; records of 300 bytes would need 307200, so the
  // page is cut to 262144 and holds 873.
  uint64_t lTaillePage = lParPage * lTaille;
  if (lTaillePage > XI_TAILLE_PAGE_MAX)
    lTaillePage = XI_TAILLE_PAGE_MAX;
  lTable->TaillePage = uint32_t(lTaillePage);
  lTable->EnregistrementsParPage = uint32_t(lTaillePage / lTaille);
  lTable->NombreIndex = aNombreIndex + 1;
  lTable->IndexCourant = -1;
  TableCouranteXi = lTable;
  aHandle = lTable->Tampon;
  StatutXi = XI_AUCUN;
}

void XiDefinirIndex(void* aHandle, uint32_t aIndex, uint32_t aNombreSegments, bool aUnique)
{
  if (!aHandle)
    return;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!Xi_impl::IndexValide(lTable, aIndex))
    return;
  Xi_detail::TypeIndexXi& lIndex = lTable->Index[aIndex];
  // Replaces earlier segments with blank ones, which take no part in comparisons until
  // XiDefinirSegment fills them. Entries already in the index are left in their old order.
  lIndex.Segments.assign(aNombreSegments, Xi_detail::TypeSegmentCleXi{});
  lIndex.Unique = aUnique;
  lIndex.PositionMemorisee = 0;
}

void XiDefinirSegment(void* aHandle, uint32_t aIndex, uint32_t aSegment, const void* aChamp, int32_t aLongueur,
                      TypeFonctionComparaison aFonction)
{
  if (!aHandle)
    return;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!Xi_impl::IndexValide(lTable, aIndex))
    return;
  Xi_detail::TypeIndexXi& lIndex = lTable->Index[aIndex];
  // aChamp must point into this table's own buffer; a field at handle + 4 gives 4.
  auto lDecalage = static_cast<const uint8_t*>(aChamp) - lTable->Tampon;
  // A segment must lie inside the record: the compare functions read there.
  if (aSegment < 1 || aSegment > lIndex.Segments.size() || lDecalage < 0 ||
      lDecalage >= ptrdiff_t(lTable->TailleEnregistrement))
    return;
  lIndex.Segments[aSegment - 1] = Xi_detail::TypeSegmentCleXi{aFonction, uint32_t(lDecalage), aLongueur};
}

void XiLiberer(void* aHandle)
{
  if (!aHandle)
    return;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  void* lBloc = lTable;
  // The destructor releases the pages while the header is still readable; the block, buffer
  // included, goes after it. Entete has just set TableCouranteXi to this table, so it is cleared
  // to avoid a dangling pointer.
  lTable->~TypeEnteteXi();
  MemoireLiberer(lBloc);
  TableCouranteXi = nullptr;
}

bool XiAllerA(void* aHandle, uint32_t aNumero)
{
  if (!aHandle) {
    StatutXi = XI_AUCUN;
    return false;
  }
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  // Going to a record by number belongs to no index, so the next XiPosition has to search for its
  // place.
  lTable->IndexCourant = -1;
  return Xi_impl::Charger(lTable, aNumero, true);
}

// Loads the record at a 1-based position of the index. Outside 1..Nombre nothing is loaded, yet
// the index stays current with position 0, which is what lets a following XiSuivant begin at the
// first record and XiPrecedent at the last.
bool XiPositionner(void* aHandle, uint32_t aIndex, uint32_t aPosition)
{
  if (!aHandle) {
    StatutXi = XI_AUCUN;
    return false;
  }
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!Xi_impl::IndexValide(lTable, aIndex)) {
    StatutXi = XI_AUCUN;
    return false;
  }
  Xi_detail::TypeIndexXi& lIndex = lTable->Index[aIndex];
  lTable->IndexCourant = int32_t(aIndex);
  if (aPosition >= 1 && aPosition <= lTable->Nombre) {
    lTable->PositionCourante = aPosition;
    lTable->NumeroCourant = lIndex.Numeros.Entree(aPosition);
    lIndex.PositionMemorisee = aPosition;
    // Walks go on to the following positions: fetch the record two steps ahead.
    if (aPosition + 2 <= lTable->Nombre)
      __builtin_prefetch(Xi_impl::AdresseEnregistrement(lTable, lIndex.Numeros.Entree(aPosition + 2)));
  } else {
    lTable->PositionCourante = 0;
    lTable->NumeroCourant = 0;
    lIndex.PositionMemorisee = 0;
  }
  return Xi_impl::Charger(lTable, lTable->NumeroCourant, false);
}

// Uses the buffer as key and loads the first record at or after it. With keys 10, 20, 20, 30,
// searching 20 returns 2 with XI_TROUVE, 25 returns 4 with XI_AUTRE_CLE, and 40 returns 5 with
// XI_AUCUN and a zeroed buffer.
uint32_t XiChercher(void* aHandle, uint32_t aIndex)
{
  if (!aHandle) {
    StatutXi = XI_AUCUN;
    return 0;
  }
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!Xi_impl::IndexValide(lTable, aIndex)) {
    StatutXi = XI_AUCUN;
    return 0;
  }
  uint32_t lPosition = Xi_impl::ChercherPosition(lTable, aIndex, lTable->Tampon, 0, false);
  XiPositionner(aHandle, aIndex, lPosition);
  return lPosition;
}

uint32_t XiPosition(void* aHandle, uint32_t aIndex)
{
  if (!aHandle)
    return 0;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!Xi_impl::IndexValide(lTable, aIndex))
    return 0;
  if (lTable->IndexCourant == int32_t(aIndex))
    return lTable->PositionCourante;
  // The search uses the stored record and not the buffer, whose key fields the caller may have
  // changed since loading.
  if (lTable->NumeroCourant != 0 && lTable->Vivants.EstVivant(lTable->NumeroCourant))
    lTable->PositionCourante = Xi_impl::ChercherPosition(
        lTable, aIndex, Xi_impl::AdresseEnregistrement(lTable, lTable->NumeroCourant), lTable->NumeroCourant, true);
  else
    lTable->PositionCourante = 0;
  lTable->IndexCourant = int32_t(aIndex);
  return lTable->PositionCourante;
}

uint32_t XiPositionEnregistrement(void* aHandle, uint32_t aNumero, uint32_t aIndex)
{
  if (!aHandle)
    return 0;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!Xi_impl::IndexValide(lTable, aIndex))
    return 0;
  uint32_t lPosition = 0;
  // XiAllerA overwrites the buffer and the current record, so the place is saved around it and
  // restored even when aNumero isn't live.
  XiSauverPosition(aHandle);
  if (XiAllerA(aHandle, aNumero))
    lPosition = XiPosition(aHandle, aIndex);
  XiRestaurerPosition(aHandle);
  return lPosition;
}

bool XiPremier(void* aHandle, uint32_t aIndex)
{
  return XiPositionner(aHandle, aIndex, 1);
}

bool XiDernier(void* aHandle, uint32_t aIndex)
{
  // Entete can't take a null handle, so that case goes to XiPositionner, which sets the status.
  if (!aHandle)
    return XiPositionner(aHandle, aIndex, 0);
  return XiPositionner(aHandle, aIndex, Xi_impl::Entete(aHandle)->Nombre);
}

bool XiSuivant(void* aHandle, uint32_t aIndex)
{
  // If the buffer still holds the previous record, StatutXi tells whether the key changed:
  // XI_TROUVE for the same key, XI_AUTRE_CLE for a new one. Stepping past the last record loads
  // nothing, and a further call starts again at position 1.
  return XiPositionner(aHandle, aIndex, XiPosition(aHandle, aIndex) + 1);
}

bool XiPrecedent(void* aHandle, uint32_t aIndex)
{
  uint32_t lPosition = XiPosition(aHandle, aIndex);
  // From position 1 this asks for position 0 and so loads nothing; calling again from there wraps
  // to the last record.
  if (lPosition > 0)
    return XiPositionner(aHandle, aIndex, lPosition - 1);
  return XiDernier(aHandle, aIndex);
}

bool XiInserer(void* aHandle)
{
  if (!aHandle) {
    StatutXi = XI_AUCUN;
    return false;
  }
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  uint32_t lAncien = lTable->NumeroCourant;
  uint32_t lNumero = lTable->Vivants.PlusPetitLibre(lTable->Nombre);
  // Set ahead of the duplicate check, which exempts NumeroCourant: leaving the old number there
  // would let a copy of the current record through. Each refusal below puts lAncien back.
  lTable->NumeroCourant = lNumero;
  if (lTable->Maximum >= 0 && lTable->Nombre >= uint32_t(lTable->Maximum)) {
    lTable->NumeroCourant = lAncien;
    StatutXi = XI_TABLE_PLEINE;
    return false;
  }
  if (Xi_impl::DoublonSurIndexUniques(lTable)) {
    lTable->NumeroCourant = lAncien;
    StatutXi = XI_DOUBLON_INSERTION;
    return false;
  }

  bool lPageAjoutee = false;
  uint32_t lIndexFaits = 0;
  try {
    // The new number is at most one above the highest live one, so a single page is enough.
    if (lNumero > Xi_impl::Emplacements(lTable)) {
      Xi_impl::AjouterPage(lTable);
      lPageAjoutee = true;
    }
    lTable->Vivants.Marquer(lNumero);
    uint8_t* lEnreg = Xi_impl::AdresseEnregistrement(lTable, lNumero);
    // The record has to be in its page before it is indexed, since later comparisons read it
    // there.
    std::memcpy(lEnreg, lTable->Tampon, lTable->TailleEnregistrement);
    // lIndexFaits counts the indexes that already hold the number, so the undo below removes it
    // from those alone.
    for (; lIndexFaits < lTable->NombreIndex; ++lIndexFaits) {
      uint32_t lPosition = Xi_impl::ChercherPosition(lTable, lIndexFaits, lEnreg, lNumero, false);
      lTable->Index[lIndexFaits].Numeros.Inserer(lPosition, lNumero);
    }
  } catch (const std::bad_alloc&) {
    // Undo what was done: the table stays as it was.
    if (lNumero <= Xi_impl::Emplacements(lTable)) {
      // Reached when the number has a slot; if adding the page failed, there is nothing to take
      // back here. The counts are raised after the try block, so they need no undo.
      uint8_t* lEnreg = Xi_impl::AdresseEnregistrement(lTable, lNumero);
      for (uint32_t i = 0; i < lIndexFaits; ++i)
        lTable->Index[i].Numeros.Supprimer(Xi_impl::ChercherPosition(lTable, i, lEnreg, lNumero, true));
      if (lTable->Vivants.EstVivant(lNumero))
        lTable->Vivants.Effacer(lNumero);
      std::memset(lEnreg, 0, lTable->TailleEnregistrement);
    }
    if (lPageAjoutee)
      Xi_impl::RetirerPagesVides(lTable);
    lTable->NumeroCourant = lAncien;
    StatutXi = XI_MEMOIRE_INSUFFISANTE;
    return false;
  }
  ++Xi_impl::PageDe(lTable, lNumero).NombreVivants;
  ++lTable->Nombre;
  lTable->AdresseCourante = Xi_impl::AdresseEnregistrement(lTable, lNumero);
  lTable->IndexCourant = -1;
  StatutXi = XI_TROUVE;
  return true;
}

bool XiSupprimer(void* aHandle)
{
  TypeEnteteXi* lTable = Xi_impl::TableAvecCourant(aHandle, XI_SUPPRESSION_SANS_COURANT);
  if (!lTable)
    return false;
  uint32_t lNumero = lTable->NumeroCourant;
  uint8_t* lEnreg = Xi_impl::AdresseEnregistrement(lTable, lNumero);
  // The stored record must stay intact during this loop, as its key is needed to find its entry in
  // each index. It is wiped afterwards, before its page may be released.
  for (uint32_t i = 0; i < lTable->NombreIndex; ++i) {
    Xi_detail::TypeIndexXi& lIndex = lTable->Index[i];
    lIndex.Numeros.Supprimer(Xi_impl::ChercherPosition(lTable, i, lEnreg, lNumero, true));
    lIndex.PositionMemorisee = 0;
  }
  lTable->Vivants.Effacer(lNumero);
  --lTable->Nombre;
  std::memset(lEnreg, 0, lTable->TailleEnregistrement);
  --Xi_impl::PageDe(lTable, lNumero).NombreVivants;
  Xi_impl::RetirerPagesVides(lTable);
  lTable->NumeroCourant = 0;
  lTable->AdresseCourante = nullptr;
  std::memset(lTable->Tampon, 0, lTable->TailleEnregistrement);
  StatutXi = XI_AUCUN;
  return true;
}

bool XiModifier(void* aHandle)
{
  TypeEnteteXi* lTable = Xi_impl::TableAvecCourant(aHandle, XI_MODIFICATION_SANS_COURANT);
  if (!lTable)
    return false;
  uint32_t lNumero = lTable->NumeroCourant;
  if (Xi_impl::DoublonSurIndexUniques(lTable)) {
    StatutXi = XI_DOUBLON_MODIFICATION;
    return false;
  }
  uint8_t* lEnreg = Xi_impl::AdresseEnregistrement(lTable, lNumero);
  for (uint32_t i = 1; i < lTable->NombreIndex; ++i) {
    // An unchanged key keeps its place, so that index is left alone.
    if (Xi_impl::ComparerCle(lTable, i, lEnreg, lTable->Tampon) == 0)
      continue;
    TArbreXi& lNumeros = lTable->Index[i].Numeros;
    uint32_t lAncienne = Xi_impl::ChercherPosition(lTable, i, lEnreg, lNumero, true);
    // Both positions are found before the entry is removed, so a later target moves down by one.
    // With keys 10, 20, 30, changing 10 to 25 gives old position 1 and new position 3, and the
    // entry goes in at 2.
    uint32_t lNouvelle = Xi_impl::ChercherPosition(lTable, i, lTable->Tampon, lNumero, false);
    lNumeros.Supprimer(lAncienne);
    lNumeros.Inserer(lNouvelle > lAncienne ? lNouvelle - 1 : lNouvelle, lNumero);
    lTable->Index[i].PositionMemorisee = 0;
  }
  // Copied last: until now the indexes are sorted by the old key, and the searches above read it
  // from the page.
  std::memcpy(lEnreg, lTable->Tampon, lTable->TailleEnregistrement);
  lTable->IndexCourant = -1;
  StatutXi = XI_AUCUN;
  return true;
}

uint32_t XiNumeroCourant(void* aHandle)
{
  if (!aHandle)
    return 0;
  return Xi_impl::Entete(aHandle)->NumeroCourant;
}

uint32_t XiNombre(void* aHandle)
{
  return aHandle ? Xi_impl::Entete(aHandle)->Nombre : 0;
}

void XiSauverPosition(void* aHandle)
{
  if (!aHandle)
    return;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  lTable->Positions.Ajouter(lTable->NumeroCourant);
}

// Returns false with the buffer zeroed if the saved record has since been deleted, or if none was
// current when it was saved. With nothing saved, the buffer and StatutXi are left as they were.
bool XiRestaurerPosition(void* aHandle)
{
  if (!aHandle)
    return false;
  TypeEnteteXi* lTable = Xi_impl::Entete(aHandle);
  if (!lTable->Positions.NonVide())
    return false;
  lTable->IndexCourant = -1;
  return Xi_impl::Charger(lTable, uint32_t(lTable->Positions.Extraire()), true);
}

bool XiPourChaque(void* aHandle, uint32_t aIndex, TypeActionXi aAction, void* aDonneesAction,
                  TypeActionXi aFiltre, void* aDonneesFiltre, bool aConserverPosition)
{
  if (!aHandle)
    return false;
  if (aConserverPosition)
    XiSauverPosition(aHandle);
  // Numbers are gathered before an action runs, because actions may shift index positions. Records
  // inserted meanwhile are not added to the list, but a listed number that is deleted and reused
  // is visited with its new record.
  std::vector<uint32_t> lNumeros;
  XiPremier(aHandle, aIndex);
  while (StatutXi > 0) {
    if (!aFiltre || aFiltre(aDonneesFiltre))
      lNumeros.push_back(XiNumeroCourant(aHandle));
    XiSuivant(aHandle, aIndex);
  }
  bool lArret = false;
  // XiAllerA skips records deleted by earlier actions, and the filter runs again because an action
  // may have changed the record. Without an action the walk runs to its end and returns false.
  for (size_t i = 0; i < lNumeros.size() && !lArret; ++i)
    if (XiAllerA(aHandle, lNumeros[i]) && (!aFiltre || aFiltre(aDonneesFiltre)))
      lArret = aAction ? aAction(aDonneesAction) : false;
  if (aConserverPosition)
    XiRestaurerPosition(aHandle);
  return lArret;
}
