// Ident correspondences built while a received file is integrated (idents
// read -> idents of this base, per table number), and the extended ident of
// the login answer that the readers of older files give their records.
#pragma once

#include <cstdint>

// True while a received base or appraisal file is being integrated.
extern bool IntegrationEnCours;
// Extended ident of the login answer (stored by the program that logs in).
extern int32_t IdentEtenduConnexion;

// Replaces aIdent by this base's ident when the pair is known; false otherwise.
bool TraduireIdentifiant(int32_t aTable, uint32_t& aIdent);
// Records a pair (unique on the pair; a later pair for the same ident read wins).
void AjouterCorrespondance(int32_t aTable, uint32_t aIdentLu, uint32_t aIdentBase);
void ViderCorrespondances();
