// Test helper: an assessment put straight into its table, counted for its
// service the way the grade book counts it, through an assessment-service
// relation (its own service field alone makes it count for nothing).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DateTime.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/testsupport/RemplirTable.h"

// Record number of the new assessment; aService 0 gives an assessment of no
// service, without relation. aPeriode: the relation's main period.
inline uint32_t InsererDevoirLie(uint32_t aIdent, uint32_t aService, TDateTime aDate, uint32_t aPeriode = 0) {
  std::vector<uint8_t> d(DispositionDevoir::Taille, 0);
  EcrireU32(d, DispositionDevoir::Service, aService);
  EcrireDouble(d, DispositionDevoir::Date, aDate);
  const uint32_t n = InsererEnregistrement(UniteDevoir, aIdent, d);
  if (n != 0 && aService != 0) {
    namespace RD = DispositionRelationDevoirService;
    if (!UniteRelationDevoirService.Existe()) UniteRelationDevoirService.CreerTable();
    std::vector<uint8_t> r(RD::Taille, 0);
    EcrireU32(r, RD::Devoir, n);
    EcrireU32(r, RD::Service, aService);
    EcrireU32(r, RD::PeriodePrincipale, aPeriode);
    InsererEnregistrement(UniteRelationDevoirService, aIdent, r);
  }
  return n;
}
