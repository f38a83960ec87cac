#include "documents/UnitesDocuments.h"

#include "documents/print/ParametresEcransImpression.h"
#include "documents/print/ParametresImpressionBulletin.h"
#include "documents/print/ZelRepImpression.h"

void EnregistrerUnitesDocuments() {
  EnregistrerUniteZelRepImpression();
  EnregistrerUniteParametresImpressionBulletin();
  EnregistrerUniteParametresEcransImpression();
}
