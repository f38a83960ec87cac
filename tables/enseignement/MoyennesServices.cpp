/*
 * Computes a pupil's averages for a service over the filtered period, the same averages over the
 * year, and marks harmonised against other teachers of the meta-subject. For a period, the
 * relevant services are gathered, their marks go into shared accumulators keyed by subject,
 * sub-subject, group and teacher, and the accumulators are then reduced to final averages. The
 * yearly calculation repeats this for each period by switching the global period selection, then
 * restores it. Harmonising a mark needs its assessment to be current, since the comparison starts
 * from that record. The accumulators are global and rebuilt by each calculation, so calculations
 * must not be nested.
 */
#include "tables/enseignement/MoyennesServices.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Eleves.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

// At 0 no harmonised marks are collected. At 1 a teacher is compared only within the same Niveau;
// other values compare over all levels of the meta-subject.
uint8_t ModeHarmonisation = 0;

namespace MoyennesServices_detail {
namespace DS = DispositionService;
namespace DD = DispositionDevoir;
namespace RP = DispositionRelationProfMetaMatiere;

// The accumulators in creation order, found by their key.
std::vector<TypeCumulMoyennes> Cumuls;
// Holds positions in Cumuls and not pointers, because adding an accumulator may move the existing
// ones. Both must be cleared together.
std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, size_t> IndexCumuls;

ValeurNote LireNote(const uint8_t* e, uint16_t o) {
  ValeurNote v;
  std::memcpy(&v, e + o, 2);
  return v;
}

void AjouterNote(TypeListeNotes& l, ValeurNote aNote, ValeurNote aCoefficient) {
  ListeNotesAjouter(aNote, aCoefficient, false, false, false, NOTE_VINGT, false, l);
}

// Each mark keeps its own flags, coefficient and scale, so the merged list is equivalent to
// entering the marks there directly.
void FusionnerNotes(const TypeListeNotes& aSource, TypeListeNotes& aDestination) {
  for (size_t k = 0; k < aSource.Nombre; ++k)
    ListeNotesAjouter(aSource.Notes[k], aSource.Coefficients[k], aSource.Facultatives[k], aSource.Bonus[k],
                      aSource.AuDessusMoitieSeulement[k], aSource.Echelles[k], aSource.RameneesSur20[k], aDestination);
}

// A quotient of running sums: a zero divisor (no statistics) gives 0, not a mark.
ValeurNote QuotientSommes(ValeurNoteLong a, ValeurNoteLong b) {
  if (b == 0) return 0;
  // The cap at 20 is applied before narrowing to ValeurNote, so a large quotient cannot overflow
  // it.
  const ValeurNoteLong q = NoteDiviserLong(a, b);
  return ValeurNote(std::min<ValeurNoteLong>(q, NOTE_VINGT));
}

// Adds up the sums of several relations and divides only at the end, which weights each relation
// by its coefficients. Sums of 30 over 2 and 10 over 1 give 40 / 3, about 13.33, where averaging
// 15 and 10 would give 12.5.
struct TStatistiques {
  ValeurNoteLong Moyennes = 0, Dessus = 0, Dessous = 0, Coefficients = 0;
  void AjouterNote(const TUniteTable& u) {
    Moyennes = NoteAdditionnerLong(Moyennes, u.Valeur32(RP::SommeMoyennes));
    Dessus = NoteAdditionnerLong(Dessus, u.Valeur32(RP::SommeEcartsDessus));
    Dessous = NoteAdditionnerLong(Dessous, u.Valeur32(RP::SommeEcartsDessous));
    Coefficients = NoteAdditionnerLong(Coefficients, u.Valeur32(RP::SommeCoefficients));
  }
  ValeurNote A() const { return QuotientSommes(Moyennes, Coefficients); }
  ValeurNote U() const { return QuotientSommes(Dessus, Coefficients); }
  ValeurNote D() const { return QuotientSommes(Dessous, Coefficients); }
};

// Classe 0 means the class the pupil had on the date of each assessment. Cumul points into Cumuls,
// so no accumulator may be added while a walk uses it.
struct TAjout {
  uint32_t Classe;
  TypeCumulMoyennes* Cumul;
};

// Walk callback that adds the current pupil's mark for the current assessment to the accumulator.
// It returns false in every case, so an assessment that does not apply is skipped without ending
// the walk.
bool AjouterNoteDevoirEleve(void* aDonnees) {
  const TAjout& a = *static_cast<TAjout*>(aDonnees);
  const uint8_t* d = UniteDevoir.Enregistrement();
  const uint32_t lDevoir = UniteDevoir.NumeroCourant();
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (!d || lDevoir == 0 || lEleve == 0) return false;
  TDateTime lDate;
  std::memcpy(&lDate, d + DD::Date, 8);
  const uint32_t lClasse = a.Classe != 0 ? a.Classe : ClasseDEleveALaDate(lDate);
  if (!DevoirConcerneService(&lClasse) || !EleveDansClasseALaDate(lClasse, lDate)) return false;
  namespace DN = DispositionNoteDEleve;
  const auto n = UniteNoteDEleve.NumerosAvecCle(2, {{DN::Eleve, 4, lEleve}, {DN::Devoir, 4, lDevoir}});
  // Without a mark record nothing is added at all, which differs from adding NOTE_AUCUNE.
  if (n.empty()) return false;
  UniteNoteDEleve.EmpilerPosition();
  const ValeurNote lNote =
      UniteNoteDEleve.AllerA(n.front()) ? LireNote(UniteNoteDEleve.Enregistrement(), DN::Note) : NOTE_AUCUNE;
  UniteNoteDEleve.DepilerPosition();
  const bool lFacultatif = d[DD::Options + OptionsDevoir::Facultatif] != 0;
  const bool lBonus = d[DD::Options + OptionsDevoir::GenreBonus] != 0;
  ValeurNote lEchelle = LireNote(d, DD::Mot);
  // A scale of 0 means the assessment is marked out of 20.
  if (lEchelle == 0) lEchelle = NOTE_VINGT;
  const bool lSur20 = d[DD::Options + OptionsDevoir::RameneSur20] != 0;
  const ValeurNote lCoefficient = LireNote(d, DD::Coefficient);
  TypeCumulMoyennes& c = *a.Cumul;
  // Optional and bonus are passed as exclusive flags: a bonus counts as such only if the
  // assessment is also optional, and it is then no longer passed as optional.
  ListeNotesAjouter(lNote, lCoefficient, lFacultatif && !lBonus, lFacultatif && lBonus, c.NotesSupA10 != 0, lEchelle,
                    lSur20, c.Notes);
  if (ModeHarmonisation != 0)
    ListeNotesAjouter(NoteHarmonisee(lNote), lCoefficient, lFacultatif && !lBonus, lFacultatif && lBonus,
                      c.NotesSupA10 != 0, lEchelle, lSur20, c.NotesHarmonisees);
  return false;
}

// Collects the record numbers before anything is done with them, so callers can move UniteService
// freely without disturbing the walk.
std::vector<uint32_t> ServicesVisites(bool (*aParcours)(TypeRappelTable, void*)) {
  std::vector<uint32_t> l;
  aParcours(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteService.NumeroCourant());
        return false;
      },
      &l);
  return l;
}
}  // namespace MoyennesServices_detail

