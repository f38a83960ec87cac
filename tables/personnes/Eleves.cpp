/*
 * Describes the pupil table to the generic table code and builds on it the walks, counts and texts
 * about pupils. Most routines read the current pupil record and reach other tables through the
 * record numbers it stores. A visit to a linked record usually stacks that table's position,
 * moves, reads and restores, which SurResponsable packages for the guardian record. Text routines
 * return their result through aTexte, and set routines count the pupils for whom a test on the
 * current record holds. The section of the base file is written in a long or a short layout,
 * chosen by the global FormatCourtEleve.
 */
#include "tables/personnes/Eleves.h"

#include <cstring>

#include "link/MotDePasse.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/CompteEnsemble.h"
#include "tables/TexteCode.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/Geographie.h"
#include "tables/references/Motifs.h"

namespace Eleves_detail {
namespace E = DispositionEleve;

TypeDescriptionTable Description() {
  using G = GenreChampImage;
  // Turns a memory offset into an image offset by taking off the 4-byte tag word: the name at 8
  // lies at 4 in the image.
  auto i = [](uint16_t m) { return static_cast<uint16_t>(m - 4); };
  // Some copies span several neighbouring fields: 16 bytes from DateEntree include DateSortie, 8
  // from ValeurE run through Marque to Historique, and 2 from DrapeauH include NiveauASSR. Moving
  // one of these fields in the layout means revising the copy that carries it. Logins, password
  // and MaitreDeStage have no entry and so stay out of the image.
  return {"TableEleve",
          NumeroTable::Eleve,
          0x2A,
          E::Taille,
          296,
          {{G::Texte, E::Nom, i(E::Nom), 25},
           {G::Texte, E::Prenom, i(E::Prenom), 25},
           {G::Texte, E::NumeroNational, i(E::NumeroNational), 13},
           {G::Copie, E::DateNaissance, i(E::DateNaissance), 8},
           {G::Lien, E::LieuNaissance, i(E::LieuNaissance), 4, NumeroTable::Lieu},
           {G::Lien, E::Nationalite, i(E::Nationalite), 4, NumeroTable::Pays},
           {G::Copie, E::Sexe, i(E::Sexe), 1},
           {G::Lien, E::MEFA, i(E::MEFA), 4, NumeroTable::MEF},
           {G::Lien, E::EtablissementA, i(E::EtablissementA), 4, NumeroTable::Etablissement},
           {G::Lien, E::RegimeA, i(E::RegimeA), 4, NumeroTable::RegimeEleve},
           {G::Copie, E::DrapeauA, i(E::DrapeauA), 1},
           {G::Lien, E::MEFB, i(E::MEFB), 4, NumeroTable::MEF},
           {G::Lien, E::EtablissementB, i(E::EtablissementB), 4, NumeroTable::Etablissement},
           {G::Lien, E::RegimeB, i(E::RegimeB), 4, NumeroTable::RegimeEleve},
           {G::Copie, E::DrapeauB, i(E::DrapeauB), 1},
           {G::Copie, E::DateEntree, i(E::DateEntree), 16},
           {G::Lien, E::Enumeration, i(E::Enumeration), 4, NumeroTable::Enumeration},
           {G::Lien, E::Classe, i(E::Classe), 4, NumeroTable::Classe},
           {G::Lien, E::EtablissementPrecedent, i(E::EtablissementPrecedent), 4, NumeroTable::Etablissement},
           {G::Lien, E::Responsable, i(E::Responsable), 4, NumeroTable::Responsable},
           {G::Copie, E::ValeurC, i(E::ValeurC), 10},
           {G::Copie, E::ValeurE, i(E::ValeurE), 8},
           {G::Lien, E::ExamenScolaire, i(E::ExamenScolaire), 4, NumeroTable::ExamenScolaire},
           {G::Copie, E::DrapeauH, i(E::DrapeauH), 2},
           {G::Texte, E::Code, i(E::Code), 8},
           {G::Copie, E::NiveauB2I, i(E::NiveauB2I), 1}},
          // 2 name; 3 class; 4 guardian record; 5 marked first, name; 6 internship master; 7 archived first.
          {{false, {{E::Nom, 26, &ComparaisonString}, {E::Prenom, 26, &ComparaisonString}}},
           {false, {{E::Classe, 4, &ComparaisonCardinaux}}},
           {false, {{E::Responsable, 4, &ComparaisonCardinaux}}},
           {false,
            {{E::Marque, 1, &ComparaisonBooleensInverses},
             {E::Nom, 26, &ComparaisonString},
             {E::Prenom, 26, &ComparaisonString}}},
           {false, {{E::MaitreDeStage, 4, &ComparaisonCardinaux}}},
           {false, {{E::Historique, 1, &ComparaisonBooleensInverses}}}}};
}

std::string Nom() { return UniteEleve.Texte(E::Nom, 25); }
std::string Prenom() { return UniteEleve.Texte(E::Prenom, 25); }

std::string Initiale(const std::string& s) { return s.empty() ? std::string() : std::string(1, MajusculeCp1252(s[0])); }

// Records before the first all-zero key of index aIndex (whose first segment
// puts the set bytes first); all records when every key is set.
uint32_t AvantCle(uint32_t aIndex) {
  uint8_t* e = UniteEleve.Enregistrement();
  if (!e) return 0;
  // The search key is built in the table's own record buffer, so the position is stacked before
  // the buffer is cleared.
  UniteEleve.EmpilerPosition();
  std::memset(e, 0, E::Taille);
  const uint32_t lPosition = XiChercher(e, aIndex);
  // Positions count from 1. With 3 marked pupils out of 10 the zero key lands at position 4, which
  // gives 3. When no entry follows the key, all records are set and the full count is returned.
  // StatutXi is read before the position is restored, while it still speaks of this search.
  const uint32_t r = StatutXi > 0 ? lPosition - 1 : UniteEleve.Nombre();
  UniteEleve.DepilerPosition();
  return r;
}

// Runs aAction with the guardian table on the current pupil's guardian record
// (its position kept); false without one.
template <class F>
bool SurResponsable(F aAction) {
  // Record number 0 means no guardian. The action is skipped when the record can't be loaded, so
  // callers set their result to its default beforehand.
  const uint32_t lResponsable = UniteEleve.Valeur32(E::Responsable);
  if (lResponsable == 0 || !UniteResponsable.Existe()) return false;
  UniteResponsable.EmpilerPosition();
  const bool lCharge = UniteResponsable.AllerA(lResponsable);
  if (lCharge) aAction();
  // The position is restored whether or not the move succeeded, to balance the stacking above.
  UniteResponsable.DepilerPosition();
  return lCharge;
}

struct TPersonnesSMS {
  int32_t Autorisant = 0, Valides = 0, Invalides = 0;
};
// Counts over the two persons of the guardian record. Each person who authorises SMS is either
// valid or invalid, so Autorisant equals Valides plus Invalides: two who authorise, one with a bad
// number, give 2, 1 and 1. Without a guardian record all three stay 0.
TPersonnesSMS PersonnesSMS() {
  TPersonnesSMS r;
  SurResponsable([&] {
    for (int32_t n = 1; n <= 2; ++n) {
      if (AutorisationSMSResponsable(n) == 0) continue;
      ++r.Autorisant;
      std::string lPortable;
      PortableResponsable(n, lPortable);
      if (NumeroTelephoneValide(lPortable))
        ++r.Valides;
      else
        ++r.Invalides;
    }
  });
  return r;
}

// Filter for the walks: the data points to the record number sought, compared with the link in the
// pupil record being visited.
bool DeResponsable(void* aResponsable) {
  return UniteEleve.Valeur32(E::Responsable) == *static_cast<uint32_t*>(aResponsable);
}
bool DeMaitre(void* aMaitre) { return UniteEleve.Valeur32(E::MaitreDeStage) == *static_cast<uint32_t*>(aMaitre); }
bool EstMarque(void*) { return UniteEleve.Octet(E::Marque) != 0; }

// Walk callback adding one pupil's block to the string passed as data. The separator follows each
// block, the last one included; false keeps the walk going.
bool AjouterConnexion(void* aTexte) {
  std::string s;
  TexteConnexionEleve(s);
  *static_cast<std::string*>(aTexte) += s + "\r\n ";
  return false;
}
}  // namespace Eleves_detail

