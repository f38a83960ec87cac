/*
 * Defines the single shared instance, whose three pointers start out null.
 */
#include "link/ProceduresInfosUtilisateur.h"

TypeProceduresInfosUtilisateur ProceduresInfosUtilisateur;
