// Assessment-service and teacher-subject relations: images and create
// requests, the local create's checks and counter, the assessment walk across
// sub-services, attached and grouped services with each shared assessment
// once, the period tests, and the hooks the assessments and periods call.
#include "tables/enseignement/RelationsDevoirs.h"

#include "tables/enseignement/EssaiRelations.h"
#include "tables/enseignement/NumerosEnseignement.h"

using namespace EssaiRelations;

namespace RelationsDevoirs_test_detail {
// A class service S (teacher 0) with a sub-service SS (teacher 1) and a
// grouped main service SR (teacher 2); a group service SG with its class part SP.
class RelationsDevoirsTest : public TRelationsTest {
 protected:
  void SetUp() override {
    TRelationsTest::SetUp();
    S = Service(400, 1, Matiere, Profs[0], Classe1, 0);
    SS = Service(401, 0, SousMatieres[0], Profs[1], Classe1, 0, 400);
    SR = Service(402, 1, Matiere, Profs[2], Classe1, 0, 0, 400);
    SG = Service(410, 1, Matiere, Profs[0], 0, Groupe);
    SP = Service(411, 1, Matiere, Profs[0], Classe1, Groupe, 410);
    for (uint32_t k = 0; k < 5; ++k) D[k] = Devoir(40 + k, S, DebutAnnee + 10 + k);
  }
  // Idents of the assessments the walk hands over, in order.
  std::vector<uint32_t> Parcours(uint32_t aService, bool aRepeter, const std::vector<uint32_t>* aProfs = nullptr,
                                 bool aSousServices = true, bool aRegroupes = true) {
    std::vector<uint32_t> r;
    UniteService.AllerA(aService);
    PourChaqueDevoirDeService(
        [](void* d) {
          static_cast<std::vector<uint32_t>*>(d)->push_back(UniteDevoir.Ident());
          return false;
        },
        &r, aSousServices, aRegroupes, aRepeter, false, false, aProfs);
    return r;
  }
  uint32_t S = 0, SS = 0, SR = 0, SG = 0, SP = 0, D[5] = {};
};
}  // namespace RelationsDevoirs_test_detail

using namespace RelationsDevoirs_test_detail;

TEST_F(RelationsDevoirsTest, ImagesAndRequestsOnTheServerRoad) {
  UniteRelationDevoirService.AllerA(Lien(7, D[0], S, 1, 5));
  EXPECT_EQ(ImageCourante(UniteRelationDevoirService),
            TImageEssai(20).U32(0, 7).U32(4, 40).U32(8, 400).U32(12, 11).U32(16, 15).Octets);
  UniteRelationProfMetaMatiere.AllerA(RelationProf(8, Profs[1], Niveau2, 0x0A0B0C0D, 2, 3, 0x104));
  EXPECT_EQ(ImageCourante(UniteRelationProfMetaMatiere), TImageEssai(32)
                                                             .U32(0, 8)
                                                             .U32(4, 71)
                                                             .U32(8, 110)
                                                             .U32(12, 302)
                                                             .U32(16, 0x0A0B0C0D)
                                                             .U32(20, 2)
                                                             .U32(24, 3)
                                                             .U32(28, 0x104)
                                                             .Octets);

  lien.Connecte = true;
  lien.OctetsReponse = {7, 0, 0, 0};
  EXPECT_TRUE(CreerRelationDevoirService(D[1], SS, 2, 0));
  lien.OctetsReponse = {8, 0, 0, 0};
  EXPECT_TRUE(CreerRelationProfMetaMatiere(Profs[2], MetaMatiere, Niveau1));
  UniteRelationDevoirService.AllerA(1);
  EXPECT_TRUE(ModifierNumeroServiceRelationDevoirService(SR));
  EXPECT_FALSE(ModifierNumeroServiceRelationDevoirService(999));  // no such service: nothing sent
  std::vector<uint8_t> lNouveau(UniteRelationDevoirService.Enregistrement(),
                                UniteRelationDevoirService.Enregistrement() + RD::Taille);
  EcrireU32(lNouveau, RD::PeriodeSecondaire, 6);
  EXPECT_TRUE(ModifierRelationDevoirService(lNouveau.data()));
  DetruireRelationDevoirService();
  UniteRelationProfMetaMatiere.AllerA(1);
  std::vector<uint8_t> lSommes(UniteRelationProfMetaMatiere.Enregistrement(),
                               UniteRelationProfMetaMatiere.Enregistrement() + RP::Taille);
  EcrireU32(lSommes, RP::SommeCoefficients, 0x200);
  EXPECT_TRUE(ModifierRelationProfMetaMatiere(lSommes.data()));
  SupprimerRelationProfMetaMatiere();
  struct Cas {
    uint32_t Code, Valeur;
    std::vector<uint8_t> Donnees;
  };
  const Cas lAttendu[] = {
      {0x80350100, 0, TImageEssai(16).U32(0, 41).U32(4, 401).U32(8, 12).Octets},
      {0x801b0100, 0, TImageEssai(12).U32(0, 72).U32(4, 110).U32(8, 301).Octets},
      {0x80350203, 7, TImageEssai(4).U32(0, 402).Octets},
      {0x80350200, 7, TImageEssai(20).U32(0, 7).U32(4, 40).U32(8, 400).U32(12, 11).U32(16, 16).Octets},
      {0x80350300, 7, {}},
      {0x801b0200, 8,
       TImageEssai(32)
           .U32(0, 8)
           .U32(4, 71)
           .U32(8, 110)
           .U32(12, 302)
           .U32(16, 0x0A0B0C0D)
           .U32(20, 2)
           .U32(24, 3)
           .U32(28, 0x200)
           .Octets},
      {0x801b0300, 8, {}},
  };
  ASSERT_EQ(lien.Requetes.size(), std::size(lAttendu));
  for (size_t i = 0; i < std::size(lAttendu); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lien.Requetes[i].Code, lAttendu[i].Code);
    EXPECT_EQ(lien.Requetes[i].Valeur, lAttendu[i].Valeur);
    EXPECT_EQ(lien.Requetes[i].Donnees, lAttendu[i].Donnees);
  }
  EXPECT_EQ(UniteRelationDevoirService.Nombre(), 1u);  // the orders changed nothing here
}

