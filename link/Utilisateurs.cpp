/*
 * Holds users, groups and assignments in three global tables and answers who belongs to which
 * group and who is an administrator. Each table has a current row that searches and inserts move,
 * and many functions take their subject from it, so helpers that must not disturb callers wrap it
 * in TPositionSauvee. Records also travel as bytes: a received block goes through TLecteur into a
 * serialiser's fields, then a coded record, then the plain record, and sending takes the reverse
 * path. Changes to stored data are requested through the object installed by
 * DefinirDemandesUtilisateurs, and until one is installed those requests return false.
 */
#include "link/Utilisateurs.h"

#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Exceptions.h"

// The three tables stay null until a Creer call or a first insert. Searches treat a null table as
// an empty one and return false.
std::unique_ptr<TTableUtilisateurs> TableUtilisateurs;
std::unique_ptr<TTableGroupesUtilisateurs> TableGroupesUtilisateurs;
std::unique_ptr<TTableAffectations> TableAffectations;
// This code is separate from the current row of TableUtilisateurs:
// EstAdministrateurUtilisateurCourant looks it up, while functions such as EstUtilisateurSPR read
// the row.
TypeCodeUtilisateur CodeUtilisateurCourant;
std::string MotDePasseUtilisateurCourant;

namespace Utilisateurs_detail {

// Not owned here: whoever installs the object must keep it alive, or install null, for as long as
// requests can be made.
TDemandesUtilisateurs* demandes = nullptr;

// Writes four bytes, lowest first, so 258 becomes 02 01 00 00. Going through uint32_t gives
// negative values a defined pattern: -1 becomes FF FF FF FF.
void EcrireEntier(std::vector<uint8_t>& aSortie, int32_t aValeur) {
  uint32_t v = static_cast<uint32_t>(aValeur);
  for (int i = 0; i < 4; ++i) aSortie.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes a four-byte length and then the raw bytes with no terminator, the form TLecteur::Texte
// expects. "SPR" becomes 03 00 00 00 53 50 52, and an empty text is four zero bytes.
void EcrireTexte(std::vector<uint8_t>& aSortie, const std::string& aTexte) {
  EcrireEntier(aSortie, static_cast<int32_t>(aTexte.size()));
  aSortie.insert(aSortie.end(), aTexte.begin(), aTexte.end());
}

// Reads the serialised fields of a received block; never reads past its end.
class TLecteur {
public:
  TLecteur(const uint8_t* aDonnees, size_t aTaille) : donnees(aDonnees), taille(aTaille) {}
  void Lire(void* aDestination, size_t aNombre) {
    // position never exceeds taille, so the subtraction cannot wrap, whereas position + aNombre
    // could overflow for a huge aNombre. A refused read leaves position where it was.
    if (aNombre > taille - position) throw EReadError("Erreur de lecture du flux");
    // memcpy must not be given a null pointer even for zero bytes, so an empty read skips it.
    if (aNombre) std::memcpy(aDestination, donnees + position, aNombre);
    position += aNombre;
  }
  int32_t Entier() {
    uint8_t b[4];
    Lire(b, 4);
    // The top byte is widened to unsigned first because shifting an int of 128 or more left by 24
    // would not fit in a signed int.
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  int16_t Court() {
    uint8_t b[2];
    Lire(b, 2);
    return static_cast<int16_t>(b[0] | (b[1] << 8));
  }
  uint8_t Octet() {
    uint8_t b;
    Lire(&b, 1);
    return b;
  }
  std::string Texte() {
    int32_t n = Entier();
    // The length comes from the block itself, so it is checked before any text is built. In a
    // 10-byte block, a first text claiming 7 bytes is refused because 6 remain after the length.
    if (n < 0 || static_cast<size_t>(n) > taille - position) throw EReadError("Erreur de lecture du flux");
    std::string s(reinterpret_cast<const char*>(donnees + position), static_cast<size_t>(n));
    position += static_cast<size_t>(n);
    return s;
  }

private:
  const uint8_t* donnees;
  size_t taille;
  size_t position = 0;
};

// Cuts by bytes to the widths the plain records use: 32 for names, 3 for codes, 30 for logins and
// 20 for the complement.
std::string Couper(const std::string& aTexte, size_t aLongueur) {
  return aTexte.size() > aLongueur ? aTexte.substr(0, aLongueur) : aTexte;
}

// Searches and duplicate checks on codes, logins and group names share this comparison, so an
// insert and a later search agree on which texts are equal.
bool MemeTexte(std::string_view a, std::string_view b) { return SameText(a, b); }

// Remembers a table's current row and hands it back in the destructor, so early returns and
// exceptions restore it too. A null table is accepted and does nothing. The table must outlive the
// guard.
template <class T>
struct TPositionSauvee {
  T* table;
  int position;
  explicit TPositionSauvee(T* aTable) : table(aTable), position(aTable ? aTable->Position() : -1) {}
  ~TPositionSauvee() {
    if (table) table->Restaurer(position);
  }
};

}  // namespace Utilisateurs_detail

using namespace Utilisateurs_detail;

// Returns a reference to the one stored string, so a caller can rename the group that the SPR user
// is matched to. The name is read again at each lookup.
std::string& NomGroupeAdministration() {
  static std::string nom = "Administration";
  return nom;
}

// Right n is bit n % 8 of byte n / 8: right 10 is mask 0x04 in byte 1. Numbers outside 0 to 255
// are ignored, since the set has 32 bytes.
void TypeEnregistrementGroupeUtilisateurs::DefinirDroit(int aDroit, bool aValeur) {
  if (aDroit < 0 || aDroit > 255) return;
  if (aValeur)
    Droits[aDroit >> 3] |= static_cast<uint8_t>(1u << (aDroit & 7));
  else
    Droits[aDroit >> 3] &= static_cast<uint8_t>(~(1u << (aDroit & 7)));
}

// Fixed layout: Ident at 0 to 3, the name at 4 to 36, Genre at 37 and the rights at 38 to 69. The
// caller provides Taille bytes, cleared first so that anything the fields do not cover is zero.
void TypeEnregistrementGroupeUtilisateurs::Ecrire(uint8_t* aImage) const {
  std::memset(aImage, 0, Taille);
  uint32_t v = static_cast<uint32_t>(Ident);
  for (int i = 0; i < 4; ++i) aImage[i] = static_cast<uint8_t>(v >> (8 * i));
  Nom.Ecrire(aImage + 4);
  aImage[37] = Genre;
  std::memcpy(aImage + 38, Droits.data(), 32);
}

// Mirrors Ecrire offset for offset, so both must change together. No size is passed in: the caller
// guarantees a full image.
TypeEnregistrementGroupeUtilisateurs TypeEnregistrementGroupeUtilisateurs::Lire(const uint8_t* aImage) {
  TypeEnregistrementGroupeUtilisateurs g;
  g.Ident = static_cast<int32_t>(aImage[0] | (aImage[1] << 8) | (aImage[2] << 16) | (static_cast<uint32_t>(aImage[3]) << 24));
  g.Nom.Lire(aImage + 4);
  g.Genre = aImage[37];
  std::memcpy(g.Droits.data(), aImage + 38, 32);
  return g;
}

// Produces 16 bytes, four integers with the lowest byte first. Utilisateur, for example, starts at
// offset 4 * 3 = 12. Lire relies on the same order.
void TypeEnregistrementAffectation::Ecrire(uint8_t* aImage) const {
  const int32_t valeurs[4] = {Ident, Profil, Groupe, Utilisateur};
  for (int k = 0; k < 4; ++k) {
    uint32_t v = static_cast<uint32_t>(valeurs[k]);
    for (int i = 0; i < 4; ++i) aImage[4 * k + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

TypeEnregistrementAffectation TypeEnregistrementAffectation::Lire(const uint8_t* aImage) {
  int32_t valeurs[4];
  for (int k = 0; k < 4; ++k) {
    const uint8_t* p = aImage + 4 * k;
    valeurs[k] = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
  }
  // The values are placed by position, so their order must match both the type and the array in
  // Ecrire.
  return {valeurs[0], valeurs[1], valeurs[2], valeurs[3]};
}

// Creates the four coded fields together. Later code tests Nom alone to decide whether all of them
// exist, so a record must never have Nom without the others.
void InitialiserUtilisateurCrypte(TypeEnregistrementUtilisateurCrypte& aCrypte) {
  aCrypte.Nom = std::make_unique<TLogin>();
  aCrypte.Code = std::make_unique<TLogin>();
  aCrypte.Login = std::make_unique<TLogin>();
  aCrypte.MotDePasse = std::make_unique<TMotDePasse>();
}

// Clears all four, so that a null Nom again means the record needs initialising.
void LibererUtilisateurCrypte(TypeEnregistrementUtilisateurCrypte& aCrypte) {
  aCrypte.Nom.reset();
  aCrypte.Code.reset();
  aCrypte.Login.reset();
  aCrypte.MotDePasse.reset();
}

void InitialiserGroupeCrypte(TypeEnregistrementGroupeUtilisateursCrypte& aCrypte) { aCrypte.Nom = std::make_unique<TLogin>(); }

// Creating a table that already exists destroys the old one with its rows.
void CreerTableUtilisateurs() { TableUtilisateurs = std::make_unique<TTableUtilisateurs>(); }
void CreerTableGroupesUtilisateurs() { TableGroupesUtilisateurs = std::make_unique<TTableGroupesUtilisateurs>(); }
void CreerTableAffectations() { TableAffectations = std::make_unique<TTableAffectations>(); }
void LibererTableUtilisateurs() { TableUtilisateurs.reset(); }
void LibererTableGroupesUtilisateurs() { TableGroupesUtilisateurs.reset(); }
void LibererTableAffectations() { TableAffectations.reset(); }

// Refuses a record whose Ident, code or login is already taken, and then leaves the current row
// alone. On success the new record becomes the current row.
bool InsererUtilisateur(TypeEnregistrementUtilisateur aUtilisateur) {
  if (!TableUtilisateurs) CreerTableUtilisateurs();
  for (auto& u : TableUtilisateurs->enregistrements)
    if (u.Ident == aUtilisateur.Ident || MemeTexte(u.Code.Vue(), aUtilisateur.Code.Vue()) ||
        MemeTexte(u.Login.Vue(), aUtilisateur.Login.Vue()))
      return false;
  // Stored users get a password object even when the caller gave none.
  if (!aUtilisateur.MotDePasse) aUtilisateur.MotDePasse = std::make_shared<TMotDePasse>();
  TableUtilisateurs->enregistrements.push_back(std::move(aUtilisateur));
  TableUtilisateurs->courant = static_cast<int>(TableUtilisateurs->enregistrements.size()) - 1;
  return true;
}

bool InsererGroupe(const TypeEnregistrementGroupeUtilisateurs& aGroupe) {
  if (!TableGroupesUtilisateurs) CreerTableGroupesUtilisateurs();
  for (auto& g : TableGroupesUtilisateurs->enregistrements)
    if (g.Ident == aGroupe.Ident || MemeTexte(g.Nom.Vue(), aGroupe.Nom.Vue())) return false;
  TableGroupesUtilisateurs->enregistrements.push_back(aGroupe);
  TableGroupesUtilisateurs->courant = static_cast<int>(TableGroupesUtilisateurs->enregistrements.size()) - 1;
  return true;
}

// A user has at most one assignment per profile, whatever the group, which is why a search by
// profile and user has a single answer.
bool InsererAffectation(const TypeEnregistrementAffectation& aAffectation) {
  if (!TableAffectations) CreerTableAffectations();
  for (auto& a : TableAffectations->enregistrements)
    if (a.Ident == aAffectation.Ident || (a.Profil == aAffectation.Profil && a.Utilisateur == aAffectation.Utilisateur))
      return false;
  TableAffectations->enregistrements.push_back(aAffectation);
  TableAffectations->courant = static_cast<int>(TableAffectations->enregistrements.size()) - 1;
  return true;
}

// On success the match is the table's current row, which callers then read through Courant().
bool ChercherUtilisateurParIdent(int32_t aIdent) {
  return TableUtilisateurs && TableUtilisateurs->Chercher([&](auto& u) { return u.Ident == aIdent; });
}

bool ChercherUtilisateurParCode(std::string_view aCode) {
  // Codes are cut to 3 characters when records are filled, so the key is cut as well: "SPRX" finds
  // "SPR". Shorter keys are left as they are.
  std::string_view code = aCode.substr(0, 3);
  return TableUtilisateurs && TableUtilisateurs->Chercher([&](auto& u) { return MemeTexte(u.Code.Vue(), code); });
}

bool ChercherUtilisateurParLogin(std::string_view aLogin) {
  std::string_view login = aLogin.substr(0, 30);
  return TableUtilisateurs && TableUtilisateurs->Chercher([&](auto& u) { return MemeTexte(u.Login.Vue(), login); });
}

bool ChercherGroupeParIdent(int32_t aIdent) {
  return TableGroupesUtilisateurs && TableGroupesUtilisateurs->Chercher([&](auto& g) { return g.Ident == aIdent; });
}

bool ChercherGroupeParNom(std::string_view aNom) {
  std::string_view nom = aNom.substr(0, 32);
  return TableGroupesUtilisateurs && TableGroupesUtilisateurs->Chercher([&](auto& g) { return MemeTexte(g.Nom.Vue(), nom); });
}

bool ChercherAffectationParIdent(int32_t aIdent) {
  return TableAffectations && TableAffectations->Chercher([&](auto& a) { return a.Ident == aIdent; });
}

bool ChercherAffectationParProfilUtilisateur(int32_t aProfil, int32_t aUtilisateur) {
  return TableAffectations &&
         TableAffectations->Chercher([&](auto& a) { return a.Profil == aProfil && a.Utilisateur == aUtilisateur; });
}

// Leaves the group table on the group that the user has in aProfil, and puts the user and
// assignment tables back where they were. If user 7 has an assignment to group 4 in profile 2,
// group 4 becomes current. Callers that must keep their own current group save it first.
bool TrouverGroupeUtilisateur(int32_t aIdentUtilisateur, int32_t aProfil) {
  if (!TableUtilisateurs) return false;
  TPositionSauvee<TTableUtilisateurs> sauveU(TableUtilisateurs.get());
  if (!ChercherUtilisateurParIdent(aIdentUtilisateur)) return false;
  const auto& u = TableUtilisateurs->Courant();
  // The SPR user needs no assignment: its group is found by name, whatever the profile.
  if (u.Code == std::string_view("SPR")) return ChercherGroupeParNom(NomGroupeAdministration());
  if (!TableAffectations) return false;
  int32_t groupe = 0;
  {
    TPositionSauvee<TTableAffectations> sauveA(TableAffectations.get());
    if (!ChercherAffectationParProfilUtilisateur(aProfil, u.Ident)) return false;
    // The group number is copied out because the guard moves the assignment table back at the end
    // of this block.
    groupe = TableAffectations->Courant().Groupe;
  }
  return ChercherGroupeParIdent(groupe);
}

namespace Utilisateurs_detail {
// Makes each row current in turn and calls the treatment, which finds its row through the table.
// Returning true stops the loop and is the result; an empty or null table gives false. The size is
// read again on each pass, so rows appended by the treatment are visited too.
template <class T>
bool PourChaque(T* aTable, const TTraitementEnregistrement& aTraitement, void* aDonnee) {
  if (!aTable) return false;
  TPositionSauvee<T> sauve(aTable);
  bool resultat = false;
  for (size_t i = 0; i < aTable->enregistrements.size(); ++i) {
    aTable->courant = static_cast<int>(i);
    resultat = aTraitement(aDonnee);
    if (resultat) break;
  }
  return resultat;
}

// Compares the code exactly, without going through MemeTexte, and is false when there is no
// current user.
bool CodeCourantEst(std::string_view aCode) {
  return TableUtilisateurs && TableUtilisateurs->Valide() && TableUtilisateurs->Courant().Code.Vue() == aCode;
}
}  // namespace Utilisateurs_detail

bool PourChaqueUtilisateur(const TTraitementEnregistrement& aTraitement, void* aDonnee) {
  return PourChaque(TableUtilisateurs.get(), aTraitement, aDonnee);
}
bool PourChaqueGroupe(const TTraitementEnregistrement& aTraitement, void* aDonnee) {
  return PourChaque(TableGroupesUtilisateurs.get(), aTraitement, aDonnee);
}

bool EstUtilisateurSPR() { return CodeCourantEst("SPR"); }
bool EstUtilisateurINV() { return CodeCourantEst("INV"); }
bool EstUtilisateurSpecial() { return EstUtilisateurSPR() || EstUtilisateurINV(); }

// Judges the current user: SPR is an administrator in any profile, INV in none, and others are
// when their group in aProfil has Genre 0.
bool EstAdministrateurPourProfil(int32_t aProfil) {
  if (!TableUtilisateurs || !TableUtilisateurs->Valide()) return false;
  if (EstUtilisateurSPR()) return true;
  if (EstUtilisateurINV()) return false;
  // TrouverGroupeUtilisateur moves the group table, so its position is saved here. The result is
  // computed before the guard restores it.
  TPositionSauvee<TTableGroupesUtilisateurs> sauveG(TableGroupesUtilisateurs.get());
  return TrouverGroupeUtilisateur(TableUtilisateurs->Courant().Ident, aProfil) && TableGroupesUtilisateurs->Courant().Genre == 0;
}

// Leaves the user table on the user it found, unlike EstAdministrateurUtilisateurCourant, which
// restores the position.
bool EstCodeAdministrateurPourProfil(std::string_view aCode, int32_t aProfil) {
  return ChercherUtilisateurParCode(aCode) && EstAdministrateurPourProfil(aProfil);
}

bool EstAdministrateurUtilisateurCourant() {
  if (!TableUtilisateurs) return false;
  TPositionSauvee<TTableUtilisateurs> sauveU(TableUtilisateurs.get());
  return ChercherUtilisateurParCode(CodeUtilisateurCourant.Vue()) && EstAdministrateurPourProfil(IdentProfilServeurCourant());
}

// Returns 3 when there is no current user, no group table or no matching group. Otherwise it
// returns the Genre of the user's group in aProfil and restores the current group.
uint8_t GenreGroupeUtilisateurCourant(int32_t aProfil) {
  if (!TableUtilisateurs || !TableUtilisateurs->Valide() || !TableGroupesUtilisateurs) return 3;
  TPositionSauvee<TTableGroupesUtilisateurs> sauveG(TableGroupesUtilisateurs.get());
  if (EstUtilisateurSPR()) return ChercherGroupeParNom(NomGroupeAdministration()) ? TableGroupesUtilisateurs->Courant().Genre : 3;
  if (!TrouverGroupeUtilisateur(TableUtilisateurs->Courant().Ident, aProfil)) return 3;
  return TableGroupesUtilisateurs->Courant().Genre;
}

// Looks at the current group and not at any user, so the caller must have positioned the group
// table.
bool EstGroupeAdministration() {
  return TableGroupesUtilisateurs && TableGroupesUtilisateurs->Valide() && TableGroupesUtilisateurs->Courant().Genre == 0;
}

bool CodeSansMotDePasse(const std::string& aCode) {
  TMotDePasse m;
  m.SetCode(aCode);
  return m.GetTexte() == SansMotDePasse();
}

bool MotDePasseSuffisant(const std::string& aCode, int32_t aLongueur) {
  TMotDePasse m;
  m.SetCode(aCode);
  std::string texte = m.GetTexte();
  // The no-password marker is refused before the length test, so its own length cannot satisfy the
  // minimum.
  if (texte == SansMotDePasse()) return false;
  // The signed 64-bit comparison keeps a negative minimum meaningful: with -1 any other text
  // passes, whereas an unsigned comparison would turn -1 into a huge number.
  return static_cast<int64_t>(texte.size()) >= aLongueur;
}

// Name, code and login are given as text to be coded, while the password is already held as a code
// and is passed on unchanged. Complement and Indicateur stay plain.
void VersUtilisateurCrypte(const TypeEnregistrementUtilisateur& aUtilisateur, TypeEnregistrementUtilisateurCrypte& aCrypte) {
  if (!aCrypte.Nom) InitialiserUtilisateurCrypte(aCrypte);
  aCrypte.Ident = aUtilisateur.Ident;
  aCrypte.Nom->SetTexte(aUtilisateur.Nom.Texte());
  aCrypte.Code->SetTexte(aUtilisateur.Code.Texte());
  aCrypte.Login->SetTexte(aUtilisateur.Login.Texte());
  aCrypte.MotDePasse->SetCode(aUtilisateur.MotDePasse ? aUtilisateur.MotDePasse->GetCode() : std::string());
  aCrypte.ModifMotDePasseAutorisee = aUtilisateur.ModifMotDePasseAutorisee;
  aCrypte.Complement = aUtilisateur.Complement.Texte();
  aCrypte.Indicateur = aUtilisateur.Indicateur;
}

// The reverse conversion: missing coded fields are read as empty texts, and decoded texts are cut
// to the record's widths.
void DepuisUtilisateurCrypte(const TypeEnregistrementUtilisateurCrypte& aCrypte, TypeEnregistrementUtilisateur& aUtilisateur) {
  aUtilisateur.Ident = aCrypte.Ident;
  aUtilisateur.Nom = Couper(aCrypte.Nom ? aCrypte.Nom->GetTexte() : std::string(), 32);
  aUtilisateur.Code = Couper(aCrypte.Code ? aCrypte.Code->GetTexte() : std::string(), 3);
  aUtilisateur.Login = Couper(aCrypte.Login ? aCrypte.Login->GetTexte() : std::string(), 30);
  // An existing password object is updated in place, so anything else sharing that pointer sees
  // the new code as well.
  if (!aUtilisateur.MotDePasse) aUtilisateur.MotDePasse = std::make_shared<TMotDePasse>();
  aUtilisateur.MotDePasse->SetCode(aCrypte.MotDePasse ? aCrypte.MotDePasse->GetCode() : std::string());
  aUtilisateur.ModifMotDePasseAutorisee = aCrypte.ModifMotDePasseAutorisee;
  aUtilisateur.Complement = Couper(aCrypte.Complement, 20);
  aUtilisateur.Indicateur = aCrypte.Indicateur;
}

// The name is the one coded field of a group; Genre and the rights are copied as they are.
void VersGroupeCrypte(const TypeEnregistrementGroupeUtilisateurs& aGroupe, TypeEnregistrementGroupeUtilisateursCrypte& aCrypte) {
  if (!aCrypte.Nom) InitialiserGroupeCrypte(aCrypte);
  aCrypte.Ident = aGroupe.Ident;
  aCrypte.Nom->SetTexte(aGroupe.Nom.Texte());
  aCrypte.Genre = aGroupe.Genre;
  aCrypte.Droits = aGroupe.Droits;
}

void DepuisGroupeCrypte(const TypeEnregistrementGroupeUtilisateursCrypte& aCrypte, TypeEnregistrementGroupeUtilisateurs& aGroupe) {
  aGroupe.Ident = aCrypte.Ident;
  aGroupe.Nom = Couper(aCrypte.Nom ? aCrypte.Nom->GetTexte() : std::string(), 32);
  aGroupe.Genre = aCrypte.Genre;
  aGroupe.Droits = aCrypte.Droits;
}

// --- serialised forms ---

TSerializationTypeUtilisateur::TSerializationTypeUtilisateur() = default;

// Reads everything into locals first, so a truncated block throws before any member changes. Bytes
// after the last field are ignored.
void TSerializationTypeUtilisateur::Deserialiser(const uint8_t* aDonnees, size_t aTaille) {
  TLecteur l(aDonnees, aTaille);
  int32_t i = l.Entier();
  // Variables declared in one statement are initialised from left to right, so this order is the
  // order of the fields in the block.
  std::string n = l.Texte(), c = l.Texte(), lg = l.Texte(), m = l.Texte();
  uint8_t mo = l.Octet();
  std::string co = l.Texte();
  uint8_t in = l.Octet();
  ident = i, nom = n, code = c, login = lg, codeMotDePasse = m, modif = mo, complement = co, indicateur = in;
}

// The block allows texts of any length, so the cuts to the record's widths happen here.
void TSerializationTypeUtilisateur::CopierVers(TypeEnregistrementUtilisateur& aEnregistrement) const {
  aEnregistrement.Ident = ident;
  aEnregistrement.Nom = Couper(nom, 32);
  aEnregistrement.Code = Couper(code, 3);
  aEnregistrement.Login = Couper(login, 30);
  if (!aEnregistrement.MotDePasse) aEnregistrement.MotDePasse = std::make_shared<TMotDePasse>();
  aEnregistrement.MotDePasse->SetCode(codeMotDePasse);
  aEnregistrement.ModifMotDePasseAutorisee = modif;
  aEnregistrement.Complement = Couper(complement, 20);
  aEnregistrement.Indicateur = indicateur;
}

// Name, code and login go out as plain text, the password as its code. With all texts empty the
// block is 26 bytes: 4 for Ident, 5 lengths of 4, and 2 single bytes.
std::vector<uint8_t> TSerializationTypeUtilisateur::Serialiser(const TypeEnregistrementUtilisateur& aEnregistrement) const {
  std::vector<uint8_t> s;
  EcrireEntier(s, aEnregistrement.Ident);
  EcrireTexte(s, aEnregistrement.Nom.Texte());
  EcrireTexte(s, aEnregistrement.Code.Texte());
  EcrireTexte(s, aEnregistrement.Login.Texte());
  EcrireTexte(s, aEnregistrement.MotDePasse ? aEnregistrement.MotDePasse->GetCode() : std::string());
  s.push_back(aEnregistrement.ModifMotDePasseAutorisee);
  EcrireTexte(s, aEnregistrement.Complement.Texte());
  s.push_back(aEnregistrement.Indicateur);
  return s;
}

// Same field order as the plain form, but name, code and login are sent coded. Nothing in the
// block says which form it is, so the reader must use the matching class.
std::vector<uint8_t> TSerializationTypeUtilisateurCrypte::Serialiser(const TypeEnregistrementUtilisateurCrypte& aE) const {
  std::vector<uint8_t> s;
  EcrireEntier(s, aE.Ident);
  EcrireTexte(s, aE.Nom ? aE.Nom->GetCode() : std::string());
  EcrireTexte(s, aE.Code ? aE.Code->GetCode() : std::string());
  EcrireTexte(s, aE.Login ? aE.Login->GetCode() : std::string());
  EcrireTexte(s, aE.MotDePasse ? aE.MotDePasse->GetCode() : std::string());
  s.push_back(aE.ModifMotDePasseAutorisee);
  EcrireTexte(s, aE.Complement);
  s.push_back(aE.Indicateur);
  return s;
}

void TSerializationTypeUtilisateurCrypte::Deserialiser(const uint8_t* aDonnees, size_t aTaille) {
  TLecteur l(aDonnees, aTaille);
  int32_t i = l.Entier();
  std::string n = l.Texte(), c = l.Texte(), lg = l.Texte(), m = l.Texte();
  uint8_t mo = l.Octet();
  std::string co = l.Texte();
  uint8_t in = l.Octet();
  // The texts kept here are still coded; CopierVers hands them to SetCode.
  ident = i, nom = n, code = c, login = lg, motDePasse = m, modif = mo, complement = co, indicateur = in;
}

void TSerializationTypeUtilisateurCrypte::CopierVers(TypeEnregistrementUtilisateurCrypte& aE) const {
  if (!aE.Nom) InitialiserUtilisateurCrypte(aE);
  aE.Ident = ident;
  aE.Nom->SetCode(nom);
  aE.Code->SetCode(code);
  aE.Login->SetCode(login);
  aE.MotDePasse->SetCode(motDePasse);
  aE.ModifMotDePasseAutorisee = modif;
  aE.Complement = Couper(complement, 20);
  aE.Indicateur = indicateur;
}

// Writes Ident, the coded name, Genre on two bytes and then one byte per right, which makes 266
// bytes plus the length of the coded name.
std::vector<uint8_t> TSerializationTypeGroupeUtilisateursCrypte::Serialiser(const TypeEnregistrementGroupeUtilisateursCrypte& aE) const {
  std::vector<uint8_t> s;
  EcrireEntier(s, aE.Ident);
  EcrireTexte(s, aE.Nom ? aE.Nom->GetCode() : std::string());
  s.push_back(aE.Genre);
  // High byte of Genre, which Deserialiser reads back as a 16-bit value.
  s.push_back(0);
  // Right 0 never travels: byte 0 stays 0.
  for (int i = 0; i < 256; ++i) s.push_back(i > 0 && ((aE.Droits[i >> 3] >> (i & 7)) & 1) ? 1 : 0);
  return s;
}

void TSerializationTypeGroupeUtilisateursCrypte::Deserialiser(const uint8_t* aDonnees, size_t aTaille) {
  TLecteur l(aDonnees, aTaille);
  int32_t i = l.Entier();
  std::string n = l.Texte();
  uint8_t g = static_cast<uint8_t>(l.Court() & 0xFF);
  uint8_t octets[256];
  l.Lire(octets, 256);
  TypeDroits d{};
  // Starting at 1 drops right 0 even if the block sets it. Exactly 1 grants a right and any other
  // byte leaves it off. A 1 in byte 10 sets mask 0x04 in d[1].
  for (int k = 1; k < 256; ++k)
    if (octets[k] == 1) d[k >> 3] |= static_cast<uint8_t>(1u << (k & 7));
  ident = i, nom = n, genre = g, droits = d;
}

void TSerializationTypeGroupeUtilisateursCrypte::CopierVers(TypeEnregistrementGroupeUtilisateursCrypte& aE) const {
  if (!aE.Nom) InitialiserGroupeCrypte(aE);
  aE.Ident = ident;
  aE.Nom->SetCode(nom);
  aE.Genre = genre;
  aE.Droits = droits;
}

std::vector<uint8_t> SerialiserUtilisateurCrypte(const TypeEnregistrementUtilisateur& aUtilisateur, bool aAvecMotDePasse) {
  TypeEnregistrementUtilisateurCrypte c;
  InitialiserUtilisateurCrypte(c);
  VersUtilisateurCrypte(aUtilisateur, c);
  // The marker replaces the password in the temporary coded record, which has its own password
  // object, so the caller's user keeps its password.
  if (!aAvecMotDePasse) c.MotDePasse->SetTexte(SansMotDePasse());
  return TSerializationTypeUtilisateurCrypte().Serialiser(c);
}

namespace Utilisateurs_detail {
// Reads a coded image into its coded record, then into the plain one; false on a bad image.
template <class TSerialisation, class TCrypte, class TClair>
bool DeserialiserCrypte(const uint8_t* aDonnees, size_t aTaille, TClair& aClair,
                        void (*aDepuis)(const TCrypte&, TClair&)) {
  // Reading comes first and aDepuis last, so a block that is too short returns false with aClair
  // untouched. The coded and plain types are deduced from the function passed as aDepuis, so
  // callers name just the serialiser.
  try {
    TSerialisation s;
    s.Deserialiser(aDonnees, aTaille);
    TCrypte c;
    s.CopierVers(c);
    aDepuis(c, aClair);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace Utilisateurs_detail

bool DeserialiserUtilisateurCrypte(const uint8_t* aDonnees, size_t aTaille, TypeEnregistrementUtilisateur& aUtilisateur) {
  return DeserialiserCrypte<TSerializationTypeUtilisateurCrypte>(aDonnees, aTaille, aUtilisateur, DepuisUtilisateurCrypte);
}

std::vector<uint8_t> SerialiserGroupeCrypte(const TypeEnregistrementGroupeUtilisateurs& aGroupe) {
  TypeEnregistrementGroupeUtilisateursCrypte c;
  VersGroupeCrypte(aGroupe, c);
  return TSerializationTypeGroupeUtilisateursCrypte().Serialiser(c);
}

bool DeserialiserGroupeCrypte(const uint8_t* aDonnees, size_t aTaille, TypeEnregistrementGroupeUtilisateurs& aGroupe) {
  return DeserialiserCrypte<TSerializationTypeGroupeUtilisateursCrypte>(aDonnees, aTaille, aGroupe, DepuisGroupeCrypte);
}

// --- requests ---

void DefinirDemandesUtilisateurs(TDemandesUtilisateurs* aDemandes) { demandes = aDemandes; }

// The handler supplies the new Ident, and the search then tries to make that user current. The
// result reports whether the handler accepted the request, not whether the row was found.
bool DemanderCreationUtilisateur(std::string_view aCode) {
  int32_t ident = 0;
  if (!demandes || !demandes->CreerUtilisateur(std::string(aCode.substr(0, 3)), ident)) return false;
  ChercherUtilisateurParIdent(ident);
  return true;
}

bool DemanderModificationUtilisateur(const TypeEnregistrementUtilisateur& aUtilisateur) {
  return demandes && demandes->ModifierUtilisateur(aUtilisateur);
}

// Acts on the current user and takes a password already in coded form. Without aForcer, the user's
// own permission flag must be set. The row itself is edited, whereas the group functions below
// send a modified copy.
bool ModifierMotDePasseUtilisateur(const std::string& aCode, bool aForcer) {
  if (!TableUtilisateurs || !TableUtilisateurs->Valide()) return false;
  auto& u = TableUtilisateurs->Courant();
  if (!aForcer && !u.ModifMotDePasseAutorisee) return false;
  if (!u.MotDePasse) u.MotDePasse = std::make_shared<TMotDePasse>();
  u.MotDePasse->SetCode(aCode);
  return DemanderModificationUtilisateur(u);
}

// Sends the Ident of the current user; this function does not remove the row itself.
bool DemanderSuppressionUtilisateur() {
  if (!TableUtilisateurs || !TableUtilisateurs->Valide()) return false;
  return demandes && demandes->SupprimerUtilisateur(TableUtilisateurs->Courant().Ident);
}

bool DemanderCreationGroupe(std::string_view aNom) {
  // One length byte plus 32 characters, the same 33 bytes the name takes in the group image.
  // Longer names are cut.
  uint8_t corps[33] = {};
  ShortString<32>(aNom.substr(0, 32)).Ecrire(corps);
  int32_t ident = 0;
  if (!demandes || !demandes->CreerGroupe(corps, ident)) return false;
  ChercherGroupeParIdent(ident);
  return true;
}

bool DemanderModificationGroupe(const TypeEnregistrementGroupeUtilisateurs& aGroupe) {
  return demandes && demandes->ModifierGroupe(aGroupe);
}

// Groups with Genre 0 cannot be changed this way, and asking for the Genre a group already has
// returns false without a request. The change is made on a copy, so the table row stays as it was
// until something else updates it.
bool ModifierGenreGroupe(uint8_t aGenre) {
  if (!TableGroupesUtilisateurs || !TableGroupesUtilisateurs->Valide()) return false;
  TypeEnregistrementGroupeUtilisateurs g = TableGroupesUtilisateurs->Courant();
  if (g.Genre == 0 || g.Genre == aGenre) return false;
  g.Genre = aGenre;
  return DemanderModificationGroupe(g);
}

bool ModifierDroitsGroupe(const TypeDroits& aDroits) {
  if (!TableGroupesUtilisateurs || !TableGroupesUtilisateurs->Valide()) return false;
  TypeEnregistrementGroupeUtilisateurs g = TableGroupesUtilisateurs->Courant();
  // Same rule as for Genre: administration groups are fixed, and an identical set of rights sends
  // nothing.
  if (g.Genre == 0 || g.Droits == aDroits) return false;
  g.Droits = aDroits;
  return DemanderModificationGroupe(g);
}

bool DemanderSuppressionGroupe() {
  if (!TableGroupesUtilisateurs || !TableGroupesUtilisateurs->Valide()) return false;
  return demandes && demandes->SupprimerGroupe(TableGroupesUtilisateurs->Courant().Ident);
}

bool DemanderCreationAffectation(const TypeEnregistrementAffectation& aAffectation) {
  int32_t ident = 0;
  if (!demandes || !demandes->CreerAffectation(aAffectation, ident)) return false;
  ChercherAffectationParIdent(ident);
  return true;
}

bool DemanderModificationAffectation(const TypeEnregistrementAffectation& aAffectation) {
  return demandes && demandes->ModifierAffectation(aAffectation);
}

// Creates the assignment if the user has none in aProfil, and otherwise changes its group. Moving
// user 7 in profile 2 from group 4 to group 5 sends a modification that keeps the same Ident.
bool AffecterUtilisateur(int32_t aIdentUtilisateur, int32_t aIdentGroupe, int32_t aProfil) {
  if (!TableAffectations) CreerTableAffectations();
  // Restores the current assignment on all paths, including after a creation, which moves the
  // table to the new row.
  TPositionSauvee<TTableAffectations> sauve(TableAffectations.get());
  if (!ChercherAffectationParProfilUtilisateur(aProfil, aIdentUtilisateur)) {
    TypeEnregistrementAffectation a;
    a.Profil = aProfil;
    a.Utilisateur = aIdentUtilisateur;
    a.Groupe = aIdentGroupe;
    return DemanderCreationAffectation(a);
  }
  TypeEnregistrementAffectation a = TableAffectations->Courant();
  // Already in the requested group: this counts as success and no request is sent.
  if (a.Groupe == aIdentGroupe) return true;
  a.Groupe = aIdentGroupe;
  return DemanderModificationAffectation(a);
}
