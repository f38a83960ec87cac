/*
 * Runs a printing job behind a wait window that the user can interrupt. PatienterImpressionPendant
 * is the entry and calls through a replaceable procedure pointer; the default creates a
 * TPatienterImp and hands it, with the job, to the shared interruption code.
 */
#include "ui/PatieImp.h"

#include "ui/TextesUi.h"

VESTRAL_CLASSE_IMPL(TPatienterImp, TFormePatienceInterruptible)

TProcPatienterImpression ProcedurePatienterImpression = nullptr;
TPatienterImp* PatienterImpCourante = nullptr;

TPatienterImp::TPatienterImp(TComponent* AOwner, const std::string& aMessage)
    : TFormePatienceInterruptible(AOwner, aMessage, "  " + TexteUi("PatieImpInterrompre", "Interrompre"),
                                  TexteUi("patieimpG", "Impression en cours")) {
  SetCaption("Patientez");
}

std::string TPatienterImp::Question() const {
  return TexteUi("PatieImpVraimentInterrompre", "Voulez-vous vraiment interrompre l'impression ?");
}

void PatienterImpressionPendant(const std::string& aMessage, const TProcedurePatience& aProcedure, bool aAvecJauge,
                                bool aBoutonVisible) {
  // The default is filled in at the first call and stays; a procedure set beforehand is kept.
  if (!ProcedurePatienterImpression) ProcedurePatienterImpression = &PatienterImpressionParDefaut;
  ProcedurePatienterImpression(aMessage, aProcedure, aAvecJauge, aBoutonVisible);
}

void PatienterImpressionParDefaut(const std::string& aMessage, const TProcedurePatience& aProcedure, bool aAvecJauge,
                                  bool aBoutonVisible) {
  // PatienterImpCourante is printing's own slot for the current window, passed along for Executer
  // to work with.
  PatienceInterruption_detail::Executer(new TPatienterImp(&Application(), aMessage), PatienterImpCourante, aProcedure,
                                        aAvecJauge, aBoutonVisible);
}
