/*
 * Checks the cursor table and the named pictures by reading their pixels. Each test collects its
 * images in a vector, compares them in pairs so that no two entries share a drawing, and, when
 * VESTRAL_SAVE_PNG names a folder, lays them out on a contact sheet saved there. Without that
 * variable nothing is written to disk.
 */
#include "ui/Ressources.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>
#include <memory>

#include "testsupport/EnvironnementUi.h"

namespace Ressources_test {

using Ressources = EnvironnementUi;

TEST_F(Ressources, QuatorzeCurseursDistinctsAvecLeurPointChaud) {
  ChargerCurseurs();
  struct Attendu {
    int X, Y;
  };
  // Pointers at their tip, arrows at their point, the attendance cursors at their cross-hair.
  const Attendu kPoints[14] = {{0, 0},  {0, 0},   {15, 30}, {15, 1}, {15, 15}, {30, 15}, {1, 15},
                               {15, 15}, {0, 0}, {0, 0},  {0, 0},  {8, 8},   {8, 8},   {8, 8}};
  // Filled in cursor order, so images[n - 1] belongs to cursor n; the pair loop and the sheet
  // count from 0.
  std::vector<QImage> images;
  for (int n = 1; n <= 14; ++n) {
    ASSERT_EQ(Screen().Cursors.count(n), 1u) << n;
    auto* c = static_cast<QCursor*>(Screen().Cursors[n].get());
    EXPECT_EQ(c->shape(), Qt::BitmapCursor) << NomCurseur(n);
    EXPECT_EQ(c->hotSpot(), QPoint(kPoints[n - 1].X, kPoints[n - 1].Y)) << NomCurseur(n);
    // One common pixel format lets whole images be compared and gives qAlpha a real alpha channel
    // to read.
    QImage img = c->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(img.isNull()) << NomCurseur(n);
    // The hot spot lies on the drawing.
    EXPECT_GT(qAlpha(img.pixel(c->hotSpot())), 0) << NomCurseur(n);
    images.push_back(img);
  }
  for (int a = 0; a < 14; ++a)
    for (int b = a + 1; b < 14; ++b) EXPECT_NE(images[a], images[b]) << NomCurseur(a + 1) << " / " << NomCurseur(b + 1);
  // Pairs with the load above, so the use counter ends where it began. The images are held by
  // value and stay usable for the sheet.
  LibererCurseurs();

  // Review sheet: the cursors on the button face, hot spots marked in red below each.
  if (const char* dossier = std::getenv("VESTRAL_SAVE_PNG"); dossier && *dossier) {
    // Fourteen cells of 40 pixels with a margin of 4 on each side: 568 by 88, in two rows.
    QImage planche(14 * 40 + 8, 2 * 40 + 8, QImage::Format_RGB32);
    planche.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&planche);
    for (int n = 0; n < 14; ++n) {
      p.drawImage(4 + n * 40, 4, images[n]);
      p.drawImage(4 + n * 40, 44, images[n]);
      p.fillRect(4 + n * 40 + kPoints[n].X, 44 + kPoints[n].Y, 1, 1, Qt::red);
    }
    p.end();
    QDir().mkpath(dossier);
    planche.save(QString::fromLocal8Bit(dossier) + "/revue_curseurs.png", "PNG");
  }
}

TEST_F(Ressources, ChaqueImageNommeeEstDessinee) {
  // The order matters: the pair loop at the end compares indexes 2 to 11, from FLECHEHAUTSELEC to
  // ENVOICOURRIER.
  const char* const kNoms[] = {
      "PATIENCE",     "PATIENCE2",     "FLECHEHAUTSELEC",    "FLECHEBASSELEC",      "CREATIONGAUCHE", "CREATIONDROITE",
      "CREATIONPLUS", "A_METTRE",      "A_ENLEVE",           "ENVELOPPE",           "ENVOISMS",       "ENVOICOURRIER",
      "Info",         "REMARQUECOURS", "MESSAGEINFORMATION", "MESSAGECONFIRMATION", "MESSAGEAIDE"};
  std::vector<QImage> images;
  for (const char* nom : kNoms) {
    TBitmap b = ChargerBitmapRessource(nom);
    const QImage& img = b.Image();
    ASSERT_FALSE(img.isNull()) << nom;
    // Something besides the transparent fuchsia background.
    bool dessine = false;
    // The mask drops the alpha byte, and the flag in both conditions stops the scan at the first
    // pixel that is not fuchsia.
    for (int y = 0; y < img.height() && !dessine; ++y)
      for (int x = 0; x < img.width() && !dessine; ++x) dessine = (img.pixel(x, y) & 0xFFFFFF) != 0xFF00FF;
    EXPECT_TRUE(dessine) << nom;
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu) << nom << ": the corner is transparent";
    images.push_back(img);
  }
  if (const char* dossier = std::getenv("VESTRAL_SAVE_PNG"); dossier && *dossier) {
    QImage planche(int(images.size()) * 70 + 6, 76, QImage::Format_RGB32);
    planche.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&planche);
    for (size_t i = 0; i < images.size(); ++i) {
      QImage img = images[i].convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < img.height(); ++y)  // fuchsia is drawn transparent
        for (int x = 0; x < img.width(); ++x)
          if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) img.setPixel(x, y, 0);
      // Pictures up to 16 pixels wide are enlarged four times: 16 becomes 64, which still fits the
      // 70-pixel step. Wider ones keep their size.
      p.drawImage(QRect(6 + int(i) * 70, 6, img.width() * (img.width() <= 16 ? 4 : 1),
                        img.height() * (img.width() <= 16 ? 4 : 1)),
                  img);
    }
    p.end();
    QDir().mkpath(dossier);
    planche.save(QString::fromLocal8Bit(dossier) + "/revue_images.png", "PNG");
  }

  // Apart from the two names of one information picture, no two alike.
  for (size_t a = 2; a < 12; ++a)
    for (size_t b = a + 1; b < 12; ++b) EXPECT_NE(images[a], images[b]) << kNoms[a] << " / " << kNoms[b];
  EXPECT_TRUE(ChargerBitmapRessource("INCONNUE").Image().isNull());
}

}  // namespace Ressources_test
