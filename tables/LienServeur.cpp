/*
 * Decides whether a change order goes to the server and sends it, through a process-wide pair of
 * function pointers that can be replaced at run time. A null entry falls back to its default,
 * which works on the client link. A depth counter, raised and lowered by TRouteLocale, overrides
 * the answer about the mode but leaves requests alone.
 */
#include "tables/LienServeur.h"

#include "link/VclClient.h"

namespace LienServeur_detail {
bool HorsModeExclusifParDefaut()
{
  TKoClient* lClient = ClientLien();
  return lClient && lClient->EstHorsModeExclusif();
}

uint8_t RequeteParDefaut(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                         void* aReponse, uint32_t aCapacite)
{
  return RequeteAuServeur(aCode, aValeur, aTaille, aDonnees, aAttente, aReponse, aCapacite);
}

int ProfondeurRouteLocale = 0;

TypeLienServeur& Lien()
{
  // Built at the first call, so a unit that asks during its own start-up finds the defaults in
  // place.
  static TypeLienServeur lLien{&HorsModeExclusifParDefaut, &RequeteParDefaut};
  return lLien;
}
}  // namespace LienServeur_detail

TypeLienServeur& LienServeur() { return LienServeur_detail::Lien(); }

void ReinitialiserLienServeur()
{
  LienServeur_detail::Lien() = {&LienServeur_detail::HorsModeExclusifParDefaut, &LienServeur_detail::RequeteParDefaut};
}

bool LienEstHorsModeExclusif()
{
  // Tested before the hook, so a replaced hook cannot undo it. With two guards nested, the end of
  // the inner one leaves 1 and the local road still holds.
  if (LienServeur_detail::ProfondeurRouteLocale > 0) return false;
  auto lHook = LienServeur().EstHorsModeExclusif;
  return lHook ? lHook() : LienServeur_detail::HorsModeExclusifParDefaut();
}

uint8_t LienRequete(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                    void* aReponse, uint32_t aCapacite)
{
  auto lHook = LienServeur().Requete;
  return lHook ? lHook(aCode, aValeur, aTaille, aDonnees, aAttente, aReponse, aCapacite)
               : LienServeur_detail::RequeteParDefaut(aCode, aValeur, aTaille, aDonnees, aAttente, aReponse, aCapacite);
}

TRouteLocale::TRouteLocale() { ++LienServeur_detail::ProfondeurRouteLocale; }
TRouteLocale::~TRouteLocale() { --LienServeur_detail::ProfondeurRouteLocale; }
