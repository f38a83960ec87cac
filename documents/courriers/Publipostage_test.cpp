// Mail merge: field markers in either letter case, the half-day rule, the
// absence lines, the block kinds and their order, and merged values that are
// never read again as markup.
#include "documents/courriers/Publipostage.h"

#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/RemplirTable.h"

namespace Publipostage_test_detail {
// Tests overwrite entries of the shared source table, so SetUp keeps a copy from before the test
// and TearDown puts it back, then frees the unit tables so that inserted pupils do not reach the
// next test.
class Publipostage : public ::testing::Test {
 protected:
  void SetUp() override {
    FSources = SourcesPublipostage();
    UniteEleve.CreerTable();
    Absences().clear();
    Positions().clear();
  }
  void TearDown() override {
    // The unit list's sources come back for the tests that follow.
    SourcesPublipostage() = FSources;
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  TypeSourcesPublipostage FSources{};
  // The sources are plain function pointers, which only lambdas without captures convert to, so a
  // stub cannot reach fixture members. A function-local static gives it shared storage instead; it
  // outlives the test, hence the clearing in SetUp.
  static std::vector<TypeAbsenceSelectionnee>& Absences() {
    static std::vector<TypeAbsenceSelectionnee> a;
    return a;
  }
  static std::vector<std::pair<int32_t, uint32_t>>& Positions() {
    static std::vector<std::pair<int32_t, uint32_t>> p;
    return p;
  }
  // Returns the view's plain text after the merge, not the RTF. The merge result is handed back
  // only on request, so a caller that expects a failure must pass aResultat.
  static std::string Fusion(const std::string& aRTF, const ContexteFusion& aContexte, bool* aResultat = nullptr) {
    TTexteRiche t;
    EXPECT_TRUE(t.ChargerRTF(aRTF));
    const bool r = FusionnerEleve(t, aContexte);
    if (aResultat) *aResultat = r;
    return t.TexteBrut();
  }
};
}  // namespace Publipostage_test_detail
using Publipostage_test_detail::Publipostage;

TEST_F(Publipostage, RubriquesDansLesDeuxCasses) {
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  EcrireTexte(e, DispositionEleve::Prenom, "ANNE");
  InsererEnregistrement(UniteEleve, 3, e);
  ContexteFusion c;
  // The marker with an accented capital (C9 for E9) stays as it was: letter case is ignored for
  // the plain letters only. An unknown name is left in place too.
  EXPECT_EQ(Fusion("{\\rtf1 \\'abNom\\'bb, \\'abNOM\\'bb, \\'abnom\\'bb \\'abPr\\'e9nom\\'bb \\'abPR\\'c9NOM\\'bb "
                   "\\'abInconnu\\'bb}",
                   c),
            "DURAND, DURAND, DURAND Anne \xABPR\xC9NOM\xBB \xABInconnu\xBB");
  // Passwords only for administrators.
  EXPECT_EQ(Fusion("{\\rtf1 \\'abMotDePasseEleve\\'bb}", c),
            "Vous n'avez pas l'autorisation d'imprimer cette donn\xE9"
            "e");
  EXPECT_EQ(BaliseRubriqueEleve(18), "\xAB\xBDj Abs.\xBB");
  EXPECT_EQ(NomRubriqueEleve(64), "");
}

TEST_F(Publipostage, DemiJourneesEtLignesDAbsences) {
  SourcesPublipostage().AbsencesSelectionnees = [] { return Absences(); };
  struct Cas {
    std::vector<int32_t> demi;
    const char* attendu;
  };
  // Hundredths are summed first, then rounded with halves going to the even number: 150 + 100 =
  // 250 gives 2, where rounding each one would give 3; 350 gives 4 and 449 + 1 = 450 gives 4. The
  // exception is 50, which gives 1 and not 0, so that a short absence still counts.
  for (const Cas& k : {Cas{{}, "Aucune"}, Cas{{0}, "Aucune"}, Cas{{50}, "1"}, Cas{{100}, "1"}, Cas{{150, 100}, "2"},
                       Cas{{350}, "4"}, Cas{{101}, "1"}, Cas{{449, 1}, "4"}}) {
    Absences().clear();
    uint32_t n = 1;
    for (int32_t d : k.demi) Absences().push_back({n++, 0, 0, d});
    EXPECT_EQ(DemiJourneesAbsencesSelectionnees(), k.attendu);
  }
  const int32_t p = ParametresBase[static_cast<size_t>(SlotBaseCourant())].PlacesParJour;
  // Given out of order on purpose. The lines are expected as records 2, 5, 9, so the open absence
  // comes last although it starts a day before record 5. An end place is shown as the hour that
  // follows it: place 5 of the day ends at hour 6.
  Absences() = {{9, 3 * p + 4, -1, 0}, {2, 2 * p + 1, 2 * p + 5, 0}, {5, 4 * p + 2, 6 * p + 3, 0}};
  auto d = [](int32_t s) { return DateToStr(DateDePlace(static_cast<uint32_t>(s))); };
  const std::string lAttendu = "le " + d(2 * p) + " de " + LibelleHeure(1) + " \xE0 " + LibelleHeure(6) + "\r\n" +
                               "du " + d(4 * p) + " \xE0 " + LibelleHeure(2) + " au " + d(6 * p) + " \xE0 " +
                               LibelleHeure(4) + "\r\n" + "depuis le " + d(3 * p) + " \xE0 " + LibelleHeure(4);
  EXPECT_EQ(LibelleAbsencesSelectionnees(), lAttendu);
  EXPECT_EQ(Fusion("{\\rtf1 N=\\'abN Abs.\\'bb}", ContexteFusion{}), "N=3");
}

TEST_F(Publipostage, BlocsRepetes) {
  // Records the calls and lets the field stub show the last item positioned, so a field filled
  // before its item is made current would show the wrong number.
  SourcesPublipostage().PositionnerElement = [](int32_t g, uint32_t v) {
    Positions().push_back({g, v});
    return true;
  };
  SourcesPublipostage().RubriqueVieScolaire = [](int32_t i, const ContexteFusion&, std::string& t) {
    t = Positions().empty() ? "" : NomRubriqueVieScolaire(i) + "=" + std::to_string(Positions().back().second);
  };
  ContexteFusion c;
  c.Absences = {4, 7};
  c.Retenues = {};
  // Kind 3 (detentions) written before kind 0: kind 0 is expanded first; the empty detention block vanishes.
  const std::string t = Fusion(
      "{\\rtf1 A \\'a7\\'a3 ret \\'abDateProgRetenue\\'bb\\'a3\\'a7 B "
      "\\'a7*\\'abDebutAbsence\\'bb/\\'abmotifabsence\\'bb*\\'a7 C}",
      c);
  // Two spaces remain between A and B because the empty block goes without leaving a paragraph,
  // whereas each copy of the absence block ends with one.
  EXPECT_EQ(t, "A  B DebutAbsence=4/MotifAbsence=4\r\nDebutAbsence=7/MotifAbsence=7\r\n C");
  ASSERT_GE(Positions().size(), 2u);
  EXPECT_EQ(Positions()[0], (std::pair<int32_t, uint32_t>{0, 4}));
  EXPECT_EQ(Positions()[1], (std::pair<int32_t, uint32_t>{0, 7}));

  // Each kind with its markers, and a missing closing marker stops the scan.
  for (int32_t g = 0; g < NombreGenresBlocs; ++g) {
    ContexteFusion k;
    // The order must follow the block kinds, since g picks both the markers and the list.
    std::vector<uint32_t>* lEnsembles[] = {&k.Absences, &k.Retards,     &k.Exclusions,      &k.Retenues,
                                           &k.TIG,      &k.DevoirsSupp, &k.AutresPunitions, &k.Sanctions};
    *lEnsembles[g] = {1, 2, 3};
    TTexteRiche r;
    r.Document().setPlainText(QStringDeCp1252(OuvertureBloc(g) + "x" + FermetureBloc(g)));
    EXPECT_TRUE(FusionnerEleve(r, k)) << g;
    EXPECT_EQ(r.TexteBrut(), "x\r\nx\r\nx\r\n") << g;
  }
  bool lResultat = true;
  // The second block is complete and still stays, because the scan has already stopped at the
  // first one. The result starts as true so that the false can only come from the merge.
  EXPECT_EQ(Fusion("{\\rtf1 \\'a7*x \\'a7#y#\\'a7}", c, &lResultat), "\xA7*x \xA7#y#\xA7");
  EXPECT_FALSE(lResultat);
}

TEST_F(Publipostage, ValeursJamaisReluesCommeBalises) {
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  // The surname holds a field marker and a sanction block. With one sanction and one absence in
  // the context below, a second reading of either merged value would change the text.
  EcrireTexte(e, DispositionEleve::Nom, "\xABPr\xE9nom\xBB \xA7$x$\xA7");
  EcrireTexte(e, DispositionEleve::Prenom, "ANNE");
  InsererEnregistrement(UniteEleve, 3, e);
  SourcesPublipostage().PositionnerElement = [](int32_t, uint32_t) { return true; };
  SourcesPublipostage().RubriqueVieScolaire = [](int32_t i, const ContexteFusion&, std::string& t) {
    t = i == 64 ? "\xA7*\xAB"
                  "CommentaireSanction\xBB*\xA7"
                : "";
  };
  ContexteFusion c;
  c.Sanctions = {1};
  c.Absences = {1};
  EXPECT_EQ(Fusion("{\\rtf1 \\'abNom\\'bb|\\'a7$\\'abCommentaireSanction\\'bb$\\'a7}", c),
            "\xABPr\xE9nom\xBB \xA7$x$\xA7|\xA7*\xAB"
            "CommentaireSanction\xBB*\xA7\r\n");
}
