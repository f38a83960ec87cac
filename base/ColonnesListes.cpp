/*
 * Keeps the column layouts of the configurable lists in one process-wide vector.
 * CreerCatalogueColonnes fills it from constant name tables, and the other functions find records
 * by list number and column name. The rights pass closes columns, LireColonnes and EcrireColonnes
 * move saved layouts through a stream, and the Reinitialiser functions restore positions, widths
 * and shown bits. A reset shows what the allowed bit permits, so the rights pass has to come
 * before it. Rebuilding the catalogue drops rights, titles and loaded layouts, so those steps must
 * be run again afterwards.
 */
#include "base/ColonnesListes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "base/OrdresParametres.h"
#include "platform/Unites.h"
#include "store/Traduction.h"
#include "users/Droits.h"

uint8_t OctetPreferencesVueListes = 1;
bool (*ProcedureEstAdministrateur)() = nullptr;
bool (*ProcedureEstAdministrateurENT)() = nullptr;

namespace ColonnesListes_detail {
// The bounds matter: the spans in Listes take their length from them, so they have to agree with
// the tables' definitions.
extern const TypeColonneDefaut ColonnesMatieres[5], ColonnesProfesseurs[20], ColonnesGroupes[5], ColonnesClasses[14],
    ColonnesEleves[73], ColonnesGEleves[33], ColonnesCEleves[33], ColonnesResponsables[19],
    ColonnesSelectionServices[4], ColonnesMaitresDeStage[15], ColonnesAbsences[17];

struct TypeListe {
  uint8_t Variante;
  std::span<const TypeColonneDefaut> Colonnes;
};
// The index is the list number kept in NumeroListe. Lists may share a table (8, 9 and 10 use
// ColonnesEleves), and the variant does not follow from parity: list 12 is variant 1 and list 13
// is variant 0.
const TypeListe Listes[20] = {
    {0, ColonnesMatieres},       {1, ColonnesMatieres},       {0, ColonnesProfesseurs},  {1, ColonnesProfesseurs},
    {0, ColonnesGroupes},        {1, ColonnesGroupes},        {0, ColonnesClasses},      {1, ColonnesClasses},
    {0, ColonnesEleves},         {1, ColonnesEleves},         {0, ColonnesEleves},       {1, ColonnesGEleves},
    {1, ColonnesCEleves},        {0, ColonnesResponsables},   {1, ColonnesResponsables}, {0, ColonnesSelectionServices},
    {0, ColonnesMaitresDeStage}, {1, ColonnesMaitresDeStage}, {0, ColonnesAbsences},     {1, ColonnesAbsences},
};

// The local static is built on the first call, so the vector exists even if another unit needs it
// during start-up.
std::vector<TypeColonneListe>& Catalogue() {
  static std::vector<TypeColonneListe> c;
  return c;
}

// aPosition must be a valid row of the list's table; it also becomes the initial display position.
// Titles stay empty until TraduireTitresColonnes runs.
void Inserer(uint8_t aListe, int32_t aPosition) {
  const TypeColonneDefaut& d = Listes[aListe].Colonnes[static_cast<size_t>(aPosition)];
  TypeColonneListe c;
  c.Variante = Listes[aListe].Variante;
  c.NumeroListe = aListe;
  c.NomColonne = d.Nom;
  c.Options = 15;
  c.Position = aPosition;
  std::copy(std::begin(d.Largeurs), std::end(d.Largeurs), c.Largeurs.begin());
  Catalogue().push_back(c);
}

bool Administrateur() {
  return ProcedureEstAdministrateur ? ProcedureEstAdministrateur() : UtilisateurCourantEstAdministrateur();
}
bool AdministrateurENT() {
  return ProcedureEstAdministrateurENT ? ProcedureEstAdministrateurENT() : AdministrateurEtActiviteENT();
}

// The mask 3 is OptionAutorisee plus OptionAffichee. The editable and default bits stay, so
// options 15 become 12.
void Masquer(uint8_t aListe, const std::string& aNom) { DefinirOptionsColonne(aListe, aNom, false, 3); }
// A true condition sets the shown bit along with the allowed one, so a column hidden by a loaded
// layout appears again.
void AutoriserSi(uint8_t aListe, const std::string& aNom, bool aCondition) {
  DefinirOptionsColonne(aListe, aNom, aCondition, 3);
}

bool Contient(const std::string& n, const char* s) { return n.find(s) != std::string::npos; }
// Names containing "ENT" are left out because they depend on another right and are matched by
// EstLoginENT.
bool EstLoginOuMotDePasse(const std::string& n) {
  return !Contient(n, "ENT") && (Contient(n, "Login") || Contient(n, "MotDePasse") || Contient(n, "MDP"));
}
bool EstLoginENT(const std::string& n) { return Contient(n, "LoginENT"); }

// Puts the records of one list back to their table's positions and widths, then recomputes the
// shown bit from aGenre. The allowed bit is read but not changed, so the result depends on the
// rights applied before.
void Reinitialiser(uint8_t aListe, int aGenre) {
  // aGenre 0: shown when allowed (unchanged otherwise); 1: pupils (positions); 2: guardians;
  // 3: shown when allowed, cleared otherwise; 4: pupils of a group or class.
  for (TypeColonneListe& c : Catalogue()) {
    if (c.NumeroListe != aListe) continue;
    const auto& lColonnes = Listes[aListe].Colonnes;
    // The table row is looked up by name, since a loaded layout may have changed Position.
    int32_t p = -1;
    for (size_t i = 0; i < lColonnes.size(); ++i)
      if (c.NomColonne.Vue() == lColonnes[i].Nom) p = static_cast<int32_t>(i);
    if (p < 0) continue;
    c.Position = p;
    std::copy(std::begin(lColonnes[static_cast<size_t>(p)].Largeurs),
              std::end(lColonnes[static_cast<size_t>(p)].Largeurs), c.Largeurs.begin());
    const bool lAutorisee = c.Options & OptionAutorisee;
    bool lAffichee;
    switch (aGenre) {
      // The continue skips the common assignment below: a column that is not allowed keeps its
      // shown bit here, while the other kinds clear it.
      case 0:
        if (lAutorisee) c.Options |= OptionAffichee;
        continue;
      case 1:
        // These ten rows are the ones AppliquerDroitsColonnes leaves open in lists 8 and 9 when
        // the view byte is 0, so the two conditions have to change together.
        lAffichee = lAutorisee && ((p >= 3 && p <= 7) || p == 13 || p == 16 || p == 21 || p == 23 || p == 24);
        break;
      case 2:
        lAffichee = lAutorisee && p != 9 && p != 10;
        break;
      case 4:
        lAffichee = lAutorisee && (p == 1 || p == 2 || p == 18 || p == 19 || p == 20);
        break;
      default:
        lAffichee = lAutorisee;
    }
    c.Options = lAffichee ? (c.Options | OptionAffichee) : (c.Options & ~OptionAffichee);
  }
}

void EcrireTexte(uint8_t* p, std::string_view t, size_t n) {
  p[0] = static_cast<uint8_t>(std::min(t.size(), n));
  std::memcpy(p + 1, t.data(), p[0]);
}
}  // namespace ColonnesListes_detail

