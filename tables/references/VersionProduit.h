// The product's version record, the identifier kinds offered by the HTTP
// publishing settings, and the field splitter of combined setting texts.
#pragma once

#include <array>
#include <string>

#include "core/Version.h"

// "VESTRAL Monoposte" at the program's version.
void RemplirVersionProduit(TypeVersion& aVersion);

// Head: the source up to the first occurrence of the separator; the source
// keeps what follows it. No occurrence (or an empty separator): the whole
// source goes to the head and the source is emptied.
void ExtraireJusquAuSeparateur(std::string& aSource, const std::string& aSeparateur, std::string& aTete);

// Two labels each; the first is the setting's default (Windows-1252 texts).
// Filled by the unit's start-up, emptied at shut-down.
using TypeGenresIdentifiant = std::array<std::string, 2>;
extern TypeGenresIdentifiant GenresIdentifiantResponsable;
extern TypeGenresIdentifiant GenresIdentifiantProfesseur;
extern TypeGenresIdentifiant GenresIdentifiantEleve;
void InitialiserGenresIdentifiant();
void FinaliserGenresIdentifiant();
