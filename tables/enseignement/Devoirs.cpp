/*
 * Keeps the assessments and the pupils' marks in two record tables, and keeps each assessment's
 * mean and deviations in step with its marks. Most routines act on the current record of a table,
 * so a caller positions it first. A deletion or service change goes to the server as a request
 * when LienEstHorsModeExclusif is true, and is otherwise made in the local tables. Deleting a mark
 * can recompute its assessment: the marks are gathered into a list, the new values are stored, and
 * the difference is carried into running sums reached through ProceduresDevoirs.
 */
#include "tables/enseignement/Devoirs.h"

#include <cstring>

#include "link/NetXi.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"

TypeProceduresDevoirs ProceduresDevoirs;

namespace Devoirs_detail {
namespace DD = DispositionDevoir;
namespace DN = DispositionNoteDEleve;

// Copie entries take a run of bytes that may cover several neighbouring fields: the 13 bytes from
// Moyenne include both deviations. Moving a field in DispositionDevoir therefore changes the
// 80-byte image.
TypeDescriptionTable DescriptionDevoir() {
  using G = GenreChampImage;
  return {"TableDevoir",
          NumeroTable::Devoir,
          0x34,
          DD::Taille,
          80,
          {{G::Lien, DD::Service, 4, 4, NumeroTable::Service},
           {G::Copie, DD::Date, 8, 10},
           {G::Texte, DD::TexteCourt, 18, 10},
           {G::Copie, DD::Moyenne, 30, 13},
           {G::Texte, DD::Commentaire, 43, 20},
           {G::Copie, DD::Mot, 64, 4},
           {G::Copie, DD::ValeurA, 72, 8}},
          {}};
}

// The two keys hold the same pair in opposite orders. The walks name them by number from 1: key 1
// finds the marks of an assessment, key 2 those of a pupil.
TypeDescriptionTable DescriptionNote() {
  using G = GenreChampImage;
  TypeDescriptionTable d{
      "TableNoteDEleve",
      NumeroTable::NoteDEleve,
      0x38,
      DN::Taille,
      12,
      {{G::Lien, DN::Eleve, 4, 4, NumeroTable::Eleve}, {G::Lien, DN::Devoir, 8, 4, NumeroTable::Devoir}},
      {{false, {{DN::Devoir, 4, &ComparaisonCardinaux}, {DN::Eleve, 4, &ComparaisonCardinaux}}},
       {false, {{DN::Eleve, 4, &ComparaisonCardinaux}, {DN::Devoir, 4, &ComparaisonCardinaux}}}}};
  d.SansIdent = true;
  return d;
}

// Copied rather than read through a cast pointer, since a record offset need not be aligned for
// the type.
ValeurNote Note16(const uint8_t* e, uint16_t o) {
  ValeurNote v;
  std::memcpy(&v, e + o, 2);
  return v;
}

// The assessment's date, record aDevoir; false when it does not load. Position kept.
bool DateDevoir(uint32_t aDevoir, TDateTime& aDate) {
  if (!UniteDevoir.Existe()) return false;
  UniteDevoir.EmpilerPosition();
  const bool r = UniteDevoir.AllerA(aDevoir);
  if (r) std::memcpy(&aDate, UniteDevoir.Enregistrement() + DD::Date, 8);
  UniteDevoir.DepilerPosition();
  return r;
}
}  // namespace Devoirs_detail

TUniteDevoir UniteDevoir(Devoirs_detail::DescriptionDevoir());
TUniteNoteDEleve UniteNoteDEleve(Devoirs_detail::DescriptionNote());

// The file image differs from the table's own one, so that one is built in s and repacked. Its
// bytes 40 and 41 are dropped, 42 to 63 move down to 40 to 61, the four bytes at 64 go to 62, and
// 66 to 71 are zeroed. The first 40 bytes and the last 8 keep their places. Mode 2 returns true
// with aImage untouched.
bool TUniteDevoir::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) {
  if (aMode == 2) return true;
  uint8_t s[80];
  TUniteTable::VersEnregistrementFichier(aEnregistrement, s, aTag, aMode);
  std::memcpy(aImage, s, 40);
  aImage[40] = s[42];
  std::memcpy(aImage + 41, s + 43, 21);
  std::memcpy(aImage + 62, s + 64, 4);  // word, bytes A and B
  std::memset(aImage + 66, 0, 6);
  std::memcpy(aImage + 72, s + 72, 8);
  return true;
}

