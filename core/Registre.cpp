/*
 * Reads and writes the product's settings through one shared TRegistre and a key prefix built at
 * start-up. InitialiserRegistre must run first: until then, session and client writes do nothing
 * and reads give an empty string. Callers detect a failure through EnErreur on the shared object,
 * which the next read or write resets.
 */
#include "core/Registre.h"

#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "platform/RegistreFichier.h"
#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TRegistre, TObject)

std::int32_t NombreBasesMemorisees = 0;

namespace Registre_detail {

// A value of exactly this many bytes is still accepted.
constexpr std::size_t kTailleMaxLue = 16383;

TRegistre* Registre = nullptr;
std::string Cle;

std::string Entre(const std::string& s) { return "\"" + s + "\""; }

std::string Session() { return Cle + "Session"; }
std::string Client() { return Cle + "Client"; }

}  // namespace Registre_detail

using namespace Registre_detail;

void TRegistre::EcrireChaine(const std::string& aChemin, const std::string& aNom, const std::string& aValeur) {
  // Only the flag is reset. MessageErreur keeps its old text after a success, so it means
  // something only while EnErreur is true.
  EnErreur = false;
  switch (TRegistreFichier::Ecrire(aChemin, aNom, TValeurRegistre::DeChaine(aValeur))) {
    case TRegistreFichier::TResultat::Ok:
      return;
    case TRegistreFichier::TResultat::EchecEcriture:
      EnErreur = true;
      MessageErreur = "RegSetValueEx failed for path " + Entre(aChemin) + " key " + Entre(aNom);
      return;
    default:
      EnErreur = true;
      MessageErreur = "CreateKey failed for path " + Entre(aChemin);
      return;
  }
}

std::string TRegistre::LireChaine(const std::string& aChemin, const std::string& aNom) {
  EnErreur = false;
  TValeurRegistre v;
  const auto r = TRegistreFichier::Lire(aChemin, aNom, v);
  if (r == TRegistreFichier::TResultat::CleAbsente) {
    EnErreur = true;
    MessageErreur = "OpenKey failed for path " + Entre(aChemin);
    return std::string();
  }
  // The size is tested on the raw bytes, so an oversized value is refused even if a zero byte
  // would have cut it short.
  if (r != TRegistreFichier::TResultat::Ok || v.Octets.size() > kTailleMaxLue) {
    EnErreur = true;
    MessageErreur = "Key " + Entre(aNom) + " not found in path " + Entre(aChemin);
    return std::string();
  }
  const std::size_t zero = v.Octets.find('\0');
  return zero == std::string::npos ? v.Octets : v.Octets.substr(0, zero);
}

void InitialiserRegistre(ProcObtenirVersion aObtenirVersion) {
  // A second call keeps the object, so pointers from RegistreProduit stay valid, but rebuilds the
  // key.
  if (!Registre) Registre = new TRegistre();
  TypeVersion v = VersionApplication;
  if (aObtenirVersion) aObtenirVersion(v);
  Cle = "Software\\Tarvelle Soft\\" + v.Nom + "\\" + std::to_string(v.Majeure) + "." + std::to_string(v.Mineure) + "\\";
  // Must follow the assignment of Cle, because the session path is computed from it.
  LireNombreBasesMemorisees();
}

TRegistre* RegistreProduit() { return Registre; }
const std::string& CleProduit() { return Cle; }

void EcrireValeurSession(const std::string& aNom, const std::string& aValeur) {
  if (Registre) Registre->EcrireChaine(Session(), aNom, aValeur);
}

std::string LireValeurSession(const std::string& aNom) {
  return Registre ? Registre->LireChaine(Session(), aNom) : std::string();
}

void EcrireValeurClient(const std::string& aNom, const std::string& aValeur) {
  if (Registre) Registre->EcrireChaine(Client(), aNom, aValeur);
}

std::string LireValeurClient(const std::string& aNom) {
  return Registre ? Registre->LireChaine(Client(), aNom) : std::string();
}

std::string LireBaseMemorisee(std::int32_t aNumero) { return LireValeurSession("Base " + std::to_string(aNumero)); }

void MemoriserBase(const std::string& aChemin) {
  if (!Registre) return;
  std::string precedente;
  // Each entry moves down one place until a gap, a failed read or the same path ends the walk.
  // With D C B A stored, memorising B writes D to place 2 and C to place 3, stops there, and then
  // puts B first.
  for (std::int32_t i = 1; i <= 20; ++i) {
    const std::string courante = LireBaseMemorisee(i);
    // Decided before the write below, which resets EnErreur. The comparison ignores case, so the
    // same path in other capitals moves up instead of appearing twice.
    const bool arret = Registre->EnErreur || courante.empty() || AnsiSameText(courante, aChemin);
    if (i > 1) EcrireValeurSession("Base " + std::to_string(i), precedente);
    precedente = courante;
    if (arret) break;
  }
  // Written last: the loop still had to read the old first entry.
  EcrireValeurSession("Base 1", aChemin);
}

void EcrireBaseProfesseurSurDisquette(const std::string& aValeur) {
  EcrireValeurSession("BaseProfesseurSurDisquette", aValeur);
}

void LireNombreBasesMemorisees() {
  std::int32_t n = 0;
  // An unreadable or negative number is a damaged setting: it gets its default back
  // rather than stopping the program at start-up.
  if (!TryStrToInt(LireValeurSession("NombreBasesMemorisees"), n) || n < 0) {
    // Set before the write, which saves this variable.
    NombreBasesMemorisees = 5;
    EcrireNombreBasesMemorisees();
    return;
  }
  NombreBasesMemorisees = n;
}

void EcrireNombreBasesMemorisees() { EcrireValeurSession("NombreBasesMemorisees", std::to_string(NombreBasesMemorisees)); }

void EnregistrerUniteRegistre() {
  EnregistrerUnite("Registre", [] { AnnoncerInitialisation("Registre"); },
                   [] {
                     AnnoncerFinalisation("Registre");
                     // Nulling the pointer turns later session and client calls into no-ops.
                     FreeAndNil(Registre);
                     Cle.clear();
                   });
}
