/*
 * Describes the teacher, event relation and authorisation profile tables, and answers questions
 * about teachers by following links from the teacher record. Contact data, login and password live
 * in the identity record behind the Infos link, and rights in the profile behind the Autorisation
 * link. Most routines start from the current teacher; those that take a teacher number move there
 * and restore the position afterwards. Small helpers pair the saving and restoring of positions
 * around an action, while a few routines deliberately leave a linked table on the record found.
 * SMS counts, principal teacher checks and the teachers of a class build on these.
 */
#include "tables/personnes/Professeurs.h"

#include <string>
#include <vector>

#include "link/MotDePasse.h"
#include "platform/Cp1252.h"
#include "store/Xi.h"
#include "tables/CompteEnsemble.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Telephones.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace Professeurs_detail {
TypeDescriptionTable Description() {
  using namespace DispositionProfesseur;
  using G = GenreChampImage;
  // Indexes are numbered from 2 in the order listed, and other code names them by number: 3 for
  // the walk over marked teachers, 8 for the search by identity record. Inserting one in the
  // middle would shift these numbers. A text key counts its length byte, so Nom is 31 bytes for 30
  // characters.
  return {
      "TableProfesseur",
      NumeroTable::Professeur,
      0x12,
      Taille,
      96,
      {{G::Lien, Famille, 4, 4, NumeroTable::Famille},
       {G::Lien, Autorisation, 8, 4, NumeroTable::AutorisationProfesseur},
       {G::Copie, Marque, 12, 1},
       {G::Texte, Nom, 13, 30},
       {G::Texte, Prenom, 44, 16},
       {G::Lien, Civilite, 64, 4, NumeroTable::Civilite},
       {G::Copie, Valeur, 68, 4},
       {G::Copie, Bloc, 72, 16},
       {G::Copie, Drapeau, 88, 1},
       {G::Copie, Masque, 89, 1},
       {G::Lien, Infos, 92, 4, NumeroTable::InfosProfesseur}},
      // 2 name; 3 marked first; 4-7 by link; 8 identity record.
      {{false, {{Nom, 31, &ComparaisonString}, {Prenom, 17, &ComparaisonString}}},
       {false,
        {{Marque, 1, &ComparaisonBooleensInverses}, {Nom, 31, &ComparaisonString}, {Prenom, 17, &ComparaisonString}}},
       {false, {{Civilite, 4, &ComparaisonCardinaux}}},
       {false, {{Autorisation, 4, &ComparaisonCardinaux}}},
       {false, {{Famille, 4, &ComparaisonCardinaux}}},
       {false, {{Masque, 1, &ComparaisonBooleens}}},
       {false, {{Infos, 4, &ComparaisonCardinaux}}}}};
}

TypeDescriptionTable DescriptionRelation() {
  using namespace DispositionInternetRelationEvenementProfesseur;
  // The image holds just the two links, at 4 and 8, for a total of 12 bytes.
  return {"TableInternetRelationEvenementProfesseur",
          NumeroTable::InternetRelationEvenementProfesseur,
          0x81,
          Taille,
          12,
          {{GenreChampImage::Lien, Evenement, 4, 4, NumeroTable::InternetEvenement},
           {GenreChampImage::Lien, Professeur, 8, 4, NumeroTable::Professeur}},
          {}};
}

TypeDescriptionTable DescriptionAutorisation() {
  using namespace DispositionAutorisationProfesseur;
  // Ligne1 and Ligne2 are two rows of 44 one-byte cells, read by offset plus cell number; Generaux
  // is a separate block of 11 bytes.
  return {"TableAutorisationProfesseur",
          NumeroTable::AutorisationProfesseur,
          0x69,
          Taille,
          136,
          {{GenreChampImage::Texte, Nom, 4, 30},
           {GenreChampImage::Copie, Generaux, 35, 11},
           {GenreChampImage::Copie, Ligne1, 48, 44},
           {GenreChampImage::Copie, Ligne2, 92, 44}},
          {{false, {{Nom, 31, &ComparaisonString}}}}};
}

