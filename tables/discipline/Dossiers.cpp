/*
 * Keeps disciplinary files consistent with the elements that attach events to them. Deletion runs
 * in both directions: a file's cascade deletes the events it alone refers to, and an event's
 * deletion removes its elements and possibly the emptied file, with a no-cascade flag stopping one
 * direction from restarting the other. Most routines work on the current record of a shared table
 * unit, so they save and restore positions around each move. The last routines copy, snapshot or
 * move the elements and follow-ups of an absence when another absence record takes its place.
 */
#include "tables/discipline/Dossiers.h"

#include <cstring>
#include <functional>
#include <vector>

#include "link/NetXi.h"
#include "store/Xi.h"
#include "tables/LienServeur.h"
#include "tables/discipline/OutilsDiscipline.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Sanctions.h"
#include "tables/discipline/Suivis.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Discipline.h"

namespace OD = OutilsDiscipline;

namespace Dossiers_detail {
namespace D = DispositionDossier;
namespace E = DispositionElementDossier;

// Every field sits 4 bytes further in memory than in the image, for example Date at 36 against 32.
// Faits has capacity 255 but takes 256 bytes, which is why Drapeau1 falls at 44 + 256 = 300. No
// extra index is declared, so files are reached by number or through their elements.
TypeDescriptionTable DescriptionDossier() {
  return {"TableDossier",
          NumeroTable::Dossier,
          0x87,
          D::Taille,
          304,
          {{OD::G::Copie, D::Etat, 4, 1},
           {OD::G::Lien, D::Eleve, 8, 4, NumeroTable::Eleve},
           {OD::G::Lien, D::Objet, 12, 4, NumeroTable::ObjetDossier},
           {OD::G::Lien, D::Agent, 16, 4, NumeroTable::Agent},
           {OD::G::Lien, D::Lieu, 20, 4, NumeroTable::LieuDossier},
           {OD::G::Lien, D::Acteur1, 24, 4, NumeroTable::ActeurDossier},
           {OD::G::Lien, D::Acteur2, 28, 4, NumeroTable::ActeurDossier},
           {OD::G::Copie, D::Date, 32, 8},
           {OD::G::Texte, D::Faits, 40, 255},
           {OD::G::Copie, D::Drapeau1, 296, 1},
           {OD::G::Copie, D::Drapeau2, 297, 1}},
          {}};
}

// Cible carries -1 as its linked table because the table depends on the record's kind;
// TUniteElementDossier::TableLiee supplies it. The positions in the index list matter: the
// searches in this code ask for index 2 or 4 by number.
TypeDescriptionTable DescriptionElement() {
  const TypeIndexTable lParDossier{false, {{E::Dossier, 4, &ComparaisonEntiersLongs}}};
  return {"TableElementDossier",
          NumeroTable::ElementDossier,
          0x89,
          E::Taille,
          20,
          {{OD::G::Lien, E::Dossier, 4, 4, NumeroTable::Dossier},
           {OD::G::Copie, E::Genre, 8, 1},
           {OD::G::Lien, E::Cible, 12, 4, -1},
           {OD::G::Copie, E::Drapeaux, 16, 4}},
          // 2 file; 3 as 2 (kept so that 4 keeps its number); 4 kind, then target.
          {lParDossier,
           lParDossier,
           {false, {{E::Genre, 1, &ComparaisonCaracteres}, {E::Cible, 4, &ComparaisonEntiersLongs}}}}};
}

// Record aNumero of aUnite loaded under a saved position; aLire reads it.
uint32_t ObjetDeDossier(uint32_t aDossier) {
  // Stays 0 when the file cannot be reached, the same value as a file without a topic.
  uint32_t r = 0;
  OD::Sur(UniteDossier, aDossier, [&] { r = UniteDossier.Valeur32(D::Objet); });
  return r;
}

uint32_t NombreElementsDuDossier(uint32_t aDossier) {
  return static_cast<uint32_t>(UniteElementDossier.NumerosAvecCle(2, {{E::Dossier, 4, aDossier}}).size());
}

// The element aElement deleted, positions of the element table kept.
void SupprimerElement(uint32_t aElement) {
  OD::Sur(UniteElementDossier, aElement, [] { SupprimerElementDossier(); });
}
}  // namespace Dossiers_detail

