// The reader's pictures: decoded, cropped and scaled into the view, or a
// frame of their size past the bounds; declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <QImage>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "documents/courriers/ImagesRTF.h"

namespace LecteurRTF_detail {
// Collects a picture's control words in FImage, then places the picture in the document.
// InsererImage works out the printed size first (goal, crop, scale, shape's box, page), decodes
// the data for that size, and only then crops the pixels. Recadrer therefore serves twice, first
// on the measures alone and then on the decoded image. When nothing can be drawn, a named frame of
// the same size takes the picture's place, so the layout keeps its room.
void TLecteurRTF::MotImage(std::string_view m, int p) {
  static constexpr std::string_view Genres[] = {"pngblip", "jpegblip", "emfblip", "wmetafile",
                                                "macpict", "dibitmap", "wbitmap"};
  static constexpr std::pair<std::string_view, long TImageLue::*> Mesures[] = {
      {"picw", &TImageLue::PicW},      {"pich", &TImageLue::PicH},      {"picwbpl", &TImageLue::Ligne},
      {"picwgoal", &TImageLue::GoalW}, {"pichgoal", &TImageLue::GoalH}, {"picscalex", &TImageLue::ScaleX},
      {"picscaley", &TImageLue::ScaleY}};
  static constexpr std::string_view Recadrages[] = {"piccropl", "piccropt", "piccropr", "piccropb"};
  for (std::string_view g : Genres)
    if (m == g) {
      FImage.Genre = std::string(m);
      return;
    }
  for (const auto& [lMot, lChamp] : Mesures)
    if (m == lMot) {
      FImage.*lChamp = p;
      return;
    }
  // The order is left, top, right, bottom, and Recadrer reads the array by these positions.
  for (size_t i = 0; i < std::size(Recadrages); ++i)
    if (m == Recadrages[i]) FImage.Recadrage[i] = p;
}

void TLecteurRTF::InsererImage(uint32_t aDebut, uint32_t aFin) {
  using namespace TexteRiche_detail;
  const ImagesRTF::TGenre lGenre = ImagesRTF::Genre(FImage.Genre);
  const std::string_view lDonnees = FImage.Donnees;
  // The size is read first: the picture is decoded at the size it prints at.
  const QSize lNaturelle = ImagesRTF::TailleNaturelle(lGenre, lDonnees, FImage.PicW, FImage.PicH);
  // Size: the goal in twips, else the picture's own; 96 dpi pixels.
  double w = FImage.GoalW > 0 ? FImage.GoalW / 15.0 : 0, h = FImage.GoalH > 0 ? FImage.GoalH / 15.0 : 0;
  // One missing goal is enough for both measures to be replaced. In hundredths of a millimetre,
  // 2540 make an inch, so 96 pixels.
  if (w <= 0 || h <= 0) {
    const bool lHimetrique = ImagesRTF::EnHimetrique(lGenre) || lGenre == ImagesRTF::gnInconnu;
    w = lHimetrique ? FImage.PicW * 96.0 / 2540.0 : FImage.PicW;
    h = lHimetrique ? FImage.PicH * 96.0 / 2540.0 : FImage.PicH;
  }
  if ((w <= 0 || h <= 0) && lNaturelle.isValid() && !lNaturelle.isEmpty())
    w = lNaturelle.width(), h = lNaturelle.height();
  const double lEntierW = w, lEntierH = h;  // before the crop
  QImage lImage;
  // The image is still null here: only w and h shrink.
  Recadrer(lImage, w, h);
  const double lRecadreW = w, lRecadreH = h;
  w *= std::clamp(FImage.ScaleX, 1L, 1000L) / 100.0;
  h *= std::clamp(FImage.ScaleY, 1L, 1000L) / 100.0;
  // A shape's picture fills its box.
  if (const int x = FPile.back().Cadre; x > 0 && FTexte.FCadres[static_cast<size_t>(x - 1)].Image) {
    // Cadre counts from 1, 0 being no shape. The box replaces the size found so far, scaling
    // included.
    w = FTexte.FCadres[static_cast<size_t>(x - 1)].Largeur / 15.0;
    h = FTexte.FCadres[static_cast<size_t>(x - 1)].Hauteur / 15.0;
  }
  // Also keeps the divisions by w and h below away from zero.
  w = std::max(w, 1.0);
  h = std::max(h, 1.0);
  // No larger than the printable page, in its proportions.
  const TTexteRiche::TStructure& s = FTexte.FStructure;
  const double lPageW =
      std::max(1, s.LargeurPapier - std::max(0, FTexte.MargeGauche) - std::max(0, FTexte.MargeDroite));
  const double lPageH = std::max(1, s.HauteurPapier - std::max(0, FTexte.MargeHaut) - std::max(0, FTexte.MargeBas));
  // One factor for both sides, never above 1: with 9638 twips of printable width, about 642
  // pixels, a picture 1000 wide gets 0.64.
  const double k = std::min({1.0, lPageW / 15.0 / w, lPageH / 15.0 / h});
  w = std::max(1.0, w * k);
  h = std::max(1.0, h * k);
  if (lGenre != ImagesRTF::gnInconnu && !lDonnees.empty()) {
    // Its whole (uncropped) extent at the printed scale, at the pictures' resolution.
    const double lEchelle = ImagesRTF::ResolutionImages / 96.0;
    // A picture 400 wide, cropped to 200 and printed at 100, needs 400 * 100 / 200 = 200 for its
    // whole width, before the resolution's factor. The upper bound keeps the conversion to int in
    // range.
    const double cw = std::clamp(lEntierW * w / std::max(lRecadreW, 1e-3) * lEchelle, 1.0, 65536.0);
    const double ch = std::clamp(lEntierH * h / std::max(lRecadreH, 1e-3) * lEchelle, 1.0, 65536.0);
    QSize lCible(static_cast<int>(std::ceil(cw)), static_cast<int>(std::ceil(ch)));
    // Pictures made of pixels gain nothing from being decoded above their own size; WMF and EMF
    // are drawn at the size asked.
    if (lGenre != ImagesRTF::gnWmf && lGenre != ImagesRTF::gnEmf && lNaturelle.isValid() && !lNaturelle.isEmpty())
      lCible = lCible.boundedTo(lNaturelle);
    // In 64 bits, since 65536 x 65536 overflows an int.
    const qint64 n = qint64(lCible.width()) * lCible.height();
    // One bound for the picture and one for the sum of those decoded; past either, lImage stays
    // null and a frame is inserted.
    if (n > 0 && n <= PixelsImageMax && FPixelsImages + n <= PixelsImagesTotal) {
      lImage = ImagesRTF::Decoder(lGenre, lDonnees, lCible, FImage.PicW, FImage.PicH, FImage.Ligne);
      if (!lImage.isNull()) FPixelsImages += qint64(lImage.width()) * lImage.height();
    }
    // Must come before FImages is incremented below, as NomImage adds 1 to it to give the same
    // number. An unknown kind or empty data does not reach this list.
    if (lImage.isNull()) FTexte.FImagesRefusees.push_back(NomImage(lGenre, lNaturelle));
  }
  if (!lImage.isNull()) {
    // Copies of the uncropped size, because Recadrer changes what it is given; w and h already
    // hold the printed size.
    double lW = lEntierW, lH = lEntierH;
    Recadrer(lImage, lW, lH);
  }
  const int lCible = FPile.back().Cible;
  QTextDocument* d = FDocuments[static_cast<size_t>(lCible)];
  // A kind that is not drawn here: an empty frame of its size.
  const QString lNom =
      (lImage.isNull() ? PrefixeCadre : QStringLiteral("vestral-image:")) + QString::number(++FImages);
  if (!lImage.isNull()) d->addResource(QTextDocument::ImageResource, QUrl(lNom), lImage);
  // With the text's formatting, which text typed over the picture takes.
  QTextImageFormat f;
  // Merged first, so that the name and size set next are not overwritten.
  f.merge(Format());
  f.setName(lNom);
  f.setWidth(w);
  f.setHeight(h);
  // In a table the picture waits among its cell's pieces, and the cursor is not touched.
  if (AvecTables(FPile.back()) && FPile.back().DansTable) {
    TMorceau m;
    m.Genre = TMorceau::Image;
    m.Format = f;
    m.Spans.push_back({aDebut, aFin});
    Cellule(FPile.back()).push_back(std::move(m));
    return;
  }
  QTextCursor& c = Curseur();
  AppliquerBloc(c);
  // The position is read before the insertion, which moves the cursor past the picture's single
  // character.
  if (lCible == cbCorps) Noter(c.position(), QChar::ObjectReplacementCharacter, aDebut, aFin);
  c.insertImage(f);
}

std::string TLecteurRTF::NomImage(ImagesRTF::TGenre aGenre, QSize aNaturelle) const {
  static const char* const lGenres[] = {"", "PNG", "JPEG", "WMF", "EMF", "DIB", "bitmap"};
  std::string r = "image " + std::to_string(FImages + 1);
  // Indexed by the kind's value, so this list must follow the order of TGenre.
  r += std::string(" (") + lGenres[aGenre];
  if (aNaturelle.isValid() && !aNaturelle.isEmpty())
    r += " " + std::to_string(aNaturelle.width()) + " x " + std::to_string(aNaturelle.height());
  return r + ")";
}

void TLecteurRTF::Recadrer(QImage& aImage, double& w, double& h) const {
  const auto& r = FImage.Recadrage;
  auto lCoupe = [](long aCoupe) { return std::max(0L, aCoupe) / 15.0; };
  double l = lCoupe(r[0]), t = lCoupe(r[1]), d = lCoupe(r[2]), b = lCoupe(r[3]);
  // Crops that would leave nothing of a side are dropped for that side alone; the other side keeps
  // its own.
  if (l + d >= w) l = d = 0;
  if (t + b >= h) t = b = 0;
  if (l + t + d + b <= 0 || w <= 0 || h <= 0) return;
  if (!aImage.isNull()) {
    const double kx = aImage.width() / w, ky = aImage.height() / h;
    // With w 200, 50 cut at left and right and an image 800 wide, kx is 4 and columns 200 to 599
    // stay; the - 1 is there because QRect's second corner is included.
    const QRect lPart = QRect(QPoint(static_cast<int>(std::lround(l * kx)), static_cast<int>(std::lround(t * ky))),
                              QPoint(static_cast<int>(std::lround((w - d) * kx)) - 1,
                                     static_cast<int>(std::lround((h - b) * ky)) - 1))
                            .intersected(aImage.rect());
    if (!lPart.isEmpty()) aImage = aImage.copy(lPart);
  }
  // Done with or without an image, which is what the first call relies on.
  w -= l + d;
  h -= t + b;
}

}  // namespace LecteurRTF_detail
