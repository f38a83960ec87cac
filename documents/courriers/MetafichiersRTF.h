// The letters' metafile pictures drawn by their libraries: WMF by libwmf's GD
// device at the size it prints at, EMF and EMF+ by libemf2svg drawn by Qt SVG.
// A library of its own (vestral_documents_metafichiers): the programs that
// print link it and their print unit sets ImagesRTF::DessinMetafichier; the
// relay does not, so no picture parser of these libraries runs in it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string_view>

#include "documents/courriers/ImagesRTF.h"

namespace ImagesRTF {
// The steps: a WMF drawn at a size, an EMF as SVG (empty when refused), an
// SVG drawn at a size (null when refused).
QImage ImageDeWmf(std::string_view aDonnees, QSize aTaille);
QByteArray SvgDeEmf(std::string_view aDonnees);
QImage DessinerSvg(const QByteArray& aSvg, QSize aTaille);
// A WMF or EMF at aTaille: what DessinMetafichier is set to.
QImage DessinerMetafichier(TGenre aGenre, std::string_view aDonnees, QSize aTaille);
}  // namespace ImagesRTF
