/*
 * Keeps the cancellations of courses and the links between a course and its substitutes, each
 * limited to a set of weeks. The walks share one path: the matching record numbers are collected
 * from an index, then each record is made current and handed to a callback, and the callers'
 * positions are restored. Deletions use those walks to fill a set of numbers and delete it
 * afterwards. The week queries pass a one-week domain, and three of the functions are handed to
 * the course module through its table of procedures.
 */
#include "tables/references/AnnulationsCours.h"

#include "tables/enseignement/Cours.h"

#include <climits>
#include <cstring>
#include <vector>

#include "store/Xi.h"
#include "tables/personnes/NumerosTables.h"

namespace AnnulationsCours_detail {
using G = GenreChampImage;
// The absence is declared as a plain copy and not as a link, because 0, -1 and -2 are values of
// their own and not record numbers. TUniteAnnulationCours converts the real links itself when
// writing the image. The week set takes 7 bytes, or 56 bits.
TypeDescriptionTable DescriptionAnnulation()
{
  using namespace DispositionAnnulationCours;
  // Index 2 by course; 3 course, then the signed absence link (0, -1, -2 before every real link).
  return {"TableAnnulationCours", NumeroTable::AnnulationCours, 0x47, Taille, 20,
          {{G::Lien, Cours, 4, 4, NumeroTable::Cours}, {G::Copie, AbsenceProfesseur, 8, 4}, {G::Copie, Semaines, 12, 7}},
          {{false, {{Cours, 4, &ComparaisonCardinaux}}},
           {false, {{Cours, 4, &ComparaisonCardinaux}, {AbsenceProfesseur, 4, &ComparaisonEntiersLongs}}}}};
}

// Record numbers of aUnite on aIndex from the key (aCle at aOffsetCle, aAutre at aOffsetAutre) while
// the key link is aCle and the weeks meet aDomaine.
std::vector<uint32_t> Collecter(TUniteTable& aUnite, uint32_t aIndex, uint16_t aOffsetCle, uint32_t aCle,
                                uint16_t aOffsetAutre, int32_t aAutre, uint16_t aOffsetSemaines,
                                const TypeDomaineSemaines& aDomaine)
{
  // The numbers are gathered in full before any callback runs, so a callback that moves in the
  // table cannot disturb the index walk.
  std::vector<uint32_t> r;
  uint8_t* e = aUnite.Enregistrement();
  // Course 0 stands for no course (see CoursCourant) and gives an empty list.
  if (!e || aCle == 0) return r;
  // The key is built in the table's own record buffer, which overwrites the current record. The
  // caller must have saved the position, as Parcourir does.
  std::memset(e, 0, aUnite.Description().TailleMemoire);
  std::memcpy(e + aOffsetCle, &aCle, 4);
  std::memcpy(e + aOffsetAutre, &aAutre, 4);
  XiChercher(e, aIndex);
  // The search may stop on a later key when the exact one is missing, so the key link is compared
  // again for each record. The index groups the records of a course, and the first different link
  // ends the walk.
  while (StatutXi > 0 && LireChamp32(e + aOffsetCle) == aCle) {
    // Weeks play no part in the index order: a record outside the domain is skipped without ending
    // the walk.
    if (DomainesSeRencontrent(e + aOffsetSemaines, aDomaine)) r.push_back(XiNumeroCourant(e));
    XiSuivant(e, aIndex);
  }
  return r;
}

// Calls aRappel on each collected record, with the record at aOffsetCharger loaded in table aTableCharger.
bool Parcourir(TUniteTable& aUnite, uint32_t aIndex, uint16_t aOffsetCle, uint32_t aCle, uint16_t aOffsetAutre,
               int32_t aAutre, uint16_t aOffsetSemaines, const TypeDomaineSemaines& aDomaine, TypeRappelTable aRappel,
               void* aDonnees, int16_t aTableCharger, uint16_t aOffsetCharger, bool aAbsencesSeulement = false)
{
  if (!aUnite.Existe()) return false;
  // Callers with no related record to load pass -1, and a null unit simply turns the loading off.
  TUniteTable* lCharger = UniteDeNumero(aTableCharger);
  if (lCharger) lCharger->EmpilerPosition();
  aUnite.EmpilerPosition();
  const auto lNumeros = Collecter(aUnite, aIndex, aOffsetCle, aCle, aOffsetAutre, aAutre, aOffsetSemaines, aDomaine);
  bool lResultat = false;
  for (uint32_t n : lNumeros) {
    // A record that can no longer be reached, for example after an earlier callback deleted it, is
    // skipped.
    if (!aUnite.AllerA(n)) continue;
    // This test reads UniteAnnulationCours whatever aUnite is, so the flag makes sense for that
    // table alone.
    if (aAbsencesSeulement && !EstAnnulationCoursAvecAbsence()) continue;
    if (lCharger) lCharger->AllerA(aUnite.Valeur32(aOffsetCharger));
    // The first callback to answer true ends the walk, and its answer becomes the result; false
    // therefore means that none stopped it.
    if ((lResultat = aRappel(aDonnees))) break;
  }
  aUnite.DepilerPosition();
  if (lCharger) lCharger->DepilerPosition();
  return lResultat;
}

uint32_t CoursCourant()
{
  // The course table is reached by its number. With no such table the answer is 0, which the walks
  // treat as an empty list.
  TUniteTable* c = UniteDeNumero(NumeroTable::Cours);
  return (c && c->Existe()) ? XiNumeroCourant(c->Handle()) : 0;
}

bool AjouterNumero(void* aListe)
{
  // aListe is an array of two pointers: the table unit, then the set to fill. The first must have
  // been stored as a TUniteTable*, because void* keeps no trace of a derived type. Returning false
  // keeps the walk going.
  TUniteTable& u = *static_cast<TUniteTable**>(aListe)[0];
  LongSetAjouter(XiNumeroCourant(u.Handle()), *static_cast<TypeLongSet*>(static_cast<void**>(aListe)[1]));
  return false;
}

void SupprimerDeNumero(TUniteTable& aUnite, uint32_t aNumero, void (*aSupprimer)())
{
  void* h = aUnite.Handle();
  if (!h) return;
  // The deletion routine acts on the current record, so the table is moved to aNumero and then
  // back. If the record does not exist, nothing is deleted.
  XiSauverPosition(h);
  if (XiAllerA(h, aNumero)) aSupprimer();
  XiRestaurerPosition(h);
}
}  // namespace AnnulationsCours_detail

