// What a teacher file carries: the closure from one teacher over a small hand-made base.
#include "base/SousEnsembleProfesseur.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/RegistreTables.h"
#include "base/testsupport/FixtureBase.h"
#include "platform/BoucleEvenements.h"
#include "store/LongSet.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Matieres.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace SousEnsembleProfesseur_test_detail {
using Champs = std::initializer_list<std::pair<uint16_t, uint32_t>>;

constexpr TDateTime Rentree = 45170;  // 1 September 2023

// Inserts a record with its ident and the given 32-bit fields; returns its record number.
uint32_t Inserer(int32_t aTable, uint32_t aIdent, Champs aChamps, const std::string& aTexte = {},
                 uint16_t aOffsetTexte = 0) {
  TUniteTable* u = UniteDeNumero(aTable);
  std::vector<uint8_t> e(u->Description().TailleMemoire, 0);
  std::memcpy(e.data() + 4, &aIdent, 4);
  for (auto [o, v] : aChamps) std::memcpy(e.data() + o, &v, 4);
  if (!aTexte.empty()) {
    e[aOffsetTexte] = static_cast<uint8_t>(aTexte.size());
    std::memcpy(e.data() + aOffsetTexte + 1, aTexte.data(), aTexte.size());
  }
  std::memcpy(u->Enregistrement(), e.data(), e.size());
  XiInserer(u->Handle());
  return XiNumeroCourant(u->Handle());
}

std::vector<uint32_t> Valeurs(TypeEnsemblesParTable& e, int32_t aTable) {
  const TypeLongSet& s = e.Ensembles[static_cast<size_t>(SlotSousEnsembleDeTable[aTable])];
  return {s.Elements, s.Elements + s.Nombre};
}

class SousEnsemble : public ::testing::Test {
 protected:
  TypeEnsemblesParTable* E = nullptr;
  uint32_t S1 = 0, S2 = 0, S3 = 0;
  uint32_t Absence1 = 0, Absence2 = 0, Note1 = 0;

