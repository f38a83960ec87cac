/*
 * Describes the lesson-log tables with their homework, categories, templates and texts, and
 * provides their searches, walks and deletions. Deleting a log cascades to its homework and takes
 * its documents out of the relation; deleting homework does the same for its own documents. A list
 * of logs is deleted by one server request or record by record, depending on the link. Starting
 * the unit hands two procedures to the course unit, through which deleting a course also deletes
 * its logs.
 */
#include "tables/documents/CahierDeTexte.h"

#include <cstring>
#include <vector>

#include "link/CodeTraitement.h"
#include "platform/DateTime.h"
#include "platform/Unites.h"
#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/Cours.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/AnnulationsCours.h"
#include "ui/EGACoule.h"

namespace CahierDeTexte_detail {
using G = GenreChampImage;
namespace C = DispositionCahierDeTexte;
namespace T = DispositionTravailAFaire;

TypeSegmentIndex Cardinal(uint16_t aOffset) { return {aOffset, 4, &ComparaisonCardinaux}; }

// The fields fill the 280-byte block without a gap: the title takes 4 to 259 (length byte and 255
// characters), three links follow at 260, 264 and 268, the weeks take 272 to 278 and the published
// flag is byte 279.
TypeDescriptionTable DescriptionCahier() {
  TypeDescriptionTable d{"TableCahierDeTexte",
                         NumeroTable::CahierDeTexte,
                         0x90,
                         C::Taille,
                         280,
                         {{G::Texte, C::Titre, 4, 255},
                          {G::Lien, C::Categorie, 260, 4, NumeroTable::CategorieCahierDeTexte},
                          {G::Lien, C::Contenu, 264, 4, NumeroTable::Texte},
                          {G::Lien, C::Cours, 268, 4, NumeroTable::Cours},
                          {G::Copie, C::Semaines, 272, 7},
                          {G::Copie, C::Publie, 279, 1}},
                         {{false, {Cardinal(C::Cours), {C::Semaines, 7, &ComparaisonTableauxBooleens}}}}};
  d.PositionsSurPileXi = true;
  return d;
}

// In the block the label takes bytes 16 to 271 and the flag byte 272; the link to the log starts
// at 276 and ends the 280 bytes.
TypeDescriptionTable DescriptionTravail() {
  // Index 5 leads with the lesson-log link; 2 to 4 serve no walk here.
  TypeDescriptionTable d{"TableTravailAFaire",
                         NumeroTable::TravailAFaire,
                         0x92,
                         T::Taille,
                         280,
                         {{G::Copie, T::Valeur1, 8, 4},
                          {G::Copie, T::Valeur2, 12, 4},
                          {G::Texte, T::Libelle, 16, 255},
                          {G::Copie, T::Drapeau, 272, 1},
                          {G::Lien, T::CahierDeTexte, 276, 4, NumeroTable::CahierDeTexte}},
                         {{false, {Cardinal(T::Valeur1)}},
                          {false, {Cardinal(T::Valeur2)}},
                          {false, {{T::Libelle, 256, &ComparaisonString}}},
                          {false, {Cardinal(T::CahierDeTexte)}}}};
  d.PositionsSurPileXi = true;
  return d;
}

TypeDescriptionTable DescriptionCategorie() {
  TypeDescriptionTable d{"TableCategorieCahierDeTexte",
                         NumeroTable::CategorieCahierDeTexte,
                         0x91,
                         DispositionCategorieCahierDeTexte::Taille,
                         156,
                         {{G::Texte, DispositionCategorieCahierDeTexte::Nom, 4, 150}},
                         {}};
  d.PositionsSurPileXi = true;
  return d;
}

// The text takes bytes 8 to 208 with its length byte, which puts the flag at 209.
TypeDescriptionTable DescriptionModele() {
  namespace M = DispositionModeleTravailAFaire;
  TypeDescriptionTable d{"TableModeleTravailAFaire",
                         NumeroTable::ModeleTravailAFaire,
                         0x93,
                         M::Taille,
                         212,
                         {{G::Lien, M::Professeur, 4, 4, NumeroTable::Professeur},
                          {G::Texte, M::Texte, 8, 200},
                          {G::Copie, M::Drapeau, 209, 1}},
                         {}};
  d.PositionsSurPileXi = true;
  return d;
}

// Indexes declared in a description are numbered from 2: the log's single one is 2 and the
// homework's fourth is 5. Reordering those lists means changing these numbers.
constexpr uint32_t IndexCoursSemaines = 2, IndexTravailDeCahier = 5;

// Walk callback that deletes the homework the walk has made current; false lets the walk go on to
// the next.
bool SupprimerTravailRappel(void*) {
  SupprimerTravailAFaire();
  return false;
}

// Reads the records one after another and compares their first four bytes with the reference, so
// the cost grows with the table. On success the record found stays current; the caller's position
// is not restored in either case.
bool TrouverParReference(void* aTable, uint32_t aReference) {
  if (!aTable) return false;
  for (bool ok = XiPremier(aTable, 0); ok && StatutXi > 0; ok = XiSuivant(aTable, 0))
    if (LireChamp32(static_cast<const uint8_t*>(aTable)) == aReference) return true;
  return false;
}

// Gives just the course part of the key, so a log counts whatever its weeks.
bool AvecCahierDeTexte(uint32_t aCours) {
  return !UniteCahierDeTexte.NumerosAvecCle(IndexCoursSemaines, {{DispositionCahierDeTexte::Cours, 4, aCours}}).empty();
}

// The course being deleted is current in its table.
void SupprimerDependancesCours(uint32_t aCours) {
  // This call gets the course number; the two after it take no argument, which is why the course
  // must be current.
  SupprimerCahiersDeTexteDeCours(aCours);
  SupprimerRelationsCoursSubstitutDuCours();
  SupprimerAnnulationsCoursDuCours();
}
}  // namespace CahierDeTexte_detail

