// The main server's base as the relay holds it: the streams the server asks
// of the relay (kind 0 the base's upload stream, kind 1 the user information),
// the user information it sends back, and the base's open-bases entry, opened
// once the relay is logged in and closed when the link to the server is lost.
#pragma once

#include <string>

class TKoClientServeur;

void InstallerStreamsRelais(TKoClientServeur& aClient);
// The relay holds the server's base in slot BaseCourante under aNom.
void OuvrirBaseRelais(const std::string& aNom);
// The link is lost: the base is closed (nothing of it stays in memory).
void FermerBaseRelais();
// True while the relay holds an open base.
bool BaseRelaisOuverte();
