// Fixture of the discipline tables' tests: the tables they link created
// empty, a few pupils, teachers, agents, topics and natures, a school year
// starting on Monday 1 September 2025, and the link to the server captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Sanctions.h"
#include "tables/discipline/Suivis.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Discipline.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "ui/VclDialogue.h"

// Each test starts from the same small base. SetUp keeps the message hook, creates the tables,
// sets the calendar parameters and then inserts the people, topics and natures. The members hold
// the record numbers that came back, not the idents. The Objet, Nature and Inserer helpers put
// records straight into a table, while CreerPunitionEssai goes through the unit's own create.
// TearDown frees the tables and puts the message hook back.
class TEssaiDiscipline : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the hook's old value is kept here. A test that wants the messages installs
    // CapturerMessage itself, and TearDown puts this value back either way.
    FCrochetMessage = CrochetMessageKal;
    // The tables must exist before the first insertion below, since InsererEnregistrement writes
    // into the unit's record buffer and returns 0 when there is none.
    for (TUniteTable* u : Tables()) u->CreerTable();
    CompteursArticles[0] = {};
    // This date is the day of place 0. With 20 places a day, 8 October 2025 is day 37, so its
    // places run from 740 to 759.
    DebutPremiereSemaine[0] = EncodeDate(2025, 9, 1);
    Parametres().PlacesParJour = 20;
    // Five open days followed by two closed ones, in step with a first week that starts on a
    // Monday.
    Parametres().JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
    Parametres().LibellesHeuresDebut.clear();
    // Four entries, from 08h00 to 11h00. A test that asks for a later slot's label goes past this
    // list.
    for (int h = 8; h < 12; ++h) {
      TypeEntreeGrilleHoraire lEntree;
      lEntree.Libelle = (h < 10 ? "0" : "") + std::to_string(h) + "h00";
      // A time is a fraction of a day, as in any TDateTime: 9 o'clock is 9 / 24 = 0.375.
      lEntree.Heure = h / 24.0;
      Parametres().LibellesHeuresDebut.push_back(lEntree);
    }
    // One image serves the three pupils. InsererEnregistrement takes it by value and writes the
    // ident into its own copy, so they share a name and differ by ident and record number.
    std::vector<uint8_t> e(DispositionEleve::Taille, 0);
    EcrireTexte(e, DispositionEleve::Nom, "MARTIN");
    Eleve1 = InsererEnregistrement(UniteEleve, 301, e);
    Eleve2 = InsererEnregistrement(UniteEleve, 302, e);
    Eleve3 = InsererEnregistrement(UniteEleve, 303, e);
    std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
    EcrireTexte(p, DispositionProfesseur::Nom, "DURAND");
    EcrireTexte(p, DispositionProfesseur::Prenom, "Paul");
    Prof = InsererEnregistrement(UniteProfesseur, 701, p);
    std::vector<uint8_t> a(DispositionAgent::Taille, 0);
    EcrireTexte(a, DispositionAgent::Code, "CPE");
    EcrireTexte(a, DispositionAgent::Nom, "LEROY");
    a[DispositionAgent::Genre] = 3;
    Agent = InsererEnregistrement(UniteAgent, 921, a);
    // The second agent reuses the first one's image. EcrireTexte does not clear what lies beyond
    // the new text, but AUT and BERNARD are at least as long as CPE and LEROY, so nothing of the
    // old texts stays behind.
    EcrireTexte(a, DispositionAgent::Code, "AUT");
    EcrireTexte(a, DispositionAgent::Nom, "BERNARD");
    // The same kind, 6, is written as GenreSurveillant in RetenueRenseignee, where this agent
    // supervises.
    a[DispositionAgent::Genre] = 6;
    AgentAutre = InsererEnregistrement(UniteAgent, 922, a);
    ObjetImpose = Objet(1191, "Violence", 1);
    ObjetLibre = Objet(1192, "Bavardage", 0);
    // One nature for each kind from 0 to 4, so a test can pick the kind it needs by member name.
    NatureExclusion = Nature(1231, "Exclusion de cours", 0);
    NatureRetenue = Nature(1232, "Retenue", 1);
    NatureTIG = Nature(1233, "TIG", 2);
    NatureDevoir = Nature(1234, "Devoir", 3);
    NatureAutre = Nature(1235, "Autre", 4);
  }
  void TearDown() override {
    // Goes through UnitesTables() rather than Tables(), so a table that a test created in addition
    // is freed as well.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    Parametres().LibellesHeuresDebut.clear();
    Parametres().JoursOuvres = {};
    CrochetMessageKal = FCrochetMessage;
    // The list is static and outlives the fixture object; left filled, it would show one test's
    // messages to the next.
    Messages().clear();
  }
  TProcMessageKal FCrochetMessage = nullptr;
  static std::vector<TUniteTable*> Tables() {
    return {&UniteRetard,       &UniteSuivis,         &UniteCommunication,  &UnitePunition,    &UniteSanction,
            &UniteDossier,      &UniteElementDossier, &UniteEleve,          &UniteProfesseur,  &UniteAgent,
            &UniteObjetDossier, &UniteNaturePunition, &UniteNatureSanction, &UniteLieuDossier, &UniteDureeSanction,
            &UniteMatiere,      &UniteCours,          &UniteClasse,         &UniteGroupe};
  }
  // Returns the new record's number, or 0 when the insertion failed. The label must fit its field,
  // as EcrireTexte checks no length.
  uint32_t Objet(uint32_t aIdent, const std::string& aLibelle, uint8_t aImpose) {
    std::vector<uint8_t> o(DispositionObjetDossier::Taille, 0);
    EcrireTexte(o, DispositionObjetDossier::Libelle, aLibelle);
    o[DispositionObjetDossier::DossierImpose] = aImpose;
    return InsererEnregistrement(UniteObjetDossier, aIdent, o);
  }
  uint32_t Nature(uint32_t aIdent, const std::string& aNom, uint8_t aGenre) {
    std::vector<uint8_t> n(DispositionNature::Taille, 0);
    EcrireTexte(n, DispositionNature::Nom, aNom);
    n[DispositionNature::Genre] = aGenre;
    return InsererEnregistrement(UniteNaturePunition, aIdent, n);
  }
  // A punishment record (not stored).
  std::vector<uint8_t> Punition(uint32_t aEleve, uint32_t aNature, uint32_t aObjet, TDateTime aDate) {
    // Fields not given stay at zero, the ident included. The pupil, the nature and the topic are
    // record numbers, so pass the members of this class and not idents such as 301.
    std::vector<uint8_t> e(DispositionPunition::Taille, 0);
    EcrireU32(e, DispositionPunition::Eleve, aEleve);
    EcrireU32(e, DispositionPunition::Nature, aNature);
    EcrireU32(e, DispositionPunition::Objet, aObjet);
    EcrireDouble(e, DispositionPunition::DateDemande, aDate);
    return e;
  }
  // Pupil 1's detention asked by the teacher on 6/10/2025, supervised by the
  // other agent on 8/10 at slot 3 for 90 minutes, with a request comment.
  std::vector<uint8_t> RetenueRenseignee() {
    std::vector<uint8_t> e = Punition(Eleve1, NatureRetenue, ObjetLibre, EncodeDate(2025, 10, 6));
    // The kind says which table the number below belongs to: kind 1 goes with the teacher's record
    // number here, and kind 6 further down with an agent's.
    e[DispositionPunition::GenreDemandeur] = 1;
    EcrireU32(e, DispositionPunition::Demandeur, Prof);
    e[DispositionPunition::GenreSurveillant] = 6;
    EcrireU32(e, DispositionPunition::Surveillant, AgentAutre);
    EcrireDouble(e, DispositionPunition::DateExecution, EncodeDate(2025, 10, 8));
    EcrireU32(e, DispositionPunition::CreneauExecution, 3);
    EcrireU32(e, DispositionPunition::Duree, 90);
    EcrireTexte(e, DispositionPunition::CommentaireDemande, "bavarde");
    return e;
  }
  // Runs the real create with its rules and side effects, and returns 0 when it is refused. The
  // number returned is that of the current record, which the create leaves on the new punishment.
  uint32_t CreerPunitionEssai(uint32_t aEleve, uint32_t aNature, uint32_t aObjet, TDateTime aDate) {
    std::vector<uint8_t> e = Punition(aEleve, aNature, aObjet, aDate);
    if (!CreerPunition(e.data(), true)) return 0;
    return XiNumeroCourant(UnitePunition.Handle());
  }
  // Always for the first pupil. The two dates stay at 0 unless given, and nothing checks that the
  // end follows the start.
  uint32_t InsererSanction(uint32_t aIdent, uint32_t aObjet, TDateTime aDebut = 0, TDateTime aFin = 0) {
    std::vector<uint8_t> s(DispositionSanction::Taille, 0);
    EcrireU32(s, DispositionSanction::Objet, aObjet);
    EcrireU32(s, DispositionSanction::Eleve, Eleve1);
    EcrireDouble(s, DispositionSanction::DateDebut, aDebut);
    EcrireDouble(s, DispositionSanction::DateFin, aFin);
    return InsererEnregistrement(UniteSanction, aIdent, s);
  }
  uint32_t InsererDossier(uint32_t aIdent, uint32_t aObjet) {
    std::vector<uint8_t> d(DispositionDossier::Taille, 0);
    EcrireU32(d, DispositionDossier::Eleve, Eleve1);
    EcrireU32(d, DispositionDossier::Objet, aObjet);
    return InsererEnregistrement(UniteDossier, aIdent, d);
  }
  // aDossier and aCible are stored as they come, without a check that the records exist, so a test
  // can also build an element whose target is absent.
  uint32_t InsererElement(uint32_t aIdent, uint32_t aDossier, uint8_t aGenre, uint32_t aCible) {
    std::vector<uint8_t> d(DispositionElementDossier::Taille, 0);
    EcrireU32(d, DispositionElementDossier::Dossier, aDossier);
    d[DispositionElementDossier::Genre] = aGenre;
    EcrireU32(d, DispositionElementDossier::Cible, aCible);
    return InsererEnregistrement(UniteElementDossier, aIdent, d);
  }
  // The position is pushed and popped around the search, so the check does not move the record a
  // test is working on.
  static bool ExisteEnregistrement(TUniteTable& aUnite, uint32_t aNumero) {
    aUnite.EmpilerPosition();
    const bool r = aUnite.AllerA(aNumero);
    aUnite.DepilerPosition();
    return r;
  }
  // Shared through a static function because CapturerMessage is a plain function pointer with no
  // access to the test object.
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> m;
    return m;
  }
  // Keeps the text alone and answers 0. That is not mrYes, so code that asks for a confirmation
  // through this hook takes the answer as a no.
  static int CapturerMessage(bool, const std::string& aTexte, const std::string&, uint8_t, uint8_t, TControl*, int, int,
                             int, bool) {
    Messages().push_back(aTexte);
    return 0;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it is alive during both.
  TCaptureLien Lien{false};
  uint32_t Eleve1 = 0, Eleve2 = 0, Eleve3 = 0, Prof = 0, Agent = 0, AgentAutre = 0;
  uint32_t ObjetImpose = 0, ObjetLibre = 0;
  uint32_t NatureExclusion = 0, NatureRetenue = 0, NatureTIG = 0, NatureDevoir = 0, NatureAutre = 0;
};
