// Establishment letter heading (InfosLogo, 624 bytes per base slot) and the
// logo picture (one for the process, kept as the BMP file bytes).
//
// Handler for the relay's dispatcher (code AND 0x0FFF0000 = 0x30000):
//   bool ExecuterOrdreInfosLogo(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
// CM_MODIFIER_INFOSLOGO needs 624 bytes (a shorter order is ignored: false);
// CM_CHANGER_BITMAP_LOGO takes the aTaille bytes as the picture; both apply
// locally whatever the link; any other code gives false.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Streams.h"

bool ModifierInfosLogo(const uint8_t aInfos[624], bool aLocal);
// The stream holds a BMP file ("BM" header) or nothing (no logo); anything else is refused.
bool ChangerBitmapLogo(TStream& aFlux, bool aLocal);
int32_t TailleLogo();  // 0 in teacher-file mode
void EcrireLogo(TStream& aFlux);
void EffacerLogo();
const std::vector<uint8_t>& ImageLogo();

bool ExecuterOrdreInfosLogo(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees);
bool ExecuterOrdreInfosLogo(uint32_t aCode, const void* aDonnees, uint32_t aTaille);
// The unit: registers the family's pushed orders.
void EnregistrerUniteInfosLogo();