// The section keeps the unpacked layout; the qualified call bypasses the repacking override above.
void TUniteDevoir::VersEnregistrementSection(uint8_t* aEnregistrement, uint8_t* aImage) {
  TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, 0, 1);
}

void TUniteDevoir::AvantEcritureListee() {
  if (ModeFichierProfesseur) Enregistrement()[DispositionDevoir::FichierProfesseur] = 1;
}

void TUniteNoteDEleve::EcrireTable(TStream& aFlux, const TypeLongSet* aListe) {
  if (aListe)
    EcrireListeDeNumeros(aFlux, *aListe);
  else
    TUniteTable::EcrireTable(aFlux, aListe);
}

// Replaces one assessment's share in the coefficient-weighted sums. The mean alone (index 0)
// decides whether the assessment counts, and the deviations follow it. In plain units, with weight
// 3, mean sum 30 and coefficient 1, a mean going from 10 to 12 gives 30 - 10 + 12 = 32 with the
// weight still 3; losing the mean gives 20 and weight 2.
void MettreAJourSommesDevoirs(TypeSommesDevoirs& aSommes, ValeurNote aCoefficient, const ValeurNote aAnciens[3],
                              const ValeurNote aNouveaux[3]) {
  ValeurNoteLong* lSommes[3] = {&aSommes.Moyennes, &aSommes.EcartsDessus, &aSommes.EcartsDessous};
  const ValeurNoteLong c = aCoefficient;
  const bool lAncienNombre = NoteEstValeur(aAnciens[0]), lNouveauNombre = NoteEstValeur(aNouveaux[0]);
  if (!lAncienNombre) {
    if (!lNouveauNombre) return;
    for (int i = 0; i < 3; ++i) *lSommes[i] = NoteAdditionnerLong(*lSommes[i], NoteMultiplier(c, aNouveaux[i]));
    // The weight grows only when the assessment starts to count; a mere change of mean leaves it
    // alone.
    aSommes.Poids = NoteAdditionnerLong(aSommes.Poids, c);
  } else if (aSommes.Poids == c) {
    // The total weight equals this coefficient, so no other weight is in the sums: they are set
    // afresh instead of adjusted, and nothing is left over from earlier updates.
    for (int i = 0; i < 3; ++i) *lSommes[i] = lNouveauNombre ? NoteMultiplier(c, aNouveaux[i]) : 0;
    if (!lNouveauNombre) aSommes.Poids = 0;
  } else if (lNouveauNombre) {
    for (int i = 0; i < 3; ++i)
      *lSommes[i] = NoteAdditionnerLong(NoteEcartLong(*lSommes[i], NoteMultiplier(c, aAnciens[i])),
                                        NoteMultiplier(c, aNouveaux[i]));
  } else {
    for (int i = 0; i < 3; ++i) *lSommes[i] = NoteEcartLong(*lSommes[i], NoteMultiplier(c, aAnciens[i]));
    aSommes.Poids = NoteEcartLong(aSommes.Poids, c);
  }
}

// False without a current record; otherwise the answer is the store status left by the rewrite.
bool ReecrireDevoir() {
  uint8_t* e = UniteDevoir.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}

bool ModifierDevoir(const uint8_t* aNouveau) { return UniteDevoir.Modifier(CM_MODIFIER_DEVOIR, aNouveau); }

