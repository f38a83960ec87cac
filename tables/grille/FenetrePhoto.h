// The floating window that shows a pupil's photo beside the school-life
// screens, one saved position per display context, and the set-up of the
// pupils' list columns from their definitions. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TKalStringList;

// One saved position per display context; the user information carries the
// ten of them (PositionsFenetrePhoto there is this same array).
struct TypePositionPhoto {
  uint8_t Affichee = 0;
  int32_t Gauche = 0, Haut = 0;
};
constexpr size_t NombreContextesPhoto = 10;
extern std::array<TypePositionPhoto, NombreContextesPhoto> PositionsPhoto;
// The display setting above which photos are not shown (0 shows them).
extern int32_t ParametreAffichagePhoto;

class TFenetrePhoto : public TForm {
  VESTRAL_CLASSE(TFenetrePhoto)
 public:
  explicit TFenetrePhoto(TComponent* AOwner = nullptr);
  TImage* Image = nullptr;
  TLabel* Etiquette = nullptr;  // "?" when the pupil has no photo
  TPanel* Cadre = nullptr;      // frame shown once a photo or its absence is known
  int32_t Contexte = 0;
};
// The window (null until created); the screens create it once.
TFenetrePhoto*& FenetrePhoto();

// What the window asks of the screens around it: the reference area (its
// right edge and top, and the height of its header control), the photo
// buttons of the open screens, the monitor count. Defaults: a 1024 x 768
// desktop, nothing else.
struct TypeProceduresFenetrePhoto {
  std::function<TRect()> ZoneReference = [] { return TRect{0, 0, 1024, 768}; };
  std::function<int32_t()> HauteurEnTeteReference = [] { return 0; };
  std::function<int32_t()> NombreMoniteurs = [] { return 1; };
  std::function<void(bool aEnfonce)> BoutonsPhoto = [](bool) {};
};
TypeProceduresFenetrePhoto& ProceduresFenetrePhoto();

void PositionnerFenetrePhoto(int32_t aContexte);
void ChargerPhotoEleve(uint32_t aEleve);
void SynchroniserBoutonsPhoto();
void AfficherPhotoEleve(uint32_t aEleve, int32_t aContexte);

// One column definition of the pupils' list (options: bit 0 allowed, bit 1 shown, bit 2 editable).
struct TypeDefinitionColonneEleve {
  std::string Nom;
  uint8_t Options = 0;
  int32_t Position = 0;
  std::array<int32_t, 10> Largeurs{};
};
// The two global settings that also show "ColEleveJeuCoeff" when they hold 2 and 5.
extern int32_t ReglageJeuCoeffA, ReglageJeuCoeffB;
// From the column named "ColEleveBidon" on; aTaille is the display size (1..10).
void InitialiserColonnesListeEleves(TKalStringList* aListe, const std::vector<TypeDefinitionColonneEleve>& aColonnes,
                                    int32_t aTaille);
