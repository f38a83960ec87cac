/*
 * Defines the guidance tables and the link tables that join them, each link record holding two
 * record numbers. Two helpers do the work: Parcourir visits the records linked to a parent, and
 * Existe searches for an exact pair. The public functions choose the link table, the index and
 * which side is the parent. The parent is generally the current record of its own table, so
 * callers must position that table first. A pair that is found stays current in its link table,
 * which lets a speciality-option link serve in turn as the parent of its establishments.
 */
#include "tables/references/Orientations.h"

#include <cstring>
#include <utility>
#include <vector>

#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/ParcoursLiens.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Niveaux.h"

namespace Orientations_detail {
using G = GenreChampImage;
namespace R = DispositionRelationOrientations;

// Link keys are whole record numbers, hence the fixed four bytes.
TypeSegmentIndex Segment(uint16_t aOffset) { return {aOffset, 4, &ComparaisonCardinaux}; }

// Builds the description shared by the link tables: a 12-byte image with the two links at 4 and 8.
// Only the name, numbers, linked tables and indexes differ. The first index given becomes number
// 2, the next one 3.
TypeDescriptionTable Relation(const char* aNom, int16_t aNumero, uint8_t aModule, int16_t aPremier, int16_t aSecond,
                              std::vector<TypeIndexTable> aIndex) {
  return {aNom,
          aNumero,
          aModule,
          R::Taille,
          12,
          {{G::Lien, R::Premier, 4, 4, aPremier}, {G::Lien, R::Second, 8, 4, aSecond}},
          std::move(aIndex)};
}
// Serves the exact search for a pair and also the walk from the first link, which is its leading
// segment. These constants must stay above the tables, because objects of one source file are
// initialized in order and the tables copy them at startup.
const TypeIndexTable IndexDeux{false, {Segment(R::Premier), Segment(R::Second)}};
// Needed to walk from the second link, which IndexDeux cannot do because its keys start with the
// first.
const TypeIndexTable IndexSecond{false, {Segment(R::Second)}};
// Enough to walk from the first link, but not to look up a pair: Existe must not be used on a
// table that has only this index.
const TypeIndexTable IndexPremier{false, {Segment(R::Premier)}};
}  // namespace Orientations_detail

using Orientations_detail::G;

// Each text of 12 takes 13 bytes with its length byte, so the three start at 4, 17 and 30 in the
// image. Only the first is indexed.
TUniteTable UniteOption({"TableOption",
                         NumeroTable::Option,
                         0x53,
                         DispositionOption::Taille,
                         44,
                         {{G::Texte, DispositionOption::Texte1, 4, 12},
                          {G::Texte, DispositionOption::Texte2, 17, 12},
                          {G::Texte, DispositionOption::Texte3, 30, 12}},
                         {{false, {{DispositionOption::Texte1, 13, &ComparaisonString}}}}});
TUniteTable UniteLV1(
    {"TableLV1", NumeroTable::LV1, 0x57, DispositionLV1::Taille, 20, {{G::Texte, DispositionLV1::Libelle, 4, 12}}, {}});
TUniteTable UniteZone({"TableZone",
                       NumeroTable::Zone,
                       0x54,
                       DispositionZone::Taille,
                       32,
                       {{G::Copie, DispositionZone::Valeur, 4, 4}, {G::Texte, DispositionZone::Libelle, 8, 20}},
                       {}});
TUniteTable UniteEtablissementAccueil({"TableEtablissementAccueil",
                                       NumeroTable::EtablissementAccueil,
                                       0x55,
                                       DispositionEtablissementAccueil::Taille,
                                       72,
                                       {{G::Texte, DispositionEtablissementAccueil::Code, 4, 8},
                                        {G::Texte, DispositionEtablissementAccueil::Nom, 13, 30},
                                        {G::Texte, DispositionEtablissementAccueil::Code2, 44, 2},
                                        {G::Texte, DispositionEtablissementAccueil::Nom2, 47, 20},
                                        {G::Lien, DispositionEtablissementAccueil::Zone, 68, 4, NumeroTable::Zone}},
                                       // 2 by code; 3 and 4 by name (3 the selection list's order, 4 its typed search).
                                       {{false, {{DispositionEtablissementAccueil::Code, 9, &ComparaisonString}}},
                                        {false, {{DispositionEtablissementAccueil::Nom, 31, &ComparaisonString}}},
                                        {false, {{DispositionEtablissementAccueil::Nom, 31, &ComparaisonString}}}}});
