// What the users layer reads from files, from any bytes; the first byte chooses:
//   0: the HTTP server's parameter file (name TAB type TAB version TAB value):
//      the table keeps its parameters, each with its type, and only known
//      names change;
//   1: the lines of an HTML letter as a template gives them (items separated
//      by 0xFF, CR LF inside an item): cut for the mail, every line fits 1000
//      bytes, holds no line break, and no byte other than the line breaks cut
//      at is lost; the names for the headers never carry a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SemisFuzz.h"
#include "users/CourrierHTML.h"
#include "users/ParametresServeurHTTP.h"

namespace users_fichiers_fuzz_detail {

using namespace SemisFuzz;

const std::string& Dossier() {
  static const std::string d = [] {
    const std::string lDossier = std::filesystem::temp_directory_path() / "vestral-fuzz-users";
    std::filesystem::create_directories(lDossier);
    ::setenv("VESTRAL_DATA_DIR", lDossier.c_str(), 1);
    return lDossier;
  }();
  return d;
}

void ParametresHttp(const std::string& aOctets) {
  static const TParametresServeurHTTP* sDefaut = [] {
    std::filesystem::remove(TParametresServeurHTTP::FichierParametresHttp());
    return new TParametresServeurHTTP();
  }();
  {
    std::ofstream f(TParametresServeurHTTP::FichierParametresHttp(), std::ios::binary | std::ios::trunc);
    f.write(aOctets.data(), static_cast<std::streamsize>(aOctets.size()));
  }
  const TParametresServeurHTTP p;
  if (p.Parametres().size() != sDefaut->Parametres().size()) std::abort();
  for (size_t i = 0; i < p.Parametres().size(); ++i) {
    const auto& a = p.Parametres()[i];
    const auto& b = sDefaut->Parametres()[i];
    if (a.Nom.Vue() != b.Nom.Vue() || a.Type != b.Type || a.Version.Vue() != b.Version.Vue()) std::abort();
  }
}

std::string SansSautsDeLigne(std::string aTexte) {
  size_t p = 0;
  while ((p = aTexte.find("\r\n", p)) != std::string::npos) aTexte.erase(p, 2);
  return aTexte;
}

void LignesCourrier(const std::string& aOctets) {
  std::vector<std::string> lLignes;
  size_t lDebut = 0;
  while (lDebut <= aOctets.size()) {
    size_t lFin = aOctets.find('\xFF', lDebut);
    if (lFin == std::string::npos) lFin = aOctets.size();
    lLignes.push_back(aOctets.substr(lDebut, lFin - lDebut));
    lDebut = lFin + 1;
  }
  std::string lAttendu;
  for (const auto& l : lLignes) lAttendu += SansSautsDeLigne(l);
  std::vector<std::string> lCoupees = lLignes;
  CouperLignesMail(lCoupees, 1000);
  std::string lObtenu;
  for (const auto& l : lCoupees) {
    if (l.size() > 1000 || l.find("\r\n") != std::string::npos) std::abort();
    lObtenu += l;
  }
  if (lObtenu != lAttendu) std::abort();
  DoublerPointsMail(lLignes);
  for (const auto& l : lLignes)
    if (l.size() > 1000) std::abort();
  const std::string lNom = lLignes.front().substr(0, 200);
  if (lNom.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
    // A long encoded name is folded (CRLF then a space); any other line break would start a header.
    std::string lEntete = EnteteAdresse("vie.scolaire@lycee.example", lNom);
    for (size_t p = 0; (p = lEntete.find("\r\n ", p)) != std::string::npos;) lEntete.erase(p, 2);
    if (lEntete.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  (void)AdresseMailValide(lNom);
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  Dossier();
  TParametresServeurHTTP p;
  std::string lFichier;
  const char* lTypes[] = {"unknown", "cardinal", "boolean", "string"};
  for (const auto& e : p.Parametres())
    lFichier += e.Nom.Texte() + "\t" + lTypes[e.Type] + "\t" + e.Version.Texte() + "\t" + e.Valeur.Texte() + "\r\n";
  TOctets r{0};
  Ajouter(r, Texte(lFichier));
  aEcrire("parametres_http", r);
  r = {1};
  Ajouter(r, Texte("Monsieur Dupont\xFF<html><body>\r\n<p>Votre enfant a \xE9t\xE9 absent le 12/01/2026.</p>\r\n.\r\n"
                   "</body></html>\xFF" +
                   std::string(1200, 'a') + "\r\n" + std::string(30, 'b')));
  aEcrire("lettre_html", r);
}

}  // namespace users_fichiers_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(users_fichiers_fuzz_detail::Semer);
  users_fichiers_fuzz_detail::Dossier();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  using namespace users_fichiers_fuzz_detail;
  if (aTaille < 1) return 0;
  const std::string lOctets(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1);
  if (aDonnees[0] & 1)
    LignesCourrier(lOctets);
  else
    ParametresHttp(lOctets);
  return 0;
}
