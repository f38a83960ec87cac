/*
 * Keeps a registry of modules and finds resources in them by type and name. Listed modules point
 * to a table supplied by the caller, or to the program's own table; data modules are read from a
 * package file and own their bytes. Both kinds share one handle space and one lock, and
 * TrouverRessource searches the list before the data modules. A listed module also names the
 * module its resources come from, itself by default. The package format is written by
 * ConstruirePaquetRessources and checked in full by AnalyserPaquetRessources before a module is
 * registered.
 */
#include "platform/ModulesRessources.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace ModulesRessources_detail {

constexpr char kMagic[8] = {'V', 'R', 'E', 'S', 'P', 'A', 'K', '1'};
constexpr std::uint32_t kEntreesMax = 4096;
constexpr std::uint64_t kTailleMax = 64u * 1024u * 1024u;
// Data modules are numbered from here and listed modules from 2, which keeps the two ranges apart:
// a handle is looked up in both containers without saying which kind it is.
constexpr HModule kPremierModuleDonnees = 0x10000;

// Table is borrowed and must outlive the registration. It is null for the program, whose table
// TableDe picks at each lookup. Ressources holds the module's own handle unless another module has
// been set.
struct TModuleListe {
  HModule Handle;
  std::string Nom;
  const TTableRessources* Table;
  HModule Ressources;
};

struct TModuleDonnees {
  std::vector<TEntreePaquet> Entrees;
};

// The functions below take Verrou before touching the fields. It is recursive, so a thread already
// holding it can enter again.
struct TRegistre {
  std::recursive_mutex Verrou;
  std::vector<TModuleListe> Liste;
  std::map<HModule, std::shared_ptr<TModuleDonnees>> Donnees;
  const TTableRessources* TableTests = nullptr;
  HModule ProchainListe = 2;
  HModule ProchainDonnees = kPremierModuleDonnees;

  TRegistre() { Liste.push_back({HModuleProgramme, "vestral", nullptr, HModuleProgramme}); }

  // The pointer goes into the vector, so it holds only under the lock and until a module is added
  // or removed.
  TModuleListe* Trouver(HModule aModule) {
    for (auto& m : Liste)
      if (m.Handle == aModule) return &m;
    return nullptr;
  }
  const TTableRessources* TableDe(const TModuleListe& aModule) {
    if (aModule.Handle == HModuleProgramme)
      return TableTests ? TableTests : &RessourcesDuProgramme();
    return aModule.Table;
  }
};

TRegistre& Registre() {
  // Built at the first call, so modules can be registered during static initialisation whatever
  // the order of the source files.
  static TRegistre registre;
  return registre;
}

// Lowest byte first, whatever the machine: 0x12345678 is written as 78 56 34 12.
void EcrireU32(std::string& aSortie, std::uint32_t aValeur) {
  for (int i = 0; i < 4; ++i) aSortie.push_back(static_cast<char>((aValeur >> (8 * i)) & 0xFF));
}

// Testing aPos against the size first keeps the subtraction from wrapping below zero. On failure
// neither aPos nor aValeur changes.
bool LireU32(std::string_view aOctets, std::size_t& aPos, std::uint32_t& aValeur) {
  if (aPos > aOctets.size() || aOctets.size() - aPos < 4) return false;
  aValeur = 0;
  // Passing through unsigned char matters: a byte such as 0xE9 in a signed char would be extended
  // to 0xFFFFFFE9 and spoil the higher bytes.
  for (int i = 0; i < 4; ++i)
    aValeur |= static_cast<std::uint32_t>(static_cast<unsigned char>(aOctets[aPos + i])) << (8 * i);
  aPos += 4;
  return true;
}

// A name is one length byte followed by that many bytes, so 1 to 255 of them; an empty name is
// refused.
bool LireNom(std::string_view aOctets, std::size_t& aPos, std::string& aNom) {
  if (aPos >= aOctets.size()) return false;
  std::size_t longueur = static_cast<unsigned char>(aOctets[aPos++]);
  if (longueur == 0 || aOctets.size() - aPos < longueur) return false;
  aNom.assign(aOctets.substr(aPos, longueur));
  aPos += longueur;
  return true;
}

bool Echec(std::string* aErreur, const char* aRaison) {
  if (aErreur) *aErreur = aRaison;
  return false;
}

}  // namespace ModulesRessources_detail

