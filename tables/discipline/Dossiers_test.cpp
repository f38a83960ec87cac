// Disciplinary files: the cascade between files, their elements and the
// punishments, sanctions and communications they point at; the automatic
// file of a punishment; the move of an absence's elements and follow-ups.
#include "tables/discipline/Dossiers.h"

#include <gtest/gtest.h>

#include "tables/testsupport/EssaiDiscipline.h"
#include "tables/viescolaire/Absences.h"

namespace Dossiers_test_detail {
namespace GED = GenreElementDossier;
using TDossiersTest = TEssaiDiscipline;
}  // namespace Dossiers_test_detail

using namespace Dossiers_test_detail;

// Deleting a punishment, a sanction or a communication that is a file's only
// element, with and without the no-cascade flag, the file's topic being the
// record's own or another.
TEST_F(TDossiersTest, DeletingAnEventRemovesItsElementsAndAnEmptiedFileOfItsTopic) {
  // DossierReste is the expected outcome: the file goes only when the event has a topic, that
  // topic matches the file's and the cascade is allowed.
  struct TCas {
    const char* Nom;
    uint8_t Genre;
    bool MemeObjet;
    bool SansCascade;
    bool DossierReste;
  };
  const TCas Cas[] = {
      {"punishment, same topic", GED::Punition, true, false, false},
      {"punishment, same topic, no cascade", GED::Punition, true, true, true},
      {"punishment, other topic", GED::Punition, false, false, true},
      {"sanction, same topic", GED::Sanction, true, false, false},
      {"sanction, same topic, no cascade", GED::Sanction, true, true, true},
      {"sanction, other topic", GED::Sanction, false, false, true},
      // A communication has no topic: its file never counts as its own.
      {"communication", GED::Communication, true, false, true},
      {"communication, no cascade", GED::Communication, true, true, true},
  };
  // One running identifier serves all cases because files that survive a case remain in the table
  // for the next ones.
  uint32_t lIdent = 1;
  for (const TCas& c : Cas) {
    SCOPED_TRACE(c.Nom);
    // The events are built with ObjetLibre, so the file's topic alone decides whether the two
    // match.
    const uint32_t lDossier = InsererDossier(lIdent++, c.MemeObjet ? ObjetLibre : ObjetImpose);
    uint32_t lCible = 0;
    if (c.Genre == GED::Punition)
      lCible = InsererEnregistrement(UnitePunition, lIdent++, Punition(Eleve1, NatureRetenue, ObjetLibre, 46000));
    else if (c.Genre == GED::Sanction)
      lCible = InsererSanction(lIdent++, ObjetLibre);
    else
      lCible = InsererEnregistrement(UniteCommunication, lIdent++, {});
    // This is the file's single element, so deleting the event always empties the file and the
    // count never explains why it stays.
    const uint32_t lElement = InsererElement(lIdent++, lDossier, c.Genre, lCible);
    const uint8_t lDrapeau = c.SansCascade ? 1 : 0;
    if (c.Genre == GED::Punition) {
      ASSERT_TRUE(UnitePunition.AllerA(lCible));
      // A null pointer stands for the normal cascade; the flag is passed only in the no-cascade
      // cases.
      SupprimerPunition(c.SansCascade ? &lDrapeau : nullptr);
      EXPECT_FALSE(ExisteEnregistrement(UnitePunition, lCible));
    } else if (c.Genre == GED::Sanction) {
      ASSERT_TRUE(UniteSanction.AllerA(lCible));
      SupprimerSanction(c.SansCascade ? &lDrapeau : nullptr);
      EXPECT_FALSE(ExisteEnregistrement(UniteSanction, lCible));
    } else {
      ASSERT_TRUE(UniteCommunication.AllerA(lCible));
      SupprimerCommunication(c.SansCascade ? &lDrapeau : nullptr);
      EXPECT_FALSE(ExisteEnregistrement(UniteCommunication, lCible));
    }
    EXPECT_FALSE(ExisteEnregistrement(UniteElementDossier, lElement));
    // For the first case the element count drops from 1 to 0, the topics match and the flag is 0,
    // so the file goes. Changing any one of the last two conditions keeps it.
    EXPECT_EQ(ExisteEnregistrement(UniteDossier, lDossier), c.DossierReste);
  }
}

