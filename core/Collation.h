#pragma once
// Locale-aware text order of the user's locale (French): -1, 0 or 1. With
// aIgnorerCasse, texts that differ only in case are equal; accents always
// count.
//
// ComparerTexteLocale is the string sort: every character weighs, a hyphen
// or an apostrophe sorts as a symbol before the letters (the record store's
// string keys). ComparerMotsLocale is the word sort of the containers:
// hyphens and apostrophes are first left out, so "co-op" sorts with "coop"
// and "O'Neil" with "ONeil"; they only break ties between otherwise equal
// texts.

#include <string_view>

int ComparerTexteLocale(std::string_view aA, std::string_view aB, bool aIgnorerCasse);  // Windows-1252
int ComparerTexteLocale(std::u16string_view aA, std::u16string_view aB, bool aIgnorerCasse);
int ComparerMotsLocale(std::string_view aA, std::string_view aB, bool aIgnorerCasse);  // Windows-1252
int ComparerMotsLocale(std::u16string_view aA, std::u16string_view aB, bool aIgnorerCasse);
