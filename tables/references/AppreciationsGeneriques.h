// Generic appraisals (ready-made report-card comments) and their families,
// shared or one teacher's; filled from appraisal files whose older versions
// used other record layouts.
#pragma once

#include <cstdint>
#include <string>

#include "core/Version.h"
#include "tables/ModeleTable.h"

namespace DispositionFamilleGenerique {
constexpr uint16_t Drapeau = 8, Genre = 9, Professeur = 12, Nom = 16, Taille = 68;
}
namespace DispositionAppreciationGenerique {
constexpr uint16_t Genre = 8, Famille = 12, Texte = 16, Professeur = 272, Taille = 276;
}

class TUniteFamilleGenerique : public TUniteTable {
public:
  TUniteFamilleGenerique();
  // kind, name, teacher ident: 56 bytes.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};
class TUniteAppreciationGenerique : public TUniteTable {
public:
  TUniteAppreciationGenerique();
  // 4 bytes not filled, family ident, text, teacher ident: 268 bytes.
  std::vector<uint8_t> RequeteCreation(const uint8_t* aEnregistrement) override;
};

extern TUniteFamilleGenerique UniteFamilleGenerique;
extern TUniteAppreciationGenerique UniteAppreciationGenerique;
VESTRAL_ROUTINES_TABLE(FamilleGenerique, UniteFamilleGenerique)
VESTRAL_ROUTINES_TABLE(AppreciationGenerique, UniteAppreciationGenerique)

bool TrouverFamilleGenerique(uint32_t aIdent);
bool TrouverAppreciationGenerique(uint32_t aIdent);
// Links are record numbers (0 = shared). The name is cut to 50 characters.
bool CreerFamilleGenerique(uint8_t aGenre, const std::string& aNom, uint32_t aProfesseur);
bool CreerAppreciationGenerique(uint32_t aFamille, const std::string& aTexte, uint32_t aProfesseur);

// Image into the table's buffer: link idents translated first while a file
// is integrated (no correspondence: 0), then found by ident (absent: 0).
bool DepuisEnregistrementFichierFamilleGenerique(const uint8_t* aImage);
bool DepuisEnregistrementFichierAppreciationGenerique(const uint8_t* aImage);

// Version of the appraisal file being read (set by the file's reader).
extern TypeVersion VersionFichierAppreciations;
bool FichierAppreciationsPlusAncienQue(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// Record size of each section in the file's version (64 / 272 from 6.0.0.0).
uint32_t TailleEnregistrementFamilleFichier();
uint32_t TailleEnregistrementAppreciationFichier();

// aNombre records in the file's layout; a short read ends the section.
void LireTableFamilleGenerique(TStream& aFlux, uint32_t aNombre, uint32_t aProfesseur, bool aFusion);
void LireTableAppreciationGenerique(TStream& aFlux, uint32_t aNombre, uint32_t aProfesseur, bool aForcerProfesseur);
