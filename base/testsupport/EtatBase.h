// The base's part of the reset after every test (see platform/testsupport/EtatEssai.h):
// the tables' part, the hooks the base's units installed, its parameters and
// the logo. Called by each folder's test environment that starts the base's
// units, after InitialiserUnites.
#pragma once

#include "base/ColonnesListes.h"
#include "base/FermetureBase.h"
#include "base/FichierBase.h"
#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/OrdresParametres.h"
#include "base/ParametresGeneraux.h"
#include "tables/testsupport/EtatTables.h"

inline void GarderEtatBase() {
  GarderEtatTables();
  GarderEtatEssai(ProceduresParametresGeneraux);
  GarderEtatEssai(ModificationAutorisee);
  GarderEtatEssai(ProcedureOptionsColonneFiliere);
  GarderEtatEssai(ProcedureSupprimerCoursDePlaces);
  GarderEtatEssai(ProcedureEstAdministrateur);
  GarderEtatEssai(ProcedureEstAdministrateurENT);
  GarderEtatEssai(OctetPreferencesVueListes);
  GarderEtatEssai(ProcedureGrilleHoraireChangeeParServeur);
  GarderEtatEssai(ProcedureProgrammerMinuterie);
  GarderEtatEssai(ProcedureLibererEnsemblesParametresScolaires);
  GarderEtatEssai(ProcedureActualiserMenusBasesRecentes);
  GarderEtatEssai(HorlogeFichierBase);
  GarderEtatEssai(ProcedureCreerFichierTemporaire);
  GarderEtatEssai(ProcedureLecteurAmovible);
  GarderEtatEssai(ProcedureEspaceLibre);
  GarderEtatEssai(ProcedureCompacterFichier);
  GarderEtatEssai(ProcedureLienAmontPerdu);
  GarderEtatEssai(MotifFichiersProfesseur);
  GarderEtatEssai(OptionPublipostage);
  GarderEtatEssai(DelaiAttenteImportBaseProfesseurMs);
  GarderEtatEssai(DelaiVerrouEnregistrementMs);
  AjouterRemiseEssai([] { EffacerLogo(); });
}
