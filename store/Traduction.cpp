/*
 * Translates texts by key or by resource number, using one dictionary shared by the whole process
 * and built on first use. Lookups go through Chercher, which acquires the dictionary, copies the
 * UTF-8 text under Verrou, converts it and releases the dictionary. Loading first reads the
 * strings of a module, then lets the DRC data give resource numbers to known keys or add missing
 * entries. A language change takes two calls: PreparerLangue builds a second table, and
 * AppliquerLangue swaps it in.
 */
#include "store/Traduction.h"

#include <map>
#include <mutex>
#include <utility>

#include "core/ChainesRessources.h"
#include "core/RetourChariot.h"
#include "store/CustomChamp.h"
#include "platform/Cp1252.h"
#include "store/HooksTraduction.h"

namespace Traduction_detail {

// Guards the three variables below and the dictionary's tables. The same thread may take it more
// than once.
std::recursive_mutex Verrou;
TDictionnaire* Dictionnaire = nullptr;
std::int32_t Utilisations = 0;
// While false, a dictionary nobody uses is kept for the next lookup; once true, the last release
// deletes it.
bool Finalise = false;

std::string RemplacerTout(std::string aTexte, std::string_view aMotif, std::string_view aPar) {
  std::string sortie;
  std::size_t pos = 0;
  for (;;) {
    // The search resumes after the match in the source, so inserted text is not replaced again:
    // "a" by "aa" turns "aba" into "aabaa". The pattern must not be empty, or the position would
    // stop advancing.
    std::size_t trouve = aTexte.find(aMotif, pos);
    if (trouve == std::string::npos) break;
    sortie.append(aTexte, pos, trouve - pos);
    sortie.append(aPar);
    pos = trouve + aMotif.size();
  }
  sortie.append(aTexte, pos, std::string::npos);
  return sortie;
}

std::string VersPageDeCode(const std::string& aUtf8, std::int32_t aPageDeCode) {
  TChaineUnicode chaine;
  chaine.SetUTF8(aUtf8);
  return chaine.GetTexte(aPageDeCode);
}

// Runs a lookup on the dictionary, keeping it alive while the found text is
// converted outside the lock.
template <class F>
std::string Chercher(F aRecherche, std::int32_t aPageDeCode) {
  TDictionnaire* d = AcquerirDictionnaire();
  std::string utf8;
  bool trouve = aRecherche(*d, utf8);
  // A missing entry comes out as an empty text, so callers cannot tell it from an entry whose text
  // is empty.
  std::string texte = trouve ? VersPageDeCode(utf8, aPageDeCode) : std::string();
  RelacherDictionnaire();
  return texte;
}

}  // namespace Traduction_detail

using namespace Traduction_detail;

// ---------------------------------------------------------------------------

VESTRAL_CLASSE_IMPL(TChaineTraduction, TObject)
VESTRAL_CLASSE_IMPL(TTableTraductions, TTable)
ARTICLE_DEFINIR(TTraduction, TArticle, PROPRIETE_STRING(Cle, 0), PROPRIETE_INTEGER(IdRessource, 1),
                PROPRIETE_CARDINAL(Module, 2), PROPRIETE_OBJET(ChaineUnicode, 3, TChaineTraduction),
                PROPRIETE_OBJET(FragmentHtml, 4, TObject))

TTableTraductions::TTableTraductions() : TTable(&TTraduction::Classe(), 1024, true, nullptr) {
  // The first number of a key is the field's: 0 is Cle, 1 IdRessource and 2 Module. Entries loaded
  // from the strings all start with number 0 and module 0, so the second index asks for uniqueness
  // only of non-null keys.
  IndexParCle = AjouterIndexParChamps("IDX_TraductionParCle", {{0, 0, 0}}, ruiSansRegle);
  IndexParIdRessource =
      AjouterIndexParChamps("IDX_TraductionParIdRessource", {{1, 0, 0}, {2, 0, 0}}, ruiCleUniqueSiNonNulle);
}

TTableTraductions::~TTableTraductions() {
  // The object fields hold plain pointers, so the texts and fragments are deleted here, while the
  // base table and its fields still exist.
  auto* chaines = static_cast<TChampObject*>(GetChamp(3));
  auto* fragments = static_cast<TChampObject*>(GetChamp(4));
  for (std::int32_t p = 1; p <= NombreArticles; ++p) {
    // Walking positions of the main index visits live rows even when deletions have left holes
    // among the rows.
    std::int32_t ligne = LigneDePosition(p, IndexPrincipal);
    if (ligne == AucuneLigne) continue;
    delete chaines->Valeur(ligne - 1);
    delete fragments->Valeur(ligne - 1);
  }
}