TEST_F(RelationsDevoirsTest, LocalCreateChecksAndCounter) {
  Lien(57, D[0], S, 1);
  Compteur(NumeroTable::RelationDevoirService) = 3;  // below the highest ident present
  ASSERT_TRUE(CreerRelationDevoirService(D[1], S, 2, 99));
  EXPECT_EQ(UniteRelationDevoirService.Ident(), 58u);
  EXPECT_EQ(UniteRelationDevoirService.Valeur32(RD::PeriodeSecondaire), 0u);  // no such period: none
  EXPECT_EQ(UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale), 2u);
  EXPECT_EQ(lien.Marques, 2);  // the counter raised, then the insert

  struct Cas {
    uint32_t Devoir, Service, Principale;
  };
  for (const Cas& c : {Cas{D[2], S, 0}, Cas{D[2], 0, 1}, Cas{0, S, 1}, Cas{D[2], S, 99}, Cas{999, S, 1}}) {
    SCOPED_TRACE(c.Devoir * 1000 + c.Service * 10 + c.Principale);
    EXPECT_FALSE(CreerRelationDevoirService(c.Devoir, c.Service, c.Principale, 0));
  }
  EXPECT_EQ(UniteRelationDevoirService.Nombre(), 2u);
  EXPECT_EQ(Compteur(NumeroTable::RelationDevoirService), 58);

  EXPECT_FALSE(CreerRelationProfMetaMatiere(Profs[0], MetaMatiere, 999));
  ASSERT_TRUE(CreerRelationProfMetaMatiere(Profs[0], MetaMatiere, Niveau1));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Ident(), 1u);
  EXPECT_EQ(Compteur(NumeroTable::RelationProfMetaMatiere), 1);

  UniteRelationDevoirService.AllerA(1);
  ASSERT_TRUE(ModifierNumeroServiceRelationDevoirService(SR));
  EXPECT_EQ(UniteRelationDevoirService.Valeur32(RD::Service), SR);
}

TEST_F(RelationsDevoirsTest, SharedAssessmentsAreHandedOverOnce) {
  // D0 shared by S, its sub-service and the grouped service; D1 on the
  // sub-service only; D2 on the grouped service; D3 skipped by its flag.
  Lien(1, D[0], S, 1);
  Lien(2, D[0], SS, 1);
  Lien(3, D[0], SR, 1);
  Lien(4, D[1], SS, 1);
  Lien(5, D[2], SR, 2);
  Lien(6, D[3], S, 1);
  UniteDevoir.AllerA(D[3]);
  UniteDevoir.Enregistrement()[DD::Options + OptionsDevoir::Exclu] = 1;
  XiModifier(UniteDevoir.Enregistrement());

  EXPECT_EQ(Parcours(S, false), (std::vector<uint32_t>{40, 41, 42}));
  EXPECT_EQ(Parcours(S, true), (std::vector<uint32_t>{40, 40, 41, 40, 42}));
  EXPECT_EQ(Parcours(S, false, nullptr, false, false), (std::vector<uint32_t>{40}));
  UniteService.AllerA(S);
  EXPECT_EQ(CompterDevoirsDeService(true, true, false, nullptr), 3u);

  // Teachers outside the set: S yields nothing of its own, its sub-service still does.
  const std::vector<uint32_t> lProf1{Profs[1]};
  EXPECT_EQ(Parcours(S, false, &lProf1), (std::vector<uint32_t>{40, 41}));
  // Only unclosed periods: period 2 closed for the class drops D2.
  RelationClasse(1, Classe1, 2, 1);
  UniteService.AllerA(S);
  EXPECT_EQ(CompterDevoirsDeService(true, true, true, nullptr), 2u);

  // A group service walks its class parts.
  Lien(7, D[4], SP, 3);
  EXPECT_EQ(Parcours(SG, false), (std::vector<uint32_t>{44}));

  // The once-only set does not outlive the walk: a second walk sees D0 again.
  EXPECT_EQ(Parcours(SS, false, nullptr, false, false), (std::vector<uint32_t>{40, 41}));
  // The walk's positions are put back.
  UniteService.AllerA(SR);
  UniteDevoir.AllerA(D[4]);
  Parcours(S, false);
  EXPECT_EQ(UniteDevoir.Ident(), 44u);
}

