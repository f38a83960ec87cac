// Orders the main server pushes, over every family the program's unit list
// registers: each one goes as a request frame through the receive loop of the
// relay's upstream half as its controller wires it (relay mode), the registry's
// size check and the request header to the request handler the controller
// installs (the order dispatcher), then to its family.
//
// Input: records, each
//   family (1 byte: code = 0x80000000 | family << 16 | operation), operation (LE16),
//   value (LE32), flags (bit 0: the header announces the size that follows as LE32,
//   else the true size; bits 1-2: the address, 0 the relay's own ident, 1 ident 0,
//   2 an ident nobody carries), parameter length (LE16), parameter.
// After each input the base's parameters must still be usable by the grid (a
// dimension the place arithmetic divides by is never 0, one label per place).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SemisFuzz.h"
#include "base/GrilleHoraire.h"
#include "link/CodeTraitement.h"
#include "link/OrdresServeur.h"
#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"
#include "link/VclClient.h"
#include "platform/Forms.h"
#include "relay/ControleurRelais.h"
#include "relay/ProgrammeRelais.h"
#include "tables/ParametresBase.h"

namespace relay_ordres_fuzz_detail {

using namespace SemisFuzz;

constexpr int32_t IdentClient = 5;
constexpr int32_t IdentInconnu = 77;

struct TBanc {
  TControleurRelais* Controleur = nullptr;
  TCodecPaquets Codec;
  TBufferDynamique File;
  TypeParametresBase ParametresDepart;

  void Executer(const uint8_t* aDonnees, size_t aTaille) {
    Parametres() = ParametresDepart;
    DistributionMessagesActive = 1;
    Controleur->ClientRelais.ReponsesPerimees.Vider();
    File.Vider();
    TCommunicationTcpClient* t = Controleur->ClientRelais.GetCommunicationTcp();
    TLecteur l(aDonnees, aTaille);
    while (!l.Fini()) {
      const uint32_t lFamille = l.Octet();
      const uint32_t lCode = 0x80000000u | lFamille << 16 | l.LE16();
      const uint32_t lValeur = l.LE32();
      const uint8_t lDrapeaux = l.Octet();
      const uint32_t lAnnoncee = (lDrapeaux & 1) ? l.LE32() : 0;
      const TOctets lParametre = l.Bloc(l.LE16());
      const int32_t lIdents[4] = {IdentClient, 0, IdentInconnu, IdentClient};
      const AdresseMessage lAdresse{lIdents[(lDrapeaux >> 1) & 3], 2};
      std::vector<uint8_t> lCorps = ConstruireRequeteServeur(lCode, lAdresse, lValeur, lParametre.data(),
                                                             static_cast<uint32_t>(lParametre.size()));
      if (lDrapeaux & 1) EcrireUInt32LE(lCorps.data() + 15, lAnnoncee);
      std::vector<uint8_t> lPaquet;
      if (!Codec.ConstruireMessage(CM_ENVOYER_REQUETE, lAdresse, lCorps.data(),
                                   static_cast<uint32_t>(lCorps.size()), 0, lPaquet))
        continue;
      File.Ajouter(lPaquet.data(), static_cast<uint32_t>(lPaquet.size()));
      t->TraiterReception(File, {}, t->chiffrementReception);
    }
    const TypeParametresBase& p = Parametres();
    if (p.PlacesParJour < 1 || p.PlacesParJour > PlacesParJourMaximum || p.PlacesParHeure < 1) std::abort();
    if (p.LibellesHeuresDebut.size() != static_cast<size_t>(p.PlacesParJour + 1)) std::abort();
    (void)LibelleHeure(p.PlacesParJour);
  }
};

TBanc* Banc() {
  static TBanc* b = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static const std::string lDossier = std::filesystem::temp_directory_path() / "vestral-fuzz-relay-ordres";
    std::filesystem::create_directories(lDossier);
    ::setenv("VESTRAL_DATA_DIR", lDossier.c_str(), 1);
    ::setenv("VESTRAL_CONFIG_DIR", lDossier.c_str(), 1);
    AssurerApplicationGraphique();
    DemarrerUnitesRelais();
    InitialiserProgrammeRelais({});
    auto* lBanc = new TBanc();
    lBanc->Controleur = new TControleurRelais();
    // The upstream half logged in as IdentClient, its server half closed (nothing to relay to).
    TKoClientRelais& lClient = lBanc->Controleur->ClientRelais;
    lClient.GetCommunicationTcp()->actif = true;
    lClient.GetCommunicationTcp()->identConnexion = IdentClient;
    // No main server answers here: an order that asks it gives up at once.
    lClient.DelaiRequete = 1;
    lBanc->ParametresDepart = Parametres();
    return lBanc;
  }();
  return b;
}

// Seeds: the first named orders (four at most) of each registered family that
// its handler takes, with the least parameter of zeros it takes among a few sizes.
void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  Banc();
  const std::vector<uint8_t> lZeros(4096, 0);
  std::map<uint32_t, int> lParFamille;
  for (const EntreeNomTraitement& e : TableNomsTraitements) {
    const uint32_t lFamille = (e.code >> 16) & 0xFFF;
    if (lFamille > 0xFF || !FamilleOrdresServeurEnregistree(lFamille) || lParFamille[lFamille] >= 4) continue;
    for (uint32_t lTaille : {0u, 64u, 1024u, 4096u}) {
      Parametres() = Banc()->ParametresDepart;
      if (!ExecuterOrdreServeur(e.code, 0, lTaille, lTaille ? lZeros.data() : nullptr)) continue;
      TOctets r{static_cast<uint8_t>(lFamille)};
      AjouterLE16(r, e.code & 0xFFFF);
      AjouterLE32(r, 0);
      r.push_back(0);
      AjouterLE16(r, lTaille);
      r.resize(r.size() + lTaille, 0);
      aEcrire(e.nom, r);
      ++lParFamille[lFamille];
      break;
    }
  }
  Parametres() = Banc()->ParametresDepart;
}

}  // namespace relay_ordres_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(relay_ordres_fuzz_detail::Semer);
  relay_ordres_fuzz_detail::Banc();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  relay_ordres_fuzz_detail::Banc()->Executer(aDonnees, aTaille);
  return 0;
}
