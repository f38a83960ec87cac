#include "store/Traduction.h"

#include <iconv.h>

#include <map>
#include <mutex>
#include <utility>

#include "core/ChainesRessources.h"
#include "platform/Cp1252.h"
#include "store/HooksTraduction.h"

namespace Traduction_detail {

std::recursive_mutex Verrou;
TDictionnaire* Dictionnaire = nullptr;
std::int32_t Utilisations = 0;
bool Finalise = false;

std::string RemplacerTout(std::string aTexte, std::string_view aMotif, std::string_view aPar) {
  std::string sortie;
  std::size_t pos = 0;
  for (;;) {
    std::size_t trouve = aTexte.find(aMotif, pos);
    if (trouve == std::string::npos) break;
    sortie.append(aTexte, pos, trouve - pos);
    sortie.append(aPar);
    pos = trouve + aMotif.size();
  }
  sortie.append(aTexte, pos, std::string::npos);
  return sortie;
}

// Any CR LF, lone CR or lone LF becomes CR LF.
std::string EnCrLf(std::string_view aTexte) {
  std::string sortie;
  for (std::size_t i = 0; i < aTexte.size(); ++i) {
    char c = aTexte[i];
    if (c == '\r') {
      sortie += "\r\n";
      if (i + 1 < aTexte.size() && aTexte[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      sortie += "\r\n";
    } else {
      sortie.push_back(c);
    }
  }
  return sortie;
}

std::string ConvertirIconv(const std::string& aUtf8, std::int32_t aPageDeCode) {
  std::string nom = "CP" + std::to_string(aPageDeCode);
  iconv_t cd = iconv_open(nom.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return Utf8VersCp1252(aUtf8);
  std::string sortie(aUtf8.size() * 4 + 16, '\0');
  char* entree = const_cast<char*>(aUtf8.data());
  std::size_t resteEntree = aUtf8.size();
  char* sortiePtr = sortie.data();
  std::size_t resteSortie = sortie.size();
  while (resteEntree > 0) {
    if (iconv(cd, &entree, &resteEntree, &sortiePtr, &resteSortie) != static_cast<std::size_t>(-1)) break;
    if (resteSortie == 0) break;
    // A character the page lacks becomes '?'.
    std::size_t pos = 0;
    char32_t code;
    LireUtf8(std::string_view(entree, resteEntree), pos, code);
    entree += pos;
    resteEntree -= pos;
    *sortiePtr++ = '?';
    --resteSortie;
  }
  iconv_close(cd);
  sortie.resize(sortie.size() - resteSortie);
  return sortie;
}

std::string VersPageDeCode(const std::string& aUtf8, std::int32_t aPageDeCode) {
  if (aPageDeCode == 0 || aPageDeCode == 1252) return Utf8VersCp1252(aUtf8);
  if (aPageDeCode == 65001) return aUtf8;
  return ConvertirIconv(aUtf8, aPageDeCode);
}

// Runs a lookup on the dictionary, keeping it alive while the found text is
// converted outside the lock.
template <class F>
std::string Chercher(F aRecherche, std::int32_t aPageDeCode) {
  TDictionnaire* d = AcquerirDictionnaire();
  std::string utf8;
  bool trouve = aRecherche(*d, utf8);
  std::string texte = trouve ? VersPageDeCode(utf8, aPageDeCode) : std::string();
  RelacherDictionnaire();
  return texte;
}

}  // namespace Traduction_detail

using namespace Traduction_detail;

// ---------------------------------------------------------------------------

struct TTableTraductions::TDonnees {
  std::vector<TTraduction> Lignes;
  std::multimap<std::string, std::size_t, std::less<>> ParCle;
  std::map<std::pair<std::int32_t, HModule>, std::size_t> ParId;
};

TTableTraductions::TTableTraductions() : mDonnees(std::make_unique<TDonnees>()) { mDonnees->Lignes.reserve(1024); }
TTableTraductions::~TTableTraductions() = default;

const TTraduction* TTableTraductions::ChercherParCle(std::string_view aCle) const {
  auto it = mDonnees->ParCle.find(aCle);
  return it == mDonnees->ParCle.end() ? nullptr : &mDonnees->Lignes[it->second];
}

const TTraduction* TTableTraductions::ChercherParIdRessource(std::int32_t aId, HModule aModule) const {
  if (aId == 0 && aModule == 0) {
    // Not indexed: any row of a key that names no resource string.
    for (const auto& l : mDonnees->Lignes)
      if (l.IdRessource == 0 && l.Module == 0) return &l;
    return nullptr;
  }
  auto it = mDonnees->ParId.find({aId, aModule});
  return it == mDonnees->ParId.end() ? nullptr : &mDonnees->Lignes[it->second];
}

bool TTableTraductions::Creer(TTraduction aLigne) {
  bool indexe = aLigne.IdRessource != 0 || aLigne.Module != 0;
  if (indexe && mDonnees->ParId.count({aLigne.IdRessource, aLigne.Module})) return false;
  std::size_t n = mDonnees->Lignes.size();
  mDonnees->ParCle.emplace(aLigne.Cle, n);
  if (indexe) mDonnees->ParId[{aLigne.IdRessource, aLigne.Module}] = n;
  mDonnees->Lignes.push_back(std::move(aLigne));
  return true;
}

bool TTableTraductions::DefinirIdRessource(std::string_view aCle, std::int32_t aId, HModule aModule) {
  auto it = mDonnees->ParCle.find(aCle);
  if (it == mDonnees->ParCle.end()) return false;
  if ((aId != 0 || aModule != 0) && mDonnees->ParId.count({aId, aModule})) return false;
  TTraduction& l = mDonnees->Lignes[it->second];
  if (l.IdRessource != 0 || l.Module != 0) mDonnees->ParId.erase({l.IdRessource, l.Module});
  l.IdRessource = aId;
  l.Module = aModule;
  if (aId != 0 || aModule != 0) mDonnees->ParId[{aId, aModule}] = it->second;
  return true;
}

std::int32_t TTableTraductions::Nombre() const { return static_cast<std::int32_t>(mDonnees->Lignes.size()); }

// ---------------------------------------------------------------------------

TDictionnaire::TDictionnaire() : mTable(std::make_unique<TTableTraductions>()) {
  InstallerHooksTraduction();
  mModuleCourant = ModuleDeRessourcesDe(ModulePrincipal());
  ChargerChaines(mModuleCourant, *mTable);
  ChargerDRCModules(*mTable);
  TChangementDeLangue::Abonner(this);
}

TDictionnaire::~TDictionnaire() { TChangementDeLangue::Desabonner(this); }

bool TDictionnaire::ChercherCle(std::string_view aCle, std::string& aTexteUtf8) {
  std::lock_guard verrou(Verrou);
  const TTraduction* l = mTable->ChercherParCle(aCle);
  if (!l) return false;
  aTexteUtf8 = l->TexteUtf8;
  return true;
}

bool TDictionnaire::ChercherIdRessource(std::int32_t aId, HModule aModule, std::string& aTexteUtf8) {
  std::lock_guard verrou(Verrou);
  const TTraduction* l = mTable->ChercherParIdRessource(aId, aModule);
  if (!l) return false;
  aTexteUtf8 = l->TexteUtf8;
  return true;
}

bool TDictionnaire::PreparerLangue(HModule aModule) {
  std::lock_guard verrou(Verrou);
  auto table = std::make_unique<TTableTraductions>();
  ChargerChaines(aModule, *table);
  if (table->Nombre() == 0) return false;
  ChargerDRCModules(*table);
  mTablePreparee = std::move(table);
  mModulePrepare = aModule;
  return true;
}

void TDictionnaire::AppliquerLangue(HModule aModule) {
  std::lock_guard verrou(Verrou);
  if (!mTablePreparee) return;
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
  std::size_t pos = 0;
  for (;;) {
    std::size_t debut = texte.find(kDebutCle, pos);
    if (debut == std::string_view::npos) break;
    debut += kDebutCle.size();
    std::size_t finCle = texte.find(kFinCle, debut);
    if (finCle == std::string_view::npos) break;  // truncated entry: stop here
    std::size_t debutTexte = finCle + kFinCle.size();
    std::size_t finTexte = texte.find(kFinTexte, debutTexte);
    if (finTexte == std::string_view::npos) break;

    std::string cle = Utf8VersCp1252(texte.substr(debut, finCle - debut));
    cle = RemplacerTout(std::move(cle), "&amp;", "&");
    cle = RemplacerTout(std::move(cle), "&lt;", "<");
    cle = RemplacerTout(std::move(cle), "&gt;", ">");
    cle = RemplacerTout(std::move(cle), "&quot;", "\"");
    std::string valeur(texte.substr(debutTexte, finTexte - debutTexte));
    valeur = RemplacerTout(std::move(valeur), "&amp;", "&");
    valeur = RemplacerTout(std::move(valeur), "&lt;", "<");
    valeur = RemplacerTout(std::move(valeur), "&gt;", ">");

    TTraduction ligne;
    ligne.Cle = std::move(cle);
    ligne.TexteUtf8 = EnCrLf(valeur);
    aTable.Creer(std::move(ligne));
    pos = finTexte + kFinTexte.size();
  }
}

void TDictionnaire::ChargerDRCModules(TTableTraductions& aTable) {
  std::string fichier = LireDRCFichier();
  if (!fichier.empty()) ChargerDRC(aTable, fichier, true, ModulePrincipal());
  for (HModule m : ModulesCharges()) {
    std::string_view drc;
    if (TrouverRessource(m, "RCDATA", "DRC", drc)) ChargerDRC(aTable, drc, false, m);
  }
}

void TDictionnaire::ChargerDRC(TTableTraductions& aTable, std::string_view aTexte, bool aTracerInconnues,
                               HModule aModule) {
  static constexpr std::string_view kDefine = "#define ";
  std::size_t pos = 0, positionTexte = 0;
  for (;;) {
    std::size_t debut = aTexte.find(kDefine, pos);
    if (debut == std::string_view::npos) break;
    debut += kDefine.size();
    std::size_t blanc = aTexte.find(' ', debut);
    if (blanc == std::string_view::npos) break;  // truncated line: stop here
    std::string_view nom = aTexte.substr(debut, blanc - debut);
    std::string_view chiffres = aTexte.substr(blanc + 1, 5);
    pos = blanc + 7;
    std::int32_t id = 0;
    std::size_t n = 0;
    while (n < chiffres.size() && chiffres[n] >= '0' && chiffres[n] <= '9') id = id * 10 + (chiffres[n++] - '0');
    if (n == 0 || nom.empty() || nom.find_first_of("\r\n\t") != std::string_view::npos) continue;

    if (aTable.ChercherParCle(nom)) {
      aTable.DefinirIdRessource(nom, id, aModule);
    } else {
      TTraduction ligne;
      ligne.Cle = std::string(nom);
      ligne.IdRessource = id;
      ligne.Module = aModule;
      ligne.TexteUtf8 = Cp1252VersUtf8(LireTexteDRC(nom, aTexte, positionTexte));
      aTable.Creer(std::move(ligne));
    }
  }
}

std::string TDictionnaire::LireTexteDRC(std::string_view aNom, std::string_view aTexte, std::size_t& aPosition) {
  std::string motif = "\t" + std::string(aNom) + ",\t\"";
  std::size_t debut = aTexte.find(motif, std::min(aPosition, aTexte.size()));
  // A name out of map order is looked for once from the start.
  if (debut == std::string_view::npos) debut = aTexte.find(motif);
  if (debut == std::string_view::npos) return {};
  std::string texte;
  std::size_t i = debut + motif.size();
  for (; i < aTexte.size() && aTexte[i] != '"'; ++i) {
    if (aTexte[i] == '\\' && i + 1 < aTexte.size()) {
      char c = aTexte[++i];
      texte.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c);
    } else {
      texte.push_back(aTexte[i]);
    }
  }
  if (i >= aTexte.size()) return {};  // no closing quote: truncated map
  aPosition = i + 1;
  return EnCrLf(texte);
}

// ---------------------------------------------------------------------------

TDictionnaire* AcquerirDictionnaire() {
  std::lock_guard verrou(Verrou);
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
  return !TraduireIdRessource(IdChaineRessourceMax, ModulePrincipal()).empty() &&
         !TraduireIdRessource(0, 0).empty();
}

void InitialiserTraduction() {
  {
    std::lock_guard verrou(Verrou);
    Finalise = false;
  }
  TraduireIdRessource(0, 0);
}

void FinaliserTraduction() { FinaliserDictionnaire(); }
