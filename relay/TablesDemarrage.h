// Three record tables built at start-up and kept for the whole run: the proxy
// names of "listedeproxy.txt", short address texts and a time-stamped list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/ShortString.h"

#pragma pack(push, 1)
struct EnregistrementProxy {
  ShortString<20> Nom;
};
struct EnregistrementAdresseCourte {
  ShortString<15> Adresse;
};
struct EnregistrementSuiviHorodate {
  ShortString<250> Texte;
  uint8_t Reserve[13];
  TDateTime Moment;
  uint8_t Genre;
  uint8_t Fin[31];
};
#pragma pack(pop)
static_assert(sizeof(EnregistrementProxy) == 21);
static_assert(sizeof(EnregistrementAdresseCourte) == 16);
static_assert(offsetof(EnregistrementSuiviHorodate, Moment) == 264);
static_assert(offsetof(EnregistrementSuiviHorodate, Genre) == 272);
static_assert(sizeof(EnregistrementSuiviHorodate) == 304);

extern EnregistrementProxy* ListeDeProxys;
extern EnregistrementAdresseCourte* ListeAdressesCourtes;
extern EnregistrementSuiviHorodate* TableSuiviHorodate;
extern TDateTime DebutSuiviHorodate;

// Creates the three tables (freeing older ones) and reads "listedeproxy.txt"
// from aDossier (empty: RepertoireDonneesRelais()). Throws std::runtime_error
// when the file exists but cannot be read.
void InitialiserTablesDemarrage(const std::string& aDossier = {});
void LibererTablesDemarrage();
