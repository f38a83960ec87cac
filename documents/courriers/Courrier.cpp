/*
 * Moves a letter between its stored byte form and a header plus rich text, and turns its text into
 * mail. Reading goes from a server request to the answer's bytes, then through ChargerFlux, which
 * rewrites older header layouts into the current 400 bytes before the RTF is loaded. Writing goes
 * through EnregistrementCourrier, which stamps version 9 on whatever layout was read. The header
 * stays raw bytes at fixed offsets, changed in place by these steps. Without a text object,
 * loading and storing report success and send nothing.
 */
#include "documents/courriers/Courrier.h"

#include <QTextBlock>
#include <QTextCursor>
#include <cmath>
#include <cstring>

#include "link/CodeTraitement.h"
#include "link/VclClient.h"
#include "platform/Cp1252.h"
#include "platform/ShortString.h"
#include "store/Traduction.h"
#include "tables/LienServeur.h"
#include "tables/personnes/Eleves.h"
#include "users/CourrierHTML.h"

namespace Courrier_detail {
// Copies through memcpy because a field may sit at any byte offset, where a cast pointer could be
// misaligned. The bytes are taken in the machine's own order.
template <class T>
T Lire(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Ecrire(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

uint8_t LireParDefaut(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                      std::vector<uint8_t>& aReponse) {
  return RequeteAuServeurReponseAllouee(aCode, aValeur, aTaille, aDonnees, aAttente, aReponse);
}

// The table is built on first use and returned by reference, so assigning to its Lire member
// replaces the request for later loads.
TypeRequetesCourrier& Requetes() {
  static TypeRequetesCourrier r{&LireParDefaut};
  return r;
}

// Letter-type names of the version-8 models and their category.
uint8_t CategorieVersion8(const std::string& aNom, uint8_t aCategorie) {
  // An exact, case-sensitive name wins over the stored category. Other letters shift by 5 from
  // category 3 up (3 becomes 8), and 0 to 2 stay.
  if (aNom == "Devoir supl") return 3;
  if (aNom == "Exclusion_cours") return 5;
  if (aNom == "Retenue") return 4;
  if (aNom == "TIG") return 6;
  if (aNom == "site internet") return 12;
  return aCategorie >= 3 ? static_cast<uint8_t>(aCategorie + 5) : aCategorie;
}

// One centimetre is 1440 / 2.54 = 566.929 twips. The result is rounded to nearest, so 10.9 cm
// gives 6180.
int32_t Twips(double aCm) { return static_cast<int32_t>(std::lround(aCm * 566.929)); }
}  // namespace Courrier_detail

uint8_t ConserverCourriersEnvoyes = 1;

TypeRequetesCourrier& RequetesCourrier() { return Courrier_detail::Requetes(); }
void ReinitialiserRequetesCourrier() { Courrier_detail::Requetes() = {&Courrier_detail::LireParDefaut}; }

int32_t TEnteteCourrier::Version() const { return Courrier_detail::Lire<int32_t>(Octets.data() + OffsetVersion); }
void TEnteteCourrier::DefinirVersion(int32_t v) { Courrier_detail::Ecrire(Octets.data() + OffsetVersion, v); }
std::string TEnteteCourrier::NomLettreType() const {
  // The length byte and 24 characters fill offsets 336 to 360, right up to the category at 361.
  ShortString<24> s;
  s.Lire(Octets.data() + OffsetNomLettreType);
  return s.Texte();
}
int32_t TEnteteCourrier::Personne() const { return Courrier_detail::Lire<int32_t>(Octets.data() + OffsetPersonne); }
void TEnteteCourrier::DefinirPersonne(int32_t v) { Courrier_detail::Ecrire(Octets.data() + OffsetPersonne, v); }
double TEnteteCourrier::DateModele() const { return Courrier_detail::Lire<double>(Octets.data() + OffsetDateModele); }
void TEnteteCourrier::DefinirDateModele(double v) { Courrier_detail::Ecrire(Octets.data() + OffsetDateModele, v); }
double TEnteteCourrier::DateEnvoi() const { return Courrier_detail::Lire<double>(Octets.data() + OffsetDateEnvoi); }
void TEnteteCourrier::DefinirDateEnvoi(double v) { Courrier_detail::Ecrire(Octets.data() + OffsetDateEnvoi, v); }

TZelCourrier::TZelCourrier(TTexteRiche* aTexte, bool aCreer) : FTexte(aTexte) {
  // A text passed in stays the caller's to delete; only one created here is marked as owned.
  if (!FTexte && aCreer) {
    FTexte = new TTexteRiche;
    FProprietaire = true;
  }
}

TZelCourrier::~TZelCourrier() {
  if (FProprietaire) delete FTexte;
}

std::vector<uint8_t> TZelCourrier::RequeteLecture(const std::string& aNom) const {
  std::vector<uint8_t> r(TailleRequeteLectureCourrier, 0);
  ShortString<255>(aNom).Ecrire(r.data());
  std::memcpy(r.data() + 256, FEntete.Octets.data(), TailleEnteteCourrier);
  return r;
}

bool TZelCourrier::ChargerCourrier(const std::string& aNom, bool aAttente) {
  FAbsentDuServeur = false;
  if (!FTexte) return true;
  const std::vector<uint8_t> lRequete = RequeteLecture(aNom);
  std::vector<uint8_t> lReponse;
  EmpilerCommande(CM_LIRE_COURRIER_ELEVE);
  auto lLire = RequetesCourrier().Lire ? RequetesCourrier().Lire : &Courrier_detail::LireParDefaut;
  const uint8_t r =
      lLire(CM_LIRE_COURRIER_ELEVE, 0, static_cast<uint32_t>(lRequete.size()), lRequete.data(), aAttente, lReponse);
  // Popped before any return, so the command stack stays balanced when the request fails.
  DepilerCommande();
  // A nonzero result with no bytes means the server answered and has no such letter; a zero result
  // is a failed request and leaves this false.
  FAbsentDuServeur = r != 0 && lReponse.empty();
  if (r == 0 || lReponse.empty()) return false;
  return ChargerFlux(lReponse);
}

bool TZelCourrier::ChargerFlux(const std::vector<uint8_t>& aFlux) {
  using Courrier_detail::Lire;
  if (!FTexte) return true;
  if (aFlux.size() < 4) return false;
  const int32_t v = Lire<int32_t>(aFlux.data());
  // Header size by version: 376 bytes for 1 and 2, 384 for other values up to 6, 400 from 7 on.
  size_t lTailleEntete = 400;
  int64_t lFin = 0;
  if (v == 1 || v == 2) {
    lTailleEntete = 376;
  } else if (v <= 6) {
    lTailleEntete = 384;
  }
  if (aFlux.size() < lTailleEntete) return false;
  if (v <= 6) {
    const int32_t n = Lire<int32_t>(aFlux.data() + 372);
    // The count is widened before the multiplication so that it cannot overflow, and the
    // subtraction cannot wrap because the header size was checked above. With n = 100, 2000 bytes
    // must follow the header.
    if (n < 0 || static_cast<uint64_t>(n) * 20 > aFlux.size() - lTailleEntete) return false;
    lFin = static_cast<int64_t>(n) * 20;
  } else if (v == 7) {
    if (aFlux.size() < lTailleEntete + 20) return false;
    lFin = 20;
  }
  const uint8_t* a = aFlux.data();
  // Starts from the current header, so bytes an older layout does not supply keep their present
  // values. Work on a copy lets the size checks refuse a stream with the header untouched.
  std::array<uint8_t, TailleEnteteCourrier> h = FEntete.Octets;
  if (v == 1) {
    std::memcpy(h.data(), a, 289);
    // Version 1 has the first name at 289. It moves to 294, and the five bytes added to the end of
    // the preceding name field are cleared.
    std::memset(h.data() + 289, 0, 5);
    std::memcpy(h.data() + TEnteteCourrier::OffsetPrenomEleve, a + 289, 26);
    std::memcpy(h.data() + 320, a + 320, 16);
    std::memcpy(h.data() + 361, a + 361, 11);
    Courrier_detail::Ecrire<int32_t>(h.data() + TEnteteCourrier::OffsetPersonne, 1);
  } else if (v == 2) {
    std::memcpy(h.data(), a, 372);
    Courrier_detail::Ecrire<int32_t>(h.data() + TEnteteCourrier::OffsetPersonne, 1);
  } else if (v <= 7) {
    std::memcpy(h.data(), a, 372);
    // In versions up to 7 the record count occupies 372, so the person and the byte after it move
    // down by four: 376 to 372, 380 to 376.
    std::memcpy(h.data() + 372, a + 376, 4);
    h[376] = a[380];
    if (v == 7) {
      std::memcpy(h.data() + 384, a + 384, 16);
    } else {
      Courrier_detail::Ecrire<double>(h.data() + TEnteteCourrier::OffsetDateModele, 0.0);
      h[TEnteteCourrier::OffsetModifiable] = 1;
    }
  } else {
    std::memcpy(h.data(), a, 400);
  }
  if (v <= 7) {
    // Runs on the converted header, where a stored category 4 becomes 10 while 0 to 2 are kept.
    if (h[TEnteteCourrier::OffsetCategorie] > 2) h[TEnteteCourrier::OffsetCategorie] = 10;
  } else if (v == 8) {
    TEnteteCourrier t;
    t.Octets = h;
    h[TEnteteCourrier::OffsetCategorie] = Courrier_detail::CategorieVersion8(t.NomLettreType(), t.Categorie());
  }
  const size_t lDebut = lTailleEntete + static_cast<size_t>(lFin);
  const std::string_view lCorps(reinterpret_cast<const char*>(aFlux.data()) + lDebut, aFlux.size() - lDebut);
  FEntete.Octets = h;
  const bool lCharge = FTexte->ChargerRTF(lCorps);
  // Must follow the RTF load, since it searches the loaded text for the marker.
  if (v <= 7) InsererAdresseAutomatique();
  return lCharge;
}

void TZelCourrier::InsererAdresseAutomatique() {
  if (!FTexte || FTexte->TexteBrut().empty()) return;
  const std::string lMarqueur =
      "\xAB"
      "Adresse auto.\xBB";
  const int p = FTexte->Chercher(lMarqueur);
  if (p < 0) return;
  FTexte->Remplacer(p, FTexte->Longueur(lMarqueur), "");
  // Margins are only ever lowered, to at most 6180 and 2494 twips. The sums below rely on it: the
  // tab stop stays at least 11 twips from the margin, and n cannot go negative (2506 - 2494 = 12
  // gives 0, so one blank line).
  FTexte->MargeGauche = std::min(FTexte->MargeGauche, Courrier_detail::Twips(10.9));
  FTexte->MargeHaut = std::min(FTexte->MargeHaut, Courrier_detail::Twips(4.4));
  const int n = static_cast<int>(std::trunc((2506 - FTexte->MargeHaut) / 229.606245));
  // The block is written into the letter's RTF, in a group of its own, so
  // that the letter's first paragraph keeps its own formatting.
  const int lArial = FTexte->IndexPolice(QStringLiteral("Arial"));
  const std::string lCaracteres =
      "\\plain" + (lArial >= 0 ? "\\f" + std::to_string(lArial) : std::string()) + "\\fs20 ";
  const std::string lSimple = "\\pard" + lCaracteres;
  const std::string lAdresse = "\\pard\\tx" + std::to_string(6191 - FTexte->MargeGauche) + lCaracteres;
  // Writes a merge field's name between guillemets as RTF. Bytes from 0x80 up become hex escapes,
  // so é, 0xE9 in code page 1252, is written \'e9.
  auto m = [](const char* aNom) {
    std::string r = "\\'ab";
    for (const char c : Utf8VersCp1252(aNom)) {
      if (static_cast<unsigned char>(c) < 0x80) {
        r += c;
      } else {
        static const char* const lHexa = "0123456789abcdef";
        r += "\\'";
        r += lHexa[static_cast<unsigned char>(c) >> 4];
        r += lHexa[static_cast<unsigned char>(c) & 15];
      }
    }
    return r + "\\'bb";
  };
  std::string r;
  for (int i = 0; i < n + 1; ++i) r += lSimple + " \\par\r\n";
  r += lAdresse + "\\tab " + m("CivResp.") + " " + m("NomFamResp.") + " " + m("PrénomResp.") + "\\par\r\n";
  r += lAdresse + "\\tab " + m("AdrLigne1Resp.") + "\\par\r\n";
  r += lAdresse + "\\tab " + m("AdrLigne2Resp.") + "\\par\r\n";
  r += lAdresse + "\\tab " + m("CodePostalResp.") + " " + m("VilleResp.") + "\\par\r\n";
  for (int i = 0; i < 5; ++i) r += lSimple + " \\par\r\n";
  FTexte->InsererEnTeteDeCorps(r);
}

std::vector<uint8_t> TZelCourrier::EnregistrementCourrier(const std::string& aNom) {
  FEntete.DefinirVersion(9);
  Courrier_detail::Ecrire<int32_t>(FEntete.Octets.data() + TEnteteCourrier::OffsetReserve4, 0);
  const std::string lRTF = FTexte ? FTexte->EnregistrerRTF() : std::string();
  const uint32_t s = TailleEnteteCourrier + static_cast<uint32_t>(lRTF.size());
  // The 664 extra bytes are the name (256), the first header copy (400), the size (4) and four
  // zero bytes at the end. An empty text gives s = 400 and a record of 1064 bytes.
  std::vector<uint8_t> r(s + 664, 0);
  ShortString<255>(aNom).Ecrire(r.data());
  std::memcpy(r.data() + 256, FEntete.Octets.data(), TailleEnteteCourrier);
  Courrier_detail::Ecrire<int32_t>(r.data() + 656, static_cast<int32_t>(s));
  std::memcpy(r.data() + 660, FEntete.Octets.data(), TailleEnteteCourrier);
  std::memcpy(r.data() + 660 + TailleEnteteCourrier, lRTF.data(), lRTF.size());
  return r;
}

bool TZelCourrier::EnregistrerCourrier(std::string& aNom, size_t aLongueurMax) {
  if (!FTexte) return true;
  std::vector<uint8_t> r = EnregistrementCourrier(aNom);
  EmpilerCommande(CM_ECRIRE_COURRIER_ELEVE);
  uint8_t lReponse[256] = {};
  // The reply buffer starts with the name sent, so bytes the answer leaves unwritten still hold
  // that name.
  std::memcpy(lReponse, r.data(), 256);
  const bool lFait =
      LienRequete(CM_ECRIRE_COURRIER_ELEVE, 0, static_cast<uint32_t>(r.size()), r.data(), true, lReponse, 256) != 0;
  DepilerCommande();
  if (!lFait) return false;
  ShortString<255> lNom;
  lNom.Lire(lReponse);
  aNom = lNom.Texte().substr(0, aLongueurMax);
  return true;
}

bool TZelCourrier::EnregistrerCourrierEnvoye(uint8_t aCategorie, int32_t aPersonne, std::string& aNom) {
  if (!ConserverCourriersEnvoyes) return false;
  FEntete.DefinirDateEnvoi(Date());
  // Zero keeps the recipient already in the header. These header changes remain even if the store
  // then fails.
  if (aPersonne != 0) FEntete.DefinirPersonne(aPersonne);
  FEntete.DefinirCategorie(aCategorie);
  // The name sent is only a prefix, such as .ACR for category 12; a local string takes the stored
  // name so that aNom changes on success alone.
  std::string lNom = ".AC";
  lNom += aCategorie == 11 ? 'P' : aCategorie == 12 ? 'R' : aCategorie == 13 ? 'M' : 'O';
  if (!EnregistrerCourrier(lNom, 255)) return false;
  aNom = lNom;
  return true;
}

void TZelCourrier::PreparerMail(TCourrierHTML& aMail, int32_t aGenre) {
  if (!FTexte) return;
  std::string lEleve;
  LibelleEleve(3, lEleve);
  if (aGenre == 0 || aGenre == 2)
    aMail.Sujet = TraduireCle("EcnPageCourrierRetardDe") + " " + lEleve;
  else if (aGenre == 1)
    aMail.Sujet = TraduireCle("EcnPageCourrierAbsenceDe") + " " + lEleve;
  else if (aGenre >= 3 && aGenre <= 8)
    aMail.Sujet = TraduireCle("EcnPageCourrierPunitionDe") + " " + lEleve;
  else if (aGenre == 9)
    aMail.Sujet = TraduireCle("EcnPageCourrierSanctionDe") + " " + lEleve;
  else
    aMail.Sujet = "Email VESTRAL";
  // The HTML's own lines: the mail carries each whole.
  aMail.Lignes.clear();
  const std::string h = FTexte->EnregistrerHTML();
  // Splits at line feeds and drops a carriage return before them. Empty lines inside are kept, but
  // a final line feed adds none: "a\r\n\nb\n" gives "a", "" and "b".
  for (size_t d = 0; d < h.size();) {
    size_t f = h.find('\n', d);
    if (f == std::string::npos) f = h.size();
    std::string l = h.substr(d, f - d);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    aMail.Lignes.push_back(std::move(l));
    d = f + 1;
  }
}
