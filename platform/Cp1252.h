// Windows-1252 text helpers. Internal 8-bit text is 1252 in std::string; UTF-8
// appears only at the console, log and GUI boundaries. The table is lossless:
// the five bytes 1252 leaves undefined map to the C1 controls of the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code point of one 1252 byte.
char32_t Cp1252VersUnicode(unsigned char aOctet);
// 1252 byte of a code point; false when the code point has none.
bool UnicodeVersCp1252(char32_t aCode, unsigned char& aOctet);

std::string Cp1252VersUtf8(std::string_view aTexte);
// Code points with no 1252 byte (and malformed UTF-8 sequences) become '?'.
std::string Utf8VersCp1252(std::string_view aTexte);

// Appends the UTF-8 form of a code point.
void AjouterUtf8(std::string& aSortie, char32_t aCode);
// Decodes one UTF-8 sequence at aPos, advancing aPos; false on a malformed
// sequence (aPos then moves past one byte).
bool LireUtf8(std::string_view aTexte, std::size_t& aPos, char32_t& aCode);

// Case mapping with the 1252 rules (accented letters included, accents kept).
char MajusculeCp1252(char aCar);
char MinusculeCp1252(char aCar);
std::string MajusculesCp1252(std::string_view aTexte);
std::string MinusculesCp1252(std::string_view aTexte);

// ASCII-only case mapping (as the runtime's UpperCase/LowerCase).
std::string UpperCase(std::string_view aTexte);
std::string LowerCase(std::string_view aTexte);

// Case-insensitive compare on ASCII letters only; bytes compared unsigned.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-sensitive byte compare (<0, 0, >0).
int CompareStr(std::string_view a, std::string_view b);
// Case-insensitive compare with the 1252 rules; accents are kept (é != e).
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

std::string Trim(std::string_view aTexte);
std::string TrimLeft(std::string_view aTexte);
std::string TrimRight(std::string_view aTexte);
