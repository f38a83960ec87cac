/*
 * Saves and restores the user's preferences as one binary stream: a fixed general record first,
 * then length-announced blocks, with raw per-table sections in between. EcrireInfosUtilisateur and
 * LireInfosUtilisateur walk the same sequence, so a change to the order or size of one must be
 * made in the other. The reader sets VersionLue from the general record before anything else, and
 * the Avant tests then decide which fields and blocks an older stream holds. A block that cannot
 * be read falls back to its reset or leaves the current value; only a missing general record
 * brings the whole set of new-base defaults. EnregistrerUniteInfosUtilisateur publishes these
 * entry points through ProceduresInfosUtilisateur when the unit starts.
 */
#include "documents/InfosUtilisateur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ColonnesListes.h"
#include "base/FermetureBase.h"
#include "base/FluxBase.h"
#include "core/RepertoireApplication.h"
#include "core/Version.h"
#include "documents/courriers/Courrier.h"
#include "documents/courriers/EnvoiCourriers.h"
#include "documents/print/ParametresEcransImpression.h"
#include "documents/print/ParametresImpressionBulletin.h"
#include "documents/print/ZelRepImpression.h"
#include "documents/sms/EcransSMS.h"
#include "link/MotDePasse.h"
#include "link/ProceduresInfosUtilisateur.h"
#include "platform/Exceptions.h"
#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/ModulesSansTable.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/references/RelationNiveauMetaMatiere.h"
#include "tables/viescolaire/Absences.h"
#include "ui/KoStream.h"

TypeValeursInfosUtilisateur ValeursInfosUtilisateur;
ShortString<30> ColonneListeMatieres, ColonneListeGroupes, ColonneListeEleves1, ColonneListeEleves2,
    ColonneAffichageEleve;
int32_t CouleurUtilisateur = 0xBBFFFF;
std::array<uint8_t, 3> OptionsModulesScolaires{0, 0x0F, 0x03};
// Read from streams of versions 6 and 7; version 8 replaced it with the OptionsUtilisateur block,
// and the writer does not save it.
uint8_t OptionAncienneVersion = 1;
TypeOptionsUtilisateur OptionsUtilisateur;
ShortString<255> RepertoireProgrammeInfos;
uint8_t Option29InfosUtilisateur = 0;
// A reference, not a copy: a position changed through either name is seen through the other.
std::array<TypePositionPhoto, NombreContextesPhoto>& PositionsFenetrePhoto = PositionsPhoto;
// Filled by another unit. While it is null, InitialiserPositionsFenetres works from a fixed
// geometry instead.
TypeGeometriePhoto (*ProcedureGeometriePhoto)() = nullptr;

