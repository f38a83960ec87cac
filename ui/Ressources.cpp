/*
 * Draws in code, with QPainter, the pictures that callers ask for by name and the mouse cursors
 * they use by number. ChargerBitmapRessource makes the message, wait and triangle pictures itself,
 * passes other names to DessinerPetiteImage, and answers an empty TBitmap for an unknown one.
 * ChargerCurseurs fills Screen().Cursors through DessinerCurseur, and a use count shared with
 * LibererCurseurs decides when that is done again. The shape helpers draw with the caller's
 * painter and leave their pen and brush set on it, so each new shape must choose its own.
 */
#include "ui/Ressources.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/Forms.h"

namespace Ressources_detail {

// Entry n - 1 names the cursor that DessinerCurseur(n) draws, so the order here and the case
// numbers there must change together.
const char* const NomsCurseurs[14] = {"CursorDblClic", "HintCursor", "CurFlecheBas", "CurFlecheHaut",
                                      "CurFlecheHautBas", "CurFlecheDroit", "CurFlecheGauche",
                                      "CurFlecheDroitGauche", "CurDeplacerFichier", "CurRangerFichier",
                                      "CurDetruireFichier", "CurSignalerAbsence", "CurSignalerRetard",
                                      "CurSignalerExclu"};
// Number of ChargerCurseurs calls not yet matched by LibererCurseurs.
int CompteurCurseursUtilises = 0;
// Counts the times the cursors were really built, not the calls.
int ChargementsCurseurs = 0;

// RGB32 has no alpha channel, so the background is marked by colour alone: a shape using this
// exact fuchsia would vanish with it.
QImage Fond(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  return img;
}

void Rond(QImage& img, QColor c, const QString& lettre) {
  QPainter p(&img);
  // Smoothing would mix the edge with the fuchsia and leave pinkish pixels that no longer match
  // the transparent colour.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(c);
  // Qt's one-pixel outline reaches one pixel past the given size: at 48 x 48 the disc covers 1 to
  // 46, leaving a free pixel on every side.
  p.drawEllipse(1, 1, img.width() - 3, img.height() - 3);
  QFont f("Liberation Sans");
  // Two thirds of the height: 32 pixels in a 48-pixel picture.
  f.setPixelSize(img.height() * 2 / 3);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, img.width(), img.height()), Qt::AlignCenter, lettre);
}

// Two triangles meeting at the centre. At 64 x 64 the upper one runs from (16, 2) and (48, 2) to
// (32, 32), the lower one from there to y = 61.
void Sablier(QImage& img) {
  QPainter p(&img);
  int w = img.width(), h = img.height();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(255, 204, 0));
  QPolygon haut, bas;
  haut << QPoint(w / 4, 2) << QPoint(3 * w / 4, 2) << QPoint(w / 2, h / 2);
  bas << QPoint(w / 2, h / 2) << QPoint(3 * w / 4, h - 3) << QPoint(w / 4, h - 3);
  p.drawPolygon(haut);
  p.drawPolygon(bas);
}


// --- Our own artwork. Cursors are 32 x 32 with alpha; pictures have a
// fuchsia background that is drawn transparent.

QImage Transparent(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be filled before anything is drawn.
  img.fill(Qt::transparent);
  return img;
}

void Crayon(QPainter& p, QColor trait, QColor fond) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(trait, 1));
  p.setBrush(fond);
}

// The usual pointer, its tip at (x, y).
void Pointeur(QPainter& p, int x, int y) {
  // Uses a white fill inside a black outline, so the pointer stays visible on light and dark
  // backgrounds.
  Crayon(p, Qt::black, Qt::white);
  QPolygon f;
  f << QPoint(0, 0) << QPoint(0, 16) << QPoint(4, 12) << QPoint(7, 19) << QPoint(9, 18) << QPoint(6, 11)
    << QPoint(11, 11);
  p.drawPolygon(f.translated(x, y));
}

enum class Sens { Haut, Bas, Gauche, Droite };

