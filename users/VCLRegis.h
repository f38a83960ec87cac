#pragma once
// The program's reversible string coder: the super-user password travels coded
// on the service's command line and is decoded at service start.
//
// Hexadecimal text uses "0123456789ABCDEF", two digits a byte, high nibble first.
// The coder never fails: malformed input decodes to the empty string.
// The fixed 17-digit key is a setting ("CleCrypterChaine" under
// Software\Tarvelle Soft\Cles) with a built-in default shared by both ends.

#include <cstdint>
#include <string>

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
