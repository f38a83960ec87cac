#include "tables/BaseModifiee.h"

#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"

TGestionnaireBases* GestionnaireBases = nullptr;

void MarquerBaseModifiee(TGestionnaireBases* aGestionnaire)
{
  if (ModeAcces == 2) return;
  // A connected client's change went to the server: the server's base is the one modified.
  if (LienEstHorsModeExclusif()) return;
  if (!aGestionnaire) return;
  aGestionnaire->ListeDocumentsAffecterModifie(BaseCourante, true);
  aGestionnaire->DocumentAffecterModifie(true);
}
