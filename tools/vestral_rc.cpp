// Build-time resource compiler: turns the files under resources/ into a C++
// source of byte arrays registered by (type, name) for the program's module.
//
//   vestral_rc <out.cpp> <catalogue.txt> [TYPE:NAME=file]...
//   vestral_rc --module-langue <out.pack> <catalogue.txt>
//
// The second form writes a language module: a resource pack (format in
// platform/ModulesRessources.h) holding the catalogue as "CHAINES".
//
// The catalogue (one "Key<TAB>Text" per line, UTF-8, '#' starts a comment,
// "\n", "\t" and "\\" are escapes in texts) becomes the RCDATA resource
// "CHAINES"; the resource strings of resources/ChainesRessources.def become
// the RCDATA resource "DRC" (the compiler's map format, Windows-1252, CR LF).
// Every other argument embeds one file as it stands.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ChaineRessource {
  const char* Nom;
  const char* Texte;
};

const ChaineRessource kChaines[] = {
#define VESTRAL_CHAINE_RESSOURCE(Nom, Texte) {#Nom, Texte},
#include "resources/ChainesRessources.def"
#undef VESTRAL_CHAINE_RESSOURCE
};

struct Ressource {
  std::string Type, Nom, Donnees;
};

bool LireFichier(const std::string& aChemin, std::string& aTexte) {
  std::ifstream f(aChemin, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  aTexte = s.str();
  return true;
}

// UTF-8 to Windows-1252 (the characters of the 0x80-0x9F row by table).
std::string VersCp1252(const std::string& aUtf8) {
  static const char32_t kLigne80[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                        0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                        0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::string sortie;
  for (std::size_t i = 0; i < aUtf8.size();) {
    unsigned char c = static_cast<unsigned char>(aUtf8[i]);
    char32_t code;
    int n;
    if (c < 0x80) { code = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; n = 3; }
    else { code = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + k < aUtf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(aUtf8[i + k]) & 0x3F);
    i += n;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      sortie.push_back(static_cast<char>(code));
      continue;
    }
    char octet = '?';
    for (int k = 0; k < 32; ++k)
      if (kLigne80[k] == code) octet = static_cast<char>(0x80 + k);
    sortie.push_back(octet);
  }
  return sortie;
}

std::string EchapperXml(const std::string& aTexte, bool aGuillemets) {
  std::string s;
  for (char c : aTexte) {
    if (c == '&') s += "&amp;";
    else if (c == '<') s += "&lt;";
    else if (c == '>') s += "&gt;";
    else if (c == '"' && aGuillemets) s += "&quot;";
    else s.push_back(c);
  }
  return s;
}

bool Catalogue(const std::string& aTexte, std::string& aChaines) {
  aChaines = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<chaines>\r\n";
  std::istringstream lignes(aTexte);
  std::string ligne;
  int numero = 0;
  while (std::getline(lignes, ligne)) {
    ++numero;
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    if (ligne.empty() || ligne[0] == '#') continue;
    auto tab = ligne.find('\t');
    if (tab == std::string::npos || tab == 0) {
      std::cerr << "catalogue, ligne " << numero << " : cl\xC3\xA9 sans texte\n";
      return false;
    }
    std::string texte;
    for (std::size_t i = tab + 1; i < ligne.size(); ++i) {
      if (ligne[i] == '\\' && i + 1 < ligne.size()) {
        char e = ligne[++i];
        texte.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
      } else {
        texte.push_back(ligne[i]);
      }
    }
    aChaines += "  <chaine cle=\"" + EchapperXml(ligne.substr(0, tab), true) + "\">" + EchapperXml(texte, false) +
                "</chaine>\r\n";
  }
  aChaines += "</chaines>\r\n";
  return true;
}

std::string Drc() {
  std::string s = "/* VESTRAL : cha\xEEnes de ressources du programme */\r\n";
  int id = 65535;
  for (const auto& c : kChaines) s += "#define " + std::string(c.Nom) + " " + std::to_string(id--) + "\r\n";
  s += "STRINGTABLE\r\nBEGIN\r\n";
  for (const auto& c : kChaines) {
    s += "\t" + std::string(c.Nom) + ",\t\"";
    for (char ch : VersCp1252(c.Texte)) {
      if (ch == '\r') s += "\\r";
      else if (ch == '\n') s += "\\n";
      else if (ch == '"' || ch == '\\') { s.push_back('\\'); s.push_back(ch); }
      else s.push_back(ch);
    }
    s += "\"\r\n";
  }
  s += "END\r\n";
  return s;
}

void EcrireU32(std::string& aSortie, std::uint32_t aValeur) {
  for (int i = 0; i < 4; ++i) aSortie.push_back(static_cast<char>((aValeur >> (8 * i)) & 0xFF));
}

// Same layout as ConstruirePaquetRessources (platform/ModulesRessources.cpp).
std::string Paquet(const std::vector<Ressource>& aRessources) {
  std::size_t debut = 8 + 4;
  for (const auto& r : aRessources) debut += 2 + r.Type.size() + r.Nom.size() + 8;
  std::string tableau, donnees;
  for (const auto& r : aRessources) {
    tableau.push_back(static_cast<char>(r.Type.size()));
    tableau += r.Type;
    tableau.push_back(static_cast<char>(r.Nom.size()));
    tableau += r.Nom;
    EcrireU32(tableau, static_cast<std::uint32_t>(debut + donnees.size()));
    EcrireU32(tableau, static_cast<std::uint32_t>(r.Donnees.size()));
    donnees += r.Donnees;
  }
  std::string sortie = "VRESPAK1";
  EcrireU32(sortie, static_cast<std::uint32_t>(aRessources.size()));
  return sortie + tableau + donnees;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--module-langue") {
    std::string catalogue, chaines;
    if (!LireFichier(argv[3], catalogue) || !Catalogue(catalogue, chaines)) {
      std::cerr << "vestral_rc: catalogue illisible: " << argv[3] << "\n";
      return 1;
    }
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f << Paquet({{"RCDATA", "CHAINES", chaines}});
    return f ? 0 : 1;
  }
  if (argc < 3) {
    std::cerr << "usage: vestral_rc <out.cpp> <catalogue.txt> [TYPE:NAME=file]...\n";
    return 2;
  }
  std::vector<Ressource> ressources;
  std::string catalogue, chaines;
  if (!LireFichier(argv[2], catalogue) || !Catalogue(catalogue, chaines)) {
    std::cerr << "vestral_rc: catalogue illisible: " << argv[2] << "\n";
    return 1;
  }
  ressources.push_back({"RCDATA", "CHAINES", chaines});
  ressources.push_back({"RCDATA", "DRC", Drc()});
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    auto deuxPoints = a.find(':'), egal = a.find('=');
    if (deuxPoints == std::string::npos || egal == std::string::npos || egal < deuxPoints) {
      std::cerr << "vestral_rc: argument invalide: " << a << "\n";
      return 2;
    }
    Ressource r{a.substr(0, deuxPoints), a.substr(deuxPoints + 1, egal - deuxPoints - 1), {}};
    if (!LireFichier(a.substr(egal + 1), r.Donnees)) {
      std::cerr << "vestral_rc: fichier illisible: " << a.substr(egal + 1) << "\n";
      return 1;
    }
    ressources.push_back(std::move(r));
  }

  std::ostringstream out;
  out << "// Generated by tools/vestral_rc from resources/: do not edit.\n"
      << "#include \"platform/ModulesRessources.h\"\n\nnamespace {\n";
  for (std::size_t i = 0; i < ressources.size(); ++i) {
    out << "const unsigned char kDonnees" << i << "[] = {";
    const std::string& d = ressources[i].Donnees;
    for (std::size_t k = 0; k < d.size(); ++k) {
      if (k % 24 == 0) out << "\n ";
      out << static_cast<unsigned>(static_cast<unsigned char>(d[k])) << ',';
    }
    out << "0};\n";
  }
  out << "const TRessourceEmbarquee kEntrees[] = {\n";
  for (std::size_t i = 0; i < ressources.size(); ++i)
    out << "  {\"" << ressources[i].Type << "\", \"" << ressources[i].Nom << "\", kDonnees" << i << ", "
        << ressources[i].Donnees.size() << "u},\n";
  out << "};\nconst TTableRessources kTable{kEntrees, " << ressources.size() << "u};\n}  // namespace\n\n"
      << "const TTableRessources& RessourcesDuProgramme() { return kTable; }\n";

  // Rewrite only on change, so that an unchanged catalogue recompiles nothing.
  std::string ancien, nouveau = out.str();
  if (LireFichier(argv[1], ancien) && ancien == nouveau) return 0;
  std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
  f << nouveau;
  return f ? 0 : 1;
}
