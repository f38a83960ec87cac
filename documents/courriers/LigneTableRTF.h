// A table row's definition as the reader meets it, from \trowd to the row's
// text, turned into the view's table and cell formats: the row starts at
// \trleft (or is centred, \trqc, or right-aligned, \trqr) and each cell
// ends at its \cellx (twips from the left margin); the cells' padding comes
// from \clpad* (the word processor reads \clpadl as the top and \clpadt as
// the left), else \trpadd*, else \trgaph on the left and right; borders
// only on the sides \clbrdr* or \trbrdr* declare with a line style
// (\brdrs...), at their \brdrw width and \brdrcf colour; \clcbpat shades a
// cell; \clvertalc and \clvertalb centre it or put it at the bottom of its
// row; \clvmgf and \clvmrg merge it with the cells below, \clmgf and
// \clmrg with the next ones; \trhdr makes the row a heading row. A row whose
// right edge lies past 32767 twips (how a word processor writes a table as
// wide as the text, in shares of 65534) is fitted to the text's width, its
// cells in their proportions. Lengths go to document units at UnitesParTwip().
#pragma once

#include <QColor>
#include <QTextTableCellFormat>
#include <QTextTableFormat>
#include <array>
#include <string_view>
#include <vector>

namespace TexteRiche_detail {
class TDefinitionLigne {
 public:
  // \trowd: a new definition.
  void Vider() { *this = TDefinitionLigne{}; }
  // Takes a control word of the definition; false when it is not one.
  bool Mot(std::string_view aMot, int aParam, bool aAvecParam);
  int Colonnes() const { return static_cast<int>(FCellules.size()); }
  // The table's format for a first row of aColonnes cells (the declared
  // widths when every cell has its \cellx) in a text aLargeurTexte twips wide.
  QTextTableFormat FormatTable(int aColonnes, int aLargeurTexte) const;
  // Cell aColonne's padding, borders and shading.
  QTextTableCellFormat FormatCellule(int aColonne, const std::vector<QColor>& aCouleurs) const;
  // Cells merged down (\clvmgf starts the merge, \clvmrg continues it).
  enum TFusion { fuAucune, fuPremiere, fuSuite };
  TFusion Fusion(int aColonne) const {
    return aColonne >= 0 && aColonne < Colonnes() ? FCellules[static_cast<size_t>(aColonne)].Fusion : fuAucune;
  }
  // Cells merged across the row (\clmgf starts the merge, \clmrg continues it).
  TFusion FusionLigne(int aColonne) const {
    return aColonne >= 0 && aColonne < Colonnes() ? FCellules[static_cast<size_t>(aColonne)].FusionLigne : fuAucune;
  }
  // A heading row (\trhdr), repeated at the top of each page the table runs on.
  bool Entete() const { return FEntete; }

 private:
  enum TCote { Haut, Gauche, Bas, Droite };
  struct TBordure {
    bool Declaree = false;  // a side word met, its line style still to come
    bool Trait = false;
    int Largeur = 15;  // twips: the word processor's hairline when no usable width is given
    int Couleur = -1;
  };
  // A padding as given: -1 when absent.
  struct TMarges {
    std::array<int, 4> Valeurs{-1, -1, -1, -1};
    std::array<int, 4> Unites{-1, -1, -1, -1};
    int Marge(int aCote) const;
  };
  struct TCellule {
    int Droite = 0;
    int DroiteLue = 0;  // as written, up to the parameter's range
    std::array<TBordure, 4> Bordures{};
    TMarges Marges;
    int Fond = -1;
    QTextCharFormat::VerticalAlignment Vertical = QTextCharFormat::AlignTop;  // \clvertalt, \clvertalc, \clvertalb
    TFusion Fusion = fuAucune;
    TFusion FusionLigne = fuAucune;
  };
  TBordure* FBordureCourante = nullptr;
  std::array<TBordure, 6> FBorduresLigne{};  // top, left, bottom, right, inside horizontal, inside vertical
  int FGauche = 0, FEspace = -1;
  Qt::Alignment FAlignement = Qt::AlignLeft;  // \trql, \trqc, \trqr
  bool FEntete = false;
  TMarges FMargesLigne;
  TCellule FEnCours;
  std::vector<TCellule> FCellules;
};
}  // namespace TexteRiche_detail
