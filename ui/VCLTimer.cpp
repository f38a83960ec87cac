/*
 * Expands the implementation macro that ties TKalTimer to its base TTimer.
 */
#include "ui/VCLTimer.h"

VESTRAL_CLASSE_IMPL(TKalTimer, TTimer)
