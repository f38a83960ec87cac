// The reader's shapes and frames: a shape's properties and the box its text
// or picture goes into, a positioned paragraph's box; declared in
// LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace LecteurRTF_detail {
// A shape's number g.Forme is its place in FCadres counted from 1, so 0 means no box. It stays 0
// in a note or once CadresMax boxes exist; MotForme and ValeurForme then do nothing, and
// DebutContenuCadre leaves the content in the surrounding text.
void TLecteurRTF::OuvrirForme(TEtatGroupe& g) {
  Vider();
  g.Destination = dsForme;
  g.Forme = 0;
  FFormeBords = {};
  g.FormeEnCellule = g.DansTable ? g.Imbrication : 0;
  if (g.Cible != cbNote && FTexte.FCadres.size() < CadresMax) {
    FTexte.FCadres.push_back(TCadre{});
    g.Forme = static_cast<int>(FTexte.FCadres.size());
  }
}

// A property's name and value come in sibling groups, so FNomPropriete has to outlive the "sn"
// group: the "sv" group that follows is sorted by it, as a picture, a value to read or something
// to skip.
void TLecteurRTF::OuvrirGroupeForme(TEtatGroupe& g, std::string_view m) {
  if (m == "shpinst" || m == "sp") return;
  if (m == "sn") {
    g.Destination = dsNomPropriete;
    FNomPropriete.clear();
  } else if (m == "sv" && FNomPropriete == QLatin1String("pib")) {
    DebutContenuCadre(g, true);
  } else if (m == "sv" && ProprieteFormeLue(FNomPropriete)) {
    g.Destination = dsValeurPropriete;
    FValeurPropriete.clear();
  } else if (m == "shptxt") {
    DebutContenuCadre(g, false);
  } else {
    g.Destination = dsIgnore;  // other properties, and what a reader without shapes shows (\shprslt)
  }
}

// Must list each name ValeurForme handles, "pib" going its own way: the value of a name missing
// here is ignored before it gets there.
bool TLecteurRTF::ProprieteFormeLue(const QString& n) {
  for (const char* x : {"posrelh", "posrelv", "fBehindDocument", "fLayoutInCell", "dxWrapDistLeft", "dyWrapDistTop",
                        "dxWrapDistRight", "dyWrapDistBottom"})
    if (n == QLatin1String(x)) return true;
  return false;
}

// The four edges arrive one word at a time, so they are kept in FFormeBords and the box is worked
// out again after each known word; it is right only once all four are in.
void TLecteurRTF::MotForme(const TEtatGroupe& g, std::string_view m, int p) {
  if (g.Forme <= 0) return;
  TCadre& c = FTexte.FCadres[static_cast<size_t>(g.Forme - 1)];
  const int32_t v = Longueur(p);
  if (m == "shpleft") FFormeBords[0] = v;
  else if (m == "shptop") FFormeBords[1] = v;
  else if (m == "shpright") FFormeBords[2] = v;
  else if (m == "shpbottom") FFormeBords[3] = v;
  else if (m == "shpbxpage") c.ReperX = TCadre::rpPage;
  else if (m == "shpbxmargin" || m == "shpbxcolumn") c.ReperX = TCadre::rpMarge;
  else if (m == "shpbypage") c.ReperY = TCadre::rpPage;
  else if (m == "shpbymargin") c.ReperY = TCadre::rpMarge;
  else if (m == "shpbypara") c.ReperY = TCadre::rpParagraphe;
  else if (m == "shpwr") c.Habillage = std::clamp(p, 1, 5);
  else if (m == "shpwrk")
    c.Cotes = std::clamp(p, 0, 3);
  else if (m == "shpfblwtxt")
    c.Derriere = p != 0;
  else return;
  // Right and bottom edges before the left and top ones, or reversed: the box is between them.
  c.Gauche = std::min(FFormeBords[0], FFormeBords[2]);
  c.Haut = std::min(FFormeBords[1], FFormeBords[3]);
  // Edges of 3000 and 1000 give a width of 2000 from 1000; equal edges, or none read yet, give 1
  // rather than an empty box.
  c.Largeur = std::clamp(std::abs(FFormeBords[2] - FFormeBords[0]), 1, LongueurMax);
  c.Hauteur = std::clamp(std::abs(FFormeBords[3] - FFormeBords[1]), 1, LongueurMax);
}

