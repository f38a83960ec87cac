/*
 * Checks the import/export catalogue from its static structure up to whole exported lines. The
 * tests of exports prepare records in the fixture base, choose columns by writing export positions
 * into the catalogue, run the test engine and compare the lines it returns. Catalogue, base
 * tables, user code, clock and export context are all global, so a test's setup must come before
 * its export and the fixture resets the shared state around each test. Table helpers move the
 * current row, and a change made in a record buffer counts once XiModifier has stored it.
 */
#include "importexport/CatalogueImportExport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/testsupport/FixtureBase.h"
#include "importexport/testsupport/MoteurExportEssai.h"
#include "link/MotDePasse.h"
#include "link/Utilisateurs.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/references/Matieres.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace {

// Writes a length byte at the offset and the characters after it. The length has one byte and the
// field's capacity is not checked, so the caller must pass a text that fits. Bytes beyond the new
// text keep their old content, and an empty text changes just the length byte. The record must be
// current beforehand and stored afterwards by the caller.
void EcrireTexte(TUniteTable& u, uint16_t aOffset, const std::string& s) {
  uint8_t* e = u.Enregistrement();
  e[aOffset] = static_cast<uint8_t>(s.size());
  std::memcpy(e + aOffset + 1, s.data(), s.size());
}

// Turns a clear text into the coded form that T gives it. Login and password fields hold this
// code, so a test that wrote clear text there would not exercise the decoding done by the export.
template <class T>
std::string Code(const std::string& aTexte) {
  T c;
  c.SetTexte(aTexte);
  return c.GetCode();
}

// Starts with one empty column and opens another at each separator. An empty line thus gives one
// column, and "a;b;" gives three, the last one empty, which lets the tests count trailing empty
// columns.
std::vector<std::string> Colonnes(const std::string& aLigne, char aSeparateur = ';') {
  std::vector<std::string> l(1);
  for (char c : aLigne) {
    if (c == aSeparateur)
      l.emplace_back();
    else
      l.back() += c;
  }
  return l;
}

// Reads the name of person 1 in a guardian record and leaves the table on that record. An absent
// record gives an empty text.
std::string ChampNomDe(uint32_t aResponsable) {
  if (!UniteResponsable.AllerA(aResponsable)) return {};
  return UniteResponsable.Texte(DispositionResponsable::Champ(1, DispositionPersonneResponsable::Nom), 20);
}

// Places exactly the given export fields of a kind, in that column order.
void Placer(const std::string& aNom, std::initializer_list<int32_t> aIdents) {
  // Position 0 means not exported, so every field is cleared before the wanted ones are numbered
  // from 1. With idents {2, 62}, field 2 gets position 1 and field 62 position 2. The result of
  // TrouverChamp is dereferenced directly, so each ident must exist in the kind.
  TDonneeImportExport* d = ListeDonneesImportExport->DonneeDeNom(aNom);
  for (const auto& c : *d->Champs) c->PositionsExport[0] = 0;
  int32_t p = 0;
  for (int32_t i : aIdents) d->TrouverChamp(i)->PositionsExport[0] = ++p;
}

// Gives each test a freshly built base and no current user. A test that needs the administrator
// sets the user code itself.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    ListeDonneesImportExport->Reinitialiser();
    CodeUtilisateurCourant = "";
    ConstruireBaseEssai(3);
  }
  // The clock, the user code and the context handles outlive a test, so they are put back here,
  // even after a failed assertion. Freeing the context also releases a counts table that a test
  // has installed.
  void TearDown() override {
    DefinirHorloge(nullptr);
    CodeUtilisateurCourant = "";
    LibererContexteExport();
    ViderBaseEssai();
  }
};