TUniteDossier UniteDossier(Dossiers_detail::DescriptionDossier());
TUniteElementDossier UniteElementDossier(Dossiers_detail::DescriptionElement());

// Resolves the target link from the record itself; for other fields the table fixed in the
// description is returned. The kind must therefore already be set in the record when its target is
// interpreted.
int16_t TUniteElementDossier::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  if (aChamp.OffsetMemoire != DispositionElementDossier::Cible) return aChamp.TableLiee;
  // Indexed directly by GenreElementDossier, so the order here must follow the values 0 to 5 of
  // those constants.
  static constexpr int16_t Tables[] = {NumeroTable::Absence,  NumeroTable::Retard,   NumeroTable::Dispense,
                                       NumeroTable::Punition, NumeroTable::Sanction, NumeroTable::Communication};
  // The top bit is not part of the kind: 0x83 gives 3, the punishment table. A kind above 5 gives
  // -1 instead of reading past the array.
  const uint8_t k = aEnregistrement[DispositionElementDossier::Genre] & 0x7F;
  return k <= 5 ? Tables[k] : -1;
}

// The buffer must hold the full 304 bytes of the memory record, since all of them are overwritten.
void InitialiserDossier(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionDossier::Taille);
  aEnregistrement[DispositionDossier::Drapeau1] = 1;
}

void ViderEnregistrementElementDossier(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionElementDossier::Taille);
}

bool CreerDossier(const uint8_t* aEnregistrement) { return UniteDossier.Creer(CM_CREER_DOSSIER, aEnregistrement); }

bool ModifierObjetDossierDossier(uint32_t aObjet) {
  uint32_t lIdent = 0;
  // The argument is a record number, while the request needs the identifier. Resolving it first
  // makes an unknown topic fail before either path below has any effect.
  if (!IdentDeLienResolu(NumeroTable::ObjetDossier, aObjet, lIdent)) return false;
  if (!UniteDossier.Existe()) return false;
  if (LienEstHorsModeExclusif()) {
    // The command stays stacked just for the duration of the request; the result is kept in a
    // variable so that the unstacking happens on refusal as well. This path does not touch the
    // local record.
    EmpilerCommande(CM_MODIFIER_OBJETDOSSIER_DOSSIER);
    const bool r = LienRequete(CM_MODIFIER_OBJETDOSSIER_DOSSIER, UniteDossier.Ident(), 4, &lIdent, false) != 0;
    DepilerCommande();
    return r;
  }
  // The local record stores the link as a record number, so aObjet is written here and not lIdent.
  return UniteDossier.ModifierChamp(CM_MODIFIER_OBJETDOSSIER_DOSSIER, DispositionDossier::Objet, &aObjet, 4);
}

bool SupprimerDossier() { return UniteDossier.Supprimer(CM_SUPPRIMER_DOSSIER); }