using namespace MoyennesServices_detail;

void CreerTableCumulMoyennes() { LibererTableCumulMoyennes(); }

void LibererTableCumulMoyennes() {
  for (TypeCumulMoyennes& c : Cumuls) {
    ListeNotesLiberer(c.Notes);
    ListeNotesLiberer(c.NotesHarmonisees);
  }
  Cumuls.clear();
  IndexCumuls.clear();
}

// Tells whether the current pupil belongs to a service between two dates. A service with a class
// needs the pupil in that class, or in aClasse if given, and in its group at both end dates. A
// service without a class concerns the pupil as soon as one attached service does. Service 0 or no
// current pupil gives false.
bool ServiceConcerneEleve(uint32_t aService, uint32_t aClasse, double aDebut, double aFin) {
  // Attached services nest one level in a sound base; a damaged one may loop.
  static int sProfondeur = 0;
  // The depth is static and shared by the nested calls, so every path after the increment must
  // reach the decrement.
  if (aService == 0 || !UniteService.Existe() || UniteEleve.NumeroCourant() == 0 || sProfondeur >= 16) return false;
  ++sProfondeur;
  UniteService.EmpilerPosition();
  bool r = false;
  if (UniteService.AllerA(aService)) {
    const uint32_t lClasse = UniteService.Valeur32(DS::Classe);
    const uint32_t lGroupe = UniteService.Valeur32(DS::Groupe);
    if (lClasse != 0) {
      r = EleveDansClasseSurPeriode(aClasse != 0 ? aClasse : lClasse, aDebut, aFin) &&
          (lGroupe == 0 || (EleveDansGroupeALaDate(lGroupe, aDebut) && EleveDansGroupeALaDate(lGroupe, aFin)));
    } else {
      for (uint32_t s : ServicesVisites(&PourChaqueServiceRattache))
        if ((r = ServiceConcerneEleve(s, aClasse, aDebut, aFin))) break;
    }
  }
  UniteService.DepilerPosition();
  --sProfondeur;
  return r;
}

