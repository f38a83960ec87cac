// A letter: rich text written for one recipient with its 400-byte header.
// Letters are stored by the server: a letter is read by name (older stored
// layouts are converted to the current one), merged, and written back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/courriers/Publipostage.h"
#include "documents/courriers/TexteRiche.h"
#include "platform/DateTime.h"

class TCourrierHTML;

constexpr uint32_t TailleEnteteCourrier = 400, TailleRequeteLectureCourrier = 656;

// The header, kept in its stored layout.
class TEnteteCourrier {
 public:
  static constexpr uint16_t OffsetVersion = 0, OffsetReserve4 = 4, OffsetNomEleve = 268, OffsetPrenomEleve = 294,
                            OffsetDateNaissance = 320, OffsetDateEnvoi = 328, OffsetNomLettreType = 336,
                            OffsetCategorie = 361, OffsetEnTete = 362, OffsetPersonne = 372, OffsetDateModele = 384,
                            OffsetModifiable = 392;
  std::array<uint8_t, TailleEnteteCourrier> Octets{};

  int32_t Version() const;
  void DefinirVersion(int32_t aVersion);
  uint8_t Categorie() const { return Octets[OffsetCategorie]; }
  void DefinirCategorie(uint8_t aCategorie) { Octets[OffsetCategorie] = aCategorie; }
  bool AvecEnTete() const { return Octets[OffsetEnTete] != 0; }
  std::string NomLettreType() const;
  int32_t Personne() const;
  void DefinirPersonne(int32_t aPersonne);
  double DateModele() const;
  void DefinirDateModele(double aDate);
  double DateEnvoi() const;
  void DefinirDateEnvoi(double aDate);
  uint8_t OctetModifiable() const { return Octets[OffsetModifiable]; }
};
static_assert(sizeof(TEnteteCourrier) == TailleEnteteCourrier);

// Server requests of the letters (replaceable; the defaults use the client link).
struct TypeRequetesCourrier {
  // CM_LIRE_COURRIER_ELEVE: result byte, the whole answer in aReponse.
  uint8_t (*Lire)(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                  std::vector<uint8_t>& aReponse);
};
TypeRequetesCourrier& RequetesCourrier();
void ReinitialiserRequetesCourrier();

// Whether letters sent are kept by the server (on by default).
extern uint8_t ConserverCourriersEnvoyes;

class TZelCourrier {
 public:
  // Takes aTexte; without one, creates its own when aCreer is true.
  TZelCourrier(TTexteRiche* aTexte, bool aCreer);
  ~TZelCourrier();
  TZelCourrier(const TZelCourrier&) = delete;
  TZelCourrier& operator=(const TZelCourrier&) = delete;

  TTexteRiche* Texte() const { return FTexte; }
  TEnteteCourrier& Entete() { return FEntete; }
  const TEnteteCourrier& Entete() const { return FEntete; }

  // The 656-byte read request: name as ShortString[255], then the header.
  std::vector<uint8_t> RequeteLecture(const std::string& aNom) const;
  // Reads the named letter from the server. False (document unchanged) when
  // the request fails, the answer is empty or its layout is inconsistent.
  bool ChargerCourrier(const std::string& aNom, bool aAttente);
  // The last ChargerCourrier got the server's answer that there is no such
  // letter; false after a failed request (link down, server error).
  bool AbsentDuServeur() const { return FAbsentDuServeur; }
  // Loads a letter stream (header in any stored layout, then RTF).
  bool ChargerFlux(const std::vector<uint8_t>& aFlux);
  // The stored-letter record (name, header, size, stream, 4 empty bytes).
  std::vector<uint8_t> EnregistrementCourrier(const std::string& aNom);
  // Sends the letter; aNom gets the name the server stored it under (cut to
  // aLongueurMax). False, aNom unchanged, when the request failed.
  bool EnregistrerCourrier(std::string& aNom, size_t aLongueurMax);
  // A letter just sent: kept under ".AC" + P/R/M/O when the setting says so.
  bool EnregistrerCourrierEnvoye(uint8_t aCategorie, int32_t aPersonne, std::string& aNom);
  // Subject by kind, body: the letter as HTML.
  void PreparerMail(TCourrierHTML& aMail, int32_t aGenre);
  // The pupil merge of this letter (fields, then repeated blocks).
  bool FusionnerEleve(const ContexteFusion& aContexte) { return FTexte ? ::FusionnerEleve(*FTexte, aContexte) : true; }
  // Letters of the old layouts: «Adresse auto.» becomes the address block.
  void InsererAdresseAutomatique();

 private:
  TTexteRiche* FTexte = nullptr;
  bool FProprietaire = false;
  bool FAbsentDuServeur = false;
  TEnteteCourrier FEntete;
};