TEST_F(RelationsDevoirsTest, DamagedServiceLinksEndTheWalks) {
  // Two group services each attached to the other: the walks stop.
  const uint32_t A = Service(420, 1, Matiere, Profs[0], 0, Groupe, 421);
  Service(421, 1, Matiere, Profs[0], 0, Groupe, 420);
  EXPECT_TRUE(Parcours(A, false).empty());
  UniteService.AllerA(A);
  UnitePeriode.AllerA(1);
  EXPECT_FALSE(ServiceADevoirsPeriode());
  EXPECT_FALSE(ServiceConcerneEleve(A, 0, DebutAnnee, DebutAnnee + 90));
  ValeurNote s = 0, w = 0, h = 0;
  CalculerMoyennesServiceEleve(A, 0, 0, true, true, s, w, h);
  EXPECT_EQ(s, NOTE_AUCUNE);
}

TEST_F(RelationsDevoirsTest, PeriodTests) {
  UniteDevoir.AllerA(D[0]);
  EXPECT_FALSE(PeriodesDevoirActivesPourService());  // no visible relation
  EXPECT_FALSE(RelationVisibleDuDevoirCourant());
  Lien(1, D[0], SS, 1, 2);
  UniteService.AllerA(SS);
  UniteService.Enregistrement()[DS::MarqueSuppression] = 1;  // hidden from the walks
  XiModifier(UniteService.Enregistrement());
  EXPECT_FALSE(PeriodesDevoirActivesPourService());
  Lien(2, D[0], S, 1, 2);
  EXPECT_TRUE(RelationVisibleDuDevoirCourant());
  EXPECT_EQ(UniteService.Ident(), 400u);  // left current
  RelationService(1, S, 1);
  RelationService(2, S, 2);
  EXPECT_TRUE(PeriodesDevoirActivesPourService());
  UniteRelationPeriodeService.AllerA(2);
  ModifierPeriodeActiveRelationPeriodeService(0);
  EXPECT_FALSE(PeriodesDevoirActivesPourService());

  // The assessment's periods under the period filter.
  ChoisirPeriode(2);
  uint32_t k1 = Classe1, k2 = Classe2;
  EXPECT_TRUE(DevoirConcerneService(&k1));
  EXPECT_FALSE(DevoirConcerneService(&k2));
  ChoisirPeriode(3);
  EXPECT_FALSE(DevoirConcerneService());

  UniteService.AllerA(S);
  UnitePeriode.AllerA(2);
  EXPECT_TRUE(ServiceADevoirsPeriode());  // as secondary period
  UnitePeriode.AllerA(3);
  EXPECT_FALSE(ServiceADevoirsPeriode());
}

TEST_F(RelationsDevoirsTest, HooksOfAssessmentsAndPeriods) {
  // The statistics order keeps the teacher's running sums in this table.
  Lien(1, D[0], S, 1);
  const uint32_t R = RelationProf(5, Profs[0], Niveau1, 0, 0, 0, 0);
  Note(Eleve, D[0], NoteEssai(8));
  Note(Eleve2, D[0], NoteEssai(12));
  UniteDevoir.AllerA(D[0]);
  ASSERT_TRUE(CalculerMoyenneEtEcartTypeDevoir());
  ASSERT_TRUE(UniteRelationProfMetaMatiere.AllerA(R));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Valeur32(RP::SommeMoyennes), NoteEssai(10));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Valeur32(RP::SommeEcartsDessus), NoteEssai(2));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Valeur32(RP::SommeCoefficients), NoteEssai(1));

  // The "assessment's periods" filter reads the current link.
  UniteRelationDevoirService.AllerA(1);
  FiltrePeriode.GenreFiltre = 4;
  FiltrePeriode.Periode = 1;
  EXPECT_TRUE(PeriodeDansFiltre());
  FiltrePeriode.Periode = 2;
  EXPECT_FALSE(PeriodeDansFiltre());
  // The grading-dates filter reads the current assessment's date.
  FiltrePeriode.GenreFiltre = 3;
  FiltrePeriode.Debut = DebutAnnee;
  FiltrePeriode.Fin = DebutAnnee + 10;
  EXPECT_TRUE(PeriodeDansFiltre());
  FiltrePeriode.Fin = DebutAnnee + 9;
  EXPECT_FALSE(PeriodeDansFiltre());
}