// Works for the current pupil and the period in FiltrePeriode. aProfesseur 0 accepts all teachers,
// and aClasse 0 lets the classes follow from the services and dates. The current service and
// assessment are put back at the end.
void CalculerMoyennesServiceEleve(uint32_t aService, uint32_t aProfesseur, uint32_t aClasse, bool aAvecSousServices,
                                  bool aAvecServicesRegroupes, ValeurNote& aSimple, ValeurNote& aPonderee,
                                  ValeurNote& aHarmonisee) {
  const TDateTime lDebut = FiltrePeriode.Debut, lFin = FiltrePeriode.Fin;
  const bool lHarmonisation = ModeHarmonisation != 0;
  if (!ServiceConcerneEleve(aService, aClasse, lDebut, lFin)) {
    aSimple = aPonderee = aHarmonisee = NOTE_AUCUNE;
    return;
  }
  UniteService.EmpilerPosition();
  UniteDevoir.EmpilerPosition();
  UniteService.AllerA(aService);
  // Read now, while the requested service is current; the loops below move the unit.
  const uint8_t R = ArrondiServiceCourant();
  // A set, so a service reached both as a grouped service and as a sub-service has its marks
  // counted once.
  std::set<uint32_t> lServices{aService};
  auto lAvecSous = [&](uint32_t s) {
    lServices.insert(s);
    if (!aAvecSousServices) return;
    UniteService.EmpilerPosition();
    if (UniteService.AllerA(s))
      for (uint32_t k : ServicesVisites([](TypeRappelTable r, void* d) { return PourChaqueSousServiceDeService(r, d); })) lServices.insert(k);
    // Returning to the previous service matters for the loop below, which looks up grouped
    // services from the requested one.
    UniteService.DepilerPosition();
  };
  lAvecSous(aService);
  if (aAvecServicesRegroupes)
    for (uint32_t s : ServicesVisites(&PourChaqueServiceRegroupe)) lAvecSous(s);

  CreerTableCumulMoyennes();
  for (uint32_t s : lServices) {
    if (!UniteService.AllerA(s)) continue;
    if (aProfesseur != 0 && UniteService.Valeur32(DS::Professeur) != aProfesseur) continue;
    const bool lPrincipal = ServicePrincipal();
    uint32_t lMatiere = UniteService.Valeur32(DS::Matiere), lSousMatiere = 0;
    // A sub-service is filed under its parent's subject, with its own subject as the sub-subject.
    // With parent subject 5 and own subject 9, the key starts with 5, 9, while the main service's
    // key starts with 5, 0.
    if (!lPrincipal) {
      lSousMatiere = lMatiere;
      UniteService.EmpilerPosition();
      lMatiere = AllerAServicePere() ? UniteService.Valeur32(DS::Matiere) : 0;
      UniteService.DepilerPosition();
    }
    const auto lCle = std::make_tuple(lMatiere, lSousMatiere, UniteService.Valeur32(DS::Groupe),
                                      UniteService.Valeur32(DS::Professeur));
    auto lTrouve = IndexCumuls.find(lCle);
    // Services with the same key pool their marks, and the first one met supplies the rounding,
    // coefficients and other settings for all of them.
    if (lTrouve == IndexCumuls.end()) {
      TypeCumulMoyennes c;
      std::tie(c.Matiere, c.SousMatiere, c.Groupe, c.Professeur) = lCle;
      c.MoyenneParSousMatiere = MoyenneParSousMatiereServiceCourant();
      c.NotesSupA10 = NotesSupA10Courant();
      c.CoefficientService = static_cast<ValeurNote>(CoefficientServiceCourant());
      c.FacteurNoteHaute = static_cast<ValeurNote>(CoefficientNoteHauteServiceCourant());
      c.FacteurNoteBasse = static_cast<ValeurNote>(CoefficientNoteBasseServiceCourant());
      c.Arrondi = ArrondiServiceCourant();
      ListeNotesInitialiser(c.Notes);
      if (lHarmonisation) ListeNotesInitialiser(c.NotesHarmonisees);
      Cumuls.push_back(std::move(c));
      lTrouve = IndexCumuls.emplace(lCle, Cumuls.size() - 1).first;
    }
    // Taken only after the insertion above, which could have invalidated an earlier reference.
    TypeCumulMoyennes& c = Cumuls[lTrouve->second];
    if (ServiceConcerneEleve(s, aClasse, lDebut, lFin)) {
      TAjout lAjout{aClasse, &c};
      PourChaqueDevoirDeService(&AjouterNoteDevoirEleve, &lAjout, false, false, false, false, false, nullptr);
    } else {
      // A service the pupil does not belong to still leaves an entry, so its accumulator is not
      // empty.
      AjouterNote(c.Notes, NOTE_AUCUNE, 256);
      if (lHarmonisation) AjouterNote(c.NotesHarmonisees, NOTE_AUCUNE, 256);
    }
  }

  TypeListeNotes P, W, H;
  ListeNotesInitialiser(P);
  ListeNotesInitialiser(W);
  ListeNotesInitialiser(H);
  for (TypeCumulMoyennes& c : Cumuls) {
    // Either each accumulator is averaged first and its average becomes one entry, or its marks go
    // straight into the final lists. With equal weights, marks 10 and 20 in one accumulator and 12
    // in another give (15 + 12) / 2 = 13.5 the first way and 42 / 3 = 14 the second.
    if (c.MoyenneParSousMatiere) {
      c.MoyenneSimple = CalculerMoyenne(c.Notes, false, 256, 256, 0, NOTE_VINGT);
      c.MoyennePonderee = CalculerMoyenne(c.Notes, true, c.FacteurNoteHaute, c.FacteurNoteBasse, c.Arrondi, NOTE_VINGT);
      if (lHarmonisation)
        c.MoyenneHarmonisee =
            CalculerMoyenne(c.NotesHarmonisees, true, c.FacteurNoteHaute, c.FacteurNoteBasse, c.Arrondi, NOTE_VINGT);
      AjouterNote(P, c.MoyenneSimple, 256);
      AjouterNote(W, c.MoyennePonderee, c.CoefficientService);
      if (lHarmonisation) AjouterNote(H, c.MoyenneHarmonisee, c.CoefficientService);
    } else {
      FusionnerNotes(c.Notes, P);
      FusionnerNotes(c.Notes, W);
      if (lHarmonisation) FusionnerNotes(c.NotesHarmonisees, H);
    }
  }
  // A main service averaged over all its grades weights its own best and worst grade.
  UniteService.AllerA(aService);
  // The factors stay at 256 when sub-subjects are averaged separately, because the best and worst
  // marks were already weighted within each accumulator.
  ValeurNote lHaute = 256, lBasse = 256;
  if (ServicePrincipal() && !MoyenneParSousMatiereServiceCourant()) {
    lHaute = static_cast<ValeurNote>(CoefficientNoteHauteServiceCourant());
    lBasse = static_cast<ValeurNote>(CoefficientNoteBasseServiceCourant());
  }
  aSimple = CalculerMoyenne(P, false, 256, 256, 0, NOTE_VINGT);
  aPonderee = CalculerMoyenne(W, true, lHaute, lBasse, R, NOTE_VINGT);
  // Without harmonisation the caller's variable is left untouched, so it must be initialised
  // beforehand.
  if (lHarmonisation) aHarmonisee = CalculerMoyenne(H, true, 256, 256, 0, NOTE_VINGT);
  const int16_t lBonus = BonusEleveService(CodePeriode);
  // Applied after rounding, and to the weighted average alone.
  if (lBonus != 0) aPonderee = NoteAppliquerEcart(aPonderee, static_cast<ValeurNote>(lBonus));

  ListeNotesLiberer(P);
  ListeNotesLiberer(W);
  ListeNotesLiberer(H);
  LibererTableCumulMoyennes();
  UniteDevoir.DepilerPosition();
  UniteService.DepilerPosition();
}