namespace InfosUtilisateur_detail {

// Little-endian whatever the machine: the bytes 05 01 00 00 give 5 + 256 = 261. The unsigned casts
// keep a high top byte from shifting into the sign bit.
int32_t Lu32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// The inverse of Lu32. Shifting the unsigned form keeps negative values exact: -1 is written as
// four bytes FF and read back as -1.
void Ecrit32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The stream being read is older than the given version (major first).
bool Avant(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return VersionInferieureA(VersionLue, a, b, c, d, 4); }

// Reads a block; an exception of a short raw read counts as a failed block.
template <class F>
bool Essayer(F&& f) {
  // Only the platform's Exception is turned into a failure; another exception type passes through
  // to the caller.
  try {
    return f();
  } catch (const Exception&) {
    return false;
  }
}

bool LireBlocInfos(TStream* f, void* b, int32_t n) { return TKoStream::LireBloc(f, b, n); }
void EcrireBlocInfos(TStream* f, const void* b, int32_t n) { TKoStream::EcrireBloc(f, b, n); }

// The block is the length byte plus the full capacity, not the text's own length: a
// ShortString<30> takes 31 bytes even for a short column name. Changing N therefore changes the
// stream's format.
template <size_t N>
void EcrireCle(TStream* f, const ShortString<N>& s) {
  uint8_t b[N + 1];
  s.Ecrire(b);
  EcrireBlocInfos(f, b, N + 1);
}
template <size_t N>
bool LireCle(TStream* f, ShortString<N>& s) {
  // The text is decoded only once the whole block has been read, so s keeps its earlier value on
  // failure.
  uint8_t b[N + 1] = {};
  if (!LireBlocInfos(f, b, N + 1)) return false;
  s.Lire(b);
  return true;
}

// ---- per-record preference sections ----

namespace DEl = DispositionEleve;
namespace DPr = DispositionProfesseur;

// Describes how one table's preferences are stored, so that EcrireSection and LireSection can
// serve them all. There are two kinds: tables with value functions, and display-order tables,
// whose functions are null and whose single 32-bit value sits at OffsetOrdre.
struct TypeSection {
  TUniteTable* Unite;
  // Four bytes of ident plus the values, padded: 8 leaves four bytes for values, 12 leaves eight.
  // It must not exceed 12, the size of the entry buffer in both EcrireSection and LireSection.
  int32_t TailleEntree;
  void (*Valeurs)(const uint8_t* r, uint8_t* v);  // the entry's bytes after the ident
  // Gets the record as it is in the base now, so a stored mark can be refused when the record's
  // present state forbids it.
  void (*Appliquer)(uint8_t* r, const uint8_t* v);
  // Applied on reading to a record that the section did not mention, such as one added by someone
  // else since the preferences were saved.
  void (*Manquant)(uint8_t* r);  // null: a display-order table
  uint16_t OffsetOrdre;          // display-order tables
  void (*Defaut)(uint8_t* r);    // new base; null: a display-order table
};

// Turns a hidden flag into the opposite mark as a strict 0 or 1: 0 gives 1, while 1 or 255 gives
// 0.
uint8_t NonOctet(uint8_t v) { return v ? 0 : 1; }
bool Archive(const uint8_t* r) { return r[DEl::Historique] != 0; }

// The order of this list is the order of the sections in the stream, which carry no table number.
// Inserting, removing or moving an entry makes existing streams apply one table's values to
// another, or fail the size check.
const std::vector<TypeSection>& Sections() {
  namespace C = DispositionClasse;
  namespace G = DispositionGroupe;
  namespace MM = DispositionMetaMatiere;
  namespace M = DispositionMatiere;
  namespace RN = DispositionRelationNiveauMetaMatiere;
  namespace D = DispositionDevoir;
  namespace MS = DispositionMaitreDeStage;
  using namespace DispositionResponsable;
  namespace P = DispositionPersonneResponsable;
  // Built on the first call and kept, so the references handed out stay valid. In the tables with
  // a hidden flag, a stored mark is combined with the record's present flag: a teacher saved as
  // marked but masked since then comes back unmarked.
  static const std::vector<TypeSection> l = {
      {&UniteProfesseur, 8, [](const uint8_t* r, uint8_t* v) { v[0] = r[DPr::Marque]; },
       [](uint8_t* r, const uint8_t* v) { r[DPr::Marque] = (v[0] && !r[DPr::Masque]) ? 1 : 0; },
       [](uint8_t* r) { r[DPr::Marque] = NonOctet(r[DPr::Masque]); }, 0,
       [](uint8_t* r) { r[DPr::Marque] = NonOctet(r[DPr::Masque]); }},
      {&UniteClasse, 8, [](const uint8_t* r, uint8_t* v) { v[0] = r[C::DrapeauV]; },
       [](uint8_t* r, const uint8_t* v) { r[C::DrapeauV] = (v[0] && !r[C::Masquee]) ? 1 : 0; },
       [](uint8_t* r) { r[C::DrapeauV] = NonOctet(r[C::Masquee]); }, 0,
       [](uint8_t* r) { r[C::DrapeauV] = NonOctet(r[C::Masquee]); }},
      {&UniteGroupe, 8, [](const uint8_t* r, uint8_t* v) { v[0] = r[G::DrapeauA]; },
       [](uint8_t* r, const uint8_t* v) { r[G::DrapeauA] = v[0]; }, [](uint8_t* r) { r[G::DrapeauA] = 1; }, 0,
       [](uint8_t* r) { r[G::DrapeauA] = 1; }},
      {&UniteMetaMatiere, 12,
       [](const uint8_t* r, uint8_t* v) {
         std::memcpy(v, r + MM::Ordre, 4);
         v[4] = r[MM::DrapeauF];
       },
       [](uint8_t* r, const uint8_t* v) {
         std::memcpy(r + MM::Ordre, v, 4);
         r[MM::DrapeauF] = v[4];
       },
       [](uint8_t* r) {
         Ecrit32(r + MM::Ordre, 0);
         r[MM::DrapeauF] = 1;
       },
       0,
       [](uint8_t* r) {
         // The one table whose new-base value differs from its missing-record value: -1 here, 0
         // when a read section lacks the record.
         Ecrit32(r + MM::Ordre, -1);
         r[MM::DrapeauF] = 1;
       }},
      {&UniteMatiere, 12,
       [](const uint8_t* r, uint8_t* v) {
         std::memcpy(v, r + M::ValeurG, 4);
         v[4] = r[M::Listee];
       },
       [](uint8_t* r, const uint8_t* v) {
         std::memcpy(r + M::ValeurG, v, 4);
         r[M::Listee] = v[4];
       },
       [](uint8_t* r) {
         Ecrit32(r + M::ValeurG, static_cast<int32_t>(0x80000001u));
         r[M::Listee] = 1;
       },
       0,
       [](uint8_t* r) {
         Ecrit32(r + M::ValeurG, static_cast<int32_t>(0x80000001u));
         r[M::Listee] = 1;
       }},
      {&UniteRelationNiveauMetaMatiere, 12,
       [](const uint8_t* r, uint8_t* v) {
         std::memcpy(v, r + RN::Ordre, 4);
         v[4] = r[RN::Affiche];
       },
       [](uint8_t* r, const uint8_t* v) {
         std::memcpy(r + RN::Ordre, v, 4);
         r[RN::Affiche] = v[4];
       },
       [](uint8_t* r) {
         Ecrit32(r + RN::Ordre, 0);
         r[RN::Affiche] = 1;
       },
       0,
       [](uint8_t* r) {
         Ecrit32(r + RN::Ordre, 0);
         r[RN::Affiche] = 1;
       }},
      {&UniteEleve, 8,
       [](const uint8_t* r, uint8_t* v) {
         v[0] = r[DEl::Marque];
         v[1] = r[DEl::DrapeauF];
       },
       [](uint8_t* r, const uint8_t* v) {
         // An archived pupil can hold neither mark, whatever the stream says; the missing-record
         // and new-base values keep the same rule.
         r[DEl::Marque] = (v[0] && !Archive(r)) ? 1 : 0;
         r[DEl::DrapeauF] = (v[1] && !Archive(r)) ? 1 : 0;
       },
       [](uint8_t* r) { r[DEl::Marque] = r[DEl::DrapeauF] = Archive(r) ? 0 : 1; }, 0,
       [](uint8_t* r) { r[DEl::Marque] = r[DEl::DrapeauF] = Archive(r) ? 0 : 1; }},
      {&UniteDevoir, 8, [](const uint8_t* r, uint8_t* v) { std::memcpy(v, r + D::OctetsLocaux, 2); },
       [](uint8_t* r, const uint8_t* v) { std::memcpy(r + D::OctetsLocaux, v, 2); },
       [](uint8_t* r) { r[D::OctetsLocaux] = r[D::OctetsLocaux + 1] = 1; }, 0,
       [](uint8_t* r) { r[D::OctetsLocaux] = r[D::OctetsLocaux + 1] = 1; }},
      {&UniteNature, 8, nullptr, nullptr, nullptr, DispositionNatureOrientation::Ordre, nullptr},
      {&UniteSecteurDActivite, 8, nullptr, nullptr, nullptr, DispositionSecteurDActivite::Ordre, nullptr},
      {&UniteZone, 8, nullptr, nullptr, nullptr, DispositionZone::Valeur, nullptr},
      {&UniteActionDeSuivi, 8, nullptr, nullptr, nullptr, DispositionActionDeSuivi::Ordre, nullptr},
      {&UniteResponsable, 8,
       [](const uint8_t* r, uint8_t* v) {
         v[0] = r[Champ(1, P::Selectionne)];
         v[1] = r[Champ(2, P::Selectionne)];
       },
       [](uint8_t* r, const uint8_t* v) {
         r[Champ(1, P::Selectionne)] = v[0];
         r[Champ(2, P::Selectionne)] = v[1];
       },
       [](uint8_t* r) { r[Champ(1, P::Selectionne)] = r[Champ(2, P::Selectionne)] = 1; }, 0,
       [](uint8_t* r) { r[Champ(1, P::Selectionne)] = r[Champ(2, P::Selectionne)] = 1; }},
      {&UniteMaitreDeStage, 8, [](const uint8_t* r, uint8_t* v) { v[0] = r[MS::Selectionne]; },
       [](uint8_t* r, const uint8_t* v) { r[MS::Selectionne] = v[0]; }, [](uint8_t* r) { r[MS::Selectionne] = 1; }, 0,
       [](uint8_t* r) { r[MS::Selectionne] = 1; }},
  };
  return l;
}

// Live record numbers in record-number order (the display-order tables) or in ident order.
std::vector<uint32_t> NumerosTable(void* h, uint32_t aIndex) {
  // The numbers are collected before the caller touches a record, so changing records afterwards
  // cannot disturb the walk over the index.
  std::vector<uint32_t> r;
  for (bool ok = XiPremier(h, aIndex); ok && StatutXi > 0; ok = XiSuivant(h, aIndex)) r.push_back(XiNumeroCourant(h));
  return r;
}

// Writes an 8-byte header (count, entry size), then one fixed-size entry for each record reached.
// A table that is not open still writes a header with count 0, so that the sections after it keep
// their place.
bool EcrireSection(TStream* f, const TypeSection& s) {
  void* h = s.Unite->Handle();
  const std::vector<uint32_t> lNumeros = h ? NumerosTable(h, 1) : std::vector<uint32_t>{};
  uint8_t lEntete[8];
  Ecrit32(lEntete, static_cast<int32_t>(lNumeros.size()));
  Ecrit32(lEntete + 4, s.TailleEntree);
  if (f->Write(lEntete, 8) != 8) return false;
  bool ok = true;
  if (h) XiSauverPosition(h);
  for (uint32_t n : lNumeros) {
    if (!XiAllerA(h, n)) continue;
    // Zeroed for each record, so the padding after the values is always 0: a teacher's entry is
    // four ident bytes, the mark, then three zeros.
    uint8_t e[12] = {};
    const uint8_t* r = static_cast<uint8_t*>(h);
    // The ident sits at offset 4 of the record. It is stored rather than the record number because
    // LireSection looks the record up again by ident.
    Ecrit32(e, static_cast<int32_t>(Lu32(r + 4)));
    if (s.Valeurs)
      s.Valeurs(r, e + 4);
    else
      std::memcpy(e + 4, r + s.OffsetOrdre, 4);
    if (f->Write(e, s.TailleEntree) != s.TailleEntree) {
      ok = false;
      break;
    }
  }
  if (h) XiRestaurerPosition(h);
  return ok;
}

// Reads one section; aValide false on entry means an earlier section failed
// (nothing is read, every record gets its missing-record value).
bool LireSection(TStream* f, const TypeSection& s, bool& aValide) {
  // S starts as the full list of the table's records and shrinks as entries are applied. What
  // remains at the end was not in the stream and gets its missing-record value.
  void* h = s.Unite->Handle();
  std::vector<uint32_t> S;
  if (h) {
    XiSauverPosition(h);
    // Display-order tables are listed in record-number order, which decides the order in which
    // their missing records are numbered below.
    S = NumerosTable(h, s.Valeurs ? 1 : 0);
  }
  int64_t lDebut = -1;
  int32_t N = 0, lTaille = 0;
  if (aValide) {
    uint8_t lEntete[8];
    aValide = f->Read(lEntete, 8) == 8;
    if (aValide) {
      N = Lu32(lEntete);
      lTaille = Lu32(lEntete + 4);
      // Remembered as the start of the entries, so that the end of the section can be computed
      // even if its entries are not read.
      lDebut = f->Position();
      // An entry size other than the expected one means another layout: the entries are not
      // interpreted, and the section is skipped as a whole further down.
      aValide = N >= 0 && lTaille == s.TailleEntree;
    }
  }
  int32_t lLues = 0;
  while (aValide && lLues < N) {
    uint8_t e[12] = {};
    if (f->Read(e, s.TailleEntree) != s.TailleEntree) {
      aValide = false;
      break;
    }
    ++lLues;
    // With the table closed the entries are still consumed, which leaves the stream at the start
    // of the next section.
    if (!h) continue;
    // An ident no longer in the base is ignored. The tables must therefore hold their records
    // before the preferences are read.
    if (!s.Unite->Trouver(static_cast<uint32_t>(Lu32(e)))) continue;
    uint8_t* r = static_cast<uint8_t*>(h);
    if (s.Appliquer)
      s.Appliquer(r, e + 4);
    else
      std::memcpy(r + s.OffsetOrdre, e + 4, 4);
    const uint32_t n = XiNumeroCourant(h);
    // Only a record that was really stored leaves the list; if the change fails, it is treated as
    // missing. An ident that occurs twice does no harm here, and its last entry wins.
    if (XiModifier(h)) S.erase(std::remove(S.begin(), S.end(), n), S.end());
  }
  if (h) {
    // Missing records of a display-order table are numbered after the others. With C = 10 records
    // of which M = 3 were not in the stream, k runs from 1 to 3 and they get 7, 8 and 9.
    const int32_t C = static_cast<int32_t>(XiNombre(h)), M = static_cast<int32_t>(S.size());
    int32_t k = 0;
    for (uint32_t n : S) {
      ++k;
      if (!XiAllerA(h, n)) continue;
      uint8_t* r = static_cast<uint8_t*>(h);
      if (s.Manquant)
        s.Manquant(r);
      else
        Ecrit32(r + s.OffsetOrdre, C - M + k - 1);
      XiModifier(h);
    }
  }
  // Taken before the skip below can make aValide true again: the caller must learn that this
  // section was not applied in full, even when the next one is readable.
  const bool lEntiere = aValide;
  // Example: entries starting at 108, N = 3 and a size of 12 where 8 was expected give 108 + 36 =
  // 144, and the next section is read from there if the stream is that long. The product is
  // computed in 64 bits, so a huge count ends up past the end of the stream instead of wrapping
  // round.
  if (!aValide && lDebut >= 0 && lTaille > 0) {
    // Skip what is left of the section; valid again only when that lands inside the stream.
    const int64_t lCible = lDebut + static_cast<int64_t>(N) * lTaille;
    if (N >= 0 && lCible <= f->Size()) aValide = f->Seek(lCible, soBeginning) == lCible;
  }
  if (h) XiRestaurerPosition(h);
  return lEntiere;
}

// ---- general record ----

void EcrireEnregistrementGeneral(uint8_t* g) {
  // Clears the slots that are no longer written, such as 40 and 88 to 96, so that they hold 0 and
  // not what was on the stack. The numbers below are byte offsets, fixed by the format.
  std::memset(g, 0, TailleEnregistrementGeneral);
  auto slot = [g](int o, int32_t v) { Ecrit32(g + o, v); };
  for (int k = 0; k < 4; ++k) slot(4 * k, VersionInfosUtilisateur[k]);
  const TypeValeursInfosUtilisateur& v = ValeursInfosUtilisateur;
  slot(16, OptionsResultats[4]);
  slot(20, OptionTitresImpression);
  slot(24, ModeleImpression);
  slot(28, OptionModeleImpression);
  slot(32, v.Option32);
  slot(36, v.Option36);
  slot(44, ConserverCourriersEnvoyes);
  slot(48, v.OptionAbsences48);
  slot(52, v.Option52);
  slot(56, static_cast<int32_t>(DebutSemaineAbsences));
  slot(60, static_cast<int32_t>(FinSemaineAbsences));
  slot(64, OptionTitresImpression2);
  for (int k = 0; k < 4; ++k) slot(68 + 4 * k, OptionsInfosUtilisateurImpression[static_cast<size_t>(k)]);
  slot(84, TextesCoursDetaillesGrille);
  slot(100, OptionsResultats[1]);
  slot(104, OptionsResultats[2]);
  slot(108, OptionsResultats[3]);
  slot(112, v.Option112);
  slot(116, OptionDrapeauInfosUtilisateur);
  slot(120, v.ConfirmationAbsences120);
}

// Options are bytes kept in 32-bit slots, and only the low byte counts: a slot holding 258 gives
// 2.
uint8_t OctetGeneral(const uint8_t* g, int o) { return static_cast<uint8_t>(Lu32(g + o)); }

// Needs VersionLue to be set already, since several slots changed meaning or did not exist in
// older streams.
void LireEnregistrementGeneral(const uint8_t* g) {
  TypeValeursInfosUtilisateur& v = ValeursInfosUtilisateur;
  OptionsResultats[4] = Avant(6, 0, 0, 0) ? 0 : OctetGeneral(g, 16);
  OptionTitresImpression = OctetGeneral(g, 20);
  ModeleImpression = OctetGeneral(g, 24);
  OptionModeleImpression = OctetGeneral(g, 28);
  // A zero model means that none was stored, so the general print settings are reset. This must
  // follow the three reads above, which would otherwise overwrite the reset.
  if (ModeleImpression == 0) InitialiserParametresImpressionGeneraux();
  v.Option32 = OctetGeneral(g, 32);
  v.Option36 = OctetGeneral(g, 36);
  if (Avant(7, 0, 0, 0)) AfficherResultatRegroupement = OctetGeneral(g, 40);
  ConserverCourriersEnvoyes = OctetGeneral(g, 44);
  v.OptionAbsences48 = OctetGeneral(g, 48);
  v.Option52 = OctetGeneral(g, 52);
  // The week is taken only when both ends are present; with one of them 0, the current pair stays,
  // so the two never come from different sources.
  if (Lu32(g + 56) != 0 && Lu32(g + 60) != 0) {
    DebutSemaineAbsences = Lu32(g + 56);
    FinSemaineAbsences = Lu32(g + 60);
  }
  OptionTitresImpression2 = OctetGeneral(g, 64);
  for (int k = 0; k < 4; ++k) OptionsInfosUtilisateurImpression[static_cast<size_t>(k)] = OctetGeneral(g, 68 + 4 * k);
  // Slots 84 to 96 hold the four statement parameters in these older streams, so the grid option
  // cannot be read from them and gets its default of 1.
  if (Avant(7, 0, 0, 0)) {
    for (int k = 0; k < 4; ++k) ParametreReleve[static_cast<size_t>(k)] = OctetGeneral(g, 84 + 4 * k);
    TextesCoursDetaillesGrille = 1;
  } else {
    // Streams up to 8.0.0.4 did not keep this option yet.
    TextesCoursDetaillesGrille = Avant(8, 0, 0, 5) ? 1 : OctetGeneral(g, 84);
  }
  OptionsResultats[1] = OctetGeneral(g, 100);
  OptionsResultats[2] = OctetGeneral(g, 104);
  OptionsResultats[3] = OctetGeneral(g, 108);
  v.Option112 = OctetGeneral(g, 112);
  // Can only raise the flag: a slot that is not 1 leaves the current value alone.
  if (Lu32(g + 116) == 1) OptionDrapeauInfosUtilisateur = 1;
  v.ConfirmationAbsences120 = Avant(5, 0, 1, 3) ? 1 : OctetGeneral(g, 120);
}

// Ten entries of 12 bytes: the shown flag, three zero bytes, then left and top. Entry 4 therefore
// starts at 48, with its left at 52 and its top at 56.
void EcrirePositions(uint8_t* b) {
  std::memset(b, 0, 120);
  for (size_t i = 0; i < 10; ++i) {
    b[12 * i] = PositionsFenetrePhoto[i].Affichee;
    Ecrit32(b + 12 * i + 4, PositionsFenetrePhoto[i].Gauche);
    Ecrit32(b + 12 * i + 8, PositionsFenetrePhoto[i].Haut);
  }
}
void LirePositions(const uint8_t* b) {
  for (size_t i = 0; i < 10; ++i) PositionsFenetrePhoto[i] = {b[12 * i], Lu32(b + 12 * i + 4), Lu32(b + 12 * i + 8)};
}

// The option is at 0, the first text at 1 and the second at 257, that is 1 + 256.
// LireInfosUtilisateur takes them back from the same offsets.
void EcrireOptionsUtilisateur(uint8_t* b) {
  b[0] = OptionsUtilisateur.Option;
  OptionsUtilisateur.Texte1.Ecrire(b + 1);
  OptionsUtilisateur.Texte2.Ecrire(b + 257);
}

// The print blocks of the stream (6 to 9 and 11 to 16), in order, with their reader and reset.
struct TypeBlocImpression {
  // The address of the global pointer, not the pointer itself: the block may be allocated or
  // replaced after this table is built, and the writer looks at it when saving.
  std::vector<uint8_t>** Octets;
  bool (*Lire)(TStream*);
  void (*Initialiser)();
};
const TypeBlocImpression BlocsAvantReleve[] = {
    {&ParametresPrEle, &LireParametresPrEle, &InitialiserParametresPrEle},
    {&ParametresPrLst, &LireParametresPrLst, &InitialiserParametresPrLst},
    {&ParametresImpressionSansTitre, &LireParametresImpressionSansTitre, &InitialiserParametresImpressionSansTitre},
};
const TypeBlocImpression BlocsApresReleve[] = {
    {&ParametresPrRes, &LireParametresPrRes, &InitialiserParametresPrRes},
    {&ParametresPrSer, &LireParametresPrSer, &InitialiserParametresPrSer},
    {&ParametresPrSim, &LireParametresPrSim, &InitialiserParametresPrSim},
    {&ParametresPrDev, &LireParametresPrDev, &InitialiserParametresPrDev},
    {&ParametresPrApr, &LireParametresPrApr, &InitialiserParametresPrApr},
    {&ParametresPrCat, &LireParametresPrCat, &InitialiserParametresPrCat},
};

void EcrireBlocsImpression(TStream* f, const TypeBlocImpression* aBlocs, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const std::vector<uint8_t>* b = *aBlocs[i].Octets;
    std::vector<uint8_t> lVide;
    // A block that was never created is written with length 0, which keeps the number and order of
    // the blocks unchanged.
    if (!b) b = &lVide;
    EcrireBlocInfos(f, b->data(), static_cast<int32_t>(b->size()));
  }
}
void LireBlocsImpression(TStream* f, const TypeBlocImpression* aBlocs, size_t n) {
  // Each block fails alone: it is reset to its own defaults and the reading goes on with the next.
  for (size_t i = 0; i < n; ++i)
    if (!Essayer([&] { return aBlocs[i].Lire(f); })) aBlocs[i].Initialiser();
}

