// The units of the school base, in their order of start-up (after the tables'
// units). A module with pushed orders or anything to start adds its unit here.
#pragma once

void EnregistrerUnitesBase();
