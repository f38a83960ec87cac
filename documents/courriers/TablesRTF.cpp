// The reader's tables: rows and cells read into the documents' tables,
// tables within cells, rows' bytes for the merge, tables put aside while a
// header is read; declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace LecteurRTF_detail {
// Ends a row and, in the body, keeps where its bytes lie: its start, the end of each cell and the
// format there. TerminerLigne does the building; this method then finds out whether a row was
// really added.
void TLecteurRTF::NoterLigne(size_t aDebutMot, size_t aFin, bool aFinLigne) {
  const size_t n = FLigne.size() + (FCellule.empty() ? 0 : 1);
  // A last cell with no end word of its own ends where the row's word starts, which brings both
  // lists up to one entry per cell.
  while (FFinsCellules.size() < n) {
    FFinsCellules.push_back(aDebutMot);
    FFormatsCellules.push_back(Format());
  }
  // A new table, or one more row in the same table, is the sign that TerminerLigne added a row.
  const QTextTable* lAvant = FTable;
  const int lLignes = FTable ? FTable->rows() : 0;
  TerminerLigne(aFin, aFinLigne);
  // The rows of headers and footers are not edited in the view: only the body's are kept.
  if (n > 0 && FCibleTable == cbCorps && FTable && (FTable != lAvant || FTable->rows() != lLignes)) {
    TLigneLue l{FTable, FTable->rows() - 1, FDebutLigne, aFin, std::move(FFinsCellules), std::move(FFormatsCellules)};
    for (int k = 0; k < std::min(static_cast<int>(n), FTable->columns()); ++k) {
      const QTextTableCell c = FTable->cellAt(l.Ligne, k);
      // A cell merged down belongs to the row its merge starts on. Qt keeps a cell's first
      // block char format on the cell's mark, with the merge: writing it would drop the merge.
      if (c.row() == l.Ligne && c.column() == k && c.firstPosition() == c.lastPosition())
        c.firstCursorPosition().setBlockCharFormat(l.FormatsCellules[static_cast<size_t>(k)]);
    }
    Lignes.push_back(std::move(l));
  }
  // npos means that no row has begun, which lets DebutDefinitionLigne note the next start.
  FDebutLigne = std::string::npos;
  FFinsCellules.clear();
  FFormatsCellules.clear();
}

// Only the first content of an element sets its start; later calls return at once. A provisional
// start noted earlier wins over aDebut, and the first element of all also marks where the body
// starts.
void TLecteurRTF::Contenu(size_t aDebut) {
  if (FDebutElement != std::string::npos) return;
  FDebutElement = FDebutProvisoire != std::string::npos ? FDebutProvisoire : aDebut;
  if (FTexte.FStructure.DebutCorps == std::string::npos) FTexte.FStructure.DebutCorps = FDebutElement;
}

