// Folder of the relay's own files ("Relais.cfg", "Client.cfg", "relais.txt",
// "journaux/..."): VESTRAL_DATA_DIR when set, else the program's folder.
// Windows-1252 path with a final separator; read at each call so tests can move it.
#pragma once

#include <string>

std::string RepertoireDonneesRelais();
// Path for the C library and Qt (UTF-8) of a Windows-1252 path.
std::string CheminSysteme(const std::string& aChemin);