// Display order of a new base: the record's 0-based place in index 2, or in
// record-number order for a table without that index.
void OrdresParDefaut(const TypeSection& s) {
  void* h = s.Unite->Handle();
  if (!h) return;
  const uint32_t lIndex = s.Unite->Description().Index.empty() ? 0 : 2;
  XiSauverPosition(h);
  int32_t k = 0;
  for (uint32_t n : NumerosTable(h, lIndex)) {
    if (!XiAllerA(h, n)) continue;
    // The counter moves only for records that are reached, so the orders have no gaps: three
    // records get 0, 1 and 2.
    Ecrit32(static_cast<uint8_t*>(h) + s.OffsetOrdre, k++);
    XiModifier(h);
  }
  XiRestaurerPosition(h);
}

// Gives the records now in the open tables their new-base values, overwriting the preferences they
// had. Closed tables are passed over.
void DefautsEnregistrements() {
  for (const TypeSection& s : Sections()) {
    if (!s.Defaut) {
      OrdresParDefaut(s);
      continue;
    }
    void* h = s.Unite->Handle();
    if (!h) continue;
    XiSauverPosition(h);
    for (uint32_t n : NumerosTable(h, 0)) {
      if (!XiAllerA(h, n)) continue;
      s.Defaut(static_cast<uint8_t*>(h));
      XiModifier(h);
    }
    XiRestaurerPosition(h);
  }
}

}  // namespace InfosUtilisateur_detail

