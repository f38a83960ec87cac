#include "relay/ParametreSecuriteClientServeur.h"
#include "platform/FichierAtomique.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "link/BlackListageClientServeur.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "relay/DossierRelais.h"
#include "store/Comparai.h"
#include "store/Xi.h"

namespace ParametreSecurite_detail {

constexpr const char* ClesSections[5] = {
    "ParametreSecuriteClientServeurVestralNet",  "ParametreSecuriteClientServeurRelais",
    "ParametreSecuriteClientServeurPrivilegiees", "ParametreSecuriteClientServeurInterdite",
    "ParametreSecuriteClientServeurAutorise",
};
// Black-list kind of each range kind.
constexpr uint8_t GenreListeNoire[5] = {LA_EditionWeb, LA_Relais, LA_Privilegiees, LA_Interdites, LA_Autorisees};

constexpr const char* CleNiveau = "NiveauSecurite";
constexpr const char* CleNet = "VestralNetInterdireClient";
constexpr const char* CleRelais = "VestralRelaisInterdireClient";
constexpr const char* CleInterdiction = "VestralGererParInterdiction";

struct TexteLu {
  bool aNiveau = false;
  int32_t niveau = 0;
  bool aNet = false, net = false;
  bool aRelais = false, relais = false;
  bool aInterdiction = false, interdiction = false;
  struct Plage {
    std::string debut, fin;
    int32_t genre;
  };
  std::vector<Plage> plages;
};

bool LireEntier(const std::string& aTexte, int32_t& aValeur) {
  if (aTexte.empty() || aTexte.size() > 12) return false;
  std::size_t i = 0;
  bool negatif = false;
  if (aTexte[0] == '-' || aTexte[0] == '+') {
    negatif = aTexte[0] == '-';
    i = 1;
  }
  if (i == aTexte.size()) return false;
  int64_t v = 0;
  for (; i < aTexte.size(); ++i) {
    if (aTexte[i] < '0' || aTexte[i] > '9') return false;
    v = v * 10 + (aTexte[i] - '0');
  }
  if (negatif) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  aValeur = static_cast<int32_t>(v);
  return true;
}

bool Analyser(std::string aTexte, TexteLu& aLu, std::string& aErreur) {
  while (true) {
    std::string lItem = TClassParametreSecuriteClientServeur::Decouper(aTexte, ";");
    if (lItem.empty()) break;
    std::string lValeur = lItem;
    const std::string lCle = TClassParametreSecuriteClientServeur::Decouper(lValeur, ":");
    if (lCle == CleNet) {
      aLu.aNet = true;
      aLu.net = lValeur == "1";
    } else if (lCle == CleRelais) {
      aLu.aRelais = true;
      aLu.relais = lValeur == "1";
    } else if (lCle == CleInterdiction) {
      aLu.aInterdiction = true;
      aLu.interdiction = lValeur == "1";
    } else if (lCle == CleNiveau) {
      if (!LireEntier(lValeur, aLu.niveau)) {
        aErreur = "\"" + lItem + "\" : niveau de s\xE9" "curit\xE9 invalide";
        return false;
      }
      aLu.aNiveau = true;
    } else {
      for (int32_t g = 0; g < 5; ++g) {
        if (lCle != ClesSections[g]) continue;
        std::string lDebut = TClassParametreSecuriteClientServeur::Decouper(lValeur, ":");
        std::string lFin = TClassParametreSecuriteClientServeur::Decouper(lValeur, ":");
        aLu.plages.push_back({lDebut.substr(0, 15), lFin.substr(0, 15), g});
        break;
      }
    }
  }
  return true;
}

std::string LirePremiereLigne(const std::string& aChemin, bool& aExiste) {
  std::ifstream f(CheminSysteme(aChemin), std::ios::binary);
  aExiste = static_cast<bool>(f);
  if (!f) return {};
  std::string lLigne;
  std::getline(f, lLigne);
  if (f.bad()) throw std::runtime_error("lecture impossible : " + aChemin);
  if (!lLigne.empty() && lLigne.back() == '\r') lLigne.pop_back();
  return lLigne;
}

// A file that cannot be written does not stop the parameters from applying:
// it is said once in the relay's log.
void EcrireFichierAtomique(const std::string& aChemin, const std::string& aContenu) {
  std::string lErreur, lAvertissement;
  const bool ok =
      RemplacerFichierAtomique(CheminSysteme(aChemin), aContenu, ModeFichiersRelais, &lErreur, &lAvertissement);
  SignalerEcritureFichier(aChemin, ok, lErreur, Utf8VersCp1252(lAvertissement));
}

// Appends aTexte whole or not at all: a failed write cuts the file back to
// its size before; a file that does not end a line (torn earlier) gets a line
// end first. The head goes into an empty file. False with the reason.
bool AjouterEntierement(const std::string& aChemin, const std::string& aTete, const std::string& aTexte,
                        std::string& aErreur) {
  const int fd = ::open(CheminSysteme(aChemin).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, ModeFichiersRelais);
  if (fd < 0) {
    aErreur = Utf8VersCp1252(std::strerror(errno));
    return false;
  }
  struct stat st{};
  ::fstat(fd, &st);
  if (st.st_mode & 0137) ::fchmod(fd, st.st_mode & 0640);
  const off_t lAvant = st.st_size;
  std::string lBloc;
  if (lAvant == 0) {
    lBloc = aTete;
  } else {
    char lFin[2] = {};
    const ssize_t n = ::pread(fd, lFin, 2, lAvant >= 2 ? lAvant - 2 : 0);
    if (!(n == 2 && lFin[0] == '\r' && lFin[1] == '\n') && !(n >= 1 && lFin[n - 1] == '\n')) lBloc = "\r\n";
  }
  lBloc += aTexte;
  bool ok = ::lseek(fd, lAvant, SEEK_SET) == lAvant;
  for (size_t fait = 0; ok && fait < lBloc.size();) {
    const ssize_t n = EcrireOctetsJournal(fd, lBloc.data() + fait, lBloc.size() - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      aErreur = Utf8VersCp1252(std::strerror(n < 0 ? errno : ENOSPC));
      ok = false;
      break;
    }
    fait += size_t(n);
  }
  if (!ok && ::ftruncate(fd, lAvant) != 0) aErreur += " ; " + Utf8VersCp1252(std::strerror(errno));
  ::close(fd);
  return ok;
}

}  // namespace ParametreSecurite_detail

