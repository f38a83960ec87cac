/*
 * Stores the contacts attached to pupils and cleans, formats and checks phone numbers. A contact
 * is found by the current pupil and a contact number, so the pupil table must be positioned first.
 * The text helpers touch no table: formatting strips separators and regroups the characters in
 * pairs, while the validity test relies on a strict integer reader.
 */
#include "tables/personnes/Telephones.h"

#include <cstring>
#include <limits>

#include "store/Xi.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"

namespace Telephones_detail {
// In the field list, each entry gives the offset in memory, the offset in the file image and the
// size. A text takes one byte more than its size: 12 + 1 + 45 = 58, where the next one starts. The
// 2-byte copy at SMSPersonnel also carries SMSTravail, the byte after it.
TypeDescriptionTable Description()
{
  using namespace DispositionTelephoneEleve;
  using G = GenreChampImage;
  return {"TableTelephoneEleve", NumeroTable::TelephoneEleve, 0x2B, Taille, 104,
          {{G::Lien, Eleve, 4, 4, NumeroTable::Eleve},
           {G::Copie, Numero, 8, 4},
           {G::Texte, Nom, 12, 45},
           {G::Texte, TelPersonnel, 58, 20},
           {G::Texte, TelTravail, 79, 20},
           {G::Copie, SMSPersonnel, 100, 2}},
          {{true, {{Eleve, 4, &ComparaisonCardinaux}, {Numero, 4, &ComparaisonEntiersLongs}}}}};
}

int ValeurChiffre(char c, bool aHexa)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (aHexa && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (aHexa && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The platform's integer conversion: false on any stray character or overflow.
bool LireEntier(const std::string& s, int32_t& aValeur)
{
  // The order is fixed: blanks, one optional sign, one optional hexadecimal prefix, then digits up
  // to the end. A blank after the sign or after the digits is refused.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool lNegatif = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) lNegatif = s[i++] == '-';
  bool lHexa = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    lHexa = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    lHexa = true;
    i += 2;
  }
  // A sign or a prefix with no digit after it is not a number.
  if (i >= s.size()) return false;
  int64_t v = 0;
  // Decimal input stops at 2147483647, or 2147483648 after a minus; hexadecimal may fill 32 bits.
  // The limit is tested after each digit, so the 64-bit accumulator cannot overflow however long
  // the text is.
  const int64_t lLimite = lHexa ? 0xFFFFFFFFLL : static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + (lNegatif ? 1 : 0);
  for (; i < s.size(); ++i) {
    const int d = ValeurChiffre(s[i], lHexa);
    if (d < 0) return false;
    v = v * (lHexa ? 16 : 10) + d;
    if (v > lLimite) return false;
  }
  // Hexadecimal is taken as a 32-bit pattern: $FFFFFFFF gives -1.
  aValeur = lHexa ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int32_t>(lNegatif ? -v : v);
  if (lHexa && lNegatif) aValeur = -aValeur;
  return true;
}
}  // namespace Telephones_detail

TUniteTable UniteTelephoneEleve(Telephones_detail::Description());

bool TrouverTelephoneEleve(int32_t n)
{
  uint8_t* e = UniteTelephoneEleve.Enregistrement();
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (!e || lEleve == 0) return false;
  // The table's record buffer serves as the search key, so its former content is lost. Index 2
  // orders by pupil then number, and XI_TROUVE is required because another status would not mean
  // this exact contact.
  std::memset(e, 0, DispositionTelephoneEleve::Taille);
  std::memcpy(e + DispositionTelephoneEleve::Eleve, &lEleve, 4);
  std::memcpy(e + DispositionTelephoneEleve::Numero, &n, 4);
  XiChercher(e, 2);
  return StatutXi == XI_TROUVE;
}

void SupprimerCaractere(char c, const std::string& aTexte, std::string& aSortie)
{
  // The result is built apart so that aTexte and aSortie may be the same string, as in
  // FormaterNumeroTelephone.
  std::string r;
  for (char x : aTexte)
    if (x != c) r += x;
  aSortie = r;
}

void FormaterNumeroTelephone(const std::string& aTelephone, std::string& aTexte)
{
  // The cut at 20 comes before the cleaning, so separators count towards it. "01.02-03" becomes
  // "010203", then "01 02 03"; an odd length leaves a single last character.
  std::string s = aTelephone.substr(0, 20);
  for (char c : {'.', '-', '/', '\\', ' '}) SupprimerCaractere(c, s, s);
  aTexte.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    if (i > 0) aTexte += ' ';
    aTexte += s.substr(i, 2);
  }
}

bool NumeroTelephoneValide(const std::string& aTexte)
{
  int32_t v = 0;
  // "0612345678" passes, "0000000000" fails as zero and "9999999999" fails as too large. A
  // formatted number such as "06 12 34 56 78" fails on its 14 characters, so the test needs the
  // unspaced form.
  return aTexte.size() == 10 && Telephones_detail::LireEntier(aTexte, v) && v != 0;
}