void TypeColonneListe::Ecrire(uint8_t* i) const {
  // The text fields end at offset 61 and Position starts at 64. Clearing the image first gives the
  // two gap bytes, and whatever the short strings leave unwritten, a fixed value.
  std::memset(i, 0, TailleImage);
  i[0] = Variante;
  i[1] = NumeroListe;
  NomColonne.Ecrire(i + 2);
  i[33] = Options;
  TitreCourt.Ecrire(i + 34);
  TitreLong.Ecrire(i + 40);
  // Integers are copied in the machine's own byte order, and Lire reads them the same way.
  std::memcpy(i + 64, &Position, 4);
  for (size_t k = 0; k < 10; ++k) std::memcpy(i + 68 + 4 * k, &Largeurs[k], 4);
}

void TypeColonneListe::Lire(const uint8_t* i) {
  Variante = i[0];
  NumeroListe = i[1];
  NomColonne.Lire(i + 2);
  Options = i[33];
  TitreCourt.Lire(i + 34);
  TitreLong.Lire(i + 40);
  std::memcpy(&Position, i + 64, 4);
  for (size_t k = 0; k < 10; ++k) std::memcpy(&Largeurs[k], i + 68 + 4 * k, 4);
}

void CreerCatalogueColonnes() {
  using namespace ColonnesListes_detail;
  // Without this, a second call would append a duplicate of each record.
  LibererCatalogueColonnes();
  // Inserts the lists row by row: {0, 1} gives row 0 of list 0, row 0 of list 1, then row 1 of
  // each. The row count comes from the first list, so lists in one call have to share a table.
  auto lPaires = [](std::initializer_list<uint8_t> aListes) {
    const size_t n = Listes[*aListes.begin()].Colonnes.size();
    for (size_t p = 0; p < n; ++p)
      for (uint8_t l : aListes) Inserer(l, static_cast<int32_t>(p));
  };
  lPaires({0, 1});
  lPaires({2, 3});
  // The order of these calls fixes the insertion order, and with it the order of records within a
  // variant in the saved block.
  lPaires({16, 17});
  lPaires({18, 19});
  lPaires({4, 5});
  lPaires({6, 7});
  lPaires({8, 9, 10});
  lPaires({11});
  lPaires({12});
  lPaires({13, 14});
  lPaires({15});
  for (TypeColonneListe& c : Catalogue()) {
    const std::string n = c.NomColonne.Texte();
    if ((c.NumeroListe == 8 || c.NumeroListe == 10) && (n == "ColEleveNAbsence" || n == "ColEleveNRetard"))
      c.Options = 0;
    // Position still equals the table row here, so the test picks rows 3, 4, 5 and 7. The others
    // go from 15 to 13: allowed but not shown.
    if (c.NumeroListe == 10 && c.Position != 3 && c.Position != 4 && c.Position != 5 && c.Position != 7)
      c.Options &= ~OptionAffichee;
  }
}

