#pragma once
// Unit VCLRegis: the registry component (TRegistreVCL, below) and the
// program's reversible string coder: the super-user password travels coded
// on the service's command line and is decoded at service start.
//
// Hexadecimal text uses "0123456789ABCDEF", two digits a byte, high nibble first.
// The coder never fails: malformed input decodes to the empty string.
// The fixed 17-digit key is a setting ("CleCrypterChaine" under
// Software\Tarvelle Soft\Cles) with a built-in default shared by both ends.

#include <cstdint>
#include <string>

#include "platform/Controls.h"

std::string OctetEnHexa(uint8_t aOctet);
uint64_t HexaEnEntier(const std::string& aHexa);
// Pairs of digits (either case) to bytes; an odd last character is ignored.
std::string HexaEnChaine(const std::string& aHexa);
std::string ChaineEnHexa(const std::string& aChaine);
std::string EmpreinteMD5Hexa(const std::string& aChaine);

// One 16-byte block, AES-128 ECB under the MD5 digest of the key string; 32 digits out.
std::string CrypterBlocAES(const std::string& aCle, const std::string& aBloc);
std::string DecrypterBlocAES(const std::string& aCle, const std::string& aHexa);
std::string CrypterBlocs(const std::string& aTexte, const std::string& aCle);
std::string DecrypterBlocs(const std::string& aHexa, const std::string& aCle);
std::string CrypterAvecControle(const std::string& aTexte, const std::string& aCle);
std::string DecrypterAvecControle(const std::string& aCode, const std::string& aCle);

// aCoder true: codes; false: decodes.
std::string CrypterChaine(const std::string& aTexte, bool aCoder);

// The fixed key in force (setting, else the built-in one).
std::string CleCrypterChaine();

// ---- Registry component ----
// Reads and writes string and 32-bit values of the per-user settings store
// (platform/RegistreFichier.h) and records the last failure instead of
// raising. Only the current user's hive exists; another root fails to open.
// (Core's TRegistre is the product's version registry; this is the component
// the parameter dialogs drop on their forms.)

using TypeRacineRegistre = uint32_t;
constexpr TypeRacineRegistre HKEY_CURRENT_USER_VESTRAL = 0x80000001u;

class TRegistreVCL : public TComponent {
  VESTRAL_CLASSE(TRegistreVCL)
 public:
  explicit TRegistreVCL(TComponent* AOwner = nullptr);

  std::string Racine;  // key path of the integer operations (at most 255 characters)
  bool EnErreur() const { return erreur_; }
  const std::string& MessageErreur() const { return message_; }

  // At most 255 bytes; a longer or absent value fails and leaves aTexte as it was.
  void LireChaine(TypeRacineRegistre aRacine, const std::string& aChemin, const std::string& aNom, std::string& aTexte);
  void LireEntier(TypeRacineRegistre aRacine, const std::string& aChemin, const std::string& aNom, int32_t& aValeur);
  void EcrireChaine(TypeRacineRegistre aRacine, const std::string& aChemin, const std::string& aTexte,
                    const std::string& aNom);
  void EcrireEntier(TypeRacineRegistre aRacine, const std::string& aChemin, int32_t aValeur, const std::string& aNom);

  void LireTexte(const std::string& aChemin, const std::string& aNom, std::string& aTexte);
  int32_t LireNombre(const std::string& aNom, int32_t aDefaut);
  void EcrireTexte(const std::string& aChemin, const std::string& aNom, const std::string& aTexte);
  void EcrireNombre(const std::string& aNom, int32_t aValeur);

 private:
  bool Ouvrir(TypeRacineRegistre aRacine, const std::string& aChemin);
  void Echec(std::string aMessage);
  bool erreur_ = false;
  std::string message_;
};
