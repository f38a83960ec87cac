// The tables' part of the reset after every test (see platform/testsupport/EtatEssai.h):
// every table emptied, the hooks the tables' units installed and the base's
// parameters put back as they were once the units had started. Called by each
// folder's test environment that starts the tables' units, after InitialiserUnites.
#pragma once

#include "platform/testsupport/EtatEssai.h"
#include "tables/Correspondances.h"
#include "tables/LienServeur.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/Services.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/FenetrePhoto.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/JoursFeries.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/EcnSelection.h"

inline void GarderEtatTables() {
  // Hooks.
  GarderEtatEssai(LienServeur());
  GarderEtatEssai(ProceduresDiscipline);
  GarderEtatEssai(ProceduresAbsences);
  GarderEtatEssai(ProceduresRelationsClasse);
  GarderEtatEssai(ProceduresCours);
  GarderEtatEssai(ProceduresGroupes);
  GarderEtatEssai(ProceduresPeriodes);
  GarderEtatEssai(ProceduresServices);
  GarderEtatEssai(ProceduresDevoirs);
  GarderEtatEssai(ProceduresGrilleAbsRet());
  GarderEtatEssai(ProceduresEcranGrille());
  GarderEtatEssai(ProceduresFenetrePhoto());
  GarderEtatEssai(ProcedureVisibiliteAbsencesProfesseur);
  GarderEtatEssai(ProcedureNomRubriqueFusion);
  GarderEtatEssai(ProcedureEleveDeLigneGrille);
  GarderEtatEssai(ProcedureTitresSequencesGrille);
  GarderEtatEssai(ProcedureSequencesJournee);
  GarderEtatEssai(ProcedureEleveAvecClasseSurPeriode);
  GarderEtatEssai(ProcedureEstJourFerie);
  // The connected teacher and the base's parameters.
  GarderEtatEssai(ProfesseurConnecte);
  GarderEtatEssai(AucunProfesseurConnecte);
  GarderEtatEssai(ModeFichierProfesseur);
  GarderEtatEssai(BaseCourante);
  GarderEtatEssai(ParametresBase);
  GarderEtatEssai(PremierJourDeLaSemaine);
  GarderEtatEssai(GeleParametreGrille);
  GarderEtatEssai(ActiviteFiliere);
  GarderEtatEssai(ActiviteENT);
  GarderEtatEssai(ReglementAbsenceAuto);
  GarderEtatEssai(DureeRetardDefaut);
  GarderEtatEssai(ModeAcces);
  GarderEtatEssai(ModeSMS);
  GarderEtatEssai(PreferencesVueAbsences);
  GarderEtatEssai(DebutPremiereSemaine);
  GarderEtatEssai(NumerosBase);
  GarderEtatEssai(DebutSemaineCourante);
  GarderEtatEssai(FinSemaineCourante);
  GarderEtatEssai(TextesCoursDetaillesGrille);
  GarderEtatEssai(DebutSemaineAbsences);
  GarderEtatEssai(FinSemaineAbsences);
  GarderEtatEssai(CompteursArticles);
  GarderEtatEssai(SeuilsArticles);
  GarderEtatEssai(NombresArticles);
  GarderEtatEssai(AfficherMoyenneGenerale);
  // The extended ident of the relay's last login.
  GarderEtatEssai(IdentEtenduConnexion);
  // The popup list's per-kind options (filters, option boxes), as at the program's start.
  GarderEtatEssai(OptionsGenreSelection);
  // Its per-kind fillers, searches and empty-source tests, as the units registered them (the tables',
  // the grid's and, in a folder that starts them, the documents' kinds), its rules and a test's hook.
  GarderEtatEssai(FillerSelection);
  GarderEtatEssai(RechercheSelection);
  GarderEtatEssai(SourceVideSelection);
  GarderEtatEssai(ProcedureServiceAvecSousServices);
  GarderEtatEssai(ProcedureLienActifSelection);
  GarderEtatEssai(CrochetSelectionAffichee);
  // Runs first (registered last): every table emptied, those kept out of "free all tables" too.
  AjouterRemiseEssai([] {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  });
}