TUniteEleve UniteEleve(Eleves_detail::Description());
uint8_t FormatCourtEleve = 0;

namespace DEleve = DispositionEleve;

// Must agree with ImageSection on the layout, so FormatCourtEleve may not change while a section
// is being written.
uint32_t TUniteEleve::TailleImageSection() const { return FormatCourtEleve ? 176 : 296; }

void TUniteEleve::ImageSection(const uint8_t* aImage, uint8_t* aSortie) const {
  if (FormatCourtEleve)
    VersEnregistrementFichierCourtEleve(aImage, aSortie);
  else
    std::memcpy(aSortie, aImage, 296);
}

void VersEnregistrementFichierCourtEleve(const uint8_t* l, uint8_t* c) {
  // Clearing first leaves zeros in the bytes no copy reaches, 70 to 79 and 158 to 159.
  std::memset(c, 0, 176);
  // Ident, name, first name and national number keep their places; from the birth date on, fields
  // move 8 bytes further.
  std::memcpy(c, l, 70);
  std::memcpy(c + 80, l + 72, 24);
  std::memcpy(c + 104, l + 96, 32);
  std::memcpy(c + 136, l + 128, 16);
  // The previous school returns to its long offset, 152, because Enumeration and Classe, 8 bytes
  // together, are dropped.
  std::memcpy(c + 152, l + 152, 4);
  // Takes DrapeauG and Historique. The guardian link and everything after it up to and including
  // Marque are left out of the short layout.
  std::memcpy(c + 156, l + 178, 2);
  std::memcpy(c + 160, l + 180, 4);
  // Covers DrapeauH, NiveauASSR, Code and NiveauB2I, ending exactly at byte 176.
  std::memcpy(c + 164, l + 184, 12);
}

