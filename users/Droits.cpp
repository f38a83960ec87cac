/*
 * Translates user rights between a stored set of bits and named fields, and answers the program's
 * questions about what the current user may do. A question goes through DroitsUtilisateurCourant,
 * which finds the user and the group in the shared tables, limits the group's bits by a mask
 * chosen from its kind and decodes them. Many answers also depend on callbacks kept in one shared
 * variable, such as the access mode or a teacher's connection; they have default values until
 * DefinirSourcesDroits is called. The searches move the tables' current positions, which are put
 * back afterwards.
 */
#include "users/Droits.h"

#include "link/ProfilServeur.h"

namespace Droits_detail {

// (bit, field) of every boolean right, in bit order.
constexpr std::array<std::array<uint8_t, 2>, 77> kBitsChamps{{
    {1, 11},  {2, 6},   {3, 5},   {4, 7},   {5, 12},   {6, 13},   {7, 14},   {8, 15},   {9, 16},   {10, 17},  {11, 18},
    {12, 19}, {13, 20}, {14, 21}, {15, 22}, {16, 23},  {17, 24},  {18, 25},  {19, 26},  {20, 27},  {21, 28},  {22, 29},
    {23, 30}, {24, 31}, {25, 32}, {26, 33}, {27, 37},  {28, 39},  {29, 40},  {30, 41},  {31, 34},  {32, 35},  {33, 36},
    {34, 38}, {35, 42}, {36, 43}, {37, 44}, {38, 45},  {39, 46},  {40, 47},  {41, 48},  {42, 49},  {43, 3},   {44, 2},
    {45, 1},  {46, 4},  {47, 8},  {48, 9},  {50, 10},  {51, 55},  {52, 56},  {53, 57},  {54, 58},  {55, 59},  {56, 60},
    {57, 61}, {58, 62}, {59, 63}, {60, 64}, {61, 65},  {62, 66},  {63, 67},  {64, 68},  {65, 69},  {66, 70},  {67, 71},
    {68, 72}, {69, 73}, {70, 74}, {71, 75}, {100, 50}, {101, 51}, {102, 52}, {120, 76}, {121, 77}, {122, 78}, {123, 79},
}};

// Each week count takes six consecutive bits, 103 to 108 and 109 to 114, lowest weight first.
// Moving one start would make the two overlap or leave the consultation mask.
constexpr int kPremierBitAvant = 103;
constexpr int kPremierBitApres = 109;
constexpr std::array<int32_t, 6> kPoidsSemaines{1, 2, 4, 8, 16, 32};

// Both ends of a range are included.
TypeDroits Plage(std::initializer_list<std::pair<int, int>> aPlages) {
  TypeDroits d{};
  for (auto [debut, fin] : aPlages)
    for (int b = debut; b <= fin; ++b) AjouterDroit(d, b);
  return d;
}

// Writes the number in binary from aPremierBit up. For 52: 32 leaves 20, 16 leaves 4, 4 leaves 0,
// so offsets 5, 4 and 2 are set. Outside 0 to 52 the result has no bits, the same as for zero.
TypeDroits CoderSemaines(int32_t aNombre, int aPremierBit) {
  TypeDroits d{};
  if (aNombre < 0 || aNombre > 52) return d;
  // Weights from the largest down; a final remainder of 1 takes the weight-1 bit.
  int32_t reste = aNombre;
  for (int i = 5; i >= 1; --i)
    if (reste >= kPoidsSemaines[i]) {
      AjouterDroit(d, aPremierBit + i);
      // The remainder is below twice the weight at this point, so the modulo amounts to
      // subtracting it once.
      reste %= kPoidsSemaines[i];
    }
  if (reste == 1) AjouterDroit(d, aPremierBit);
  return d;
}

int32_t DecoderSemaines(const TypeDroits& aDroits, int aPremierBit) {
  int32_t somme = 0;
  for (int i = 0; i < 6; ++i)
    if (DroitDans(aDroits, aPremierBit + i)) somme += kPoidsSemaines[i];
  return somme;
}

// Shared by all the questions below. An empty callback stands for access mode 1, no teacher
// connected, no permission, SMS setting 0 and no ENT activity.
TSourcesDroits sources;

uint8_t ModeAcces() { return sources.ModeAcces ? sources.ModeAcces() : 1; }
bool ConnexionProfesseur() { return sources.ConnexionProfesseur && sources.ConnexionProfesseur(); }
bool PermissionProfesseur(TPermissionProfesseur p) {
  return sources.PermissionProfesseur && sources.PermissionProfesseur(p);
}
uint8_t ParametreSMSBase() { return sources.ParametreSMSBase ? sources.ParametreSMSBase() : 0; }
bool ActiviteENT() { return sources.ActiviteENT && sources.ActiviteENT(); }

}  // namespace Droits_detail

using namespace Droits_detail;

