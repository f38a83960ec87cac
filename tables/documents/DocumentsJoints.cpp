/*
 * Keeps the attached documents, the relations that tie them to homework and lesson-log entries,
 * and the files behind them. A server order enters through ExecuterOrdreDocumentJoint, which
 * checks the parameter and hands the piece to RecevoirMorceauDocumentJoint; that gathers the bytes
 * in one static buffer and writes the file once the last piece is in. Receiving and deleting both
 * get the path from FichierDocumentJoint, which derives it from the record's names and its
 * teacher. Deleting a document removes its relations first, then its file. The two global folder
 * strings are rewritten by each path computation, so they describe the last teacher asked for.
 */
#include "tables/documents/DocumentsJoints.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/KODirectory.h"
#include "core/RepertoireApplication.h"
#include "link/OrdresServeur.h"
#include "platform/Unites.h"
#include "platform/DateTime.h"
#include "store/Xi.h"
#include "tables/documents/CahierDeTexte.h"
#include "tables/ParametresBase.h"
#include "tables/personnes/NumerosTables.h"

namespace DocumentsJoints_detail {
// Each field pairs an offset in the memory record with one in the table image, and the two differ:
// NomStocke is at 9 in memory and at 5 in the image. A text takes a length byte plus its capacity,
// so 5 + 256 gives 261 for the next field. Etat and OctetsRecus have no entry, as they track the
// local transfer and are not part of the image.
TypeDescriptionTable DescriptionDocument()
{
  using namespace DispositionDocumentJoint;
  TypeDescriptionTable d{"TableDocumentJoint", NumeroTable::DocumentJoint, 0x94, TailleEnregistrement, 584,
                         {{GenreChampImage::Copie, Genre, 4, 1},
                          {GenreChampImage::Texte, NomStocke, 5, 255},
                          {GenreChampImage::Texte, NomSource, 261, 255},
                          {GenreChampImage::Lien, Professeur, 520, 4, NumeroTable::Professeur},
                          {GenreChampImage::Copie, DateModification, 528, 8},
                          {GenreChampImage::Copie, Taille, 536, 8},
                          {GenreChampImage::Texte, Libelle, 544, 32}},
                         {}};
  d.PositionsSurPileXi = true;
  return d;
}

// The order of the four keys matters, because callers address them by number, starting at 2:
// homework then document is 2, document first is 3, entry alone is 4, document then entry is 5.
// Inserting or moving a key means changing the numbers passed to PourChaqueDe and ExisteRelation.
TypeDescriptionTable DescriptionRelation()
{
  using namespace DispositionRelationDocumentJointTAF;
  TypeDescriptionTable d{"TableRelationDocumentJointTAF", NumeroTable::RelationDocumentJointTAF, 0x95, Taille, 16,
                         {{GenreChampImage::Lien, Document, 4, 4, NumeroTable::DocumentJoint},
                          {GenreChampImage::Lien, TravailAFaire, 8, 4, NumeroTable::TravailAFaire},
                          {GenreChampImage::Lien, CahierDeTexte, 12, 4, NumeroTable::CahierDeTexte}},
                         {{false, {{TravailAFaire, 4, &ComparaisonCardinaux}, {Document, 4, &ComparaisonCardinaux}}},
                          {false,
                           {{Document, 4, &ComparaisonCardinaux},
                            {TravailAFaire, 4, &ComparaisonCardinaux},
                            {CahierDeTexte, 4, &ComparaisonCardinaux}}},
                          {false, {{CahierDeTexte, 4, &ComparaisonCardinaux}}},
                          {false, {{Document, 4, &ComparaisonCardinaux}, {CahierDeTexte, 4, &ComparaisonCardinaux}}}}};
  d.PositionsSurPileXi = true;
  return d;
}

// The document being received: one buffer, for one document at a time.
struct TReception {
  uint32_t Ident = 0;
  std::vector<uint8_t> Octets;
  // Bytes received so far, which is also the only position the next piece may start at.
  int64_t Recus = 0;
};
TReception& Reception()
{
  static TReception r;
  return r;
}

// The field is a length byte followed by the characters. The length is capped at the capacity, so
// a larger value cannot read into the next field.
std::string TexteCourt(const uint8_t* aChamp, uint8_t aCapacite)
{
  const uint8_t n = std::min(aChamp[0], aCapacite);
  return std::string(reinterpret_cast<const char*>(aChamp + 1), n);
}

// A plain file name: no separator, drive, parent step or control character.
bool NomStockeValide(const std::string& aNom)
{
  // Two dots in a row are refused anywhere, so a name like "a..b" fails as well.
  if (aNom.empty() || aNom == "." || aNom.find("..") != std::string::npos) return false;
  for (unsigned char c : aNom)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// Extension of the source name (from its last dot, dot included), when short and alphanumeric.
bool ExtensionSource(const std::string& aSource, std::string& aExtension)
{
  aExtension.clear();
  const size_t lPoint = aSource.rfind('.');
  // A name without a dot is valid and gives an empty extension; false is kept for extensions that
  // are refused.
  if (lPoint == std::string::npos) return true;
  aExtension = aSource.substr(lPoint);
  // 17 characters are the dot and at most 16 after it. The loop below starts at 1 to skip the dot.
  if (aExtension.size() > 17) return false;
  for (size_t i = 1; i < aExtension.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(aExtension[i]))) return false;
  return true;
}

bool DaterFichier(const std::string& aFichier, TDateTime aDate)
{
  // The record's date is local time.
  const time_t lNaif = static_cast<time_t>(DateTimeToUnix(aDate));
  // DateTimeToUnix reads the date as if it were UTC. gmtime_r turns that back into the same
  // calendar fields, and mktime then reads them as local time: 10:00 in the record becomes 08:00
  // UTC on a machine two hours ahead.
  std::tm lChamps{};
  if (!gmtime_r(&lNaif, &lChamps)) return false;
  // Lets mktime work out whether summer time applied on that date; the 0 left by the
  // initialisation would claim that it did not.
  lChamps.tm_isdst = -1;
  const time_t lLocal = mktime(&lChamps);
  if (lLocal == static_cast<time_t>(-1)) return false;
  struct timespec lTemps[2];
  lTemps[0].tv_sec = lTemps[1].tv_sec = lLocal;
  lTemps[0].tv_nsec = lTemps[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, aFichier.c_str(), lTemps, 0) == 0;
}

bool EcrireFichier(const std::string& aFichier, const std::vector<uint8_t>& aOctets)
{
  std::FILE* f = std::fopen(aFichier.c_str(), "wb");
  if (!f) return false;
  // An empty document skips fwrite, since data() may be null then; 0 written equals size 0, so it
  // still counts as a success.
  const size_t lEcrits = aOctets.empty() ? 0 : std::fwrite(aOctets.data(), 1, aOctets.size(), f);
  // Buffered bytes may reach the disk only when the file is closed, so a failed close counts as a
  // failed write.
  const bool lFerme = std::fclose(f) == 0;
  return lFerme && lEcrits == aOctets.size();
}

// Returns false whatever the delete answers, so the walk goes on to the next relation.
bool SupprimerRelationCourante(void*) { return SupprimerRelationDocumentJointTAF(), false; }

struct TParcoursDocuments {
  TypeRappelTable Rappel;
  void* Donnees;
};
// A relation of the walk: its document loaded, then the caller's callback.
bool AvecDocument(void* aDonnees)
{
  auto* p = static_cast<TParcoursDocuments*>(aDonnees);
  UniteDocumentJoint.AllerA(UniteRelationDocumentJointTAF.Valeur32(DispositionRelationDocumentJointTAF::Document));
  return p->Rappel(p->Donnees);
}

// Shared walk for homework and entries: aIndex must be a key that starts with the field at
// aOffset. Key 0 means no record and ends at once, otherwise it would match relations whose link
// is unset. AvecDocument moves the document table at each step, hence the saved position around
// the walk.
bool ParcourirDocuments(uint32_t aIndex, uint16_t aOffset, uint32_t aCle, TypeRappelTable aRappel, void* aDonnees)
{
  if (!UniteRelationDocumentJointTAF.Existe() || aCle == 0) return false;
  TParcoursDocuments p{aRappel, aDonnees};
  UniteDocumentJoint.EmpilerPosition();
  const bool r = UniteRelationDocumentJointTAF.PourChaqueDe(aIndex, aOffset, aCle, &AvecDocument, &p);
  UniteDocumentJoint.DepilerPosition();
  return r;
}

// Looks a pair up by building the key in the table's own record buffer, so aIndex must be a key
// made of the document and the field at aOffsetAutre. Saving and restoring the position gives the
// caller its current relation back after the buffer has been overwritten.
bool ExisteRelation(uint32_t aIndex, uint16_t aOffsetAutre, uint32_t aDocument, uint32_t aAutre)
{
  using namespace DispositionRelationDocumentJointTAF;
  uint8_t* e = UniteRelationDocumentJointTAF.Enregistrement();
  if (!e) return false;
  UniteRelationDocumentJointTAF.EmpilerPosition();
  std::memset(e, 0, Taille);
  std::memcpy(e + Document, &aDocument, 4);
  std::memcpy(e + aOffsetAutre, &aAutre, 4);
  XiChercher(e, aIndex);
  const bool r = StatutXi == XI_TROUVE;
  UniteRelationDocumentJointTAF.DepilerPosition();
  return r;
}
}  // namespace DocumentsJoints_detail

