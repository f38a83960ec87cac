/*
 * Describes the tables of generic appraisals and their families, builds their creation requests
 * and fills them from appraisal files of several versions. VersionFichierAppreciations must be set
 * before a section is read, since it fixes the record size and so the layout. Each record read is
 * rebuilt as a current image, decoded into the table's own buffer and passed to the creation
 * function. When files are merged, families must be read before appraisals: the family reader
 * records which base ident replaces each file ident, and the appraisal links are translated
 * through that.
 */
#include "tables/references/AppreciationsGeneriques.h"

#include <array>
#include <cstring>

#include "store/Xi.h"
#include "tables/Correspondances.h"
#include "tables/personnes/NumerosTables.h"

namespace AppreciationsGeneriques_detail {
// Record and image order the fields differently: the teacher stands before the name in the record
// (12, then 16) but after it in the image (60, after 6). Text fields take one length byte more
// than their capacity, which is why the index compares 51 bytes for a 50-character name.
TypeDescriptionTable DescriptionFamille()
{
  using namespace DispositionFamilleGenerique;
  // Index 2: the merge search (flag, kind, name, teacher), exact.
  return {"TableFamilleGenerique", NumeroTable::FamilleGenerique, 0x67, Taille, 64,
          {{GenreChampImage::Copie, Drapeau, 4, 1},
           {GenreChampImage::Copie, Genre, 5, 1},
           {GenreChampImage::Texte, Nom, 6, 50},
           {GenreChampImage::Lien, Professeur, 60, 4, NumeroTable::Professeur}},
          {{false,
            {{Drapeau, 1, &ComparaisonCaracteres},
             {Genre, 1, &ComparaisonCaracteres},
             {Nom, 51, &ComparaisonString},
             {Professeur, 4, &ComparaisonCardinaux}}}}};
}

TypeDescriptionTable DescriptionAppreciation()
{
  using namespace DispositionAppreciationGenerique;
  // The text takes 256 bytes with its length byte, from 12 to 267 in the image, so the teacher
  // link follows directly at 268. There is no extra index, as appraisals are not searched for
  // duplicates.
  return {"TableAppreciationGenerique", NumeroTable::AppreciationGenerique, 0x68, Taille, 272,
          {{GenreChampImage::Copie, Genre, 4, 1},
           {GenreChampImage::Lien, Famille, 8, 4, NumeroTable::FamilleGenerique},
           {GenreChampImage::Texte, Texte, 12, 255},
           {GenreChampImage::Lien, Professeur, 268, 4, NumeroTable::Professeur}},
          {}};
}

// Ident of record aNumero of table aTable (0 when none); the table's position is kept.
uint32_t IdentDe(int16_t aTable, uint32_t aNumero)
{
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || aNumero == 0) return 0;
  // AllerA moves the current record, which a caller may be relying on. The saved position is
  // restored whether or not the record is found.
  u->EmpilerPosition();
  const uint32_t lIdent = u->AllerA(aNumero) ? u->Ident() : 0;
  u->DepilerPosition();
  return lIdent;
}

// Writes a length byte and then the characters, so the field needs aCapacite + 1 bytes. Longer
// text is cut: 60 characters into a capacity of 50 store 50. Bytes after the text are left alone,
// and the callers here pass zeroed buffers.
void EcrireTexte(uint8_t* aChamp, const std::string& aTexte, uint8_t aCapacite)
{
  const uint8_t n = static_cast<uint8_t>(std::min<size_t>(aTexte.size(), aCapacite));
  aChamp[0] = n;
  std::memcpy(aChamp + 1, aTexte.data(), n);
}

// Link idents of an image translated while a file is integrated.
void Traduire(uint8_t* aImage, uint16_t aOffset, int16_t aTable)
{
  // Outside an integration the idents are left as they stand.
  if (!IntegrationEnCours) return;
  uint32_t lIdent = LireChamp32(aImage + aOffset);
  // A file ident without a correspondence must not be kept, since the same number could belong to
  // an unrelated record of this base.
  if (lIdent != 0 && !TraduireIdentifiant(aTable, lIdent)) lIdent = 0;
  EcrireChamp32(aImage + aOffset, lIdent);
}

