// Small pictures of the kinds word processors store in RTF, built byte by
// byte from the formats' public descriptions: a WMF and an EMF that fill
// their whole extent with one colour (a null pen, a solid brush, one
// rectangle), a 24-bit DIB and a monochrome device-dependent bitmap; and the
// RTF picture group that holds them.
#pragma once

#include <QColor>
#include <string>

namespace ImagesEssai {
std::string Wmf(int aLargeur, int aHauteur, QColor aCouleur);
std::string Emf(int aLargeur, int aHauteur, QColor aCouleur);
std::string Dib(int aLargeur, int aHauteur, QColor aCouleur);
// Every pixel black (bits 0), rows of aLigne bytes.
std::string DdbNoir(int aLargeur, int aHauteur, int aLigne);
std::string Hexa(const std::string& aOctets);
// {\pict<aMots>\picwgoalW\pichgoalH <hex>}: aMots names the kind and sizes.
std::string Pict(const std::string& aMots, const std::string& aOctets, int aGoalW, int aGoalH);
// A JPEG of that many pixels in one colour, made now (never stored).
std::string Jpeg(int aLargeur, int aHauteur, QColor aCouleur);
}  // namespace ImagesEssai
