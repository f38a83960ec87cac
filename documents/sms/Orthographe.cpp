/*
 * Checks French spelling with Hunspell and underlines the words it rejects. MotsInconnus cuts a
 * text into words and passes those without digits to Correct; highlightBlock turns the positions
 * it gets back into red waves in the document. Until Charger has succeeded there is no dictionary
 * and every word passes, so nothing is underlined.
 */
#include "documents/sms/Orthographe.h"

#include <QTextCharFormat>
#include <filesystem>
#include <hunspell/hunspell.hxx>

TVerificateurOrthographe::TVerificateurOrthographe() = default;
TVerificateurOrthographe::~TVerificateurOrthographe() = default;

TVerificateurOrthographe& TVerificateurOrthographe::Programme() {
  static TVerificateurOrthographe v;
  static bool lCharge = false;
  if (!lCharge) {
    // Set before the attempts, so a system with neither dictionary is searched once and the
    // checker then accepts all words.
    lCharge = true;
    for (const char* lNom : {"fr_FR", "fr"}) {
      const std::string lBase = std::string("/usr/share/hunspell/") + lNom;
      if (v.Charger(lBase + ".aff", lBase + ".dic")) break;
    }
  }
  return v;
}

bool TVerificateurOrthographe::Charger(const std::string& aAffixes, const std::string& aDictionnaire) {
  // The error_code overloads turn a path that cannot be examined into false instead of an
  // exception.
  std::error_code e;
  if (!std::filesystem::is_regular_file(aAffixes, e) || !std::filesystem::is_regular_file(aDictionnaire, e))
    return false;
  FHunspell = std::make_unique<Hunspell>(aAffixes.c_str(), aDictionnaire.c_str());
  return true;
}

bool TVerificateurOrthographe::Correct(const QString& aMot) const {
  if (!FHunspell) return true;
  // The French dictionaries are UTF-8; a typographic apostrophe is spelt as the plain one.
  QString m = aMot;
  m.replace(QChar(0x2019), QChar('\''));
  return FHunspell->spell(m.toStdString());
}

std::vector<std::pair<int, int>> TVerificateurOrthographe::MotsInconnus(const QString& aTexte) const {
  std::vector<std::pair<int, int>> r;
  if (!FHunspell) return r;
  auto lInterieur = [](QChar c) { return c == '\'' || c == QChar(0x2019) || c == '-'; };
  const int n = static_cast<int>(aTexte.size());
  for (int i = 0; i < n;) {
    if (!aTexte[i].isLetterOrNumber()) {
      ++i;
      continue;
    }
    int j = i;
    bool lChiffre = false;
    // An inner sign belongs to the word only when a letter or digit follows it: "L'été, 3e" gives
    // (0, 5) and (7, 2), and the second is skipped for its digit.
    while (j < n &&
           (aTexte[j].isLetterOrNumber() || (lInterieur(aTexte[j]) && j + 1 < n && aTexte[j + 1].isLetterOrNumber()))) {
      lChiffre = lChiffre || aTexte[j].isDigit();
      ++j;
    }
    if (!lChiffre && !Correct(aTexte.mid(i, j - i))) r.push_back({i, j - i});
    i = j;
  }
  return r;
}

TOrthographeDirecte::TOrthographeDirecte(QTextDocument* aDocument, const TVerificateurOrthographe* aVerificateur)
    : QSyntaxHighlighter(aDocument), FVerificateur(aVerificateur) {}

void TOrthographeDirecte::DefinirActive(bool aActive) {
  if (aActive == FActive) return;
  FActive = aActive;
  // Runs highlightBlock again on each block; when inactive it sets no format, which removes the
  // old underlines.
  rehighlight();
}

void TOrthographeDirecte::highlightBlock(const QString& aTexte) {
  if (!FActive || !FVerificateur) return;
  QTextCharFormat f;
  f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  f.setUnderlineColor(Qt::red);
  for (const auto& [lDebut, lLongueur] : FVerificateur->MotsInconnus(aTexte)) setFormat(lDebut, lLongueur, f);
}
