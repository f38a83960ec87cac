// The documents' tests run with the tables', the base's and the documents'
// units started, the print library's included, as a program that prints
// starts them, in a GUI application on the offscreen platform.
#include <gtest/gtest.h>

#include "base/UnitesBase.h"
#include "base/FermetureBase.h"
#include "base/FluxBase.h"
#include "documents/InfosUtilisateur.h"
#include "documents/LiensGrille.h"
#include "documents/UnitesDocuments.h"
#include "documents/courriers/Courrier.h"
#include "documents/courriers/EnvoiCourriers.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/courriers/Publipostage.h"
#include "documents/print/ParametresEcransImpression.h"
#include "documents/sms/EcransSMS.h"
#include "documents/courriers/LancementPublipostage.h"
#include "documents/sms/FichesSMS.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "base/testsupport/EtatBase.h"
#include "tables/UnitesTables.h"

namespace {
class TUnitesEssaiDocuments : public ::testing::Environment {
 public:
  void SetUp() override {
    AssurerApplicationGraphique();
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    EnregistrerUnitesDocuments();
    EnregistrerUniteImpressionDocuments();
    EnregistrerUniteEcransSMS();
    InitialiserUnites();
    GarderEtatBase();
    // The documents' part of the reset after every test: the user's preferences and the letter and SMS choices.
    GarderEtatEssai(ValeursInfosUtilisateur);
    GarderEtatEssai(CouleurUtilisateur);
    GarderEtatEssai(OptionsModulesScolaires);
    GarderEtatEssai(OptionsUtilisateur);
    GarderEtatEssai(EnregistrementMinuterie);
    GarderEtatEssai(ProcedureGeometriePhoto);
    GarderEtatEssai(ConserverCourriersEnvoyes);
    GarderEtatEssai(LettreTypeCourante);
    GarderEtatEssai(PublipostageImprimer);
    GarderEtatEssai(PublipostageEnvoyerMail);
    GarderEtatEssai(OrthographeDirecteSMS);
    GarderEtatEssai(GenreSelectionSMS);
    GarderEtatEssai(SourcesPublipostage());
    GarderEtatEssai(OptionDrapeauInfosUtilisateur);
    GarderEtatEssai(OptionsResultats);
    GarderEtatEssai(EnregistrementOptionsResultats);
    GarderEtatEssai(OptionTitresImpression);
    GarderEtatEssai(OptionTitresImpression2);
    GarderEtatEssai(ModeleImpression);
    GarderEtatEssai(OptionModeleImpression);
    GarderEtatEssai(OptionsInfosUtilisateurImpression);
    GarderEtatEssai(OctetsInfosUtilisateurImpression);
    for (std::vector<uint8_t>* p : {ParametresPrApr, ParametresPrCat, ParametresPrDev, ParametresPrEle, ParametresPrRes,
                                    ParametresPrSim, ParametresPrSer, ParametresPrLst})
      if (p) GarderEtatEssai(*p);
  }
  void TearDown() override { FinaliserUnites(); }
};
const auto* const UnitesEssaiDocuments = ::testing::AddGlobalTestEnvironment(new TUnitesEssaiDocuments);
}  // namespace
