#pragma once
// Locale-aware text order of the user's locale (French), as the containers and
// the record store's string keys use it: -1, 0 or 1. With aIgnorerCasse, texts
// that differ only in case are equal; accents always count.

#include <string_view>

int ComparerTexteLocale(std::string_view aA, std::string_view aB, bool aIgnorerCasse);  // Windows-1252
int ComparerTexteLocale(std::u16string_view aA, std::u16string_view aB, bool aIgnorerCasse);