TEST_F(TDossiersTest, DeletingAPunishmentRemovesItsElementsFromEveryFile) {
  // All three files share the punishment's topic, so only the number of remaining elements
  // separates their fates.
  const uint32_t lDossier = InsererDossier(1, ObjetLibre);
  const uint32_t lPunition =
      InsererEnregistrement(UnitePunition, 2, Punition(Eleve1, NatureRetenue, ObjetLibre, 46000));
  InsererElement(3, lDossier, GED::Punition, lPunition);
  const uint32_t lAutreDossier = InsererDossier(5, ObjetLibre);
  InsererElement(4, lAutreDossier, GED::Punition, lPunition);
  const uint32_t lTroisieme = InsererDossier(6, ObjetLibre);
  InsererElement(7, lTroisieme, GED::Punition, lPunition);
  InsererElement(8, lTroisieme, GED::Absence, 12);  // not emptied: stays
  // The deletion works on the current record, hence the positioning before each such call.
  ASSERT_TRUE(UnitePunition.AllerA(lPunition));
  SupprimerPunition();
  EXPECT_FALSE(ExisteEnregistrement(UniteDossier, lDossier));
  EXPECT_FALSE(ExisteEnregistrement(UniteDossier, lAutreDossier));
  EXPECT_TRUE(ExisteEnregistrement(UniteDossier, lTroisieme));
  // Four elements were inserted and the three pointing at the punishment are gone, which leaves
  // the absence element of the third file.
  EXPECT_EQ(NombreElementDossier(), 1u);
}

TEST_F(TDossiersTest, DeletingAFileDeletesWhatOnlyItRefersTo) {
  // The file holds one event for each branch of the cascade: imposed, free and shared punishments,
  // a sanction, a communication, and two kinds that are not deleted.
  const uint32_t lDossier = InsererDossier(1, ObjetImpose);
  const uint32_t lImposee =
      InsererEnregistrement(UnitePunition, 10, Punition(Eleve1, NatureRetenue, ObjetImpose, 46000));
  // Same pupil and nature as the imposed punishment, so the topic is the only reason for the
  // different result.
  const uint32_t lLibre = InsererEnregistrement(UnitePunition, 11, Punition(Eleve1, NatureRetenue, ObjetLibre, 46000));
  const uint32_t lPartagee =
      InsererEnregistrement(UnitePunition, 12, Punition(Eleve1, NatureRetenue, ObjetImpose, 46000));
  const uint32_t lSanction = InsererSanction(20, ObjetLibre);
  const uint32_t lCommunication = InsererEnregistrement(UniteCommunication, 30, {});
  // Lateness is kind 1, below the range the cascade deletes, so the record survives though only
  // this file refers to it.
  const uint32_t lRetard = InsererEnregistrement(UniteRetard, 40, {});
  InsererElement(100, lDossier, GED::Punition, lImposee);
  InsererElement(101, lDossier, GED::Punition, lLibre);
  InsererElement(102, lDossier, GED::Punition, lPartagee);
  InsererElement(103, lDossier, GED::Sanction, lSanction);
  InsererElement(104, lDossier, GED::Communication, lCommunication);
  InsererElement(105, lDossier, GED::Retard, lRetard);
  // No absence record is created for target 77: the cascade removes an element of this kind
  // without opening its target.
  InsererElement(106, lDossier, GED::Absence, 77);
  const uint32_t lAutreDossier = InsererDossier(2, ObjetImpose);
  // Gives the shared punishment a second element, so the cascade counts 2 and leaves it alone.
  const uint32_t lAutreElement = InsererElement(107, lAutreDossier, GED::Punition, lPartagee);

  ASSERT_TRUE(UniteDossier.AllerA(lDossier));
  EXPECT_TRUE(SupprimerDossier());
  EXPECT_FALSE(ExisteEnregistrement(UniteDossier, lDossier));
  EXPECT_FALSE(ExisteEnregistrement(UnitePunition, lImposee));  // its topic requires a file
  EXPECT_TRUE(ExisteEnregistrement(UnitePunition, lLibre));
  EXPECT_TRUE(ExisteEnregistrement(UnitePunition, lPartagee));  // another file names it
  EXPECT_FALSE(ExisteEnregistrement(UniteSanction, lSanction));
  EXPECT_FALSE(ExisteEnregistrement(UniteCommunication, lCommunication));
  EXPECT_TRUE(ExisteEnregistrement(UniteRetard, lRetard));
  // Eight elements were inserted; the seven of the deleted file are gone and the one in the other
  // file remains.
  EXPECT_EQ(NombreElementDossier(), 1u);
  EXPECT_TRUE(ExisteEnregistrement(UniteElementDossier, lAutreElement));
  EXPECT_TRUE(ExisteEnregistrement(UniteDossier, lAutreDossier));
}