// Turns the pieces gathered in FLigne into a row of the document's table. The order matters:
// create the row, merge down, merge across, queue the cell formats, then insert the text.
void TLecteurRTF::TerminerLigne(size_t aFin, bool aFinLigne) {
  // Nested tables still open become pieces of FCellule, so this must come before the test for an
  // unfinished cell.
  FermerImbrications(1);
  FBlocFormate = QTextBlock();
  if (!FCellule.empty()) {
    FLigne.push_back(std::move(FCellule));
    FCellule.clear();
  }
  if (FLigne.empty()) {
    if (aFinLigne) FinLigneLue(aFin);
    return;
  }
  // The wider of cells read and cells defined: 2 cells read under a definition of 3 give 3
  // columns, the last one empty.
  const int n = static_cast<int>(std::max(FLigne.size(), static_cast<size_t>(FDefinition.Colonnes())));
  QTextCursor& c = FCurseurs[FCibleTable];
  // A row joins the open table only with the same number of columns; otherwise a new table starts
  // and the merges in progress are forgotten.
  if (FTableOuverte && FTable && FTable->columns() == n) {
    FTable->appendRows(1);
  } else {
    FDebutsFusions.clear();
    QTextTableFormat t = FDefinition.FormatTable(n, LargeurTexte());
    if (FDecalage[0] != 0 && !(t.alignment() & (Qt::AlignHCenter | Qt::AlignRight)))
      t.setLeftMargin(t.leftMargin() + FDecalage[0] * FUnites);
    // An empty block has length 1, its separator; a longer one holds text, and the table then
    // needs a block after it.
    if (c.block().length() > 1) c.insertBlock();
    FTable = c.insertTable(1, n, t);
  }
  const int lLigne = FTable->rows() - 1;
  // Cells merged down: the row's cell joins the one above before any of
  // the row's text goes in (merging takes a cell's mark out of the text).
  FDebutsFusions.resize(static_cast<size_t>(n), -1);
  std::vector<bool> lFusionnees(static_cast<size_t>(n), false);
  for (int k = 0; k < n; ++k) {
    // Row where the merge down this column began, or -1 when none is running. A merge begun on row
    // 2 and continued on row 4 covers 4 - 2 + 1 = 3 rows.
    int& lDebut = FDebutsFusions[static_cast<size_t>(k)];
    const TDefinitionLigne::TFusion f = FDefinition.Fusion(k);
    if (f == TDefinitionLigne::fuSuite && lDebut >= 0 && FTable->cellAt(lLigne - 1, k).columnSpan() == 1) {
      FTable->mergeCells(lDebut, k, lLigne - lDebut + 1, 1);
      lFusionnees[static_cast<size_t>(k)] = true;
    } else {
      // A continuation that could not be merged also lands here and gives -1, so the rows below it
      // do not join either.
      lDebut = f == TDefinitionLigne::fuPremiere ? lLigne : -1;
    }
  }
  // Comes after the merges down, because it leaves out the cells they have already taken.
  FusionnerLigne(lLigne, n, lFusionnees);
  for (int k = 0; k < n; ++k) {
    if (lFusionnees[static_cast<size_t>(k)]) continue;
    QTextTableCellFormat f = FDefinition.FormatCellule(k, FCouleurs);
    // Qt lays a cell's first paragraph out without its space before and
    // its last one without its space after; word processors keep both.
    if (static_cast<size_t>(k) < FLigne.size()) {
      const std::vector<TMorceau>& lMorceaux = FLigne[static_cast<size_t>(k)];
      // Only the pieces that end a paragraph carry a block format, so the first of them describes
      // the cell's first paragraph, even when text pieces come before it.
      const auto lPremier = std::find_if(lMorceaux.begin(), lMorceaux.end(), [](const TMorceau& m) {
        return m.Genre == TMorceau::Paragraphe || m.Genre == TMorceau::FinCellule;
      });
      if (lPremier != lMorceaux.end()) f.setTopPadding(f.topPadding() + lPremier->Bloc.topMargin());
      if (!lMorceaux.empty() && lMorceaux.back().Genre == TMorceau::FinCellule)
        f.setBottomPadding(f.bottomPadding() + lMorceaux.back().Bloc.bottomMargin());
    }
    FFormatsCellulesTables.push_back({FTable, lLigne, k, f});
  }
  for (int k = 0; k < static_cast<int>(FLigne.size()); ++k) {
    const bool lFusionnee = lFusionnees[static_cast<size_t>(k)];
    // A merged cell's own text, if any, goes after the merged cell's.
    QTextCursor cc =
        lFusionnee ? FTable->cellAt(lLigne, k).lastCursorPosition() : FTable->cellAt(lLigne, k).firstCursorPosition();
    bool lTexteFusionne = false;
    for (const TMorceau& m : FLigne[static_cast<size_t>(k)]) {
      // The block at the cursor belongs to the cell above, and the end mark would overwrite its
      // format.
      if (lFusionnee && m.Genre == TMorceau::FinCellule) continue;
      // The new block is made at the first piece to insert, so a merged cell with nothing but its
      // end mark adds no empty line.
      if (lFusionnee && !lTexteFusionne) {
        cc.insertBlock();
        lTexteFusionne = true;
      }
      if (m.Genre == TMorceau::Texte) {
        // Taken before the insertion moves the cursor: character i of the piece then stands at p +
        // i, with its own source bytes.
        const int p = cc.position();
        cc.insertText(m.Chaine, m.Format);
        for (int i = 0; i < m.Chaine.size(); ++i)
          NoterCellule(p + i, m.Chaine[i].unicode(), m.Spans[static_cast<size_t>(i)].first,
                       m.Spans[static_cast<size_t>(i)].second);
      } else if (m.Genre == TMorceau::Paragraphe) {
        // The format is known only at the paragraph's end, so it is set on the block just filled
        // before the next one opens.
        cc.setBlockFormat(m.Bloc);
        // A box's paragraphs split from their anchor's have no bytes of their own.
        if (!m.Spans.empty())
          NoterCellule(cc.position(), QChar::ParagraphSeparator, m.Spans[0].first, m.Spans[0].second);
        else
          NoterCellule(cc.position(), 0, 0, 0);
        cc.insertBlock(m.Bloc, m.Format);
      } else if (m.Genre == TMorceau::FinCellule) {
        cc.setBlockFormat(m.Bloc);
        // Character 0 leaves no entry in the body; in headers and footers it leaves an end mark
        // (see NoterCellule).
        NoterCellule(cc.position(), 0, 0, 0);
      } else if (m.Genre == TMorceau::Table) {
        InsererTableImbriquee(cc, *m.Lignes);
      } else {
        NoterCellule(cc.position(), QChar::ObjectReplacementCharacter, m.Spans[0].first, m.Spans[0].second);
        cc.insertImage(m.Format.toImageFormat());
      }
    }
  }
  FLigne.clear();
  // One past the last cell's end is outside the table, where the text that follows belongs.
  c.setPosition(FTable->lastPosition() + 1);
  // The next row may still be appended; Curseur closes the table as soon as something is written
  // outside it.
  FTableOuverte = true;
  if (FPositionLigne < 0) FPositionLigne = FTable->cellAt(lLigne, 0).firstPosition() - 1;
  if (aFinLigne) FinLigneLue(aFin);
}