// Ignores the two week fields, which are held as numbers, and any index outside 1 to NombreChamps,
// so Booleens is not written out of bounds.
void TypeDroitsUtilisateur::DefinirChamp(int aChamp, bool aValeur) {
  if (aChamp == ChampSemainesAvant || aChamp == ChampSemainesApres || aChamp <= 0 || aChamp > NombreChamps) return;
  Booleens[aChamp] = aValeur ? 1 : 0;
}

// An unknown field gives -1 because 0 is a valid bit position; in ChampDuBit 0 can mean "none",
// since the fields start at 1.
int BitDuChamp(int aChamp) {
  for (const auto& bc : kBitsChamps)
    if (bc[1] == aChamp) return bc[0];
  return -1;
}

int ChampDuBit(int aBit) {
  for (const auto& bc : kBitsChamps)
    if (bc[0] == aBit) return bc[1];
  return 0;
}

// Bit 31 is bit 7 of byte 3 (31 = 3 * 8 + 7). Positions outside 0 to 255 read as not granted.
bool DroitDans(const TypeDroits& aDroits, int aBit) {
  return aBit >= 0 && aBit < 256 && ((aDroits[aBit >> 3] >> (aBit & 7)) & 1);
}

void AjouterDroit(TypeDroits& aDroits, int aBit) {
  if (aBit >= 0 && aBit < 256) aDroits[aBit >> 3] |= static_cast<uint8_t>(1u << (aBit & 7));
}

TypeDroits Intersection(const TypeDroits& a, const TypeDroits& b) {
  TypeDroits r{};
  for (size_t i = 0; i < r.size(); ++i) r[i] = a[i] & b[i];
  return r;
}

// Bits outside the mask are lost when a group is decoded. The week counts at 103 to 114 are not in
// this one, so a group of this kind gets 0 for both.
const TypeDroits& MasqueDroitsModification() {
  static const TypeDroits m = Plage({{1, 48}, {50, 71}});
  return m;
}
// Bits 120 to 123 appear in this mask alone, and the week counts are missing here too.
const TypeDroits& MasqueDroitsSaisieAbsences() {
  static const TypeDroits m = Plage({{24, 27}, {34, 34}, {120, 123}});
  return m;
}
const TypeDroits& MasqueDroitsConsultation() {
  static const TypeDroits m = Plage({{50, 71}, {100, 114}});
  return m;
}
const TypeDroits& MasqueDuGenre(uint8_t aGenre) {
  if (aGenre <= 1) return MasqueDroitsModification();
  if (aGenre == 2) return MasqueDroitsSaisieAbsences();
  return MasqueDroitsConsultation();
}

TypeDroits CoderNombreSemainesAvant(int32_t aNombre) { return CoderSemaines(aNombre, kPremierBitAvant); }
TypeDroits CoderNombreSemainesApres(int32_t aNombre) { return CoderSemaines(aNombre, kPremierBitApres); }
// Six bits can hold up to 63, while CoderSemaines writes at most 52. A larger sum is replaced by 0
// here and by 1 in DecoderNombreSemainesApres; with the full consultation mask both sums are 63,
// giving 0 weeks before and 1 after.
int32_t DecoderNombreSemainesAvant(const TypeDroits& aDroits) {
  int32_t n = DecoderSemaines(aDroits, kPremierBitAvant);
  return n >= 53 ? 0 : n;
}
int32_t DecoderNombreSemainesApres(const TypeDroits& aDroits) {
  int32_t n = DecoderSemaines(aDroits, kPremierBitApres);
  return n >= 53 ? 1 : n;
}

// Starts from an empty set, so a stored bit that belongs to no field, such as 49, is not carried
// over when rights are decoded and saved again.
TypeDroits CoderDroits(const TypeDroitsUtilisateur& aFlags) {
  TypeDroits d{};
  for (const auto& bc : kBitsChamps)
    if (aFlags.Booleens[bc[1]] != 0) AjouterDroit(d, bc[0]);
  const TypeDroits avant = CoderNombreSemainesAvant(aFlags.SemainesAvant);
  const TypeDroits apres = CoderNombreSemainesApres(aFlags.SemainesApres);
  for (size_t i = 0; i < d.size(); ++i) d[i] |= avant[i] | apres[i];
  return d;
}

TypeDroitsUtilisateur DecoderDroits(const TypeDroits& aDroits) {
  TypeDroitsUtilisateur f;
  for (const auto& bc : kBitsChamps) f.Booleens[bc[1]] = DroitDans(aDroits, bc[0]) ? 1 : 0;
  f.SemainesAvant = DecoderNombreSemainesAvant(aDroits);
  f.SemainesApres = DecoderNombreSemainesApres(aDroits);
  return f;
}

// Without a group table every bit is granted, then cut to the modification mask by genre 0. With a
// table but no valid current row, the set stays empty and so do the rights.
TypeDroitsUtilisateur DroitsGroupeCourant() {
  TypeDroits droits{};
  uint8_t genre = 3;
  if (!TableGroupesUtilisateurs) {
    droits = Plage({{1, 255}});
    genre = 0;
  } else if (TableGroupesUtilisateurs->Valide()) {
    droits = TableGroupesUtilisateurs->Courant().Droits;
    genre = TableGroupesUtilisateurs->Courant().Genre;
  }
  return DecoderDroits(Intersection(droits, MasqueDuGenre(genre)));
}