TypeDomaineSemaines DomaineDeSemaine(uint32_t aSemaine)
{
  TypeDomaineSemaines d{};
  // One bit per week, lowest bit first: week 10 sets bit 2 of byte 1, value 0x04. Week 56 and
  // beyond leave the domain empty, and an empty domain meets nothing.
  if (aSemaine < 56) d[aSemaine / 8] = static_cast<uint8_t>(1u << (aSemaine % 8));
  return d;
}

bool DomainesSeRencontrent(const uint8_t* aA, const TypeDomaineSemaines& aB)
{
  // One common week is enough. aA is a bare pointer into a record and must offer as many bytes as
  // the domain.
  for (size_t i = 0; i < aB.size(); ++i)
    if (aA[i] & aB[i]) return true;
  return false;
}

TUniteAnnulationCours::TUniteAnnulationCours() : TUniteTable(AnnulationsCours_detail::DescriptionAnnulation()) {}
TUniteAnnulationCours UniteAnnulationCours;

// Both links point to the course table, so a relation can be read both ways: index 3 lists the
// substitutes of a course and index 4 the courses a substitute stands for.
TUniteTable UniteRelationCoursSubstitut(
    {"TableRelationCoursSubstitut", NumeroTable::RelationCoursSubstitut, 0x48, DispositionRelationCoursSubstitut::Taille, 20,
     {{AnnulationsCours_detail::G::Lien, DispositionRelationCoursSubstitut::Cours, 4, 4, NumeroTable::Cours},
      {AnnulationsCours_detail::G::Lien, DispositionRelationCoursSubstitut::Substitut, 8, 4, NumeroTable::Cours},
      {AnnulationsCours_detail::G::Copie, DispositionRelationCoursSubstitut::Semaines, 12, 7}},
     // 2 placeholder by course; 3 course then substitute; 4 substitute then course.
     {{false, {{DispositionRelationCoursSubstitut::Cours, 4, &ComparaisonCardinaux}}},
      {false,
       {{DispositionRelationCoursSubstitut::Cours, 4, &ComparaisonCardinaux},
        {DispositionRelationCoursSubstitut::Substitut, 4, &ComparaisonCardinaux}}},
      {false,
       {{DispositionRelationCoursSubstitut::Substitut, 4, &ComparaisonCardinaux},
        {DispositionRelationCoursSubstitut::Cours, 4, &ComparaisonCardinaux}}}}});

