// Test records of tables several test files fill alike: courses and holidays.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/DateTime.h"
#include "tables/enseignement/Cours.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/JoursFeries.h"

// A one-place course at year place aPlace running in the weeks aSemaines; its record number.
inline uint32_t InsererCoursEssai(uint32_t aIdent, uint32_t aProf, uint32_t aMatiere, uint32_t aClasse,
                                  uint32_t aGroupe, uint32_t aPlace, std::initializer_list<uint32_t> aSemaines) {
  namespace C = DispositionCours;
  std::vector<uint8_t> e(C::Taille, 0);
  EcrireU32(e, C::Professeur, aProf);
  EcrireU32(e, C::Matiere, aMatiere);
  EcrireU32(e, C::Classe, aClasse);
  EcrireU32(e, C::Groupe, aGroupe);
  EcrireU32(e, C::Place, aPlace);
  EcrireU32(e, C::Duree, 1);
  for (uint32_t w : aSemaines) e[C::Semaines + w / 8] |= static_cast<uint8_t>(1u << (w % 8));
  return InsererEnregistrement(UniteCours, aIdent, e);
}

// aDate recorded in the holidays table, which the calendar's holiday test reads.
inline void InsererJourFerieEssai(TDateTime aDate) {
  namespace J = DispositionJourFerie;
  if (!UniteJourFerie.Existe()) UniteJourFerie.CreerTable();
  std::vector<uint8_t> e(J::Taille, 0);
  EcrireDouble(e, J::PremiereDate, aDate);
  EcrireDouble(e, J::DerniereDate, aDate);
  InsererEnregistrement(UniteJourFerie, static_cast<uint32_t>(UniteJourFerie.Nombre() + 1), e);
}