TUniteDocumentJoint::TUniteDocumentJoint() : TUniteTable(DocumentsJoints_detail::DescriptionDocument()) {}

TUniteDocumentJoint UniteDocumentJoint;
TUniteTable UniteRelationDocumentJointTAF(DocumentsJoints_detail::DescriptionRelation());

std::string DossierRelatifDocuments, DossierAbsoluDocuments;

void TUniteDocumentJoint::EcrireTable(TStream& aFlux, const TypeLongSet* aListe)
{
  if (aListe)
    TUniteTable::EcrireTable(aFlux, aListe);
  else
    EcrireTableEnOrdreEnregistrement(aFlux);
}

void TUniteDocumentJoint::CascadeSuppression()
{
  using namespace DispositionDocumentJoint;
  const uint8_t* e = Enregistrement();
  // Copied before the relations are deleted, so the kind and the names used for the path are those
  // of this document whatever the walk does to the record buffer.
  const std::vector<uint8_t> lDocument(e, e + TailleEnregistrement);
  UniteRelationDocumentJointTAF.PourChaqueDe(3, DispositionRelationDocumentJointTAF::Document, XiNumeroCourant(Handle()),
                                            &DocumentsJoints_detail::SupprimerRelationCourante, nullptr);
  // Only kind 1 has a file of its own.
  if (lDocument[Genre] == 1) SupprimerFichierDocumentJoint(lDocument.data());
}

