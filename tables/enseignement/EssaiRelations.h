// Test fixture of the grade relations: a year of trimesters, semesters and one
// period of the school's own, two classes (trimesters, semesters) of one level,
// a group, three teachers, a meta-subject with its subject and two
// sub-subjects, one pupil in the first class all year, and helpers that put
// services, assessments, marks and relations straight into their tables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/MoyennesServices.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Matieres.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Questionnaires.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace EssaiRelations {
namespace DS = DispositionService;
namespace DD = DispositionDevoir;
namespace PS = DispositionRelationPeriodeService;
namespace PC = DispositionRelationPeriodeClasse;
namespace ES = DispositionRelationEleveService;
namespace RD = DispositionRelationDevoirService;
namespace RP = DispositionRelationProfMetaMatiere;
// The fixture's dates are offsets from this day, up to DebutAnnee + 363 for the end of the marking
// dates.
constexpr double DebutAnnee = 46000;  // first day of the year

inline ValeurNote NoteEssai(uint8_t aEntier, uint8_t aCentiemes = 0) { return NoteDepuisParties(aEntier, aCentiemes); }
inline void Ecrire16(std::vector<uint8_t>& e, size_t o, uint16_t v) { std::memcpy(e.data() + o, &v, 2); }

// The members and the helpers' results are record numbers, which is what most links between the
// tables hold; idents are the fixed numbers given at insertion. Apart from CreerServicePrincipal,
// the helpers write one row and nothing that depends on it, so a test adds the relations and
// averages it needs.
class TRelationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the dates below overwrite the global parameters, since TearDown puts this copy
    // back.
    FParametres = Parametres();
    for (TUniteTable* u : UnitesTables()) u->CreerTable();
    // The counters are held outside the tables, in a global array with one row per base slot.
    // Zeroing the current row keeps an earlier test's counts out of what Compteur returns.
    CompteursArticles[static_cast<size_t>(SlotBaseCourant())].fill(0);
    BrancherRelationsDevoirs();
    BrancherRelationsPeriodes();
    Parametres().PremiereDate = DebutAnnee;
    // Same order as the periods below: three trimesters, then two semesters. The second trimester
    // and the first semester share the date + 182.
    Parametres().TableauDate = {DebutAnnee + 91, DebutAnnee + 182, DebutAnnee + 272, DebutAnnee + 182,
                                DebutAnnee + 363};
    Parametres().DateNotationDebut = DebutAnnee;
    Parametres().DateNotationFin = DebutAnnee + 363;
    // Pairs of kind and number. The order matters: in a new table these rows get record numbers 1
    // to 7, on which ChoisirPeriode relies, while their idents are 11 to 17. The last pair is the
    // school's own period.
    const std::pair<uint8_t, uint8_t> lPeriodes[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {3, 0}, {0, 0}};
    uint32_t i = 0;
    for (auto [g, n] : lPeriodes) {
      std::vector<uint8_t> e(DispositionPeriode::Taille, 0);
      e[DispositionPeriode::Genre] = g;
      e[DispositionPeriode::Numero] = n;
      InsererEnregistrement(UnitePeriode, 10 + ++i, e);
    }
    Niveau1 = InsererEnregistrement(UniteNiveau, 301, {});
    Niveau2 = InsererEnregistrement(UniteNiveau, 302, {});
    // The second argument is the kind of period the class is marked by, 1 for trimesters and 2 for
    // semesters, as in the pairs above. Niveau1 has to exist by now, because Classe stores it in
    // the record.
    Classe1 = Classe(81, 1);
    Classe2 = Classe(82, 2);
    std::vector<uint8_t> g(DispositionGroupe::Taille, 0);
    g[DispositionGroupe::GenreNotation] = 1;
    Groupe = InsererEnregistrement(UniteGroupe, 90, g);
    // The group is marked by trimesters but takes in both classes, so it also covers the one
    // marked by semesters.
    for (uint32_t k : {Classe1, Classe2}) {
      std::vector<uint8_t> r(DispositionRelationGroupeClasse::Taille, 0);
      EcrireU32(r, DispositionRelationGroupeClasse::Groupe, Groupe);
      EcrireU32(r, DispositionRelationGroupeClasse::Classe, k);
      InsererEnregistrement(UniteRelationGroupeClasse, 95 + k, r);
    }
    for (uint32_t k = 0; k < 3; ++k) Profs[k] = InsererEnregistrement(UniteProfesseur, 70 + k, {});
    // Parents first: the subject stores the record number of the meta-subject, and each
    // sub-subject that of the subject.
    MetaMatiere = InsererEnregistrement(UniteMetaMatiere, 110, {});
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireU32(m, DispositionMatiere::MetaMatiere, MetaMatiere);
    Matiere = InsererEnregistrement(UniteMatiere, 100, m);
    for (uint32_t k = 0; k < 2; ++k) {
      std::vector<uint8_t> s(DispositionSousMatiere::Taille, 0);
      EcrireU32(s, DispositionSousMatiere::Matiere, Matiere);
      SousMatieres[k] = InsererEnregistrement(UniteSousMatiere, 200 + k, s);
    }
    Eleve = InsererEnregistrement(UniteEleve, 500, {});
    // Gets no class relation, unlike the first pupil, so tests have a pupil who belongs to no
    // class.
    Eleve2 = InsererEnregistrement(UniteEleve, 501, {});
    std::vector<uint8_t> r(DispositionRelationClasseEleve::Taille, 0);
    EcrireU32(r, DispositionRelationClasseEleve::Classe, Classe1);
    EcrireU32(r, DispositionRelationClasseEleve::Eleve, Eleve);
    EcrireDouble(r, DispositionRelationClasseEleve::Debut, DebutAnnee);
    EcrireDouble(r, DispositionRelationClasseEleve::Fin, DebutAnnee + 363);
    InsererEnregistrement(UniteRelationClasseEleve, 600, r);
    // Tests start with the first pupil current, not the one inserted last; walks such as
    // PourChaqueNoteDEleve work on the current pupil.
    UniteEleve.AllerA(Eleve);
    ChoisirPeriode(1);
  }
  // ModeHarmonisation, the parameters and the period selection are global, so each is set back for
  // the next test. The selection comes last, once the parameters are restored.
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    ModeHarmonisation = 0;
    Parametres() = FParametres;
    InitialiserChoixParNotationDemarrage();
  }

  // The grade screens' selection on one period (1-3 trimesters, 4-5 semesters, 6 the year).
  static void ChoisirPeriode(uint32_t aPeriode) {
    // The list holds a record number, not an ident: 4 selects the first semester, whose ident is
    // 14.
    TypeLongSet l;
    LongSetAjouter(aPeriode, l);
    InitialiserChoixParNotation(l);
    LongSetLiberer(l);
  }
  uint32_t Classe(uint32_t aIdent, uint8_t aGenre) {
    std::vector<uint8_t> c(DispositionClasse::Taille, 0);
    c[DispositionClasse::GenreNotation] = aGenre;
    EcrireU32(c, DispositionClasse::Niveau, Niveau1);
    return InsererEnregistrement(UniteClasse, aIdent, c);
  }
  // A service; aPere is the parent's ident (0: a main service, its own parent).
  uint32_t Service(uint32_t aIdent, uint8_t aPrincipal, uint32_t aMatiere, uint32_t aProf, uint32_t aClasse,
                   uint32_t aGroupe, uint32_t aPere = 0, uint32_t aRattachement = 0) {
    std::vector<uint8_t> e(DS::Taille, 0);
    e[DS::Principal] = aPrincipal;
    EcrireU32(e, DS::Matiere, aMatiere);
    EcrireU32(e, DS::Professeur, aProf);
    EcrireU32(e, DS::Classe, aClasse);
    EcrireU32(e, DS::Groupe, aGroupe);
    // The parent is stored as an ident, whereas the subject, teacher, class and group are record
    // numbers. With aIdent 50 and aPere 0 the field holds 50, which marks a main service.
    EcrireU32(e, DS::Pere, aPere ? aPere : aIdent);
    EcrireU32(e, DS::Rattachement, aRattachement);
    return InsererEnregistrement(UniteService, aIdent, e);
  }
  // A main service of the fixture's subject created the way the program does
  // (its relations follow); its record number, 0 when refused.
  uint32_t CreerServicePrincipal(uint32_t aProf, uint32_t aClasse, uint32_t aGroupe) {
    std::vector<uint8_t> e(DS::Taille, 0);
    e[DS::Principal] = 1;
    EcrireU32(e, DS::Matiere, Matiere);
    EcrireU32(e, DS::Professeur, aProf);
    EcrireU32(e, DS::Classe, aClasse);
    EcrireU32(e, DS::Groupe, aGroupe);
    // The new service is the current record right after CreerService, so its number is read before
    // anything can move the position.
    return CreerService(e.data()) ? XiNumeroCourant(UniteService.Handle()) : 0u;
  }
  // The default 256 is a coefficient of 1.00. The service field alone does not make the assessment
  // count for the service; that takes a relation added with Lien.
  uint32_t Devoir(uint32_t aIdent, uint32_t aService, double aDate, ValeurNote aCoefficient = 256) {
    std::vector<uint8_t> d(DD::Taille, 0);
    EcrireU32(d, DD::Service, aService);
    EcrireDouble(d, DD::Date, aDate);
    Ecrire16(d, DD::Coefficient, aCoefficient);
    Ecrire16(d, DD::Moyenne, NOTE_SANS_RESULTAT);
    return InsererEnregistrement(UniteDevoir, aIdent, d);
  }
  // Marks have no ident, so this bypasses InsererEnregistrement. The assessment keeps the average
  // it had until a test computes it again.
  void Note(uint32_t aEleve, uint32_t aDevoir, ValeurNote aNote) {
    std::vector<uint8_t> e(DispositionNoteDEleve::Taille, 0);
    Ecrire16(e, DispositionNoteDEleve::Note, aNote);
    EcrireU32(e, DispositionNoteDEleve::Eleve, aEleve);
    EcrireU32(e, DispositionNoteDEleve::Devoir, aDevoir);
    uint8_t* b = UniteNoteDEleve.Enregistrement();
    std::memcpy(b, e.data(), e.size());
    XiInserer(b);
  }
  // Separate from Devoir, so that an assessment can be tied to a service other than the one in its
  // own field. aP2 0 means no second period.
  uint32_t Lien(uint32_t aIdent, uint32_t aDevoir, uint32_t aService, uint32_t aP1, uint32_t aP2 = 0) {
    std::vector<uint8_t> e(RD::Taille, 0);
    EcrireU32(e, RD::Devoir, aDevoir);
    EcrireU32(e, RD::Service, aService);
    EcrireU32(e, RD::PeriodePrincipale, aP1);
    EcrireU32(e, RD::PeriodeSecondaire, aP2);
    return InsererEnregistrement(UniteRelationDevoirService, aIdent, e);
  }
  // A period-service relation with its defaults, changed by aModifier.
  template <typename F>
  uint32_t RelationService(uint32_t aIdent, uint32_t aService, uint32_t aPeriode, F aModifier) {
    std::vector<uint8_t> e(PS::Taille, 0);
    // The defaults go in before the keys, which they could otherwise overwrite. aModifier runs
    // last, so it can change any field, the service and the period included.
    ViderEnregistrementRelationPeriodeService(e.data());
    EcrireU32(e, PS::Service, aService);
    EcrireU32(e, PS::Periode, aPeriode);
    aModifier(e);
    return InsererEnregistrement(UniteRelationPeriodeService, aIdent, e);
  }
  uint32_t RelationService(uint32_t aIdent, uint32_t aService, uint32_t aPeriode) {
    return RelationService(aIdent, aService, aPeriode, [](std::vector<uint8_t>&) {});
  }
  uint32_t RelationClasse(uint32_t aIdent, uint32_t aClasse, uint32_t aPeriode, uint8_t aNotesCloturees = 0,
                          uint32_t aBulletin = 0, int16_t aCoefficient = 256) {
    std::vector<uint8_t> e(PC::Taille, 0);
    EcrireU32(e, PC::Classe, aClasse);
    EcrireU32(e, PC::Periode, aPeriode);
    EcrireU32(e, PC::Bulletin, aBulletin);
    // The cast keeps the bit pattern, so a negative coefficient survives: -1 is stored as 0xFFFF.
    Ecrire16(e, PC::Coefficient, static_cast<uint16_t>(aCoefficient));
    e[PC::NotesCloturees] = aNotesCloturees;
    return InsererEnregistrement(UniteRelationPeriodeClasse, aIdent, e);
  }
  // The sums are stored as given, without a check that they agree. They are totals already
  // multiplied by the coefficients, as in TypeSommesDevoirs: an average of 12 with coefficient 2
  // needs 2 x 12 in aMoyennes and 2 in aCoefficients.
  uint32_t RelationProf(uint32_t aIdent, uint32_t aProf, uint32_t aNiveau, ValeurNoteLong aMoyennes,
                        ValeurNoteLong aDessus, ValeurNoteLong aDessous, ValeurNoteLong aCoefficients) {
    std::vector<uint8_t> e(RP::Taille, 0);
    EcrireU32(e, RP::Professeur, aProf);
    EcrireU32(e, RP::MetaMatiere, MetaMatiere);
    EcrireU32(e, RP::Niveau, aNiveau);
    EcrireU32(e, RP::SommeMoyennes, aMoyennes);
    EcrireU32(e, RP::SommeEcartsDessus, aDessus);
    EcrireU32(e, RP::SommeEcartsDessous, aDessous);
    EcrireU32(e, RP::SommeCoefficients, aCoefficients);
    return InsererEnregistrement(UniteRelationProfMetaMatiere, aIdent, e);
  }
  // Returns a reference, so a test can set a counter as well as read it. The slot is looked up at
  // each call and follows a change of base.
  int32_t& Compteur(int16_t aTable) { return CompteursArticles[static_cast<size_t>(SlotBaseCourant())][aTable]; }

  TypeParametresBase FParametres;
  TCaptureLien lien{false};
  uint32_t Niveau1 = 0, Niveau2 = 0, Classe1 = 0, Classe2 = 0, Groupe = 0, Profs[3] = {}, MetaMatiere = 0, Matiere = 0,
           SousMatieres[2] = {}, Eleve = 0, Eleve2 = 0;
};
}  // namespace EssaiRelations