// Merges cells across one row and flags those absorbed in aFusionnees. With a first cell at 1 and
// continuations at 2 and 3, m stops at 4, three columns are merged, 2 and 3 are flagged, and the
// scan resumes at 4.
void TLecteurRTF::FusionnerLigne(int aLigne, int n, std::vector<bool>& aFusionnees) {
  // Header rows must follow each other from the top: row 1 counts only if row 0 already does.
  const bool lEntete = FDefinition.Entete() && FTable->format().headerRowCount() == aLigne;
  // A cell can take part only if no merge, across or down, involves it yet.
  auto lSeule = [&](int k) {
    const QTextTableCell c = FTable->cellAt(aLigne, k);
    return !aFusionnees[static_cast<size_t>(k)] && c.row() == aLigne && c.column() == k && c.rowSpan() == 1 &&
           c.columnSpan() == 1 && FDefinition.Fusion(k) == TDefinitionLigne::fuAucune;
  };
  for (int k = 0; k < n; ++k) {
    if (FDefinition.FusionLigne(k) != TDefinitionLigne::fuPremiere || !lSeule(k)) continue;
    int m = k + 1;
    while (m < n && FDefinition.FusionLigne(m) == TDefinitionLigne::fuSuite && lSeule(m)) ++m;
    if (m - k < 2) continue;
    FTable->mergeCells(aLigne, k, 1, m - k);
    for (int x = k + 1; x < m; ++x) aFusionnees[static_cast<size_t>(x)] = true;
    k = m - 1;
  }
  if (lEntete) {
    QTextTableFormat t = FTable->format();
    t.setHeaderRowCount(aLigne + 1);
    FTable->setFormat(t);
  }
}

// Depth 2 is entry 0, since depth 1 is the outer row held in FCellule and FLigne. Depths are
// clamped to 2..ImbricationMax and missing levels are created, so a reference from here should not
// be kept while levels are added or removed.
TLecteurRTF::TNiveau& TLecteurRTF::Niveau(int aProfondeur) {
  const size_t k = static_cast<size_t>(std::clamp(aProfondeur, 2, ImbricationMax) - 2);
  if (FNiveaux.size() <= k) FNiveaux.resize(k + 1);
  return FNiveaux[k];
}

// The list that receives pieces at the group's depth. Asking for it closes deeper tables first,
// since content at a shallower depth means they are over.
std::vector<TMorceau>& TLecteurRTF::Cellule(const TEtatGroupe& g) {
  const int d = std::clamp(g.Imbrication, 1, ImbricationMax);
  FermerImbrications(d);
  return d == 1 ? FCellule : Niveau(d).Cellule;
}

// Closes the levels deeper than aProfondeur, innermost first. With depths 2 and 3 open and
// aProfondeur 1, the table of depth 3 becomes a piece of depth 2's cell, then that of depth 2 a
// piece of FCellule. Unfinished cells and rows are kept, and a table without rows is dropped.
void TLecteurRTF::FermerImbrications(int aProfondeur) {
  while (static_cast<int>(FNiveaux.size()) + 1 > aProfondeur) {
    TNiveau& n = FNiveaux.back();
    if (!n.Cellule.empty()) n.Ligne.push_back(std::move(n.Cellule));
    if (!n.Ligne.empty()) n.Lignes.push_back({n.Definition, std::move(n.Ligne)});
    TMorceau t;
    t.Genre = TMorceau::Table;
    t.Lignes = std::make_shared<std::vector<TLigneImbriquee>>(std::move(n.Lignes));
    // The level goes before the piece is stored, so that back() is now the parent.
    FNiveaux.pop_back();
    if (!t.Lignes->empty()) (FNiveaux.empty() ? FCellule : FNiveaux.back().Cellule).push_back(std::move(t));
  }
}