// Averages the period results over the year. The period calculation reads its dates and period
// from globals, so each period is selected there in turn, and the caller's selection is saved
// first.
void CalculerMoyennesAnnuellesServiceEleve(uint32_t aService, uint32_t aProfesseur, uint32_t aClasse,
                                           ValeurNote& aSimple, ValeurNote& aPonderee, ValeurNote& aHarmonisee,
                                           TypeListeNotes* aListe) {
  const bool lHarmonisation = ModeHarmonisation != 0;
  // The whole selection is put back at the end.
  UnitePeriode.EmpilerPosition();
  const uint32_t lCodePeriode = CodePeriode;
  const uint8_t lMode = ModeNotation, lGenreFiltre = GenreFiltrePeriode;
  const auto lChoix = Parametres().ChoixParNotation;
  const TypePlagePeriode lFiltre = FiltrePeriode;

  std::vector<uint32_t> lPeriodes;
  // The selection index follows from the period: in mode 1 periods 1 to 3 give 2 to 4, and in mode
  // 2 periods 4 and 5 give 2 and 3.
  if (lMode == 1)
    lPeriodes = {1, 2, 3};
  else if (lMode == 2)
    lPeriodes = {4, 5};
  else
    lPeriodes = {6};
  TypeListeNotes P, W, H;
  ListeNotesInitialiser(P);
  ListeNotesInitialiser(W);
  ListeNotesInitialiser(H);
  for (uint32_t p : lPeriodes) {
    auto& c = Parametres().ChoixParNotation;
    GenreFiltrePeriode = 2;
    CodePeriode = p;
    if (lMode == 1) {
      c[1] = static_cast<int32_t>(p + 1);
    } else if (lMode == 2) {
      c[2] = static_cast<int32_t>(p - 2);
    } else {
      ModeNotation = 3;
      c[3] = 1;
    }
    // Must come after the selection is set and before the averages, which take their dates from
    // FiltrePeriode.
    CalculerFiltrePeriode(FiltrePeriode);
    ValeurNote s = NOTE_AUCUNE, w = NOTE_AUCUNE, h = NOTE_AUCUNE;
    CalculerMoyennesServiceEleve(aService, aProfesseur, aClasse, true, true, s, w, h);
    // A single period needs no class coefficient; otherwise the class's coefficient for the period
    // weights its entry.
    const ValeurNote k = lPeriodes.size() == 1 ? 256 : static_cast<ValeurNote>(CoefficientPeriodeClasse(aClasse, p));
    AjouterNote(P, s, k);
    AjouterNote(W, w, k);
    if (lHarmonisation) AjouterNote(H, h, k);
  }
  const uint8_t lArrondi = ArrondiSansPeriode(aService);
  aSimple = CalculerMoyenne(P, false, 256, 256, 0, NOTE_VINGT);
  aPonderee = CalculerMoyenne(W, true, 256, 256, lArrondi, NOTE_VINGT);
  if (aListe) {
    // The caller's list is emptied before it receives the weighted period averages, so it must
    // already be a valid list. The copy has to be made before W is released.
    ListeNotesLiberer(*aListe);
    ListeNotesInitialiser(*aListe);
    ListeNotesCopier(W, *aListe);
  }
  if (lHarmonisation) aHarmonisee = CalculerMoyenne(H, true, 256, 256, lArrondi, NOTE_VINGT);
  ListeNotesLiberer(P);
  ListeNotesLiberer(W);
  ListeNotesLiberer(H);

  CodePeriode = lCodePeriode;
  ModeNotation = lMode;
  GenreFiltrePeriode = lGenreFiltre;
  Parametres().ChoixParNotation = lChoix;
  FiltrePeriode = lFiltre;
  UnitePeriode.DepilerPosition();
}