// Uses no fixture, as it needs no base: it reads the catalogue alone. The comparison goes by
// index, so the order of the kinds counts as well as their content; ident 10, for example, must
// stand between 4 and 5.
TEST(CatalogueStructure, ThirteenKindsWithTheirFieldsDirectionsAndChecks) {
  struct {
    int32_t Ident;
    const char* Nom;
    bool Import, Export;
    size_t Champs;
  } const kDonnees[] = {
      {0, "MATIERE", true, true, 3},      {1, "PROFESSEUR", true, true, 14},    {2, "CLASSE", true, true, 9},
      {3, "GROUPECLASSE", true, true, 5}, {4, "ELEVE", true, true, 65},         {10, "GROUPEELEVE", true, false, 4},
      {5, "Services", true, true, 8},     {6, "NOTES", false, true, 17},        {7, "ORIENTATIONs", false, true, 10},
      {8, "SEQUENCE", false, true, 3},    {9, "RESPONSABLES", false, true, 12}, {11, "MAITRESDESTAGE", false, true, 12},
      {12, "ENTREPRISE", false, true, 4}};
  const auto& l = ListeDonneesImportExport->Donnees;
  ASSERT_EQ(l.size(), std::size(kDonnees));
  for (size_t i = 0; i < l.size(); ++i) {
    const TDonneeImportExport& d = *l[i];
    const auto& a = kDonnees[i];
    EXPECT_EQ(d.Ident, a.Ident);
    EXPECT_EQ(d.Nom, a.Nom);
    EXPECT_EQ(d.DisponibleImport, a.Import) << a.Nom;
    EXPECT_EQ(d.DisponibleExport, a.Export) << a.Nom;
    ASSERT_EQ(d.Champs->size(), a.Champs) << a.Nom;
    // A kind has one column layout for each direction it supports and none for the other.
    EXPECT_EQ(d.NbDispositionsImport, a.Import ? 1 : 0) << a.Nom;
    EXPECT_EQ(d.NbDispositionsExport, a.Export ? 1 : 0) << a.Nom;
    std::set<int32_t> lIdents;
    // Counts fields from 1 over the whole kind, whether they can be exported or not. A field
    // without export therefore still uses up a number: if field 2 of three cannot be exported, the
    // default export positions are 1, 0 and 3.
    int32_t k = 0;
    for (const auto& c : *d.Champs) {
      ++k;
      EXPECT_TRUE(lIdents.insert(c->Ident).second) << a.Nom << " " << c->Ident;
      EXPECT_EQ(c->Valeur, 256);
      EXPECT_FALSE(c->Libelle.empty()) << c->CodeColonne;
      EXPECT_EQ(c->Libelle, c->LibelleColonne);
      EXPECT_EQ(c->PositionsImportDefaut[0], a.Import ? k : 0) << c->CodeColonne;
      EXPECT_EQ(c->PositionsExportDefaut[0], c->DisponibleExport ? k : 0) << c->CodeColonne;
      // A callback must exist exactly when its direction is available. Otherwise the engine could
      // meet a field that it may place but has nothing to call for.
      EXPECT_EQ(c->Importer != nullptr, c->DisponibleImport) << c->CodeColonne;
      EXPECT_EQ(c->Exporter != nullptr, c->DisponibleExport) << c->CodeColonne;
      // Grouped fields exist in the grades kind alone, where idents up to 12 belong to the header
      // and assessment lines and the later ones to the pupil lines.
      EXPECT_EQ(c->EstGroupe, d.Nom == "NOTES" && c->Ident <= 12) << c->CodeColonne;
    }
  }
  // The importable kinds' columns are those their family's check knows.
  struct {
    const char* Nom;
    std::vector<std::string> Liste;
  } kFamilles[] = {{"MATIERE", {}}, {"PROFESSEUR", {}},  {"CLASSE", {}},  {"GROUPECLASSE", {}},
                   {"ELEVE", {}},   {"GROUPEELEVE", {}}, {"Services", {}}};
  for (const auto& x : ColonnesImportMatiere) kFamilles[0].Liste.push_back(x.Identifiant);
  for (const auto& x : ColonnesImportProfesseur) kFamilles[1].Liste.push_back(x.Identifiant);
  for (const auto& x : ColonnesImportClasse) kFamilles[2].Liste.push_back(x.Identifiant);
  for (const auto& x : ColonnesImportGroupe) kFamilles[3].Liste.push_back(x.Identifiant);
  for (const auto& x : ColonnesImportEleve) kFamilles[4].Liste.push_back(x.Identifiant);
  // Pupil groups have no column table of their own: their columns are looked up among those of the
  // pupils.
  kFamilles[5].Liste = kFamilles[4].Liste;
  for (const auto& x : ColonnesImportService) kFamilles[6].Liste.push_back(x.Identifiant);
  // A title missing from the family's table would make the import check fall back to entry 0 with
  // that entry's width, so every column must be found. The record number column "Ident" is the one
  // exception.
  for (const auto& f : kFamilles)
    for (const auto& c : *ListeDonneesImportExport->DonneeDeNom(f.Nom)->Champs)
      EXPECT_TRUE(c->CodeColonne == "Ident" ||
                  std::find(f.Liste.begin(), f.Liste.end(), c->CodeColonne) != f.Liste.end())
          << f.Nom << " " << c->CodeColonne;
}

