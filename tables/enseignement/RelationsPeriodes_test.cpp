// Period relations of classes, services and pupils: images, the change orders
// on the server road, the class closures and report-card models, the
// relations a new service gets, the bonus and the deletion cascade.
#include "tables/enseignement/RelationsPeriodes.h"

#include "tables/enseignement/EssaiRelations.h"
#include "tables/enseignement/NumerosEnseignement.h"

using namespace EssaiRelations;

namespace RelationsPeriodes_test_detail {
class RelationsPeriodesTest : public TRelationsTest {
 protected:
  void SetUp() override {
    TRelationsTest::SetUp();
    S = Service(400, 1, Matiere, Profs[0], Classe1, 0);
    SS = Service(401, 0, SousMatieres[0], Profs[1], Classe1, 0, 400);
    SG = Service(410, 1, Matiere, Profs[0], 0, Groupe);
  }
  // Number of relations of aService, and the active byte for aPeriode (-1 when none).
  int Active(uint32_t aService, uint32_t aPeriode) {
    UniteRelationPeriodeService.EmpilerPosition();
    const int r =
        TrouverRelationServicePeriode(aPeriode, aService) ? UniteRelationPeriodeService.Octet(PS::Active) : -1;
    UniteRelationPeriodeService.DepilerPosition();
    return r;
  }
  uint32_t S = 0, SS = 0, SG = 0;
};
}  // namespace RelationsPeriodes_test_detail

using namespace RelationsPeriodes_test_detail;

TEST_F(RelationsPeriodesTest, ImagesOfTheThreeTables) {
  ASSERT_TRUE(CreerRelationPeriodeService(2, S));  // local: defaults, ident from its counter
  EXPECT_EQ(UniteRelationPeriodeService.Ident(), 1u);
  EXPECT_EQ(Compteur(NumeroTable::RelationPeriodeService), 1);
  uint8_t* e = UniteRelationPeriodeService.Enregistrement();
  e[PS::DrapeauLibre + 1] = 0xEE;  // memory filler: never written
  const uint32_t lValeur = 0x01020304;
  std::memcpy(e + PS::ValeurLibre, &lValeur, 4);
  EXPECT_EQ(ImageCourante(UniteRelationPeriodeService), TImageEssai(32)
                                                            .U32(0, 1)
                                                            .U32(4, 400)
                                                            .U32(8, 12)
                                                            .U8(12, 1)
                                                            .U8(19, 1)
                                                            .U8(21, 1)
                                                            .U8(23, 1)
                                                            .U32(28, 0x01020304)
                                                            .Octets);

  UniteClasse.AllerA(Classe2);
  RelationClasse(7, Classe2, 4, 1, 0, 384);
  ASSERT_TRUE(TrouverRelationPeriodeClasse(4));
  UniteRelationPeriodeClasse.Enregistrement()[PC::AppreciationsCloturees] = 1;
  UniteRelationPeriodeClasse.Enregistrement()[PC::Arrondi] = 5;
  EXPECT_EQ(
      ImageCourante(UniteRelationPeriodeClasse),
      TImageEssai(24).U32(0, 7).U32(4, 82).U32(8, 14).U8(16, 0x80).U8(17, 1).U8(18, 5).U8(19, 1).U8(20, 1).Octets);

  std::vector<uint8_t> b(ES::Taille, 0);
  EcrireU32(b, ES::Eleve, Eleve);
  EcrireU32(b, ES::RelationPeriodeService, XiNumeroCourant(UniteRelationPeriodeService.Handle()));
  Ecrire16(b, ES::Bonus, 0x8132);
  ASSERT_NE(InsererEnregistrement(UniteRelationEleveService, 9, b), 0u);
  EXPECT_EQ(ImageCourante(UniteRelationEleveService),
            TImageEssai(16).U32(0, 9).U32(4, 500).U32(8, 1).U8(12, 0x32).U8(13, 0x81).Octets);
  EXPECT_EQ(SectionTable(UniteRelationEleveService).size(), 16u);
}