// Each element with the no-cascade flag set: events only this file refers to
// go with it (a punishment only when its topic requires a file).
void TUniteDossier::CascadeSuppression() {
  namespace E = DispositionElementDossier;
  // Taken from the handle, so the file must still be the current record when the cascade starts.
  const uint32_t lDossier = XiNumeroCourant(Handle());
  // Handed to the event deletions below so that SupprimerElementsDeCible, on finding this file
  // emptied, does not delete it again from within its own deletion.
  const uint8_t lSansCascade = 1;
  // The element numbers are gathered before the loop, which deletes those same elements as it
  // goes.
  for (uint32_t lElement : UniteElementDossier.NumerosAvecCle(2, {{E::Dossier, 4, lDossier}})) {
    UniteElementDossier.EmpilerPosition();
    if (UniteElementDossier.AllerA(lElement)) {
      const uint8_t lGenre = UniteElementDossier.Octet(E::Genre);
      const uint8_t k = lGenre & 0x7F;
      const uint32_t lCible = UniteElementDossier.Valeur32(E::Cible);
      bool lSeul = true;
      // Absences, lateness and exemptions (kinds 0 to 2) outlive the file, as does an event with
      // more than one element. A punishment in two files counts 2 and stays. One listed twice in
      // this file counts 2 at its first element, then 1 at the second once the first is gone, and
      // becomes deletable. The count uses the whole kind byte, top bit included.
      if (lCible == 0 || k <= GenreElementDossier::Dispense || k > GenreElementDossier::Communication ||
          NombreElementsDeCible(lGenre, lCible) != 1)
        lSeul = false;
      if (lSeul) {
        // The casts give the three branches a common type, so that one positioning call serves
        // every kind.
        TUniteTable& lUnite = k == GenreElementDossier::Punition   ? static_cast<TUniteTable&>(UnitePunition)
                              : k == GenreElementDossier::Sanction ? static_cast<TUniteTable&>(UniteSanction)
                                                                   : static_cast<TUniteTable&>(UniteCommunication);
        OD::Sur(lUnite, lCible, [&] {
          if (k == GenreElementDossier::Punition) {
            // Leaves the lambda only: the punishment is kept, but its element is still deleted
            // further down.
            if (!ObjetImposeDossier(UnitePunition.Valeur32(DispositionPunition::Objet))) return;
            SupprimerPunition(&lSansCascade);
          } else if (k == GenreElementDossier::Sanction) {
            SupprimerSanction(&lSansCascade);
          } else {
            SupprimerCommunication(&lSansCascade);
          }
        });
      }
      // The target's own deletion removed the element; otherwise it goes alone.
      if (UniteElementDossier.AllerA(lElement)) SupprimerElementDossier();
    }
    // Balances the push even when the element could not be reached.
    UniteElementDossier.DepilerPosition();
  }
}

bool CreerElementDossier(const uint8_t* aEnregistrement, const uint8_t* aModele) {
  return UniteElementDossier.Creer(CM_CREER_ELEMENT_DOSSIER, aEnregistrement, aModele);
}

bool SupprimerElementDossier() { return UniteElementDossier.Supprimer(CM_SUPPRIMER_ELEMENT_DOSSIER); }

// The result tells whether the file was reached, not whether its deletion was accepted.
bool SupprimerDossierDeRecord(uint32_t aDossier) {
  bool lExiste = false;
  OD::Sur(UniteDossier, aDossier, [&] {
    lExiste = true;
    SupprimerDossier();
  });
  return lExiste;
}

bool PourChaqueElementDeDossier(TypeRappelTable aRappel, void* aDonnees) {
  if (!UniteDossier.Existe()) return false;
  const uint32_t lDossier = XiNumeroCourant(UniteDossier.Handle());
  return UniteElementDossier.PourChaqueAvecCle(2, {{DispositionElementDossier::Dossier, 4, lDossier}}, aRappel,
                                               aDonnees);
}

uint32_t NombreElementsDeDossier() {
  if (!UniteDossier.Existe()) return 0;
  return Dossiers_detail::NombreElementsDuDossier(XiNumeroCourant(UniteDossier.Handle()));
}

// The kind is matched as a whole byte, so a caller holding a stored kind passes it unmasked, as
// CascadeSuppression does.
bool PourChaqueElementDeCible(uint8_t aGenre, uint32_t aCible, TypeRappelTable aRappel, void* aDonnees) {
  namespace E = DispositionElementDossier;
  return UniteElementDossier.PourChaqueAvecCle(4, {{E::Genre, 1, aGenre}, {E::Cible, 4, aCible}}, aRappel, aDonnees);
}

uint32_t NombreElementsDeCible(uint8_t aGenre, uint32_t aCible) {
  namespace E = DispositionElementDossier;
  return static_cast<uint32_t>(
      UniteElementDossier.NumerosAvecCle(4, {{E::Genre, 1, aGenre}, {E::Cible, 4, aCible}}).size());
}

