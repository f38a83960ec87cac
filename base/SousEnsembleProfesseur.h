// The records a teacher file carries: ConstruireSousEnsembleProfesseur fills
// the per-table sets of EnsemblesParTable (idents; index-2 positions for
// services, record numbers for marks) starting from the current teacher and
// following services, classes, groups, subjects, assessments, marks and the
// generic appreciations. Ident 1 of the teachers, classes, groups, subjects
// and levels is carried only where such a record exists. The climb up a
// service's parents stops at a missing parent or a loop.
#pragma once

#include <cstdint>

#include "base/RegistreTables.h"

void ConstruireSousEnsembleProfesseur(TypeEnsemblesParTable& aEnsembles);