bool TrouverDocumentJoint(uint32_t aIdent) { return UniteDocumentJoint.Trouver(aIdent); }

// Turns the teacher's record number into the ident used in the folder name: base number 20000 and
// ident 77 give "DocJoint/20000/77/". If the teacher table or the record is missing, the ident
// stays 0 and the folder ends in "/0/". The teacher table's position is restored, so callers keep
// their current teacher.
void DossiersDocumentsProfesseur(uint32_t aProfesseur)
{
  uint32_t lIdent = 0;
  if (TUniteTable* p = UniteDeNumero(NumeroTable::Professeur)) {
    p->EmpilerPosition();
    if (p->AllerA(aProfesseur)) lIdent = p->Ident();
    p->DepilerPosition();
  }
  DossierRelatifDocuments =
      "DocJoint/" + std::to_string(NumerosBase[SlotBaseCourant()]) + "/" + std::to_string(lIdent) + "/";
  DossierAbsoluDocuments = RepertoireApplication() + DossierRelatifDocuments;
}

bool CreerDossierDocumentsProfesseur(uint32_t aProfesseur)
{
  DossiersDocumentsProfesseur(aProfesseur);
  std::error_code lErreur;
  if (std::filesystem::is_directory(DossierAbsoluDocuments, lErreur)) return true;
  TDirectory::ForceDirectories(DossierAbsoluDocuments);
  // The answer comes from the disk and not from the call above, so true means the folder is really
  // there.
  return std::filesystem::is_directory(DossierAbsoluDocuments, lErreur);
}

