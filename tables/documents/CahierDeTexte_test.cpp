// Lesson log: deletes with their homework and attached documents (a real
// file), list deletes on both roads, the course search, visibility and the
// course table's hooks.
#include "tables/documents/CahierDeTexte.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/RepertoireApplication.h"
#include "platform/DateTime.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/Cours.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace CahierDeTexte_test_detail {
namespace C = DispositionCahierDeTexte;
namespace T = DispositionTravailAFaire;
namespace DJ = DispositionDocumentJoint;
namespace DR = DispositionRelationDocumentJointTAF;

// Fixture that gives each test empty tables, one teacher and two courses with the same place and
// length, so entries of the two courses differ only by their links. The insert helpers return
// record numbers, which are what the link fields hold. The small idents passed in, such as 10 or
// 20, are what Trouver looks for.
class CahiersDeTexte : public ::testing::Test {
 protected:
  void SetUp() override {
    FParametres = Parametres();
    // Stays within 20000..39999, which fits the 16-bit slot. The number also names the document
    // folder, so test processes whose pids differ modulo 20000 write to separate folders.
    NumerosBase[0] = static_cast<uint16_t>(20000 + getpid() % 20000);
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteCahierDeTexte, &UniteTravailAFaire, &UniteDocumentJoint,
                                             &UniteRelationDocumentJointTAF, &UniteCours, &UniteProfesseur})
      u->CreerTable();
    Prof = InsererEnregistrement(UniteProfesseur, 77, {});
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    // Places count from 0. With a length of 2 the course fills places 2 and 3, so it ends where
    // place 4 begins; the visibility test relies on this.
    EcrireU32(c, DispositionCours::Place, 2);  // Monday, third place
    EcrireU32(c, DispositionCours::Duree, 2);
    Cours = InsererEnregistrement(UniteCours, 300, c);
    Cours2 = InsererEnregistrement(UniteCours, 301, c);
    // Must match the folder built by DossiersDocumentsProfesseur, without the teacher's part,
    // because TearDown removes this whole tree.
    Racine = RepertoireApplication() + "DocJoint/" + std::to_string(NumerosBase[0]) + "/";
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    std::error_code e;
    // The error_code form does not throw, so tests that never wrote a document pass through here
    // too.
    std::filesystem::remove_all(Racine, e);
    NumerosBase[0] = 0;
    Parametres() = FParametres;
    DefinirHorloge(nullptr);
  }
  uint32_t Cahier(uint32_t aIdent, uint32_t aCours, std::vector<uint8_t> aSemaines, uint8_t aPublie = 0) {
    std::vector<uint8_t> e(C::Taille, 0);
    EcrireU32(e, C::Cours, aCours);
    // Pads a short list with zero bytes: {1} becomes a full 7-byte week set, and the copy below
    // never reads past the vector.
    aSemaines.resize(7);
    std::memcpy(e.data() + C::Semaines, aSemaines.data(), 7);
    e[C::Publie] = aPublie;
    return InsererEnregistrement(UniteCahierDeTexte, aIdent, e);
  }
  uint32_t Travail(uint32_t aIdent, uint32_t aCahier) {
    std::vector<uint8_t> e(T::Taille, 0);
    EcrireU32(e, T::CahierDeTexte, aCahier);
    return InsererEnregistrement(UniteTravailAFaire, aIdent, e);
  }
  // A relation links a document to a homework item or to an entry; 0 in the other link means none.
  uint32_t Relation(uint32_t aIdent, uint32_t aDocument, uint32_t aTravail, uint32_t aCahier) {
    std::vector<uint8_t> e(DR::Taille, 0);
    EcrireU32(e, DR::Document, aDocument);
    EcrireU32(e, DR::TravailAFaire, aTravail);
    EcrireU32(e, DR::CahierDeTexte, aCahier);
    return InsererEnregistrement(UniteRelationDocumentJointTAF, aIdent, e);
  }
  // A kind-1 document with its file written under the teacher's folder.
  uint32_t DocumentAvecFichier(uint32_t aIdent, std::string& aFichier) {
    std::vector<uint8_t> e(DJ::TailleEnregistrement, 0);
    e[DJ::Genre] = 1;
    EcrireTexte(e, DJ::NomStocke, "doc_" + std::to_string(aIdent));
    // Only the extension of this name reaches the disk: document 30 is stored as doc_30.pdf.
    EcrireTexte(e, DJ::NomSource, "C:\\cours\\plan.pdf");
    EcrireU32(e, DJ::Professeur, Prof);
    const uint32_t n = InsererEnregistrement(UniteDocumentJoint, aIdent, e);
    // The folder has to exist before the stream below opens the file, since ofstream creates no
    // directories.
    EXPECT_TRUE(CreerDossierDocumentsProfesseur(Prof));
    UniteDocumentJoint.AllerA(n);
    EXPECT_TRUE(FichierDocumentJoint(UniteDocumentJoint.Enregistrement(), true, aFichier));
    std::ofstream(aFichier) << "contenu";
    return n;
  }
  TCaptureLien lien{false};
  TypeParametresBase FParametres;
  uint32_t Prof = 0, Cours = 0, Cours2 = 0;
  std::string Racine;
};
}  // namespace CahierDeTexte_test_detail
using CahierDeTexte_test_detail::CahiersDeTexte;

