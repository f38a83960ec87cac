// Stand-in of the main server on the tables' server road. It refuses the Nth
// request (or several, or every one from a rank on: the link lost) or chosen
// codes (answer 0, nothing changed); what it accepts it makes here first (create, modify, delete, with the local cascades), as the main
// server's echo of an order reaches a client before the order's answer, then
// answers 1 with the new record's ident. An accepted request it does not know
// how to make is answered 0 and listed in NonRepris, so a test sees it.
// While alive it replaces the road's hooks; it puts back the previous ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/LienServeur.h"
#include "tables/testsupport/CaptureLien.h"

class TServeurRefusant {
 public:
  TServeurRefusant();
  ~TServeurRefusant();
  TServeurRefusant(const TServeurRefusant&) = delete;
  TServeurRefusant& operator=(const TServeurRefusant&) = delete;

  bool Connecte = true;
  uint32_t RefuserNieme = 0;  // 1 for the first request; 0 refuses none by rank
  std::vector<uint32_t> RangsRefuses;  // more ranks refused, as RefuserNieme
  uint32_t CoupureDes = 0;             // the link lost: every request from this rank on refused; 0 none
  std::vector<uint32_t> CodesRefuses;
  std::vector<TypeRequeteCapturee> Requetes;  // every request, refused ones included
  std::vector<uint32_t> Refusees;             // codes of the refused requests
  std::vector<uint32_t> Acceptees;            // codes of the requests made here, in order
  std::vector<std::string> NonRepris;         // names of accepted requests it could not make

 private:
  static TServeurRefusant*& Instance();
  static bool EstHorsModeExclusif();
  static uint8_t Requete(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                         void* aReponse, uint32_t aCapacite);
  // Makes an accepted request here; false when it cannot be made.
  bool Reprendre(uint32_t aCode, uint32_t aValeur, const std::vector<uint8_t>& aDonnees, uint32_t& aIdent);

  TypeLienServeur FAncien;
  TServeurRefusant* FAncienneInstance;
};