// Builds the path from the stored name, the extension of the source name and the teacher's folder:
// "doc_30" with "C:\cours\plan.pdf" gives "doc_30.pdf". The names are checked before the folders
// are computed, so a refused name leaves the global folder strings as they were.
bool FichierDocumentJoint(const uint8_t* aDocument, bool aAbsolu, std::string& aFichier)
{
  using namespace DispositionDocumentJoint;
  using namespace DocumentsJoints_detail;
  aFichier.clear();
  const std::string lNom = TexteCourt(aDocument + NomStocke, 255);
  std::string lExtension;
  if (!NomStockeValide(lNom) || !ExtensionSource(TexteCourt(aDocument + NomSource, 255), lExtension)) return false;
  DossiersDocumentsProfesseur(LireChamp32(aDocument + Professeur));
  // What the checks above guarantee, checked on the path itself.
  namespace fs = std::filesystem;
  // Both paths are normalised as text only, without touching the disk, so this also works for a
  // file that does not exist yet.
  const fs::path lRacine = fs::path(RepertoireApplication() + "DocJoint/").lexically_normal();
  const fs::path lChemin = fs::path(DossierAbsoluDocuments + lNom + lExtension).lexically_normal();
  const auto lRelatif = lChemin.lexically_relative(lRacine);
  // A path outside DocJoint gives a relative path that starts with "..", and paths that cannot be
  // related give an empty one.
  if (lRelatif.empty() || *lRelatif.begin() == "..") return false;
  aFichier = (aAbsolu ? DossierAbsoluDocuments : DossierRelatifDocuments) + lNom + lExtension;
  return true;
}

void SupprimerFichierDocumentJoint(const uint8_t* aDocument)
{
  std::string lFichier;
  // With a refused name there is no path to act on, so nothing is removed.
  if (!FichierDocumentJoint(aDocument, true, lFichier)) return;
  std::error_code lErreur;
  std::filesystem::remove(lFichier, lErreur);
}

bool SupprimerDocumentJoint() { return UniteDocumentJoint.Supprimer(CM_SUPPRIMER_DOCUMENT_JOINT); }

bool SupprimerRelationDocumentJointTAF()
{
  return UniteRelationDocumentJointTAF.Supprimer(CM_SUPPRIMER_RELATION_DOCUMENT_JOINT_TAF);
}

void LibererReceptionDocumentJoint()
{
  DocumentsJoints_detail::Reception() = {};
}

// Adds one piece to the buffer and, when it completes the document, writes the file. For a size of
// 10, a piece at 0 of 6 bytes leaves the document in reception with 6 bytes recorded; a piece at 6
// of 4 bytes completes it. Any failure once the document is found drops the whole buffer, so the
// transfer has to start again at position 0.
bool RecevoirMorceauDocumentJoint(uint32_t aIdent, int32_t aLongueur, const uint8_t* aDonnees, int64_t aPosition)
{
  using namespace DispositionDocumentJoint;
  using namespace DocumentsJoints_detail;
  uint8_t* e = UniteDocumentJoint.Enregistrement();
  if (!e) return false;
  UniteDocumentJoint.EmpilerPosition();
  if (!TrouverDocumentJoint(aIdent)) {
    UniteDocumentJoint.DepilerPosition();
    return false;
  }
  TReception& r = Reception();
  // Once the document is found, every way out goes through here, so the saved position is popped
  // exactly once. The failed state is written before the pop, while this document is still the
  // current record.
  auto Terminer = [&](bool aSucces) {
    if (!aSucces) {
      e[Etat] = EtatDocumentEchec;
      XiModifier(e);
      r = {};
    }
    UniteDocumentJoint.DepilerPosition();
    return aSucces;
  };
  int64_t lTaille;
  std::memcpy(&lTaille, e + Taille, 8);
  // The recorded size is checked before anything is allocated from it, because the buffer takes
  // the full size at the first piece.
  if (lTaille < 0 || lTaille > TailleMaximaleDocumentJoint || aLongueur < 0 || aPosition < 0) return Terminer(false);
  // A document of size 0 is complete with its one empty piece and goes on to write an empty file.
  if (aLongueur == 0 && lTaille != 0) return Terminer(false);  // "Transfert de fichier impossible pour le moment !"
  const int64_t lFin = aPosition + aLongueur;
  if (lFin > lTaille) return Terminer(false);  // "Transfert de fichier incohérent !"
  // Another document or a changed size discards the partial bytes held so far. Recus is then 0, so
  // the new transfer can only begin with the piece at position 0.
  if (r.Ident != aIdent || r.Octets.size() != static_cast<size_t>(lTaille)) {
    r = {};
    r.Ident = aIdent;
    r.Octets.assign(static_cast<size_t>(lTaille), 0);
  }
  // In order: an overlap or a gap would leave stale or zero bytes in the file.
  if (aPosition != r.Recus) return Terminer(false);
  if (aLongueur > 0) std::memcpy(r.Octets.data() + aPosition, aDonnees, static_cast<size_t>(aLongueur));
  r.Recus = lFin;
  if (lFin < lTaille) {
    e[Etat] = EtatDocumentEnReception;
    // Fits in 32 bits, because the size was limited to 1 << 30 above.
    const int32_t lRecus = static_cast<int32_t>(lFin);
    std::memcpy(e + OctetsRecus, &lRecus, 4);
    XiModifier(e);
    return Terminer(true);
  }
  std::string lFichier;
  const std::vector<uint8_t> lDocument(e, e + TailleEnregistrement);
  // The path comes first, so no folder is created for a document whose name is refused.
  if (!FichierDocumentJoint(lDocument.data(), true, lFichier) ||
      !CreerDossierDocumentsProfesseur(LireChamp32(lDocument.data() + Professeur)))
    return Terminer(false);
  if (!EcrireFichier(lFichier, r.Octets)) return Terminer(false);  // "Erreur d'écriture sur le fichier joint"
  // The bytes are on disk now, so the buffer, which can be as large as the document, is released.
  r = {};
  double lDate;
  std::memcpy(&lDate, e + DateModification, 8);
  // The result is ignored: a file that cannot be dated still counts as received.
  DaterFichier(lFichier, lDate);
  e[Etat] = EtatDocumentComplet;
  XiModifier(e);
  return Terminer(true);
}