std::string Initiale(const std::string& aTexte) {
  // Works on one byte, which is a whole character in code page 1252; an empty text has no initial.
  return aTexte.empty() ? std::string() : std::string(1, MajusculeCp1252(aTexte[0]));
}

// The unused pointer is there to fit the callback signature of PourChaqueTantQue.
bool EstMarque(void*) { return UniteProfesseur.Octet(DispositionProfesseur::Marque) != 0; }

// One flag of the teacher's profile: offset in the profile record.
uint8_t DrapeauProfil(uint32_t aProfesseur, uint16_t aOffset) {
  // Zero is the answer for every failure, so a caller cannot tell a refused right from a missing
  // table, teacher or profile.
  if (!UniteAutorisationProfesseur.Existe() || aProfesseur == 0 || !UniteProfesseur.Existe()) return 0;
  // Both tables are moved below, so both positions are saved, and both are restored after any
  // outcome of the moves.
  UniteProfesseur.EmpilerPosition();
  UniteAutorisationProfesseur.EmpilerPosition();
  uint8_t r = 0;
  if (UniteProfesseur.AllerA(aProfesseur) &&
      UniteAutorisationProfesseur.AllerA(UniteProfesseur.Valeur32(DispositionProfesseur::Autorisation)))
    r = UniteAutorisationProfesseur.Octet(aOffset);
  UniteAutorisationProfesseur.DepilerPosition();
  UniteProfesseur.DepilerPosition();
  return r;
}

uint8_t Ligne1(uint32_t aProfesseur, uint16_t aCase) {
  // aCase must stay below 44, as cell 44 would already be the first byte of Ligne2.
  return DrapeauProfil(aProfesseur, static_cast<uint16_t>(DispositionAutorisationProfesseur::Ligne1 + aCase));
}
}  // namespace Professeurs_detail

// Has a type of its own, unlike the other two units, because it overrides AvantEcritureListee.
TUniteProfesseur UniteProfesseur(Professeurs_detail::Description());
TUniteTable UniteInternetRelationEvenementProfesseur(Professeurs_detail::DescriptionRelation());
TUniteTable UniteAutorisationProfesseur(Professeurs_detail::DescriptionAutorisation());

// Zero means that no teacher is connected; this value and the flag below start, and are reset,
// together.
int32_t ProfesseurConnecte = 0;
bool AucunProfesseurConnecte = true;

void TUniteProfesseur::AvantEcritureListee() {
  // In this mode the mark is not kept independently but derived as the opposite of Masque: a
  // hidden teacher gets 0, the others 1. It feeds index 3, which lists marked teachers first. The
  // record is used without a null test, so one must be current.
  if (!ModeFichierProfesseur) return;
  uint8_t* e = Enregistrement();
  e[DispositionProfesseur::Marque] = e[DispositionProfesseur::Masque] ? 0 : 1;
}

void InitialiserGlobalesProfesseurs() {
  ProfesseurConnecte = 0;
  AucunProfesseurConnecte = true;
}

void CiviliteProfesseur(std::string& aTexte) {
  aTexte.clear();
  const uint32_t lCivilite = UniteProfesseur.Valeur32(DispositionProfesseur::Civilite);
  // Leaves before the position is saved, so every save has its restore.
  if (lCivilite == 0 || !UniteCivilite.Existe()) return;
  UniteCivilite.EmpilerPosition();
  if (UniteCivilite.AllerA(lCivilite)) aTexte = TexteCivilite();
  UniteCivilite.DepilerPosition();
}

void LibelleCiviliteProfesseur(std::string& aTexte) {
  aTexte.clear();
  const uint32_t lCivilite = UniteProfesseur.Valeur32(DispositionProfesseur::Civilite);
  // Unlike CiviliteProfesseur, this moves the title table and leaves it on the record found.
  if (UniteCivilite.AllerA(lCivilite)) aTexte = TexteCivilite();
}

