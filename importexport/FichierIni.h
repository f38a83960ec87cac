// A small settings file of sections and "key=value" lines, read the way the
// saved import/export formats expect: a missing section or key gives the
// default, an integer that does not parse gives the default, names compare
// without regard to ASCII case, surrounding blanks of a value are dropped.
// Saving writes a temporary file and renames it over the old one (through a
// symbolic link, keeping the old file's mode and group; a new file is the owner's alone).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TFichierIni {
 public:
  // Reads aChemin when it exists (a missing or unreadable file reads as empty).
  explicit TFichierIni(std::string aChemin);
  const std::string& Chemin() const { return FChemin; }
  // Why the text read was refused (it then reads as empty); empty when it was not.
  const std::string& Erreur() const { return FErreur; }

  // Parses aTexte (lines ending in LF, CR LF or CR; a UTF-8 byte-order mark
  // skipped; UTF-16 with its byte-order mark converted to Windows-1252, a
  // character it lacks read as '?', a torn one refusing the text); earlier
  // content is dropped.
  void Analyser(const std::string& aTexte);
  std::string Texte() const;  // the content as it is saved, lines ending in CR LF

  bool SectionExiste(const std::string& aSection) const;
  bool CleExiste(const std::string& aSection, const std::string& aCle) const;
  std::string LireTexte(const std::string& aSection, const std::string& aCle, const std::string& aDefaut) const;
  int32_t LireEntier(const std::string& aSection, const std::string& aCle, int32_t aDefaut) const;
  bool LireBooleen(const std::string& aSection, const std::string& aCle, bool aDefaut) const;
  void EcrireTexte(const std::string& aSection, const std::string& aCle, const std::string& aValeur);
  void EcrireEntier(const std::string& aSection, const std::string& aCle, int32_t aValeur);
  void EcrireBooleen(const std::string& aSection, const std::string& aCle, bool aValeur);

  // Writes the whole file atomically; false (reason in *aErreur) when it failed, the old file kept.
  // True with a reason in *aAvertissement when the file is written but could not be made durable.
  bool Enregistrer(std::string* aErreur = nullptr, std::string* aAvertissement = nullptr) const;

  // Mode of a file saved where none stood: the owner's alone.
  static constexpr unsigned ModeNouveauFichier = 0600;

  // Integers as the settings files write them: blanks around, an optional
  // sign, decimal or hexadecimal ("$1F", "0x1F"); false when it is not one or
  // does not fit in 32 bits.
  static bool EntierDepuisTexte(const std::string& aTexte, int32_t& aValeur);

  // Largest file read; a longer one reads as empty.
  static constexpr size_t TailleMaximale = 1 << 20;

 private:
  struct TLigne {
    std::string Cle, Valeur;
  };
  struct TSection {
    std::string Nom;
    std::vector<TLigne> Lignes;
  };
  const TSection* TrouverSection(const std::string& aSection) const;
  TSection& SectionPourEcrire(const std::string& aSection);

  std::string FChemin;
  std::string FErreur;
  std::vector<TSection> FSections;
};