// Pointers obtained from ChercherColonne are invalid after this.
void LibererCatalogueColonnes() { ColonnesListes_detail::Catalogue().clear(); }

const std::vector<TypeColonneListe>& CatalogueColonnes() { return ColonnesListes_detail::Catalogue(); }

TypeColonneListe* ChercherColonne(uint8_t aListe, const std::string& aNom) {
  // NomColonne holds at most 30 characters, so the name asked for is cut the same way before
  // comparing.
  const std::string lNom = aNom.substr(0, 30);
  for (TypeColonneListe& c : ColonnesListes_detail::Catalogue())
    if (c.NumeroListe == aListe && c.NomColonne.Vue() == lNom) return &c;
  return nullptr;
}

// A column that is not found is ignored without notice, so a misspelt name has no effect.
void DefinirOptionsColonne(uint8_t aListe, const std::string& aNom, bool aActiver, uint8_t aBits) {
  if (TypeColonneListe* c = ChercherColonne(aListe, aNom))
    c->Options = aActiver ? (c->Options | aBits) : (c->Options & ~aBits);
}

// Returns copies: changing them leaves the catalogue as it was.
std::vector<TypeColonneListe> ColonnesDeListe(uint8_t aListe) {
  std::vector<TypeColonneListe> r;
  for (const TypeColonneListe& c : CatalogueColonnes())
    if (c.NumeroListe == aListe) r.push_back(c);
  // Comparing as unsigned sends negative positions to the end (-1 becomes 4294967295). The stable
  // sort keeps insertion order between equal positions.
  std::stable_sort(r.begin(), r.end(),
                   [](const auto& a, const auto& b) { return uint32_t(a.Position) < uint32_t(b.Position); });
  return r;
}

bool EcrireColonnes(TStream& aFlux) {
  const auto& lCatalogue = CatalogueColonnes();
  const int32_t lEntete[2] = {static_cast<int32_t>(lCatalogue.size()), 108};
  if (aFlux.Write(lEntete, 8) != 8) return false;
  uint8_t lImage[TypeColonneListe::TailleImage];
  // Two passes put variant 0 before variant 1. Listes uses no other variant, so the records
  // written match the count in the header.
  for (uint8_t v = 0; v < 2; ++v)
    for (const TypeColonneListe& c : lCatalogue) {
      if (c.Variante != v) continue;
      c.Ecrire(lImage);
      if (aFlux.Write(lImage, sizeof lImage) != static_cast<int32_t>(sizeof lImage)) return false;
    }
  return true;
}