// Runs every exportable kind in both output forms. An empty separator selects fixed width, where
// column counts cannot be read back from the line and are therefore compared for ";" alone.
TEST_F(Catalogue, EveryKindExportsOverTheFixtureBaseSeparatedAndFixedWidth) {
  // The sequence kind draws its lines from the time labels of the current base and not from a
  // table. Two start and two end labels are set so that it reaches the minimum of two lines asked
  // of every kind.
  auto& lGrille = ParametresBase[static_cast<size_t>(SlotBaseCourant())];
  lGrille.LibellesHeuresDebut.assign(2, {});
  lGrille.LibellesHeuresFin.assign(2, {});
  lGrille.LibellesHeuresDebut[0].Libelle = "08h30";
  lGrille.LibellesHeuresFin[0].Libelle = "09h25";
  lGrille.LibellesHeuresDebut[1].Libelle = "09h30";
  lGrille.LibellesHeuresFin[1].Libelle = "10h25";
  for (const auto& d : ListeDonneesImportExport->Donnees) {
    if (!d->DisponibleExport) continue;
    for (const char* s : {";", ""}) {
      TMoteurExportEssai m(s);
      const std::vector<std::string> l = m.Exporter(d->Nom, true);
      ASSERT_FALSE(l.empty()) << d->Nom;
      EXPECT_GE(l.size(), 2u) << d->Nom << " separator [" << s << "]";
      if (*s) {
        EXPECT_EQ(Colonnes(l[0]).size(), TMoteurExportEssai::ChampsPlaces(*d).size()) << d->Nom;
      }
    }
  }
  // The first column is the sequence number, counted from 1, followed by the start and end labels
  // of the same index.
  EXPECT_EQ(TMoteurExportEssai(";").Exporter("SEQUENCE"), (std::vector<std::string>{"1;08h30;09h25", "2;09h30;10h25"}));
  // The labels sit in the global parameters, so they are emptied again once the sequence lines are
  // checked.
  lGrille.LibellesHeuresDebut.clear();
  lGrille.LibellesHeuresFin.clear();

  // Table kinds: one line per record, the columns in the default order.
  TMoteurExportEssai m(";");
  const std::vector<std::string> l = m.Exporter("MATIERE");
  ASSERT_EQ(l.size(), 3u);
  // The first exported line is compared with subject record 1, so that record must be current
  // before its fields are read.
  ASSERT_TRUE(UniteMatiere.AllerA(1));
  const std::vector<std::string> c = Colonnes(l[0]);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], UniteMatiere.Texte(DispositionMatiere::Code, 16));
  EXPECT_EQ(c[1], UniteMatiere.Texte(DispositionMatiere::Libelle, 30));

  // Fixed width: each column filled to its width.
  TMoteurExportEssai f("");
  const std::vector<std::string> lf = f.Exporter("MATIERE");
  ASSERT_EQ(lf.size(), 3u);
  // The code column takes 17 characters, one more than the 16 read for the code, and the label
  // starts right after it at index 17. Both sides are cut to 17 so that a shorter code is compared
  // with its padding.
  EXPECT_EQ(lf[0].substr(0, 17), (c[0] + std::string(17, ' ')).substr(0, 17));
  EXPECT_EQ(lf[0].substr(17, c[1].size()), c[1]);
}

// Covers two situations: exports that find no records, and callbacks called directly without the
// engine having prepared anything. The calls in the second part have no expected text; they must
// simply return.
TEST_F(Catalogue, EveryCallbackIsSafeOnAnEmptyBaseAndWithoutContext) {
  ViderBaseEssai();
  // With the administrator's code the password and login callbacks get past the user check and
  // reach the reading of the absent record.
  CodeUtilisateurCourant = "SPR";
  TMoteurExportEssai m(";");
  for (const auto& d : ListeDonneesImportExport->Donnees) {
    if (!d->DisponibleExport) continue;
    // The sequence kind is let off because its lines do not depend on table records.
    EXPECT_TRUE(m.Exporter(d->Nom).empty() || d->Nom == "SEQUENCE") << d->Nom;
    for (uint32_t lEtape : {0u, 1u, 2u, 3u, 4u, 5u}) {
      for (const auto& c : *d->Champs) {
        // The stage is set again before each callback, since a callback may move it and the next
        // one would then run at a stage other than the one under test.
        EtapeNotes = lEtape;
        bool lSuite = false, lPresent = true;
        std::string t;
        c->Exporter(&m, 0, 256, 0, nullptr, lSuite, t, lPresent);
      }
    }
  }
  // Stage 0 is what a grades export expects at its start, so the last tried value must not stay
  // behind.
  EtapeNotes = 0;
}