bool Lire(TStream& aFlux, uint8_t* aTampon, uint32_t aTaille)
{
  return aFlux.Read(aTampon, static_cast<int32_t>(aTaille)) == static_cast<int32_t>(aTaille);
}
}  // namespace AppreciationsGeneriques_detail

TUniteFamilleGenerique::TUniteFamilleGenerique() : TUniteTable(AppreciationsGeneriques_detail::DescriptionFamille()) {}
TUniteAppreciationGenerique::TUniteAppreciationGenerique()
    : TUniteTable(AppreciationsGeneriques_detail::DescriptionAppreciation())
{
}

TUniteFamilleGenerique UniteFamilleGenerique;
TUniteAppreciationGenerique UniteAppreciationGenerique;
TypeVersion VersionFichierAppreciations;

std::vector<uint8_t> TUniteFamilleGenerique::RequeteCreation(const uint8_t* aEnregistrement)
{
  using namespace DispositionFamilleGenerique;
  using namespace AppreciationsGeneriques_detail;
  // Kind at 0, name from 1 to 51, teacher at 52. The length byte is capped at 50 so that the copy
  // cannot run past the name field.
  std::vector<uint8_t> r(56, 0);
  r[0] = aEnregistrement[Genre];
  EcrireTexte(r.data() + 1, std::string(reinterpret_cast<const char*>(aEnregistrement + Nom + 1),
                                        std::min<uint8_t>(aEnregistrement[Nom], 50)),
              50);
  EcrireChamp32(r.data() + 52, IdentDe(NumeroTable::Professeur, LireChamp32(aEnregistrement + Professeur)));
  return r;
}

std::vector<uint8_t> TUniteAppreciationGenerique::RequeteCreation(const uint8_t* aEnregistrement)
{
  using namespace DispositionAppreciationGenerique;
  using namespace AppreciationsGeneriques_detail;
  std::vector<uint8_t> r(268, 0);
  // Record numbers are turned into idents before they are sent. The family goes at 4, the text
  // from 8 to 263 and the teacher at 264.
  EcrireChamp32(r.data() + 4, IdentDe(NumeroTable::FamilleGenerique, LireChamp32(aEnregistrement + Famille)));
  // A one-byte length cannot exceed 255, so the copy fits both 256-byte fields without a check.
  const uint8_t n = aEnregistrement[DispositionAppreciationGenerique::Texte];
  r[8] = n;
  std::memcpy(r.data() + 9, aEnregistrement + DispositionAppreciationGenerique::Texte + 1, n);
  EcrireChamp32(r.data() + 264, IdentDe(NumeroTable::Professeur, LireChamp32(aEnregistrement + Professeur)));
  return r;
}

bool TrouverFamilleGenerique(uint32_t aIdent) { return UniteFamilleGenerique.Trouver(aIdent); }
bool TrouverAppreciationGenerique(uint32_t aIdent) { return UniteAppreciationGenerique.Trouver(aIdent); }

bool CreerFamilleGenerique(uint8_t aGenre, const std::string& aNom, uint32_t aProfesseur)
{
  using namespace DispositionFamilleGenerique;
  // Starts from zeros, so the flag is 0, the same value the merge search in
  // LireTableFamilleGenerique puts in its key.
  std::array<uint8_t, Taille> e{};
  e[Genre] = aGenre;
  AppreciationsGeneriques_detail::EcrireTexte(e.data() + Nom, aNom, 50);
  EcrireChamp32(e.data() + Professeur, aProfesseur);
  return UniteFamilleGenerique.Creer(CM_CREER_FAMILLE_GENERIQUE, e.data());
}

bool CreerAppreciationGenerique(uint32_t aFamille, const std::string& aTexte, uint32_t aProfesseur)
{
  using namespace DispositionAppreciationGenerique;
  std::array<uint8_t, Taille> e{};
  EcrireChamp32(e.data() + Famille, aFamille);
  AppreciationsGeneriques_detail::EcrireTexte(e.data() + Texte, aTexte, 255);
  EcrireChamp32(e.data() + Professeur, aProfesseur);
  return UniteAppreciationGenerique.Creer(CM_CREER_APPRECIATION_GENERIQUE, e.data());
}