  void SetUp() override {
    TBoucleEvenements::Instance();
    ViderBaseEssai();
    for (TUniteTable* u : UnitesTables())
      if (u->Description().NumeroTable >= 0 && u->Description().NumeroTable < NombreNumerosTables) u->CreerTable();
    Parametres().PremiereDate = Rentree;
    namespace DC = DispositionClasse;
    namespace DS = DispositionService;
    namespace DE = DispositionEleve;
    namespace DH = DispositionHistorique;
    // Levels: a placeholder, the last year and the year before it.
    Inserer(NumeroTable::Niveau, 1, {});
    const uint32_t n3 = Inserer(NumeroTable::Niveau, 2, {}, "3EME", DispositionNiveau::Code);
    const uint32_t n4 = Inserer(NumeroTable::Niveau, 3, {}, "4EME", DispositionNiveau::Code);
    const uint32_t t1 = Inserer(NumeroTable::Professeur, 1, {});
    const uint32_t t2 = Inserer(NumeroTable::Professeur, 2, {});
    Inserer(NumeroTable::Classe, 1, {});  // placeholder without a name
    const uint32_t c2 =
        Inserer(NumeroTable::Classe, 2, {{DC::Niveau, n3}, {DC::ProfesseurPrincipal1, t1}}, "3A", DC::Nom);
    const uint32_t c3 =
        Inserer(NumeroTable::Classe, 3, {{DC::Niveau, n3}, {DC::ProfesseurPrincipal1, t2}}, "3B", DC::Nom);
    const uint32_t m1 = Inserer(NumeroTable::Matiere, 1, {});
    const uint32_t sm = Inserer(NumeroTable::SousMatiere, 1, {{DispositionSousMatiere::Matiere, m1}});
    // s1: teacher 1's main service of 3A, its own parent; s2: a sub-service of it taught by
    // teacher 2; s3: teacher 2's service of 3B, connected to nothing of teacher 1's.
    S1 =
        Inserer(NumeroTable::Service, 11, {{DS::Principal, 1}, {DS::Pere, 11}, {DS::Professeur, t1}, {DS::Classe, c2}});
    S2 = Inserer(NumeroTable::Service, 12,
                 {{DS::Principal, 0}, {DS::Pere, 11}, {DS::Professeur, t2}, {DS::Classe, c2}, {DS::Matiere, sm}});
    S3 = Inserer(NumeroTable::Service, 13,
                 {{DS::Principal, 1}, {DS::Pere, 13}, {DS::Professeur, t2}, {DS::Classe, c3}, {DS::Matiere, m1}});
    // Pupils: 1 and 3 (repeating) in 3A, 2 in 3B, over the whole year.
    const uint32_t p1 = Inserer(NumeroTable::Eleve, 1, {});
    const uint32_t p2 = Inserer(NumeroTable::Eleve, 2, {});
    const uint32_t p3 = Inserer(NumeroTable::Eleve, 3, {{DE::DrapeauB, 1}});
    for (auto [c, p, i] : {std::tuple{c2, p1, 1u}, {c3, p2, 2u}, {c2, p3, 3u}}) {
      namespace R = DispositionRelationClasseEleve;
      TUniteTable* u = UniteDeNumero(NumeroTable::RelationClasseEleve);
      std::vector<uint8_t> e(u->Description().TailleMemoire, 0);
      std::memcpy(e.data() + 4, &i, 4);
      std::memcpy(e.data() + R::Classe, &c, 4);
      std::memcpy(e.data() + R::Eleve, &p, 4);
      const TDateTime d = Rentree, f = Rentree + 364;
      std::memcpy(e.data() + R::Debut, &d, 8);
      std::memcpy(e.data() + R::Fin, &f, 8);
      std::memcpy(u->Enregistrement(), e.data(), e.size());
      XiInserer(u->Handle());
    }
    Absence1 = Inserer(NumeroTable::Absence, 21, {{DispositionAbsence::Eleve, p1}});
    Absence2 = Inserer(NumeroTable::Absence, 22, {{DispositionAbsence::Eleve, p2}});
    // History of pupil 1: only last year's shown record at "4EME" goes; of pupil 3 (repeating),
    // the one of two years back.
    Inserer(NumeroTable::Historique, 31, {{DH::Eleve, p1}, {DH::Annee, 2022}, {DH::Niveau, n4}, {DH::Affiche, 1}});
    Inserer(NumeroTable::Historique, 32, {{DH::Eleve, p1}, {DH::Annee, 2022}, {DH::Niveau, n3}, {DH::Affiche, 1}});
    Inserer(NumeroTable::Historique, 33, {{DH::Eleve, p1}, {DH::Annee, 2021}, {DH::Niveau, n4}, {DH::Affiche, 1}});
    Inserer(NumeroTable::Historique, 34, {{DH::Eleve, p1}, {DH::Annee, 2022}, {DH::Niveau, n4}, {DH::Affiche, 0}});
    Inserer(NumeroTable::Historique, 35, {{DH::Eleve, p3}, {DH::Annee, 2021}, {DH::Niveau, n4}, {DH::Affiche, 1}});
    Inserer(NumeroTable::Historique, 36, {{DH::Eleve, p3}, {DH::Annee, 2022}, {DH::Niveau, n4}, {DH::Affiche, 1}});
    // One assessment of s1 with a mark of a pupil of 3A and one of 3B; one period with its
    // relations to 3A and to s1, and the two pupils' relations to the latter.
    const uint32_t d1 = Inserer(NumeroTable::Devoir, 51, {});
    Inserer(NumeroTable::RelationDevoirService, 52,
            {{DispositionRelationDevoirService::Devoir, d1}, {DispositionRelationDevoirService::Service, S1}});
    Note1 =
        Inserer(NumeroTable::NoteDEleve, 0, {{DispositionNoteDEleve::Eleve, p1}, {DispositionNoteDEleve::Devoir, d1}});
    Inserer(NumeroTable::NoteDEleve, 0, {{DispositionNoteDEleve::Eleve, p2}, {DispositionNoteDEleve::Devoir, d1}});
    const uint32_t pe = Inserer(NumeroTable::Periode, 61, {});
    Inserer(NumeroTable::RelationPeriodeClasse, 62,
            {{DispositionRelationPeriodeClasse::Classe, c2}, {DispositionRelationPeriodeClasse::Periode, pe}});
    const uint32_t rps =
        Inserer(NumeroTable::RelationPeriodeService, 63,
                {{DispositionRelationPeriodeService::Service, S1}, {DispositionRelationPeriodeService::Periode, pe}});
    for (auto [p, i] : {std::pair{p1, 64u}, {p2, 65u}})
      Inserer(NumeroTable::RelationEleveService, i,
              {{DispositionRelationEleveService::Eleve, p},
               {DispositionRelationEleveService::RelationPeriodeService, rps}});
    // The level of 3A leads to an orientation with one specialty.
    const uint32_t o1 = Inserer(NumeroTable::Orientation, 41, {});
    Inserer(NumeroTable::Specialite, 42, {{DispositionSpecialite::Orientation, o1}});
    Inserer(
        NumeroTable::RelationOrientationNiveau, 43,
        {{DispositionRelationOrientationNiveau::Niveau, n3}, {DispositionRelationOrientationNiveau::Orientation, o1}});
    CreerEnsemblesParTable(E);
  }
  void TearDown() override {
    LibererEnsemblesParTable(E);
    ViderBaseEssai();
  }
  void Fermer(uint32_t aProfesseurIdent) {
    ASSERT_TRUE(UniteDeNumero(NumeroTable::Professeur)->Trouver(aProfesseurIdent));
    ConstruireSousEnsembleProfesseur(*E);
  }
};
}  // namespace SousEnsembleProfesseur_test_detail
using namespace SousEnsembleProfesseur_test_detail;

