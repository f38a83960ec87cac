// The units of the school data tables, in their order of start-up. A table with
// pushed orders or anything to start adds its unit here.
#pragma once

void EnregistrerUnitesTables();