// Checks the same secrets under two users: "ZZZ" gets empty columns, "SPR" the clear text. The
// columns stay in place when they are empty, so the number of columns does not depend on the user.
TEST_F(Catalogue, LoginsAndPasswordsLeaveInClearOnlyForAnAdministrator) {
  namespace DP = DispositionPersonneResponsable;
  ASSERT_TRUE(UniteEleve.AllerA(1));
  EcrireTexte(UniteEleve, DispositionEleve::MotDePasse, Code<TMotDePasse>("eleve-mdp"));
  EcrireTexte(UniteEleve, DispositionEleve::Login, Code<TLogin>("eleve.login"));
  ASSERT_TRUE(XiModifier(UniteEleve.Handle()));
  // The guardian record is found through the pupil's link, because the pupil export reads the
  // guardians' passwords from the record linked to the pupil.
  const uint32_t lResponsable = UniteEleve.Valeur32(DispositionEleve::Responsable);
  ASSERT_TRUE(UniteResponsable.AllerA(lResponsable));
  EcrireTexte(UniteResponsable, DispositionResponsable::Champ(1, DP::MotDePasse), Code<TMotDePasse>("resp1-mdp"));
  EcrireTexte(UniteResponsable, DispositionResponsable::Champ(2, DP::MotDePasse), Code<TMotDePasse>("resp2-mdp"));
  EcrireTexte(UniteResponsable, DispositionResponsable::Champ(2, DP::Login), Code<TLogin>("resp2.login"));
  // Person 2 keeps a stored password and login but loses the name. The last two columns must then
  // be empty even for the administrator, because a person without a name counts as absent.
  EcrireTexte(UniteResponsable, DispositionResponsable::Champ(2, DP::Nom), "");  // person 2 has no name
  ASSERT_TRUE(XiModifier(UniteResponsable.Handle()));
  // The pupil's name comes first as a column open to every user. It shows that the line itself is
  // exported when the five columns after it are empty.
  Placer("ELEVE", {2, 62, 61, 57, 58, 60});

  // Builds a new engine for each call and returns the columns of the first line, or no column when
  // nothing was exported, so that a failure shows as a difference and not as an access to a
  // missing line.
  auto Premiere = [] {
    TMoteurExportEssai m(";");
    const std::vector<std::string> l = m.Exporter("ELEVE");
    return l.empty() ? std::vector<std::string>{} : Colonnes(l[0]);
  };
  CodeUtilisateurCourant = "ZZZ";
  EXPECT_EQ(Premiere(), (std::vector<std::string>{UniteEleve.Texte(DispositionEleve::Nom, 25), "", "", "", "", ""}));
  CodeUtilisateurCourant = "SPR";
  ASSERT_TRUE(UniteEleve.AllerA(1));
  EXPECT_EQ(Premiere(), (std::vector<std::string>{UniteEleve.Texte(DispositionEleve::Nom, 25), "eleve-mdp",
                                                  "eleve.login", "resp1-mdp", "", ""}));

  // The guardians' own export: person 1's password only for the administrator.
  Placer("RESPONSABLES", {3, 12});
  TMoteurExportEssai m(";");
  auto lLignes = m.Exporter("RESPONSABLES");
  // The guardian's line is searched for by its full text, as its place in the export is not part
  // of what is checked here.
  EXPECT_NE(std::find(lLignes.begin(), lLignes.end(), ChampNomDe(lResponsable) + ";resp1-mdp"), lLignes.end());
  CodeUtilisateurCourant = "ZZZ";
  // The same engine object serves both users, so the user code must be read during each export and
  // not kept from an earlier one.
  lLignes = m.Exporter("RESPONSABLES");
  EXPECT_NE(std::find(lLignes.begin(), lLignes.end(), ChampNomDe(lResponsable) + ";"), lLignes.end());

  // Internship masters: a hidden password stays hidden, even for the administrator.
  namespace DM = DispositionMaitreDeStage;
  // Both masters get the same password and differ in the hiding flag alone, set on record 2. The
  // administrator then sees "maitre-mdp" on the first line and "*****" on the second.
  for (uint32_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(UniteMaitreDeStage.AllerA(n));
    EcrireTexte(UniteMaitreDeStage, DM::MotDePasse, Code<TMotDePasse>("maitre-mdp"));
    UniteMaitreDeStage.Enregistrement()[DM::MotDePasseMasque] = n == 2;
    ASSERT_TRUE(XiModifier(UniteMaitreDeStage.Handle()));
  }
  Placer("MAITRESDESTAGE", {8});
  // For another user the column is empty, not starred: the user check comes before the hiding
  // flag.
  EXPECT_EQ(m.Exporter("MAITRESDESTAGE").at(0), "");
  CodeUtilisateurCourant = "SPR";
  const std::vector<std::string> lMaitres = m.Exporter("MAITRESDESTAGE");
  ASSERT_GE(lMaitres.size(), 2u);
  EXPECT_EQ(lMaitres[0], "maitre-mdp");
  EXPECT_EQ(lMaitres[1], "*****");
}

