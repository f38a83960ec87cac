// List control with named columns: declaration, display and complete orders,
// creation order, widths, and the cell drawing that dispatches to the columns.
#include <algorithm>

#include "ui/VclDialogue.h"
#include "ui/vclliste.h"

// Maps a grid of numbered columns onto declared columns that carry a name, a title, a width and
// their own drawing and editing procedures. A descriptor's identifier is its index in colonnes_
// plus one, and three lists of identifiers arrange them: the complete order, the display order,
// where index i is grid column i, and the creation order. The display order stays a subsequence of
// the complete order, so a hidden column keeps a place to come back to. Changes made by name or
// identifier go to the descriptors and orders first, then AppliquerColonnes pushes them to the
// grid. Changes made on the grid itself come back through LargeursColonnesChangees and
// ColonneDeplacee.
VESTRAL_CLASSE_IMPL(TKalStringList, TKalDrawList)

namespace vclliste_colonnes_detail {
std::string Couper(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Gives a 1-based position, 0 when the identifier is absent. Used as a 0-based insertion index,
// the same number means "just after that entry", which several callers rely on.
int Position(const std::vector<int>& ordre, int id) {
  auto it = std::find(ordre.begin(), ordre.end(), id);
  return it == ordre.end() ? 0 : static_cast<int>(it - ordre.begin()) + 1;
}

void Retirer(std::vector<int>& ordre, int id) {
  auto it = std::find(ordre.begin(), ordre.end(), id);
  if (it != ordre.end()) ordre.erase(it);
}
}  // namespace vclliste_colonnes_detail

TKalStringList::TKalStringList(TComponent* AOwner) : TKalDrawList(AOwner) {
  HintCursor = 2;
  ReinitialiserCellules();
}

TKalStringList::~TKalStringList() = default;

DescripteurColonne* TKalStringList::Desc(int Id) {
  return Id >= 1 && Id <= static_cast<int>(colonnes_.size()) ? colonnes_[static_cast<size_t>(Id - 1)].get() : nullptr;
}
const DescripteurColonne* TKalStringList::Desc(int Id) const {
  return Id >= 1 && Id <= static_cast<int>(colonnes_.size()) ? colonnes_[static_cast<size_t>(Id - 1)].get() : nullptr;
}
// Takes a 0-based grid column, unlike the public accessors, whose positions start at 1. Yields
// null when no named column is shown there.
const DescripteurColonne* TKalStringList::DescAffiche(int Col) const {
  return Col >= 0 && Col < static_cast<int>(ordreAffichage_.size()) ? Desc(ordreAffichage_[static_cast<size_t>(Col)])
                                                                     : nullptr;
}

int TKalStringList::AjouterColonne(const std::string& NomDonne, int Largeur, ProcedureDessinCellule DessinTitre,
                                   ProcedureDessinCellule DessinCreation, ProcedureDessinCellule DessinDonnee,
                                   ProcedureEdition Edition, const std::string& Titre) {
  using namespace vclliste_colonnes_detail;
  // Cut before the search, and ChercherColonne cuts its argument the same way, so a longer name
  // still finds its column. With a duplicate name the search returns the first declaration; the
  // later one is reached by the identifier returned here.
  const std::string nom = Couper(NomDonne, 30);
  // A declaration problem is reported and the declaration goes on.
  if (nom.empty())
    MessageKal(true, "ATTENTION : impossible de g\xE9rer une colonne nomm\xE9" "e '' ", "", gmkNormal, bmkFermer);
  else if (ChercherColonne(nom) > 0)
    MessageKal(true, "ATTENTION : la colonne nomm\xE9" "e '" + nom + "' existe d\xE9j\xE0 ", "", gmkNormal, bmkFermer);
  auto d = std::make_unique<DescripteurColonne>();
  const int id = static_cast<int>(colonnes_.size()) + 1;
  d->Identifiant = id;
  d->Largeur = Largeur;
  d->Nom = nom;
  d->DessinTitre = std::move(DessinTitre);
  d->DessinCreation = std::move(DessinCreation);
  d->DessinDonnee = std::move(DessinDonnee);
  d->Edition = std::move(Edition);
  d->Titre = Couper(Titre, 255);
  colonnes_.push_back(std::move(d));
  ordreComplet_.push_back(id);
  ordreAffichage_.push_back(id);
  ordreCreation_.push_back(id);
  AppliquerColonnes();
  // Each declaration clears the right fixed columns, so they have to be set after the last column
  // is added.
  rightFixedCols_ = 0;
  return id;
}

// Identifiers start again at 1 after this, so one kept from before would designate whatever column
// is declared next under that number.
void TKalStringList::SupprimerColonnes() {
  colonnes_.clear();
  ordreComplet_.clear();
  ordreAffichage_.clear();
  ordreCreation_.clear();
}

int TKalStringList::ChercherColonne(const std::string& Nom) const {
  const std::string n = vclliste_colonnes_detail::Couper(Nom, 30);
  for (const auto& d : colonnes_)
    if (d->Nom == n) return d->Identifiant;
  return -1;
}

std::string TKalStringList::GetNomColonne(int Id) const {
  const DescripteurColonne* d = Desc(Id);
  return d ? d->Nom : std::string();
}

int TKalStringList::GetColonneAffichee(int Pos) const {
  return Pos >= 1 && Pos <= static_cast<int>(ordreAffichage_.size()) ? ordreAffichage_[static_cast<size_t>(Pos - 1)]
                                                                      : -1;
}

std::string TKalStringList::GetNomColonneAffichee(int Pos) const { return GetNomColonne(GetColonneAffichee(Pos)); }

int TKalStringList::GetColonneALaPosition(int Pos) const {
  return Pos >= 1 && Pos <= static_cast<int>(ordreComplet_.size()) ? ordreComplet_[static_cast<size_t>(Pos - 1)] : -1;
}

int TKalStringList::PositionColonneAffichee(int Id) const {
  return vclliste_colonnes_detail::Position(ordreAffichage_, Id);
}
int TKalStringList::PositionColonne(int Id) const { return vclliste_colonnes_detail::Position(ordreComplet_, Id); }
bool TKalStringList::EstColonneAffichee(int Id) const { return Desc(Id) && PositionColonneAffichee(Id) > 0; }

// Without a descriptor, Id is read as a 1-based grid column, which lets a list with no named
// columns answer too.
int TKalStringList::GetLargeurColonne(int Id) const {
  const DescripteurColonne* d = Desc(Id);
  return d ? d->Largeur : GetColWidths(Id - 1);
}

void TKalStringList::SetLargeurColonne(int Id, int Largeur) {
  if (DescripteurColonne* d = Desc(Id)) {
    if (d->Largeur != Largeur) {
      d->Largeur = Largeur;
      AppliquerColonnes();
    }
  } else if (Id >= 1 && Id < colCount_) {
    SetColWidths(Id - 1, Largeur);
  }
}

int TKalStringList::GetLargeurColonneParNom(const std::string& Nom) const {
  const int id = ChercherColonne(Nom);
  return id > 0 ? GetLargeurColonne(id) : GetColWidths(0);
}

void TKalStringList::SetLargeurColonneParNom(const std::string& Nom, int Largeur) {
  const int id = ChercherColonne(Nom);
  if (id > 0) SetLargeurColonne(id, Largeur);
}

void TKalStringList::DeplacerColonneParNom(const std::string& Nom, int Position) {
  const int id = ChercherColonne(Nom);
  if (id > 0) DeplacerColonne(id, Position);
}

// The position is 1-based in the complete order, hidden columns included; 0 is ignored and a value
// past the end means last. The display order is then adjusted around a shown neighbour, since the
// two orders have different lengths.
void TKalStringList::DeplacerColonne(int Id, int aPosition) {
  using namespace vclliste_colonnes_detail;
  if (aPosition == 0 || !Desc(Id)) return;
  const int ancienne = PositionColonne(Id);
  if (aPosition != ancienne) {
    Retirer(ordreComplet_, Id);
    // The size is taken after the removal, so size + 1 is the last valid place: with four columns,
    // a request for 9 gives 4.
    const int n = std::min(aPosition, static_cast<int>(ordreComplet_.size()) + 1);
    ordreComplet_.insert(ordreComplet_.begin() + (n - 1), Id);
    if (EstColonneAffichee(Id)) {
      // Walk from the new place back to the old one: the first shown column met places it.
      const int nouvelle = n;
      const int pas = nouvelle > ancienne ? -1 : 1;
      int repere = -1;
      // Only the columns jumped over can change the display order. Moving 1 to place 3 in
      // [1,2,3,4] gives [2,3,1,4], and the walk looks at place 2, then place 1. If 3 is hidden it
      // stops on 2. When every column jumped is hidden, no marker is found and the display order
      // is already right.
      for (int k = nouvelle + pas; pas < 0 ? k >= ancienne : k <= ancienne; k += pas) {
        const int autre = ordreComplet_[static_cast<size_t>(k - 1)];
        if (autre != Id && EstColonneAffichee(autre)) {
          repere = autre;
          break;
        }
      }
      if (repere > 0) {
        Retirer(ordreAffichage_, Id);
        const int p = Position(ordreAffichage_, repere);  // 1-based
        // After a move to the right the column goes just after the marker, after a move to the
        // left just before it. With [2,4] left on display and marker 2, p is 1 and column 1 is
        // inserted at index 1, giving [2,1,4].
        ordreAffichage_.insert(ordreAffichage_.begin() + (pas < 0 ? p : p - 1), Id);
      }
    }
  }
  AppliquerColonnes();
}

void TKalStringList::SetColonneAfficheeParNom(const std::string& Nom, bool Affichee) {
  const int id = ChercherColonne(Nom);
  if (id > 0) SetColonneAffichee(id, Affichee);
}

// Showing a column that is not authorised does nothing, and neither does asking for the state it
// already has.
void TKalStringList::SetColonneAffichee(int Id, bool Affichee) {
  using namespace vclliste_colonnes_detail;
  DescripteurColonne* d = Desc(Id);
  if (!d) return;
  const bool affichee = EstColonneAffichee(Id);
  if (Affichee) {
    if (affichee || !d->Autorisee) return;
    int apres = 0;  // display position of the nearest shown column before it
    // Searches leftwards in the complete order for a shown column. With [1,2,3,4] complete and
    // [1,4] shown, showing 3 skips hidden 2, finds 1 at position 1 and gives [1,3,4]. If none is
    // found, apres stays 0 and the column goes first.
    for (int k = PositionColonne(Id) - 1; k >= 1; --k) {
      const int p = Position(ordreAffichage_, ordreComplet_[static_cast<size_t>(k - 1)]);
      if (p > 0) {
        apres = p;
        break;
      }
    }
    ordreAffichage_.insert(ordreAffichage_.begin() + apres, Id);
  } else {
    if (!affichee) return;
    Retirer(ordreAffichage_, Id);
  }
  AppliquerColonnes();
}

bool TKalStringList::EstColonneAutorisee(int Id) const {
  const DescripteurColonne* d = Desc(Id);
  return d && d->Autorisee;
}

void TKalStringList::SetColonneAutoriseeParNom(const std::string& Nom, bool Autorisee) {
  const int id = ChercherColonne(Nom);
  if (id > 0) SetColonneAutorisee(id, Autorisee);
}

void TKalStringList::SetColonneAutorisee(int Id, bool Autorisee) {
  DescripteurColonne* d = Desc(Id);
  if (!d) return;
  d->Autorisee = Autorisee;
  // Withdrawing the authorisation hides the column at once; granting it again does not show it,
  // which takes a separate SetColonneAffichee.
  if (!Autorisee) SetColonneAffichee(Id, false);
}

void TKalStringList::SetColonneEditableParNom(const std::string& Nom, bool Editable) {
  const int id = ChercherColonne(Nom);
  if (id > 0) SetColonneEditable(id, Editable);
}

void TKalStringList::SetColonneEditable(int Id, bool EditableDemande) {
  // A column without an edit procedure stays non-editable whatever is asked.
  if (DescripteurColonne* d = Desc(Id)) d->Editable = EditableDemande && static_cast<bool>(d->Edition);
}

bool TKalStringList::EstColonneEditable(int Id) const {
  const DescripteurColonne* d = Desc(Id);
  return d && d->Editable;
}

// Overwrites one slot of the creation order and does not swap: assigning 3 to position 1 of
// [1,2,3] gives [3,2,3], so a full reordering must assign every slot. A position past the end goes
// to the last slot. Id is not checked here; EntreeCreationValide does that.
void TKalStringList::AffecterCorrespondanceColonne(int Id, int Position) {
  if (ordreCreation_.empty() || Position < 1) return;
  const size_t p = std::min(static_cast<size_t>(Position), ordreCreation_.size());
  ordreCreation_[p - 1] = Id;
}

// Width at which all columns fit, lines and border included: three columns of 64 with 1-pixel
// lines and a single border give 1 + 3 * 65 + 4 = 200. Room for the vertical bar is added only if
// the rows are taller than the control's present height, so the result depends on Height().
int TKalStringList::LargeurIdeale() {
  const TInfosDessin d = InfosDessin();
  int l = 1;
  for (int i = 0; i < colCount_; ++i) l += GetColWidths(i) + d.LigneV;
  if (borderStyle_ == bsSingle) l += 4;
  int h = 0;
  for (int i = 0; i < rowCount_; ++i) h += GetRowHeights(i) + lineWidth_;
  if (Height() < h && (scrollBars_ == ssVertical || scrollBars_ == ssBoth)) l += LargeurBarreDefilement;
  return l;
}

// X counts from the control's left edge, border included, and the scroll position plays no part.
// With a single border, 1-pixel lines and widths 50 and 80, the first column ends at 2 + 51 = 53,
// so 53 names the first and 54 the second. Beyond the last column the last name is returned.
std::string TKalStringList::GetNomColonneAbscisse(int X) const {
  if (X < 0 || ordreAffichage_.empty()) return {};
  int x = 0;
  if (borderStyle_ == bsSingle) {
    if (X < 2) return GetNomColonneAffichee(1);
    x = 2;
  }
  const int lv = (options_ & (goFixedVertLine | goVertLine)) ? lineWidth_ : 0;
  for (size_t i = 0; i < ordreAffichage_.size(); ++i) {
    x += GetColWidths(static_cast<int>(i)) + lv;
    if (x >= X) return GetNomColonneAffichee(static_cast<int>(i) + 1);
  }
  return GetNomColonneAffichee(static_cast<int>(ordreAffichage_.size()));
}

// Agrees with GetNomColonneAbscisse: with a single border, 1-pixel lines and a first width of 50,
// the second column starts at 3 + 51 = 54. A hidden or unknown name never matches in the loop, so
// the result is then the abscissa just past the last shown column.
int TKalStringList::GetAbscisseColonne(const std::string& Nom) const {
  const int lv = (options_ & (goFixedVertLine | goVertLine)) ? lineWidth_ : 0;
  const int id = ChercherColonne(Nom);
  int x = borderStyle_ == bsSingle ? 3 : 1;
  for (size_t i = 0; i < ordreAffichage_.size(); ++i) {
    if (ordreAffichage_[i] == id) break;
    x += GetColWidths(static_cast<int>(i)) + lv;
  }
  return x;
}

bool TKalStringList::ColonneAvecTitre(int Col) const {
  const DescripteurColonne* d = DescAffiche(Col);
  return d && d->Titre.find_first_not_of(' ') != std::string::npos;
}

const std::string& TKalStringList::TitreColonne(int Id) const {
  // A reference is returned, so the unknown case needs a string that outlives the call.
  static const std::string vide;
  const DescripteurColonne* d = Desc(Id);
  return d ? d->Titre : vide;
}

// Brings the grid's column count and widths into line with the display order and the descriptors.
// visible_ is lowered meanwhile and put back to its former value, so a hidden list stays hidden.
void TKalStringList::AppliquerColonnes() {
  const bool v = visible_;
  visible_ = false;
  SetColCount(static_cast<int>(ordreAffichage_.size()));
  // Stops LargeursColonnesChangees from copying widths back during the loop. Otherwise a
  // notification after column 0 would write the grid's old widths of the later columns into their
  // descriptors.
  application_ = true;
  for (size_t i = 0; i < ordreAffichage_.size() && static_cast<int>(i) < colCount_; ++i)
    SetColWidths(static_cast<int>(i), Desc(ordreAffichage_[i])->Largeur);
  application_ = false;
  visible_ = v;
  Invalidate();
}

// Takes widths changed on the grid back into the descriptors, so that the next AppliquerColonnes
// does not undo them. The descriptor is updated before the event, and a handler that reads the
// column's width gets the new one. Widths set through AppliquerColonnes raise no
// SurTailleColonneChangee here.
void TKalStringList::LargeursColonnesChangees() {
  if (!application_) {
    for (size_t i = 0; i < ordreAffichage_.size() && static_cast<int>(i) < colCount_; ++i) {
      DescripteurColonne* d = Desc(ordreAffichage_[i]);
      const int w = GetColWidths(static_cast<int>(i));
      if (d && d->Largeur != w) {
        d->Largeur = w;
        if (SurTailleColonneChangee) SurTailleColonneChangee(this, d->Identifiant);
      }
    }
  }
  TKalDrawList::LargeursColonnesChangees();
}

// From and To are 0-based grid columns. Besides the display order, the complete order must follow,
// or a later hide and show would put the column back at its old place.
void TKalStringList::ColonneDeplacee(int From, int To) {
  using namespace vclliste_colonnes_detail;
  const int n = static_cast<int>(ordreAffichage_.size());
  if (!colonnes_.empty() && From >= 0 && From < n && To >= 0 && To < n) {
    const int id = ordreAffichage_[static_cast<size_t>(From)];
    ordreAffichage_.erase(ordreAffichage_.begin() + From);
    ordreAffichage_.insert(ordreAffichage_.begin() + To, id);
    Retirer(ordreComplet_, id);
    if (To == 0) {
      ordreComplet_.insert(ordreComplet_.begin(), id);
    } else {
      const int avant = ordreAffichage_[static_cast<size_t>(To - 1)];
      // The column goes right after its new left neighbour, ahead of hidden columns that followed
      // it. With [1,2,3,4] complete, 2 hidden, moving 4 from grid column 2 to 1 gives [1,4,3] on
      // display and [1,4,2,3] complete.
      ordreComplet_.insert(ordreComplet_.begin() + Position(ordreComplet_, avant), id);
    }
  }
  Invalidate();
  TKalDrawList::ColonneDeplacee(From, To);
}

void TKalStringList::LigneDeplacee(int From, int To) {
  Invalidate();
  TKalDrawList::LigneDeplacee(From, To);
}

bool TKalStringList::CelluleBulle(int Col, int Row) {
  // The creation line is the last fixed row. With two fixed rows, row 0 can have a hint and row 1
  // cannot; row 0 qualifies even when it is the creation line itself.
  const bool ligneCreation = (kalOptions_ & AvecCreation) && Row == fixedRows_ - 1;
  if (!(Row == 0 || (Row >= 0 && Row < fixedRows_ && !ligneCreation))) return false;
  return static_cast<bool>(OnKalHint) || ColonneAvecTitre(Col);
}

// The handler's text comes first; the column title serves when there is no handler or it returns
// nothing.
std::string TKalStringList::TexteBulle(int Col, int Row) {
  std::string t = OnKalHint ? OnKalHint(this, Col, Row) : std::string();
  if (t.empty())
    if (const DescripteurColonne* d = DescAffiche(Col)) t = d->Titre;
  return t;
}

int TKalStringList::LargeurImageCreation() { return ImageCreation("CREATIONGAUCHE").Width(); }

void TKalStringList::DessinerCellule(int Col, int Row, TRect& R, TListKalDrawState State) {
  if (const DescripteurColonne* d = DescAffiche(Col)) {
    TCanvas& c = Canvas();
    if ((kalOptions_ & AvecCreation) && Row == fixedRows_ - 1) {
      // The column's procedure gets this narrowed copy, while the pictures are placed from the
      // full cell R. The left picture starts 1 pixel in and reserves its width plus 2, which
      // leaves a pixel on either side.
      TRect r = R;
      TBitmap gauche, droite;
      if (createBitmap_ == cbIndicators) {
        gauche = ImageCreation("CREATIONGAUCHE");
        droite = ImageCreation("CREATIONDROITE");
      } else if (createBitmap_ == cbPlus) {
        gauche = ImageCreation("CREATIONPLUS");
      } else if (createBitmap_ == cbCustom) {
        gauche = GraphiqueCreation;
      }
      if (Col == 0 && !gauche.Empty()) r.Left += gauche.Width() + 2;
      if (createBitmap_ == cbIndicators && Col == colCount_ - 1) r.Right -= droite.Width() + 2;
      if (d->DessinCreation) d->DessinCreation(this, Col, Row, r, State);
      // Drawn after the column's procedure, so that a background it fills cannot cover the
      // picture.
      if (Col == 0 && !gauche.Empty())
        c.DrawTransparent(R.Left + 1, R.Top + (R.Height() - gauche.Height()) / 2, gauche, clSilver);
      if (createBitmap_ == cbIndicators && Col == colCount_ - rightFixedCols_ - 1)
        c.DrawTransparent(R.Right - droite.Width() - 1, R.Top + (R.Height() - droite.Height()) / 2, droite, clSilver);
    } else if (Row < fixedRows_) {
      if (d->DessinTitre) d->DessinTitre(this, Col, Row, R, State);
    } else if (d->DessinDonnee) {
      d->DessinDonnee(this, Col, Row, R, State);
    }
  }
  // OnDrawCell runs after the column's own procedure, and also for grid columns that have no
  // descriptor.
  TKalDrawList::DessinerCellule(Col, Row, R, State);
}

void TKalStringList::EditerColonne(int Col, int Row, TypeToucheDeValidation& Touche, bool& Continuer) {
  const DescripteurColonne* d = DescAffiche(Col);
  if (!d || !d->Edition) return;
  // A copy runs: the action may rebuild the list's columns (and free this one).
  const ProcedureEdition lEdition = d->Edition;
  lEdition(this, Col, Row, Touche, Continuer);
}

// The procedure is tested as well as the flag, because Editable starts true even for a column
// declared without one.
bool TKalStringList::ColonneEditable(int Col) const {
  const DescripteurColonne* d = DescAffiche(Col);
  return d && d->Edition && d->Editable;
}

// A hidden column has display position 0 and so gives -1, the same as a position out of range.
// EntreeCreationValide tells the two apart: it stays true for a declared column that is merely
// hidden.
int TKalStringList::ColonneCreation(int Position) const {
  if (Position < 1 || Position > static_cast<int>(ordreCreation_.size())) return -1;
  const int id = ordreCreation_[static_cast<size_t>(Position - 1)];
  return PositionColonneAffichee(id) - 1;
}

bool TKalStringList::EntreeCreationValide(int Position) const {
  if (Position < 1 || Position > static_cast<int>(ordreCreation_.size())) return false;
  return Desc(ordreCreation_[static_cast<size_t>(Position - 1)]) != nullptr;
}