void TLecteurRTF::FinCelluleImbriquee(const TEtatGroupe& g) {
  Vider();
  std::vector<TMorceau>& c = Cellule(g);
  if (g.Destination == dsTexte) {
    TMorceau lFin;
    lFin.Genre = TMorceau::FinCellule;
    lFin.Bloc = FormatBloc(g);
    c.push_back(std::move(lFin));
  }
  // Cellule has already created this level, so the call adds none and c stays valid.
  TNiveau& n = Niveau(g.Imbrication);
  n.Ligne.push_back(std::move(c));
  c.clear();
}

// Handles the words of a nested row: trowd empties the level's definition, nestrow ends the row,
// and the others feed the definition.
void TLecteurRTF::LigneImbriquee(const TEtatGroupe& g, std::string_view m, int p, bool aAvecParam) {
  if (g.Imbrication < 2) return;
  Cellule(g);  // deeper tables end
  TNiveau& n = Niveau(g.Imbrication);
  if (m == "trowd") {
    n.Definition.Vider();
  } else if (m == "nestrow") {
    if (!n.Cellule.empty()) n.Ligne.push_back(std::move(n.Cellule));
    n.Cellule.clear();
    // The definition is copied and stays in place, so a following row without its own trowd uses
    // it again.
    n.Lignes.push_back({n.Definition, std::move(n.Ligne)});
    n.Ligne.clear();
  } else {
    n.Definition.Mot(m, p, aAvecParam);
  }
}

void TLecteurRTF::MargesDeCellule(QTextTableCellFormat& f, const std::vector<TMorceau>& aMorceaux) {
  const auto lPremier = std::find_if(aMorceaux.begin(), aMorceaux.end(), [](const TMorceau& m) {
    return m.Genre == TMorceau::Paragraphe || m.Genre == TMorceau::FinCellule;
  });
  if (lPremier != aMorceaux.end()) f.setTopPadding(f.topPadding() + lPremier->Bloc.topMargin());
  if (!aMorceaux.empty() && aMorceaux.back().Genre == TMorceau::FinCellule)
    f.setBottomPadding(f.bottomPadding() + aMorceaux.back().Bloc.bottomMargin());
}

// Inserts a finished nested table at the cursor and calls itself for the tables within its cells.
// All rows are known here, so the table is created at full size, with the widest row giving the
// columns and the first row's definition giving the table format.
void TLecteurRTF::InsererTableImbriquee(QTextCursor& aCurseur, const std::vector<TLigneImbriquee>& aLignes) {
  int n = 0;
  for (const TLigneImbriquee& l : aLignes)
    n = std::max({n, static_cast<int>(l.Cellules.size()), l.Definition.Colonnes()});
  if (n == 0) return;
  const int lLignes = static_cast<int>(aLignes.size());
  QTextTable* t = aCurseur.insertTable(lLignes, n, aLignes.front().Definition.FormatTable(n, 0));
  for (int r = 0; r < lLignes; ++r) {
    const TLigneImbriquee& l = aLignes[static_cast<size_t>(r)];
    for (int k = 0; k < n; ++k) {
      QTextTableCellFormat f = l.Definition.FormatCellule(k, FCouleurs);
      if (static_cast<size_t>(k) < l.Cellules.size()) MargesDeCellule(f, l.Cellules[static_cast<size_t>(k)]);
      FFormatsCellulesTables.push_back({t, r, k, f});
    }
    for (int k = 0; k < static_cast<int>(l.Cellules.size()); ++k) {
      QTextCursor c = t->cellAt(r, k).firstCursorPosition();
      for (const TMorceau& m : l.Cellules[static_cast<size_t>(k)]) {
        if (m.Genre == TMorceau::Texte) {
          const int p = c.position();
          c.insertText(m.Chaine, m.Format);
          for (int i = 0; i < m.Chaine.size(); ++i)
            NoterCellule(p + i, m.Chaine[i].unicode(), m.Spans[static_cast<size_t>(i)].first,
                         m.Spans[static_cast<size_t>(i)].second);
        } else if (m.Genre == TMorceau::Paragraphe) {
          c.setBlockFormat(m.Bloc);
          if (!m.Spans.empty())
            NoterCellule(c.position(), QChar::ParagraphSeparator, m.Spans[0].first, m.Spans[0].second);
          else
            NoterCellule(c.position(), 0, 0, 0);
          c.insertBlock(m.Bloc, m.Format);
        } else if (m.Genre == TMorceau::FinCellule) {
          c.setBlockFormat(m.Bloc);
          NoterCellule(c.position(), 0, 0, 0);
        } else if (m.Genre == TMorceau::Table) {
          InsererTableImbriquee(c, *m.Lignes);
        } else {
          NoterCellule(c.position(), QChar::ObjectReplacementCharacter, m.Spans[0].first, m.Spans[0].second);
          c.insertImage(m.Format.toImageFormat());
        }
      }
    }
  }
  // Leaves the caller's cursor after the table, so the pieces that follow it in the same cell do
  // not go into it.
  aCurseur.setPosition(t->lastPosition() + 1);
}