using namespace ModulesRessources_detail;

HModule ModulePrincipal() { return HModuleProgramme; }

std::vector<HModule> ModulesCharges() {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  std::vector<HModule> liste;
  for (auto& m : r.Liste) liste.push_back(m.Handle);
  return liste;
}

HModule EnregistrerModule(const std::string& aNom, const TTableRessources* aTable) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  HModule h = r.ProchainListe++;
  r.Liste.push_back({h, aNom, aTable, h});
  return h;
}

void DesenregistrerModule(HModule aModule) {
  // The program's entry is permanent: TableDe and ModulePrincipal rely on its handle.
  if (aModule == HModuleProgramme) return;
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  r.Liste.erase(std::remove_if(r.Liste.begin(), r.Liste.end(),
                               [&](const TModuleListe& m) { return m.Handle == aModule; }),
                r.Liste.end());
}

std::string NomModule(HModule aModule) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  auto* m = r.Trouver(aModule);
  return m ? m->Nom : std::string();
}

HModule ModuleDeRessourcesDe(HModule aModule) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  auto* m = r.Trouver(aModule);
  return m ? m->Ressources : 0;
}

// Passing 0 for aRessources makes the module its own resource module again. An unknown aModule is
// ignored.
void DefinirModuleDeRessources(HModule aModule, HModule aRessources) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  if (auto* m = r.Trouver(aModule)) m->Ressources = aRessources ? aRessources : aModule;
}

// Type and name must match exactly, case included. aDonnees is a view, not a copy: for a data
// module it points into the bytes the registry holds and ends with LibererModule. It is left
// untouched when nothing is found.
bool TrouverRessource(HModule aModule, std::string_view aType, std::string_view aNom,
                      std::string_view& aDonnees) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  if (auto* m = r.Trouver(aModule)) {
    const TTableRessources* table = r.TableDe(*m);
    // A listed module may be registered without a table; it then has no resources, and the data
    // modules are not searched in its place.
    if (!table) return false;
    for (std::uint32_t i = 0; i < table->Nombre; ++i) {
      const auto& e = table->Entrees[i];
      if (aType == e.Type && aNom == e.Nom) {
        aDonnees = std::string_view(reinterpret_cast<const char*>(e.Donnees), e.Taille);
        return true;
      }
    }
    return false;
  }
  auto it = r.Donnees.find(aModule);
  if (it == r.Donnees.end()) return false;
  for (const auto& e : it->second->Entrees)
    if (e.Type == aType && e.Nom == aNom) {
      aDonnees = e.Donnees;
      return true;
    }
  return false;
}

HModule ChargerModuleDonnees(const std::string& aChemin) {
  std::ifstream f(aChemin, std::ios::binary);
  if (!f) return 0;
  f.seekg(0, std::ios::end);
  std::streamoff taille = f.tellg();
  // This also catches a failed tellg, which gives -1, and limits the size before memory is
  // reserved for it.
  if (taille <= 0 || static_cast<std::uint64_t>(taille) > kTailleMax) return 0;
  f.seekg(0);
  std::string octets(static_cast<std::size_t>(taille), '\0');
  if (!f.read(octets.data(), taille)) return 0;
  auto module = std::make_shared<TModuleDonnees>();
  // Reading and parsing are done before the lock is taken, so a slow file does not hold up other
  // threads, and a bad package uses up no handle.
  if (!AnalyserPaquetRessources(octets, module->Entrees)) return 0;
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  HModule h = r.ProchainDonnees++;
  // 0 is the failure result and must not be given out as a handle, so a counter that wraps starts
  // again at the first data handle.
  if (r.ProchainDonnees == 0) r.ProchainDonnees = kPremierModuleDonnees;
  r.Donnees[h] = std::move(module);
  return h;
}

void LibererModule(HModule aModule) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  // Only data modules are held in Donnees; for a listed or unknown handle this returns without any
  // change.
  if (r.Donnees.erase(aModule) == 0) return;
  // A listed module whose resource module is gone falls back on itself.
  for (auto& m : r.Liste)
    if (m.Ressources == aModule) m.Ressources = m.Handle;
}

bool ModuleCharge(HModule aModule) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  return r.Trouver(aModule) != nullptr || r.Donnees.count(aModule) != 0;
}