// Writes some of the same fields as MotForme, so the later of the two wins. A value that isn't a
// whole number leaves the box as it was.
void TLecteurRTF::ValeurForme(const TEtatGroupe& g) {
  if (g.Forme <= 0) return;
  TCadre& c = FTexte.FCadres[static_cast<size_t>(g.Forme - 1)];
  bool lNombre = false;
  const int v = FValeurPropriete.trimmed().toInt(&lNombre);
  if (!lNombre) return;
  if (FNomPropriete == QLatin1String("posrelh")) c.ReperX = v == 1 ? TCadre::rpPage : TCadre::rpMarge;
  if (FNomPropriete == QLatin1String("posrelv"))
    c.ReperY = v == 1 ? TCadre::rpPage : v == 0 ? TCadre::rpMarge : TCadre::rpParagraphe;
  if (FNomPropriete == QLatin1String("fBehindDocument")) c.Derriere = v != 0;
  if (FNomPropriete == QLatin1String("fLayoutInCell")) c.DansSaCellule = v != 0;
  // The room kept around the box, in EMUs (635 a twip).
  static const QLatin1String lEcarts[] = {QLatin1String("dxWrapDistLeft"), QLatin1String("dyWrapDistTop"),
                                          QLatin1String("dxWrapDistRight"), QLatin1String("dyWrapDistBottom")};
  // 114300 EMUs become 180 twips, a negative distance 0. Ecarts runs left, top, right, bottom, the
  // order CadreParagraphe fills too.
  for (size_t k = 0; k < 4; ++k)
    if (FNomPropriete == lEcarts[k]) c.Ecarts[k] = std::clamp(v / 635, 0, LongueurMax);
}

void TLecteurRTF::DebutContenuCadre(TEtatGroupe& g, bool aImage) {
  g.Destination = dsTexte;
  if (g.Forme <= 0) return;
  Vider();
  const bool lCellule = AvecTables(g) && g.DansTable;
  // Closes the paragraph before the shape in its own format, so it must come before g.Bloc and
  // g.Par are reset.
  if (lCellule) FinParagrapheCellule(g, FormatBloc(g));
  g.Cadre = g.Forme;
  g.Bloc = QTextBlockFormat();
  g.Par = TParagrapheLu{};
  FTexte.FCadres[static_cast<size_t>(g.Forme - 1)].Image = aImage;
  if (g.Cible == cbEnTete || g.Cible == cbPied) NoterEnTete(0, 0, 0);
  if (lCellule) return;
  QTextCursor& c = Curseur();
  // An empty block has length 1, its separator; it is reused, so no blank paragraph is left before
  // the box.
  if (c.block().length() > 1) c.insertBlock();
  FBlocFormate = QTextBlock();
}

void TLecteurRTF::FinContenuCadre(const TEtatGroupe& g) {
  if (g.Cible == cbEnTete || g.Cible == cbPied) NoterEnTete(0, 0, 0);
  if (AvecTables(g) && g.DansTable) {
    FinParagrapheCellule(g, FormatBloc(g));
    return;
  }
  QTextCursor& c = FCurseurs[g.Cible];
  // The explicit default format keeps the text after the box from inheriting the block format of
  // its last paragraph.
  if (c.block().length() > 1) c.insertBlock(QTextBlockFormat());
  FBlocFormate = QTextBlock();
}

// Adds a paragraph end only after text or a picture, so an empty cell or a second call in a row
// gains no blank paragraph.
void TLecteurRTF::FinParagrapheCellule(const TEtatGroupe& g, const QTextBlockFormat& aBloc) {
  std::vector<TMorceau>& c = Cellule(g);
  if (c.empty() || (c.back().Genre != TMorceau::Texte && c.back().Genre != TMorceau::Image)) return;
  TMorceau m;
  m.Genre = TMorceau::Paragraphe;
  m.Bloc = aBloc;
  m.Format = Format();
  c.push_back(std::move(m));
}

int TLecteurRTF::CadreParagraphe(const TParagrapheLu::TPosition& x) const {
  // Tested before the limit, so a paragraph at the same position as the last box still joins it
  // when the list is full.
  if (FCadreParagraphe.first > 0 && FCadreParagraphe.second == x) return FCadreParagraphe.first;
  if (FTexte.FCadres.size() >= CadresMax) return 0;
  TCadre c;
  c.Gauche = x.X;
  c.Haut = x.Y;
  // Without a width the box takes the text's: 11906 of paper less two margins of 1134 gives 9638.
  c.Largeur = x.Largeur > 0 ? x.Largeur
                            : std::max(1, FTexte.FStructure.LargeurPapier - FTexte.MargeGauche - FTexte.MargeDroite);
  c.Hauteur = std::max(1, x.Hauteur);
  // A plain cast: the position's numbers must stay equal to those of TRepere.
  c.ReperX = static_cast<TCadre::TRepere>(x.ReperX);
  c.ReperY = static_cast<TCadre::TRepere>(x.ReperY);
  c.Habillage = x.Habillage;
  c.Ecarts = {x.EcartX, x.EcartY, x.EcartX, x.EcartY};
  c.HauteurTexte = !x.HauteurExacte;
  FTexte.FCadres.push_back(c);
  FCadreParagraphe = {static_cast<int>(FTexte.FCadres.size()), x};
  return FCadreParagraphe.first;
}

}  // namespace LecteurRTF_detail
