// Registers the toolkit's unit starts and ends (platform/Unites.h), in order.
#pragma once

void EnregistrerUnitesUi();
