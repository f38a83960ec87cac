/*
 * Supplies the out-of-class half of the class macro for TGraphicPanel.
 */
#include "ui/graphpan.h"

VESTRAL_CLASSE_IMPL(TGraphicPanel, TPanel)