const char* CleSectionPlage(int32_t aGenre) {
  return aGenre >= 0 && aGenre < 5 ? ParametreSecurite_detail::ClesSections[aGenre] : "";
}

TClassParametreSecuriteClientServeur::TClassParametreSecuriteClientServeur() {
  CreerTablePlages();
  TexteParametres = GenererTexte();
}

TClassParametreSecuriteClientServeur::~TClassParametreSecuriteClientServeur() { LibererTablePlages(); }

void TClassParametreSecuriteClientServeur::CreerTablePlages() {
  LibererTablePlages();
  XiCreer(TablePlages, 0, sizeof(PlageAdresses), 2);
  XiDefinirIndex(TablePlages, 1, 1, false);
  XiDefinirSegment(TablePlages, 1, 1, &TablePlages->Genre, 4, ComparaisonEntiersLongs);
  XiDefinirIndex(TablePlages, 2, 3, true);
  XiDefinirSegment(TablePlages, 2, 1, &TablePlages->Debut, sizeof(TablePlages->Debut), ComparaisonString);
  XiDefinirSegment(TablePlages, 2, 2, &TablePlages->Fin, sizeof(TablePlages->Fin), ComparaisonString);
  XiDefinirSegment(TablePlages, 2, 3, &TablePlages->Genre, 4, ComparaisonEntiersLongs);
}

void TClassParametreSecuriteClientServeur::LibererTablePlages() {
  if (TablePlages) XiLiberer(TablePlages);
  TablePlages = nullptr;
}

std::string TClassParametreSecuriteClientServeur::RepertoireEffectif() const {
  if (Repertoire.empty()) return RepertoireDonneesRelais();
  return Repertoire.back() == '/' ? Repertoire : Repertoire + "/";
}

std::string TClassParametreSecuriteClientServeur::Decouper(std::string& aTexte, const std::string& aSeparateur) {
  const std::size_t p = aTexte.find(aSeparateur);
  if (p == std::string::npos) {
    std::string lTout;
    lTout.swap(aTexte);
    return lTout;
  }
  std::string lAvant = aTexte.substr(0, p);
  aTexte.erase(0, p + aSeparateur.size());
  return lAvant;
}