namespace Traduction_detail {
// Runs aAction on a transient article of the class, given back afterwards.
template <class F>
auto AvecTransitoire(F aAction) {
  auto* a = TArticle::ObtenirTransitoire<TTraduction>();
  // A guard gives the article back even if aAction throws. The result is computed before it runs,
  // so aAction may still read the article.
  struct Rendre {
    TTraduction* A;
    ~Rendre() { TArticle::RendreTransitoire(A); }
  } rendre{a};
  return aAction(*a);
}
}  // namespace Traduction_detail

std::int32_t TTableTraductions::ChercherParCle(std::string_view aCle) {
  return AvecTransitoire([&](TTraduction& a) {
    a.SetCle(std::string(aCle));
    // The scratch article serves as the search key. A result of 0 means found, with the place left
    // in PositionIndex, which is then turned into a row counted from 1.
    return TArticle::ChercherParIndex(&a, this, IndexParCle) == 0 ? LigneDePosition(a.PositionIndex, IndexParCle)
                                                                   : AucuneLigne;
  });
}

std::int32_t TTableTraductions::ChercherParIdRessource(std::int32_t aId, HModule aModule) {
  return AvecTransitoire([&](TTraduction& a) {
    a.SetIdRessource(aId);
    // The module is part of the key, because two modules can use the same number.
    a.SetModule(aModule);
    return TArticle::ChercherParIndex(&a, this, IndexParIdRessource) == 0
               ? LigneDePosition(a.PositionIndex, IndexParIdRessource)
               : AucuneLigne;
  });
}

std::string TTableTraductions::TexteUtf8(std::int32_t aLigne1) {
  auto* chaine = static_cast<TChaineTraduction*>(static_cast<TChampObject*>(GetChamp(3))->Valeur(aLigne1 - 1));
  return chaine ? chaine->GetUTF8() : std::string();
}

bool TTableTraductions::Ajouter(const std::string& aCle, std::int32_t aId, HModule aModule,
                                TChaineTraduction* aChaine) {
  bool cree = AvecTransitoire([&](TTraduction& a) {
    a.SetCle(aCle);
    a.SetIdRessource(aId);
    a.SetModule(aModule);
    a.SetChaineUnicode(aChaine);
    return a.Creer(this) == nullptr;
  });
  // The table takes over aChaine whatever happens: its destructor deletes an accepted text, and a
  // refused one is deleted here. The caller must not use the pointer after a refusal.
  if (!cree) delete aChaine;
  return cree;
}

bool TTableTraductions::DefinirIdRessource(std::int32_t aLigne1, std::int32_t aId, HModule aModule) {
  auto* a = TArticle::ObtenirTransitoire<TTraduction>(this, aLigne1);
  a->SetIdRessource(aId);
  a->SetModule(aModule);
  // The article was loaded from the row, so its key and text are written back as they were.
  bool ok = a->Modifier(nullptr) == nullptr;
  TArticle::RendreTransitoire(a);
  return ok;
}

// ---------------------------------------------------------------------------

TDictionnaire::TDictionnaire() {
  EnregistrerClassesChampsNoyau();
  mTable = std::make_unique<TTableTraductions>();
  InstallerHooksTraduction();
  mModuleCourant = ModuleDeRessourcesDe(ModulePrincipal());
  // The strings must come before the DRC data, which looks for keys already present. In the
  // reverse order a key would be entered twice, as the key index has no uniqueness rule.
  ChargerChaines(mModuleCourant, *mTable);
  ChargerDRCModules(*mTable);
  TChangementDeLangue::Abonner(this);
}

TDictionnaire::~TDictionnaire() { TChangementDeLangue::Desabonner(this); }

bool TDictionnaire::ChercherCle(std::string_view aCle, std::string& aTexteUtf8) {
  std::lock_guard verrou(Verrou);
  std::int32_t ligne = mTable->ChercherParCle(aCle);
  if (ligne == AucuneLigne) return false;
  // A copy made under the lock, so a language change cannot take the text away from the caller. On
  // a miss the output is left untouched.
  aTexteUtf8 = mTable->TexteUtf8(ligne);
  return true;
}

bool TDictionnaire::ChercherIdRessource(std::int32_t aId, HModule aModule, std::string& aTexteUtf8) {
  std::lock_guard verrou(Verrou);
  std::int32_t ligne = mTable->ChercherParIdRessource(aId, aModule);
  if (ligne == AucuneLigne) return false;
  aTexteUtf8 = mTable->TexteUtf8(ligne);
  return true;
}

bool TDictionnaire::PreparerLangue(HModule aModule) {
  std::lock_guard verrou(Verrou);
  auto table = std::make_unique<TTableTraductions>();
  ChargerChaines(aModule, *table);
  // A module without strings is refused before any member changes, so the current language goes on
  // and a table prepared earlier is kept.
  if (table->Nombre() == 0) return false;
  ChargerDRCModules(*table);
  mTablePreparee = std::move(table);
  mModulePrepare = aModule;
  return true;
}