void SupprimerElementsDeCible(uint8_t aGenre, uint32_t aCible, uint8_t aSansCascade) {
  namespace E = DispositionElementDossier;
  if (!UniteElementDossier.Existe()) return;
  // The topic of the record being deleted; other kinds never match a file's topic.
  bool lAvecObjet = false;
  uint32_t lObjet = 0;
  const uint8_t k = aGenre & 0x7F;
  if (k == GenreElementDossier::Punition) {
    // The punishment is looked up by number and its table put back afterwards, so it need not be
    // the current one.
    OD::Sur(UnitePunition, aCible, [&] {
      lAvecObjet = true;
      lObjet = UnitePunition.Valeur32(DispositionPunition::Objet);
    });
  } else if (k == GenreElementDossier::Sanction && UniteSanction.Existe()) {
    // Here aCible is not used to find the topic: the sanction table must already stand on the
    // record being deleted.
    lAvecObjet = true;
    lObjet = UniteSanction.Valeur32(DispositionSanction::Objet);
  }
  for (uint32_t lElement : UniteElementDossier.NumerosAvecCle(4, {{E::Genre, 1, aGenre}, {E::Cible, 4, aCible}})) {
    // Both positions are saved because deleting the element moves one table and deleting the
    // emptied file moves the other.
    UniteDossier.EmpilerPosition();
    UniteElementDossier.EmpilerPosition();
    if (UniteElementDossier.AllerA(lElement)) {
      // The file number and its topic have to be read before the deletion, after which the element
      // can no longer supply them.
      const uint32_t lDossier = UniteElementDossier.Valeur32(E::Dossier);
      const bool lMemeObjet = lAvecObjet && Dossiers_detail::ObjetDeDossier(lDossier) == lObjet;
      SupprimerElementDossier();
      // The count is taken after the deletion: a file that had two elements now gives 1 and stays.
      // When the file does go, it has no element left, so its own cascade finds nothing to do. A
      // communication leaves lAvecObjet false and so never takes its file along.
      if (lDossier != 0 && Dossiers_detail::NombreElementsDuDossier(lDossier) == 0 && lMemeObjet && aSansCascade == 0)
        SupprimerDossierDeRecord(lDossier);
    }
    UniteElementDossier.DepilerPosition();
    UniteDossier.DepilerPosition();
  }
}

bool CreerDossierDePunition() {
  namespace P = DispositionPunition;
  if (!UnitePunition.Existe() || !UniteDossier.Existe() || !UniteElementDossier.Existe()) return false;
  // Kept before anything is created, since it becomes the element's target.
  const uint32_t lPunition = XiNumeroCourant(UnitePunition.Handle());
  std::vector<uint8_t> lDossier(DispositionDossier::Taille);
  InitialiserDossier(lDossier.data());
  // Links are copied as raw record numbers, which stay valid because both records refer to the
  // same tables.
  std::memcpy(lDossier.data() + DispositionDossier::Eleve, UnitePunition.Enregistrement() + P::Eleve, 4);
  std::memcpy(lDossier.data() + DispositionDossier::Objet, UnitePunition.Enregistrement() + P::Objet, 4);
  std::memcpy(lDossier.data() + DispositionDossier::Date, UnitePunition.Enregistrement() + P::DateDemande, 8);
  if (!CreerDossier(lDossier.data())) return false;
  std::vector<uint8_t> lElement(DispositionElementDossier::Taille);
  // Read only after the creation succeeded, because the file table then stands on the new record.
  const uint32_t lNumeroDossier = XiNumeroCourant(UniteDossier.Handle());
  std::memcpy(lElement.data() + DispositionElementDossier::Dossier, &lNumeroDossier, 4);
  lElement[DispositionElementDossier::Genre] = GenreElementDossier::Punition;
  std::memcpy(lElement.data() + DispositionElementDossier::Cible, &lPunition, 4);
  return CreerElementDossier(lElement.data());
}

void ReporterObjetSurDossiersDePunition(uint32_t aAncienObjet, uint32_t aNouvelObjet) {
  if (!UnitePunition.Existe()) return;
  const uint32_t lPunition = XiNumeroCourant(UnitePunition.Handle());
  // The topic table is restored at the end, so the caller finds it where it was.
  UniteObjetDossier.EmpilerPosition();
  for (uint32_t lElement :
       UniteElementDossier.NumerosAvecCle(4, {{DispositionElementDossier::Genre, 1, GenreElementDossier::Punition},
                                              {DispositionElementDossier::Cible, 4, lPunition}})) {
    uint32_t lDossier = 0;
    OD::Sur(UniteElementDossier, lElement,
            [&] { lDossier = UniteElementDossier.Valeur32(DispositionElementDossier::Dossier); });
    OD::Sur(UniteDossier, lDossier, [&] {
      // A file whose topic already differed from the punishment's old one keeps its own topic.
      if (UniteDossier.Valeur32(DispositionDossier::Objet) == aAncienObjet) ModifierObjetDossierDossier(aNouvelObjet);
    });
  }
  UniteObjetDossier.DepilerPosition();
}

