#include "documents/UnitesDocuments.h"

#include "base/ParametresGeneraux.h"
#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/sms/SMS.h"
#include "documents/sms/SMSType.h"
#include "documents/print/ParametresEcransImpression.h"
#include "documents/print/ParametresImpressionBulletin.h"
#include "documents/print/ZelRepImpression.h"
#include "platform/Unites.h"

void EnregistrerUnitesDocuments() {
  EnregistrerUnite(
      "Documents",
      [] {
        AnnoncerInitialisation("Documents");
        for (TUniteTable* u : {&UniteLettreType, &UniteMotifRetard, static_cast<TUniteTable*>(&UniteSMSType),
                               static_cast<TUniteTable*>(&UniteSMS)})
          EnregistrerUniteTable(*u);
        EnregistrerOrdresCourrier();
        ReinitialiserVerificationLettresTypes();
        LettreTypeCourante = 0;
        // The general parameters' reset reaches the heading defaults and the model check's flag.
        ProceduresParametresGeneraux.ValeursDefautInfosLogo = [] { InitialiserInfosLogo(false); };
        ProceduresParametresGeneraux.ReinitialiserDrapeauLettresTypes = &ReinitialiserVerificationLettresTypes;
        InitialiserInfosLogo(false);
      },
      [] {
        for (TUniteTable* u : {&UniteLettreType, &UniteMotifRetard, static_cast<TUniteTable*>(&UniteSMSType),
                               static_cast<TUniteTable*>(&UniteSMS)})
          u->LibererTable();
        AnnoncerFinalisation("Documents");
      });
  EnregistrerUniteZelRepImpression();
  EnregistrerUniteParametresImpressionBulletin();
  EnregistrerUniteParametresEcransImpression();
}