void TDictionnaire::AppliquerLangue(HModule aModule) {
  std::lock_guard verrou(Verrou);
  if (!mTablePreparee) return;
  // The previous table and its texts are freed here, under the lock that the lookups also take.
  mTable = std::move(mTablePreparee);
  mModuleCourant = mModulePrepare;
  mModulePrepare = 0;
}

void TDictionnaire::ChargerChaines(HModule aModule, TTableTraductions& aTable) {
  std::string_view texte;
  if (!TrouverRessource(aModule, "RCDATA", "CHAINES", texte)) return;
  static constexpr std::string_view kDebutCle = "cle=\"";
  static constexpr std::string_view kFinCle = "\">";
  static constexpr std::string_view kFinTexte = "</chaine>";
  // Bulk load: the indexes are sorted once, at the next read.
  aTable.DefinirEtat(EI_EnChargement);
  // A guard, because the loop has several exits and ChargerDRC needs the table back in normal
  // writing afterwards.
  struct FinChargement {
    TTableTraductions& Table;
    ~FinChargement() { Table.DefinirEtat(EI_Valide); }
  } fin{aTable};
  std::size_t pos = 0;
  for (;;) {
    // Entries are found by plain text search: cle="A">Oui</chaine> gives key A and text Oui. The
    // next search starts after the closing tag.
    std::size_t debut = texte.find(kDebutCle, pos);
    if (debut == std::string_view::npos) break;
    debut += kDebutCle.size();
    std::size_t finCle = texte.find(kFinCle, debut);
    if (finCle == std::string_view::npos) break;  // truncated entry: stop here
    std::size_t debutTexte = finCle + kFinCle.size();
    std::size_t finTexte = texte.find(kFinTexte, debutTexte);
    if (finTexte == std::string_view::npos) break;

    // Keys are stored in Windows-1252, while the text stays in UTF-8 for SetUTF8 below.
    std::string cle = Utf8VersCp1252(texte.substr(debut, finCle - debut));
    cle = RemplacerTout(std::move(cle), "&amp;", "&");
    cle = RemplacerTout(std::move(cle), "&lt;", "<");
    cle = RemplacerTout(std::move(cle), "&gt;", ">");
    cle = RemplacerTout(std::move(cle), "&quot;", "\"");
    std::string valeur(texte.substr(debutTexte, finTexte - debutTexte));
    valeur = RemplacerTout(std::move(valeur), "&amp;", "&");
    valeur = RemplacerTout(std::move(valeur), "&lt;", "<");
    valeur = RemplacerTout(std::move(valeur), "&gt;", ">");

    auto* chaine = new TChaineTraduction();
    chaine->SetUTF8(ConvertirRetoursChariot(valeur, RC_CRLF));
    // Number 0 and module 0 stand until ChargerDRC finds the key and fills them in.
    aTable.Ajouter(cle, 0, 0, chaine);
    pos = finTexte + kFinTexte.size();
  }
}

void TDictionnaire::ChargerDRCModules(TTableTraductions& aTable) {
  std::string fichier = LireDRCFichier();
  // Numbers from the file belong to the main module, and those from a resource to the module that
  // carries it.
  if (!fichier.empty()) ChargerDRC(aTable, fichier, true, ModulePrincipal());
  for (HModule m : ModulesCharges()) {
    std::string_view drc;
    if (TrouverRessource(m, "RCDATA", "DRC", drc)) ChargerDRC(aTable, drc, false, m);
  }
}

void TDictionnaire::ChargerDRC(TTableTraductions& aTable, std::string_view aTexte, bool aTracerInconnues,
                               HModule aModule) {
  static constexpr std::string_view kDefine = "#define ";
  // positionTexte is carried from one LireTexteDRC call to the next, so names in map order are
  // found without starting over.
  std::size_t pos = 0, positionTexte = 0;
  for (;;) {
    std::size_t debut = aTexte.find(kDefine, pos);
    if (debut == std::string_view::npos) break;
    debut += kDefine.size();
    std::size_t blanc = aTexte.find(' ', debut);
    if (blanc == std::string_view::npos) break;  // truncated line: stop here
    std::string_view nom = aTexte.substr(debut, blanc - debut);
    // The number is read from at most five characters. In "#define ABC 64001" the blank is at 11,
    // the digits fill 12 to 16, and the search resumes at 18, past the first line-end character. A
    // shorter number stops at its first non-digit.
    std::string_view chiffres = aTexte.substr(blanc + 1, 5);
    pos = blanc + 7;
    std::int32_t id = 0;
    std::size_t n = 0;
    while (n < chiffres.size() && chiffres[n] >= '0' && chiffres[n] <= '9') id = id * 10 + (chiffres[n++] - '0');
    // A define without a value makes the search for a blank run into a later line, so a name
    // containing a line end is skipped.
    if (n == 0 || nom.empty() || nom.find_first_of("\r\n\t") != std::string_view::npos) continue;

    std::int32_t ligne = aTable.ChercherParCle(nom);
    if (ligne != AucuneLigne) {
      // A known key keeps its loaded text and only gains the number; the DRC text serves unknown
      // names alone.
      aTable.DefinirIdRessource(ligne, id, aModule);
    } else {
      auto* chaine = new TChaineTraduction();
      chaine->SetTexte(0, LireTexteDRC(nom, aTexte, positionTexte));
      aTable.Ajouter(std::string(nom), id, aModule, chaine);
    }
  }
}

