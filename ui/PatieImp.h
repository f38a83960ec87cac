// Interruptible wait window of printing, with its own replaceable procedure.
#pragma once

#include "ui/PatienceInterruption.h"

// Supplies only the printing texts; the waiting and interrupting come from the base class.
class TPatienterImp : public TFormePatienceInterruptible {
  VESTRAL_CLASSE(TPatienterImp)
 public:
  TPatienterImp(TComponent* AOwner, const std::string& aMessage);
 protected:
  // The text that asks the user to confirm the interruption.
  std::string Question() const override;
};

using TProcPatienterImpression = void (*)(const std::string& aMessage, const TProcedurePatience& aProcedure,
                                          bool aAvecJauge, bool aBoutonVisible);
// Null until the first wait or until the program sets its own procedure.
extern TProcPatienterImpression ProcedurePatienterImpression;
extern TPatienterImp* PatienterImpCourante;
// Callers use this one, since calling the default directly would bypass a replacement.
void PatienterImpressionPendant(const std::string& aMessage, const TProcedurePatience& aProcedure, bool aAvecJauge,
                                bool aBoutonVisible);
void PatienterImpressionParDefaut(const std::string& aMessage, const TProcedurePatience& aProcedure, bool aAvecJauge,
                                  bool aBoutonVisible);