// For a piece, aValeur is the document's ident. The parameter holds the position in bytes 0 to 7,
// the length in bytes 8 to 11 and the data from byte 16. A size of 0 stands for an empty piece at
// position 0.
bool ExecuterOrdreDocumentJoint(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const uint8_t* aParametre)
{
  switch (aCode) {
    case CodeDocumentJointSansEffet:
      return (aValeur & 0xFF) != 0;
    case CodeMorceauDocumentJoint: {
      int64_t lPosition = 0;
      int32_t lLongueur = 0;
      if (aTaille != 0) {
        // The piece must lie within the parameter; a short one changes nothing and is not done.
        if (!aParametre || aTaille < 16) return false;
        std::memcpy(&lPosition, aParametre, 8);
        std::memcpy(&lLongueur, aParametre + 8, 4);
        // aTaille is at least 16 here, so the subtraction cannot wrap: a parameter of 24 bytes
        // allows at most 8 bytes of data.
        if (lLongueur < 0 || static_cast<uint64_t>(lLongueur) > aTaille - 16u)
          return RefuserOrdre("LienOrdreValeurHorsLimites", {lLongueur, 0, aTaille - 16u});
      }
      // Without a document table no document has that ident: the piece is dropped, so it is refused
      // with its reason like any other unknown document, never told as taken.
      if (!UniteDocumentJoint.Existe()) return RefuserOrdre("LienOrdreDocumentInconnu", {aValeur});
      // Looked up here first because RecevoirMorceauDocumentJoint answers false both for an
      // unknown document and for a bad piece; this keeps the two reasons apart.
      UniteDocumentJoint.EmpilerPosition();
      const bool lConnu = TrouverDocumentJoint(aValeur);
      UniteDocumentJoint.DepilerPosition();
      if (!lConnu) return RefuserOrdre("LienOrdreDocumentInconnu", {aValeur});
      if (!RecevoirMorceauDocumentJoint(aValeur, lLongueur, aTaille != 0 ? aParametre + 16 : nullptr, lPosition))
        return RefuserOrdre("LienOrdreMorceauIncoherent", {lLongueur, lPosition, aValeur});
      return true;
    }
    default:
      return false;
  }
}

