// Rewrites the line breaks of a text in one style.
#pragma once

#include <string>
#include <string_view>

enum TypeRetourChariot : int { RC_CRLF = 0, RC_LF = 1, RC_CR = 2, RC_HTML = 3, RC_Echappe = 4 };

// RC_CRLF: every break becomes CR LF (never CR CR LF); RC_LF: LF; RC_CR: CR;
// RC_HTML: "<BR/>"; RC_Echappe: backslash and n.
std::string ConvertirRetoursChariot(std::string_view aTexte, TypeRetourChariot aStyle);
