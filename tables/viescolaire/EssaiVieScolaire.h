// Test fixture of the school-life tables: a small calendar (4 places a day,
// 2 in the morning, Monday to Friday, Wednesday afternoon closed), a fixed
// clock, the tables created empty (with the follow-up, lateness and
// disciplinary tables the absences' cascades reach), two pupils and two
// classes, and message boxes captured with a scripted answer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DateTime.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Motifs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"
#include "tables/viescolaire/Dispenses.h"
#include "tables/viescolaire/JoursFeries.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/VclDialogue.h"

// One captured message box. Texte is the first string given to the hook; the second string and the
// position arguments are dropped.
struct TypeMessageEssai {
  std::string Texte;
  uint8_t Genre, Boutons;
};

// Each test starts from the state SetUp builds in global variables, and TearDown puts the globals
// it saved back. A derived fixture calls this SetUp first, then creates the further tables it
// needs, such as subjects and courses.
class TEssaiVieScolaire : public ::testing::Test {
 protected:
  // Static because the message hook is a lambda without captures and can reach no fixture member.
  // The list therefore outlives a test, and SetUp has to clear it.
  static std::vector<TypeMessageEssai>& Messages() {
    static std::vector<TypeMessageEssai> l;
    return l;
  }
  // The answer given to every captured message; a test changes it by assigning through the
  // reference, and SetUp sets it back to mrYes.
  static int& Reponse() {
    static int r = mrYes;
    return r;
  }
  void SetUp() override {
    TypeParametresBase& p = Parametres();
    // Copied before the first change below, since p refers to the global parameters themselves;
    // TearDown writes this copy back.
    lAncien = p;
    p.PlacesParJour = 4;
    p.PlaceDemiJournee = 2;
    p.JoursParSemaine = 5;
    // Five open days of 4 places make 20, while the complete week of seven days makes 28. A test
    // that closes a day in JoursOuvres must lower JoursParSemaine and this count to match.
    p.PlacesParSemaine = 20;
    p.PlacesParSemaineComplete = 28;
    p.JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
    // Two entries a day, morning then afternoon: Wednesday is day 2, so its closed afternoon is
    // entry 2 * 2 + 1 = 5. The last four zeros are the weekend.
    p.DemiJourneesOuvertes = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0};
    p.PremiereDate = Lundi;
    p.OptionsAbsencesBase[0] = 0;
    const char* lDebuts[] = {"08h00", "09h00", "13h00", "14h00"};
    p.LibellesHeuresDebut.assign(4, {});
    p.LibellesHeuresFin.assign(4, {});
    for (size_t i = 0; i < 4; ++i) {
      p.LibellesHeuresDebut[i].Libelle = lDebuts[i];
      // The hour is computed from the label, so the two cannot disagree. Of the end labels, only
      // the last slot's is filled, below.
      p.LibellesHeuresDebut[i].Heure = HeureDeLibelle(lDebuts[i]);
    }
    p.LibellesHeuresFin[3].Libelle = "15h00";
    p.LibellesHeuresFin[3].Heure = HeureDeLibelle("15h00");
    PremierJourDeLaSemaine = 2;
    // Makes place 0 the first slot of Lundi, in step with Place(), which counts days from that
    // Monday.
    DebutPremiereSemaine[0] = Lundi;
    ReglementAbsenceAuto = 0;
    DefinirHorloge([] { return EncodeDate(2025, 9, 24) + 0.5; });  // a Wednesday, week 4
    // Every registered table is released first, so nothing left by another test remains; only the
    // tables listed next are created again.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    // The casts give the braced list a single element type, which the loop needs because some
    // units are of derived types.
    for (TUniteTable* u :
         {static_cast<TUniteTable*>(&UniteEleve), static_cast<TUniteTable*>(&UniteClasse),
          static_cast<TUniteTable*>(&UniteGroupe), static_cast<TUniteTable*>(&UniteRelationGroupeEleve),
          static_cast<TUniteTable*>(&UniteService), &UniteMotifAbsence,
          static_cast<TUniteTable*>(&UniteRelationClasseEleve), &UniteAppreciationAnnuelle, &UniteHistorique,
          &UniteDispense, &UniteAbsenceRepas, &UniteJourFerie, static_cast<TUniteTable*>(&UniteAbsenceFormatGEP),
          static_cast<TUniteTable*>(&UniteAbsence), static_cast<TUniteTable*>(&UniteSuivis),
          static_cast<TUniteTable*>(&UniteRetard), static_cast<TUniteTable*>(&UniteDossier),
          static_cast<TUniteTable*>(&UniteElementDossier)})
      u->CreerTable();
    CompteursArticles[0].fill(100);
    // 501 is the identifier, while the value kept is the returned record number, which link fields
    // and AllerA use.
    Eleve = InsererEnregistrement(UniteEleve, 501, {});
    Eleve2 = InsererEnregistrement(UniteEleve, 502, {});
    ClasseA = InsererEnregistrement(UniteClasse, 81, {});
    ClasseB = InsererEnregistrement(UniteClasse, 82, {});
    std::vector<uint8_t> m(DispositionMotifAbsence::Taille, 0);
    m[DispositionMotifAbsence::Sante] = 1;
    m[DispositionMotifAbsence::Recevable] = 1;
    m[DispositionMotifAbsence::Exterieur] = 0;
    Motif = InsererEnregistrement(UniteMotifAbsence, 61, m);
    // The same buffer is used again, so the second reason keeps the flags of the first and differs
    // only by NonComptee.
    m[DispositionMotifAbsence::NonComptee] = 1;
    MotifNonCompte = InsererEnregistrement(UniteMotifAbsence, 62, m);
    Messages().clear();
    Reponse() = mrYes;
    // The previous hook is saved before it is replaced, so TearDown can put it back.
    lCrochet = CrochetMessageKal;
    CrochetMessageKal = [](bool, const std::string& t, const std::string&, uint8_t g, uint8_t b, TControl*, int, int,
                           int, bool) {
      Messages().push_back({t, g, b});
      return Reponse();
    };
  }
  // GoogleTest also runs this after a fatal failure in SetUp, so the hook, clock and parameters do
  // not leak into the next test. The tables are released while the test's parameters are still in
  // force.
  void TearDown() override {
    CrochetMessageKal = lCrochet;
    DefinirHorloge(nullptr);
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    CompteursArticles[0].fill(0);
    Parametres() = lAncien;
    DebutPremiereSemaine[0] = 0;
  }
  // Year place of slot aCreneau on day aJour (0 = the first Monday).
  static int32_t Place(int32_t aJour, int32_t aCreneau) { return aJour * 4 + aCreneau; }
  // A closed (or open, aFin -1) absence inserted as a base file would load it.
  uint32_t Absence(uint32_t aIdent, uint32_t aEleve, uint32_t aMotif, int32_t aDebut, int32_t aFin,
                   int32_t aDemiJournees = 0) {
    std::vector<uint8_t> e(DispositionAbsence::Taille, 0);
    EcrireU32(e, DispositionAbsence::Eleve, aEleve);
    EcrireU32(e, DispositionAbsence::Motif, aMotif);
    EcrireU32(e, DispositionAbsence::Debut, static_cast<uint32_t>(aDebut));
    // An open absence's -1 is stored as 0xFFFFFFFF, and Champ casts it back to -1.
    EcrireU32(e, DispositionAbsence::Fin, static_cast<uint32_t>(aFin));
    // Counted in hundredths: 400 stands for four whole half-days.
    EcrireU32(e, DispositionAbsence::DemiJournees, static_cast<uint32_t>(aDemiJournees));
    return InsererEnregistrement(UniteAbsence, aIdent, e);
  }
  // Reads the current absence, so a test must first move to the record it wants.
  int32_t Champ(uint16_t aOffset) { return static_cast<int32_t>(UniteAbsence.Valeur32(aOffset)); }
  // A follow-up of absence record aAbsence; an element of file aDossier that targets it.
  static uint32_t SuiviDAbsence(uint32_t aIdent, uint32_t aAbsence) {
    std::vector<uint8_t> s(DispositionSuivis::Taille, 0);
    EcrireU32(s, DispositionSuivis::Source, aAbsence);
    // Source is only a record number; the kind says that it belongs to an absence, and SuivisDe
    // searches on both.
    s[DispositionSuivis::Genre] = GenreSuivis::Absence;
    return InsererEnregistrement(UniteSuivis, aIdent, s);
  }
  // Cible and Genre must be set together, since ElementsDe finds the element by that pair.
  static uint32_t ElementDAbsence(uint32_t aIdent, uint32_t aDossier, uint32_t aAbsence) {
    std::vector<uint8_t> d(DispositionElementDossier::Taille, 0);
    EcrireU32(d, DispositionElementDossier::Dossier, aDossier);
    d[DispositionElementDossier::Genre] = GenreElementDossier::Absence;
    EcrireU32(d, DispositionElementDossier::Cible, aAbsence);
    return InsererEnregistrement(UniteElementDossier, aIdent, d);
  }
  // Follow-ups and disciplinary elements that name absence record aAbsence.
  static size_t SuivisDe(uint32_t aAbsence) { return SuivisDeSource(GenreSuivis::Absence, aAbsence).size(); }
  static size_t ElementsDe(uint32_t aAbsence) {
    namespace E = DispositionElementDossier;
    // The kind is part of the key because a target number alone does not say which table it refers
    // to.
    return UniteElementDossier.NumerosAvecCle(4, {{E::Genre, 1, GenreElementDossier::Absence}, {E::Cible, 4, aAbsence}})
        .size();
  }

  // The tests write their dates as offsets from this Monday, so Lundi + 6 is the Sunday of the
  // first week.
  const TDateTime Lundi = EncodeDate(2025, 9, 1);
  // Record numbers, 0 until SetUp has inserted the records.
  uint32_t Eleve = 0, Eleve2 = 0, ClasseA = 0, ClasseB = 0, Motif = 0, MotifNonCompte = 0;
  TypeParametresBase lAncien;
  TProcMessageKal lCrochet = nullptr;
  TCaptureLien Lien{false};
};