bool DepuisEnregistrementFichierFamilleGenerique(const uint8_t* aImage)
{
  uint8_t* e = UniteFamilleGenerique.Enregistrement();
  if (!e) return false;
  // Works on a copy because the translation writes into the image. A full 64 bytes are read from
  // aImage, so older, shorter layouts must be expanded first.
  std::array<uint8_t, 64> lImage;
  std::memcpy(lImage.data(), aImage, lImage.size());
  AppreciationsGeneriques_detail::Traduire(lImage.data(), 60, NumeroTable::Professeur);
  UniteFamilleGenerique.DepuisEnregistrementFichier(lImage.data(), e);
  return true;
}

bool DepuisEnregistrementFichierAppreciationGenerique(const uint8_t* aImage)
{
  uint8_t* e = UniteAppreciationGenerique.Enregistrement();
  if (!e) return false;
  std::array<uint8_t, 272> lImage;
  std::memcpy(lImage.data(), aImage, lImage.size());
  // Both links are translated before decoding, because decoding looks their idents up in this
  // base.
  AppreciationsGeneriques_detail::Traduire(lImage.data(), 8, NumeroTable::FamilleGenerique);
  AppreciationsGeneriques_detail::Traduire(lImage.data(), 268, NumeroTable::Professeur);
  UniteAppreciationGenerique.DepuisEnregistrementFichier(lImage.data(), e);
  return true;
}

bool FichierAppreciationsPlusAncienQue(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
  const TypeVersion& v = VersionFichierAppreciations;
  return std::array<uint32_t, 4>{v.Majeure, v.Mineure, v.Release, v.Build} < std::array<uint32_t, 4>{a, b, c, d};
}

uint32_t TailleEnregistrementFamilleFichier()
{
  if (FichierAppreciationsPlusAncienQue(1, 1, 0, 3)) return 52;
  if (FichierAppreciationsPlusAncienQue(5, 0, 0, 0)) return 53;
  if (FichierAppreciationsPlusAncienQue(6, 0, 0, 0)) return 60;
  return 64;
}

uint32_t TailleEnregistrementAppreciationFichier()
{
  // The 260 bytes are family and text. 264 adds a factor byte at 260, 268 has its own ident and a
  // teacher ident, and 272 is the current image.
  if (FichierAppreciationsPlusAncienQue(1, 1, 0, 3)) return 260;
  if (FichierAppreciationsPlusAncienQue(5, 0, 0, 0)) return 264;
  if (FichierAppreciationsPlusAncienQue(6, 0, 0, 0)) return 268;
  return 272;
}

void LireTableFamilleGenerique(TStream& aFlux, uint32_t aNombre, uint32_t aProfesseur, bool aFusion)
{
  using namespace DispositionFamilleGenerique;
  using namespace AppreciationsGeneriques_detail;
  // This one buffer serves as search key, decoding target and source for the creation, so its
  // content changes at each step below.
  uint8_t* e = UniteFamilleGenerique.Enregistrement();
  if (!e) return;
  const uint32_t lTaille = TailleEnregistrementFamilleFichier();
  for (uint32_t n = 1; n <= aNombre; ++n) {
    // Zeroed for each record, so that fields an older layout lacks, such as the flag, are 0.
    std::array<uint8_t, 64> lLu{}, lImage{};
    if (!Lire(aFlux, lLu.data(), lTaille)) return;
    switch (lTaille) {
      case 52:
      case 53: {
        // These layouts carry no ident, so the record's rank, from 1, takes its place and is what
        // the correspondence is recorded under.
        EcrireChamp32(lImage.data(), n);
        lImage[5] = lLu[0];
        std::memcpy(lImage.data() + 6, lLu.data() + 1, 51);
        // Without the byte the factor is 1 and the family goes to the connection's ident; a factor
        // of 0 gives link 0, a shared family.
        const uint32_t lFacteur = lTaille == 52 ? 1u : lLu[52];
        EcrireChamp32(lImage.data() + 60, static_cast<uint32_t>(IdentEtenduConnexion) * lFacteur);
        break;
      }
      case 60:
        std::memcpy(lImage.data(), lLu.data(), 4);
        lImage[5] = lLu[4];
        std::memcpy(lImage.data() + 6, lLu.data() + 5, 51);
        std::memcpy(lImage.data() + 60, lLu.data() + 56, 4);
        break;
      default:
        lImage = lLu;
        break;
    }
    const uint32_t lIdentLu = LireChamp32(lImage.data());
    uint32_t lIdentBase = 0;
    if (aFusion) {
      // Shared first, then the given teacher's.
      for (uint32_t lProf : {0u, aProfesseur}) {
        // The key is rebuilt on each pass, since the buffer may hold an earlier record or the
        // previous search.
        std::memset(e, 0, Taille);
        e[Genre] = lImage[5];
        e[Nom] = std::min<uint8_t>(lImage[6], 50);
        std::memcpy(e + Nom + 1, lImage.data() + 7, e[Nom]);
        EcrireChamp32(e + Professeur, lProf);
        XiChercher(e, 2);
        if (StatutXi == XI_TROUVE) {
          lIdentBase = UniteFamilleGenerique.Ident();
          break;
        }
        // With no teacher given, the second pass would repeat the same search.
        if (aProfesseur == 0) break;
      }
    }
    if (lIdentBase == 0) {
      // The search has overwritten the buffer, so the image is decoded into it again before
      // creating.
      DepuisEnregistrementFichierFamilleGenerique(lImage.data());
      // Must follow the decoding, which sets the teacher from the file. In a merge the family goes
      // to the given teacher, or is shared when that is 0.
      if (aFusion) EcrireChamp32(e + Professeur, aProfesseur);
      const std::string lNom(reinterpret_cast<const char*>(e + Nom + 1), std::min<uint8_t>(e[Nom], 50));
      if (CreerFamilleGenerique(e[Genre], lNom, LireChamp32(e + Professeur)))
        lIdentBase = UniteFamilleGenerique.Ident();
    }
    // Recorded for a family found as well as for one created: if file family 12 matches base
    // family 340, appraisals linked to 12 will go to 340. After a failed creation nothing is
    // recorded.
    if (aFusion && lIdentBase != 0) AjouterCorrespondance(NumeroTable::FamilleGenerique, lIdentLu, lIdentBase);
  }
}