using namespace InfosUtilisateur_detail;

// Hides the ten photo windows and puts them back at their starting places: number 4 by the
// monitor's right edge, the others by the right edge of the main geometry.
void InitialiserPositionsFenetres() {
  const TypeGeometriePhoto g =
      ProcedureGeometriePhoto ? ProcedureGeometriePhoto() : TypeGeometriePhoto{1920, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < PositionsFenetrePhoto.size(); ++i) {
    TypePositionFenetre& p = PositionsFenetrePhoto[i];
    p.Affichee = 0;
    if (i == 4) {
      // With LargeurMoniteur 1920 and HautMoniteur 0, the window goes to left 1812, top 40.
      p.Gauche = g.LargeurMoniteur - 108;
      p.Haut = g.HautMoniteur + 40;
    } else {
      p.Gauche = g.Gauche + g.Largeur - 88;
      p.Haut = g.Haut + g.HauteurBarre + 40;
    }
  }
}

// Fills the two 44-byte access records, 88 bytes in all. They share the coded password and differ
// in their options: the first has its seven option bytes and byte 40 at 1, the second has them at
// 0.
void InitialiserAccesBase() {
  std::string lCode;
  TMotDePasse lCodeur;
  lCodeur.Coder("", lCodeur.CleParDefaut(), lCode);
  ShortString<16> lMotDePasse;
  lMotDePasse = lCode;
  std::array<uint8_t, 88>& a = ParametresBase[0].EnregistrementAcces;
  a.fill(0);
  for (size_t r = 0; r < 2; ++r) {
    uint8_t* e = a.data() + 44 * r;
    // The text with its length byte takes at most 17 bytes, which ends before the options at
    // offset 20.
    lMotDePasse.Ecrire(e);
    std::memset(e + 20, r == 0 ? 1 : 0, 7);
    Ecrit32(e + 32, 0);      // A
    Ecrit32(e + 36, 1);      // B
    e[40] = r == 0 ? 1 : 0;  // C
  }
}