TEST_F(TDossiersTest, APunishmentWhoseTopicRequiresAFileGetsOneAndLosesItWithTheTopic) {
  const TDateTime lDate = EncodeDate(2025, 10, 6);
  // Goes through the creation routine rather than a direct insertion, because the automatic file
  // is part of what creating a punishment does.
  const uint32_t p = CreerPunitionEssai(Eleve1, NatureRetenue, ObjetImpose, lDate);
  ASSERT_NE(p, 0u);
  ASSERT_EQ(NombreDossier(), 1u);
  ASSERT_TRUE(UniteDossier.AllerA(1));
  EXPECT_EQ(UniteDossier.Valeur32(DispositionDossier::Eleve), Eleve1);
  EXPECT_EQ(UniteDossier.Valeur32(DispositionDossier::Objet), ObjetImpose);
  // Zero-filled records would give 0 here, so the value shows that InitialiserDossier ran.
  EXPECT_EQ(UniteDossier.Octet(DispositionDossier::Drapeau1), 1);
  // Date lies at 36 in memory and at 32 in the image, so this checks the first byte of the date
  // copied from the punishment.
  EXPECT_EQ(ImageCourante(UniteDossier)[32], TImageEssai(8).Double(0, lDate).Octets[0]);
  EXPECT_EQ(NombreElementsDeCible(GED::Punition, p), 1u);
  // A single file creation has advanced the file table's counter to 1.
  EXPECT_EQ(CompteursArticles[0][NumeroTable::Dossier], 1);

  // Another topic that requires a file: the file follows it.
  const uint32_t lAutre = Objet(1193, "Vol", 1);
  // The punishment is made current again before each change of topic, since that is the record the
  // routine acts on.
  ASSERT_TRUE(UnitePunition.AllerA(p));
  EXPECT_TRUE(ModifierObjetDossierPunition(lAutre));
  ASSERT_TRUE(UniteDossier.AllerA(1));
  // Still record 1: the existing file was given the new topic rather than being replaced.
  EXPECT_EQ(UniteDossier.Valeur32(DispositionDossier::Objet), lAutre);
  // A topic that does not: the file, left without element, goes.
  ASSERT_TRUE(UnitePunition.AllerA(p));
  EXPECT_TRUE(ModifierObjetDossierPunition(ObjetLibre));
  EXPECT_EQ(NombreDossier(), 0u);
  EXPECT_EQ(NombreElementDossier(), 0u);
  // The file goes without taking the punishment along, whose new topic no longer requires one.
  EXPECT_TRUE(ExisteEnregistrement(UnitePunition, p));
  // Back to one that does: a new file.
  ASSERT_TRUE(UnitePunition.AllerA(p));
  EXPECT_TRUE(ModifierObjetDossierPunition(ObjetImpose));
  EXPECT_EQ(NombreDossier(), 1u);
  // A topic that does not exist fails before anything changes.
  ASSERT_TRUE(UnitePunition.AllerA(p));
  EXPECT_FALSE(ModifierObjetDossierPunition(999));
  // The refused change must leave the stored topic as it was, not merely return false.
  EXPECT_EQ(UnitePunition.Valeur32(DispositionPunition::Objet), ObjetImpose);
}