// A block arrow in the box (x, y, w, h), its point towards the given side.
QPolygon FlecheBloc(Sens s, int x, int y, int w, int h) {
  QPolygon f;
  if (s == Sens::Haut || s == Sens::Bas) {
    // Half width, half shaft and head length follow from the box. For (6, 1, 19, 30): cx = 15,
    // demi = 9, tige = 3, tete = 12, so the tip is (15, 1) and the shaft spans x = 12 to 18.
    const int cx = x + w / 2, demi = w / 2, tige = std::max(1, w / 6), tete = h * 2 / 5;
    f << QPoint(cx, y) << QPoint(cx + demi, y + tete) << QPoint(cx + tige, y + tete) << QPoint(cx + tige, y + h - 1)
      << QPoint(cx - tige, y + h - 1) << QPoint(cx - tige, y + tete) << QPoint(cx - demi, y + tete);
    // The downward arrow is the upward one mirrored within its box: with y = 1 and h = 30 each
    // point goes to 31 - y, which moves the tip from 1 to 30.
    if (s == Sens::Bas)
      for (QPoint& q : f) q.setY(2 * y + h - 1 - q.y());
  } else {
    // The same shape lying down, pointing left. For (1, 6, 30, 19) the tip is (1, 15), and the
    // mirroring below sends it to x = 31 - 1 = 30 for the right.
    const int cy = y + h / 2, demi = h / 2, tige = std::max(1, h / 6), tete = w * 2 / 5;
    f << QPoint(x, cy) << QPoint(x + tete, cy - demi) << QPoint(x + tete, cy - tige) << QPoint(x + w - 1, cy - tige)
      << QPoint(x + w - 1, cy + tige) << QPoint(x + tete, cy + tige) << QPoint(x + tete, cy + demi);
    if (s == Sens::Droite)
      for (QPoint& q : f) q.setX(2 * x + w - 1 - q.x());
  }
  return f;
}

// A double arrow across the box, points at both ends.
QPolygon FlecheDouble(bool aVerticale, int x, int y, int w, int h) {
  QPolygon f;
  if (aVerticale) {
    // Each head takes a third of the length. For (6, 1, 19, 30) tete = 10 and b = 30, so the heads
    // span y = 1 to 11 and 20 to 30, joined by the shaft.
    const int cx = x + w / 2, demi = w / 2, tige = std::max(1, w / 6), tete = h / 3, b = y + h - 1;
    f << QPoint(cx, y) << QPoint(cx + demi, y + tete) << QPoint(cx + tige, y + tete) << QPoint(cx + tige, b - tete)
      << QPoint(cx + demi, b - tete) << QPoint(cx, b) << QPoint(cx - demi, b - tete) << QPoint(cx - tige, b - tete)
      << QPoint(cx - tige, y + tete) << QPoint(cx - demi, y + tete);
  } else {
    const int cy = y + h / 2, demi = h / 2, tige = std::max(1, h / 6), tete = w / 3, d = x + w - 1;
    f << QPoint(x, cy) << QPoint(x + tete, cy - demi) << QPoint(x + tete, cy - tige) << QPoint(d - tete, cy - tige)
      << QPoint(d - tete, cy - demi) << QPoint(d, cy) << QPoint(d - tete, cy + demi) << QPoint(d - tete, cy + tige)
      << QPoint(x + tete, cy + tige) << QPoint(x + tete, cy + demi);
  }
  return f;
}

// A sheet with a folded corner and three lines of text.
void Feuille(QPainter& p, int x, int y, int w, int h, bool aLignes = true) {
  Crayon(p, Qt::black, Qt::white);
  const int pli = w / 3;
  QPolygon f;
  // The outline reaches x + w and y + h themselves, so the sheet takes one pixel more than w and h
  // each way.
  f << QPoint(x, y) << QPoint(x + w - pli, y) << QPoint(x + w, y + pli) << QPoint(x + w, y + h) << QPoint(x, y + h);
  p.drawPolygon(f);
  p.drawPolyline(QPolygon() << QPoint(x + w - pli, y) << QPoint(x + w - pli, y + pli) << QPoint(x + w, y + pli));
  p.setPen(QColor(0, 0, 160));
  // aLignes is part of the loop condition, so false draws no line at all. For the sheet at y = 12,
  // h = 18, pli = 4, the lines fall at y = 19, 23 and 26.
  for (int i = 1; i <= 3 && aLignes; ++i) {
    const int ly = y + pli + i * (h - pli) / 4;
    p.drawLine(x + 2, ly, x + w - 3, ly);
  }
}

