// The update server's FTP folder listing, from any bytes: the first byte
// chooses exact or newest mode. A package chosen is one of the listing's
// names, of the version looked for (or newer), with a day and month and a
// size no longer than their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SemisFuzz.h"
#include "relay/MajFtp.h"

namespace relay_majftp_fuzz_detail {

using namespace SemisFuzz;

// The version held by "vsrfr0800104.zip", without its leading zero: C++ would take 0800104 for an
// octal literal.
constexpr int32_t Cible = 800104;

std::string LigneUnix(const std::string& aTaille, const std::string& aMois, const std::string& aJour,
                      const std::string& aNom) {
  // The size must be at most 10 characters, or the unsigned subtraction wraps and asks for a huge
  // string. "45056" gets five spaces before it, a one-digit day gets one.
  std::string l = "-rw-r--r--   1 ftp      ftp      " + std::string(10 - aTaille.size(), ' ') + aTaille + " " + aMois +
                  " " + (aJour.size() < 2 ? " " : "") + aJour + "  2026 ";
  l.resize(55, ' ');
  return l + aNom;
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  // One package equals Cible and one is newer, so each mode has a match. These lines end in CRLF,
  // the DOS ones in LF alone.
  const std::string lUnix = LigneUnix("1234567", "Mar", "5", "vsrfr0800104.zip") + "\r\n" +
                            LigneUnix("2000000", "Nov", "21", "vsrfr0800107.zip") + "\r\n" +
                            LigneUnix("45056", "Feb", "2", "majftp.dll") + "\r\n" +
                            "drwxr-xr-x   2 ftp      ftp            4096 Jan 10  2026 anciennes\r\n";
  const std::string lDos =
      "03-05-26  10:12AM            1234567 vsrfr0800104.zip\n"
      "11-21-26  04:40PM            2000000 vsrfr0800107.zip\n"
      "02-02-26  09:00AM              45056 majftp.dll\n"
      "01-10-26  08:00AM       <DIR>          anciennes\n";
  for (uint8_t lMode : {0, 1}) {
    TOctets r{lMode};
    Ajouter(r, Texte(lUnix));
    aEcrire("unix_" + std::to_string(lMode), r);
    r = {lMode};
    Ajouter(r, Texte(lDos));
    aEcrire("dos_" + std::to_string(lMode), r);
  }
}

}  // namespace relay_majftp_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(relay_majftp_fuzz_detail::Semer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  using namespace relay_majftp_fuzz_detail;
  // With no mode byte, aTaille - 1 below would wrap.
  if (aTaille < 1) return 0;
  const std::string lListing(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1);
  // Only the low bit counts: 2 means newest, 3 exact.
  const bool lExacte = aDonnees[0] & 1;
  const TResultatListing r = AnalyserListing(lListing, "vsr", "fr", Cible, lExacte);
  if (r.Trouve) {
    // Newest mode is strict: 800107 passes, 800104 itself aborts.
    if (lExacte ? r.Version != Cible : r.Version <= Cible) std::abort();
    // 16 is "vsrfr" (5), seven digits and ".zip" (4). The search is case-sensitive, so the name
    // must keep the listing's own spelling.
    if (r.Nom.size() != 16 || r.Nom.compare(0, 5, "vsrfr") != 0 || lListing.find(r.Nom) == std::string::npos)
      std::abort();
    if (r.Date.size() != 5 || r.Taille.size() > 10) std::abort();
  }
  // Checked even when no package is found, since majftp.dll is reported apart from it; a size
  // without the listed flag aborts.
  if (r.TailleMajFtp.size() > 10 || (!r.TailleMajFtp.empty() && !r.MajFtpListe)) std::abort();
  return 0;
}
