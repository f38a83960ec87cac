// Ident correspondences built while a received file is integrated (idents
// read -> idents of this base, per table number), and the extended ident of
// the login answer that the readers of older files give their records.
#pragma once

#include <cstdint>

// True while a received base or appraisal file is being integrated.
extern bool IntegrationEnCours;
// Extended ident of the login answer (stored by the program that logs in).
extern int32_t IdentEtenduConnexion;

// The table exists from CreerTableCorrespondances to LibererTableCorrespondances.
void CreerTableCorrespondances();
void LibererTableCorrespondances();
bool TableCorrespondancesExiste();
// Replaces aIdent by this base's ident when the pair is known; false otherwise
// (and always false without the table).
bool TraduireIdentifiant(int32_t aTable, uint32_t& aIdent);
// Records a pair; false for a pair (table, ident read) already present, whose
// first entry stays, and without the table.
bool AjouterCorrespondance(int32_t aTable, uint32_t aIdentLu, uint32_t aIdentBase);
void ViderCorrespondances();