TEST_F(Catalogue, EachTeacherRowCarriesItsOwnIdentityRecord) {
  // The fixture links teacher n to identity record n + 1: the record number of
  // the teacher names another teacher's identity.
  namespace DI = DispositionInfosProfesseur;
  // Every value ends with the number of its identity record, so a mix-up of teacher and identity
  // numbers shows in each column.
  for (uint32_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(UniteInfosProfesseur.AllerA(i));
    const std::string n = std::to_string(i);
    EcrireTexte(UniteInfosProfesseur, DI::EMail, "mail" + n);
    EcrireTexte(UniteInfosProfesseur, DI::Login, Code<TLogin>("LOGIN" + n));
    EcrireTexte(UniteInfosProfesseur, DI::LoginENT, Code<TLogin>("ENT" + n));
    EcrireTexte(UniteInfosProfesseur, DI::MotDePasse, Code<TMotDePasse>("mdp" + n));
    // Identity 3 belongs to teacher 2, so the stars must appear on that teacher's line.
    UniteInfosProfesseur.Enregistrement()[DI::MasquerMotDePasse] = i == 3;
    EcrireTexte(UniteInfosProfesseur, DI::Adresse, "adresse" + n);
    EcrireTexte(UniteInfosProfesseur, DI::Ville, "ville" + n);
    EcrireTexte(UniteInfosProfesseur, DI::CodePostal, "cp" + n);
    EcrireTexte(UniteInfosProfesseur, DI::TelFixe, "fixe" + n);
    EcrireTexte(UniteInfosProfesseur, DI::TelPort, "port" + n);
    EcrireTexte(UniteInfosProfesseur, DI::NUMEN, "numen" + n);
    ASSERT_TRUE(XiModifier(UniteInfosProfesseur.Handle()));
  }
  CodeUtilisateurCourant = "SPR";
  // The activity flag is global and is set to 1 so that the ENT login column is filled. It is
  // restored right after the export, before an assertion can leave the test.
  const uint8_t lENT = ActiviteENT;
  ActiviteENT = 1;
  Placer("PROFESSEUR", {3, 5, 6, 14, 7, 8, 9, 10, 11, 12, 13});
  const std::vector<std::string> l = TMoteurExportEssai(";").Exporter("PROFESSEUR");
  ActiviteENT = lENT;
  // Teacher 3 is deleted in the fixture: two rows.
  ASSERT_EQ(l.size(), 2u) << ::testing::PrintToString(l);
  // Teacher 1 leads to identity 2 and expects "LOGIN2" and "mdp2"; teacher 2 leads to identity 3
  // and expects "LOGIN3" and the stars. Line p - 1 belongs to teacher p.
  for (uint32_t p = 1; p <= 2; ++p) {
    ASSERT_TRUE(UniteProfesseur.AllerA(p));
    const uint32_t i = UniteProfesseur.Valeur32(DispositionProfesseur::Infos);
    ASSERT_EQ(i, p + 1);
    const std::string n = std::to_string(i);
    const std::string lMotDePasse = i == 3 ? "*****" : "mdp" + n;
    EXPECT_EQ(Colonnes(l[p - 1]),
              (std::vector<std::string>{UniteProfesseur.Texte(DispositionProfesseur::Nom, 30), "mail" + n, "LOGIN" + n,
                                        "ENT" + n, lMotDePasse, "adresse" + n, "ville" + n, "cp" + n, "fixe" + n,
                                        "port" + n, "numen" + n}));
  }
}

// Adulthood starts strictly after 6575 days. For a birth on day 38000 the limit is 44575: at that
// exact moment the pupil is still a minor, and one second later an adult.
TEST_F(Catalogue, AdultFromTheFirstMomentAfter6575DaysAndEntryDatesOnTwoDigits) {
  ASSERT_TRUE(UniteEleve.AllerA(1));
  const TDateTime lNaissance = 38000;
  std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::DateNaissance, &lNaissance, 8);
  const TDateTime lEntree = 45536;  // 1 September 2024
  std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::DateEntree, &lEntree, 8);
  // A zero date means that no exit date is set, and it must give an empty last column, not a
  // formatted day zero.
  const TDateTime lZero = 0;
  std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::DateSortie, &lZero, 8);
  ASSERT_TRUE(XiModifier(UniteEleve.Handle()));
  Placer("ELEVE", {10, 12, 13});
  const std::string kMajeur = TraduireCle("ZelConstMajeur"), kMineur = TraduireCle("ZelConstMineur");
  struct {
    TDateTime Maintenant;
    std::string Attendu;
  } const kCas[] = {
      {lNaissance + 6574.5, kMineur}, {lNaissance + 6575, kMineur}, {lNaissance + 6575 + 1.0 / 86400, kMajeur}};
  for (const auto& c : kCas) {
    // Being static, the variable can be read by the lambda without a capture, and a lambda without
    // captures converts to a plain function pointer.
    static TDateTime sMaintenant;
    sMaintenant = c.Maintenant;
    DefinirHorloge([] { return sMaintenant; });
    TMoteurExportEssai m(";");
    const std::vector<std::string> l = m.Exporter("ELEVE");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], c.Attendu + ";01/09/24;") << c.Maintenant;
  }
}