void Enveloppe(QPainter& p, int x, int y, int w, int h, QColor fond) {
  Crayon(p, Qt::black, fond);
  // One less than the box, because the outline adds a pixel; the last one lands on x + w - 1 and y
  // + h - 1.
  p.drawRect(x, y, w - 1, h - 1);
  p.drawPolyline(QPolygon() << QPoint(x, y) << QPoint(x + (w - 1) / 2, y + h / 2) << QPoint(x + w - 1, y));
}

// A round badge with a capital letter (the cursors of the attendance grid).
void Pastille(QPainter& p, int x, int y, int d, QColor fond, const QString& lettre) {
  Crayon(p, Qt::black, fond);
  // Size d - 1 for the same reason: the outline ends inside the d x d box in which the letter is
  // centred.
  p.drawEllipse(x, y, d - 1, d - 1);
  QFont f("Liberation Sans");
  f.setPixelSize(d * 2 / 3);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(x, y, d, d), Qt::AlignCenter, lettre);
}

// A cross-hair with its centre at (x, y).
void Viseur(QPainter& p, int x, int y) {
  p.setRenderHint(QPainter::Antialiasing, false);
  // A white cross three pixels wide lies under the black one, leaving a light border that keeps
  // the lines visible on a dark background.
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(x - 8, y, x + 8, y);
  p.drawLine(x, y - 8, x, y + 8);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(x - 8, y, x + 8, y);
  p.drawLine(x, y - 8, x, y + 8);
}

// A cursor picture together with its hot spot, the pixel that counts as the mouse position.
struct DessinCurseur {
  QImage Image;
  int X = 0, Y = 0;
};

// Draws cursor n, from 1 to 14; another number gives an empty transparent image. The hot spot
// stays at (0, 0), the tip of the pointer, unless a case moves it.
DessinCurseur DessinerCurseur(int n) {
  DessinCurseur d{Transparent(32, 32), 0, 0};
  QPainter p(&d.Image);
  // Draws an arrow and sets its hot spot: the tip for a single arrow, the middle for a double one.
  auto fleche = [&](const QPolygon& f, int x, int y) {
    Crayon(p, Qt::black, Qt::white);
    p.drawPolygon(f);
    d.X = x;
    d.Y = y;
  };
  switch (n) {
    case 1:  // double click: the pointer and two clicks
      Pointeur(p, 0, 0);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::NoBrush);
      // Qt counts angles in sixteenths of a degree, from three o'clock: these arcs run from -60 to
      // +60 degrees, on the right of their circle.
      p.drawArc(6, -6, 14, 14, -60 * 16, 120 * 16);
      p.drawArc(4, -10, 22, 22, -60 * 16, 120 * 16);
      break;
    case 2:  // help: the pointer and a question mark
      Pointeur(p, 0, 0);
      Pastille(p, 14, 0, 16, QColor(0, 102, 204), "?");
      break;
    case 3: fleche(FlecheBloc(Sens::Bas, 6, 1, 19, 30), 15, 30); break;
    case 4: fleche(FlecheBloc(Sens::Haut, 6, 1, 19, 30), 15, 1); break;
    case 5: fleche(FlecheDouble(true, 6, 1, 19, 30), 15, 15); break;
    case 6: fleche(FlecheBloc(Sens::Droite, 1, 6, 30, 19), 30, 15); break;
    case 7: fleche(FlecheBloc(Sens::Gauche, 1, 6, 30, 19), 1, 15); break;
    case 8: fleche(FlecheDouble(false, 1, 6, 30, 19), 15, 15); break;
    case 9:  // move a file: the pointer carrying a sheet
      Pointeur(p, 0, 0);
      Feuille(p, 14, 12, 14, 18);
      break;
    case 10: {  // file away: the pointer and a folder
      Pointeur(p, 0, 0);
      Crayon(p, Qt::black, QColor(255, 204, 51));
      QPolygon dossier;
      dossier << QPoint(11, 16) << QPoint(17, 16) << QPoint(19, 18) << QPoint(30, 18) << QPoint(30, 30)
              << QPoint(11, 30);
      p.drawPolygon(dossier);
      p.drawLine(11, 21, 30, 21);
      break;
    }
    case 11:  // delete a file: the pointer and a red cross
      Pointeur(p, 0, 0);
      // The black strokes are wider than the red ones drawn over them, 5 against 3, which leaves a
      // thin dark border round the cross.
      p.setPen(QPen(Qt::black, 5));
      p.drawLine(16, 16, 29, 29);
      p.drawLine(29, 16, 16, 29);
      p.setPen(QPen(QColor(220, 0, 0), 3));
      p.drawLine(16, 16, 29, 29);
      p.drawLine(29, 16, 16, 29);
      break;
    case 12:  // absence, lateness, exclusion: a cross-hair and a lettered badge
    case 13:
    case 14: {
      Viseur(p, 8, 8);
      // Indexed by n - 12, so cases 12, 13 and 14 take entries 0, 1 and 2; a further case needs an
      // entry in both tables.
      static const QColor kFonds[] = {QColor(200, 0, 0), QColor(230, 120, 0), QColor(90, 0, 140)};
      static const char* const kLettres[] = {"A", "R", "E"};
      Pastille(p, 14, 14, 17, kFonds[n - 12], kLettres[n - 12]);
      // The hot spot is the centre of the cross-hair, not the badge.
      d.X = 8;
      d.Y = 8;
      break;
    }
    default: break;
  }
  // The painter is closed before the image it draws on leaves the function.
  p.end();
  return d;
}