void LireTableAppreciationGenerique(TStream& aFlux, uint32_t aNombre, uint32_t aProfesseur, bool aForcerProfesseur)
{
  using namespace DispositionAppreciationGenerique;
  using namespace AppreciationsGeneriques_detail;
  uint8_t* e = UniteAppreciationGenerique.Enregistrement();
  if (!e) return;
  const uint32_t lTaille = TailleEnregistrementAppreciationFichier();
  // Images carry idents while aProfesseur is a record number, so it is converted once for the old
  // layouts.
  const uint32_t lIdentProfesseur = IdentDe(NumeroTable::Professeur, aProfesseur);
  for (uint32_t n = 1; n <= aNombre; ++n) {
    std::array<uint8_t, 272> lLu{}, lImage{};
    if (!Lire(aFlux, lLu.data(), lTaille)) return;
    switch (lTaille) {
      case 260:
      case 264: {
        EcrireChamp32(lImage.data(), n);
        std::memcpy(lImage.data() + 8, lLu.data(), 4);
        std::memcpy(lImage.data() + 12, lLu.data() + 4, 256);
        // As for families, a factor of 0 leaves the appraisal shared and 1 gives it to the teacher
        // passed in.
        const uint32_t lFacteur = lTaille == 260 ? 1u : lLu[260];
        EcrireChamp32(lImage.data() + 268, lIdentProfesseur * lFacteur);
        break;
      }
      case 268:
        std::memcpy(lImage.data(), lLu.data(), 4);
        std::memcpy(lImage.data() + 8, lLu.data() + 4, 4);
        std::memcpy(lImage.data() + 12, lLu.data() + 8, 256);
        std::memcpy(lImage.data() + 268, lLu.data() + 264, 4);
        break;
      default:
        lImage = lLu;
        break;
    }
    DepuisEnregistrementFichierAppreciationGenerique(lImage.data());
    // Written after decoding so that it replaces the file's teacher. The record field takes the
    // record number itself, not the ident.
    if (aForcerProfesseur) EcrireChamp32(e + Professeur, aProfesseur);
    const std::string lTexte(reinterpret_cast<const char*>(e + Texte + 1), e[Texte]);
    // The family link is by now a record number of this base, or 0 when its ident led to none. No
    // search is made for an equal text, so reading a file twice asks for its appraisals twice.
    CreerAppreciationGenerique(LireChamp32(e + Famille), lTexte, LireChamp32(e + Professeur));
  }
}
