// Runs the toolkit's unit starts and ends, as a program would: with "-debug"
// the help environment report is written. The tests start it.
#include "platform/Unites.h"
#include "ui/UnitesUi.h"

int main() {
  EnregistrerUnitesUi();
  InitialiserUnites();
  FinaliserUnites();
  return 0;
}
