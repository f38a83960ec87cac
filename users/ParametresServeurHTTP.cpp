/*
 * Holds the settings of the HTTP server and the buffers for its requests. The settings table
 * starts from built-in defaults, and a tab-separated file may then change the values of known
 * entries but cannot add any. InitialiserServeurHTTP creates the table first and the buffers
 * second, because the buffers take one switch from it; FinaliserServeurHTTP undoes this in
 * reverse. The two objects are single instances that the rest of the program reaches through the
 * accessors at the end.
 */
#include "users/ParametresServeurHTTP.h"

#include <cstdlib>
#include <fstream>

#include "core/RepertoireApplication.h"
#include "platform/Cp1252.h"
#include "platform/Unites.h"

namespace ParametresServeurHTTP_detail {

// At most 1,048,576 bytes of the file are read; what follows is ignored.
constexpr std::size_t kTailleFichierMax = 1 << 20;

struct Defaut {
  const char* nom;
  TypeParametre type;
  const char* valeur;
  const char* version;
};

// These entries are the complete list of settings the file can change. A file line must repeat the
// name, type and version given here, so changing a version makes existing lines for that entry
// ineffective.
const Defaut kDefauts[] = {
    {"PublierProfesseur", TP_Booleen, "true", "7.0.0.0"},
    {"PublierParent", TP_Booleen, "true", "7.0.0.0"},
    {"PublierEleve", TP_Booleen, "false", "8.0.0.0"},
    {"PublierEntreprise", TP_Booleen, "false", "8.0.0.0"},
    {"PublierPageCommune", TP_Booleen, "true", "7.0.0.0"},
    {"Port", TP_Chaine, "80", "7.0.0.0"},
    {"BloquerCache", TP_Booleen, "false", "7.0.0.0"},
    {"AutoPublication", TP_Booleen, "false", "7.0.0.0"},
    {"Iconifier", TP_Booleen, "false", "7.0.0.0"},
    {"PublierProfesseurWS", TP_Booleen, "true", "7.0.0.0"},
    {"PublierParentWS", TP_Booleen, "true", "7.0.0.0"},
    {"PublierEleveWS", TP_Booleen, "true", "8.0.0.0"},
    {"QuarantaineIPSuspecte", TP_Booleen, "false", "7.0.0.0"},
    {"DureeQuarantaineIPSuspecte", TP_Cardinal, "0", "7.0.0.0"},
    {"QuarantaineProxySuspect", TP_Booleen, "true", "7.0.0.0"},
    {"ConserverFichierSaisie", TP_Booleen, "false", "7.0.0.0"},
    {"PortWS", TP_Chaine, "8080", "7.0.0.0"},
    {"AdresseIpEntranteWS", TP_Chaine, "", "7.0.0.0"},
    {"PublierPourENT", TP_Booleen, "false", "7.0.0.0"},
    {"IPPublique", TP_Chaine, "", "7.0.0.0"},
    {"PortIPPublique", TP_Chaine, "", "7.0.2.0"},
    {"LogTotalWebService", TP_Booleen, "false", "7.0.0.0"},
    {"TypeIdentifiantResponsable", TP_Chaine, "Nom + Pr\xE9nom + Code INE", "8.0.0.0"},
    {"TypeIdentifiantProfesseur", TP_Chaine, "NUMEN", "8.0.0.0"},
    {"TypeIdentifiantEleve", TP_Chaine, "Code INE", "8.0.0.0"},
};

// Converts A to Z only and leaves other bytes alone, independent of the locale.
std::string Minuscules(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Both are null before initialisation and after finalisation.
std::unique_ptr<TParametresServeurHTTP> parametres;
std::unique_ptr<TBufferRequetesVestral> buffer;

}  // namespace ParametresServeurHTTP_detail

using namespace ParametresServeurHTTP_detail;

TypeParametre TypeParametreDepuisTexte(const std::string& aTexte) {
  const std::string t = Minuscules(aTexte);
  if (t == "cardinal") return TP_Cardinal;
  if (t == "boolean") return TP_Booleen;
  if (t == "string") return TP_Chaine;
  // No default has this type, so a file line with an unknown type word never matches an entry.
  return TP_Inconnu;
}

TParametresServeurHTTP::TParametresServeurHTTP() {
  // The defaults must be in place before the file is read, since ModifierParametre only changes
  // entries that exist.
  for (const Defaut& d : kDefauts) AjouterParametre(d.nom, d.type, d.valeur, d.version);
  LireFichierParametres();
}

// Compares without regard to case and gives null when nothing matches. The result points into
// table_ and must not outlive this object.
const TypeParametreServeurHTTP* TParametresServeurHTTP::Trouver(const std::string& aNom) const {
  const ShortString<40> nom(aNom);
  for (const auto& p : table_)
    if (AnsiSameText(p.Nom.Vue(), nom.Vue())) return &p;
  return nullptr;
}

bool TParametresServeurHTTP::AjouterParametre(const std::string& aNom, TypeParametre aType, const std::string& aDefaut,
                                              const std::string& aVersion) {
  // Names that differ only in case count as duplicates; the first entry stays and the new one is
  // dropped.
  if (Trouver(aNom)) return false;
  TypeParametreServeurHTTP p;
  p.Nom = aNom;
  p.Type = aType;
  p.Valeur = aDefaut;
  p.Version = aVersion;
  table_.push_back(p);
  return true;
}

bool TParametresServeurHTTP::ModifierParametre(const std::string& aNom, TypeParametre aType, const std::string& aValeur,
                                               const std::string& aVersion) {
  auto* p = const_cast<TypeParametreServeurHTTP*>(Trouver(aNom));
  // Trouver ignores case, so the exact spelling is checked here again: "port" finds "Port" but
  // changes nothing. False also covers a value equal to the current one, so it does not always
  // mean a refusal.
  if (!p || p->Nom.Vue() != aNom || p->Type != aType || p->Version.Vue() != aVersion || p->Valeur.Vue() == aValeur)
    return false;
  p->Valeur = aValeur;
  return true;
}

bool TParametresServeurHTTP::EstVrai(const std::string& aNom) const {
  const TypeParametreServeurHTTP* p = Trouver(aNom);
  // The value must be exactly "1" or "true", so "True" counts as false, as does an unknown name or
  // an entry that is not boolean.
  return p && p->Nom.Vue() == aNom && p->Type == TP_Booleen && (p->Valeur.Vue() == "1" || p->Valeur.Vue() == "true");
}

std::string TParametresServeurHTTP::FichierParametresHttp() {
  // An empty variable is treated like an unset one and leads to the application folder.
  if (const char* d = std::getenv("VESTRAL_DATA_DIR"); d && *d) {
    std::string dossier = d;
    if (dossier.back() != '/') dossier += '/';
    return dossier + "Client.cfg";
  }
  return RepertoireApplication() + "Client.cfg";
}

void TParametresServeurHTTP::LireFichierParametres() {
  std::ifstream f(FichierParametresHttp(), std::ios::binary);
  // A missing file is not an error: the defaults simply stay.
  if (!f) return;
  std::string contenu(kTailleFichierMax, '\0');
  f.read(contenu.data(), static_cast<std::streamsize>(contenu.size()));
  // Cuts the buffer to the bytes actually read, otherwise the zero padding would be parsed as a
  // line.
  contenu.resize(static_cast<std::size_t>(f.gcount()));
  std::size_t debut = 0;
  while (debut < contenu.size()) {
    std::size_t fin = contenu.find('\n', debut);
    // Lets a last line without a line feed count as well.
    if (fin == std::string::npos) fin = contenu.size();
    std::string ligne = contenu.substr(debut, fin - debut);
    debut = fin + 1;
    // The file is opened in binary mode, so the carriage return of a CR LF ending has to be
    // removed here or it would become part of the value.
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    if (ligne.empty()) continue;
    // name TAB type TAB version TAB value (the value may hold tabs)
    std::size_t t1 = ligne.find('\t');
    if (t1 == std::string::npos) continue;
    std::size_t t2 = ligne.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    std::size_t t3 = ligne.find('\t', t2 + 1);
    if (t3 == std::string::npos) continue;
    ModifierParametre(ligne.substr(0, t1), TypeParametreDepuisTexte(ligne.substr(t1 + 1, t2 - t1 - 1)),
                      ligne.substr(t3 + 1), ligne.substr(t2 + 1, t3 - t2 - 1));
  }
}

// The two large zones live on the heap behind pointers, so the object itself stays small.
TBufferRequetesVestral::TBufferRequetesVestral(bool aConserverFichierSaisie)
    : Zone1(std::make_unique<std::array<uint8_t, 80000>>()),
      Zone2(std::make_unique<std::array<uint8_t, 40000>>()),
      ConserverFichierSaisie(aConserverFichierSaisie) {
  Zone1->fill(0);
  Zone2->fill(0);
  Journal.Code = "VSTRLSAISIE026";
  Journal.Nom = "Saisies";
  Journal.Prefixe = "Saisies-";
  Journal.Extension = "log";
}

void InitialiserServeurHTTP() {
  parametres = std::make_unique<TParametresServeurHTTP>();
  // The switch is copied once here; a later change in the settings does not reach an existing
  // buffer.
  buffer = std::make_unique<TBufferRequetesVestral>(parametres->EstVrai("ConserverFichierSaisie"));
}

void FinaliserServeurHTTP() {
  buffer.reset();
  parametres.reset();
}

void EnregistrerUniteServeurHTTP() { EnregistrerUnite("ServeurHTTP", &InitialiserServeurHTTP, &FinaliserServeurHTTP); }

// Gives a pointer that the module still owns: callers must not delete it, and it ends with
// FinaliserServeurHTTP or a new initialisation.
TParametresServeurHTTP* ParametresServeurHTTP() { return parametres.get(); }
TBufferRequetesVestral* BufferRequetesVestral() { return buffer.get(); }
