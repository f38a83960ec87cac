// The hooks the window mode fills: the wait window and disabled windows
// during a request that asks for it, the message after the main server
// changes the start labels of the hour grid, a later start bringing this one
// to the front, and the date dialog dropping the deferred handling.
#pragma once

class TEcranPrincipalRelais;

void InstallerCrochetsFenetre(TEcranPrincipalRelais* aPrincipal);
void RetirerCrochetsFenetre(TEcranPrincipalRelais* aPrincipal);
// Whether the request wait window is shown (tests).
bool AttenteRequeteAffichee();