TEST_F(SousEnsemble, ServicesPupilsAndTheirRecordsFollowTheTeacher) {
  Fermer(1);
  using V = std::vector<uint32_t>;
  // The sub-service of another teacher is closed with its main service; the unconnected one is not.
  EXPECT_EQ(Valeurs(*E, NumeroTable::Service).size(), 2u);
  EXPECT_EQ(Valeurs(*E, NumeroTable::Professeur), (V{1, 2}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::Classe), (V{1, 2}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::SousMatiere), (V{1}));
  // The pupils of 3A, each with its membership, not the pupil of 3B.
  EXPECT_EQ(Valeurs(*E, NumeroTable::Eleve), (V{1, 3}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationClasseEleve), (V{1, 3}));
  // Teacher 1 heads 3A: its pupils' absences go, the other class's do not.
  EXPECT_EQ(Valeurs(*E, NumeroTable::Absence), (V{21}));
  // Year mode (permission off, a "3EME" class): last year's shown "4EME" record, two years
  // back for the repeating pupil.
  EXPECT_EQ(Valeurs(*E, NumeroTable::Historique), (V{31, 35}));
  // The class's level with its orientation relations, orientations and specialties; the
  // history records bring their own level.
  EXPECT_EQ(Valeurs(*E, NumeroTable::Niveau), (V{1, 2, 3}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationOrientationNiveau), (V{43}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::Orientation), (V{41}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::Specialite), (V{42}));
  // The service's assessment through its relation, the mark of the carried pupil only; the
  // class's and the service's period relations, and the carried pupil's relation to the latter.
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationDevoirService), (V{52}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::Devoir), (V{51}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::NoteDEleve), (V{Note1}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationPeriodeClasse), (V{62}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationPeriodeService), (V{63}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationEleveService), (V{64}));
  // A main service without subject is given the placeholder subject, which goes with it.
  ASSERT_TRUE(UniteService.AllerA(S1));
  EXPECT_EQ(UniteService.Valeur32(DispositionService::Matiere), 1u);
  EXPECT_EQ(Valeurs(*E, NumeroTable::Matiere), (V{1}));
}