// The small pictures of lists and grids, 16 x 16.
QImage DessinerPetiteImage(const std::string& aNom) {
  // Names are compared exactly, case included ("Info" is not "INFO"). An unknown name gives a null
  // image, which ChargerBitmapRessource tests for.
  QImage img = Fond(16, 16);
  QPainter p(&img);
  const QColor kVert(0, 150, 0), kRouge(200, 0, 0), kBleu(0, 70, 180);
  auto pleine = [&](const QPolygon& f, QColor c) {
    Crayon(p, Qt::black, c);
    p.drawPolygon(f);
  };
  auto plus = [&](int x, int y, QColor c) {  // a plus sign of 7 x 7 at (x, y)
    Crayon(p, c, c);
    p.drawRect(x + 2, y, 2, 6);
    p.drawRect(x, y + 2, 6, 2);
  };
  if (aNom == "FLECHEHAUTSELEC") {
    pleine(QPolygon() << QPoint(8, 3) << QPoint(14, 11) << QPoint(2, 11), kBleu);
  } else if (aNom == "FLECHEBASSELEC") {
    pleine(QPolygon() << QPoint(2, 4) << QPoint(14, 4) << QPoint(8, 12), kBleu);
  } else if (aNom == "CREATIONGAUCHE") {
    pleine(QPolygon() << QPoint(1, 8) << QPoint(6, 3) << QPoint(6, 13), kBleu);
    Feuille(p, 7, 1, 8, 14, false);
    plus(8, 7, kVert);
  } else if (aNom == "CREATIONDROITE") {
    Feuille(p, 1, 1, 8, 14, false);
    plus(2, 7, kVert);
    pleine(QPolygon() << QPoint(14, 8) << QPoint(10, 3) << QPoint(10, 13), kBleu);
  } else if (aNom == "CREATIONPLUS") {
    Crayon(p, Qt::black, kVert);
    p.drawRect(5, 1, 5, 13);
    p.drawRect(1, 5, 13, 5);
    // The green bars go over both black-edged ones and wipe out the outlines where they cross,
    // leaving a single plus-shaped border.
    Crayon(p, kVert, kVert);
    p.drawRect(6, 2, 3, 11);
    p.drawRect(2, 6, 11, 3);
  } else if (aNom == "A_METTRE") {
    pleine(FlecheBloc(Sens::Droite, 1, 2, 14, 12), kVert);
  } else if (aNom == "A_ENLEVE") {
    pleine(FlecheBloc(Sens::Gauche, 1, 2, 14, 12), kRouge);
  } else if (aNom == "ENVELOPPE") {
    Enveloppe(p, 1, 3, 14, 10, Qt::white);
  } else if (aNom == "ENVOISMS") {
    Crayon(p, Qt::black, QColor(64, 64, 64));
    p.drawRoundedRect(4, 1, 8, 14, 2, 2);
    Crayon(p, QColor(160, 210, 255), QColor(160, 210, 255));
    p.drawRect(6, 3, 4, 5);
    Crayon(p, Qt::white, Qt::white);
    p.drawPoint(8, 12);
  } else if (aNom == "COCHE") {
    // A green tick: the settled mark of the absence lists.
    QPen lTrait(kVert, 3);
    // Round ends and joins keep the thick three-pixel stroke from looking cut off at its corner
    // and tips.
    lTrait.setCapStyle(Qt::RoundCap);
    lTrait.setJoinStyle(Qt::RoundJoin);
    p.setPen(lTrait);
    p.drawPolyline(QPolygon() << QPoint(3, 8) << QPoint(6, 12) << QPoint(13, 3));
  } else if (aNom == "ENVOICOURRIER") {
    Enveloppe(p, 0, 1, 12, 9, QColor(255, 255, 204));
    pleine(FlecheBloc(Sens::Droite, 6, 9, 10, 7), kVert);
  } else if (aNom == "Info") {
    // Small enough to sit beside another 16-pixel picture in a course block.
    Crayon(p, Qt::black, kBleu);
    p.drawEllipse(1, 1, 13, 13);
    Crayon(p, Qt::white, Qt::white);
    p.drawRect(7, 4, 1, 1);
    p.drawRect(7, 7, 1, 4);
  } else if (aNom == "REMARQUECOURS") {
    // A yellow note with a folded corner and two lines of writing.
    pleine(QPolygon() << QPoint(2, 1) << QPoint(10, 1) << QPoint(13, 4) << QPoint(13, 14) << QPoint(2, 14),
           QColor(255, 230, 0));
    Crayon(p, Qt::black, Qt::black);
    p.drawLine(4, 6, 11, 6);
    p.drawLine(4, 9, 11, 9);
    p.drawLine(4, 12, 9, 12);
  } else if (aNom == "IMAGEMATIERE" || aNom == "IMAGERESSOURCE") {
    // These two are drawn on silver (0xC3C3C3), the colour their image list leaves out.
    img.fill(QColor(0xC3, 0xC3, 0xC3));
    if (aNom == "IMAGEMATIERE") {  // an open book
      Crayon(p, Qt::black, Qt::white);
      p.drawRect(1, 3, 6, 10);
      p.drawRect(8, 3, 6, 10);
      Crayon(p, kBleu, kBleu);
      p.drawLine(3, 6, 5, 6);
      p.drawLine(3, 9, 5, 9);
      p.drawLine(10, 6, 12, 6);
      p.drawLine(10, 9, 12, 9);
    } else {  // two people: a group
      const QColor kPeau(255, 214, 170);
      // The person behind is drawn first, so that the nearer one covers the overlap at x = 8.
      Crayon(p, Qt::black, kVert);
      p.drawRect(8, 10, 6, 5);
      Crayon(p, Qt::black, kPeau);
      p.drawEllipse(9, 5, 4, 4);
      Crayon(p, Qt::black, kBleu);
      p.drawRect(1, 9, 7, 6);
      Crayon(p, Qt::black, kPeau);
      p.drawEllipse(2, 3, 5, 5);
    }
  } else {
    return QImage();
  }
  p.end();
  return img;
}

}  // namespace Ressources_detail