bool PourChaqueEleve(TypeRappelTable aRappel, void* aDonnees) { return UniteEleve.PourChaque(0, aRappel, aDonnees); }

bool PourChaqueEleveMarque(TypeRappelTable aRappel, void* aDonnees) {
  // Index 5 sorts marked pupils first, so the walk starts at position 1 and can stop at the first
  // unmarked one.
  return UniteEleve.PourChaqueTantQue(5, 1, &Eleves_detail::EstMarque, nullptr, aRappel, aDonnees);
}

bool PourChaqueEleveDeResponsable(TypeRappelTable aRappel, void* aDonnees) {
  // The guardian number is copied before the walk, so the filter keeps its value even if the
  // callback moves the guardian table. No current guardian means no walk and false.
  uint32_t lResponsable = UniteResponsable.NumeroCourant();
  if (lResponsable == 0) return false;
  return UniteEleve.PourChaque(0, aRappel, aDonnees, &Eleves_detail::DeResponsable, &lResponsable);
}

bool PourChaqueEleveDeMaitreDeStage(TypeRappelTable aRappel, void* aDonnees) {
  void* h = UniteEleve.Handle();
  uint32_t lMaitre = UniteMaitreDeStage.NumeroCourant();
  if (!h || lMaitre == 0) return false;
  // This walk goes straight to the Xi layer, so it saves and restores the pupil position itself.
  XiSauverPosition(h);
  const bool r = XiPourChaque(h, 0, aRappel, aDonnees, &Eleves_detail::DeMaitre, &lMaitre, false);
  XiRestaurerPosition(h);
  return r;
}

bool EleveHistorique() { return UniteEleve.Octet(DEleve::Historique) != 0; }
// Index 7 puts archived pupils first, index 5 marked ones, which is the order AvantCle relies on.
uint32_t NombreElevesHistoriques() { return Eleves_detail::AvantCle(7); }
uint32_t NombreElevesMarques() { return Eleves_detail::AvantCle(5); }
uint32_t NombreElevesActifs() { return UniteEleve.Nombre() - NombreElevesHistoriques(); }

// Keeps the first part of the first name, in lower case except for the first letter and those
// after a hyphen: "JEAN-PIERRE MARIE" gives "Jean-Pierre". Those letters are copied as stored, not
// raised to capitals.
void PrenomUsuelEleve(std::string& aTexte) {
  aTexte.clear();
  const std::string p = Eleves_detail::Prenom();
  const std::string lMinuscules = MinusculesCp1252(p);
  for (size_t i = 0; i < p.size(); ++i) {
    // A space ends the name only from the fourth character on, so a short first part is kept with
    // what follows: "LE ROY" gives "Le roy", while "ANN MARIE" gives "Ann".
    if (p[i] == ' ' && i + 1 >= 4) break;
    aTexte += (i == 0 || p[i - 1] == '-') ? p[i] : lMinuscules[i];
  }
}