TEST_F(RelationsPeriodesTest, ChangeOrdersOnTheServerRoad) {
  const uint32_t R = RelationService(77, S, 3);
  lien.Connecte = true;
  lien.OctetsReponse = {77, 0, 0, 0};
  ASSERT_TRUE(CreerRelationPeriodeService(0, S));
  ASSERT_TRUE(CreerRelationPeriodeService(3, S));
  ASSERT_TRUE(UniteRelationPeriodeService.AllerA(R));
  ModifierPeriodeActiveRelationPeriodeService(0);
  ModifierMoyenneParSousMatiereRelationPeriodeService(1);
  ModifierUniquementNotesSupA10PeriodeService(1);
  ModifierCoefficientServiceRelationPeriodeService(0x0280);
  SupprimerRelationPeriodeService();
  struct Cas {
    uint32_t Code, Valeur;
    std::vector<uint8_t> Donnees;
  };
  const Cas lAttendu[] = {{0x80320100, 0, {0, 0, 0, 0, 400 & 0xFF, 400 >> 8, 0, 0}},
                          {0x80320100, 0, {13, 0, 0, 0, 400 & 0xFF, 400 >> 8, 0, 0}},
                          {0x80320201, 77, {0}},
                          {0x80320202, 77, {1}},
                          {0x80320205, 77, {1}},
                          {0x80320206, 77, {0x80, 0x02}},
                          {0x80320300, 77, {}}};
  ASSERT_EQ(lien.Requetes.size(), std::size(lAttendu));
  for (size_t i = 0; i < std::size(lAttendu); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lien.Requetes[i].Code, lAttendu[i].Code);
    EXPECT_EQ(lien.Requetes[i].Valeur, lAttendu[i].Valeur);
    EXPECT_EQ(lien.Requetes[i].Donnees, lAttendu[i].Donnees);
    // Only the modify orders wait.
    EXPECT_EQ(lien.Requetes[i].Attente, (lAttendu[i].Code & 0xFF00) == 0x0200);
  }
  // The server's notifications change the table, not the orders.
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), 1u);
  EXPECT_EQ(UniteRelationPeriodeService.Octet(PS::Active), 1);
}

TEST_F(RelationsPeriodesTest, ClassRelationsAndClosures) {
  EXPECT_EQ(CoefficientPeriodeClasse(Classe1, 1), 256);  // no relation
  RelationClasse(1, Classe1, 1, 0, 0, 512);
  RelationClasse(2, Classe1, 2, 1);
  EXPECT_EQ(CoefficientPeriodeClasse(Classe1, 1), 512);
  EXPECT_EQ(NotesClotureesPeriodeClasse(2, Classe1), 1);
  EXPECT_EQ(NotesClotureesPeriodeClasse(3, Classe1), 0);

  // Report-card models by the class's notation kind.
  const uint32_t lModele = InsererEnregistrement(*UniteDeNumero(NumeroTable::Bulletin), 900, {});
  for (uint32_t p : {2u, 4u, 7u}) RelationClasse(20 + p, Classe2, p, 0, lModele);
  UniteClasse.AllerA(Classe2);
  EXPECT_EQ(BulletinPeriodeClasse(2), 0u);  // a trimester, the class is semestrial
  EXPECT_EQ(BulletinPeriodeClasse(4), lModele);
  EXPECT_EQ(BulletinPeriodeClasse(7), lModele);  // the school's own period: any kind
  EXPECT_EQ(BulletinPeriodeClasse(0), 0u);
  EXPECT_EQ(BulletinPeriodeClasse(99), 0u);

  // A class service takes its class's byte; a group service any class of the group's.
  EXPECT_TRUE(NotesClotureesPourService(2, S));
  EXPECT_FALSE(NotesClotureesPourService(3, S));
  EXPECT_TRUE(NotesClotureesPourService(2, SG));
  EXPECT_FALSE(AppreciationsClotureesPourService(2, SG));
  EXPECT_TRUE(NotesOuAppreciationsClotureesPourService(2, SG));
  EXPECT_FALSE(NotesClotureesPourService(2, 0));
}