TUniteTable UniteCorrespondanceSequence({"TableCorrespondanceSequence", NumeroTable::CorrespondanceSequence, 0x4C,
                                         DispositionCorrespondanceSequence::Taille, 64,
                                         {{AnnulationsCours_detail::G::Copie, DispositionCorrespondanceSequence::Valeur, 4, 4},
                                          {AnnulationsCours_detail::G::Texte, DispositionCorrespondanceSequence::Texte1, 8, 25},
                                          {AnnulationsCours_detail::G::Texte, DispositionCorrespondanceSequence::Texte2, 34, 25},
                                          {AnnulationsCours_detail::G::Copie, DispositionCorrespondanceSequence::Drapeau, 60, 1}},
                                         {}});

bool TUniteAnnulationCours::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode)
{
  int32_t lAbsence;
  // The link is read from the memory record before the conversion and finished in this local copy,
  // so the record itself keeps its record number.
  std::memcpy(&lAbsence, aEnregistrement + DispositionAnnulationCours::AbsenceProfesseur, 4);
  if (!TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, aTag, aMode) || aMode == 2) return true;
  // A positive value is a record number and must become an identifier in the file. The values 0,
  // -1 and -2 are written unchanged.
  if (lAbsence > 0) {
    TUniteTable* lAbsences = UniteDeNumero(NumeroTable::AbsenceProfesseur);
    if (lAbsences) {
      // The conversion works through the absence table's handle, so that table's position is saved
      // around it.
      lAbsences->EmpilerPosition();
      ConvertirLienEnIdentifiant(lAbsence, lAbsences->Handle());
      lAbsences->DepilerPosition();
    } else {
      lAbsence = 0;
    }
  }
  // Offset 8 is where the description copied the raw value. This write must follow the base
  // conversion, or the record number would end up in the file.
  std::memcpy(aImage + 8, &lAbsence, 4);
  return true;
}

void SupprimerAnnulationCours()
{
  if (UniteAnnulationCours.Existe()) UniteAnnulationCours.Supprimer(CM_SUPPRIMER_ANNULATIONCOURS);
}

void SupprimerAnnulationCoursDeNumero(uint32_t aNumero)
{
  AnnulationsCours_detail::SupprimerDeNumero(UniteAnnulationCours, aNumero, &SupprimerAnnulationCours);
}

void SupprimerAnnulationCoursDuTableau(const TypeLongSet& aListe)
{
  // Two commands are passed: one for the deletion of the set as a whole, one for the deletion of a
  // single cancellation.
  UniteAnnulationCours.SupprimerDuTableau(CM_SUPPRIMER_ANNULATIONCOURS_DU_TABLEAU, CM_SUPPRIMER_ANNULATIONCOURS, aListe);
}

bool SupprimerAnnulationsCoursDuCours()
{
  TypeLongSet l{};
  // The cast matters: AjouterNumero reads this slot back as a TUniteTable*, and the unit is of a
  // derived class.
  void* lDonnees[2] = {static_cast<TUniteTable*>(&UniteAnnulationCours), &l};
  PourChaqueAnnulationCoursDuCoursCourant(&AnnulationsCours_detail::AjouterNumero, lDonnees, DomaineToutesSemaines);
  // Deleting after the walk keeps the index still while it is being read. The set is released
  // below whether or not anything was deleted.
  if (l.Nombre > 0) SupprimerAnnulationCoursDuTableau(l);
  LongSetLiberer(l);
  return true;
}

bool PourChaqueAnnulationCoursDeCours(uint32_t aCours, TypeRappelTable aRappel, void* aDonnees,
                                      const TypeDomaineSemaines& aDomaine)
{
  using namespace DispositionAnnulationCours;
  // From the least absence link, so that 0, -1 and -2 are all seen.
  return AnnulationsCours_detail::Parcourir(UniteAnnulationCours, 3, Cours, aCours, AbsenceProfesseur, INT32_MIN, Semaines,
                                            aDomaine, aRappel, aDonnees, -1, 0);
}