bool ExisteRelationDocumentTravail(uint32_t aDocument, uint32_t aTravail)
{
  // Key 2 holds just the homework and the document, so the two values filled in identify the pair
  // whatever the entry link contains.
  return DocumentsJoints_detail::ExisteRelation(2, DispositionRelationDocumentJointTAF::TravailAFaire, aDocument,
                                                aTravail);
}

bool ExisteRelationDocumentCahier(uint32_t aDocument, uint32_t aCahier)
{
  // Key 5 is the matching one for document and entry.
  return DocumentsJoints_detail::ExisteRelation(5, DispositionRelationDocumentJointTAF::CahierDeTexte, aDocument,
                                                aCahier);
}

bool PourChaqueDocumentDeTravailAFaire(uint32_t aTravail, TypeRappelTable aRappel, void* aDonnees)
{
  return DocumentsJoints_detail::ParcourirDocuments(2, DispositionRelationDocumentJointTAF::TravailAFaire, aTravail,
                                                    aRappel, aDonnees);
}

bool PourChaqueDocumentDeCahierDeTexte(uint32_t aCahier, TypeRappelTable aRappel, void* aDonnees)
{
  return DocumentsJoints_detail::ParcourirDocuments(4, DispositionRelationDocumentJointTAF::CahierDeTexte, aCahier,
                                                    aRappel, aDonnees);
}

bool PourChaqueRelationDeDocument(TypeRappelTable aRappel, void* aDonnees)
{
  const uint32_t lDocument = UniteDocumentJoint.NumeroCourant();
  // Without a current document there is nothing to walk, and the count below stays 0.
  if (lDocument == 0) return false;
  return UniteRelationDocumentJointTAF.PourChaqueDe(3, DispositionRelationDocumentJointTAF::Document, lDocument,
                                                    aRappel, aDonnees);
}

uint32_t NombreRelationsDocument()
{
  uint32_t n = 0;
  // The callback increments the counter and then returns false, which keeps the walk going to the
  // end.
  PourChaqueRelationDeDocument([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  return n;
}

// Meant to serve as a walk callback, hence the unused argument and the constant false that lets
// the walk continue. The relation goes in both cases: deleting the document takes it along through
// the cascade.
bool RetirerDocumentDeRelation(void*)
{
  if (!UniteRelationDocumentJointTAF.Existe()) return false;
  UniteDocumentJoint.EmpilerPosition();
  // If the linked document cannot be found, the test fails before counting, and only the relation
  // is deleted.
  const bool lSeule = UniteDocumentJoint.AllerA(
                          UniteRelationDocumentJointTAF.Valeur32(DispositionRelationDocumentJointTAF::Document)) &&
                      NombreRelationsDocument() == 1;
  if (lSeule)
    SupprimerDocumentJoint();
  else
    SupprimerRelationDocumentJointTAF();
  UniteDocumentJoint.DepilerPosition();
  return false;
}

namespace DocumentsJoints_detail {
// Adapts the order table's signature, which passes the parameter before its size, to the handler,
// which takes them the other way round.
bool OrdreDocumentJoint(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille)
{
  return ExecuterOrdreDocumentJoint(aCode, aValeur, aTaille, aParametre);
}
// A piece may come without parameter (an empty piece); the handler checks the rest.
constexpr TOrdreServeur Ordres[] = {
    {CodeDocumentJointSansEffet, 0, &OrdreDocumentJoint},
    {CodeMorceauDocumentJoint, 0, &OrdreDocumentJoint},
};
}  // namespace DocumentsJoints_detail

void EnregistrerUniteDocumentsJoints()
{
  EnregistrerUnite("DocumentsJoints", [] {
    EnregistrerUniteTable(UniteDocumentJoint);
    EnregistrerUniteTable(UniteRelationDocumentJointTAF);
    // The orders are attached to the module number of the document table's description, so both
    // have to stay in the same family.
    EnregistrerOrdresServeur(UniteDocumentJoint.Description().Module, DocumentsJoints_detail::Ordres);
  }, [] {
    // At shut-down a half-received document is dropped together with the folder strings, so
    // nothing from this base carries over.
    LibererReceptionDocumentJoint();
    DossierRelatifDocuments.clear();
    DossierAbsoluDocuments.clear();
  });
  EnregistrerUniteCahierDeTexte();
}