void SupprimerDossierDElementCourant() {
  if (!UniteElementDossier.Existe()) return;
  const uint32_t lDossier = UniteElementDossier.Valeur32(DispositionElementDossier::Dossier);
  // Deleting the file removes its single element through the cascade. That cascade also deletes
  // the event when nothing else refers to it, including a punishment whose topic requires a file;
  // to keep such a punishment, its topic must have changed before this call.
  if (lDossier != 0 && Dossiers_detail::NombreElementsDuDossier(lDossier) == 1)
    SupprimerDossierDeRecord(lDossier);
  else
    SupprimerElementDossier();
}

bool CopierElementsLiesAbsence(int32_t aIdentAncienne, int32_t aIdentNouvelle, TJournalReprise& aJournal) {
  namespace E = DispositionElementDossier;
  namespace S = DispositionSuivis;
  if (aIdentAncienne == aIdentNouvelle || aIdentAncienne == 0) return true;
  const uint32_t lAncienne = static_cast<uint32_t>(aIdentAncienne);
  const uint32_t lNouvelle = static_cast<uint32_t>(aIdentNouvelle);
  std::vector<uint32_t> lElements, lSuivis;
  // Both lists are complete before the first copy, so new elements and follow-ups cannot join the
  // ones being walked.
  if (UniteElementDossier.Existe())
    lElements =
        UniteElementDossier.NumerosAvecCle(4, {{E::Genre, 1, GenreElementDossier::Absence}, {E::Cible, 4, lAncienne}});
  if (UniteSuivis.Existe()) lSuivis = SuivisDeSource(GenreSuivis::Absence, lAncienne);
  // With no new absence, success means there was nothing to carry over.
  if (lNouvelle == 0) return lElements.empty() && lSuivis.empty();
  bool lFait = true;
  for (uint32_t lElement : lElements) {
    OD::Sur(UniteElementDossier, lElement, [&] {
      std::vector<uint8_t> lCopie(UniteElementDossier.Enregistrement(),
                                  UniteElementDossier.Enregistrement() + E::Taille);
      // The untouched copy is passed as the model, so it must be taken before the target is
      // replaced.
      const std::vector<uint8_t> lModele = lCopie;
      std::memcpy(lCopie.data() + E::Cible, &lNouvelle, 4);
      lFait = CreerElementDossier(lCopie.data(), lModele.data());
      // Noted while the table is still on the new record; the delete command is what undoes the
      // creation.
      if (lFait) aJournal.NoterCreation(UniteElementDossier, CM_SUPPRIMER_ELEMENT_DOSSIER);
    });
    // Inside the lambda a return would not leave the function, hence the flag tested here.
    if (!lFait) return false;
  }
  for (uint32_t lSuivi : lSuivis) {
    OD::Sur(UniteSuivis, lSuivi, [&] {
      std::vector<uint8_t> lCopie(UniteSuivis.Enregistrement(), UniteSuivis.Enregistrement() + S::Taille);
      const std::vector<uint8_t> lModele = lCopie;
      std::memcpy(lCopie.data() + S::Source, &lNouvelle, 4);
      lFait = CreerSuivis(lCopie.data(), lModele.data());
      if (lFait) aJournal.NoterCreation(UniteSuivis, CM_SUPPRIMER_SUIVIS);
    });
    if (!lFait) return false;
  }
  return true;
}

