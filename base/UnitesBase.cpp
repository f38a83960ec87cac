#include "base/UnitesBase.h"

#include "base/ColonnesListes.h"
#include "base/FichierBase.h"
#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/OrdresParametres.h"
#include "base/RegistreTables.h"

void EnregistrerUnitesBase()
{
  EnregistrerUniteRegistreTables();
  EnregistrerUniteOrdresParametres();
  EnregistrerUniteInfosLogo();
  EnregistrerUniteGrilleHoraire();
  EnregistrerUniteFichierBase();
  EnregistrerUniteColonnesListes();
}
