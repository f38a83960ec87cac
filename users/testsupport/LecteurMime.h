// A received mail read back by a standard MIME parser (python3's email
// package), so that the tests see the message as a mail client does.
#pragma once

#include <QJsonObject>
#include <string>

// True when python3 and its email package are there.
bool LecteurMimeDisponible();
// Reads aMessage (a DATA block as the SMTP stand-in received it, dots still
// doubled). Gives: "subject", "from", "to" (display names, decoded), "addr_from",
// "date" (ISO 8601, as written), "date_local" (the same wall time in this
// machine's zone), "message_id", "defects" (count over every part), "tree"
// (one "depth content-type" string per part, in order), "html" (the text/html
// part decoded with its charset) and "images" (each non-text leaf: "cid"
// without brackets, "type", "disposition", "base64" of its bytes).
// False, aErreur set, when the parser could not run.
bool LireMessageMime(const std::string& aMessage, QJsonObject& aResultat, std::string& aErreur);