// Numbers start at 1: 1 gives "CursorDblClic", 14 gives "CurSignalerExclu", and 0 or 15 gives an
// empty string.
std::string NomCurseur(int n) { return n >= 1 && n <= 14 ? Ressources_detail::NomsCurseurs[n - 1] : std::string(); }

void ChargerCurseurs() {
  // Only the first user builds the cursors; later calls just raise the count. Pair each call with
  // LibererCurseurs.
  if (Ressources_detail::CompteurCurseursUtilises == 0) {
    ++Ressources_detail::ChargementsCurseurs;
    // QPixmap and QCursor need a running QGuiApplication. Without one, each slot receives a plain
    // number instead, so the table is filled all the same.
    bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (int i = 0; i < 14; ++i) {
      std::shared_ptr<void> c;
      if (gui) {
        Ressources_detail::DessinCurseur d = Ressources_detail::DessinerCurseur(i + 1);
        c = std::make_shared<QCursor>(QPixmap::fromImage(d.Image), d.X, d.Y);
      } else {
        c = std::make_shared<int>(i + 1);
      }
      // Slot 0 is left alone, as the numbering starts at 1.
      Screen().Cursors[i + 1] = c;
    }
  }
  ++Ressources_detail::CompteurCurseursUtilises;
}

void LibererCurseurs() {
  // Lowers the count without removing the cursors from Screen(). Once it is back to 0, the next
  // ChargerCurseurs draws them again; a surplus call does not take it below 0.
  if (Ressources_detail::CompteurCurseursUtilises > 0) --Ressources_detail::CompteurCurseursUtilises;
}