void LibelleProfesseur(bool aAvecCivilite, bool aAvecPrenom, std::string& aTexte) {
  using namespace DispositionProfesseur;
  aTexte.clear();
  if (!UniteProfesseur.Existe()) return;
  std::string lCivilite;
  if (aAvecCivilite) CiviliteProfesseur(lCivilite);
  // The space is added only with a title, so a teacher without one does not get a leading blank.
  if (!lCivilite.empty()) aTexte = lCivilite + " ";
  aTexte += UniteProfesseur.Texte(Nom, 30);
  const std::string lPrenom = UniteProfesseur.Texte(Prenom, 16);
  if (aAvecPrenom && !lPrenom.empty()) aTexte += " " + lPrenom;
}

// For DUPONT Jean the formats give: 0 "DUPONT", 1 "Jean", 2 "DUPONT Jean", 3 "DUPONT J.", 4 "DJ".
// Without a first name, 2 and 3 fall back to the name alone.
void LibelleProfesseurSelonFormat(bool aAvecCivilite, int32_t aFormat, std::string& aTexte) {
  using namespace DispositionProfesseur;
  using Professeurs_detail::Initiale;
  aTexte.clear();
  if (!UniteProfesseur.Existe()) return;
  const std::string n = UniteProfesseur.Texte(Nom, 30), p = UniteProfesseur.Texte(Prenom, 16);
  switch (aFormat) {
    case 0:
      aTexte = n;
      break;
    case 1:
      aTexte = p;
      break;
    case 2:
      aTexte = p.empty() ? n : n + " " + p;
      break;
    case 3:
      aTexte = p.empty() ? n : n + " " + Initiale(p) + ".";
      break;
    case 4:
      aTexte = Initiale(n) + Initiale(p);
      // A lone initial gets a full stop, so DUPONT without a first name gives "D.".
      if (aTexte.size() == 1) aTexte += ".";
      break;
    default:
      // An unknown format returns an empty text, without even the title.
      return;
  }
  std::string lCivilite;
  if (aAvecCivilite) CiviliteProfesseur(lCivilite);
  if (!lCivilite.empty()) aTexte = lCivilite + " " + aTexte;
}

void LibelleProfesseurDe(uint32_t aProfesseur, bool aAvecCivilite, int32_t aFormat, std::string& aTexte) {
  aTexte.clear();
  if (!UniteProfesseur.Existe()) return;
  UniteProfesseur.EmpilerPosition();
  // An unknown teacher leaves the text empty, as it was cleared above.
  if (UniteProfesseur.AllerA(aProfesseur)) LibelleProfesseurSelonFormat(aAvecCivilite, aFormat, aTexte);
  UniteProfesseur.DepilerPosition();
}

bool ProfesseurMasque() { return UniteProfesseur.Octet(DispositionProfesseur::Masque) != 0; }

bool PourChaqueProfesseurMarque(TypeRappelTable aRappel, void* aDonnees) {
  // Index 3 sorts the marked teachers first, so the walk can end at the first unmarked one instead
  // of reading the whole table.
  return UniteProfesseur.PourChaqueTantQue(3, 2, &Professeurs_detail::EstMarque, nullptr, aRappel, aDonnees);
}

uint8_t AutorisationProfesseurCase2(uint32_t aProfesseur, bool aSecondeLigne) {
  using namespace DispositionAutorisationProfesseur;
  // The same cell 2 is read in either row.
  return Professeurs_detail::DrapeauProfil(aProfesseur, static_cast<uint16_t>((aSecondeLigne ? Ligne2 : Ligne1) + 2));
}
uint8_t AutorisationPhotosProfesseur(uint32_t aProfesseur) { return Professeurs_detail::Ligne1(aProfesseur, 6); }
uint8_t AutorisationProfesseurCase7(uint32_t aProfesseur) {
  // The right is held in two places: byte 3 of Generaux in this mode, cell 7 of Ligne1 otherwise.
  if (ModeFichierProfesseur)
    return Professeurs_detail::DrapeauProfil(aProfesseur, DispositionAutorisationProfesseur::Generaux + 3);
  return Professeurs_detail::Ligne1(aProfesseur, 7);
}
uint8_t AutorisationProfesseurCase12(uint32_t aProfesseur) { return Professeurs_detail::Ligne1(aProfesseur, 12); }
uint8_t AutorisationProfesseurCase24(uint32_t aProfesseur) { return Professeurs_detail::Ligne1(aProfesseur, 24); }
uint8_t AutorisationProfesseurCase29(uint32_t aProfesseur) { return Professeurs_detail::Ligne1(aProfesseur, 29); }
uint8_t AutorisationProfesseurCase32(uint32_t aProfesseur) { return Professeurs_detail::Ligne1(aProfesseur, 32); }