std::function<bool(int32_t)> ClicheElementsLiesAbsence(int32_t aNumero) {
  namespace E = DispositionElementDossier;
  namespace S = DispositionSuivis;
  using TCliche = std::vector<std::vector<uint8_t>>;
  const auto lElementsDe = [](uint32_t n) {
    return UniteElementDossier.Existe()
               ? UniteElementDossier.NumerosAvecCle(4, {{E::Genre, 1, GenreElementDossier::Absence}, {E::Cible, 4, n}})
               : std::vector<uint32_t>{};
  };
  const auto lSuivisDe = [](uint32_t n) {
    return UniteSuivis.Existe() ? SuivisDeSource(GenreSuivis::Absence, n) : std::vector<uint32_t>{};
  };
  // Copies the record bytes themselves, since the originals may be gone when the snapshot is used.
  const auto lClicher = [](TUniteTable& aTable, const std::vector<uint32_t>& aNumeros, uint32_t aTaille) {
    TCliche l;
    for (uint32_t n : aNumeros)
      OD::Sur(aTable, n, [&] { l.emplace_back(aTable.Enregistrement(), aTable.Enregistrement() + aTaille); });
    return l;
  };
  const uint32_t lNumero = static_cast<uint32_t>(aNumero);
  const TCliche lElements = lClicher(UniteElementDossier, lElementsDe(lNumero), E::Taille);
  const TCliche lSuivis = lClicher(UniteSuivis, lSuivisDe(lNumero), S::Taille);
  // Captures by value: the snapshots and both search helpers must outlive this call.
  return [=](int32_t aNumeroNouvelle) {
    const uint32_t lNouvelle = static_cast<uint32_t>(aNumeroNouvelle);
    if (lNouvelle == 0) return lElements.empty() && lSuivis.empty();
    bool lFait = true;
    // Clears what the new absence already carries, otherwise the records restored below would be
    // added to it as duplicates.
    for (uint32_t n : lElementsDe(lNouvelle))
      OD::Sur(UniteElementDossier, n, [&] { lFait = lFait && SupprimerElementDossier(); });
    for (uint32_t n : lSuivisDe(lNouvelle)) OD::Sur(UniteSuivis, n, [&] { lFait = lFait && SupprimerSuivis(); });
    for (const std::vector<uint8_t>& e : lElements) {
      std::vector<uint8_t> lCopie = e;
      std::memcpy(lCopie.data() + E::Cible, &lNouvelle, 4);
      // Once one step has failed, the flag short-circuits all later deletions and creations; what
      // was done before it remains done.
      lFait = lFait && CreerElementDossier(lCopie.data(), e.data());
    }
    for (const std::vector<uint8_t>& s : lSuivis) {
      std::vector<uint8_t> lCopie = s;
      std::memcpy(lCopie.data() + S::Source, &lNouvelle, 4);
      lFait = lFait && CreerSuivis(lCopie.data(), s.data());
    }
    return lFait;
  };
}

bool DeplacerElementsLiesAbsence(int32_t aIdentAncienne, int32_t aIdentNouvelle) {
  namespace E = DispositionElementDossier;
  if (aIdentAncienne == aIdentNouvelle || aIdentAncienne == 0) return true;
  const uint32_t lAncienne = static_cast<uint32_t>(aIdentAncienne);
  std::vector<uint32_t> lElements, lSuivis;
  // Lists the originals before copying, so the deletions at the end apply to exactly these
  // records.
  if (UniteElementDossier.Existe())
    lElements =
        UniteElementDossier.NumerosAvecCle(4, {{E::Genre, 1, GenreElementDossier::Absence}, {E::Cible, 4, lAncienne}});
  if (UniteSuivis.Existe()) lSuivis = SuivisDeSource(GenreSuivis::Absence, lAncienne);
  // Every copy is made before an original goes: a copy refused takes back
  // those made and leaves the originals where they were.
  TJournalReprise j;
  if (!CopierElementsLiesAbsence(aIdentAncienne, aIdentNouvelle, j)) {
    j.Defaire();
    return false;
  }
  // Reached only once every copy exists. With no new absence and nothing attached, both lists are
  // empty and the move succeeds without effect.
  for (uint32_t n : lElements) Dossiers_detail::SupprimerElement(n);
  for (uint32_t n : lSuivis) SupprimerSuivisDeNumero(n);
  return true;
}