TEST_F(RelationsPeriodesTest, RelationsOfANewService) {
  RelationClasse(2, Classe1, 2, 1);  // grades closed in the second trimester
  ASSERT_TRUE(CreerRelationsPeriodesService(S));
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), 8u);  // without period + 7 periods
  EXPECT_EQ(Active(S, 0), 1);
  EXPECT_EQ(Active(S, 1), 1);
  EXPECT_EQ(Active(S, 2), 0);

  // The parent inactive in period 1 and grading above 10 only in period 3.
  ASSERT_TRUE(TrouverRelationServicePeriode(1, S));
  ModifierPeriodeActiveRelationPeriodeService(0);
  ASSERT_TRUE(TrouverRelationServicePeriode(3, S));
  ModifierUniquementNotesSupA10PeriodeService(1);
  ASSERT_TRUE(CreerRelationsPeriodesService(SS));
  EXPECT_EQ(Active(SS, 0), -1);  // a sub-service has no relation without period
  EXPECT_EQ(Active(SS, 1), 0);
  EXPECT_EQ(Active(SS, 2), 0);
  EXPECT_EQ(Active(SS, 3), 1);
  ASSERT_TRUE(TrouverRelationServicePeriode(3, SS));
  EXPECT_EQ(UniteRelationPeriodeService.Octet(PS::NotesSupA10), 1);

  // A class part of a group service gets none: it reads its group service's.
  const uint32_t lPart = Service(411, 1, Matiere, Profs[0], Classe1, Groupe, 410);
  const uint32_t lAvant = UniteRelationPeriodeService.Nombre();
  EXPECT_TRUE(CreerRelationsPeriodesService(lPart));
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), lAvant);
  RelationService(90, SG, 1, [](std::vector<uint8_t>& e) { e[PS::Active] = 0; });
  UniteService.AllerA(lPart);
  EXPECT_FALSE(PeriodeActiveService(1));
  EXPECT_TRUE(PeriodeActiveService(0));

  EXPECT_FALSE(CreerRelationsPeriodesService(999));  // no such service: nothing created
  EXPECT_FALSE(CreerRelationPeriodeService(99, S));  // no such period
}

TEST_F(RelationsPeriodesTest, BonusAndDeletionCascade) {
  const uint32_t R = RelationService(5, S, 1);
  auto lBonus = [&](uint32_t aIdent, uint32_t aEleve, int16_t aValeur) {
    std::vector<uint8_t> b(ES::Taille, 0);
    EcrireU32(b, ES::Eleve, aEleve);
    EcrireU32(b, ES::RelationPeriodeService, R);
    Ecrire16(b, ES::Bonus, static_cast<uint16_t>(aValeur));
    InsererEnregistrement(UniteRelationEleveService, aIdent, b);
  };
  lBonus(1, Eleve, 0x0180);
  lBonus(2, Eleve2, 0x0200);
  UniteService.AllerA(S);
  UniteEleve.AllerA(Eleve);
  EXPECT_EQ(BonusEleveService(1), 0);  // the relation's with-bonus byte is 0
  UniteRelationPeriodeService.AllerA(R);
  UniteRelationPeriodeService.Enregistrement()[PS::AvecBonus] = 1;
  XiModifier(UniteRelationPeriodeService.Enregistrement());
  EXPECT_EQ(BonusEleveService(1), 0x0180);
  EXPECT_EQ(BonusEleveService(0), 0);
  EXPECT_EQ(BonusEleveService(2), 0);  // no relation for that period
  UniteService.AllerA(SS);
  EXPECT_EQ(BonusEleveService(1), 0);  // not a main service

  uint32_t lVus = 0;
  UniteRelationPeriodeService.AllerA(R);
  PourChaqueEleveDeRelationPeriodeService([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &lVus);
  EXPECT_EQ(lVus, 2u);

  // Deleting the relation takes the pupils' bonus relations first.
  UniteService.AllerA(S);
  ASSERT_TRUE(SupprimerRelationsPeriodesService(S));
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), 0u);
  EXPECT_EQ(UniteRelationEleveService.Nombre(), 0u);
}