// On success the profile table stays on the teacher's profile for the caller to read, while the
// teacher table returns to its position.
bool AllerAProfilDeProfesseur(uint32_t aProfesseur) {
  if (!UniteProfesseur.Existe()) return false;
  UniteProfesseur.EmpilerPosition();
  bool r = false;
  if (UniteProfesseur.AllerA(aProfesseur))
    r = UniteAutorisationProfesseur.AllerA(UniteProfesseur.Valeur32(DispositionProfesseur::Autorisation));
  UniteProfesseur.DepilerPosition();
  return r;
}

namespace Professeurs_detail {
// Runs aAction with the current teacher's identity record current (the
// identity table's position kept); false when there is none.
template <typename F>
bool SurIdentiteCourante(F aAction) {
  if (!UniteProfesseur.Existe() || !UniteInfosProfesseur.Existe()) return false;
  const uint32_t lInfos = UniteProfesseur.Valeur32(DispositionProfesseur::Infos);
  if (lInfos == 0) return false;
  UniteInfosProfesseur.EmpilerPosition();
  // False can mean that the identity was not found or that the action itself failed. The position
  // is restored right after, so the action must copy out what it needs.
  const bool r = UniteInfosProfesseur.AllerA(lInfos) && aAction();
  UniteInfosProfesseur.DepilerPosition();
  return r;
}

// Carries the wanted login into the walk and the record number out of it; Trouve at 0 means not
// found.
struct TRechercheLogin {
  std::string Login;
  uint32_t Trouve = 0;
};
bool LoginEgal(void* aDonnees) {
  auto* r = static_cast<TRechercheLogin*>(aDonnees);
  // The stored login is coded, so each record is decoded before comparing. The comparison is
  // exact, and upper case is expected on both sides.
  if (LoginInfosProfesseurCourant() != r->Login) return false;
  r->Trouve = XiNumeroCourant(UniteInfosProfesseur.Handle());
  // Returning true ends the walk at the first match.
  return true;
}
}  // namespace Professeurs_detail

bool TrouverProfesseurParLogin(const std::string& aLogin) {
  // The first identity record with that login decides, whichever teacher holds it.
  Professeurs_detail::TRechercheLogin r{MajusculesCp1252(aLogin)};
  // Index 0 is used because no index holds the decoded login, which makes this a walk over the
  // identity table.
  UniteInfosProfesseur.PourChaque(0, &Professeurs_detail::LoginEgal, &r);
  if (r.Trouve == 0) return false;
  // Index 8 goes back from the identity record to the teachers whose Infos link holds its number.
  const std::vector<uint32_t> lProfesseurs =
      UniteProfesseur.NumerosAvecCle(8, {{DispositionProfesseur::Infos, 4, r.Trouve}});
  // The first teacher found becomes current. On failure the result is false, also when the
  // identity exists but no teacher points to it.
  return !lProfesseurs.empty() && UniteProfesseur.AllerA(lProfesseurs.front());
}

std::string IdentifiantProfesseur() {
  std::string lLogin;
  // The comma expression stores the login and then yields true, as the helper needs a bool; its
  // result is ignored and a teacher without identity leaves lLogin empty.
  Professeurs_detail::SurIdentiteCourante([&] { return lLogin = LoginInfosProfesseurCourant(), true; });
  return lLogin;
}