std::string TClassParametreSecuriteClientServeur::TexteOption(const std::string& aCle) const {
  using namespace ParametreSecurite_detail;
  std::string s = aCle + ":";
  if (aCle == CleNet) s += InterdireClientNet ? "1" : "0";
  else if (aCle == CleRelais) s += InterdireClientRelais ? "1" : "0";
  else if (aCle == CleInterdiction) s += GererParInterdiction ? "1" : "0";
  return s;
}

std::string TClassParametreSecuriteClientServeur::TextePlages() const {
  std::string s;
  if (!TablePlages) return s;
  for (bool ok = XiPremier(TablePlages, 1); ok; ok = XiSuivant(TablePlages, 1)) {
    s += CleSectionPlage(TablePlages->Genre);
    s += ":" + TablePlages->Debut.Texte() + ":" + TablePlages->Fin.Texte() + ":;";
  }
  return s;
}

std::string TClassParametreSecuriteClientServeur::GenererTexte() const {
  using namespace ParametreSecurite_detail;
  std::string s = std::string(CleNiveau) + ":" + std::to_string(NiveauSecurite) + ";";
  s += TexteOption("RestreindreAdresseNet") + ";";
  s += TexteOption(CleNet) + ";";
  s += TexteOption("RestreindreAdressesRelais") + ";";
  s += TexteOption(CleRelais) + ";";
  s += TexteOption(CleInterdiction) + ";";
  s += TextePlages();
  s += ";";
  return s;
}

void TClassParametreSecuriteClientServeur::Attacher(TClassBlackListageClientServeur* aBlackListe,
                                                    TClassLimitationDemandeDePresence* aLimitation) {
  BlackListe = aBlackListe;
  LimitationPresence = aLimitation;
  AppliquerNiveauSecurite();
  AppliquerLimitationPresence();
}

bool TClassParametreSecuriteClientServeur::ChargerParametres(std::string* aErreur) {
  if (!NomFichierParametres.empty()) {
    bool lExiste = false;
    std::string lLigne = ParametreSecurite_detail::LirePremiereLigne(RepertoireEffectif() + NomFichierParametres, lExiste);
    if (lExiste) TexteParametres = lLigne;
  }
  return AppliquerParametres(TexteParametres, aErreur);
}

bool TClassParametreSecuriteClientServeur::AppliquerParametres(const std::string& aTexte, std::string* aErreur) {
  using namespace ParametreSecurite_detail;
  TexteLu lLu;
  std::string lErreur;
  if (!Analyser(aTexte, lLu, lErreur)) {
    if (aErreur) *aErreur = (NomFichierParametres.empty() ? std::string("param\xE8tres") : NomFichierParametres) + " : " + lErreur;
    return false;
  }
  if (!NomFichierParametres.empty())
    EcrireFichierAtomique(RepertoireEffectif() + NomFichierParametres, aTexte + "\r\n");
  TexteParametres = aTexte;

  CreerTablePlages();
  if (BlackListe)
    for (uint8_t k = 0; k < 5; ++k) BlackListe->ViderListe(k);
  if (lLu.aNet) InterdireClientNet = lLu.net;
  if (lLu.aRelais) InterdireClientRelais = lLu.relais;
  if (lLu.aInterdiction) GererParInterdiction = lLu.interdiction;
  if (lLu.aNiveau) NiveauSecurite = lLu.niveau;
  for (const auto& p : lLu.plages) {
    TablePlages->Debut = p.debut;
    TablePlages->Fin = p.fin;
    TablePlages->Genre = p.genre;
    if (XiInserer(TablePlages) && BlackListe) BlackListe->AjouterPlage(p.debut, p.fin, GenreListeNoire[p.genre]);
  }
  AppliquerNiveauSecurite();
  AppliquerLimitationPresence();
  return true;
}

void TClassParametreSecuriteClientServeur::AppliquerNiveauSecurite() {
  if (!BlackListe) return;
  ::AppliquerNiveauSecurite(*BlackListe, NiveauSecurite, GererParInterdiction, InterdireClientRelais,
                            InterdireClientNet);
}

void TClassParametreSecuriteClientServeur::AppliquerLimitationPresence() {
  if (!LimitationPresence || NiveauSecurite < 1 || NiveauSecurite > 4) return;
  static constexpr int32_t Max[4] = {1000, 200, 100, 50};
  static constexpr int32_t Blocage[4] = {0, 5, 20, 30};
  LimitationPresence->Limite = Max[NiveauSecurite - 1];
  LimitationPresence->DureeBlocage = Blocage[NiveauSecurite - 1];
}

