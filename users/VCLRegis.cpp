/*
 * Codes text into hexadecimal and back, and gives forms access to string and integer settings.
 * Coding wraps the text with a digest and its length, passes it through 100 keyed rounds and
 * writes the bytes as hexadecimal; decoding runs the rounds backwards and returns the text when
 * the digest agrees. The registry component goes through TRegistreFichier, and its operations
 * clear the previous failure before they start, so the error state describes the latest one.
 */
#include "users/VCLRegis.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "link/Codage.h"
#include "link/Cryptageclientserveur.h"
#include "platform/RegistreFichier.h"

namespace VCLRegis_detail {

const char* const kChiffres = "0123456789ABCDEF";
const char* const kCleParDefaut = "7C3A91E04B5D26F8A";

// Returns -1 for a character that is no digit, and callers differ in what they make of it:
// HexaValide refuses the text, HexaEnEntier stops there, HexaEnChaine counts it as 0.
int ValeurChiffre(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool HexaValide(const std::string& s) {
  if (s.size() % 2 != 0) return false;
  for (char c : s)
    if (ValeurChiffre(c) < 0) return false;
  return true;
}

std::string Majuscules(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// One ECB block under the MD5 digest of the key string.
std::array<uint8_t, 16> BlocAES(const std::string& aCle, const uint8_t* aBloc, bool aChiffrer) {
  // An MD5 digest is 16 bytes, exactly an AES-128 key, so the key string may have any length.
  const TEmpreinteMD5 cle = EmpreinteMD5(aCle);
  std::array<uint8_t, 16> sortie{};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  if (ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, cle.data(), nullptr, aChiffrer ? 1 : 0) == 1) {
    // Without padding, 16 bytes in give 16 bytes out at once. With it, decryption would hold the
    // block back for a final call that is not made here.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EVP_CipherUpdate(ctx.get(), sortie.data(), &n, aBloc, 16);
  }
  return sortie;
}

std::string EnHexa(const uint8_t* p, std::size_t n) {
  std::string r;
  r.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) r += OctetEnHexa(p[i]);
  return r;
}

// k(0) is the fixed key; k(i+1) = MD5 hex of k(i) and one derived character, then the fixed key.
std::vector<std::string> ClesDeTour(const std::string& aCleFixe) {
  std::vector<std::string> k{aCleFixe};
  for (int i = 0; i < 100; ++i) {
    // For i = 0 this is 100 / 7 = 14; for i = 13 it is 200 % 200 = 0, a zero byte that
    // std::string(1, c) still appends. Results above 127 keep their byte value through the cast.
    const char c = static_cast<char>(((i + 1) * 100 / 7) % 200);
    k.push_back(EmpreinteMD5Hexa(k.back() + std::string(1, c)) + aCleFixe);
  }
  return k;
}

}  // namespace VCLRegis_detail

std::string OctetEnHexa(uint8_t aOctet) {
  return {VCLRegis_detail::kChiffres[aOctet >> 4], VCLRegis_detail::kChiffres[aOctet & 15]};
}