bool EcrireSectionsPreferences(TStream* aFlux) {
  bool ok = true;
  // EcrireSection stands first in the expression so that it runs even after a failure; with ok
  // first, the remaining sections would be missing from the stream.
  for (const TypeSection& s : Sections()) ok = EcrireSection(aFlux, s) && ok;
  return ok;
}

bool LireSectionsPreferences(TStream* aFlux) {
  bool lValide = true, lToutes = true;
  // A section skipped whole leaves the later ones readable, but the read is not complete.
  for (const TypeSection& s : Sections()) lToutes = LireSection(aFlux, s, lValide) && lToutes;
  return lToutes;
}

bool EcrireInfosUtilisateur(TStream* f) {
  if (!f) return false;
  try {
    uint8_t g[TailleEnregistrementGeneral];
    EcrireEnregistrementGeneral(g);
    f->WriteBuffer(g, TailleEnregistrementGeneral);
    EcrireColonnes(*f);
    // MinuterieActive is forced to 0 while reading, so the user's wish lives in MinuterieVoulue
    // and is copied back just before the record is saved.
    EnregistrementMinuterie.MinuterieActive = MinuterieVoulue;
    uint8_t t[TypeEnregistrementMinuterie::Taille];
    EnregistrementMinuterie.Ecrire(t);
    EcrireBlocInfos(f, t, sizeof t);
    // The same six names in the same order as in LireInfosUtilisateur; the blocks carry no name,
    // so swapping two would exchange the columns silently.
    for (const ShortString<30>* c : {&ColonneListeMatieres, &ColonneListeGroupes, &ColonneListeClasses,
                                     &ColonneListeEleves1, &ColonneListeEleves2, &ColonneAffichageEleve})
      EcrireCle(f, *c);
    uint8_t lCouleur[4];
    Ecrit32(lCouleur, CouleurUtilisateur);
    EcrireBlocInfos(f, lCouleur, 4);
    // Absent settings are written as an empty block, so that the following blocks keep their
    // place. The statement mail text and options below do the same.
    if (ParametresImpressionBulletin)
      EcrireBlocInfos(f, ParametresImpressionBulletin->data(), TailleParametresBulletin);
    else
      EcrireBlocInfos(f, nullptr, 0);
    EcrireBlocsImpression(f, BlocsAvantReleve, std::size(BlocsAvantReleve));
    EcrireBlocsImpression(f, BlocsApresReleve, std::size(BlocsApresReleve));
    EcrireParametresImpression(f);
    EcrireChoixPublipostage(f);
    EcrireSectionsPreferences(f);
    EcrireBlocInfos(f, OptionsDonneesScolaires.data(), 4);
    uint8_t o[TypeOptionsUtilisateur::Taille];
    EcrireOptionsUtilisateur(o);
    EcrireBlocInfos(f, o, sizeof o);
    if (TexteMailReleve)
      EcrireBlocInfos(f, TexteMailReleve->data(), TailleTexteMail);
    else
      EcrireBlocInfos(f, nullptr, 0);
    if (OptionsReleve)
      EcrireBlocInfos(f, OptionsReleve, TailleOptionsReleve);
    else
      EcrireBlocInfos(f, nullptr, 0);
    EcrireCle(f, RepertoireProgrammeInfos);
    EcrireBlocInfos(f, &OptionsModulesScolaires[0], 1);
    uint8_t p[120];
    EcrirePositions(p);
    EcrireBlocInfos(f, p, 120);
    EcrireBlocInfos(f, &OptionsModulesScolaires[1], 1);
    EcrireBlocInfos(f, &OptionsModulesScolaires[2], 1);
    EcrireBlocInfos(f, &Option29InfosUtilisateur, 1);
    EcrireBlocInfos(f, &OrthographeDirecteSMS, 1);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool LireInfosUtilisateur(TStream* f) {
  if (!f) return false;
  uint8_t g[TailleEnregistrementGeneral];
  // Without a complete general record the version is unknown and nothing after it can be
  // interpreted, so everything takes the new-base defaults. This is the path of an empty stream.
  if (f->Read(g, TailleEnregistrementGeneral) != TailleEnregistrementGeneral) {
    InitialiserNouvelleBase();
    return false;
  }
  // Must come before LireEnregistrementGeneral and the tests below: Avant compares against
  // VersionLue.
  VersionLue.Majeure = static_cast<uint32_t>(Lu32(g));
  VersionLue.Mineure = static_cast<uint32_t>(Lu32(g + 4));
  VersionLue.Release = static_cast<uint32_t>(Lu32(g + 8));
  VersionLue.Build = static_cast<uint32_t>(Lu32(g + 12));
  LireEnregistrementGeneral(g);

  // Reset before reading, so that columns the stream does not set have their defaults, and again
  // after a failure, so that no half-read set is kept.
  ReinitialiserColonnesVariante0();
  ReinitialiserColonnesVariante1();
  if (!Essayer([&] { return LireColonnes(*f); })) {
    ReinitialiserColonnesVariante0();
    ReinitialiserColonnesVariante1();
  }
  TraduireTitresColonnes();
  AppliquerDroitsColonnes();

  uint8_t t[TypeEnregistrementMinuterie::Taille] = {};
  if (LireBlocInfos(f, t, sizeof t)) {
    EnregistrementMinuterie.Lire(t);
    // The wish is kept aside and the timer itself left stopped: loading preferences must not start
    // it. The hook is optional and gets false for the same reason.
    MinuterieVoulue = EnregistrementMinuterie.MinuterieActive;
    EnregistrementMinuterie.MinuterieActive = 0;
    if (ProcedureProgrammerMinuterie)
      ProcedureProgrammerMinuterie(false, IntervalleMinuterie(EnregistrementMinuterie.PasMinuterie),
                                   EnregistrementMinuterie.PasMinuterie);
  }
  for (ShortString<30>* c : {&ColonneListeMatieres, &ColonneListeGroupes, &ColonneListeClasses, &ColonneListeEleves1,
                             &ColonneListeEleves2, &ColonneAffichageEleve})
    LireCle(f, *c);
  uint8_t lCouleur[4];
  if (LireBlocInfos(f, lCouleur, 4)) CouleurUtilisateur = Lu32(lCouleur);

  if (!Essayer([&] { return LireParametresBulletin(f); })) InitialiserParametresPrBul();
  LireBlocsImpression(f, BlocsAvantReleve, std::size(BlocsAvantReleve));
  // Streams of versions 6 and older carry the statement block here.
  bool lAncienReleve = false;
  if (Avant(7, 0, 0, 0)) {
    lAncienReleve = Essayer([&] { return LireAnciensParametresReleve(f); });
    if (!lAncienReleve) InitialiserAncienParametresPrRel();
  }
  LireBlocsImpression(f, BlocsApresReleve, std::size(BlocsApresReleve));
  if (!Essayer([&] { return LireParametresImpression(f); })) ReinitialiserParametresImpression();
  LireChoixPublipostage(f, VersionLue);

  LireSectionsPreferences(f);

  if (Avant(6, 0, 0, 0)) {
    InitialiserOptionsDonneesScolaires();
  } else if (Avant(7, 0, 0, 8)) {
    uint8_t b[3] = {};
    LireBlocInfos(f, b, 3);
    OptionsDonneesScolaires = {1, b[0], b[1], b[2]};
  } else {
    LireBlocInfos(f, OptionsDonneesScolaires.data(), 4);
  }
  // Four ones multiply to 1 and are kept; 2, 1, 1, 1 gives 2, so all four options are reset
  // together.
  if (OptionsDonneesScolaires[0] * OptionsDonneesScolaires[1] * OptionsDonneesScolaires[2] *
          OptionsDonneesScolaires[3] >
      1)
    InitialiserOptionsDonneesScolaires();

  if (!Avant(8, 0, 0, 0)) {
    uint8_t o[TypeOptionsUtilisateur::Taille] = {};
    if (LireBlocInfos(f, o, sizeof o)) {
      OptionsUtilisateur.Option = o[0];
      OptionsUtilisateur.Texte1.Lire(o + 1);
      OptionsUtilisateur.Texte2.Lire(o + 257);
    }
  } else if (!Avant(6, 0, 0, 0)) {
    LireBlocInfos(f, &OptionAncienneVersion, 1);
  } else {
    OptionAncienneVersion = 1;
  }

  if (!Essayer([&] { return LireTexteMailReleve(f); })) InitialiserTexteMailReleve();
  if (!Essayer([&] { return LireOptionsReleve(f); })) InitialiserOptionsPrRel();
  // Done only if the old block was really read, and after the statement options have been read or
  // reset, so that neither step runs over the migration.
  if (lAncienReleve) MigrerParametresReleve();

  // These streams end before the following blocks, so nothing more is read and the values are set
  // directly.
  if (Avant(7, 0, 0, 0)) {
    InitialiserPositionsFenetres();
    OptionsModulesScolaires[1] = 15;
    OptionsModulesScolaires[2] = 3;
  } else {
    LireCle(f, RepertoireProgrammeInfos);
    LireBlocInfos(f, &OptionsModulesScolaires[0], 1);
    uint8_t p[120];
    if (LireBlocInfos(f, p, 120)) LirePositions(p);
    LireBlocInfos(f, &OptionsModulesScolaires[1], 1);
    LireBlocInfos(f, &OptionsModulesScolaires[2], 1);
  }
  if (Avant(8, 0, 0, 0)) {
    Option29InfosUtilisateur = 0;
    OrthographeDirecteSMS = 1;
  } else {
    LireBlocInfos(f, &Option29InfosUtilisateur, 1);
    LireBlocInfos(f, &OrthographeDirecteSMS, 1);
  }
  return true;
}

// Used for a new base and, by LireInfosUtilisateur, for a stream too short to hold its general
// record. The tables should be open already, since the last step works on their records.
void InitialiserNouvelleBase() {
  TypeValeursInfosUtilisateur& v = ValeursInfosUtilisateur;
  v.ConfirmationAbsences120 = 1;
  OptionTitresImpression = 0;
  v.Option36 = 0;
  ConserverCourriersEnvoyes = 1;
  v.OptionAbsences48 = 0;
  v.Option52 = 0;
  OptionTitresImpression2 = 0;
  InitialiserSemaineAbsences();
  ReinitialiserColonnesVariante0();
  ReinitialiserColonnesVariante1();
  ReinitialiserColonnesResponsables();
  InitialiserMinuterie();
  InitialiserParametresImpressionGeneraux();
  InitialiserOptionsDonneesScolaires();
  OptionAncienneVersion = 1;
  OptionsUtilisateur = TypeOptionsUtilisateur{};

  InitialiserParametresPrLst();
  InitialiserParametresPrSer();
  InitialiserParametresPrEle();
  InitialiserParametresImpressionSansTitre();
  InitialiserParametresPrRes();
  InitialiserParametresPrBul();
  InitialiserOptionsPrRel();
  InitialiserParametresPrSim();
  InitialiserParametresImpressionHorsFlux();
  InitialiserParametresPrDev();
  InitialiserParametresPrApr();
  InitialiserParametresPrCat();
  InitialiserParametresPrAbsCumul1();
  InitialiserParametresPrAbsCumul2();
  InitialiserParametresPrAbsCumul3();

  OptionDrapeauInfosUtilisateur = 1;
  InitialiserPositionsFenetres();
  // Cut to 255 characters, the capacity of the field it is stored in.
  RepertoireProgrammeInfos = RepertoireApplication().substr(0, 255);
  DefautsEnregistrements();
}

// Registers the unit's start and end actions. Starting sets placeholder column names, publishes
// the read, write and new-base procedures in that order, and fills the access records; ending
// empties the procedures again.
void EnregistrerUniteInfosUtilisateur() {
  EnregistrerUnite(
      "InfosUtilisateur",
      [] {
        ColonneListeMatieres = "ColMatiereBidon";
        ColonneListeGroupes = "ColGroupeBidon";
        ColonneListeEleves1 = "ColEleveBidon";
        ColonneListeEleves2 = "ColEleveBidon";
        ColonneAffichageEleve = "ColAffichageBidonEleve";
        ProceduresInfosUtilisateur = {&LireInfosUtilisateur, &EcrireInfosUtilisateur, &InitialiserNouvelleBase};
        InitialiserAccesBase();
      },
      [] { ProceduresInfosUtilisateur = {}; });
}
