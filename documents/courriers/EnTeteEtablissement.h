// The establishment's letter heading (logo and up to five lines, kept in the
// base parameters' 624-byte block) painted at the top left of every page of a
// letter whose header asks for it, and the printing of a letter on a paged
// device (a PDF writer or a printer).
#pragma once

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cstdint>

class TZelCourrier;

namespace DispositionInfosLogo {
constexpr uint16_t LogoAffiche = 0, LargeurLogo = 204, HauteurLogo = 208, TexteAffiche = 212, TexteACote = 214,
                   Cadre = 215, Lignes = 216, PoliceLigne1 = 476, PoliceAutres = 527, Tailles = 578, Styles = 588,
                   Alignement = 620;
}

// Defaults of the block of the current base (sizes 9, 9, 8, 8, 8 with large fonts).
void InitialiserInfosLogo(bool aGrandesPolices = false);

// The program's picture drawn when the base has no logo.
QImage LogoProgramme();

// Paints the heading with the device's dots per inch. Unless aSansDecalage,
// the printer's physical offsets are added to the box's corner.
void DessinerEnTeteEtablissement(QPainter& aPainter, double aDpiX, double aDpiY, bool aSansDecalage, int aDecalageX = 0,
                                 int aDecalageY = 0);

// Prints every page of the letter (margins from its text), the heading on
// each page when the letter's header flag is set. False when nothing could be painted.
bool ImprimerCourrier(TZelCourrier& aCourrier, QPagedPaintDevice& aPeripherique);
// The same on a painter already begun on the device (several letters in one
// document): a new page first unless aPremierePage.
bool PeindreCourrier(TZelCourrier& aCourrier, QPainter& aPeintre, QPagedPaintDevice& aPeripherique,
                     bool aPremierePage);