// Reads up to the first character that is no digit: "1F" gives 1 * 16 + 15 = 31, and an empty text
// gives 0. Beyond 16 digits the highest ones are shifted out.
uint64_t HexaEnEntier(const std::string& aHexa) {
  uint64_t v = 0;
  for (char c : aHexa) {
    const int d = VCLRegis_detail::ValeurChiffre(c);
    if (d < 0) break;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  return v;
}

std::string HexaEnChaine(const std::string& aHexa) {
  std::string r;
  r.reserve(aHexa.size() / 2);
  for (std::size_t i = 0; i + 1 < aHexa.size(); i += 2) {
    const int a = VCLRegis_detail::ValeurChiffre(aHexa[i]);
    const int b = VCLRegis_detail::ValeurChiffre(aHexa[i + 1]);
    r += static_cast<char>(((a < 0 ? 0 : a) << 4) | (b < 0 ? 0 : b));
  }
  return r;
}

std::string ChaineEnHexa(const std::string& aChaine) {
  return VCLRegis_detail::EnHexa(reinterpret_cast<const uint8_t*>(aChaine.data()), aChaine.size());
}

std::string EmpreinteMD5Hexa(const std::string& aChaine) {
  const TEmpreinteMD5 e = EmpreinteMD5(aChaine);
  return VCLRegis_detail::EnHexa(e.data(), e.size());
}

// Uses at most 16 bytes of aBloc and fills a shorter one with zero bytes, unlike CrypterBlocs,
// which fills with the character "0" before calling.
std::string CrypterBlocAES(const std::string& aCle, const std::string& aBloc) {
  uint8_t bloc[16] = {};
  std::memcpy(bloc, aBloc.data(), aBloc.size() < 16 ? aBloc.size() : 16);
  const auto s = VCLRegis_detail::BlocAES(aCle, bloc, true);
  return VCLRegis_detail::EnHexa(s.data(), s.size());
}

// The result is the hexadecimal form of the decrypted bytes, so DecrypterBlocs converts it once
// more.
std::string DecrypterBlocAES(const std::string& aCle, const std::string& aHexa) {
  const std::string octets = HexaEnChaine(aHexa);
  uint8_t bloc[16] = {};
  std::memcpy(bloc, octets.data(), octets.size() < 16 ? octets.size() : 16);
  const auto s = VCLRegis_detail::BlocAES(aCle, bloc, false);
  return VCLRegis_detail::EnHexa(s.data(), s.size());
}

// A text of 17 bytes gives two blocks, 64 digits; an exact multiple of 16 gets no extra block. The
// filling cannot be told from real "0" characters, which is why CrypterAvecControle records the
// length.
std::string CrypterBlocs(const std::string& aTexte, const std::string& aCle) {
  std::string r;
  for (std::size_t i = 0; i < aTexte.size(); i += 16) {
    std::string bloc = aTexte.substr(i, 16);
    bloc.resize(16, '0');  // the last block is filled with the character "0"
    r += CrypterBlocAES(aCle, bloc);
  }
  return r;
}

std::string DecrypterBlocs(const std::string& aHexa, const std::string& aCle) {
  if (aHexa.size() % 32 != 0) return {};
  const std::string hexa = VCLRegis_detail::Majuscules(aHexa);
  std::string r;
  for (std::size_t i = 0; i < hexa.size(); i += 32) r += HexaEnChaine(DecrypterBlocAES(aCle, hexa.substr(i, 32)));
  return r;
}

// Layout: 32 digits of digest over text and key, 10 decimal digits of length, then the blocks.
// "abc" gives 32 + 10 + 32 = 74 characters.
std::string CrypterAvecControle(const std::string& aTexte, const std::string& aCle) {
  std::string longueur = std::to_string(aTexte.size());
  if (longueur.size() < 10) longueur.insert(0, 10 - longueur.size(), '0');
  return EmpreinteMD5Hexa(aTexte + aCle) + longueur + CrypterBlocs(aTexte, aCle);
}

std::string DecrypterAvecControle(const std::string& aCode, const std::string& aCle) {
  if (aCode.size() <= 42 || (aCode.size() - 42) % 32 != 0) return {};
  // EmpreinteMD5Hexa writes capitals, so a code in small letters must be raised before the digests
  // are compared.
  const std::string code = VCLRegis_detail::Majuscules(aCode);
  const std::string controle = code.substr(0, 32);
  std::size_t n = 0;
  for (char c : code.substr(32, 10)) {
    if (c < '0' || c > '9') {
      // Zero marks a malformed length and is refused below together with a true zero.
      n = 0;
      break;
    }
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n == 0) return {};
  std::string texte = DecrypterBlocs(code.substr(42), aCle);
  // Cuts off the filling of the last block. A length beyond the decoded text changes nothing here
  // and leaves the decision to the digest.
  if (n < texte.size()) texte.resize(n);
  if (EmpreinteMD5Hexa(texte + aCle) != controle) return {};
  return texte;
}

std::string CleCrypterChaine() {
  // Evaluated once, at the first call; a setting changed later has no effect until the process
  // restarts. A value that is not a string of exactly 17 bytes gives way to the built-in key.
  static const std::string cle = [] {
    TValeurRegistre v;
    if (TRegistreFichier::Lire(SectionClesCodage, "CleCrypterChaine", v) == TRegistreFichier::TResultat::Ok &&
        v.Type == TTypeValeurRegistre::Chaine && v.Octets.size() == 17)
      return v.Octets;
    return std::string(VCLRegis_detail::kCleParDefaut);
  }();
  return cle;
}

std::string CrypterChaine(const std::string& aTexte, bool aCoder) {
  const auto k = VCLRegis_detail::ClesDeTour(CleCrypterChaine());
  if (aCoder) {
    // The six zeros bring 42 + 32n characters to 48 + 32n, a multiple of 16, so the rounds add no
    // filling and the length stays constant: 74 + 6 = 80 for "abc".
    std::string s = CrypterAvecControle(aTexte, k[0]) + "000000";
    for (int i = 0; i < 100; ++i) s = DecrypterBlocs(CrypterBlocs(s, k[i]), k[i + 1]);
    return ChaineEnHexa(s);
  }
  // Odd lengths and stray characters are malformed, not silently trimmed.
  if (!VCLRegis_detail::HexaValide(aTexte)) return {};
  std::string s = HexaEnChaine(aTexte);
  // Mirrors the coding loop: encrypting under k[i] undoes its decryption, then decrypting under
  // k[i - 1] undoes its encryption. The order must therefore run from 100 down to 1.
  for (int i = 100; i >= 1; --i) s = DecrypterBlocs(CrypterBlocs(s, k[i]), k[i - 1]);
  // Keeps the subtraction below from wrapping around when the input was empty.
  if (s.size() < 6) return {};
  s.resize(s.size() - 6);
  return DecrypterAvecControle(s, k[0]);
}

// ---- Registry component ----

VESTRAL_CLASSE_IMPL(TRegistreVCL, TComponent)

namespace VCLRegis_detail {
constexpr std::size_t kTailleMaxChaine = 255;
std::string Guillemets(const std::string& s) { return "\"" + s + "\""; }
}  // namespace VCLRegis_detail

TRegistreVCL::TRegistreVCL(TComponent* AOwner) : TComponent(AOwner) {}

void TRegistreVCL::Echec(std::string aMessage) {
  erreur_ = true;
  message_ = std::move(aMessage);
}

// Checks that the key exists and resets the error state; no handle is kept, so there is nothing to
// close.
bool TRegistreVCL::Ouvrir(TypeRacineRegistre aRacine, const std::string& aChemin) {
  erreur_ = false;
  message_.clear();
  if (aRacine != HKEY_CURRENT_USER_VESTRAL || !TRegistreFichier::CleExiste(aChemin)) {
    Echec("OpenKey failed for path " + VCLRegis_detail::Guillemets(aChemin));
    return false;
  }
  return true;
}

void TRegistreVCL::LireChaine(TypeRacineRegistre aRacine, const std::string& aChemin, const std::string& aNom,
                              std::string& aTexte) {
  if (!Ouvrir(aRacine, aChemin)) return;
  TValeurRegistre v;
  if (TRegistreFichier::Lire(aChemin, aNom, v) != TRegistreFichier::TResultat::Ok ||
      v.Octets.size() > VCLRegis_detail::kTailleMaxChaine) {
    Echec("Key " + VCLRegis_detail::Guillemets(aNom) + " not found in path " + VCLRegis_detail::Guillemets(aChemin));
    return;
  }
  // The text ends at the first zero byte: "a\0b" is read as "a".
  const std::size_t zero = v.Octets.find('\0');
  aTexte = zero == std::string::npos ? v.Octets : v.Octets.substr(0, zero);
}

void TRegistreVCL::LireEntier(TypeRacineRegistre aRacine, const std::string& aChemin, const std::string& aNom,
                              int32_t& aValeur) {
  if (!Ouvrir(aRacine, aChemin)) return;
  TValeurRegistre v;
  // Four bytes at most also keeps the shift below within 24 bits. An empty value passes and reads
  // as 0.
  if (TRegistreFichier::Lire(aChemin, aNom, v) != TRegistreFichier::TResultat::Ok || v.Octets.size() > 4) {
    Echec("Key " + VCLRegis_detail::Guillemets(aNom) + " not found in path " + VCLRegis_detail::Guillemets(aChemin));
    return;
  }
  // The value's type is not checked: its first bytes, little-endian, from 0.
  uint32_t n = 0;
  for (std::size_t i = 0; i < v.Octets.size(); ++i)
    n |= static_cast<uint32_t>(static_cast<uint8_t>(v.Octets[i])) << (8 * i);
  aValeur = static_cast<int32_t>(n);
}

void TRegistreVCL::EcrireChaine(TypeRacineRegistre aRacine, const std::string& aChemin, const std::string& aTexte,
                                const std::string& aNom) {
  erreur_ = false;
  message_.clear();
  // Writing creates the key where reading through Ouvrir requires it to exist, hence the separate
  // reset of the error state above.
  if (aRacine != HKEY_CURRENT_USER_VESTRAL || TRegistreFichier::CreerCle(aChemin) != TRegistreFichier::TResultat::Ok) {
    Echec("CreateKey failed for path " + VCLRegis_detail::Guillemets(aChemin));
    return;
  }
  if (TRegistreFichier::Ecrire(aChemin, aNom, TValeurRegistre::DeChaine(aTexte)) != TRegistreFichier::TResultat::Ok)
    Echec("RegSetValueEx failed for path " + VCLRegis_detail::Guillemets(aChemin) + " key " +
          VCLRegis_detail::Guillemets(aNom));
}

void TRegistreVCL::EcrireEntier(TypeRacineRegistre aRacine, const std::string& aChemin, int32_t aValeur,
                                const std::string& aNom) {
  erreur_ = false;
  message_.clear();
  if (aRacine != HKEY_CURRENT_USER_VESTRAL || TRegistreFichier::CreerCle(aChemin) != TRegistreFichier::TResultat::Ok) {
    Echec("CreateKey failed for path " + VCLRegis_detail::Guillemets(aChemin));
    return;
  }
  if (TRegistreFichier::Ecrire(aChemin, aNom, TValeurRegistre::DEntier(static_cast<uint32_t>(aValeur))) !=
      TRegistreFichier::TResultat::Ok)
    Echec("RegSetValueEx failed for path " + VCLRegis_detail::Guillemets(aChemin) + " key " +
          VCLRegis_detail::Guillemets(aNom));
}

void TRegistreVCL::LireTexte(const std::string& aChemin, const std::string& aNom, std::string& aTexte) {
  // A failed read thus leaves an empty text, whereas LireChaine alone keeps the caller's old
  // content.
  aTexte.clear();
  LireChaine(HKEY_CURRENT_USER_VESTRAL, aChemin, aNom, aTexte);
}

// Reads under Racine, which the caller sets beforehand. On failure the default is returned and
// EnErreur stays true.
int32_t TRegistreVCL::LireNombre(const std::string& aNom, int32_t aDefaut) {
  int32_t valeur = 0;
  LireEntier(HKEY_CURRENT_USER_VESTRAL, Racine, aNom, valeur);
  return erreur_ ? aDefaut : valeur;
}

void TRegistreVCL::EcrireTexte(const std::string& aChemin, const std::string& aNom, const std::string& aTexte) {
  // EcrireChaine takes the text before the name, the reverse of this method; both are strings, so
  // the compiler would not notice a swap.
  EcrireChaine(HKEY_CURRENT_USER_VESTRAL, aChemin, aTexte, aNom);
}

void TRegistreVCL::EcrireNombre(const std::string& aNom, int32_t aValeur) {
  EcrireEntier(HKEY_CURRENT_USER_VESTRAL, Racine, aValeur, aNom);
}
