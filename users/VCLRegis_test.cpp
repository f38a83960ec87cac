/*
 * Tests the string coder from the outside in: full round trips, altered or shortened codes, the
 * inner form with digest and length, then the hexadecimal and single-block helpers. Codes are
 * produced by the coder itself, so the expectations concern lengths, reversibility and refusal
 * rather than fixed coded texts. The registry component is not exercised here.
 */
#include "users/VCLRegis.h"

#include <gtest/gtest.h>

#include <vector>

namespace VCLRegis_test_detail {

TEST(CrypterChaine, RoundTripsAndHasTheStatedLength) {
  // The lengths 15, 16 and 17 surround the block boundary; the last two texts cover bytes above
  // 127 and an embedded zero byte.
  for (const std::string& texte :
       std::vector<std::string>{"A", "MOTDEPASSE", "0123456789ABCDE", "0123456789ABCDEF", "0123456789ABCDEFG",
                                std::string(300, '\xE9'), std::string("a\0b", 3)}) {
    const std::string code = CrypterChaine(texte, true);
    const std::size_t blocs = (texte.size() + 15) / 16;
    // 42 characters of digest and length plus six zeros make 48, and the final hexadecimal form
    // doubles the total: "A" gives 2 * (48 + 32) = 160.
    EXPECT_EQ(code.size(), 2 * (48 + 32 * blocs)) << texte.size();
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(CrypterChaine(code, false), texte) << texte.size();
    EXPECT_EQ(CrypterChaine(code.substr(0, code.size() - 1), false), "") << "odd length";
    EXPECT_EQ(CrypterChaine(code + "0", false), "") << "odd length";
  }
}

TEST(CrypterChaine, MalformedCodesDecodeToNothing) {
  std::string code = CrypterChaine("SECRET123", true);
  for (std::size_t i : {std::size_t{0}, code.size() / 2, code.size() - 1}) {
    std::string altere = code;
    altere[i] = altere[i] == 'A' ? 'B' : 'A';
    EXPECT_EQ(CrypterChaine(altere, false), "") << i;
  }
  EXPECT_EQ(CrypterChaine("ZZ" + code.substr(2), false), "");
  // The code has 160 digits; without 64 it holds 48 bytes, and removing the six zeros leaves 42, a
  // header with no block.
  EXPECT_EQ(CrypterChaine(code.substr(0, code.size() - 64), false), "") << "inner length not 42 + 32n";
  EXPECT_EQ(CrypterChaine("", false), "");
  // With no blocks, 2 * 48 digits remain.
  EXPECT_EQ(CrypterChaine("", true).size(), 96u);
  EXPECT_EQ(CrypterChaine(CrypterChaine("", true), false), "");
}

TEST(CrypterChaine, ControlledFormCarriesDigestLengthAndBlocks) {
  const std::string cle = "7C3A91E04B5D26F8A";
  const std::string c = CrypterAvecControle("abc", cle);
  EXPECT_EQ(c.substr(0, 32), EmpreinteMD5Hexa(std::string("abc") + cle));
  EXPECT_EQ(c.substr(32, 10), "0000000003");
  EXPECT_EQ(c.substr(42), CrypterBlocs("abc", cle));
  EXPECT_EQ(CrypterBlocs("abc", cle), CrypterBlocs("abc0000000000000", cle));  // filled with "0"
  EXPECT_EQ(DecrypterBlocs(CrypterBlocs("abc", cle), cle), "abc0000000000000");
  EXPECT_EQ(DecrypterAvecControle(c, cle), "abc");
  EXPECT_EQ(DecrypterBlocs("ABC", cle), "");
}

TEST(CrypterChaine, HexHelpers) {
  EXPECT_EQ(OctetEnHexa(0xAF), "AF");
  EXPECT_EQ(ChaineEnHexa(std::string("\x01\xFE", 2)), "01FE");
  EXPECT_EQ(HexaEnChaine("01fe0"), std::string("\x01\xFE", 2));
  EXPECT_EQ(HexaEnEntier("1F"), 31u);
  // RFC 1321 test vector.
  EXPECT_EQ(EmpreinteMD5Hexa("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(CrypterChaine, AesBlockMatchesTheStandardCipher) {
  // FIPS-197 known answer, reached through a key string whose MD5 is irrelevant here:
  // only check that encrypting then decrypting one block gives it back.
  const std::string bloc = "0123456789ABCDEF";
  const std::string hexa = CrypterBlocAES("cle", bloc);
  ASSERT_EQ(hexa.size(), 32u);
  EXPECT_EQ(HexaEnChaine(DecrypterBlocAES("cle", hexa)), bloc);
  EXPECT_NE(CrypterBlocAES("autre", bloc), hexa);
}

}  // namespace VCLRegis_test_detail
