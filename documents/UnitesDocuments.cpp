#include "documents/UnitesDocuments.h"

#include "documents/courriers/LettresTypes.h"
#include "documents/sms/SMS.h"
#include "documents/sms/SMSType.h"
#include "platform/Unites.h"

void EnregistrerUnitesDocuments()
{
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
      },
      [] {
        for (TUniteTable* u : {&UniteLettreType, &UniteMotifRetard, static_cast<TUniteTable*>(&UniteSMSType),
                               static_cast<TUniteTable*>(&UniteSMS)})
          u->LibererTable();
        AnnoncerFinalisation("Documents");
      });
}