TEST_F(TDossiersTest, ATopicChangeOfAPunishmentInASharedFileRemovesOnlyItsElement) {
  const uint32_t lDossier = InsererDossier(1, ObjetImpose);
  const uint32_t p = InsererEnregistrement(UnitePunition, 2, Punition(Eleve1, NatureRetenue, ObjetImpose, 46000));
  InsererElement(3, lDossier, GED::Punition, p);
  // The sanction gives the file a second element; with the punishment alone, the same change of
  // topic would remove the file too.
  const uint32_t lSanction = InsererSanction(4, ObjetImpose);
  InsererElement(5, lDossier, GED::Sanction, lSanction);
  ASSERT_TRUE(UnitePunition.AllerA(p));
  EXPECT_TRUE(ModifierObjetDossierPunition(ObjetLibre));
  EXPECT_TRUE(ExisteEnregistrement(UniteDossier, lDossier));
  // The file's two elements become one: the punishment's is gone, while the sanction's still holds
  // the file in place.
  EXPECT_EQ(NombreElementsDeCible(GED::Punition, p), 0u);
  EXPECT_EQ(NombreElementsDeCible(GED::Sanction, lSanction), 1u);
}

TEST_F(TDossiersTest, ServerRoadSendsTheOrdersAndChangesNothingHere) {
  const uint32_t lDossier = InsererDossier(1, ObjetImpose);
  const uint32_t p = InsererEnregistrement(UnitePunition, 2, Punition(Eleve1, NatureRetenue, ObjetImpose, 46000));
  InsererElement(3, lDossier, GED::Punition, p);
  // From here on the link is connected, so orders become requests; the records above had to be
  // inserted beforehand.
  Lien.Connecte = true;
  ASSERT_TRUE(UniteDossier.AllerA(lDossier));
  SupprimerDossier();
  // Finding the file again shows that the deletion just requested did not remove it locally.
  ASSERT_TRUE(UniteDossier.AllerA(lDossier));
  EXPECT_TRUE(ModifierObjetDossierDossier(ObjetLibre));
  EXPECT_FALSE(ModifierObjetDossierDossier(999));  // unknown topic: nothing sent
  ASSERT_TRUE(UnitePunition.AllerA(p));
  SupprimerPunition();
  // Five calls are made up to here in this connected state if positioning is left aside, yet only
  // the two deletions and the accepted topic change are sent.
  ASSERT_EQ(Lien.Requetes.size(), 3u);
  // The 0x87 inside the code is the module number of the file table's description.
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80870300u);
  // The request designates the file by its identifier, 1 as inserted above.
  EXPECT_EQ(Lien.Requetes[0].Valeur, 1u);
  EXPECT_TRUE(Lien.Requetes[0].Donnees.empty());
  EXPECT_EQ(Lien.Requetes[1].Code, 0x80870201u);
  // The payload is the topic's identifier on four bytes, not the record number given to the
  // routine.
  EXPECT_EQ(Lien.Requetes[1].Donnees, TImageEssai(4).U32(0, 1192).Octets);
  EXPECT_EQ(Lien.Requetes[2].Code, 0x808a0300u);
  EXPECT_EQ(Lien.Requetes[2].Valeur, 2u);
  // Each table still holds its one record: the requests alone change nothing locally.
  EXPECT_EQ(NombreDossier(), 1u);
  EXPECT_EQ(NombreElementDossier(), 1u);
  EXPECT_EQ(NombrePunition(), 1u);
}