std::string TClassParametreSecuriteClientServeur::TexteSaturations() const {
  std::string s;
  if (LimitationPresence) LimitationPresence->ListeBlocages(s);
  return s;
}

std::string TClassParametreSecuriteClientServeur::TexteAdressesConnectees() const {
  std::string s;
  if (BlackListe) BlackListe->ListeAdresses(s);
  return s;
}

std::string TClassParametreSecuriteClientServeur::TextePostesIdentifies() const {
  std::string s;
  if (BlackListe) BlackListe->ListeIdentites(s);
  return s;
}

std::string TClassParametreSecuriteClientServeur::FichierJournalDuJour() const {
  int a, m, j;
  DecodeDate(Now(), a, m, j);
  char lNom[32];
  std::snprintf(lNom, sizeof lNom, "%d-%02d-%02d.log", a, m, j);
  return RepertoireEffectif() + RepertoireJournaux + "/" + SousRepertoireJournal + "/" + lNom;
}

void TClassParametreSecuriteClientServeur::EnregistrerJournalConnexions() {
  using namespace ParametreSecurite_detail;
  const TDateTime lMaintenant = Now();
  int a, m, j;
  DecodeDate(lMaintenant, a, m, j);
  const std::string f1 = RepertoireEffectif() + RepertoireJournaux;
  const std::string f2 = f1 + "/" + SousRepertoireJournal;
  char lDate[32];
  std::snprintf(lDate, sizeof lDate, "%d-%02d-%02d", a, m, j);
  const std::string lChemin = f2 + "/" + lDate + ".log";
  std::string lErreurDossier;
  if (!CreerDossierRelais(f1, &lErreurDossier) || !CreerDossierRelais(f2, &lErreurDossier)) {
    SignalerEcritureFichier(lChemin, false, lErreurDossier);
    return;
  }

  std::string s, lTete;
  auto ligne = [&s](const std::string& l) { s += l + "\r\n"; };
  {
    for (const char* l : {"<HTML>", "<head>", " <style>",
                          ".titre", "{", "border-left: 1px solid black;", "border-top: 1px solid black;",
                          "border-bottom: 1px solid black;", "}",
                          ".titreborddroit", "{", "border-left: 1px solid black;", "border-top: 1px solid black;",
                          "border-right: 1px solid black;", "border-bottom: 1px solid black;", "}",
                          ".contenu, .contenuborddroit, .contenubordgauche", "{",
                          "border-bottom: 1px solid #999999;", "}",
                          ".contenu", "{", "border-left: 1px solid grey;", "}",
                          ".contenubordgauche", "{", "border-left: 1px solid black;", "}",
                          ".contenuborddroit", "{", "border-left: 1px solid grey;", "border-right: 1px solid black;", "}",
                          ".titre, .titreborddroit, .contenu, .contenuborddroit, .contenubordgauche, body", "{",
                          "font-family: Verdana, Arial, Helvetica, sans-serif;", "font-size:10px;", "}",
                          "</style>", "</head>", "<BODY class=body>"})
      ligne(l);
    char lTitre[64];
    std::snprintf(lTitre, sizeof lTitre, "Suivi des connexions du %02d/%02d/%d<BR><BR>", j, m, a);
    ligne(lTitre);
    lTete.swap(s);
  }
  ligne("<br><hr align=\"left\" width=\"800px\">" + FormatDateTime("hh:nn:ss", lMaintenant) + "<br>");
  std::string lTableau;
  if (LimitationPresence) LimitationPresence->RapportHtml(lTableau);
  ligne(lTableau);
  ligne("<table><tr><td width=300px class=body valign=\"top\">Adresses IP connect\xE9" "es");
  lTableau.clear();
  if (BlackListe) BlackListe->RapportHtmlAdresses(lTableau);
  ligne(lTableau + "</td><td class=body valign=\"top\">");
  ligne("Postes connect\xE9s identifi\xE9s");
  lTableau.clear();
  if (BlackListe) BlackListe->RapportHtmlIdentites(lTableau);
  ligne(lTableau + "</td></tr></table>");

  std::string lErreur;
  const bool ok = AjouterEntierement(lChemin, lTete, s, lErreur);
  SignalerEcritureFichier(lChemin, ok, lErreur);
}
