// Shared small types of the article kernel: article references, states,
// uniqueness rules, the 256-bit column set, and forward declarations.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

class TArticle;
class TCustomChamp;
class TCustomTable;
class TTable;
class TTableDeTransitoires;
class TFabriqueArticles;
class TIndex;
class TBase;
class TListeArticles;
class TCustomTraceur;
struct TClasseArticle;
struct TClasseChamp;

// Row number that means "no row" everywhere in the kernel.
constexpr int32_t AucuneLigne = 2147483647;

// A row (from 0) of a table; the null reference has row AucuneLigne and no table.
struct TypeReferenceArticle {
  int32_t IndiceArticle = AucuneLigne;
  TCustomTable* Table = nullptr;
  bool operator==(const TypeReferenceArticle&) const = default;
};

bool EstReferenceNulle(const TypeReferenceArticle& aReference);

struct TypeBaseEtTable {
  TBase* Base = nullptr;
  TCustomTable* Table = nullptr;
};

struct TypeClasseEtTable {
  const TClasseArticle* Classe = nullptr;
  TTableDeTransitoires* Table = nullptr;
};

struct TClass;
struct TypeNomTypeEtClasseChamp {
  std::string Nom;
  const TClass* Classe = nullptr;
};

// TEtatInstance
constexpr uint8_t EI_Valide = 0;
constexpr uint8_t EI_EnChargement = 1;
constexpr uint8_t EI_Detruite = 2;

// TRegleUnicite
constexpr uint8_t ruiSansRegle = 0;
constexpr uint8_t ruiCleUnique = 1;
constexpr uint8_t ruiCleUniqueSiNonNulle = 2;

// Article genres.
constexpr uint8_t GA_Ligne = 0;
constexpr uint8_t GA_Transitoire = 1;
constexpr uint8_t GA_Reference = 2;

// Set of columns 0..255.
using TypeEnsembleChamps = std::bitset<256>;

inline bool SeRencontrent(const TypeEnsembleChamps& a, const TypeEnsembleChamps& b) { return (a & b).any(); }

// Run-time type kinds of published properties (the original numbering).
constexpr uint8_t tkInteger = 1;
constexpr uint8_t tkEnumeration = 3;
constexpr uint8_t tkFloat = 4;
constexpr uint8_t tkClass = 7;
constexpr uint8_t tkLString = 10;
constexpr uint8_t tkWString = 11;
constexpr uint8_t tkRecord = 14;
constexpr uint8_t tkInterface = 15;