TEST_F(SousEnsemble, ANonPrincipalTeacherCarriesPupilsButNotTheirSchoolLife) {
  Fermer(2);
  using V = std::vector<uint32_t>;
  // Teacher 2's sub-service climbs to teacher 1's service: both classes' pupils go.
  EXPECT_EQ(Valeurs(*E, NumeroTable::Eleve), (V{1, 2, 3}));
  // Teacher 2 heads 3B only: the absence of its pupil, none of 3A's; no history without the permission
  // outside the class it heads, year mode inside it (pupil 2 has none).
  EXPECT_EQ(Valeurs(*E, NumeroTable::Absence), (V{22}));
  EXPECT_TRUE(Valeurs(*E, NumeroTable::Historique).empty());
}

// A host establishment carries its relations to the specialties carried. A level walked
// before another level brings a specialty is walked again by a later service of it, and
// its establishment then gives the relation to that specialty too.
TEST_F(SousEnsemble, AHostEstablishmentGivesItsRelationsToSpecialtiesALaterLevelBrings) {
  namespace DC = DispositionClasse;
  namespace DS = DispositionService;
  namespace RO = DispositionRelationOrientations;
  namespace RN = DispositionRelationOrientationNiveau;
  auto Numero = [](int32_t aTable, uint32_t aIdent) {
    TUniteTable* u = UniteDeNumero(aTable);
    return u->Trouver(aIdent) ? XiNumeroCourant(u->Handle()) : 0u;
  };
  const uint32_t n3 = Numero(NumeroTable::Niveau, 2), o1 = Numero(NumeroTable::Orientation, 41);
  const uint32_t t1 = Numero(NumeroTable::Professeur, 1), s42 = Numero(NumeroTable::Specialite, 42);
  // Level "2NDE" (class 2A) leads to orientation 71 and its specialty 72; establishment 91,
  // a host of orientation 41 (level 3EME), takes specialties 42 and 72. Teacher 1 teaches
  // 3A (3EME), then 2A, then 3C (3EME again).
  const uint32_t n2 = Inserer(NumeroTable::Niveau, 5, {}, "2NDE", DispositionNiveau::Code);
  const uint32_t c4 = Inserer(NumeroTable::Classe, 4, {{DC::Niveau, n2}}, "2A", DC::Nom);
  const uint32_t c5 = Inserer(NumeroTable::Classe, 5, {{DC::Niveau, n3}}, "3C", DC::Nom);
  const uint32_t o2 = Inserer(NumeroTable::Orientation, 71, {});
  const uint32_t s72 = Inserer(NumeroTable::Specialite, 72, {{DispositionSpecialite::Orientation, o2}});
  Inserer(NumeroTable::RelationOrientationNiveau, 73, {{RN::Niveau, n2}, {RN::Orientation, o2}});
  const uint32_t h = Inserer(NumeroTable::EtablissementAccueil, 91, {});
  Inserer(NumeroTable::RelationOrientationEtablissementAccueil, 92, {{RO::Premier, o1}, {RO::Second, h}});
  Inserer(NumeroTable::RelationSpecialiteEtablissementAccueil, 93, {{RO::Premier, s42}, {RO::Second, h}});
  Inserer(NumeroTable::RelationSpecialiteEtablissementAccueil, 94, {{RO::Premier, s72}, {RO::Second, h}});
  for (auto [i, c] : {std::pair{14u, c4}, {15u, c5}})
    Inserer(NumeroTable::Service, i,
            {{DS::Principal, 1}, {DS::Pere, i}, {DS::Professeur, t1}, {DS::Classe, c}, {DS::Matiere, 1}});
  Fermer(1);
  using V = std::vector<uint32_t>;
  EXPECT_EQ(Valeurs(*E, NumeroTable::Specialite), (V{42, 72}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::EtablissementAccueil), (V{91}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationOrientationEtablissementAccueil), (V{92}));
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationSpecialiteEtablissementAccueil), (V{93, 94}));
}