// Deletes the first record of index 1 until none is left. A table that does not exist, or a failed
// move to the first record, ends the loop.
void Vider(TUniteTable& u) {
  while (u.Existe() && XiNombre(u.Handle()) > 0 && XiPremier(u.Handle(), 1)) XiSupprimer(u.Handle());
}

// Leaves the table on record n. The move is not checked, so n must be an existing record.
std::string Nom(TUniteTable& u, uint32_t n, uint16_t aOffset, uint8_t aCapacite) {
  u.AllerA(n);
  return u.Texte(aOffset, aCapacite);
}

TEST_F(Catalogue, GroupsOfAPupilAndClassesOfAGroupOverTheYear) {
  const TDateTime d = 45536;  // 1 September 2024
  // The base's first day and the period filter describe the same year of 365 days, from d to d +
  // 364 inclusive. All memberships below lie inside it.
  ParametresBase[static_cast<size_t>(SlotBaseCourant())].PremiereDate = d;
  FiltrePeriode.Debut = d;
  FiltrePeriode.Fin = d + 364;
  Vider(UniteRelationGroupeEleve);
  Vider(UniteRelationClasseEleve);
  // The first number is the group, the second the pupil. Pupil 1 has memberships ending on d + 100
  // in group 1 and on d + 364 in groups 1 and 2, hence the expected order group 1, group 1, group
  // 2: a group is repeated, not merged.
  ASSERT_TRUE(CreerRelationGroupeEleve(1, 1, d, d + 100));
  ASSERT_TRUE(CreerRelationGroupeEleve(2, 1, d, d + 364));
  ASSERT_TRUE(CreerRelationGroupeEleve(1, 1, d + 200, d + 364));  // the same group twice over the year
  ASSERT_TRUE(CreerRelationGroupeEleve(1, 2, d, d + 364));
  // Group 1 holds pupil 1 of class 2 and pupil 2 of class 1. Its classes are found through its
  // pupils, so both must appear in the group export.
  ASSERT_TRUE(CreerRelationClasseEleve(2, 1, d, d + 364));
  ASSERT_TRUE(CreerRelationClasseEleve(1, 2, d, d + 364));
  const std::string g1 = Nom(UniteGroupe, 1, DispositionGroupe::Nom, 16),
                    g2 = Nom(UniteGroupe, 2, DispositionGroupe::Nom, 16);
  const std::string c1 = Nom(UniteClasse, 1, DispositionClasse::Nom, 30),
                    c2 = Nom(UniteClasse, 2, DispositionClasse::Nom, 30);

  Placer("ELEVE", {6});
  // Tries two separators so that the one set in the catalogue is shown to be used between group
  // names.
  for (char lSeparateur : {' ', '/'}) {
    ListeDonneesImportExport->SeparateurGroupe = lSeparateur;
    const std::vector<std::string> l = TMoteurExportEssai(";").Exporter("ELEVE");
    ASSERT_FALSE(l.empty());
    const std::string s(1, lSeparateur);
    // One name per membership, by end day then group.
    EXPECT_EQ(l[0], g1 + s + g1 + s + g2);
  }
  ListeDonneesImportExport->SeparateurGroupe = ' ';

  // The classes of a group are joined with "/" although the group separator is a blank at this
  // point: that setting does not apply here.
  Placer("GROUPECLASSE", {2, 3});
  const std::vector<std::string> l = TMoteurExportEssai(";").Exporter("GROUPECLASSE");
  ASSERT_FALSE(l.empty());
  // Index 2 of the classes orders them by name.
  const std::string lAttendu = c1 < c2 ? c1 + "/" + c2 : c2 + "/" + c1;
  EXPECT_EQ(l[0], g1 + ";" + lAttendu);
}

