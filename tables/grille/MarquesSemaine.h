// Small helpers of the school-life screens: the weeks whose absences a user
// or the connected teacher may see, the marks and colours of the places of a
// pupil's week view, the mail-merge field marker, and the option record of the
// school data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "core/Domaine.h"

// The set of all weeks: 1 to 52 (bytes FE FF FF FF FF FF 1F).
TypeDomaine ToutesLesSemaines();
void SemainesVisiblesAbsences(TypeDomaine& aMasque);
void SemainesVisiblesAbsencesProfesseur(TypeDomaine& aMasque);

// What the connected teacher's authorisation profile says of absences: all
// weeks, or the weeks before and after today's. Default: today's week only.
struct TypeVisibiliteAbsencesProfesseur {
  bool ToutesAbsences = false;
  int32_t SemainesAvant = 0;
  int32_t SemainesApres = 0;
};
extern std::function<TypeVisibiliteAbsencesProfesseur(uint32_t aProfesseur)> ProcedureVisibiliteAbsencesProfesseur;

// Process-wide descriptor of the pupil week view: three sets of slots of the
// day, each slot stored as slot + 1.
struct TypeDescripteurVueSemaine {
  std::array<std::set<int32_t>, 3> Ensembles;
};
extern TypeDescripteurVueSemaine DescripteurVueSemaine;
bool PlaceDansPremierEnsemble(uint32_t aPlace);
bool PlaceDansDeuxiemeEnsemble(uint32_t aPlace);
// 0x00BBGGRR colour of a place of the week view.
uint32_t CouleurPlaceSemaine(uint32_t aPlace);

// "«" + the field's name (at most 25 characters) + "»". The name comes from
// the mail-merge field table, which the documents unit supplies.
extern std::function<std::string(int32_t aRubrique)> ProcedureNomRubriqueFusion;
std::string MarqueurRubriqueFusion(int32_t aRubrique);

// Option record of the school data, carried with the user information; (1, 0, 0, 0) at start.
extern std::array<uint8_t, 4> OptionsDonneesScolaires;
void InitialiserOptionsDonneesScolaires();
