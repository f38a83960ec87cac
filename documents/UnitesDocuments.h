// The documents' units, joined to the program's ordered unit list once.
#pragma once

void EnregistrerUnitesDocuments();