int CompteurCurseurs() { return Ressources_detail::CompteurCurseursUtilises; }
int NombreChargementsCurseurs() { return Ressources_detail::ChargementsCurseurs; }

// Builds a fresh picture at each call; nothing is cached here.
TBitmap ChargerBitmapRessource(const std::string& aNom) {
  QImage img;
  if (aNom == "MESSAGEINFORMATION") {
    img = Ressources_detail::Fond(48, 48);
    Ressources_detail::Rond(img, QColor(0, 102, 204), "i");
  } else if (aNom == "MESSAGECONFIRMATION") {
    img = Ressources_detail::Fond(48, 48);
    Ressources_detail::Rond(img, QColor(204, 102, 0), "?");
  } else if (aNom == "MESSAGEAIDE") {
    img = Ressources_detail::Fond(48, 48);
    Ressources_detail::Rond(img, QColor(0, 153, 102), "!");
  } else if (aNom == "PATIENCE") {
    img = Ressources_detail::Fond(64, 64);
    Ressources_detail::Sablier(img);
  } else if (aNom == "PATIENCE2") {
    img = Ressources_detail::Fond(38, 32);
    Ressources_detail::Sablier(img);
  } else if (aNom == "FLECHEHAUTSELEC" || aNom == "FLECHEBASSELEC") {
    // A navy triangle pointing up or down, 12 x 12.
    img = Ressources_detail::Fond(12, 12);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    const bool haut = aNom == "FLECHEHAUTSELEC";
    // Both triangles share their x values: the upward one has its tip at (6, 2) and its base at y
    // = 9, the downward one its tip at (6, 10) and its base at y = 3.
    const QPoint pts[3] = {haut ? QPoint(6, 2) : QPoint(6, 10), haut ? QPoint(1, 9) : QPoint(1, 3),
                           haut ? QPoint(11, 9) : QPoint(11, 3)};
    p.drawPolygon(pts, 3);
  } else {
    img = Ressources_detail::DessinerPetiteImage(aNom);
    // An unknown name is not an error: the caller gets an empty bitmap.
    if (img.isNull()) return TBitmap();
  }
  TBitmap b;
  b.Image() = img;
  return b;
}

TBitmap ImageVieScolaire(int aIndex) {
  static const char* const kNoms[] = {"REMARQUECOURS"};
  // The bound follows the table, so adding a name is enough to open a new index. With one entry, 0
  // gives a picture while -1 and 1 give an empty bitmap.
  if (aIndex < 0 || aIndex >= static_cast<int>(std::size(kNoms))) return TBitmap();
  return ChargerBitmapRessource(kNoms[aIndex]);
}
