// Test double of the server road: records the orders sent, answers with a
// chosen byte and answer bytes (0 for the codes it refuses), and counts the
// base-modified marks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"

struct TypeRequeteCapturee {
  uint32_t Code;
  uint32_t Valeur;
  std::vector<uint8_t> Donnees;
  bool Attente;
};

// One capture may live at a time: the constructor puts itself in the global link and manager, and
// the destructor clears both for whichever object was last installed.
class TCaptureLien : public TGestionnaireBases {
 public:
  explicit TCaptureLien(bool aConnecte) {
    Instance() = this;
    Connecte = aConnecte;
    // The link takes plain functions without an object, so the static members below reach the
    // capture through Instance().
    LienServeur() = {&EstHorsModeExclusif, &Requete};
    GestionnaireBases = this;
    ModeAcces = 1;
  }
  ~TCaptureLien() override {
    ReinitialiserLienServeur();
    GestionnaireBases = nullptr;
    Instance() = nullptr;
  }

  bool ListeDocumentsAffecterModifie(int32_t, bool) override { return ++MarquesListe, true; }
  void DocumentAffecterModifie(bool) override { ++Marques; }

  bool Connecte;
  uint8_t Reponse = 1;
  std::vector<uint32_t> CodesRefuses;  // recorded, then answered 0
  std::vector<uint8_t> OctetsReponse;
  std::vector<TypeRequeteCapturee> Requetes;
  int Marques = 0;
  int MarquesListe = 0;

 private:
  static TCaptureLien*& Instance() {
    static TCaptureLien* lInstance = nullptr;
    return lInstance;
  }
  static bool EstHorsModeExclusif() { return Instance()->Connecte; }
  static uint8_t Requete(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                         void* aReponse, uint32_t aCapacite) {
    TCaptureLien* c = Instance();
    const uint8_t* d = static_cast<const uint8_t*>(aDonnees);
    // The data is copied because the caller's buffer may be gone when the test looks at it. Null
    // data is recorded as empty, whatever size was given.
    c->Requetes.push_back({aCode, aValeur, std::vector<uint8_t>(d, d + (d ? aTaille : 0)), aAttente});
    // Copies no more than the caller's capacity; a shorter answer leaves the rest of the buffer
    // untouched. The bytes are written even for a refused code.
    const size_t n = std::min<size_t>(aCapacite, c->OctetsReponse.size());
    if (aReponse && n > 0) std::memcpy(aReponse, c->OctetsReponse.data(), n);
    return std::count(c->CodesRefuses.begin(), c->CodesRefuses.end(), aCode) ? uint8_t{0} : c->Reponse;
  }
};
