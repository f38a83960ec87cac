#include "ui/Ressources.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/Forms.h"

namespace Ressources_detail {

const char* const NomsCurseurs[14] = {"CursorDblClic", "HintCursor", "CurFlecheBas", "CurFlecheHaut",
                                      "CurFlecheHautBas", "CurFlecheDroit", "CurFlecheGauche",
                                      "CurFlecheDroitGauche", "CurDeplacerFichier", "CurRangerFichier",
                                      "CurDetruireFichier", "CurSignalerAbsence", "CurSignalerRetard",
                                      "CurSignalerExclu"};
const Qt::CursorShape FormesCurseurs[14] = {
    Qt::PointingHandCursor, Qt::WhatsThisCursor, Qt::SizeVerCursor, Qt::SizeVerCursor, Qt::SizeVerCursor,
    Qt::SizeHorCursor, Qt::SizeHorCursor, Qt::SizeHorCursor, Qt::DragMoveCursor, Qt::DragCopyCursor,
    Qt::ForbiddenCursor, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor};
int CompteurCurseursUtilises = 0;
int ChargementsCurseurs = 0;

QImage Fond(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  return img;
}

void Rond(QImage& img, QColor c, const QString& lettre) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(c);
  p.drawEllipse(1, 1, img.width() - 3, img.height() - 3);
  QFont f("Liberation Sans");
  f.setPixelSize(img.height() * 2 / 3);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, img.width(), img.height()), Qt::AlignCenter, lettre);
}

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

}  // namespace Ressources_detail


std::string NomCurseur(int n) { return n >= 1 && n <= 14 ? Ressources_detail::NomsCurseurs[n - 1] : std::string(); }

void ChargerCurseurs() {
  if (Ressources_detail::CompteurCurseursUtilises == 0) {
    ++Ressources_detail::ChargementsCurseurs;
    bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (int i = 0; i < 14; ++i) {
      std::shared_ptr<void> c;
      if (gui) c = std::make_shared<QCursor>(Ressources_detail::FormesCurseurs[i]);
      else c = std::make_shared<int>(i + 1);
      Screen().Cursors[i + 1] = c;
    }
  }
  ++Ressources_detail::CompteurCurseursUtilises;
}

void LibererCurseurs() {
  if (Ressources_detail::CompteurCurseursUtilises > 0) --Ressources_detail::CompteurCurseursUtilises;
}

int CompteurCurseurs() { return Ressources_detail::CompteurCurseursUtilises; }
int NombreChargementsCurseurs() { return Ressources_detail::ChargementsCurseurs; }

TBitmap ChargerBitmapRessource(const std::string& aNom) {
  QImage img;
  if (aNom == "MESSAGEINFORMATION" || aNom == "Info") {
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
    const QPoint pts[3] = {haut ? QPoint(6, 2) : QPoint(6, 10), haut ? QPoint(1, 9) : QPoint(1, 3),
                           haut ? QPoint(11, 9) : QPoint(11, 3)};
    p.drawPolygon(pts, 3);
  } else {
    return TBitmap();
  }
  TBitmap b;
  b.Image() = img;
  return b;
}