TUniteTable UniteNature({"TableNature",
                         NumeroTable::Nature,
                         0x4E,
                         DispositionNatureOrientation::Taille,
                         32,
                         {{G::Texte, DispositionNatureOrientation::Nom, 4, 20},
                          {G::Copie, DispositionNatureOrientation::Ordre, 28, 4}},
                         {}});
TUniteTable UniteRelationSpecialiteOption(Orientations_detail::Relation("TableRelationSpecialiteOption",
                                                                        NumeroTable::RelationSpecialiteOption, 0x5B,
                                                                        NumeroTable::Specialite, NumeroTable::Option,
                                                                        {Orientations_detail::IndexDeux}));
// The first link points to a speciality-option link record, not to an option: the establishment is
// attached to the pair.
TUniteTable UniteRelationOptionEtablissementAccueil(Orientations_detail::Relation(
    "TableRelationOptionEtablissementAccueil", NumeroTable::RelationOptionEtablissementAccueil, 0x5C,
    NumeroTable::RelationSpecialiteOption, NumeroTable::EtablissementAccueil, {Orientations_detail::IndexDeux}));
TUniteTable UniteRelationEtablissementAccueilLV1(Orientations_detail::Relation(
    "TableRelationEtablissementAccueilLV1", NumeroTable::RelationEtablissementAccueilLV1, 0x58,
    NumeroTable::EtablissementAccueil, NumeroTable::LV1, {Orientations_detail::IndexDeux}));
// Index 2 finds an exact pair; index 3 lists the specialities of an establishment.
TUniteTable UniteRelationSpecialiteEtablissementAccueil(Orientations_detail::Relation(
    "TableRelationSpecialiteEtablissementAccueil", NumeroTable::RelationSpecialiteEtablissementAccueil, 0x5A,
    NumeroTable::Specialite, NumeroTable::EtablissementAccueil,
    {Orientations_detail::IndexDeux, Orientations_detail::IndexSecond}));
TUniteTable UniteRelationOrientationEtablissementAccueil(Orientations_detail::Relation(
    "TableRelationOrientationEtablissementAccueil", NumeroTable::RelationOrientationEtablissementAccueil, 0x59,
    NumeroTable::Orientation, NumeroTable::EtablissementAccueil, {Orientations_detail::IndexPremier}));

namespace Orientations_detail {
// The links of aParent in aLiens (key field aCle, first segment of index aIndex),
// each linked record (field aLie) loaded into aCible before the callback.
bool Parcourir(TUniteTable& aLiens, uint32_t aIndex, uint16_t aCle, uint32_t aParent, uint16_t aLie,
               TUniteTable& aCible, TypeRappelTable aRappel, void* aDonnees) {
  // Without a current parent the key would be 0 and would match links left empty, so nothing is
  // visited.
  if (aParent == 0 || !aLiens.Existe()) return false;
  // The matching links are looked up before ParcourirLiens starts, so their choice is made before
  // the first callback runs. aIndex must have aCle as its first segment.
  return ParcourirLiens(aLiens, aLiens.NumerosAvecCle(aIndex, {{aCle, 4, aParent}}), aLie, aCible, aRappel, aDonnees);
}

// Both links written into the link table's buffer and index 2 searched.
bool Existe(TUniteTable& aLiens, uint32_t aPremier, uint32_t aSecond, bool aRevenirSiAbsent) {
  uint8_t* e = aLiens.Enregistrement();
  if (!e) return false;
  // Taken before the buffer is cleared and searched, as this is the only trace of the link that
  // was current.
  const uint32_t lAvant = XiNumeroCourant(e);
  std::memset(e, 0, aLiens.Description().TailleMemoire);
  std::memcpy(e + R::Premier, &aPremier, 4);
  std::memcpy(e + R::Second, &aSecond, 4);
  // Index 2 must be the one on both links, in the order first then second.
  XiChercher(e, 2);
  // Kept in a variable before the return to the old position, so that XiAllerA cannot affect the
  // answer.
  const bool lExiste = StatutXi == XI_TROUVE;
  // Only a miss goes back: a link that is found becomes the current one. If no link was current
  // before, the buffer is cleared so that the searched pair does not stay in it looking like a
  // record.
  if (!lExiste && aRevenirSiAbsent) {
    if (lAvant != 0)
      XiAllerA(e, lAvant);
    else
      std::memset(e, 0, aLiens.Description().TailleMemoire);
  }
  return lExiste;
}
}  // namespace Orientations_detail