// For each other teacher of the meta-subject with statistics, hands on aNote as transposed to that
// teacher's marking. The callback finds one of that teacher's relations current and ends the walk
// by returning true. The result is false without a current assessment.
bool PourChaqueAutreProfesseurMetaMatiere(ValeurNote aNote, TypeRappelNoteTransposee aRappel, void* aDonnees) {
  TUniteTable& u = UniteRelationProfMetaMatiere;
  const uint8_t* d = UniteDevoir.Enregistrement();
  if (!u.Existe() || !d || UniteDevoir.NumeroCourant() == 0) return false;
  bool r = false;
  u.EmpilerPosition();
  // Without a visible service the assessment has no teacher to judge it against.
  if (AssurerRelationProfMetaMatiere(true)) {
    const uint32_t T = u.Valeur32(RP::Professeur), M = u.Valeur32(RP::MetaMatiere), L = u.Valeur32(RP::Niveau);
    TStatistiques lPropres;
    // In mode 1 the relation just positioned is used alone; otherwise the teacher's relations at
    // all levels are summed.
    if (ModeHarmonisation == 1) {
      lPropres.AjouterNote(u);
    } else {
      for (uint32_t n : u.NumerosAvecCle(3, {{RP::MetaMatiere, 4, M}, {RP::Professeur, 4, T}}))
        if (u.AllerA(n)) lPropres.AjouterNote(u);
    }
    const ValeurNote A = lPropres.A(), U = lPropres.U(), D = lPropres.D();
    const ValeurNote a = LireNote(d, DD::Moyenne), ua = LireNote(d, DD::EcartDessus), da = LireNote(d, DD::EcartDessous);
    const std::vector<uint32_t> lRelations = ModeHarmonisation == 1
                                                 ? u.NumerosAvecCle(2, {{RP::MetaMatiere, 4, M}, {RP::Niveau, 4, L}})
                                                 : u.NumerosAvecCle(3, {{RP::MetaMatiere, 4, M}});
    // Each other teacher's relations are consecutive in the walk: summed, then handed on.
    auto lRemettre = [&](uint32_t aProf, const TStatistiques& s, uint32_t aDerniere) {
      ValeurNote g = aNote;
      // A mark or an assessment average that is not a value cannot be transposed, so aNote is
      // handed on unchanged.
      if (NoteEstValeur(aNote) && NoteEstValeur(a)) {
        const ValeurNote A1 = s.A(), U1 = s.U(), D1 = s.D();
        // The assessment's average is first moved to the other teacher's scale, then its
        // deviations are scaled in proportion: 3 above, with U at 4 and U1 at 2, becomes 3 * 2 / 4
        // = 1.5. The mark is then transposed between these two sets of values.
        const ValeurNote a1 = NoteTransposee(a, A, U, D, A1, U1, D1);
        const ValeurNote u1 = QuotientSommes(NoteMultiplier(ua, U1), U);
        const ValeurNote d1 = QuotientSommes(NoteMultiplier(da, D1), D);
        g = NoteTransposee(aNote, a, ua, da, a1, u1, d1);
      }
      (void)aProf;
      // The callback sees the last relation summed for this teacher, and the loop's position is
      // restored afterwards.
      u.EmpilerPosition();
      u.AllerA(aDerniere);
      const bool lArret = aRappel(g, aDonnees);
      u.DepilerPosition();
      return lArret;
    };
    uint32_t lProf = 0, lDerniere = 0;
    TStatistiques lSomme;
    for (uint32_t n : lRelations) {
      if (!u.AllerA(n)) continue;
      const uint32_t t = u.Valeur32(RP::Professeur);
      // Relations without coefficients have no statistics to compare, and the assessment's own
      // teacher is left out.
      if (u.Valeur32(RP::SommeCoefficients) == 0 || t == T) continue;
      // A change of teacher closes the previous sum. For teachers 4, 4, 7, the sum for 4 is handed
      // on when 7 is met.
      if (t != lProf && lProf != 0 && (r = lRemettre(lProf, lSomme, lDerniere))) break;
      if (t != lProf) lSomme = {};
      lProf = t;
      lSomme.AjouterNote(u);
      lDerniere = n;
    }
    // The last teacher has no successor to trigger the hand-over, so it happens here, unless the
    // callback already stopped the walk.
    if (!r && lProf != 0) r = lRemettre(lProf, lSomme, lDerniere);
  }
  u.DepilerPosition();
  return r;
}