TEST_F(RelationsDevoirsTest, AGroupServicesAssessmentsFollowItsClassParts) {
  const uint32_t lGroupe = CreerServicePrincipal(Profs[1], 0, Groupe);
  ASSERT_NE(lGroupe, 0u);
  // Linked to the group service before any pupil: fixed periods of any kind, or the school's own.
  const uint32_t a = Devoir(60, lGroupe, DebutAnnee + 100), b = Devoir(61, lGroupe, DebutAnnee + 200),
                 c = Devoir(62, lGroupe, DebutAnnee + 100);
  Lien(60, a, lGroupe, 4, 7);  // first semester, own period
  Lien(61, b, lGroupe, 7, 6);  // own period, the year
  Lien(62, c, lGroupe, 1, 2);  // two trimesters that become one
  using TLiens = std::vector<std::array<uint32_t, 3>>;
  auto LiensDe = [](uint32_t aService) {
    TLiens r;
    for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, aService}}))
      if (UniteRelationDevoirService.AllerA(n))
        r.push_back({UniteRelationDevoirService.Valeur32(RD::Devoir),
                     UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale),
                     UniteRelationDevoirService.Valeur32(RD::PeriodeSecondaire)});
    std::sort(r.begin(), r.end());
    return r;
  };
  // The trimester class's pupil joins: its part is linked in the periods of its kind holding each date.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, DebutAnnee, DebutAnnee + 363));
  uint32_t lPart = 0;
  UniteService.AllerA(lGroupe);
  PourChaqueServiceRattache(
      [](void* d) { return *static_cast<uint32_t*>(d) = XiNumeroCourant(UniteService.Handle()), true; }, &lPart);
  ASSERT_NE(lPart, 0u);
  EXPECT_EQ(LiensDe(lPart), (TLiens{{a, 2, 7}, {b, 7, 3}, {c, 2, 0}}));
  // Moved to the semester class: main periods of that kind, secondary ones cleared.
  ASSERT_TRUE(UniteService.AllerA(lPart));
  ASSERT_TRUE(DeplacerPartDeClasse(Classe1, Classe2));
  EXPECT_EQ(LiensDe(lPart), (TLiens{{a, 4, 0}, {b, 5, 0}, {c, 4, 0}}));
  // The part goes with its links only; the group service with its assessments and their links.
  const uint32_t lDevoirs = UniteDevoir.Nombre();
  ASSERT_TRUE(UniteService.AllerA(lPart));
  ASSERT_TRUE(SupprimerPartDeClasse(Classe2));
  EXPECT_TRUE(LiensDe(lPart).empty());
  EXPECT_EQ(LiensDe(lGroupe).size(), 3u);
  EXPECT_EQ(UniteDevoir.Nombre(), lDevoirs);
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, Groupe, DebutAnnee, DebutAnnee + 363));  // no class: no part
  ASSERT_TRUE(UniteService.AllerA(lGroupe));
  SupprimerService();
  EXPECT_EQ(UniteDevoir.Nombre(), lDevoirs - 3);
  EXPECT_EQ(UniteRelationDevoirService.Nombre(), 0u);
}

TEST_F(RelationsDevoirsTest, TheTeachersSubjectRelationLivesWithTheirServices) {
  const uint32_t lProf = InsererEnregistrement(UniteProfesseur, 79, {});
  auto Creer = [&](uint32_t aClasse) { return CreerServicePrincipal(lProf, aClasse, 0); };
  const uint32_t a = Creer(Classe1);
  EXPECT_TRUE(TrouverRelationProfMetaMatiereParValeurs(lProf, MetaMatiere, Niveau1));
  const uint32_t b = Creer(Classe2);  // the same level: the one relation serves
  EXPECT_EQ(UniteRelationProfMetaMatiere.NumerosAvecCle(4, {{RP::Professeur, 4, lProf}}).size(), 1u);
  ASSERT_TRUE(UniteService.AllerA(a));
  SupprimerService();
  EXPECT_TRUE(TrouverRelationProfMetaMatiereParValeurs(lProf, MetaMatiere, Niveau1));
  ASSERT_TRUE(UniteService.AllerA(b));
  SupprimerService();
  EXPECT_FALSE(TrouverRelationProfMetaMatiereParValeurs(lProf, MetaMatiere, Niveau1));
}