TEST_F(TDossiersTest, MovingAnAbsenceKeepsItsElementsAndFollowUps) {
  // Two absences (record numbers): links to them are checked now that their table exists.
  UniteAbsence.CreerTable();
  // The identifiers 70 and 90 differ from the record numbers returned here, and it is the record
  // numbers that the links use.
  const uint32_t lAncienne =
      InsererEnregistrement(UniteAbsence, 70, std::vector<uint8_t>(DispositionAbsence::Taille, 0));
  const uint32_t lNouvelle =
      InsererEnregistrement(UniteAbsence, 90, std::vector<uint8_t>(DispositionAbsence::Taille, 0));
  const uint32_t lDossier = InsererDossier(1, ObjetLibre);
  const uint32_t lElement = InsererElement(2, lDossier, GED::Absence, lAncienne);
  // Same target number under another kind: index 4 compares the kind first, so this element must
  // not be moved.
  InsererElement(3, lDossier, GED::Retard, lAncienne);  // another kind: stays
  std::vector<uint8_t> s(DispositionSuivis::Taille, 0);
  s[DispositionSuivis::Genre] = GenreSuivis::Absence;
  EcrireU32(s, DispositionSuivis::Source, lAncienne);
  EcrireTexte(s, DispositionSuivis::Commentaire, "appel");
  InsererEnregistrement(UniteSuivis, 10, s);
  // Direct insertions are given their identifiers by hand, so the counters are set to the highest
  // ones used before the move creates new records.
  CompteursArticles[0][NumeroTable::Suivis] = 10;
  CompteursArticles[0][NumeroTable::ElementDossier] = 3;

  DeplacerElementsLiesAbsence(static_cast<int32_t>(lAncienne), static_cast<int32_t>(lNouvelle));
  // The move creates a new element and deletes the old one, so the original record number no
  // longer exists.
  EXPECT_FALSE(ExisteEnregistrement(UniteElementDossier, lElement));
  EXPECT_EQ(NombreElementsDeCible(GED::Absence, lAncienne), 0u);
  ASSERT_EQ(NombreElementsDeCible(GED::Absence, lNouvelle), 1u);
  EXPECT_EQ(NombreElementsDeCible(GED::Retard, lAncienne), 1u);
  // The copy is made before the original goes, and the file also keeps its lateness element.
  EXPECT_TRUE(ExisteEnregistrement(UniteDossier, lDossier));
  EXPECT_TRUE(SuivisDeSource(GenreSuivis::Absence, lAncienne).empty());
  const std::vector<uint32_t> lSuivis = SuivisDeSource(GenreSuivis::Absence, lNouvelle);
  ASSERT_EQ(lSuivis.size(), 1u);
  ASSERT_TRUE(UniteSuivis.AllerA(lSuivis[0]));
  // The comment text shows that the whole follow-up was copied, not just its link.
  EXPECT_EQ(UniteSuivis.Texte(DispositionSuivis::Commentaire, 50), "appel");
  // The counter stood at 10, so the copy receives identifier 11.
  EXPECT_EQ(UniteSuivis.Ident(), 11u);
}

TEST_F(TDossiersTest, EveryRoutineIsSafeWithoutTables) {
  // Only these three tables are released; the calls below must cope with them missing while the
  // others are left as the fixture set them up.
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteDossier), static_cast<TUniteTable*>(&UniteElementDossier),
                         static_cast<TUniteTable*>(&UnitePunition)})
    u->LibererTable();
  EXPECT_FALSE(SupprimerDossier());
  // A search without its table counts as zero elements instead of failing.
  EXPECT_EQ(NombreElementsDeCible(GED::Punition, 1), 0u);
  // Returns at its first check, before it tries to read the punishment's topic.
  SupprimerElementsDeCible(GED::Punition, 1, 0);
  DeplacerElementsLiesAbsence(1, 2);
  EXPECT_FALSE(CreerDossierDePunition());
}
