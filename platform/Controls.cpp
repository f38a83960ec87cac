/*
 * Implements ownership, parenting, layout, painting and hit testing for controls. Two separate
 * links run through it: an owner frees its components, while a parent places, paints and hit-tests
 * its children. A typical setter returns early when nothing changes, then stores the value, sends
 * a CM_ message through Dispatch and calls Invalidate, which climbs to the form. Painting runs the
 * other way, down from PeindreTout, with Canvas() aiming each control at the form's image.
 * Destructors cut these links as they go, so owner and parent lists keep no dead entries.
 */
#include "platform/Controls.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "platform/Forms.h"

VESTRAL_CLASSE_IMPL(TComponent, TObject)
VESTRAL_CLASSE_IMPL(TControl, TComponent)
VESTRAL_CLASSE_IMPL(TGraphicControl, TControl)
VESTRAL_CLASSE_IMPL(TWinControl, TControl)
VESTRAL_CLASSE_IMPL(TCustomControl, TWinControl)

// ---- TComponent ----

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  destruction_ = true;
  // Owned components are freed last created first.
  while (!composants_.empty()) {
    TComponent* c = composants_.back();
    composants_.pop_back();
    // Cleared before the delete so that the component's destructor does not call back into
    // RemoveComponent on this owner.
    c->owner_ = nullptr;
    delete c;
  }
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* c) {
  if (!c || c->owner_ == this) return;
  // A component has one owner at most; leaving the old list first prevents a second delete.
  if (c->owner_) c->owner_->RemoveComponent(c);
  composants_.push_back(c);
  c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
  auto it = std::find(composants_.begin(), composants_.end(), c);
  if (it != composants_.end()) composants_.erase(it);
  if (c->owner_ == this) c->owner_ = nullptr;
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  font_.Name = "MS Sans Serif";
  font_.Height = -11;
}

TControl::~TControl() {
  MarquerDestruction();
  Forms_detail::ControleDetruit(this);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (ALeft == l_ && ATop == t_ && AWidth == w_ && AHeight == h_) return;
  bool taille = AWidth != w_ || AHeight != h_;
  // Invalidate is called both before and after the change, for the old place and the new one.
  // Negative sizes are stored as 0.
  Invalidate();
  l_ = ALeft;
  t_ = ATop;
  w_ = std::max(0, AWidth);
  h_ = std::max(0, AHeight);
  if (parent_ && align_ != alNone) parent_->Realign();
  if (taille) Redimensionne();
  Invalidate();
}

TPoint TControl::OrigineDansFiche() const {
  TPoint p{0, 0};
  const TControl* c = this;
  // The loop stops at the control without a parent, so the form's own position is left out. A
  // button at (5, 5) in a panel at (10, 34) on the form gives (15, 39).
  while (c && c->parent_) {
    p.X += c->l_;
    p.Y += c->t_;
    c = c->parent_;
  }
  return p;
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = OrigineDansFiche();
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  // Adds the top-level control's own position, which OrigineDansFiche leaves out.
  return TPoint{p.X + o.X + c->l_, p.Y + o.Y + c->t_};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint z = ClientToScreen(TPoint{0, 0});
  return TPoint{p.X - z.X, p.Y - z.Y};
}

void TControl::SetParent(TWinControl* p) {
  if (p == parent_) return;
  // Must come before the move, while GetParentForm still finds the old form; the call at the end
  // reaches the new one.
  Invalidate();
  if (parent_) parent_->RemoveControl(this);
  if (p) p->InsertControl(this);
  SuivrePoliceParent();
  Invalidate();
}

TCustomForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  Invalidate();
  visible_ = v;
  if (parent_ && align_ != alNone) parent_->Realign();
  Perform(CM_VISIBLECHANGED, v);
  Invalidate();
}

bool TControl::Affiche() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetCaption(const std::string& t) {
  if (t == caption_) return;
  caption_ = t;
  Perform(CM_TEXTCHANGED);
  Invalidate();
}

void TControl::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  ParentColor = false;
  Perform(CM_COLORCHANGED);
  Invalidate();
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v && parent_) {
    font_.Assign(parent_->Font());
    policeHeritee_ = font_;
    policeHeriteeValide_ = true;
  }
}

// Detects a font edited in place through Font() by comparing it with the last copy taken from the
// parent, or with a default TFont before any copy. A difference makes the font the control's own
// and turns parentFont_ off. Otherwise the parent is brought up to date first, so a change at the
// top comes down through the whole chain in one call.
void TControl::SuivrePoliceParent() {
  if (!parentFont_ || !parent_) return;
  const TFont& reference = policeHeriteeValide_ ? policeHeritee_ : TFont();
  if (!(font_ == reference)) {
    parentFont_ = false;
    return;
  }
  parent_->SuivrePoliceParent();
  font_.Assign(parent_->Font());
  policeHeritee_ = font_;
  policeHeriteeValide_ = true;
}

