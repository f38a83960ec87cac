// The three replaceable procedures of the user information that the link
// calls for stream kind 1: its reader, its writer and the defaults of a new
// base. The school-base module fills them at start-up; until then the writer
// and the reader do nothing and answer false.
#pragma once

#include "platform/Streams.h"

struct TypeProceduresInfosUtilisateur {
  bool (*LireInfosUtilisateur)(TStream* aFlux) = nullptr;
  bool (*EcrireInfosUtilisateur)(TStream* aFlux) = nullptr;
  void (*InitialiserNouvelleBase)() = nullptr;
};
extern TypeProceduresInfosUtilisateur ProceduresInfosUtilisateur;