std::string MotDePasseProfesseur() {
  // Callers go on reading the identity record: it is left current.
  if (AllerAInfosProfesseur()) return UniteInfosProfesseur.Texte(DispositionInfosProfesseur::MotDePasse, 16);
  // The fallback is coded as well, so callers can decode the result in the same way whether or not
  // there is an identity record.
  return TMotDePasse(SansMotDePasse()).GetCode();
}

bool ModifierMotDePasseProfesseur(const std::string& aCode, bool aIndicateur) {
  // The order acts on the current identity record, so the helper first moves there. It gives false
  // for a teacher without identity; no record is created.
  return Professeurs_detail::SurIdentiteCourante([&] { return ModifierMDPInfosProfesseur(aCode, aIndicateur); });
}

bool ModifierLoginProfesseur(const std::string& aLogin) {
  // Trimming and upper case must come before coding: "  martin " is stored as the code of
  // "MARTIN", the form TrouverProfesseurParLogin looks for.
  return ModifierLoginCrypteProfesseur(TLogin(MajusculesCp1252(Trim(aLogin))).GetCode());
}

bool ModifierLoginCrypteProfesseur(const std::string& aLoginCode) {
  // Takes a login already coded and applies no trimming or upper case of its own.
  return Professeurs_detail::SurIdentiteCourante([&] { return ModifierLoginCrypteInfosProfesseur(aLoginCode); });
}

bool AllerAInfosProfesseur() {
  if (!UniteProfesseur.Existe()) return false;
  const uint32_t lInfos = UniteProfesseur.Valeur32(DispositionProfesseur::Infos);
  // Leaves the identity table on the record, unlike SurIdentiteCourante; MotDePasseProfesseur
  // relies on this.
  return lInfos != 0 && UniteInfosProfesseur.AllerA(lInfos);
}

namespace Professeurs_detail {
// A text read on the current teacher's identity record; empty without one.
template <typename F>
std::string TexteDIdentite(F aLire) {
  std::string r;
  // The text is copied into r while the identity record is still current.
  SurIdentiteCourante([&] { return r = aLire(), true; });
  return r;
}

std::string ChampDIdentite(uint16_t aOffset, uint8_t aCapacite) {
  return TexteDIdentite([=] { return UniteInfosProfesseur.Texte(aOffset, aCapacite); });
}
}  // namespace Professeurs_detail

std::string IdentifiantENTProfesseur() { return Professeurs_detail::TexteDIdentite(&LoginENTInfosProfesseurCourant); }

std::string MotDePasseAffichableProfesseur(bool aDevoiler) {
  // The result is empty without an identity record and stars when it is masked, so the two cases
  // can be told apart.
  return Professeurs_detail::TexteDIdentite([=] { return MotDePasseAffichableInfosProfesseurCourant(aDevoiler); });
}

// This getter and the contact getters below read the current teacher's identity, and their
// capacities must match those in the identity table's description.
std::string EMailProfesseur() { return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::EMail, 50); }
std::string AdresseProfesseur() { return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::Adresse, 55); }
std::string CodePostalProfesseur() {
  return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::CodePostal, 10);
}
std::string VilleProfesseur() { return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::Ville, 30); }
std::string TelFixeProfesseur() { return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::TelFixe, 20); }
std::string TelPortProfesseur() { return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::TelPort, 20); }
std::string NUMENProfesseur() { return Professeurs_detail::ChampDIdentite(DispositionInfosProfesseur::NUMEN, 16); }

bool AutorisationSMSProfesseur() {
  // Passes the link as a record number, so the identity table does not need to be on the right
  // record beforehand.
  return AccepteSMSInfosProfesseur(UniteProfesseur.Valeur32(DispositionProfesseur::Infos));
}