// For name "DUPONT" and first name "JEAN PAUL", formats 2 to 7 give "DUPONT Jean", "Jean DUPONT",
// "DUPONT J.", "DJ", "DUPONT.JEAN PAUL" and "DUPONT_JEAN PAUL". Except for the initials, these
// fall back to the bare name when there is no first name. An unknown format, or no pupil table,
// leaves the text empty.
void LibelleEleve(int32_t aFormat, std::string& aTexte) {
  using Eleves_detail::Initiale;
  aTexte.clear();
  if (!UniteEleve.Existe()) return;
  const std::string n = Eleves_detail::Nom(), p = Eleves_detail::Prenom();
  std::string u;
  PrenomUsuelEleve(u);
  switch (aFormat) {
    case 0:
      aTexte = n;
      break;
    case 1:
      aTexte = p;
      break;
    case 2:
      aTexte = p.empty() ? n : n + " " + u;
      break;
    case 3:
      aTexte = p.empty() ? n : u + " " + n;
      break;
    case 4:
      aTexte = p.empty() ? n : n + " " + Initiale(p) + ".";
      break;
    case 5:
      aTexte = Initiale(n) + Initiale(p);
      // With just one of the two names present, a dot marks the single letter as an initial.
      if (aTexte.size() == 1) aTexte += ".";
      break;
    case 6:
      aTexte = p.empty() ? n : n + "." + p;
      break;
    case 7:
      aTexte = p.empty() ? n : n + "_" + p;
      break;
    case 8: {
      // Trimming first keeps a leading space from giving an empty result; without any space the
      // whole first name is taken.
      const std::string t = Trim(p);
      aTexte = t.substr(0, t.find(' '));
      break;
    }
    case 9: {
      // Gives what follows the first space, "PAUL LUC" for "JEAN PAUL LUC", and the whole first
      // name when it has no space.
      const size_t lEspace = p.find(' ');
      aTexte = lEspace == std::string::npos ? p : p.substr(lEspace + 1);
      break;
    }
    default:
      break;
  }
}

void LibelleNomPrenomEleve(std::string& aTexte) { LibelleEleve(2, aTexte); }
// The number is the text capacity, stored after a length byte: 200 + 1 + 36 = 237, where the
// password field begins. The template type selects the decoding, so it must match the field.
void LoginEleve(std::string& aTexte) { aTexte = TexteDecode<TLogin>(UniteEleve, DEleve::Login, 36); }
void IdentifiantEleve(std::string& aTexte) { LoginEleve(aTexte); }
void MotDePasseEleve(std::string& aTexte) { aTexte = TexteDecode<TMotDePasse>(UniteEleve, DEleve::MotDePasse, 16); }
void LoginENTEleve(std::string& aTexte) { aTexte = TexteDecode<TLogin>(UniteEleve, DEleve::LoginENT, 36); }

void LibelleNiveauASSR(int32_t aNiveau, std::string& aTexte) {
  switch (aNiveau) {
    case 1:
      aTexte = TraduireCle("EcnEleveNiveauASSR") + " 1";
      break;
    case 2:
      aTexte = TraduireCle("EcnEleveNiveauASSR") + " 2";
      break;
    case 3:
      // Level 3 stands for both levels held together, hence the plural key. Zero and unknown
      // values fall to the text for none.
      aTexte = TraduireCle("EcnEleveNiveauxASSR") + " 1 et 2";
      break;
    default:
      aTexte = TraduireCle("EcnEleveNiveauASSRAucune");
      break;
  }
}

void LibelleNiveauB2I(int32_t aNiveau, std::string& aTexte) {
  switch (aNiveau) {
    case 1:
      aTexte = TraduireCle("EcnEleveB2IEcole");
      break;
    case 2:
      aTexte = TraduireCle("EcnEleveB2ICollege");
      break;
    // Here 3 is a further level of its own, not a combination as it is for ASSR.
    case 3:
      aTexte = TraduireCle("EcnEleveB2ILyceeCFA");
      break;
    default:
      aTexte = TraduireCle("EcnEleveNiveauB2IAucun");
      break;
  }
}

void NiveauASSREleve(std::string& aTexte) { LibelleNiveauASSR(UniteEleve.Octet(DEleve::NiveauASSR), aTexte); }
void NiveauB2IEleve(std::string& aTexte) { LibelleNiveauB2I(UniteEleve.Octet(DEleve::NiveauB2I), aTexte); }