bool PourChaqueAnnulationCoursDuCoursCourant(TypeRappelTable aRappel, void* aDonnees, const TypeDomaineSemaines& aDomaine)
{
  return PourChaqueAnnulationCoursDeCours(AnnulationsCours_detail::CoursCourant(), aRappel, aDonnees, aDomaine);
}

bool PourChaqueAnnulationCoursAvecAbsenceDeCours(uint32_t aCours, TypeRappelTable aRappel, void* aValeur,
                                                 const TypeDomaineSemaines& aDomaine)
{
  using namespace DispositionAnnulationCours;
  // The walk starts at absence 1: with links -2, -1, 0 and 7 for a course, the signed index order
  // leads straight to 7. The absence record is loaded as well, so the callback finds it current.
  return AnnulationsCours_detail::Parcourir(UniteAnnulationCours, 3, Cours, aCours, AbsenceProfesseur, 1, Semaines, aDomaine,
                                            aRappel, aValeur, NumeroTable::AbsenceProfesseur, AbsenceProfesseur, true);
}

bool EstAnnulationCoursAvecAbsence()
{
  // The field is read as unsigned and must be made signed before the comparisons: 0xFFFFFFFE is
  // -2.
  const int32_t a = static_cast<int32_t>(UniteAnnulationCours.Valeur32(DispositionAnnulationCours::AbsenceProfesseur));
  return UniteAnnulationCours.Existe() && a != 0 && a != -1 && a != -2;
}

bool ExisteAnnulationCoursAvecAbsenceEnSemaine(uint32_t aCours, uint32_t aSemaine)
{
  // The callback answers true on the first record it receives, so the walk's result is the
  // existence itself.
  return PourChaqueAnnulationCoursAvecAbsenceDeCours(aCours, [](void*) { return EstAnnulationCoursAvecAbsence(); },
                                                     nullptr, DomaineDeSemaine(aSemaine));
}

void SupprimerRelationCoursSubstitut()
{
  if (UniteRelationCoursSubstitut.Existe()) UniteRelationCoursSubstitut.Supprimer(CM_SUPPRIMER_RELATIONCOURSSUBSTITUT);
}

void SupprimerRelationCoursSubstitutDeNumero(uint32_t aNumero)
{
  AnnulationsCours_detail::SupprimerDeNumero(UniteRelationCoursSubstitut, aNumero, &SupprimerRelationCoursSubstitut);
}

void SupprimerRelationCoursSubstitutDuTableau(const TypeLongSet& aListe)
{
  UniteRelationCoursSubstitut.SupprimerDuTableau(CM_SUPPRIMER_RELATIONCOURSSUBSTITUT_DU_TABLEAU,
                                                 CM_SUPPRIMER_RELATIONCOURSSUBSTITUT, aListe);
}

bool SupprimerRelationsCoursSubstitutDuCours()
{
  TypeLongSet l{};
  void* lDonnees[2] = {&UniteRelationCoursSubstitut, &l};
  PourChaqueRelationCoursSubstitutDuCoursCourant(&AnnulationsCours_detail::AjouterNumero, lDonnees, DomaineToutesSemaines);
  // The course may be on either side of a relation. Both walks fill the same set, so relations
  // where it is replaced and relations where it is the substitute go in one deletion.
  PourChaqueRelationCoursSubstitutDuSubstitutCourant(&AnnulationsCours_detail::AjouterNumero, lDonnees,
                                                     DomaineToutesSemaines);
  if (l.Nombre > 0) SupprimerRelationCoursSubstitutDuTableau(l);
  LongSetLiberer(l);
  return true;
}

bool TrouverRelationCoursSubstitutDeSubstitut(uint32_t aCours)
{
  using namespace DispositionRelationCoursSubstitut;
  uint8_t* e = UniteRelationCoursSubstitut.Enregistrement();
  if (!e) return false;
  // With the course part left at zero, the search on index 4 lands on the substitute's first
  // relation. On success that relation stays current, and in both cases the former buffer content
  // is lost, so callers save the position.
  std::memset(e, 0, Taille);
  std::memcpy(e + Substitut, &aCours, 4);
  XiChercher(e, 4);
  // A positive status may also mean a neighbouring key, hence the check that the relation found is
  // for this substitute.
  return StatutXi > 0 && LireChamp32(e + Substitut) == aCours;
}

