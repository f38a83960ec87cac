// The carry-back of the view's edits into the letter's bytes. When an edit
// is to be carried, CarteEdition, on the view built again from the bytes
// (the same as the edited one was when built, IdentifierVue included), keys
// each of its characters (its text, a picture's name, a table cell's
// identity) and notes where text typed before it goes in the bytes and in
// what formatting. Reporter lines the edited view up
// with the view as built and writes its edits where they were made (text
// typed or deleted, formatting changed over runs of text, pictures and whole
// table rows deleted), the rest byte for byte; nothing when an edit has no
// exact place in the bytes. The letter then checks, with Apparence, that the
// bytes show as the edited view did, and refuses the edit otherwise.
#pragma once

#include <QColor>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/courriers/LecteurRTF.h"
#include "documents/courriers/TexteRiche.h"

class QTextDocument;

namespace TexteRiche_detail {
// A table row of the view as built: its bytes and its cells' identities.
struct TLigneVue {
  size_t Debut, Fin;
  std::vector<int> Cellules;
};

struct TCarteEdition {
  std::vector<QString> Cles, Formats;  // by position, as built
  std::vector<size_t> Insertion;       // by position, one more: where text typed before it goes
  std::vector<QString> Contexte;       // the formatting in effect there, empty when not known
  std::vector<bool> ApresTable;        // there a paragraph must leave the table first
  std::vector<TLigneVue> Lignes;
  std::vector<QColor> Couleurs;
  QString FamilleDefaut;
};

// Gives a view just built its tables' and cells' identities (numbered in
// the order of its rows, so a view built again from the same bytes gets the
// same) and the letter's default font.
void IdentifierVue(QTextDocument& d, const std::vector<TLigneLue>& aLignes, const TTexteRiche::TStructure& s);
// The map of a view just built from aSource (aCarte: its body characters by
// position); identifies it first (IdentifierVue).
std::unique_ptr<TCarteEdition> CarteEdition(QTextDocument& d, const std::vector<TCaractereRTF>& aCarte,
                                            const std::vector<TLigneLue>& aLignes, const std::vector<QColor>& aCouleurs,
                                            std::string_view aSource, const TTexteRiche::TStructure& s);
// The bytes with the view's edits carried in, or nothing when an edit has no
// exact place in them.
std::optional<std::string> Reporter(const TCarteEdition& m, QTextDocument& d, const std::vector<TCaractereRTF>& aCarte,
                                    const std::string& aSource, const TTexteRiche::TStructure& s);
// What the view shows, to compare an edited view with the one its bytes make.
std::vector<QString> Apparence(const QTextDocument& d, const QString& aFamille);
}  // namespace TexteRiche_detail