// Elsewhere the caller writes a cell end as a tab and a row end as a paragraph.
bool TLecteurRTF::AvecTables(const TEtatGroupe& g) {
  return g.Cible == cbCorps || g.Cible == cbEnTete || g.Cible == cbPied;
}

// Exchanges the whole state of the table being read with x. A second call with the same x brings
// it back, so a new field of that state has to be swapped here too, or it would leak from one text
// into the other.
void TLecteurRTF::EchangerTable(TTableEnCours& x) {
  std::swap(FDefinition, x.Definition);
  std::swap(FCellule, x.Cellule);
  std::swap(FNiveaux, x.Niveaux);
  std::swap(FLigne, x.Ligne);
  std::swap(FTable, x.Table);
  std::swap(FTableOuverte, x.Ouverte);
  std::swap(FDebutsFusions, x.DebutsFusions);
  std::swap(FDebutLigne, x.DebutLigne);
  std::swap(FFinsCellules, x.FinsCellules);
  std::swap(FFormatsCellules, x.FormatsCellules);
  std::swap(FPositionLigne, x.PositionLigne);
  std::swap(FCibleTable, x.Cible);
}

// What the margins and the two side offsets leave of the paper: 12000 with margins of 1000 and
// 1000 and offsets of 200 and 0 gives 9800.
int TLecteurRTF::LargeurTexte() const {
  return FTexte.FStructure.LargeurPapier - FTexte.MargeGauche - FTexte.MargeDroite - FDecalage[0] - FDecalage[1];
}

void TLecteurRTF::FinLigneLue(size_t aFin) {
  if (FCibleTable == cbCorps && FPositionLigne >= 0 && FTable && FDebutElement != std::string::npos) {
    BordsLignes.push_back({FPositionLigne, static_cast<uint32_t>(FDebutElement)});
    // Overwritten at each row, so the entry ends up with the end of the table's last row.
    FFinsTables[FTable] = {FTable, static_cast<uint32_t>(aFin)};
  }
  FPositionLigne = -1;
  FinElement();
}

// Only a definition met before any content of the row sets its start; one repeated after the cells
// still empties the definition but leaves the start alone.
void TLecteurRTF::DebutDefinitionLigne(size_t aDebut) {
  if (FLigne.empty() && FCellule.empty() && FEnCours.isEmpty() && FDebutLigne == std::string::npos)
    FDebutLigne = aDebut;
  FDefinition.Vider();
}

void TLecteurRTF::FinCelluleLue(const TMotLu& x) {
  TEtatGroupe& g = x.g;
  if (x.m == "nestcell" && AvecTables(g) && g.Imbrication > 1) {
    FinCelluleImbriquee(g);
  } else if (AvecTables(g)) {
    if (g.Destination == dsTexte) FinParagrapheNumerote();
    // Pending text is written out before the nested levels close, or it would miss the cell it
    // belongs to.
    Vider();
    FermerImbrications(1);
    FFinsCellules.push_back(x.j.Debut);
    FFormatsCellules.push_back(Format());
    // The cell's last paragraph, ended by the cell: its own format.
    if (g.Destination == dsTexte) {
      TMorceau lFin;
      lFin.Genre = TMorceau::FinCellule;
      lFin.Bloc = FormatBloc(g);
      FCellule.push_back(std::move(lFin));
    }
    FLigne.push_back(std::move(FCellule));
    FCellule.clear();
  } else {
    Texte(QChar('\t'), x.D, x.F);
  }
}

void TLecteurRTF::FinLigneMot(const TMotLu& x) {
  const TEtatGroupe& g = x.g;
  if (x.m == "nestrow" && AvecTables(g) && g.Imbrication > 1) {
    LigneImbriquee(g, x.m, x.p, x.j.AParam);
  } else if (AvecTables(g)) {
    // The text still pending belongs to the row's last cell, so it is stored before the row is
    // built.
    Vider();
    // A nested row is part of the row that holds it.
    NoterLigne(x.j.Debut, x.j.Fin, x.m == "row");
  } else {
    Paragraphe(x.D, x.F);
  }
}

}  // namespace LecteurRTF_detail
