// The text layer of a PDF that Qt's PDF writer made: Debian 12's Qt gives an
// embedded font's ToUnicode map entries for characters up to U+FFFF only, so
// a glyph drawn for a character past it (emoji, historic scripts, mathematical
// letters) prints but is lost to search and copy. This puts the missing
// entries back, after the file is written.
#pragma once

#include <set>
#include <string>

// Adds to each embedded TrueType font of aPdf the ToUnicode entries of the
// characters of aCaracteres (those past U+FFFF count) whose glyph it holds
// without one. The subset's glyphs are renumbered and redrawn, so a glyph is
// known by its outline and advance, compared with the installed font whose
// name table the subset carries; a glyph that could be two of the characters,
// or a character two glyphs could be, is left without an entry. The file is
// rewritten (through a temporary file beside it) only when an entry is added;
// a PDF that cannot be read or rewritten is left as it was. True when entries
// were added.
bool CompleterCoucheTextePdf(const std::string& aPdf, const std::set<char32_t>& aCaracteres);
