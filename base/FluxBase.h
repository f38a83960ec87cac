// The base's upload stream (stream kind 0): one size-prefixed header block
// (the base file's header pieces, plus the automatic import and the backup
// and archive records, without record counts), then one size-prefixed block
// per table in the order of the registry of table descriptors: a sentinel
// image of 0xFF bytes, then every record's image in ident order. Writing it
// leaves in each record's tag word the byte offset of its image in its block.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"
#include "platform/Streams.h"

class TUniteTable;

constexpr int32_t NombreDescripteursTables = 139;

// One position of the registry: the table's name and number (-1 for a table
// the base file does not keep); the unit is looked up among the registered ones.
struct TypeDescripteurTable {
  const char* Nom = "";
  int32_t NumeroTable = -1;
  TUniteTable* Unite() const;    // null when the table's unit is not registered
  uint32_t TailleImage() const;  // bytes of one record image in the stream
};
const std::array<TypeDescripteurTable, NombreDescripteursTables>& DescripteursTables();
// Position of a table in the registry (-1 when absent).
int32_t PositionDescripteur(const std::string& aNom);

// Backup and archive records: nothing in this system fills them.
struct TypeParametresSauvegarde {
  uint8_t Actif = 0;
  int32_t Valeur = 0;
  std::string Texte;
  double Moment = 0;
};
struct TypeParametresArchivage {
  uint8_t Actif = 0;
  double Debut = 0;
  int32_t Valeur = 0;
  std::string Texte;
  double Fin = 0;
  uint8_t Options[3] = {};
};
extern TypeParametresSauvegarde ParametresSauvegarde;
extern TypeParametresArchivage ParametresArchivage;
void InitialiserParametresSauvegarde();
void EcrireParametresSauvegarde(TStream& aFlux);

// Option flag of the user information (its general record's slot 116), which
// the stream's version block carries as word 9. 1 for a new base.
extern uint8_t OptionDrapeauInfosUtilisateur;

// The header block's content (teacher-file mode off meanwhile).
void EcrireEnteteFluxBase(TStream& aFlux);
// Progress of the stream being written: (kind 0, maximum 138, position k).
extern std::function<void(int32_t aGenre, int32_t aMaximum, int32_t aPosition)> SurProgressionFluxBase;
void EcrireFluxBase(TStream& aFlux);
