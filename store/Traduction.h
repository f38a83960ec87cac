// The translation dictionary: every user-visible text is looked up by key.
//
// Texts come from the resource "CHAINES" of the current resource module (the
// language module when one is installed, else the program's own module):
// entries cle="KEY">TEXT</chaine> in UTF-8. Keys are re-encoded in 1252, then
// "&amp;", "&lt;", "&gt;" and "&quot;" are replaced in that order; texts get
// the first three only and CR LF line breaks. The resource-string maps "DRC"
// of the listed modules give each resource string its identifier and its
// built-in text; a resource string whose name is a "CHAINES" key answers the
// translated text.
//
// Lookups may come from any thread; a missing key or identifier answers an
// empty text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ModulesRessources.h"
#include "core/ChaineUnicode.h"
#include "store/Article.h"
#include "store/ChangementDeLangue.h"
#include "store/Table.h"

// The text column's object: a TChaineUnicode the table owns.
class TChaineTraduction : public TObject, public TChaineUnicode {
  VESTRAL_CLASSE(TChaineTraduction)
};

// One text of the dictionary.
class TTraduction : public TArticle {
  ARTICLE_CLASSE(TTraduction, TArticle)
public:
  std::string Cle() const { return GetChampString(0); }  // 1252
  void SetCle(const std::string& aValeur) { SetChampString(0, aValeur); }
  // 0 when the key names no resource string.
  std::int32_t IdRessource() const { return GetChampInteger(1); }
  void SetIdRessource(std::int32_t aValeur) { SetChampInteger(1, aValeur); }
  // Owner of the resource string, 0 when none.
  std::uint32_t Module() const { return GetChampCardinal(2); }
  void SetModule(std::uint32_t aValeur) { SetChampCardinal(2, aValeur); }
  TChaineTraduction* ChaineUnicode() const { return static_cast<TChaineTraduction*>(GetChampObject(3)); }
  void SetChaineUnicode(TChaineTraduction* aValeur) { SetChampObject(3, aValeur); }
  TObject* FragmentHtml() const { return GetChampObject(4); }
};

// The texts, with an index by key (duplicates allowed) and one by
// (identifier, module) (unique unless both are zero). The table owns the
// text objects of its rows.
class TTableTraductions : public TTable {
  VESTRAL_CLASSE(TTableTraductions)
public:
  TTableTraductions();
  ~TTableTraductions() override;
  // Row (from 1) of a key / of an identifier and module; AucuneLigne when none.
  std::int32_t ChercherParCle(std::string_view aCle);
  std::int32_t ChercherParIdRessource(std::int32_t aId, HModule aModule);
  // The UTF-8 text of a row.
  std::string TexteUtf8(std::int32_t aLigne1);
  // Adds a row with its text (taken over); false when refused.
  bool Ajouter(const std::string& aCle, std::int32_t aId, HModule aModule, TChaineTraduction* aChaine);
  bool DefinirIdRessource(std::int32_t aLigne1, std::int32_t aId, HModule aModule);
  std::int32_t Nombre() const { return NombreArticles; }

  std::int32_t IndexParCle = 0;
  std::int32_t IndexParIdRessource = 0;
};

class TDictionnaire : public INotifiableChangementDeLangue {
public:
  TDictionnaire();
  ~TDictionnaire() override;

  // Under the dictionary's lock; copies of the text (UTF-8).
  bool ChercherCle(std::string_view aCle, std::string& aTexteUtf8);
  bool ChercherIdRessource(std::int32_t aId, HModule aModule, std::string& aTexteUtf8);

  bool Preparer(HModule aModule) override { return PreparerLangue(aModule); }
  void Appliquer(HModule aModule) override { AppliquerLangue(aModule); }
  bool PreparerLangue(HModule aModule);
  void AppliquerLangue(HModule aModule);

  HModule ModuleCourant() const { return mModuleCourant; }

  static void ChargerChaines(HModule aModule, TTableTraductions& aTable);
  static void ChargerDRCModules(TTableTraductions& aTable);
  static void ChargerDRC(TTableTraductions& aTable, std::string_view aTexte, bool aTracerInconnues, HModule aModule);
  // Built-in text (1252) of a map name, scanning from aPosition (0-based),
  // which moves past the text found.
  static std::string LireTexteDRC(std::string_view aNom, std::string_view aTexte, std::size_t& aPosition);

private:
  std::unique_ptr<TTableTraductions> mTable;
  std::unique_ptr<TTableTraductions> mTablePreparee;
  HModule mModuleCourant = 0;
  HModule mModulePrepare = 0;
};

// Code page 0 is the program's (1252); 65001 is UTF-8.
std::string TraduireCle(std::string_view aCle, std::int32_t aPageDeCode = 0);
std::string TraduireCleAnsi(std::string_view aCle);
std::string TraduireIdRessource(std::int32_t aId, HModule aModule);  // UTF-8
std::string TraduireIdRessourceEnPageDeCode(std::int32_t aId, HModule aModule, std::int32_t aPageDeCode);
std::string TraduireCleParDefaut(std::string_view aCle, std::string_view aTexteParDefaut);
// True when resource string 65535 of the program and identifier 0 of module 0
// (a "CHAINES" key naming no resource string) both have a text.
bool ModuleDeRessourcesCharge();

TDictionnaire* AcquerirDictionnaire();
void RelacherDictionnaire();
void FinaliserDictionnaire();

// Unit start and end of the dictionary (registered with platform/Unites.h by
// EnregistrerUnitesTraduction, see HooksTraduction.h).
void InitialiserTraduction();
void FinaliserTraduction();