void LieuNaissanceEleve(std::string& aTexte) {
  aTexte.clear();
  const uint32_t lLieu = UniteEleve.Valeur32(DEleve::LieuNaissance);
  if (lLieu == 0 || !UniteLieu.Existe()) return;
  // The place table may be in use by the caller, so its position is kept around the lookup. A link
  // that can't be followed leaves the text empty.
  UniteLieu.EmpilerPosition();
  if (UniteLieu.AllerA(lLieu)) LibelleLieu(aTexte);
  UniteLieu.DepilerPosition();
}

void LibelleRegimeEleve(bool aInternesSeulement, bool aEntreParentheses, std::string& aTexte) {
  aTexte.clear();
  const uint32_t lRegime = UniteEleve.Valeur32(DEleve::RegimeB);
  if (lRegime == 0 || !UniteRegimeEleve.Existe()) return;
  UniteRegimeEleve.EmpilerPosition();
  if (UniteRegimeEleve.AllerA(lRegime)) aTexte = LibelleRegimeCourant(aInternesSeulement);
  UniteRegimeEleve.DepilerPosition();
  // Parentheses come last and only around a non-empty text, so a status rejected by the boarders
  // filter gives "" and not "()".
  if (aEntreParentheses && !aTexte.empty()) aTexte = "(" + aTexte + ")";
}

void TexteConnexionEleve(std::string& aTexte) {
  std::string lNom, lLogin, lMotDePasse;
  LibelleEleve(2, lNom);
  LoginEleve(lLogin);
  MotDePasseEleve(lMotDePasse);
  aTexte = lNom + "\r\n Identifiant : " + lLogin + "\r\n Mot de passe : " + lMotDePasse;
}

// Works from the guardian table's current record, not from the current pupil.
void TexteConnexionElevesDuResponsable(std::string& aTexte) {
  aTexte.clear();
  PourChaqueEleveDeResponsable(&Eleves_detail::AjouterConnexion, &aTexte);
}

void TexteConnexionElevesDuResponsableEleve(int32_t, std::string& aTexte) {
  aTexte.clear();
  // Brings the guardian table onto the current pupil's record first, so the text covers all pupils
  // sharing that guardian record. The number argument has no effect.
  Eleves_detail::SurResponsable([&] { TexteConnexionElevesDuResponsable(aTexte); });
}

void LibelleElevesDeMaitreDeStage(std::string& aTexte) {
  aTexte.clear();
  // The lambda captures nothing because the walk takes a plain function pointer; the text under
  // construction travels through the data pointer.
  PourChaqueEleveDeMaitreDeStage(
      [](void* d) {
        auto* t = static_cast<std::string*>(d);
        std::string s;
        LibelleEleve(2, s);
        if (!t->empty()) *t += ", ";
        *t += s;
        return false;
      },
      &aTexte);
}

// Generates one getter per guardian field. Each hands the pupil's guardian record number to the
// matching ...ResponsableDe routine, so the getter itself does not move the guardian table. The
// text is empty when there is no pupil table.
#define VESTRAL_RESPONSABLE_ELEVE(F)                                                                \
  void F##ResponsableEleve(int32_t n, std::string& aTexte) {                                        \
    aTexte.clear();                                                                                 \
    if (UniteEleve.Existe()) F##ResponsableDe(UniteEleve.Valeur32(DEleve::Responsable), n, aTexte); \
  }
VESTRAL_RESPONSABLE_ELEVE(Civilite)
VESTRAL_RESPONSABLE_ELEVE(Prenom)
VESTRAL_RESPONSABLE_ELEVE(AdresseComplete)
VESTRAL_RESPONSABLE_ELEVE(Adresse1)
VESTRAL_RESPONSABLE_ELEVE(Adresse2)
VESTRAL_RESPONSABLE_ELEVE(CodePostal)
VESTRAL_RESPONSABLE_ELEVE(Ville)
VESTRAL_RESPONSABLE_ELEVE(Portable)
VESTRAL_RESPONSABLE_ELEVE(Login)
VESTRAL_RESPONSABLE_ELEVE(LoginENT)
VESTRAL_RESPONSABLE_ELEVE(MotDePasse)
#undef VESTRAL_RESPONSABLE_ELEVE

void LibelleResponsableEleve(bool aAvecCivilite, int32_t n, bool aAvecPrenom, std::string& aTexte, bool aPrenomDAbord) {
  // The text is written only inside the action, so a caller that needs an empty result without a
  // guardian record must pass an empty string.
  Eleves_detail::SurResponsable(
      [&] { LibellePersonneResponsable(aAvecCivilite, n, aAvecPrenom, aTexte, aPrenomDAbord); });
}

