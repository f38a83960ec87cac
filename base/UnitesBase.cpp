#include "base/UnitesBase.h"

#include "base/ColonnesListes.h"
#include "base/FermetureBase.h"
#include "base/FichierBase.h"
#include "base/FluxBase.h"
#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/OrdresParametres.h"
#include "base/ParametresGeneraux.h"
#include "base/RegistreTables.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/enseignement/Services.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/references/Enumerations.h"

void EnregistrerUnitesBase()
{
  EnregistrerUniteRegistreTables();
  EnregistrerUniteOrdresParametres();
  EnregistrerUniteInfosLogo();
  EnregistrerUniteGrilleHoraire();
  // Lateness and punishments follow a move of the first date of the year.
  ProceduresParametresGeneraux.RecalerRetardsSurPremiereDate = [](TDateTime aAncienDebut) {
    RecalerRetardsSurPremiereDate(aAncienDebut);
  };
  ProceduresParametresGeneraux.RecalerPunitionsSurPremiereDate = &RecalerPunitionsSurPremiereDate;
  // The grid's rows are as long as a week of places: freed before the grid's dimensions change.
  ProceduresParametresGeneraux.LibererEnsemblesAbsencesParPlace = &LibererEnsemblesAbsencesParPlace;
  ProceduresParametresGeneraux.ValeursDefautServices = &InitialiserAffichageServices;
  EnregistrerUniteFichierBase();
  EnregistrerUniteColonnesListes();
  EnregistrerUniteFermetureBase();
  // Closing a base empties the school data's three blocks of lists after its tables.
  ProcedureLibererEnsemblesParametresScolaires = &ViderTableauxListes;
  ProceduresParametresGeneraux.ReinitialiserEtatFluxBase = &InitialiserParametresSauvegarde;
  ProceduresParametresGeneraux.InitialiserMinuterieParametres = &InitialiserMinuterie;
}
