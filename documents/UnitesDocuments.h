// The documents' units (letter types, lateness reasons, SMS types, SMS and the
// letters' pushed orders), joined to the program's ordered unit list once.
#pragma once

void EnregistrerUnitesDocuments();