namespace Professeurs_detail {
// aAction with teacher aProfesseur current, the teacher's position kept.
template <typename F>
void SurProfesseur(uint32_t aProfesseur, F aAction) {
  if (!UniteProfesseur.Existe() || aProfesseur == 0) return;
  UniteProfesseur.EmpilerPosition();
  // An unknown teacher skips the action silently, so callers set their default result beforehand.
  if (UniteProfesseur.AllerA(aProfesseur)) aAction();
  UniteProfesseur.DepilerPosition();
}

std::string Portable() { return TelPortInfosProfesseur(UniteProfesseur.Valeur32(DispositionProfesseur::Infos)); }

bool AjouterProfesseurDuService(void* aListe) {
  // Services without a teacher hold 0 and are skipped, so 0 never enters the set from here.
  if (const uint32_t p = UniteService.Valeur32(DispositionService::Professeur))
    LongSetAjouter(p, *static_cast<TypeLongSet*>(aListe));
  // False lets the walk go on to the next service.
  return false;
}
}  // namespace Professeurs_detail

bool AutorisationSMSProfesseurDe(uint32_t aProfesseur) {
  bool r = false;
  Professeurs_detail::SurProfesseur(aProfesseur, [&] { r = AutorisationSMSProfesseur(); });
  return r;
}

void TelPortProfesseurDe(uint32_t aProfesseur, std::string& aTexte) {
  aTexte.clear();
  Professeurs_detail::SurProfesseur(aProfesseur, [&] { aTexte = Professeurs_detail::Portable(); });
}

int32_t NombreProfesseursAvecPortableValide(const TypeLongSet& aListe) {
  // The test reads the teacher made current by CompterDansEnsemble, then that teacher's identity
  // through the link.
  return CompterDansEnsemble(UniteProfesseur, aListe, [] {
    return AutorisationSMSProfesseur() && NumeroTelephoneValide(Professeurs_detail::Portable());
  });
}

int32_t NombreProfesseursSansPortable(const TypeLongSet& aListe) {
  return CompterDansEnsemble(UniteProfesseur, aListe,
                             [] { return !AutorisationSMSProfesseur() || Professeurs_detail::Portable().empty(); });
}

int32_t NombreProfesseursPortableInvalide(const TypeLongSet& aListe) {
  return CompterDansEnsemble(UniteProfesseur, aListe, [] {
    return AutorisationSMSProfesseur() && !NumeroTelephoneValide(Professeurs_detail::Portable());
  });
}

bool EstProfesseurPrincipalDeClasseDEleve(uint32_t aProfesseur) {
  if (aProfesseur == 0 || !UniteEleve.Existe()) return false;
  // The pupil is the one current in the pupil table; no number is passed in.
  const uint32_t lEleve = XiNumeroCourant(UniteEleve.Handle());
  if (lEleve == 0) return false;
  const TDateTime lDebut = Parametres().PremiereDate;
  // The class is looked up over the school year, from its first date to 364 days later, which is
  // 365 days counting both ends.
  const uint32_t lClasse = ClasseDEleveSurPeriode(lEleve, lDebut, lDebut + 364);
  return lClasse != 0 && EstProfesseurPrincipalDeClasse(aProfesseur, lClasse);
}

bool EstProfesseurPrincipalDEleve(uint32_t aProfesseur, uint32_t aEleve) {
  if (!UniteEleve.Existe()) return false;
  UniteEleve.EmpilerPosition();
  // The check above reads the current pupil, so the table moves to aEleve first and is put back
  // afterwards.
  const bool r = UniteEleve.AllerA(aEleve) && EstProfesseurPrincipalDeClasseDEleve(aProfesseur);
  UniteEleve.DepilerPosition();
  return r;
}

void ProfesseursDeClasse(uint32_t aClasse, TypeLongSet& aListe) {
  // Emptied before the tests, so a missing table or an unknown class gives an empty list rather
  // than the caller's earlier content.
  LongSetReinitialiser(aListe);
  if (!UniteClasse.Existe() || !UniteService.Existe()) return;
  UniteClasse.EmpilerPosition();
  if (UniteClasse.AllerA(aClasse))
    PourChaqueServiceDeClasse(&Professeurs_detail::AjouterProfesseurDuService, &aListe, true);
  UniteClasse.DepilerPosition();
}