TypeDroitsUtilisateur DroitsUtilisateurCourant() {
  // An empty user code gets the complete modification mask. A missing table, an unknown code or a
  // user without a matching group falls back to the consultation mask.
  if (CodeUtilisateurCourant.Vue().empty()) return DecoderDroits(MasqueDroitsModification());
  if (!TableUtilisateurs) return DecoderDroits(MasqueDroitsConsultation());
  // Saved before the first search and restored at the end, because callers share the table's
  // current row. The two returns above come before any move and have nothing to restore.
  const int posUtilisateurs = TableUtilisateurs->Position();
  TypeDroitsUtilisateur resultat;
  if (!ChercherUtilisateurParCode(CodeUtilisateurCourant.Vue())) {
    resultat = DecoderDroits(MasqueDroitsConsultation());
  } else {
    const int32_t ident = TableUtilisateurs->Courant().Ident;
    // The -1 is a placeholder: Restaurer is called only when the table exists.
    const int posGroupes = TableGroupesUtilisateurs ? TableGroupesUtilisateurs->Position() : -1;
    if (TrouverGroupeUtilisateur(ident, ChercherIdentProfilServeur("Bidon")))
      resultat = DroitsGroupeCourant();
    else
      resultat = DecoderDroits(MasqueDroitsConsultation());
    if (TableGroupesUtilisateurs) TableGroupesUtilisateurs->Restaurer(posGroupes);
  }
  TableUtilisateurs->Restaurer(posUtilisateurs);
  return resultat;
}

bool EnregistrerDroitsGroupeCourant(const TypeDroitsUtilisateur& aFlags) {
  return ModifierDroitsGroupe(CoderDroits(aFlags));
}

// Replaces all the callbacks at once, so a member left empty in aSources returns to its default.
void DefinirSourcesDroits(const TSourcesDroits& aSources) { sources = aSources; }

bool DroitModificationFichesEleves() {
  return ModeAcces() == 1 && !ConnexionProfesseur() && DroitsUtilisateurCourant().Champ(15);
}
// For a connected teacher the permission alone decides and the user's rights are not read.
bool DroitAccesPhotosEleves() {
  if (ConnexionProfesseur()) return PermissionProfesseur(TPermissionProfesseur::AccesPhotos);
  return DroitsUtilisateurCourant().Champ(10);
}
bool DroitAccesToutesAbsences() { return DroitsUtilisateurCourant().Champ(71); }
bool DroitPublipostageAbsences() {
  return !ConnexionProfesseur() && ModeAcces() == 1 && DroitsUtilisateurCourant().Champ(37);
}
// Field 52 is bit 102, found only in the consultation mask, so this is false for groups of the
// other kinds.
bool DroitAccesAbsencesSemaine() { return DroitsUtilisateurCourant().Champ(52); }
int32_t NombreSemainesAvantAbsences() { return DroitsUtilisateurCourant().SemainesAvant; }
int32_t NombreSemainesApresAbsences() { return DroitsUtilisateurCourant().SemainesApres; }
bool DroitSaisieAbsences() { return DroitsUtilisateurCourant().Champ(31); }
// The access mode is tested first and applies to teachers as well. Field 6 is bit 2, which only
// the modification mask lets through.
bool DroitSaisiePunitions() {
  if (ModeAcces() != 1) return false;
  if (ConnexionProfesseur()) return PermissionProfesseur(TPermissionProfesseur::SaisiePunitions);
  return DroitsUtilisateurCourant().Champ(6);
}
bool DroitSaisieSanctions() {
  if (ModeAcces() != 1) return false;
  if (ConnexionProfesseur()) return PermissionProfesseur(TPermissionProfesseur::SaisieSanctions);
  return DroitsUtilisateurCourant().Champ(12);
}
// Mode 2 is excluded here, whereas the entry of punitions requires mode 1. The rights are fetched
// once for the three fields, since each fetch searches the tables again.
bool DroitEnvoiSMS() {
  if (ModeAcces() == 2 || ConnexionProfesseur() || ParametreSMSBase() == 0) return false;
  const TypeDroitsUtilisateur d = DroitsUtilisateurCourant();
  return d.Champ(38) || d.Champ(17) || d.Champ(20);
}
bool DroitEnvoiSMSAbsences() {
  return ModeAcces() != 2 && !ConnexionProfesseur() && ParametreSMSBase() != 0 && DroitsUtilisateurCourant().Champ(38);
}
// These two codes are decided before the general test, whatever it would answer for them.
bool UtilisateurCourantEstAdministrateur() {
  const std::string_view code = CodeUtilisateurCourant.Vue();
  if (code == "SPR") return true;
  if (code == "INV") return false;
  return EstAdministrateurUtilisateurCourant();
}
bool AdministrateurPourENT() { return UtilisateurCourantEstAdministrateur(); }
bool AdministrateurEtActiviteENT() { return UtilisateurCourantEstAdministrateur() && ActiviteENT(); }
