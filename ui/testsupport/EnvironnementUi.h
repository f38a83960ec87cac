// Fixture of the toolkit's tests: a GUI application on the offscreen
// platform, fixed font metrics (7 pixels a character, LigneHauteur a line).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "platform/Forms.h"
#include "platform/Graphics.h"

class EnvironnementUi : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    DefinirMetriquesPolice(std::make_shared<MetriquesFixes>(7, 14));
  }
  void TearDown() override {
    DefinirCrochetFicheModale(nullptr);
    DefinirModeSansOperateur(false);
    DefinirJournalSansOperateur(nullptr);
    DefinirMetriquesPolice(nullptr);
  }
  static TColor PixelDe(const QImage& img, int x, int y) { return QRgbVersCouleur(img.pixel(x, y)); }
};