TEST_F(RelationsPeriodesTest, CurrentServiceValuesAndFreedom) {
  UniteService.AllerA(S);
  // No relation: the defaults.
  EXPECT_EQ(CoefficientServiceCourant(), 256);
  EXPECT_EQ(ArrondiServiceCourant(), 0);
  EXPECT_FALSE(MoyenneParSousMatiereServiceCourant());
  EXPECT_EQ(PeriodeActiveServiceCourant(), 1);
  RelationService(1, S, 1, [](std::vector<uint8_t>& e) {
    Ecrire16(e, PS::CoefficientService, 768);
    e[PS::Arrondi] = 4;
    e[PS::MoyenneParSousMatiere] = 1;
  });
  RelationService(2, S, 0, [](std::vector<uint8_t>& e) { e[PS::Arrondi] = 6; });
  EXPECT_EQ(CoefficientServiceCourant(), 768);
  EXPECT_EQ(ArrondiServiceCourant(), 4);
  EXPECT_EQ(ArrondiSansPeriode(S), 6);
  EXPECT_TRUE(MoyenneParSousMatiereServiceCourant());

  // Free in a period: not closed, and no assessment there (also through a sub-service).
  UnitePeriode.AllerA(1);
  EXPECT_TRUE(ServiceLibreDansPeriode());
  const uint32_t D = Devoir(40, SS, DebutAnnee + 10);
  Lien(1, D, SS, 1);
  EXPECT_FALSE(ServiceLibreDansPeriode());
  UnitePeriode.AllerA(2);
  EXPECT_TRUE(ServiceLibreDansPeriode());
  RelationClasse(2, Classe1, 2, 1);
  EXPECT_FALSE(ServiceLibreDansPeriode());

  // Common active periods of two services of a trimestrial class.
  const uint32_t S2 = Service(420, 1, Matiere, Profs[1], Classe1, 0);
  RelationService(12, S, 2);
  RelationService(13, S, 3, [](std::vector<uint8_t>& e) { e[PS::Active] = 0; });
  for (uint32_t p = 1; p <= 3; ++p) RelationService(20 + p, S2, p);
  UniteService.AllerA(S2);
  EXPECT_TRUE(PeriodesActivesCommunesServices(S));
  UniteService.AllerA(S);
  EXPECT_FALSE(PeriodesActivesCommunesServices(S2));  // S2 is active in period 3, S is not
}

TEST_F(RelationsPeriodesTest, PeriodsThatConcernAService) {
  auto lMembre = [&](uint32_t aIdent, TUniteTable& u, uint16_t aChamp, uint32_t aCible, uint32_t aEleve) {
    std::vector<uint8_t> r(32, 0);
    EcrireU32(r, aChamp, aCible);
    EcrireU32(r, aChamp + 4, aEleve);
    EcrireDouble(r, 16, DebutAnnee);
    EcrireDouble(r, 24, DebutAnnee + 363);
    InsererEnregistrement(u, aIdent, r);
  };
  lMembre(1, UniteRelationGroupeEleve, DispositionRelationGroupeEleve::Groupe, Groupe, Eleve);
  UniteService.AllerA(SG);
  struct Cas {
    uint32_t Periode;
    bool Attendu;
  };
  for (const Cas& c : {Cas{1, true}, Cas{4, false}, Cas{6, false}, Cas{7, true}}) {
    UnitePeriode.AllerA(c.Periode);
    EXPECT_EQ(PeriodeConcerneService(), c.Attendu) << c.Periode;
  }
  // A mixed group: a period of another kind concerns it once one of its pupils is in a class of that kind.
  UniteGroupe.AllerA(Groupe);
  UniteGroupe.Enregistrement()[DispositionGroupe::GenreNotation] = 4;
  XiModifier(UniteGroupe.Enregistrement());
  UniteService.AllerA(SG);
  UnitePeriode.AllerA(4);
  EXPECT_FALSE(PeriodeConcerneService());
  lMembre(2, UniteRelationGroupeEleve, DispositionRelationGroupeEleve::Groupe, Groupe, Eleve2);
  lMembre(601, UniteRelationClasseEleve, DispositionRelationClasseEleve::Classe, Classe2, Eleve2);
  EXPECT_TRUE(PeriodeConcerneService());
  EXPECT_TRUE(PeriodeConcerneServices({SG, S}, 1));
  EXPECT_FALSE(PeriodeConcerneServices({SG, S}, 4));  // S's class is trimestrial
}