TUniteCahierDeTexte::TUniteCahierDeTexte() : TUniteOrdreEnregistrement(CahierDeTexte_detail::DescriptionCahier()) {}
TUniteTravailAFaire::TUniteTravailAFaire() : TUniteOrdreEnregistrement(CahierDeTexte_detail::DescriptionTravail()) {}

TUniteCahierDeTexte UniteCahierDeTexte;
TUniteTable UniteCategorieCahierDeTexte(CahierDeTexte_detail::DescriptionCategorie());
TUniteTravailAFaire UniteTravailAFaire;
TUniteTable UniteModeleTravailAFaire(CahierDeTexte_detail::DescriptionModele());
// A block of 255 characters with its length byte ends at 259, so Suivant follows directly at 260.
TUniteTable UniteTexte({"TableTexte",
                        NumeroTable::Texte,
                        0x71,
                        DispositionTexte::Taille,
                        264,
                        {{GenreChampImage::Texte, DispositionTexte::Bloc, 4, 255},
                         {GenreChampImage::Copie, DispositionTexte::Suivant, 260, 4}},
                        {}});

void TUniteCahierDeTexte::CascadeSuppression() {
  // Read before the walks and passed to both, so they keep the same log while homework is being
  // deleted.
  const uint32_t lCahier = XiNumeroCourant(Handle());
  // Each homework goes through its own deletion, so its cascade also detaches its documents.
  PourChaqueTravailAFaireDeCahier(&CahierDeTexte_detail::SupprimerTravailRappel, lCahier, nullptr);
  PourChaqueDocumentDeCahierDeTexte(lCahier, &RetirerDocumentDeRelation, nullptr);
}

void TUniteTravailAFaire::CascadeSuppression() {
  PourChaqueDocumentDeTravailAFaire(XiNumeroCourant(Handle()), &RetirerDocumentDeRelation, nullptr);
}

// The buffer must hold at least Taille bytes; the whole record is cleared, ident included.
void ViderEnregistrementCahierDeTexte(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionCahierDeTexte::Taille);
}

bool SupprimerCahierDeTexte() { return UniteCahierDeTexte.Supprimer(CM_SUPPRIMER_CAHIER_DE_TEXTE); }

// Deletes a log by record number and gives the caller its current log back. The result tells
// whether the number was found; when it was not, nothing is deleted.
bool SupprimerCahierDeTexteDeRecord(uint32_t aNumero) {
  UniteCahierDeTexte.EmpilerPosition();
  const bool lExiste = UniteCahierDeTexte.AllerA(aNumero);
  if (lExiste) SupprimerCahierDeTexte();
  UniteCahierDeTexte.DepilerPosition();
  return lExiste;
}