void TControl::PoliceChangee() {
  parentFont_ = false;
  Perform(CM_FONTCHANGED);
  Invalidate();
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  if (parent_) parent_->Realign();
}

TCanvas& TControl::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>();
    // The font is copied only when the canvas is created; PeindreTout sets it again before each
    // Paint.
    canvas_->Font = font_;
  }
  TCustomForm* f = GetParentForm();
  QImage* img = f ? f->ImageFond() : nullptr;
  TPoint o = OrigineDansFiche();
  // Clip: the control inside every parent's client area.
  TRect clip = Bounds(o.X, o.Y, w_, h_);
  for (const TControl* c = parent_; c; c = c->Parent()) {
    TPoint oc = c->OrigineDansFiche();
    clip = IntersectRect(clip, Bounds(oc.X, oc.Y, c->Width(), c->Height()));
  }
  // Target, origin and clip are set on every call because the control may have moved, changed
  // parent or been resized since the last one.
  canvas_->DefinirCible(img, o, clip);
  return *canvas_;
}

void TControl::Invalidate() {
  if (Destroying()) return;
  if (TCustomForm* f = GetParentForm()) f->InvaliderFiche();
}

void TControl::Repaint() {
  if (Destroying()) return;
  if (TCustomForm* f = GetParentForm()) f->PeindreTout();
}

// The order in controles_ is the stacking order: the last entry is painted last and hit-tested
// first, among children of the same kind, windowed or windowless.
void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controles_;
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) {
    v.erase(it);
    v.push_back(this);
  }
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controles_;
  auto it = std::find(v.begin(), v.end(), this);
  if (it != v.end()) {
    v.erase(it);
    v.insert(v.begin(), this);
  }
  Invalidate();
}

void TControl::Dispatch(TMessage& m) {
  if (m.Msg == CM_FONTCHANGED || m.Msg == CM_TEXTCHANGED) Invalidate();
}

intptr_t TControl::Perform(unsigned msg, intptr_t w, intptr_t l) {
  // Result starts at 0 and stays so unless a Dispatch override sets it.
  TMessage m{msg, w, l, 0};
  Dispatch(m);
  return m.Result;
}

void TControl::NotifierParent(unsigned msg) {
  // The sender travels as a pointer in LParam, so the receiver must cast it back to TControl*.
  if (parent_) parent_->Perform(msg, 0, reinterpret_cast<intptr_t>(this));
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  MarquerDestruction();
  // Children that are not owned by anyone else would dangle: detach them.
  while (!controles_.empty()) {
    TControl* c = controles_.back();
    controles_.pop_back();
    // Owned children are freed later, by ~TComponent. With parent_ null, their destructors do not
    // call RemoveControl on this partly destroyed object.
    c->parent_ = nullptr;
  }
}

// Does not take the control out of a previous parent's list; SetParent does that before calling
// here.
void TWinControl::InsertControl(TControl* c) {
  if (!c) return;
  controles_.push_back(c);
  c->parent_ = this;
  if (c->ParentColor) c->color_ = color_;
  if (c->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(controles_.begin(), controles_.end(), c);
  if (it != controles_.end()) controles_.erase(it);
  if (c->parent_ == this) c->parent_ = nullptr;
  if (TCustomForm* f = GetParentForm()) f->ControleRetire(c);
}

TControl* TWinControl::ControleSousPoint(int X, int Y, bool avecInactifs) {
  // Windowed children lie above windowless ones; later ones above earlier ones.
  for (int passe = 0; passe < 2; ++passe) {
    for (auto it = controles_.rbegin(); it != controles_.rend(); ++it) {
      TControl* c = *it;
      bool fenetre = dynamic_cast<TWinControl*>(c) != nullptr;
      if ((passe == 0) != fenetre) continue;
      if (!c->Visible() || (!avecInactifs && !c->Enabled() && !fenetre)) continue;
      if (!c->BoundsRect().Contient(TPoint{X, Y})) continue;
      if (!c->TesterPoint(X - c->Left(), Y - c->Top())) continue;
      if (auto* w = dynamic_cast<TWinControl*>(c)) {
        // A disabled windowed child still covers what lies beneath it, so the hit goes to this
        // parent. A disabled windowless child is skipped above and lets the point through.
        if (!w->Enabled() && !avecInactifs) return this;
        return w->ControleSousPoint(X - c->Left(), Y - c->Top(), avecInactifs);
      }
      return c;
    }
  }
  return this;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool AllowDisabled) {
  for (auto it = controles_.rbegin(); it != controles_.rend(); ++it) {
    TControl* c = *it;
    if (c->Visible() && (AllowDisabled || c->Enabled()) && c->BoundsRect().Contient(p)) return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& m) {
  // Walks a copy so that a handler may add or remove children without breaking the loop. The first
  // non-zero Result ends the broadcast.
  auto copie = controles_;
  for (TControl* c : copie) {
    c->Dispatch(m);
    if (m.Result != 0) return;
  }
}

void TWinControl::Realign() {
  // Placing an aligned child calls SetBounds, which asks this parent to realign again; the counter
  // stops that recursion.
  if (alignement_ > 0) return;
  ++alignement_;
  TRect r = GetClientRect();
  AlignControls(nullptr, r);
  --alignement_;
}

// Each placed child takes its strip off r, and the next ones share what remains. Top and bottom go
// first and so get the full width. In a 400 by 300 area, a top child 24 high and a left child 100
// wide leave the client child 300 by 276 at (100, 24). Hidden children take no room, and several
// alClient children get the same rectangle.
void TWinControl::AlignControls(TControl*, TRect& r) {
  auto place = [&](TAlign a) {
    for (TControl* c : controles_) {
      if (c->Align() != a || !c->Visible()) continue;
      switch (a) {
        case alTop: c->SetBounds(r.Left, r.Top, r.Width(), c->Height()); r.Top += c->Height(); break;
        case alBottom: c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height()); r.Bottom -= c->Height(); break;
        case alLeft: c->SetBounds(r.Left, r.Top, c->Width(), r.Height()); r.Left += c->Width(); break;
        case alRight: c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height()); r.Right -= c->Width(); break;
        case alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        default: break;
      }
    }
  };
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the base call, which overwrites w_ and h_. A mere move does not realign the
  // children, as their coordinates are relative to this control.
  bool taille = AWidth != w_ || AHeight != h_;
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (taille) Realign();
}

void TWinControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  if (!v) {
    // Gives up the focus before the control is disabled, but only when this control itself holds
    // it, not one of its children.
    if (TCustomForm* f = GetParentForm())
      if (f->ActiveControl() == this) f->DefinirControleActif(nullptr);
  }
  TControl::SetEnabled(v);
}

// One hidden or disabled ancestor is enough to refuse the focus.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (TCustomForm* f = GetParentForm()) f->DefinirControleActif(this);
}

bool TWinControl::Focused() const {
  TCustomForm* f = GetParentForm();
  return f && f->ActiveControl() == this;
}

void TWinControl::EffacerFond() {
  TCanvas& c = Canvas();
  c.Brush.Color = color_;
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, w_, h_));
}

// Paints back to front: background, own Paint, windowless children, then windowed children, which
// recurse with their own background. Both loops use copies of the list, so a Paint that reorders
// or adds children does not invalidate them.
void TWinControl::PeindreTout() {
  if (!visible_) return;
  SuivrePoliceParent();
  EffacerFond();
  TCanvas& c = Canvas();
  c.Font = font_;
  Paint();
  for (TControl* enfant : std::vector<TControl*>(controles_)) {
    if (!enfant->Visible() || dynamic_cast<TWinControl*>(enfant)) continue;
    enfant->SuivrePoliceParent();
    TCanvas& ce = enfant->Canvas();
    ce.Font = enfant->Font();
    enfant->Paint();
  }
  for (TControl* enfant : std::vector<TControl*>(controles_)) {
    auto* w = dynamic_cast<TWinControl*>(enfant);
    if (w && w->Visible()) w->PeindreTout();
  }
}

// ---- captures ----

QImage CaptureControle(TControl* c) {
  TCustomForm* f = c->GetParentForm();
  if (!f) return QImage();
  if (c == f) return f->ImageFenetre();
  // The whole form is repainted first so that its image is current, then the control's rectangle
  // is cut out. Anything painted over the control therefore shows in the capture.
  f->PeindreTout();
  TPoint o = c->OrigineDansFiche();
  return f->ImageFond()->copy(o.X, o.Y, c->Width(), c->Height());
}

void SauverPngSiDemande(const QImage& img, const std::string& nom) {
  const char* dossier = std::getenv("VESTRAL_SAVE_PNG");
  // A control outside any form yields a null image, which is dropped here.
  if (!dossier || !*dossier || img.isNull()) return;
  QDir().mkpath(QString::fromLocal8Bit(dossier));
  img.save(QString::fromLocal8Bit(dossier) + "/" + QString::fromStdString(nom) + ".png", "PNG");
}

void SauverPngSiDemande(TControl* c, const std::string& nom) {
  // Tested before the capture to avoid repainting the form when no folder is set.
  if (const char* dossier = std::getenv("VESTRAL_SAVE_PNG"); dossier && *dossier)
    SauverPngSiDemande(CaptureControle(c), nom);
}