// Entry 10 owns homework 20 and 21 and document 30, and its homework 20 shares document 31 with
// homework 22 of entry 11. Deleting entry 10 must therefore take document 30 with its file, but
// leave document 31, its file and relation 42.
TEST_F(CahiersDeTexte, DeleteTakesHomeworkAndOnlyReferencedDocument) {
  const uint32_t lCahier = Cahier(10, Cours, {1});
  const uint32_t lAutre = Cahier(11, Cours2, {1});
  const uint32_t t1 = Travail(20, lCahier);
  Travail(21, lCahier);
  const uint32_t lGarde = Travail(22, lAutre);
  std::string lFichier, lFichierPartage;
  const uint32_t lDocument = DocumentAvecFichier(30, lFichier);
  const uint32_t lPartage = DocumentAvecFichier(31, lFichierPartage);
  Relation(40, lDocument, 0, lCahier);
  Relation(41, lPartage, t1, 0);
  Relation(42, lPartage, lGarde, 0);  // attached elsewhere too: only its relation goes
  ASSERT_TRUE(UniteCahierDeTexte.AllerA(lCahier));
  EXPECT_TRUE(SupprimerCahierDeTexte());
  EXPECT_EQ(NombreCahierDeTexte(), 1u);
  EXPECT_EQ(NombreTravailAFaire(), 1u);
  EXPECT_TRUE(UniteTravailAFaire.Trouver(22));
  EXPECT_FALSE(UniteDocumentJoint.Trouver(30));
  EXPECT_FALSE(std::filesystem::exists(lFichier));
  EXPECT_TRUE(UniteDocumentJoint.Trouver(31));
  EXPECT_TRUE(std::filesystem::exists(lFichierPartage));
  EXPECT_EQ(NombreRelationDocumentJointTAF(), 1u);
  EXPECT_TRUE(UniteRelationDocumentJointTAF.Trouver(42));
  // Gone already: nothing changes.
  EXPECT_FALSE(SupprimerCahierDeTexteDeRecord(lCahier));
  EXPECT_EQ(NombreCahierDeTexte(), 1u);
}

// 0x0E contains both bits of 0x06 plus one more, so this also shows that a search for a larger set
// does not match an entry holding part of it.
TEST_F(CahiersDeTexte, FindByCourseNeedsTheExactWeekSet) {
  Cahier(10, Cours, {0x06});
  const uint8_t lMemes[7] = {0x06}, lAutres[7] = {0x0E};
  EXPECT_TRUE(TrouverCahierDeTexteDeCours(Cours, lMemes));
  EXPECT_EQ(UniteCahierDeTexte.Ident(), 10u);
  EXPECT_FALSE(TrouverCahierDeTexteDeCours(Cours, lAutres));
  EXPECT_FALSE(TrouverCahierDeTexteDeCours(Cours2, lMemes));
  EXPECT_TRUE(CoursAvecCahierDeTexte(Cours));
  EXPECT_FALSE(CoursAvecCahierDeTexte(Cours2));
}

