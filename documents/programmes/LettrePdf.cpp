// vestral-lettre-pdf: prints one RTF letter into a PDF the way the mail merge
// prints a user's letters (the letter read as a stored letter, merged, then
// painted on the merge's print target), so that a letter's print can be
// measured from outside against a word processor's.
//   vestral-lettre-pdf LETTER.rtf OUT.pdf
// Environment:
//   LETTRE_DPI       the PDF's resolution (default: the print target's)
//   LETTRE_ABSENCES  merge that many absences (1-9999) before printing; each
//                    absence's start, end and reason read Dnnnn, Fnnnn, Mnnnn
//   LETTRE_OUT       write the letter's RTF, as merged, there
// Exit 0 when the PDF is written, 1 when the letter cannot be read, merged,
// printed or written, or when a picture of it could not be drawn (each named
// on the error output; the PDF holds the rest, the picture as its frame),
// 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/UnitesBase.h"
#include "documents/UnitesDocuments.h"
#include "documents/courriers/Courrier.h"
#include "documents/courriers/LancementPublipostage.h"
#include "documents/courriers/Publipostage.h"
#include "documents/courriers/SortieCourriers.h"
#include "documents/courriers/TexteRiche.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "tables/UnitesTables.h"

namespace {
void Aide(FILE* f) {
  std::fputs(
      "usage: vestral-lettre-pdf LETTER.rtf OUT.pdf\n"
      "Prints the RTF letter into OUT.pdf through the letters' print path.\n"
      "  LETTRE_DPI=N        PDF resolution (default 600)\n"
      "  LETTRE_ABSENCES=N   merge N absences first (values Dnnnn, Fnnnn, Mnnnn)\n"
      "  LETTRE_OUT=FILE     write the merged letter's RTF to FILE\n"
      "Exits 1 when a picture could not be drawn (named; the PDF holds the rest).\n",
      f);
}

// A whole number in [aMin, aMax] from the environment; nullopt when unset,
// false in aValide when set to anything else.
std::optional<long> Entier(const char* aNom, long aMin, long aMax, bool& aValide) {
  const char* v = std::getenv(aNom);
  if (!v || !*v) return std::nullopt;
  char* lFin = nullptr;
  errno = 0;
  const long n = std::strtol(v, &lFin, 10);
  if (errno != 0 || *lFin != '\0' || n < aMin || n > aMax) {
    std::fprintf(stderr, "vestral-lettre-pdf: %s must be a whole number from %ld to %ld\n", aNom, aMin, aMax);
    aValide = false;
    return std::nullopt;
  }
  return n;
}

bool LireFichier(const std::string& aChemin, std::string& aOctets) {
  std::ifstream f(aChemin, std::ios::binary);
  if (!f) return false;
  aOctets.assign(std::istreambuf_iterator<char>(f), {});
  return !f.bad();
}

// The absences' rows stand in for the base's: item k is absence k.
uint32_t AbsenceCourante = 0;
uint32_t NombreAbsences = 0;
bool PositionnerAbsence(int32_t aGenre, uint32_t aValeur) {
  if (aGenre != 0 || aValeur == 0 || aValeur > NombreAbsences) return false;
  AbsenceCourante = aValeur;
  return true;
}
void (*RubriqueVieScolaireProgramme)(int32_t, const ContexteFusion&, std::string&) = nullptr;
void RubriqueAbsence(int32_t aIndex, const ContexteFusion& aContexte, std::string& aTexte) {
  static const char lLettres[] = {'D', 'F', 'M'};  // DebutAbsence, FinAbsence, MotifAbsence
  if (aIndex >= 0 && aIndex < 3) {
    char s[16];
    std::snprintf(s, sizeof s, "%c%04u", lLettres[aIndex], AbsenceCourante);
    aTexte = s;
  } else if (RubriqueVieScolaireProgramme) {
    RubriqueVieScolaireProgramme(aIndex, aContexte, aTexte);
  }
}

int Imprimer(const std::string& aLettre, const std::string& aPdf, std::optional<long> aDpi,
             std::optional<long> aAbsences, const char* aSortieRtf) {
  std::string lRtf;
  if (!LireFichier(aLettre, lRtf)) {
    std::fprintf(stderr, "vestral-lettre-pdf: cannot read %s: %s\n", aLettre.c_str(), std::strerror(errno));
    return 1;
  }
  // The letter as the server hands a stored letter back: a current header, then the RTF.
  TZelCourrier lCourrier(nullptr, true);
  TEnteteCourrier lEntete;
  lEntete.DefinirVersion(9);
  std::vector<uint8_t> lFlux(lEntete.Octets.begin(), lEntete.Octets.end());
  lFlux.insert(lFlux.end(), lRtf.begin(), lRtf.end());
  if (!lCourrier.ChargerFlux(lFlux)) {
    std::fprintf(stderr, "vestral-lettre-pdf: %s is not a letter this program reads\n", aLettre.c_str());
    return 1;
  }
  // Bytes in a code page not known here were read in the letter's: said, the print goes on.
  if (const int n = lCourrier.Texte() ? lCourrier.Texte()->PagesDeCodeInconnues() : 0; n > 0)
    std::fprintf(stderr, "vestral-lettre-pdf: %s: %d code page(s) not known here: their text was read "
                 "in the letter's code page (Windows-1252 when that one is not known either)\n",
                 aLettre.c_str(), n);
  if (aAbsences) {
    NombreAbsences = static_cast<uint32_t>(*aAbsences);
    RubriqueVieScolaireProgramme = SourcesPublipostage().RubriqueVieScolaire;
    SourcesPublipostage().PositionnerElement = &PositionnerAbsence;
    SourcesPublipostage().RubriqueVieScolaire = &RubriqueAbsence;
    ContexteFusion c;
    for (uint32_t k = 1; k <= NombreAbsences; ++k) c.Absences.push_back(k);
    if (!lCourrier.FusionnerEleve(c)) {
      std::fprintf(stderr, "vestral-lettre-pdf: %s: a block has no closing marker\n", aLettre.c_str());
      return 1;
    }
  }
  if (aSortieRtf && *aSortieRtf) {
    const std::string lFusion = lCourrier.Texte()->EnregistrerRTF();
    std::ofstream f(aSortieRtf, std::ios::binary | std::ios::trunc);
    f.write(lFusion.data(), static_cast<std::streamsize>(lFusion.size()));
    f.close();
    if (!f) {
      std::fprintf(stderr, "vestral-lettre-pdf: cannot write %s\n", aSortieRtf);
      return 1;
    }
  }
  TCibleImpression lCible;
  lCible.Genre = gcPdf;
  lCible.FichierPdf = aPdf;
  if (aDpi) lCible.Resolution = static_cast<int>(*aDpi);
  TSortieCourriersImpression lSortie(lCible);
  const bool lImprime = lSortie.Imprimer(lCourrier, 1);
  const bool lTermine = lSortie.Terminer();
  if (!lImprime || !lTermine) {
    std::fprintf(stderr, "vestral-lettre-pdf: cannot print %s into %s\n", aLettre.c_str(), aPdf.c_str());
    std::error_code e;
    std::filesystem::remove(aPdf, e);
    return 1;
  }
  if (!lCourrier.Texte()->ImagesRefusees().empty()) {
    for (const std::string& n : lCourrier.Texte()->ImagesRefusees())
      std::fprintf(stderr, "vestral-lettre-pdf: %s: %s not drawn (too large or damaged): printed as its frame\n",
                   aLettre.c_str(), n.c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> lArguments;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Aide(stdout);
      return 0;
    }
    if (a.size() > 1 && a[0] == '-') {
      Aide(stderr);
      return 2;
    }
    lArguments.push_back(a);
  }
  if (lArguments.size() != 2) {
    Aide(stderr);
    return 2;
  }
  bool lValide = true;
  const auto lDpi = Entier("LETTRE_DPI", 72, 2400, lValide);
  const auto lAbsences = Entier("LETTRE_ABSENCES", 0, 9999, lValide);
  if (!lValide) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AssurerApplicationGraphique();
  EnregistrerUnitesTables();
  EnregistrerUnitesBase();
  EnregistrerUnitesDocuments();
  EnregistrerUniteImpressionDocuments();
  InitialiserUnites();
  const int lCode = Imprimer(lArguments[0], lArguments[1], lDpi, lAbsences, std::getenv("LETTRE_OUT"));
  FinaliserUnites();
  return lCode;
}
