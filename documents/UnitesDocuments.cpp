/*
 * Registers the documents' units and, when the main one starts, makes its tables known and fills
 * the hooks through which the discipline tables, the general parameters, the mail merge and the
 * grid reach the documents. Starting and stopping are two callbacks handed over at registration.
 * The lookups installed for the lateness table move the cursors of shared tables, so they save the
 * position first and restore it before returning.
 */
#include "documents/UnitesDocuments.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/ParametresGeneraux.h"
#include "documents/InfosUtilisateur.h"
#include "documents/LiensGrille.h"
#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/EnvoiCourriers.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/courriers/SelectionsCourrier.h"
#include "documents/print/ParametresEcransImpression.h"
#include "documents/print/ParametresImpressionBulletin.h"
#include "documents/print/ZelRepImpression.h"
#include "documents/sms/SMS.h"
#include "documents/sms/SMSType.h"
#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/discipline/UnitesDiscipline.h"

namespace UnitesDocuments_detail {

// Record number of ident aIdent in aUnite (0 when absent), its cursor kept.
uint32_t NumeroDe(TUniteTable& aUnite, uint32_t aIdent) {
  // This return comes before the position is pushed, so there is nothing to pop. An unloaded
  // table, a zero ident and an unknown ident all give 0.
  if (!aUnite.Existe() || aIdent == 0) return 0;
  aUnite.EmpilerPosition();
  // The number is read while the cursor stands on the found record; after the position is restored
  // it would be that of the caller's record.
  const uint32_t n = aUnite.Trouver(aIdent) ? XiNumeroCourant(aUnite.Handle()) : 0;
  aUnite.DepilerPosition();
  return n;
}

// The lateness table reaches its reasons and the letter and SMS types here.
void RelierDisciplineEtDocuments() {
  // The two output idents are written only when the reason is found; on false they keep the
  // caller's values.
  ProceduresDiscipline.LiensMotifRetard = [](uint32_t aMotif, uint32_t& aLettreType, uint32_t& aSMSType) {
    UniteMotifRetard.EmpilerPosition();
    const bool lExiste = UniteMotifRetard.AllerA(aMotif);
    if (lExiste) {
      aLettreType = UniteMotifRetard.Valeur32(DispositionMotifRetard::LettreType);
      aSMSType = UniteMotifRetard.Valeur32(DispositionMotifRetard::SMSType);
    }
    UniteMotifRetard.DepilerPosition();
    return lExiste;
  };
  ProceduresDiscipline.TrouverLettreType = [](uint32_t aIdent) { return NumeroDe(UniteLettreType, aIdent); };
  ProceduresDiscipline.TrouverSMSType = [](uint32_t aIdent) { return NumeroDe(UniteSMSType, aIdent); };
  // The SMS follow-ups of a pupil go to the recipients the SMS screens list.
  ProceduresDiscipline.DestinatairesSMSEleve = [] {
    std::array<std::string, MaxDestinatairesSMS> lNoms;
    int32_t lNombre = 0;
    NomsDestinatairesSMSEleve(lNoms, lNombre);
    // The count is clamped before it becomes an iterator offset: -1 gives an empty list, and a
    // count above MaxDestinatairesSMS gives the whole array instead of running past its end.
    return std::vector<std::string>(lNoms.begin(),
                                    lNoms.begin() + std::clamp<int32_t>(lNombre, 0, MaxDestinatairesSMS));
  };
}

}  // namespace UnitesDocuments_detail

void EnregistrerUnitesDocuments() {
  EnregistrerUnite(
      "Documents",
      [] {
        AnnoncerInitialisation("Documents");
        // A braced list in a range-for needs one element type, hence the casts of the two SMS
        // tables to their base.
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
        UnitesDocuments_detail::RelierDisciplineEtDocuments();
        RelierSourcesPublipostage();
        InitialiserChoixPublipostage();
        RelierGrilleEtDocuments();
        EnregistrerSelectionsCourrier();
      },
      [] {
        for (TUniteTable* u : {&UniteLettreType, &UniteMotifRetard, static_cast<TUniteTable*>(&UniteSMSType),
                               static_cast<TUniteTable*>(&UniteSMS)})
          u->LibererTable();
        RetirerSelectionsCourrier();
        AnnoncerFinalisation("Documents");
      });
  EnregistrerUniteZelRepImpression();
  EnregistrerUniteParametresImpressionBulletin();
  EnregistrerUniteParametresEcransImpression();
  EnregistrerUniteInfosUtilisateur();
  // The general parameters' reset gives the access records and the user information their defaults.
  ProceduresParametresGeneraux.ValeursDefautNouvelleBase = [] {
    InitialiserAccesBase();
    InitialiserNouvelleBase();
  };
}
