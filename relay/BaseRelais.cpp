/*
 * Connects the upstream link's stream callbacks to the base writer and the user-information
 * procedures, and manages the relay's open base. Opening fills a manager held here, then points
 * the global GestionnaireBases at it. Closing and the open test compare that pointer first, so
 * they ignore a base held by another manager.
 */
#include "relay/BaseRelais.h"

#include "base/FermetureBase.h"
#include "base/FluxBase.h"
#include "link/OrdresServeur.h"
#include "link/ProceduresInfosUtilisateur.h"
#include "link/VclClientServeur.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tables/ParametresBase.h"

namespace BaseRelais_detail {
TGestionnaireBasesListe& Gestionnaire() {
  static TGestionnaireBasesListe g;
  return g;
}
}  // namespace BaseRelais_detail

void InstallerStreamsRelais(TKoClientServeur& aClient) {
  aClient.SurPreparerStream = [](TKoClientServeur* aSender, std::vector<uint8_t>& aStream, const std::string&,
                                 TypeGenreStream aGenre) {
    TMemoryStream f;
    try {
      if (aGenre == StreamBase) {
        // The hook is global and captures aSender, so it is cleared after the write and again in
        // the catch. It receives maximum before position; the link's callback takes them the other
        // way round.
        SurProgressionFluxBase = [aSender](int32_t, int32_t aMaximum, int32_t aPosition) {
          if (aSender->SurProgressionStream) aSender->SurProgressionStream(aSender, StreamBase, aPosition, aMaximum);
        };
        EcrireFluxBase(f);
        SurProgressionFluxBase = nullptr;
      } else if (aGenre == StreamInfosUtilisateur) {
        auto lEcrire = ProceduresInfosUtilisateur.EcrireInfosUtilisateur;
        if (!lEcrire || !lEcrire(&f)) return false;
      } else {
        return false;
      }
    } catch (const Exception&) {
      SurProgressionFluxBase = nullptr;
      return false;
    }
    // Reached only on success: a false return leaves aStream as the caller passed it.
    aStream.assign(f.Memory(), f.Memory() + f.Size());
    return true;
  };
  aClient.SurLireStream = [](TKoClientServeur*, const std::vector<uint8_t>& aStream, TypeGenreStream aGenre) {
    if (aGenre != StreamInfosUtilisateur || !ProceduresInfosUtilisateur.LireInfosUtilisateur) return;
    TMemoryStream f;
    if (!aStream.empty()) f.WriteBuffer(aStream.data(), static_cast<int32_t>(aStream.size()));
    // Writing left the position at the end; the reader must start from the first byte.
    f.SetPosition(0);
    ProceduresInfosUtilisateur.LireInfosUtilisateur(&f);
  };
}

void OuvrirBaseRelais(const std::string& aNom) {
  BaseRelais_detail::Gestionnaire().Ouvrir(BaseCourante, aNom);
  GestionnaireBases = &BaseRelais_detail::Gestionnaire();
  DistributionMessagesActive = 1;
}

void FermerBaseRelais() {
  // The link can drop before any login opened a base; then nothing is closed.
  if (GestionnaireBases != &BaseRelais_detail::Gestionnaire()) return;
  FermerBase();
}

bool BaseRelaisOuverte() {
  return GestionnaireBases == &BaseRelais_detail::Gestionnaire() &&
         ListeDocumentsOuvert(BaseRelais_detail::Gestionnaire().BasesOuvertes(), BaseCourante);
}