uint32_t CoursRemplaceParSubstitut(uint32_t aCours)
{
  if (!UniteRelationCoursSubstitut.Existe()) return 0;
  UniteRelationCoursSubstitut.EmpilerPosition();
  // The value has to be read before the position is restored, since it comes from the relation
  // just found. The answer is 0 when the course is nobody's substitute; weeks are not considered,
  // and the first relation decides.
  const uint32_t r = TrouverRelationCoursSubstitutDeSubstitut(aCours)
                         ? UniteRelationCoursSubstitut.Valeur32(DispositionRelationCoursSubstitut::Cours)
                         : 0;
  UniteRelationCoursSubstitut.DepilerPosition();
  return r;
}

bool PourChaqueRelationCoursSubstitutDeCours(uint32_t aCours, TypeRappelTable aRappel, void* aDonnees,
                                             const TypeDomaineSemaines& aDomaine)
{
  using namespace DispositionRelationCoursSubstitut;
  // Starting at substitute 0 takes in all the relations of the course. The substitute is loaded in
  // the course table for each callback, and the course that was current there is restored at the
  // end.
  return AnnulationsCours_detail::Parcourir(UniteRelationCoursSubstitut, 3, Cours, aCours, Substitut, 0, Semaines, aDomaine,
                                            aRappel, aDonnees, NumeroTable::Cours, Substitut);
}

bool PourChaqueRelationCoursSubstitutDuCoursCourant(TypeRappelTable aRappel, void* aDonnees,
                                                    const TypeDomaineSemaines& aDomaine)
{
  return PourChaqueRelationCoursSubstitutDeCours(AnnulationsCours_detail::CoursCourant(), aRappel, aDonnees, aDomaine);
}

bool PourChaqueRelationCoursSubstitutDeSubstitut(uint32_t aCours, TypeRappelTable aRappel, void* aDonnees,
                                                 const TypeDomaineSemaines& aDomaine)
{
  using namespace DispositionRelationCoursSubstitut;
  return AnnulationsCours_detail::Parcourir(UniteRelationCoursSubstitut, 4, Substitut, aCours, Cours, 0, Semaines, aDomaine,
                                            aRappel, aDonnees, NumeroTable::Cours, Substitut);
}

bool PourChaqueRelationCoursSubstitutDuSubstitutCourant(TypeRappelTable aRappel, void* aDonnees,
                                                        const TypeDomaineSemaines& aDomaine)
{
  return PourChaqueRelationCoursSubstitutDeSubstitut(AnnulationsCours_detail::CoursCourant(), aRappel, aDonnees, aDomaine);
}

namespace AnnulationsCours_detail {
// Notes the find in the caller's flag and stops the walk, since one record is enough.
bool Trouve(void* aDonnees) {
  *static_cast<bool*>(aDonnees) = true;
  return true;
}
// A cancellation or a substitute relation of the course covers the week.
bool AnnuleOuRemplaceEnSemaine(uint32_t aCours, uint32_t aSemaine) {
  const TypeDomaineSemaines lSemaine = DomaineDeSemaine(aSemaine);
  bool lTrouve = false;
  PourChaqueAnnulationCoursDeCours(aCours, &Trouve, &lTrouve, lSemaine);
  // The relations are searched when no cancellation matched. For week 10, a cancellation on weeks
  // 9 to 11 settles the answer without reading them.
  if (!lTrouve) PourChaqueRelationCoursSubstitutDeCours(aCours, &Trouve, &lTrouve, lSemaine);
  return lTrouve;
}
}  // namespace AnnulationsCours_detail

// Fills the procedures through which the course module reaches cancellations and substitutes, so
// that module need not call this one by name. It has to run before those procedures are used.
void RelierCoursEtAnnulations() {
  ProceduresCours.CoursOrigine = &CoursRemplaceParSubstitut;
  ProceduresCours.AnnuleOuRemplaceEnSemaine = &AnnulationsCours_detail::AnnuleOuRemplaceEnSemaine;
  ProceduresCours.AnnuleParAbsence = &ExisteAnnulationCoursAvecAbsenceEnSemaine;
}
