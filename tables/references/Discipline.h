// Vocabulary of school discipline: natures of sanctions and punishments,
// agents, places and topics of disciplinary files, sanction durations.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

// Natures of sanctions and of punishments share one layout.
namespace DispositionNature {
constexpr uint16_t Nom = 8, Genre = 59, LettreType = 60, SMSType = 64, Taille = 68;
}
namespace DispositionAgent {
constexpr uint16_t Code = 8, Nom = 12, Genre = 38, Selectionnable = 39, Taille = 40;
}
namespace DispositionLieuDossier {
constexpr uint16_t Nom = 8, Taille = 52;
}
namespace DispositionObjetDossier {
constexpr uint16_t Genre = 8, Libelle = 9, DossierImpose = 50, Couleur = 52, Taille = 56;
}
namespace DispositionDureeSanction {
constexpr uint16_t Nombre = 8, Unite = 12, Valeur = 16, Taille = 20;
}

extern TUniteTable UniteNatureSanction;
extern TUniteTable UniteNaturePunition;
extern TUniteTable UniteAgent;
extern TUniteTable UniteLieuDossier;
extern TUniteTable UniteObjetDossier;
extern TUniteTable UniteDureeSanction;
VESTRAL_ROUTINES_TABLE(NatureSanction, UniteNatureSanction)
VESTRAL_ROUTINES_TABLE(NaturePunition, UniteNaturePunition)
VESTRAL_ROUTINES_TABLE(Agent, UniteAgent)
VESTRAL_ROUTINES_TABLE(LieuDossier, UniteLieuDossier)
VESTRAL_ROUTINES_TABLE(ObjetDossier, UniteObjetDossier)
VESTRAL_ROUTINES_TABLE(DureeSanction, UniteDureeSanction)

// Record numbers; positions kept where the name does not say "Chercher".
uint8_t GenreNatureSanction(uint32_t aNature);
bool ChercherNaturePunitionDeGenre(uint8_t aGenre);
uint32_t PremiereNaturePunitionDeGenre(uint8_t aGenre);
// On the first 3 characters of aCode; the table stays on the agent found.
bool ChercherAgentParCode(const std::string& aCode);
// Translated kind of agent 1..6; empty otherwise.
std::string LibelleGenreAgent(uint8_t aGenre);
uint32_t NombreObjetsDeGenre(uint8_t aGenre);
bool ObjetImposeDossier(uint32_t aObjet);
// "<number> <unit text>"; an unknown unit leaves aTexte as it is.
void LibelleDureeSanction(std::string& aTexte);