// Writes the signature, the entry count, the table of entries, then all the data end to end. Each
// offset counts from the start of the package, so the size of the table must be known before its
// first entry is written.
std::string ConstruirePaquetRessources(const std::vector<TEntreePaquet>& aEntrees) {
  std::string tableau;
  std::size_t debutDonnees = sizeof kMagic + 4;
  // Each entry takes two length bytes, its type and name, and two 32-bit numbers. A single entry
  // "T"/"N" takes 2 + 1 + 1 + 8 = 12 bytes, so its data starts at 12 + 12 = 24.
  for (const auto& e : aEntrees) debutDonnees += 2 + e.Type.size() + e.Nom.size() + 8;
  std::string donnees;
  for (const auto& e : aEntrees) {
    tableau.push_back(static_cast<char>(e.Type.size()));
    tableau += e.Type;
    tableau.push_back(static_cast<char>(e.Nom.size()));
    tableau += e.Nom;
    EcrireU32(tableau, static_cast<std::uint32_t>(debutDonnees + donnees.size()));
    EcrireU32(tableau, static_cast<std::uint32_t>(e.Donnees.size()));
    donnees += e.Donnees;
  }
  std::string sortie(kMagic, sizeof kMagic);
  EcrireU32(sortie, static_cast<std::uint32_t>(aEntrees.size()));
  return sortie + tableau + donnees;
}

// Entries are built in a local list and handed over only at the end, so a refused package leaves
// aEntrees empty, not half filled. aErreur may be null and is written only on failure.
bool AnalyserPaquetRessources(std::string_view aOctets, std::vector<TEntreePaquet>& aEntrees,
                              std::string* aErreur) {
  aEntrees.clear();
  std::vector<TEntreePaquet> entrees;
  if (aOctets.size() > kTailleMax) return Echec(aErreur, "paquet trop grand");
  if (aOctets.size() < sizeof kMagic + 4 || std::memcmp(aOctets.data(), kMagic, sizeof kMagic) != 0)
    return Echec(aErreur, "signature absente");
  std::size_t pos = sizeof kMagic;
  std::uint32_t nombre = 0;
  // The result needs no test: the size check above already guarantees these four bytes.
  LireU32(aOctets, pos, nombre);
  if (nombre == 0 || nombre > kEntreesMax) return Echec(aErreur, "nombre d'entr\xE9" "es invalide");
  struct Plage {
    std::uint32_t Debut, Taille;
  };
  std::vector<Plage> plages;
  for (std::uint32_t i = 0; i < nombre; ++i) {
    TEntreePaquet e;
    Plage p{};
    if (!LireNom(aOctets, pos, e.Type) || !LireNom(aOctets, pos, e.Nom) ||
        !LireU32(aOctets, pos, p.Debut) || !LireU32(aOctets, pos, p.Taille))
      return Echec(aErreur, "table des entr\xE9" "es tronqu\xE9" "e");
    // A lookup returns the first match, so a second entry with the same type and name could never
    // be reached; the package is refused instead.
    for (const auto& autre : entrees)
      if (autre.Type == e.Type && autre.Nom == e.Nom) return Echec(aErreur, "entr\xE9" "e en double");
    entrees.push_back(std::move(e));
    plages.push_back(p);
  }
  for (std::size_t i = 0; i < plages.size(); ++i) {
    // The sum is made in 64 bits because it can exceed 32: 0xFFFFFFF0 + 0x20 would wrap to 0x10
    // and pass the size check.
    std::uint64_t fin = std::uint64_t{plages[i].Debut} + plages[i].Taille;
    // After the loop above, pos is the end of the table, so data may not start inside the header
    // or the table. This is why the ranges are checked in a second pass.
    if (plages[i].Debut < pos || fin > aOctets.size()) return Echec(aErreur, "donn\xE9" "es hors du fichier");
    entrees[i].Donnees.assign(aOctets.substr(plages[i].Debut, plages[i].Taille));
  }
  aEntrees = std::move(entrees);
  return true;
}

// A null table brings the program's own resources back. The table is not copied and must live as
// long as it is set. Each listed module also becomes its own resource module again, so a choice
// made by one test does not reach the next.
void RemplacerRessourcesProgrammePourTests(const TTableRessources* aTable) {
  auto& r = Registre();
  std::lock_guard verrou(r.Verrou);
  r.TableTests = aTable;
  for (auto& m : r.Liste) m.Ressources = m.Handle;
}