bool LireColonnes(TStream& aFlux) {
  int32_t lNombre = 0, lTaille = 0;
  // On a refused header of full length the stream stays just after its 8 bytes; the caller has to
  // deal with what follows.
  if (aFlux.Read(&lNombre, 4) != 4 || aFlux.Read(&lTaille, 4) != 4 || lTaille != 108 || lNombre < 0) return false;
  const int64_t lDebut = aFlux.Position();
  uint8_t lImage[TypeColonneListe::TailleImage];
  for (int32_t i = 0; i < lNombre; ++i) {
    if (aFlux.Read(lImage, sizeof lImage) != static_cast<int32_t>(sizeof lImage)) {
      // After a short read the stream moves to where the block should end, and success depends on
      // that point lying within the stream. With 3 records announced, the end is 324 bytes past
      // lDebut. The 64-bit product can't overflow, and records already applied stay applied.
      const int64_t lFin = lDebut + int64_t(lNombre) * 108;
      return aFlux.Seek(lFin, soBeginning) == lFin && lFin <= aFlux.Size();
    }
    TypeColonneListe lLue;
    lLue.Lire(lImage);
    TypeColonneListe* c = ChercherColonne(lLue.NumeroListe, lLue.NomColonne.Texte());
    // A saved column that the catalogue does not know is skipped, so the rest of the block still
    // loads.
    if (!c) continue;
    // Just the shown bit comes from the block; allowed, editable and default keep their current
    // values, so a saved layout can't grant a right.
    c->Options = static_cast<uint8_t>((c->Options & ~OptionAffichee) | (lLue.Options & OptionAffichee));
    c->Position = lLue.Position;
    c->Largeurs = lLue.Largeurs;
    // A zero fifth width marks a block with four widths; the fifth and sixth then repeat the
    // fourth.
    if (c->Largeurs[4] == 0) c->Largeurs[4] = c->Largeurs[5] = c->Largeurs[3];
  }
  return true;
}

void TraduireTitresColonnes() {
  using namespace ColonnesListes_detail;
  for (TypeColonneListe& c : Catalogue()) {
    // NumeroListe can index Listes directly because Inserer sets it and LireColonnes does not
    // overwrite it.
    for (const TypeColonneDefaut& d : Listes[c.NumeroListe].Colonnes) {
      // An empty short key leaves both titles untouched, even if the long key has text.
      if (c.NomColonne.Vue() != d.Nom || !*d.CleCourte) continue;
      if (d.DeuxCles) {
        // Both titles are cut from the same joined text, to the 5 and 21 characters their fields
        // hold.
        const std::string t = TraduireCle(d.CleCourte) + " " + TraduireCle(d.CleLongue);
        c.TitreCourt = t.substr(0, 5);
        c.TitreLong = t.substr(0, 21);
      } else {
        c.TitreCourt = TraduireCle(d.CleCourte).substr(0, 5);
        c.TitreLong = TraduireCle(d.CleLongue).substr(0, 21);
      }
    }
  }
}