void LibelleCompletResponsableEleve(int32_t n, std::string& aTexte) {
  LibelleResponsableEleve(true, n, true, aTexte, true);
}

void AdressePostaleResponsableEleve(int32_t n, std::string& aTexte) {
  std::string lNom, lAdresse;
  LibelleCompletResponsableEleve(n, lNom);
  AdresseCompleteResponsableEleve(n, lAdresse);
  // The line break is added even when the name or the address is empty.
  aTexte = lNom + "\r\n" + lAdresse;
}

int32_t NombreDestinatairesCourrierEleve() {
  namespace P = DispositionPersonneResponsable;
  int32_t r = 0;
  Eleves_detail::SurResponsable([&] {
    r = UniteResponsable.Octet(DispositionResponsable::Champ(1, P::DestinataireCourrier));
    // The second person adds a letter only when living at another address: two recipients count
    // for 2 at separate addresses and for 1 at a shared one.
    if (UniteResponsable.Octet(DispositionResponsable::Champ(1, P::MemeAdresse)) == 0)
      r += UniteResponsable.Octet(DispositionResponsable::Champ(2, P::DestinataireCourrier));
  });
  return r;
}

// Gives the number of the person to write to, with flags of 0 or 1: the first person if a
// recipient, else the second if a recipient at another address, else 0. The doubling turns the
// second person's flag into the number 2.
int32_t DestinataireCourrierResponsableEleve() {
  namespace P = DispositionPersonneResponsable;
  int32_t r = 0;
  Eleves_detail::SurResponsable([&] {
    const uint8_t lPremier = UniteResponsable.Octet(DispositionResponsable::Champ(1, P::DestinataireCourrier));
    if (lPremier != 0)
      r = lPremier;
    else if (UniteResponsable.Octet(DispositionResponsable::Champ(1, P::MemeAdresse)) == 0)
      r = 2 * UniteResponsable.Octet(DispositionResponsable::Champ(2, P::DestinataireCourrier));
  });
  return r;
}

bool ResponsableJoignableParEMailDansEnsemble(const TypeLongSet& aEleves) {
  if (!UniteEleve.Existe() || !UniteResponsable.Existe()) return false;
  bool r = false;
  UniteEleve.EmpilerPosition();
  // Ends at the first pupil with a reachable guardian. Pupils that can't be loaded, or have no
  // guardian record, are passed over.
  for (int32_t i = 0; i < aEleves.Nombre && !r; ++i) {
    if (!UniteEleve.AllerA(aEleves.Elements[i])) continue;
    const uint32_t lResponsable = UniteEleve.Valeur32(DEleve::Responsable);
    // AucunResponsableEMail takes no argument, so the guardian table must be on this pupil's
    // record before the call.
    if (lResponsable != 0 && UniteResponsable.AllerA(lResponsable)) r = !AucunResponsableEMail();
  }
  UniteEleve.DepilerPosition();
  return r;
}

int32_t NombreResponsablesAutorisantSMSEleve() { return Eleves_detail::PersonnesSMS().Autorisant; }
int32_t NombreResponsablesSMSEleve() { return Eleves_detail::PersonnesSMS().Valides; }
int32_t NombreResponsablesPortableInvalideEleve() { return Eleves_detail::PersonnesSMS().Invalides; }
// Also true for a pupil without a guardian record, since the counts then stay at 0.
bool AucunResponsableSMSEleve() { return Eleves_detail::PersonnesSMS().Autorisant == 0; }

int32_t NombreElevesJoignablesParSMS(const TypeLongSet& aEleves) {
  // The test runs with each pupil of the set in turn as the current record, which PersonnesSMS
  // needs.
  return CompterDansEnsemble(UniteEleve, aEleves, [] { return Eleves_detail::PersonnesSMS().Valides > 0; });
}
int32_t NombreElevesSansResponsableSMS(const TypeLongSet& aEleves) {
  return CompterDansEnsemble(UniteEleve, aEleves, [] { return AucunResponsableSMSEleve(); });
}
int32_t NombreElevesPortableInvalide(const TypeLongSet& aEleves) {
  // This count can overlap the reachable one: a pupil with one valid and one invalid mobile number
  // is in both.
  return CompterDansEnsemble(UniteEleve, aEleves, [] { return Eleves_detail::PersonnesSMS().Invalides > 0; });
}
