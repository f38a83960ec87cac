// French spelling for the SMS model editor: a Hunspell dictionary, and the
// live check that underlines unknown words while the user types.
#pragma once

#include <QSyntaxHighlighter>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Hunspell;

class TVerificateurOrthographe {
 public:
  TVerificateurOrthographe();
  ~TVerificateurOrthographe();
  // The program's checker, on the French dictionary of the system (loaded at first use).
  static TVerificateurOrthographe& Programme();

  bool Charger(const std::string& aAffixes, const std::string& aDictionnaire);
  bool Disponible() const { return FHunspell != nullptr; }
  // True for a known word, and for any word while no dictionary is loaded.
  bool Correct(const QString& aMot) const;
  // Start and length of each unknown word of a text (words: letters, with
  // inner apostrophes and hyphens; words holding digits are not checked).
  std::vector<std::pair<int, int>> MotsInconnus(const QString& aTexte) const;

 private:
  std::unique_ptr<Hunspell> FHunspell;
};

// Underlines unknown words in red while active.
class TOrthographeDirecte : public QSyntaxHighlighter {
 public:
  TOrthographeDirecte(QTextDocument* aDocument, const TVerificateurOrthographe* aVerificateur);
  void DefinirActive(bool aActive);
  bool Active() const { return FActive; }

 protected:
  void highlightBlock(const QString& aTexte) override;

 private:
  const TVerificateurOrthographe* FVerificateur;
  bool FActive = true;
};