// aService is a record number, which is what the local record stores, while the server is sent the
// service's ident. A service that does not load is refused before either road is taken.
bool ModifierNumeroServiceDevoir(uint32_t aService) {
  uint8_t* e = UniteDevoir.Enregistrement();
  if (!e || !UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  const bool lCharge = UniteService.AllerA(aService);
  // Read before the position is restored, which makes another service current again.
  const uint32_t lIdent = UniteService.Ident();
  UniteService.DepilerPosition();
  if (!lCharge) return false;
  EmpilerCommande(CM_MODIFIER_NUMERO_SERVICE_DEVOIR);
  bool r;
  if (LienEstHorsModeExclusif()) {
    r = LienRequete(CM_MODIFIER_NUMERO_SERVICE_DEVOIR, UniteDevoir.Ident(), 4, &lIdent, false) != 0;
  } else {
    std::memcpy(e + DispositionDevoir::Service, &aService, 4);
    r = ReecrireDevoir();
    if (r) {
      int32_t lTag;
      std::memcpy(&lTag, e, 4);
      SignalerModification(1, NumeroTable::Devoir, static_cast<uint32_t>(lTag));
      MarquerBaseModifiee();
    }
  }
  DepilerCommande();
  return r;
}

// Works on the current assessment. On the server road only the request is made here, and the
// result tells whether it succeeded.
bool CalculerMoyenneEtEcartTypeDevoir() {
  namespace DD = DispositionDevoir;
  uint8_t* e = UniteDevoir.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  if (LienEstHorsModeExclusif()) {
    EmpilerCommande(CM_CALCULER_MOYENNE_ET_ECART_TYPE_DEVOIR);
    const bool r = LienRequete(CM_CALCULER_MOYENNE_ET_ECART_TYPE_DEVOIR, UniteDevoir.Ident(), 0, nullptr, false) != 0;
    DepilerCommande();
    return r;
  }
  TypeListeNotes lListe;
  ListeNotesInitialiser(lListe);
  PourChaqueNoteDeDevoir(&AjouterNoteAListe, &lListe);
  // The old values must be taken before ModifierDevoir changes the record, as the sums need both
  // old and new.
  const ValeurNote lAnciens[3] = {Devoirs_detail::Note16(e, DD::Moyenne), Devoirs_detail::Note16(e, DD::EcartDessus),
                                  Devoirs_detail::Note16(e, DD::EcartDessous)};
  // Without a numeric mean, both deviations stay 0.
  ValeurNote lNouveaux[3] = {CalculerMoyenne(lListe, false, 256, 256, 0, 5120), 0, 0};
  if (NoteEstValeur(lNouveaux[0]) && lListe.Nombre > 0)
    EcartsMoyens(lListe, lNouveaux[1], lNouveaux[2], lNouveaux[0], 0);
  ListeNotesLiberer(lListe);
  std::vector<uint8_t> lNouveau(e, e + DD::Taille);
  // Written as three consecutive 2-byte values, so EcartDessus and EcartDessous must directly
  // follow Moyenne in the layout.
  for (int i = 0; i < 3; ++i) std::memcpy(lNouveau.data() + DD::Moyenne + 2 * i, &lNouveaux[i], 2);
  ModifierDevoir(lNouveau.data());
  const bool lChange = std::memcmp(lAnciens, lNouveaux, sizeof lAnciens) != 0;
  TypeSommesDevoirs lSommes;
  // The sums are touched only if a value changed and the assessment counted before or counts now;
  // a missing or failing LireSommes leaves them as they are.
  if ((NoteEstValeur(lAnciens[0]) || NoteEstValeur(lNouveaux[0])) && lChange && ProceduresDevoirs.LireSommes &&
      ProceduresDevoirs.LireSommes(lSommes)) {
    MettreAJourSommesDevoirs(lSommes, Devoirs_detail::Note16(e, DD::Coefficient), lAnciens, lNouveaux);
    if (ProceduresDevoirs.EcrireSommes) ProceduresDevoirs.EcrireSommes(lSommes);
  }
  return true;
}

// Takes a record number and restores the caller's position; 0 is ignored.
void CalculerMoyenneDevoir(uint32_t aDevoir) {
  if (aDevoir == 0 || !UniteDevoir.Existe()) return;
  UniteDevoir.EmpilerPosition();
  if (UniteDevoir.AllerA(aDevoir)) CalculerMoyenneEtEcartTypeDevoir();
  UniteDevoir.DepilerPosition();
}

// The result is always false, so a caller learns the outcome by trying to load the record again.
bool DetruireDevoir() {
  UniteDevoir.Supprimer(CM_DETRUIRE_DEVOIR);
  return false;
}

bool SupprimerDevoir() {
  uint8_t* e = UniteDevoir.Enregistrement();
  if (!e) return false;
  EmpilerCommande(CM_SUPPRIMER_DEVOIR);
  bool r = false;
  if (LienEstHorsModeExclusif()) {
    r = LienRequete(CM_SUPPRIMER_DEVOIR, UniteDevoir.Ident(), 0, nullptr, false) != 0;
  } else {
    const uint32_t n = XiNumeroCourant(e);
    if (n != 0 && UniteDevoir.AllerA(n)) {
      // Relations and marks go before the assessment, since both are found through it. Each step
      // may move the current record, hence the return to n before the next one.
      SupprimerRelationsDuDevoir();
      UniteDevoir.AllerA(n);
      // No recalculation here: the mean of an assessment about to disappear would be recomputed
      // for each mark.
      PourChaqueNoteDeDevoir([](void*) { return SupprimerNoteDEleve(false), false; }, nullptr);
      UniteDevoir.AllerA(n);
      DetruireDevoir();
      // The assessment's own deletion is the result, not its last mark's.
      r = !UniteDevoir.AllerA(n);
    }
  }
  DepilerCommande();
  return r;
}

// Nothing cascades from here: SupprimerDevoir removes the relations and marks itself.
void TUniteDevoir::CascadeSuppression() {}

// Deletes the current mark. aRecalculer asks for the assessment's mean to be recomputed, and
// travels as one byte on the server road.
bool SupprimerNoteDEleve(bool aRecalculer) {
  namespace DN = DispositionNoteDEleve;
  uint8_t* e = UniteNoteDEleve.Enregistrement();
  if (!e) return false;
  int32_t lTag;
  std::memcpy(&lTag, e, 4);
  EmpilerCommande(CM_SUPPRIMER_NOTE_D_ELEVE);
  bool r = false;
  if (LienEstHorsModeExclusif()) {
    const uint8_t lDrapeau = aRecalculer ? 1 : 0;
    r = LienRequete(CM_SUPPRIMER_NOTE_D_ELEVE, static_cast<uint32_t>(lTag), 1, &lDrapeau, false) != 0;
  } else {
    const uint32_t n = XiNumeroCourant(e);
    // Paired with TerminerModificationLocale below, which is reached even when no mark could be
    // loaded.
    DebuterModificationLocale(true, true);
    if (n != 0 && UniteNoteDEleve.AllerA(n)) {
      // Kept now because the mark's record is gone by the time the mean is recomputed.
      const uint32_t lDevoir = UniteNoteDEleve.Valeur32(DN::Devoir);
      std::memcpy(&lTag, e, 4);
      SignalerModification(2, NumeroTable::NoteDEleve, static_cast<uint32_t>(lTag));
      XiSupprimer(e);
      r = StatutXi == XI_AUCUN;
      // Runs after the deletion so that the removed mark no longer enters the mean.
      if (r && aRecalculer) CalculerMoyenneDevoir(lDevoir);
      if (r) MarquerBaseModifiee();
    }
    TerminerModificationLocale(nullptr);
  }
  DepilerCommande();
  return r;
}

// Needs a current assessment; without one nothing is walked and the result is false.
bool PourChaqueNoteDeDevoir(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t d = UniteDevoir.NumeroCourant();
  return d != 0 && UniteNoteDEleve.PourChaqueAvecCle(1, {{DispositionNoteDEleve::Devoir, 4, d}}, aRappel, aDonnees);
}

bool PourChaqueNoteDEleve(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  return lEleve != 0 &&
         UniteNoteDEleve.PourChaqueAvecCle(2, {{DispositionNoteDEleve::Eleve, 4, lEleve}}, aRappel, aDonnees);
}

// Both bounds are included and compared with their time part: with aFin at 200, an assessment
// dated 200 is kept and one at 200.4 is not. An aFin of 0 gives no walk. Both positions are
// restored at the end.
bool PourChaqueNoteDEleveSurPeriode(TypeRappelTable aRappel, void* aDonnees, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (aFin == 0 || lEleve == 0) return false;
  bool r = false;
  UniteNoteDEleve.EmpilerPosition();
  UniteDevoir.EmpilerPosition();
  for (uint32_t n : UniteNoteDEleve.NumerosAvecCle(2, {{DispositionNoteDEleve::Eleve, 4, lEleve}})) {
    TDateTime d;
    // Both tables are repositioned on each turn, so the callback finds the mark and its assessment
    // current and may move them. A mark whose assessment does not load is skipped.
    if (!UniteNoteDEleve.AllerA(n) || !UniteDevoir.AllerA(UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Devoir)))
      continue;
    std::memcpy(&d, UniteDevoir.Enregistrement() + DispositionDevoir::Date, 8);
    // The assignment keeps the callback's answer: true stops the walk and becomes the result.
    if (d >= aDebut && d <= aFin && (r = aRappel(aDonnees))) break;
  }
  UniteDevoir.DepilerPosition();
  UniteNoteDEleve.DepilerPosition();
  return r;
}

uint32_t NombreNotesDEleveSurPeriode(TDateTime aDebut, TDateTime aFin) {
  uint32_t n = 0;
  PourChaqueNoteDEleveSurPeriode([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n, aDebut, aFin);
  return n;
}

// Walk callback: it always answers false so that the walk goes on to the assessment's last mark.
bool AjouterNoteAListe(void* aListe) {
  const uint8_t* e = UniteNoteDEleve.Enregistrement();
  if (!e) return false;
  ListeNotesAjouter(Devoirs_detail::Note16(e, DispositionNoteDEleve::Note), 256, false, false, false, 5120, false,
                    *static_cast<TypeListeNotes*>(aListe));
  return false;
}