// aListe is both input and output: on return it holds the logs that are left. An empty list, or a
// table without handle, returns at once with the list as it was.
void SupprimerCahierDeTexteDuTableau(TypeLongSet& aListe) {
  void* h = UniteCahierDeTexte.Handle();
  if (aListe.Nombre <= 0 || !h) return;
  // Paired with DepilerCommande at the end; a return added in between would leave the command on
  // the stack.
  EmpilerCommande(CM_SUPPRIMER_CAHIER_DE_TEXTE_DU_TABLEAU);
  if (LienEstHorsModeExclusif()) {
    int32_t lTaille = 0;
    void* lTampon = nullptr;
    EcrireSelectionDansTampon(aListe, h, lTaille, lTampon);
    // The reply gets as many bytes as the request had; a negative size becomes 0 instead of a huge
    // unsigned one.
    std::vector<uint8_t> lReponse(static_cast<size_t>(lTaille > 0 ? lTaille : 0));
    const bool lOk = LienRequete(CM_SUPPRIMER_CAHIER_DE_TEXTE_DU_TABLEAU, 0, static_cast<uint32_t>(lTaille), lTampon,
                                 true, lReponse.data(), static_cast<uint32_t>(lReponse.size())) != 0;
    LibererTamponSelection(lTampon);
    // The answer block names what is left; a block that does not fit its size gives an empty list.
    LongSetReinitialiser(aListe);
    // After a failed request nothing is read, so the list stays empty as well.
    if (lOk && !lReponse.empty())
      LireSelectionDuTampon(lReponse.data(), static_cast<int32_t>(lReponse.size()), h, GenreTableCahierDeTexte, aListe);
  } else {
    // Copied first, because the list is emptied and then refilled during the loop.
    std::vector<uint32_t> lCopie(aListe.Elements, aListe.Elements + aListe.Nombre);
    LongSetReinitialiser(aListe);
    const TypeAttenteListe lAttente = AttenteListe();
    // The waiting window opens for two logs or more, and only when its procedure is provided; the
    // calls below test the window again.
    void* lFenetre =
        (lCopie.size() > 1 && lAttente.Ouvrir) ? lAttente.Ouvrir(static_cast<uint32_t>(lCopie.size())) : nullptr;
    for (uint32_t n : lCopie) {
      // A number that no longer exists goes back into the list.
      if (!SupprimerCahierDeTexteDeRecord(n)) LongSetAjouterEnFin(n, aListe);
      if (lFenetre && lAttente.Decrementer) lAttente.Decrementer(lFenetre);
    }
    if (lFenetre && lAttente.Fermer) lAttente.Fermer(lFenetre);
  }
  DepilerCommande();
}

bool PourChaqueCahierDeTexteDeCours(TypeRappelTable aRappel, uint32_t aCours, void* aDonnees) {
  // Key 0 would select the logs whose course link is empty.
  if (aCours == 0) return false;
  return UniteCahierDeTexte.PourChaqueAvecCle(CahierDeTexte_detail::IndexCoursSemaines,
                                              {{DispositionCahierDeTexte::Cours, 4, aCours}}, aRappel, aDonnees);
}

// Collects the numbers before deleting, so the index is not walked while it changes. The list
// belongs to this routine, which frees it; a course without logs gives an empty list and the
// deletion returns at once.
void SupprimerCahiersDeTexteDeCours(uint32_t aCours) {
  if (aCours == 0) return;
  TypeLongSet lListe{};
  for (uint32_t n : UniteCahierDeTexte.NumerosAvecCle(CahierDeTexte_detail::IndexCoursSemaines,
                                                      {{DispositionCahierDeTexte::Cours, 4, aCours}}))
    LongSetAjouterEnFin(n, lListe);
  SupprimerCahierDeTexteDuTableau(lListe);
  LongSetLiberer(lListe);
}

// Searches for the exact pair of course and weeks: all seven week bytes must match. The key is
// built in the table's own record buffer, so whatever was loaded there is lost, even when nothing
// is found.
bool TrouverCahierDeTexteDeCours(uint32_t aCours, const uint8_t aSemaines[7]) {
  namespace C = DispositionCahierDeTexte;
  uint8_t* e = UniteCahierDeTexte.Enregistrement();
  if (!e) return false;
  ViderEnregistrementCahierDeTexte(e);
  std::memcpy(e + C::Cours, &aCours, 4);
  std::memcpy(e + C::Semaines, aSemaines, 7);
  XiChercher(e, CahierDeTexte_detail::IndexCoursSemaines);
  return StatutXi == XI_TROUVE;
}