TEST_F(RelationsPeriodesTest, TheServicesPeriodChecksReadTheActiveBytes) {
  const uint32_t SS2 = Service(402, 0, SousMatieres[1], Profs[2], Classe1, 0, 400);
  auto Inactive = [](std::vector<uint8_t>& e) { e[PS::Active] = 0; };
  // The sub-services counted through a period filter: SS is off in the second trimester.
  RelationService(91, SS, 2, Inactive);
  UniteService.AllerA(S);
  for (auto [lPeriode, lAttendu] : {std::pair<uint32_t, uint32_t>{0, 2}, {1, 2}, {2, 1}}) {
    TypePlagePeriode lPlage;
    lPlage.Periode = lPeriode;
    EXPECT_EQ(NombreSousServices(true, &lPlage), lAttendu) << lPeriode;
  }
  UniteService.AllerA(SS2);
  EXPECT_TRUE(ServicePasseFiltrePeriode());
  // A selected service is checked in the period in use.
  RelationService(92, S, 1, Inactive);
  LongSetAjouter(S, SelectionServices.Services);
  EXPECT_FALSE(TousServicesSelectionnesValides());
  ChoisirPeriode(2);
  EXPECT_TRUE(TousServicesSelectionnesValides());
  ReinitialiserSelectionServices();
  // The main services of a class, while the starting one is on in a period of its class's kind.
  auto DeClasse = [&] {
    std::vector<uint32_t> r;
    UniteService.AllerA(S);
    PourChaqueServicePrincipalDeClasse(
        [](void* d) {
          return static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteService.Handle())), false;
        },
        &r);
    return r;
  };
  EXPECT_EQ(DeClasse(), std::vector<uint32_t>{S});
  RelationService(93, S, 2, Inactive);
  RelationService(94, S, 3, Inactive);
  RelationService(95, S, 4, [](std::vector<uint8_t>&) {});  // a semester: not of the class's kind
  EXPECT_EQ(DeClasse(), std::vector<uint32_t>{S});          // still on in the school's own period
  RelationService(96, S, 7, Inactive);
  EXPECT_TRUE(DeClasse().empty());
}

TEST_F(RelationsPeriodesTest, PeriodRelationsFollowTheServiceOrders) {
  RelationClasse(2, Classe1, 1, 1);  // grades closed in the first trimester
  const uint32_t m = CreerServicePrincipal(Profs[2], Classe1, 0);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), 8u);  // without period + 7 periods
  EXPECT_EQ(Active(m, 1), 0);
  EXPECT_EQ(Active(m, 2), 1);
  // Its first sub-service: the main service averages by sub-subject; the sub-service takes
  // the value given as its coefficient where its grades are open.
  ASSERT_TRUE(CreerSousService(m, SousMatieres[1], 512, false, false, 0));
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), 15u);  // + 7 periods of the sub-service
  uint32_t lSous = 0;
  UniteService.AllerA(m);
  PourChaqueSousServiceDeService(
      [](void* d) { return *static_cast<uint32_t*>(d) = XiNumeroCourant(UniteService.Handle()), true; }, &lSous);
  auto Coefficient = [] {
    int16_t c;
    std::memcpy(&c, UniteRelationPeriodeService.Enregistrement() + PS::CoefficientService, 2);
    return c;
  };
  for (uint32_t p = 0; p <= 7; ++p) {
    ASSERT_TRUE(TrouverRelationServicePeriode(p, m)) << p;
    EXPECT_EQ(UniteRelationPeriodeService.Octet(PS::MoyenneParSousMatiere), 1) << p;
    EXPECT_EQ(Coefficient(), 256) << p;
    if (p == 0) continue;
    ASSERT_TRUE(TrouverRelationServicePeriode(p, lSous)) << p;
    EXPECT_EQ(Coefficient(), p == 1 ? 256 : 512) << p;
  }
  // A second sub-service leaves the main service's relations as they are.
  ASSERT_TRUE(TrouverRelationServicePeriode(2, m));
  ModifierMoyenneParSousMatiereRelationPeriodeService(0);
  ASSERT_TRUE(CreerSousService(m, SousMatieres[0], 256, false, false, 0));
  ASSERT_TRUE(TrouverRelationServicePeriode(2, m));
  EXPECT_EQ(UniteRelationPeriodeService.Octet(PS::MoyenneParSousMatiere), 0);
  UniteService.AllerA(m);
  SupprimerService();
  EXPECT_EQ(UniteRelationPeriodeService.Nombre(), 0u);
}