// Combines the mark with its transpositions to the other teachers' marking. The assessment must be
// current. A mark that is not a value, or one with no other teacher to compare, comes back
// unchanged.
ValeurNote NoteHarmonisee(ValeurNote aNote) {
  if (!NoteEstValeur(aNote)) return aNote;
  struct TSomme {
    ValeurNoteLong S = 0;
    // Starts at 1 to count the mark itself, so it ends at the number of other teachers plus one.
    uint16_t c = 1;
  } s;
  PourChaqueAutreProfesseurMetaMatiere(
      aNote,
      [](ValeurNote g, void* d) {
        auto& t = *static_cast<TSomme*>(d);
        t.S = NoteAdditionnerLong(t.S, g);
        ++t.c;
        return false;
      },
      &s);
  if (s.c == 1) return aNote;
  // From five other teachers on, the mark weighs the same as each transposed one.
  if (s.c > 5)
    return ValeurNote(std::min<ValeurNoteLong>(NoteDiviserParEntier(NoteAdditionnerLong(s.S, aNote), s.c), NOTE_VINGT));
  // Own grade weighted 2.00, 1.75, 1.50, 1.25 for 1 to 4 other teachers.
  const ValeurNote w =
      NoteDepuisParties(static_cast<uint8_t>((10 - s.c) / 4), static_cast<uint8_t>((10 - s.c) % 4 * 25));
  // With two other teachers giving 12 and 14 and an own mark of 10, c is 3 and w is 1.75, so the
  // result is (26 + 17.5) / (2 + 1.75) = 11.6.
  const ValeurNoteLong lNumerateur = NoteAdditionnerLong(s.S, NoteMultiplier(aNote, w));
  const ValeurNoteLong lDiviseur = NoteAdditionnerLong(NoteDepuisPartiesLong(s.c - 1u, 0), w);
  return QuotientSommes(lNumerateur, lDiviseur);
}