TEST_F(CahiersDeTexte, ListDeleteOnBothRoads) {
  const uint32_t a = Cahier(10, Cours, {1}), b = Cahier(11, Cours, {2});
  TypeLongSet lVide{};
  SupprimerCahierDeTexteDuTableau(lVide);  // nothing, not even an order
  // Here: what no longer exists comes back in the list.
  TypeLongSet lListe{};
  // Record a exists and 99 does not, so one call covers both outcomes: a is deleted and leaves the
  // list, 99 stays in it.
  LongSetAjouterEnFin(a, lListe);
  LongSetAjouterEnFin(99, lListe);
  SupprimerCahierDeTexteDuTableau(lListe);
  ASSERT_EQ(lListe.Nombre, 1);
  EXPECT_EQ(lListe.Elements[0], 99u);
  EXPECT_EQ(NombreCahierDeTexte(), 1u);
  LongSetLiberer(lListe);
  // Server road: the references leave in one order; the answer names what is left.
  TCaptureLien lConnecte(true);
  LongSetAjouterEnFin(b, lListe);
  UniteCahierDeTexte.AllerA(b);
  const uint32_t lReference = UniteCahierDeTexte.Valeur32(0);
  // Request and answer share one layout: a 4-byte count, then one 4-byte reference per entry. The
  // reference is the value at offset 0 of the record, not its record number, so the answer has to
  // be translated back to b before it can appear in the list.
  lConnecte.OctetsReponse = TImageEssai(8).U32(0, 1).U32(4, lReference).Octets;
  SupprimerCahierDeTexteDuTableau(lListe);
  ASSERT_EQ(lConnecte.Requetes.size(), 1u);
  EXPECT_EQ(lConnecte.Requetes[0].Code, CM_SUPPRIMER_CAHIER_DE_TEXTE_DU_TABLEAU);
  EXPECT_TRUE(lConnecte.Requetes[0].Attente);
  EXPECT_EQ(lConnecte.Requetes[0].Donnees, TImageEssai(8).U32(0, 1).U32(4, lReference).Octets);
  ASSERT_EQ(lListe.Nombre, 1);
  EXPECT_EQ(lListe.Elements[0], b);
  // An answer whose count does not fit its size names nothing.
  lConnecte.OctetsReponse = TImageEssai(8).U32(0, 5).U32(4, lReference).Octets;
  // Five references would need 4 + 5 * 4 = 24 bytes and the answer has 8. The list still held b
  // from the previous call, so an empty result shows that it was cleared.
  SupprimerCahierDeTexteDuTableau(lListe);
  EXPECT_EQ(lListe.Nombre, 0);
  LongSetLiberer(lListe);
  LongSetLiberer(lVide);
}

// Uses one unpublished and one published entry with equal weeks and equal course times, so that
// only the flag and the clock decide.
TEST_F(CahiersDeTexte, VisibleOncePublishedOrAfterItsFirstCourse) {
  const TDateTime Y = EncodeDate(2025, 9, 1);  // a Monday
  Parametres().PremiereDate = Y;
  Parametres().JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
  Parametres().PlacesParJour = 10;
  DebutPremiereSemaine[0] = Y;
  // Weeks 1 and 3: the first occurrence is in week 1, on Monday Y; it ends at
  // the hour-grid time of the place after its last one.
  const uint32_t lNonPublie = Cahier(10, Cours, {0x0A});
  const uint32_t lPublie = Cahier(11, Cours2, {0x0A}, 1);
  // Place 2 plus length 2 gives 4, the place whose hour marks the end of the course on that
  // Monday.
  const TDateTime lFin = Y + HeureDeLibelle(LibelleHeure(4));
  // Day 0 lies long before the course, so the published entry can be visible only through its
  // flag.
  DefinirHorloge([] { return 0.0; });
  UniteCahierDeTexte.AllerA(lPublie);
  EXPECT_TRUE(CahierDeTexteVisible());
  UniteCahierDeTexte.AllerA(lNonPublie);
  // Dates count in days, so 1.0 / 1440 is one minute. The two clocks sit one minute before and one
  // minute after the end.
  DefinirHorloge([lFin] { return lFin - 1.0 / 1440; });
  EXPECT_FALSE(CahierDeTexteVisible());
  DefinirHorloge([lFin] { return lFin + 1.0 / 1440; });
  EXPECT_TRUE(CahierDeTexteVisible());
  // The visibility check must leave the current entry where it was.
  EXPECT_EQ(UniteCahierDeTexte.Ident(), 10u);
}

// The delete goes through the course table alone, so the entries can disappear only through the
// hook that the lesson log places on it. Both entries of the course go, and the one of the other
// course stays.
TEST_F(CahiersDeTexte, DeletingACourseDeletesItsEntries) {
  Cahier(10, Cours, {1});
  Cahier(11, Cours, {2});
  Cahier(12, Cours2, {1});
  ASSERT_TRUE(UniteCours.AllerA(Cours));
  UniteCours.Supprimer(CM_SUPPRIMER_COURS);
  EXPECT_EQ(NombreCahierDeTexte(), 1u);
  EXPECT_TRUE(UniteCahierDeTexte.Trouver(12));
}