// A group's members go with a group service when they are in the service's class at some day
// of the school year, the first and the last days included; the same group served for two
// classes carries each class's members. Several services of one class and group change nothing.
TEST_F(SousEnsemble, AGroupCarriesItsMembersInTheServicesClassOverTheYear) {
  namespace DS = DispositionService;
  namespace R = DispositionRelationClasseEleve;
  namespace G = DispositionRelationGroupeEleve;
  const uint32_t c2 = 2, c3 = 3, t1 = 1;  // record numbers of 3A, 3B, teacher 1
  const uint32_t g = Inserer(NumeroTable::Groupe, 70, {});
  for (uint32_t i = 0; i < 3; ++i)  // two group services of 3A, one of 3B
    Inserer(NumeroTable::Service, 71 + i,
            {{DS::Principal, 1}, {DS::Pere, 71 + i}, {DS::Professeur, t1}, {DS::Classe, i < 2 ? c2 : c3}, {DS::Groupe, g}});
  struct TMembre {
    uint32_t Ident, Classe;
    TDateTime Debut, Fin;
    bool Porte;
  };
  const TDateTime A = Rentree, Z = Rentree + 364;
  const TMembre kMembres[] = {
      {81, c2, A, Z, true},           {82, c2, A - 300, A - 1, false}, {83, c2, Z, Z + 30, true},
      {84, c2, Z + 1, Z + 300, false}, {85, c2, A - 30, A, true},      {86, c3, A, Z, true},
      {87, 0, A, Z, false},
  };
  uint32_t lRelation = 90;
  for (const TMembre& m : kMembres) {
    const uint32_t p = Inserer(NumeroTable::Eleve, m.Ident, {});
    TUniteTable* u = UniteDeNumero(NumeroTable::RelationClasseEleve);
    std::vector<uint8_t> e(u->Description().TailleMemoire, 0);
    ++lRelation;
    std::memcpy(e.data() + 4, &lRelation, 4);
    std::memcpy(e.data() + R::Classe, &m.Classe, 4);
    std::memcpy(e.data() + R::Eleve, &p, 4);
    std::memcpy(e.data() + R::Debut, &m.Debut, 8);
    std::memcpy(e.data() + R::Fin, &m.Fin, 8);
    std::memcpy(u->Enregistrement(), e.data(), e.size());
    XiInserer(u->Handle());
    // Each a member of the group all year.
    TUniteTable* ug = UniteDeNumero(NumeroTable::RelationGroupeEleve);
    std::vector<uint8_t> eg(ug->Description().TailleMemoire, 0);
    const uint32_t lIdentGroupe = m.Ident + 100;
    const TDateTime lDebut = A, lFin = Z;
    std::memcpy(eg.data() + 4, &lIdentGroupe, 4);
    std::memcpy(eg.data() + G::Groupe, &g, 4);
    std::memcpy(eg.data() + G::Eleve, &p, 4);
    std::memcpy(eg.data() + G::Debut, &lDebut, 8);
    std::memcpy(eg.data() + G::Fin, &lFin, 8);
    std::memcpy(ug->Enregistrement(), eg.data(), eg.size());
    XiInserer(ug->Handle());
  }
  Fermer(1);
  std::vector<uint32_t> lEleves, lRelationsGroupe;
  for (const TMembre& m : kMembres)
    if (m.Porte) {
      lEleves.push_back(m.Ident);
      lRelationsGroupe.push_back(m.Ident + 100);
    }
  // Pupils 1 and 3 are 3A's own, pupil 2 is 3B's.
  lEleves.insert(lEleves.begin(), {1, 2, 3});
  EXPECT_EQ(Valeurs(*E, NumeroTable::RelationGroupeEleve), lRelationsGroupe);
  EXPECT_EQ(Valeurs(*E, NumeroTable::Eleve), lEleves);
}