std::string TDictionnaire::LireTexteDRC(std::string_view aNom, std::string_view aTexte, std::size_t& aPosition) {
  // The leading tab stops the search from matching the end of a longer name: looking for ABC does
  // not find XABC.
  std::string motif = "\t" + std::string(aNom) + ",\t\"";
  std::size_t debut = aTexte.find(motif, std::min(aPosition, aTexte.size()));
  // A name out of map order is looked for once from the start.
  if (debut == std::string_view::npos) debut = aTexte.find(motif);
  if (debut == std::string_view::npos) return {};
  std::string texte;
  std::size_t i = debut + motif.size();
  for (; i < aTexte.size() && aTexte[i] != '"'; ++i) {
    // A backslash takes the next character with it, so an escaped quote does not end the text. The
    // letters r and n become line-end characters, and others stand for themselves.
    if (aTexte[i] == '\\' && i + 1 < aTexte.size()) {
      char c = aTexte[++i];
      texte.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c);
    } else {
      texte.push_back(aTexte[i]);
    }
  }
  if (i >= aTexte.size()) return {};  // no closing quote: truncated map
  // Moved only after a complete text, so a failed search leaves the next one where it was.
  aPosition = i + 1;
  return ConvertirRetoursChariot(texte, RC_CRLF);
}

// ---------------------------------------------------------------------------

TDictionnaire* AcquerirDictionnaire() {
  std::lock_guard verrou(Verrou);
  // Created under the lock, so two threads cannot build two dictionaries. Each call needs one
  // RelacherDictionnaire, or the count never returns to zero.
  if (!Dictionnaire) Dictionnaire = new TDictionnaire();
  ++Utilisations;
  return Dictionnaire;
}

void RelacherDictionnaire() {
  std::lock_guard verrou(Verrou);
  if (--Utilisations <= 0) {
    Utilisations = 0;
    if (Finalise) {
      delete Dictionnaire;
      Dictionnaire = nullptr;
    }
  }
}

void FinaliserDictionnaire() {
  std::lock_guard verrou(Verrou);
  Finalise = true;
  // If a lookup is still running, the deletion is left to its RelacherDictionnaire. A dictionary
  // acquired after this point is built anew and deleted at its last release.
  if (Utilisations == 0) {
    delete Dictionnaire;
    Dictionnaire = nullptr;
  }
}

std::string TraduireCle(std::string_view aCle, std::int32_t aPageDeCode) {
  return Chercher([&](TDictionnaire& d, std::string& t) { return d.ChercherCle(aCle, t); }, aPageDeCode);
}

std::string TraduireCleAnsi(std::string_view aCle) { return TraduireCle(aCle, 0); }

std::string TraduireIdRessource(std::int32_t aId, HModule aModule) {
  // Code page 65001 is UTF-8.
  return TraduireIdRessourceEnPageDeCode(aId, aModule, 65001);
}

std::string TraduireIdRessourceEnPageDeCode(std::int32_t aId, HModule aModule, std::int32_t aPageDeCode) {
  return Chercher([&](TDictionnaire& d, std::string& t) { return d.ChercherIdRessource(aId, aModule, t); },
                  aPageDeCode);
}

std::string TraduireCleParDefaut(std::string_view aCle, std::string_view aTexteParDefaut) {
  return std::string(aTexteParDefaut);
}

bool ModuleDeRessourcesCharge() {
  // Both probes must give a non-empty text, since a missing entry yields an empty one.
  return !TraduireIdRessource(IdChaineRessourceMax, ModulePrincipal()).empty() &&
         !TraduireIdRessource(0, 0).empty();
}

void InitialiserTraduction() {
  {
    std::lock_guard verrou(Verrou);
    // Reset first, or the lookup below would delete the dictionary again on release.
    Finalise = false;
  }
  // The result is dropped: the call serves to build the dictionary now instead of at the first
  // translation.
  TraduireIdRessource(0, 0);
}

void FinaliserTraduction() { FinaliserDictionnaire(); }