TEST_F(Catalogue, ClassCountsAndNotationWords) {
  // The export context takes over this table, which is freed when the context is cleared after the
  // test.
  EffectifsClassesExport = CreerTableEffectifsExport();
  AjouterEffectifExport(EffectifsClassesExport, 1, 27);
  // A count of 0 is not the same as no count: class 3 must export "0", while class 2, which has no
  // row, exports an empty column.
  AjouterEffectifExport(EffectifsClassesExport, 3, 0);
  Placer("CLASSE", {3, 5});
  const struct {
    uint8_t Genre;
    const char* Mot;
  } kGenres[] = {{0, "Aucun"}, {1, "Trimestrielle"}, {2, "Semestrielle"}, {3, "Annuelle"}, {4, "Multiple"}, {9, ""}};
  for (const auto& g : kGenres) {
    for (uint32_t n = 1; n <= 3; ++n) {
      ASSERT_TRUE(UniteClasse.AllerA(n));
      UniteClasse.Enregistrement()[DispositionClasse::GenreNotation] = g.Genre;
      ASSERT_TRUE(XiModifier(UniteClasse.Handle()));
    }
    const std::vector<std::string> l = TMoteurExportEssai(";").Exporter("CLASSE");
    // Ident order is record order in the fixture; class 2 has no count.
    EXPECT_EQ(
        l, (std::vector<std::string>{std::string("27;") + g.Mot, std::string(";") + g.Mot, std::string("0;") + g.Mot}));
  }
}

// For a service that is not a main one, the subject field holds a sub-subject number. The export
// must go through that record to its parent subject for column 1 and take the sub-subject's own
// label for column 2.
TEST_F(Catalogue, AServiceOnASubSubjectExportsItsParentSubject) {
  namespace DS = DispositionService;
  ASSERT_TRUE(UniteSousMatiere.AllerA(1));
  const uint32_t lMatiere = UniteSousMatiere.Valeur32(DispositionSousMatiere::Matiere);
  ASSERT_NE(lMatiere, 0u);
  const std::string lSous = UniteSousMatiere.Texte(DispositionSousMatiere::Libelle, 20);
  ASSERT_TRUE(UniteService.AllerA(1));
  UniteService.Enregistrement()[DS::Principal] = 0;
  const uint32_t lUn = 1;
  std::memcpy(UniteService.Enregistrement() + DS::Matiere, &lUn, 4);
  ASSERT_TRUE(XiModifier(UniteService.Handle()));
  Placer("Services", {1, 2});
  const std::vector<std::string> l = TMoteurExportEssai(";").Exporter("Services");
  ASSERT_EQ(l.size(), 3u);
  const std::string lLibelle = Nom(UniteMatiere, lMatiere, DispositionMatiere::Libelle, 30);
  EXPECT_NE(std::find(l.begin(), l.end(), lLibelle + ";" + lSous), l.end()) << ::testing::PrintToString(l);
  // Main services: their subject, an empty sub-subject.
  size_t lVides = 0;
  // A line that ends with the separator has an empty second column. One of the three services was
  // changed above, so two such lines remain.
  for (const std::string& x : l) lVides += x.size() > 0 && x.back() == ';';
  EXPECT_EQ(lVides, 2u);
}

// Service 1 with three assessments; pupil 1 marked in all three, pupil 2 not
// in the second; service 2 with none.
class NotesService : public Catalogue {
 protected:
  // The base class builds the tables first, since everything below changes records of the fixture
  // base.
  void SetUp() override {
    Catalogue::SetUp();
    namespace DD = DispositionDevoir;
    namespace DN = DispositionNoteDEleve;
    // Moves the first three assessments to service 1 and gives them consecutive days, so that
    // their column order is known.
    for (uint32_t n = 1; n <= 3; ++n) {
      ASSERT_TRUE(UniteDevoir.AllerA(n));
      uint8_t* e = UniteDevoir.Enregistrement();
      const uint32_t s = 1;
      std::memcpy(e + DD::Service, &s, 4);
      const TDateTime d = 45560 + n;  // 26, 27, 28 September 2024
      std::memcpy(e + DD::Date, &d, 8);
      ASSERT_TRUE(XiModifier(UniteDevoir.Handle()));
    }
    // Removes the fixture's own marks, so that the five inserted below are the only ones.
    while (XiNombre(UniteNoteDEleve.Handle()) > 0) {
      ASSERT_TRUE(XiPremier(UniteNoteDEleve.Handle(), 0) ||
                  XiAllerA(UniteNoteDEleve.Handle(), XiNumeroCourant(UniteNoteDEleve.Handle())));
      XiSupprimer(UniteNoteDEleve.Handle());
    }
    const struct {
      uint32_t Eleve, Devoir;
      ValeurNote Note;
    } kNotes[] = {{1, 1, NoteDepuisParties(12, 50)},
                  {1, 2, NoteDepuisParties(8, 0)},
                  {1, 3, NoteDepuisParties(15, 0)},
                  {2, 1, NoteDepuisParties(10, 0)},
                  {2, 3, NoteDepuisParties(9, 25)}};
    for (const auto& x : kNotes) {
      // The buffer is cleared before each insertion, so that a new mark does not inherit fields
      // from the previous record.
      UniteNoteDEleve.ViderEnregistrement();
      uint8_t* e = UniteNoteDEleve.Enregistrement();
      std::memcpy(e + DN::Eleve, &x.Eleve, 4);
      std::memcpy(e + DN::Devoir, &x.Devoir, 4);
      std::memcpy(e + DN::Note, &x.Note, 2);
      ASSERT_TRUE(XiInserer(UniteNoteDEleve.Handle()));
    }
  }
  // Hides the four-argument helper of the same name inside this class and the tests built on it.
  static std::string Nom(uint32_t aEleve) {
    UniteEleve.AllerA(aEleve);
    return UniteEleve.Texte(DispositionEleve::Nom, 25);
  }
};