// Works mainly by closing columns. A column closed by Masquer is not opened again by a later pass,
// so a change of user or view byte calls for a rebuilt catalogue first.
void AppliquerDroitsColonnes() {
  using namespace ColonnesListes_detail;
  const bool A = Administrateur(), E = AdministrateurENT();
  for (uint8_t l : {0, 1, 16, 17, 18, 19, 2, 3, 4, 5, 6, 7}) Masquer(l, Listes[l].Colonnes[0].Nom);
  Masquer(16, "ColMaitreDeStageStagiaire");
  Masquer(18, "ColAbsenceEleveResponsable");
  for (uint8_t l : {2, 3}) {
    AutoriserSi(l, "ColProfLoginInternet", A);
    AutoriserSi(l, "ColProfMotDePasseInternet", A);
    AutoriserSi(l, "ColProfLoginENT", E);
    Masquer(l, "ColProfMotDePasseDaskel");
  }
  Masquer(6, "ColClasseOrientation");
  for (const char* n :
       {"ColClasseBidon", "ColClasseTauxAbs", "ColClasseNbrRet", "ColClasseOrientation", "ColClasseExamenScolaire"})
    Masquer(7, n);
  const auto& lEleves = ColonnesEleves;
  if (OctetPreferencesVueListes != 0) {
    for (uint8_t l : {8, 9}) {
      for (const char* n :
           {"ColEleveBidon", "ColEleveNAbsence", "ColEleveNRetard", "ColElevePupille", "ColEleveOrphelin"})
        Masquer(l, n);
      for (const TypeColonneDefaut& d : lEleves)
        if (std::string(d.Nom).rfind("ColEleveResp1", 0) == 0) Masquer(l, d.Nom);
    }
    // Hides in list 9 the run of table rows from ColEleveResp2Civil to ColEleveContact3TelPro,
    // both included: the flag is raised before Masquer and lowered after it. The result depends on
    // the order of rows in ColonnesEleves.
    bool lDansPlage = false;
    for (const TypeColonneDefaut& d : lEleves) {
      const std::string n = d.Nom;
      if (n.rfind("ColEleveResp2", 0) == 0 || n.rfind("ColEleveContact", 0) == 0) Masquer(8, n);
      if (n == "ColEleveResp2Civil") lDansPlage = true;
      if (lDansPlage) Masquer(9, n);
      if (n == "ColEleveContact3TelPro") lDansPlage = false;
    }
    for (uint8_t l : {8, 9}) {
      AutoriserSi(l, "ColEleveLogin", A);
      AutoriserSi(l, "ColEleveMotDePasse", A);
      AutoriserSi(l, "ColEleveLoginENT", E);
    }
    for (uint8_t l : {11, 12})
      for (const TypeColonneDefaut& d : Listes[l].Colonnes) {
        const std::string n = d.Nom;
        // Comparing addresses recognises the table's first row whatever its name.
        if (&d == &Listes[l].Colonnes[0] || n.ends_with("Pupille") || n.ends_with("Orphelin")) Masquer(l, n);
      }
  } else {
    for (uint8_t l : {8, 9})
      for (size_t p = 0; p < std::size(lEleves); ++p)
        if (!((p >= 3 && p <= 7) || p == 13 || p == 16 || p == 21 || p == 23 || p == 24)) Masquer(l, lEleves[p].Nom);
    for (uint8_t l : {11, 12})
      for (size_t p = 0; p < Listes[l].Colonnes.size(); ++p)
        if (!((p >= 1 && p <= 5) || p == 8 || p == 11 || p == 15 || p == 17 || p == 20))
          Masquer(l, Listes[l].Colonnes[p].Nom);
  }
  for (const char* n : {"ColEleveBidon", "ColEleveMajeur", "ColElevePupille", "ColEleveOrphelin", "ColEleveOptions",
                        "ColEleveGroupes", "ColEleveJeuCoeff"})
    Masquer(10, n);
  if (!E) {
    Masquer(10, "ColEleveResp1LoginENT");
    Masquer(10, "ColEleveResp2LoginENT");
    AutoriserSi(10, "ColEleveLoginENT", A);
  }
  for (uint8_t l : {13, 14}) {
    Masquer(l, "ColResponsableBidon");
    AutoriserSi(l, "ColResponsableMotDePasse", A);
    AutoriserSi(l, "ColResponsableLogin", A);
    AutoriserSi(l, "ColResponsableLoginENT", E);
  }
  AutoriserSi(16, "ColMaitreDeStageLoginInternet", A);
  AutoriserSi(16, "ColMaitreDeStageMotDePasse", A);
  Masquer(15, "ColServiceSelectionBidon");
  // Every login and password column of every list stays closed to non-administrators
  // (lists 10 and 17 have no rule of their own for them).
  if (!A)
    for (TypeColonneListe& c : Catalogue()) {
      const std::string n = c.NomColonne.Texte();
      if (EstLoginOuMotDePasse(n) || EstLoginENT(n)) c.Options &= ~(OptionAutorisee | OptionAffichee);
    }
  // Needed for an administrator without the ENT right, whom the previous loop does not touch.
  if (!E)
    for (TypeColonneListe& c : Catalogue())
      if (EstLoginENT(c.NomColonne.Texte())) c.Options &= ~(OptionAutorisee | OptionAffichee);
}

void ReinitialiserColonnesResponsables() { ColonnesListes_detail::Reinitialiser(13, 2); }

// List 10 is reset by neither variant function, so its layout stays as it is.
void ReinitialiserColonnesVariante0() {
  using ColonnesListes_detail::Reinitialiser;
  for (uint8_t l : {0, 2, 16, 18, 4, 6}) Reinitialiser(l, 0);
  Reinitialiser(8, 1);
  ReinitialiserColonnesResponsables();
  Reinitialiser(15, 3);
}

void ReinitialiserColonnesVariante1() {
  using ColonnesListes_detail::Reinitialiser;
  for (uint8_t l : {1, 3, 17, 19, 5, 7}) Reinitialiser(l, 0);
  Reinitialiser(9, 1);
  Reinitialiser(11, 4);
  Reinitialiser(12, 4);
  Reinitialiser(14, 2);
}

void EnregistrerUniteColonnesListes() {
  EnregistrerUnite(
      "ColonnesListes",
      [] {
        // The catalogue is built before the hook is set, and the stop step undoes them in reverse
        // order.
        CreerCatalogueColonnes();
        ProcedureOptionsColonneFiliere = [](bool aActiver) {
          DefinirOptionsColonne(7, "ColClasseFiliere", aActiver, 3);
        };
      },
      [] {
        ProcedureOptionsColonneFiliere = nullptr;
        LibererCatalogueColonnes();
      });
}
