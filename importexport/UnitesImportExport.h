// The import/export units (field model, catalogue), joined to the program's
// ordered unit list once.
#pragma once

void EnregistrerUnitesImportExport();