// Four fields are placed, yet each line shows just those of its stage: 7 on the header, 9 on the
// date line, 13 and 17 on the pupil lines. Field 9 and field 17 repeat once per assessment.
TEST_F(NotesService, SeparatedBlockGoesThroughTheStagesAndBackToTheHeader) {
  Placer("NOTES", {7, 9, 13, 17});
  TMoteurExportEssai m(";");
  const std::vector<std::string> l = m.ExporterNotesService(1);
  const std::string n1 = NoteVersTexte(NoteDepuisParties(12, 50), true, false);
  ASSERT_EQ(l.size(), 4u) << ::testing::PrintToString(l);
  EXPECT_EQ(l[0], "");  // the header line: the coefficient column, empty without an entry coefficient
  EXPECT_EQ(l[1], ";26/09;27/09;28/09;");
  EXPECT_EQ(l[2], Nom(1) + ";" + n1 + ";" + NoteVersTexte(NoteDepuisParties(8, 0), true, false) + ";" +
                      NoteVersTexte(NoteDepuisParties(15, 0), true, false) + ";");
  // A missing mark is written as one blank, which keeps pupil 2's third mark under the third date.
  EXPECT_EQ(l[3], Nom(2) + ";" + NoteVersTexte(NoteDepuisParties(10, 0), true, false) + "; ;" +
                      NoteVersTexte(NoteDepuisParties(9, 25), true, false) + ";");
  EXPECT_EQ(EtapeNotes, 0u);  // the next service starts with its header
}

// Without separators the dates must start where the marks do. The name column takes 32 characters
// and each mark 8, so the three dates begin at 32, 40 and 48, and the last one has no padding.
TEST_F(NotesService, FixedWidthBlockAlignsTheAssessmentsWithThePupilColumns) {
  Placer("NOTES", {7, 9, 13, 17});
  TMoteurExportEssai m("");
  const std::vector<std::string> l = m.ExporterNotesService(1);
  ASSERT_EQ(l.size(), 4u) << ::testing::PrintToString(l);
  auto Huit = [](const std::string& s) { return (s + std::string(8, ' ')).substr(0, 8); };
  EXPECT_EQ(l[1], std::string(32, ' ') + Huit("26/09") + Huit("27/09") + "28/09");
  const std::string lNom = (Nom(2) + std::string(32, ' ')).substr(0, 32);
  // Compares the name and the first two mark columns, 32 + 8 + 8 = 48 characters. The second is
  // blank because pupil 2 has no mark there.
  EXPECT_EQ(l[3].substr(0, 48), lNom + Huit(NoteVersTexte(NoteDepuisParties(10, 0), true, false)) + Huit(" "));
}

// Fields 2, 3, 5, 6 and 7 make the header, while 10 and 11 give one assessment line each. With two
// pupil lines that makes five lines.
TEST_F(NotesService, HeaderColumnsAndAServiceWithoutPupils) {
  Placer("NOTES", {2, 3, 5, 6, 7, 10, 11, 13, 14, 17});
  TMoteurExportEssai m(";");
  std::vector<std::string> l = m.ExporterNotesService(1);
  ASSERT_EQ(l.size(), 5u) << ::testing::PrintToString(l);
  const std::vector<std::string> lEntete = Colonnes(l[0]);
  ASSERT_EQ(lEntete.size(), 5u);
  // Either word is accepted, because the service's flag is left as the fixture sets it.
  EXPECT_TRUE(lEntete[2] == "Facultatif" || lEntete[2] == "Obligatoire");
  EXPECT_EQ(lEntete[3], "3");                      // assessments of the entry
  EXPECT_EQ(Colonnes(l[2]).size(), 2u + 3u + 1u);  // two aligned columns, three flags, the last separator
  // No pupil: the block ends after its header and assessment lines.
  l = m.ExporterNotesService(2);
  EXPECT_LE(l.size(), 3u);
  EXPECT_EQ(EtapeNotes, 0u);
}

}  // namespace
