// Texts of the toolkit that pass through the translation dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The translated text of a key (1252), else the built-in text given.
std::string TexteUi(std::string_view aCle, std::string_view aTexteParDefaut);
// A numbered string of the language module, else the built-in text given.
std::string TexteUiNumero(std::int32_t aId, std::string_view aTexteParDefaut);
