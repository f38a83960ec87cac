/*
 * Resets the shared volume texts by assigning a fresh structure, at start-up before the first text
 * is translated and again at shutdown.
 */
#include "ui/DisqueVolumeInformations.h"

#include "store/Traduction.h"

TDisqueVolumeInformations DisqueVolumeInformations;

void InitialiserDisqueVolumeInformations() {
  DisqueVolumeInformations = TDisqueVolumeInformations();
  DisqueVolumeInformations.Textes[0] = TraduireCleAnsi("DisqueVolumeInformationsInconnu");
}

void FinaliserDisqueVolumeInformations() { DisqueVolumeInformations = TDisqueVolumeInformations(); }
