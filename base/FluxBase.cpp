/*
 * Builds a fixed-order registry of table descriptors and serialises the loaded base through it,
 * one block per descriptor after a header block. The registry is computed on first use and then
 * shared, so a table's position is the same for lookups and for writing. Each descriptor finds its
 * unit by name at the moment of use, so units must be registered before the stream is written.
 * Writing also changes the base: records are stored back while their images are collected. The
 * backup and archive records are globals, serialised separately as they stand at the time of the
 * call.
 */
#include "base/FluxBase.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/FichierBase.h"
#include "base/RegistreTables.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "ui/KoStream.h"

TypeParametresSauvegarde ParametresSauvegarde;
TypeParametresArchivage ParametresArchivage;
uint8_t OptionDrapeauInfosUtilisateur = 1;
std::function<void(int32_t, int32_t, int32_t)> SurProgressionFluxBase;

namespace FluxBase_detail {

// Positions that the tables' change notices fix; the other tables follow in
// table-number order, then the one table the base file does not keep.
struct TypePositionFixe {
  // Must be distinct and below NombreDescripteursTables, since it indexes the registry directly.
  int32_t Position;
  const char* Nom;
};
constexpr TypePositionFixe PositionsFixes[] = {
    {7, "TableInfosProfesseur"},
    {10, "TableGroupe"},
    {14, "TableSousMatiere"},
    {15, "TableRelationNiveauMetaMatiere"},
    {17, "TableRelationProfMetaMatiere"},
    {37, "TableRelationClasseEleve"},
    {38, "TableService"},
    {39, "TableRelationPeriodeService"},
    {40, "TableRelationEleveService"},
    {41, "TableDevoir"},
    {42, "TableRelationDevoirService"},
    {43, "TableRelationGroupeClasse"},
    {44, "TableRelationGroupeEleve"},
    {45, "TableNoteDEleve"},
    {46, "TableAppreciation"},
    {47, "TableAppreciationAnnuelle"},
    {53, "TableLettreType"},
    {55, "TableSMSType"},
    {56, "TableSMS"},
    {57, "TableMotifAbsence"},
    {58, "TableAbsence"},
    {60, "TableMotifRetard"},
    {62, "TableRetard"},
    {63, "TableCours"},
    {92, "TableSuivis"},
    {94, "TableFamilleGenerique"},
    {95, "TableAppreciationGenerique"},
    {112, "TableDossier"},
    {113, "TableCommunication"},
    {116, "TablePunition"},
    {118, "TableSanction"},
    {119, "TableElementDossier"},
    {129, "TableCahierDeTexte"},
    {131, "TableTravailAFaire"},
    {132, "TableDocumentJoint"},
    {133, "TableRelationDocumentJointTAF"},
    {137, "TableRelationCoursSubstitut"},
    {138, "TableAnnulationCours"},
};
constexpr const char* TableHorsFichier = "TableInternetRelationRepasAliment";
constexpr uint32_t TailleImageHorsFichier = 4;

int32_t NumeroDeNom(const char* aNom) {
  for (int32_t n = 0; n < NombreNumerosTables; ++n)
    if (std::strcmp(NomsTablesBase[n], aNom) == 0) return n;
  return -1;
}

// Fixed positions are claimed first, then the remaining named tables take the lowest free ones in
// ascending number. With 7 and 10 taken, the first seven go to 0 to 6, the next two to 8 and 9,
// the tenth to 11. Every name in PositionsFixes must exist in NomsTablesBase, because its number
// indexes lPlace.
std::array<TypeDescripteurTable, NombreDescripteursTables> Construire() {
  std::array<TypeDescripteurTable, NombreDescripteursTables> r{};
  std::array<bool, NombreDescripteursTables> lPrise{};
  std::array<bool, NombreNumerosTables> lPlace{};
  for (const TypePositionFixe& f : PositionsFixes) {
    r[static_cast<size_t>(f.Position)] = {f.Nom, NumeroDeNom(f.Nom)};
    lPrise[static_cast<size_t>(f.Position)] = true;
    lPlace[static_cast<size_t>(NumeroDeNom(f.Nom))] = true;
  }
  // Kept between calls: positions are only ever claimed, so the search never has to go back.
  size_t k = 0;
  auto lLibre = [&] {
    while (k < lPrise.size() && lPrise[k]) ++k;
    return k;
  };
  for (int32_t n = 0; n < NombreNumerosTables; ++n) {
    if (lPlace[static_cast<size_t>(n)] || NomsTablesBase[n][0] == '\0') continue;
    const size_t p = lLibre();
    r[p] = {NomsTablesBase[n], n};
    lPrise[p] = true;
  }
  // Takes the last free position, so the named tables must leave exactly one.
  r[lLibre()] = {TableHorsFichier, -1};
  return r;
}

// A temporary buffer: the block is built in memory and written once.
void EcrireBloc(TStream& aFlux, const std::vector<uint8_t>& aOctets) {
  TKoStream::EcrireBloc(&aFlux, aOctets.data(), static_cast<int32_t>(aOctets.size()));
}

// Trims spaces only, at both ends, then writes a 4-byte little-endian length and the characters. "
// /sauvegardes  " keeps indices 2 to 13, so the length is 12; a text of spaces alone gives length
// 0.
void EcrireTexte(std::vector<uint8_t>& o, const std::string& aTexte) {
  const size_t lDebut = aTexte.find_first_not_of(' ');
  const std::string t =
      lDebut == std::string::npos ? std::string() : aTexte.substr(lDebut, aTexte.find_last_not_of(' ') - lDebut + 1);
  const uint32_t n = static_cast<uint32_t>(t.size());
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(n >> (8 * i)));
  o.insert(o.end(), t.begin(), t.end());
}
void EcrireLong(std::vector<uint8_t>& o, int32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Copies the bytes in the machine's own order, unlike the integers, which are shifted out low byte
// first.
void EcrireDouble(std::vector<uint8_t>& o, double d) {
  uint8_t b[8];
  std::memcpy(b, &d, 8);
  o.insert(o.end(), b, b + 8);
}

}  // namespace FluxBase_detail