// A log is visible when published, or else once the lesson of its first week is over. With no
// current log, no week set or a course that cannot be found, it is not visible.
bool CahierDeTexteVisible() {
  namespace C = DispositionCahierDeTexte;
  const uint8_t* e = UniteCahierDeTexte.Enregistrement();
  if (!e || XiNumeroCourant(UniteCahierDeTexte.Handle()) == 0) return false;
  if (e[C::Publie] != 0) return true;
  int32_t lSemaine = -1;
  // Week s is bit s % 8 of byte s / 8: week 10 is bit 2 of byte 1. Seven bytes hold bits 0 to 55,
  // and bit 0 is not used.
  for (int32_t s = 1; s < 56 && lSemaine < 0; ++s)  // weeks count from 1
    if (e[C::Semaines + s / 8] & (1u << (s % 8))) lSemaine = s;
  if (lSemaine < 0) return false;
  const uint32_t lCours = LireChamp32(e + C::Cours);
  bool lVisible = false;
  // The course table is shared, so the caller's current course is put back after the reading.
  UniteCours.EmpilerPosition();
  if (UniteCours.AllerA(lCours)) {
    const uint32_t lPlace = UniteCours.Valeur32(DispositionCours::Place);
    const uint32_t lDuree = UniteCours.Valeur32(DispositionCours::Duree);
    // At least 1, since the value divides below.
    const int32_t lParJour = Parametres().PlacesParJour > 0 ? Parametres().PlacesParJour : 1;
    // With 10 places a day, place 23 and duration 2 give 3 + 2 = 5. A lesson ending the day, place
    // 28 and duration 2, gives 10 and not 0, so it keeps the end of its own day.
    const int32_t lFinDansJour = static_cast<int32_t>(lPlace % static_cast<uint32_t>(lParJour) + lDuree);
    // Adds the time of day at which the lesson ends to the date of its day in the chosen week.
    const TDateTime lFin = DateDePlace(PlaceAnneeDePlaceSemaine(lPlace, static_cast<uint32_t>(lSemaine))) +
                           HeureDeLibelle(LibelleHeure(lFinDansJour));
    lVisible = Now() > lFin;
  }
  UniteCours.DepilerPosition();
  return lVisible;
}

bool SupprimerTravailAFaire() { return UniteTravailAFaire.Supprimer(CM_SUPPRIMER_TRAVAIL_A_FAIRE); }

bool PourChaqueTravailAFaireDeCahier(TypeRappelTable aRappel, uint32_t aCahier, void* aDonnees) {
  // Without this test, 0 would select the homework attached to no log.
  if (aCahier == 0) return false;
  return UniteTravailAFaire.PourChaqueAvecCle(CahierDeTexte_detail::IndexTravailDeCahier,
                                              {{DispositionTravailAFaire::CahierDeTexte, 4, aCahier}}, aRappel,
                                              aDonnees);
}

void EnregistrerUniteCahierDeTexte() {
  EnregistrerUnite(
      "CahierDeTexte",
      [] {
        for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCahierDeTexte), &UniteCategorieCahierDeTexte,
                               static_cast<TUniteTable*>(&UniteTravailAFaire), &UniteModeleTravailAFaire, &UniteTexte})
          EnregistrerUniteTable(*u);
        // Same kind as the one given to LireSelectionDuTampon when the server's answer to a list
        // deletion is read.
        EnregistrerGenreTable(GenreTableCahierDeTexte, &CahierDeTexte_detail::TrouverParReference);
        ProceduresCours.AvecCahierDeTexte = &CahierDeTexte_detail::AvecCahierDeTexte;
        ProceduresCours.SupprimerDependances = &CahierDeTexte_detail::SupprimerDependancesCours;
      },
      [] {
        // Cleared at stop, so the course unit keeps no pointer to procedures whose tables are no
        // longer in service.
        ProceduresCours.AvecCahierDeTexte = nullptr;
        ProceduresCours.SupprimerDependances = nullptr;
      });
}