bool PourChaqueOptionDeSpecialite(TypeRappelTable aRappel, void* aDonnees) {
  using namespace Orientations_detail;
  return Parcourir(UniteRelationSpecialiteOption, 2, R::Premier, UniteSpecialite.NumeroCourant(), R::Second,
                   UniteOption, aRappel, aDonnees);
}

bool PourChaqueEtablissementAccueilDeRelationSpecialiteOption(TypeRappelTable aRappel, void* aDonnees) {
  using namespace Orientations_detail;
  // The pair is the parent here, and a callback may itself move its table, for instance through
  // PourChaqueOptionDeSpecialite. The push and pop give the caller its current pair back.
  UniteRelationSpecialiteOption.EmpilerPosition();
  const bool r =
      Parcourir(UniteRelationOptionEtablissementAccueil, 2, R::Premier, UniteRelationSpecialiteOption.NumeroCourant(),
                R::Second, UniteEtablissementAccueil, aRappel, aDonnees);
  UniteRelationSpecialiteOption.DepilerPosition();
  return r;
}

bool PourChaqueLV1DEtablissementAccueil(TypeRappelTable aRappel, void* aDonnees) {
  using namespace Orientations_detail;
  return Parcourir(UniteRelationEtablissementAccueilLV1, 2, R::Premier, UniteEtablissementAccueil.NumeroCourant(),
                   R::Second, UniteLV1, aRappel, aDonnees);
}

bool PourChaqueSpecialiteDEtablissementAccueil(TypeRappelTable aRappel, void* aDonnees) {
  using namespace Orientations_detail;
  // Walks against the direction of the links: the establishment is the second link, hence index 3,
  // and the speciality to load is the first. Index 2 would not work, as its keys start with the
  // speciality.
  return Parcourir(UniteRelationSpecialiteEtablissementAccueil, 3, R::Second, UniteEtablissementAccueil.NumeroCourant(),
                   R::Premier, UniteSpecialite, aRappel, aDonnees);
}

bool PourChaqueEtablissementAccueilDOrientation(TypeRappelTable aRappel, void* aDonnees) {
  using namespace Orientations_detail;
  // Index 2 of this table holds the first link only, which is all this walk needs.
  return Parcourir(UniteRelationOrientationEtablissementAccueil, 2, R::Premier, UniteOrientation.NumeroCourant(),
                   R::Second, UniteEtablissementAccueil, aRappel, aDonnees);
}

bool ExisteRelationSpecialiteOption(uint32_t aOption) {
  using namespace Orientations_detail;
  // When the current speciality lacks the option, the link table goes back to the link it was on.
  return Existe(UniteRelationSpecialiteOption, UniteSpecialite.NumeroCourant(), aOption, true);
}

bool ExisteRelationOptionEtablissementAccueil(uint32_t aPaire) {
  using namespace Orientations_detail;
  // aPaire is the record number of a speciality-option link. On a miss the link table is not put
  // back, so a caller that needs its previous position must push it.
  return Existe(UniteRelationOptionEtablissementAccueil, aPaire, UniteEtablissementAccueil.NumeroCourant(), false);
}

bool ExisteRelationEtablissementAccueilLV1(uint32_t aLV1) {
  using namespace Orientations_detail;
  return Existe(UniteRelationEtablissementAccueilLV1, UniteEtablissementAccueil.NumeroCourant(), aLV1, true);
}

bool ExisteRelationSpecialiteEtablissementAccueil(uint32_t aSpecialite) {
  using namespace Orientations_detail;
  // The argument is the first link and the current establishment the second, the order in which
  // this table stores them. As above, a miss does not restore the position.
  return Existe(UniteRelationSpecialiteEtablissementAccueil, aSpecialite, UniteEtablissementAccueil.NumeroCourant(),
                false);
}

// Replaces aTexte with the option's texts joined by " - ": "A", "A - B" or "A - B - C".
void LibelleOption(std::string& aTexte) {
  aTexte = UniteOption.Texte(DispositionOption::Texte1, 12);
  const std::string lSecond = UniteOption.Texte(DispositionOption::Texte2, 12);
  // An empty second text ends the label, so the third is read only after a filled second one.
  if (lSecond.empty()) return;
  aTexte += " - " + lSecond;
  const std::string lTroisieme = UniteOption.Texte(DispositionOption::Texte3, 12);
  if (!lTroisieme.empty()) aTexte += " - " + lTroisieme;
}

// Replaces the text with the name of the current nature; nothing is appended to what aTexte held.
void LibelleNature(std::string& aTexte) { aTexte = UniteNature.Texte(DispositionNatureOrientation::Nom, 20); }