TUniteTable* TypeDescripteurTable::Unite() const {
  for (TUniteTable* u : UnitesTables())
    if (std::strcmp(u->Description().Nom, Nom) == 0) return u;
  return nullptr;
}

// The registered unit's size wins; without a unit the base file's section gives it, and the
// constant serves a table found in neither.
uint32_t TypeDescripteurTable::TailleImage() const {
  if (const TUniteTable* u = Unite()) return u->Description().TailleImage;
  for (const TypeSectionBase& s : SectionsBase)
    if (s.NumeroTable == NumeroTable) return s.TailleImage;
  return FluxBase_detail::TailleImageHorsFichier;
}

const std::array<TypeDescripteurTable, NombreDescripteursTables>& DescripteursTables() {
  static const auto r = FluxBase_detail::Construire();
  return r;
}

int32_t PositionDescripteur(const std::string& aNom) {
  const auto& d = DescripteursTables();
  for (size_t k = 0; k < d.size(); ++k)
    if (aNom == d[k].Nom) return static_cast<int32_t>(k);
  return -1;
}

void InitialiserParametresSauvegarde() {
  ParametresSauvegarde = {};
  ParametresArchivage = {};
}

// Fields go out one by one, so no struct padding reaches the stream. With an empty text the
// archive part takes 1 + 8 + 4 + 4 + 8 + 3 = 28 bytes. No size prefix is added here.
void EcrireParametresSauvegarde(TStream& aFlux) {
  using namespace FluxBase_detail;
  std::vector<uint8_t> o;
  const TypeParametresSauvegarde& s = ParametresSauvegarde;
  o.push_back(s.Actif);
  EcrireLong(o, s.Valeur);
  EcrireTexte(o, s.Texte);
  EcrireDouble(o, s.Moment);
  const TypeParametresArchivage& a = ParametresArchivage;
  o.push_back(a.Actif);
  EcrireDouble(o, a.Debut);
  EcrireLong(o, a.Valeur);
  EcrireTexte(o, a.Texte);
  EcrireDouble(o, a.Fin);
  o.insert(o.end(), a.Options, a.Options + 3);
  aFlux.WriteBuffer(o.data(), static_cast<int32_t>(o.size()));
}

void EcrireFluxBase(TStream& aFlux) {
  using namespace FluxBase_detail;
  {
    // Buffered in memory because the block's size has to be known before its content is written.
    TMemoryStream lEntete;
    EcrireEnteteFluxBase(lEntete);
    TKoStream::EcrireBloc(&aFlux, lEntete.Memory(), static_cast<int32_t>(lEntete.Size()));
  }
  const auto& lDescripteurs = DescripteursTables();
  for (int32_t k = 0; k < NombreDescripteursTables; ++k) {
    const TypeDescripteurTable& d = lDescripteurs[static_cast<size_t>(k)];
    if (SurProgressionFluxBase) SurProgressionFluxBase(0, NombreDescripteursTables - 1, k);
    const uint32_t lTaille = d.TailleImage();
    // The sentinel fills slot 0, so record n starts at n times the image size: with 40-byte
    // images, the first is at 40. A table without a unit or handle sends this alone.
    std::vector<uint8_t> lBloc(lTaille, 0xFF);
    TUniteTable* u = d.Unite();
    if (void* h = u ? u->Handle() : nullptr) {
      std::vector<uint8_t> lImage(lTaille);
      // The walk moves the table's current record, so the caller's position is saved here and
      // restored afterwards.
      XiSauverPosition(h);
      int32_t n = 1;
      for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1), ++n) {
        // Cleared for each record, so bytes the unit leaves unset do not carry over from the
        // previous image.
        std::fill(lImage.begin(), lImage.end(), 0);
        u->VersEnregistrementFichier(u->Enregistrement(), lImage.data(), n * static_cast<int32_t>(lTaille), 1);
        // Stores the record with its new tag; this must happen before XiSuivant replaces the
        // current record.
        XiModifier(h);
        lBloc.insert(lBloc.end(), lImage.begin(), lImage.end());
      }
      XiRestaurerPosition(h);
    }
    EcrireBloc(aFlux, lBloc);
  }
}
