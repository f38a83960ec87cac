/*
 * Implements a set of standard controls, from labels and edits to a drop-down combo, on top of
 * shared control base classes. Mouse, key and message handlers change a control's fields, mostly
 * through setters that call Invalidate, and Paint draws from those fields. Text sits in caption_
 * as single-byte characters, so caret and selection positions are byte offsets, and conversion to
 * and from UTF-8 happens only at the system clipboard. The combo and its list work as a pair: the
 * combo holds the items and the choice, while the list, placed in the form when opened, draws rows
 * through the combo and reports clicks to it.
 */
#include "platform/StdCtrls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>

#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/Forms.h"

VESTRAL_CLASSE_IMPL(TLabel, TGraphicControl)
VESTRAL_CLASSE_IMPL(TImage, TGraphicControl)
VESTRAL_CLASSE_IMPL(TScrollBar, TWinControl)
VESTRAL_CLASSE_IMPL(TCustomEdit, TWinControl)
VESTRAL_CLASSE_IMPL(TEdit, TCustomEdit)
VESTRAL_CLASSE_IMPL(TCustomPanel, TCustomControl)
VESTRAL_CLASSE_IMPL(TPanel, TCustomPanel)
VESTRAL_CLASSE_IMPL(TProgressBar, TWinControl)
VESTRAL_CLASSE_IMPL(TTimer, TComponent)
VESTRAL_CLASSE_IMPL(TButton, TWinControl)
VESTRAL_CLASSE_IMPL(TCheckBox, TWinControl)
VESTRAL_CLASSE_IMPL(TRadioButton, TCheckBox)

// ---- clipboard ----

namespace StdCtrls_detail {
// A static inside the function is built on first use, so the text is available whatever the order
// of static initialisation. The reference lets EcrirePressePapiers assign to it.
std::string& PressePapiersLocal() {
  static std::string s;
  return s;
}
}  // namespace StdCtrls_detail

// Falls back to the process's own copy when there is no GUI application, no clipboard object, or
// no text on the clipboard. The cast also yields null for a plain QCoreApplication, so programs
// without a GUI take this path.
std::string LirePressePapiers() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QClipboard* c = app->clipboard()) {
      QString t = c->text();
      if (!t.isEmpty()) return Utf8VersCp1252(t.toStdString());
    }
  }
  return StdCtrls_detail::PressePapiersLocal();
}

void EcrirePressePapiers(const std::string& t) {
  // Stored before trying the system clipboard, so copy and paste within the process also work
  // without a GUI.
  StdCtrls_detail::PressePapiersLocal() = t;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QClipboard* c = app->clipboard()) c->setText(QString::fromStdString(Cp1252VersUtf8(t)));
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  w_ = 65;
  h_ = 17;
  ControlStyle |= csReplicatable;
}

// Switching on resizes at once; switching off leaves the label at its current size, since
// AjusterTaille then returns immediately.
void TLabel::SetAutoSize(bool v) {
  autoSize_ = v;
  AjusterTaille();
}
void TLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  AjusterTaille();
  Invalidate();
}
void TLabel::SetCaption(const std::string& t) {
  TGraphicControl::SetCaption(t);
  AjusterTaille();
}
void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the inherited call overwrites w_. Only a new width can change where wrapped
  // lines break, and so the height needed.
  bool largeur = AWidth != w_;
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (largeur && wordWrap_) AjusterTaille();
}
void TLabel::Dispatch(TMessage& m) {
  // The inherited handling runs first, so the measurement sees whatever it changed.
  TGraphicControl::Dispatch(m);
  if (m.Msg == CM_FONTCHANGED) AjusterTaille();
}

// Measures the caption on a canvas of its own and resizes the label to fit. Without wrapping both
// width and height follow the text; with wrapping the width is kept and only the height follows.
// ajustement_ stops nested calls while the font and bounds are being changed, and nothing is
// resized during loading.
void TLabel::AjusterTaille() {
  if (!autoSize_ || ajustement_ || Loading()) return;
  ajustement_ = true;
  SuivrePoliceParent();
  TCanvas c;
  c.Font = font_;
  std::string t = caption_;
  // An empty caption, or a lone "&" that only marks an accelerator, would measure as nothing; the
  // added space keeps the height of one line.
  if (t.empty() || (ShowAccelChar && t == "&")) t += ' ';
  TRect r = Rect(0, 0, w_, h_);
  // DT_CALCRECT makes DrawText only compute the rectangle. The other flags must match those in
  // Paint, or the text would break differently from how it was measured.
  unsigned fl = DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0) | (ShowAccelChar ? 0 : DT_NOPREFIX);
  c.DrawText(t, r, fl);
  int l = l_;
  // Keeps the right edge in place: with l_ = 10, w_ = 65 and a measured width of 40, the left edge
  // moves to 35 and the right edge stays at 75.
  if (!wordWrap_ && Alignment == taRightJustify) l = l_ + w_ - r.Right;
  // The qualified call bypasses TLabel::SetBounds, which would ask for another measurement.
  TGraphicControl::SetBounds(l, t_, wordWrap_ ? w_ : r.Right, r.Bottom);
  ajustement_ = false;
}

void TLabel::Paint() {
  TCanvas& c = Canvas();
  if (!Transparent) {
    c.Brush.Color = color_;
    c.Brush.Style = bsSolid;
    c.FillRect(Rect(0, 0, w_, h_));
  }
  c.Brush.Style = bsClear;
  c.SetBkMode(TRANSPARENT);
  unsigned fl = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) | (ShowAccelChar ? 0 : DT_NOPREFIX);
  if (Alignment == taCenter) fl |= DT_CENTER;
  if (Alignment == taRightJustify) fl |= DT_RIGHT;
  TRect r = Rect(0, 0, w_, h_);
  // Disabled text looks engraved: a light copy one pixel down and to the right, then the
  // shadow-coloured text over it. The order matters, as the second drawing must cover the first.
  if (!enabled_) {
    c.Font.Color = clBtnHighlight;
    TRect r1 = r;
    OffsetRect(r1, 1, 1);
    c.DrawText(caption_, r1, fl);
    c.Font.Color = clBtnShadow;
  }
  c.DrawText(caption_, r, fl);
  c.SetBkMode(OPAQUE);
  c.Brush.Style = bsSolid;
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  w_ = 105;
  h_ = 105;
}

void TImage::Paint() {
  if (Picture.Empty()) return;
  TCanvas& c = Canvas();
  // Stretching fills the whole control, so Center and Transparent have no effect in this mode.
  if (Stretch) {
    c.StretchDraw(Rect(0, 0, w_, h_), Picture);
    return;
  }
  // The offset turns negative when the picture is larger than the control: 205 pixels in a width
  // of 105 gives -50, which cuts both sides equally.
  int x = Center ? (w_ - Picture.Width()) / 2 : 0;
  int y = Center ? (h_ - Picture.Height()) / 2 : 0;
  // The bottom left pixel of the picture decides which colour counts as transparent.
  if (Transparent) c.DrawTransparent(x, y, Picture, Picture.Pixel(0, Picture.Height() - 1));
  else c.Draw(x, y, Picture);
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 121;
  h_ = LargeurBarreDefilement;
  color_ = clScrollBar;
}


void TScrollBar::SetKind(TScrollBarKind k) {
  if (k == kind_) return;
  kind_ = k;
  // Width and height change places, so the bar turns while its top left corner stays put.
  SetBounds(l_, t_, h_, w_);
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  // The upper bound is raised first because std::clamp requires a low bound not above the high
  // one. With (150, 0, 100) the stored position is 100.
  if (AMax < AMin) AMax = AMin;
  APosition = std::clamp(APosition, AMin, AMax);
  bool change = APosition != pos_;
  min_ = AMin;
  max_ = AMax;
  pos_ = APosition;
  Invalidate();
  // Called last, so the handler sees the new range and position together. A change of range that
  // leaves the position alone does not call it.
  if (change && OnChange) OnChange(this);
}

void TScrollBar::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = clSilver;
  c.FillRect(Rect(0, 0, w_, h_));
  int longueur = kind_ == sbVertical ? h_ : w_;
  int epaisseur = kind_ == sbVertical ? w_ : h_;
  // The thumb is a square as thick as the bar, and one thickness is kept free at each end. With
  // length 121 and thickness 17 the travel is 70, so a position halfway through the range puts the
  // thumb at 17 + 35 = 52. A bar that is too short gets no travel, and an empty range keeps the
  // thumb at the start without dividing by zero.
  int course = std::max(0, longueur - 3 * epaisseur);
  int p = max_ > min_ ? epaisseur + MulDiv(course, pos_ - min_, max_ - min_) : epaisseur;
  TRect pouce = kind_ == sbVertical ? Rect(0, p, w_, p + epaisseur) : Rect(p, 0, p + epaisseur, h_);
  c.Brush.Color = clBtnFace;
  c.FillRect(pouce);
  c.Frame3D(pouce, clBtnHighlight, clBtnShadow, 1);
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  int v = kind_ == sbVertical ? Y : X;
  // The click is compared with the middle of the bar, not with the thumb: the first half steps
  // back by LargeChange, the second half forward.
  int milieu = (kind_ == sbVertical ? h_ : w_) / 2;
  SetPosition(pos_ + (v < milieu ? -LargeChange : LargeChange));
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 121;
  h_ = 21;
  color_ = clWindow;
  TabStop = true;
  ControlStyle |= csDoubleClicks;
}

void TCustomEdit::SetText(const std::string& t) {
  std::string v = t;
  // Cut before the comparison, so a text that equals the current one once shortened triggers no
  // Change.
  if (MaxLength > 0 && static_cast<int>(v.size()) > MaxLength) v.resize(MaxLength);
  if (v == caption_) return;
  caption_ = v;
  // Keeps the rule that selDebut_ + selLong_ never exceeds the text length, which the substr calls
  // in SelText and SetSelText depend on.
  selDebut_ = std::min<int>(selDebut_, static_cast<int>(caption_.size()));
  selLong_ = 0;
  Invalidate();
  Change();
}

void TCustomEdit::SetSelStart(int p) {
  selDebut_ = std::clamp(p, 0, static_cast<int>(caption_.size()));
  // Moving the start drops the selection, so SetSelLength has to be called after SetSelStart.
  selLong_ = 0;
  Invalidate();
}

void TCustomEdit::SetSelLength(int n) {
  // Limited to what follows the start: in "abcdef" with the start at 4, a request for 5 selects 2.
  selLong_ = std::clamp(n, 0, static_cast<int>(caption_.size()) - selDebut_);
  Invalidate();
}

std::string TCustomEdit::SelText() const { return caption_.substr(selDebut_, selLong_); }

// Replaces the selection, or inserts at the caret when nothing is selected, and leaves the caret
// behind the new text. Typing, pasting and deleting all end up here.
void TCustomEdit::SetSelText(const std::string& t) {
  std::string v = caption_.substr(0, selDebut_) + t + caption_.substr(selDebut_ + selLong_);
  // Unlike SetText, which shortens, this refuses the whole edit: with MaxLength 5 and "abcd",
  // inserting "xy" changes nothing.
  if (MaxLength > 0 && static_cast<int>(v.size()) > MaxLength) return;
  int p = selDebut_ + static_cast<int>(t.size());
  caption_ = v;
  selDebut_ = p;
  selLong_ = 0;
  Invalidate();
  Change();
}

void TCustomEdit::SelectAll() {
  selDebut_ = 0;
  selLong_ = static_cast<int>(caption_.size());
  Invalidate();
}

void TCustomEdit::ClearSelection() {
  if (selLong_ > 0) SetSelText("");
}

void TCustomEdit::CopyToClipboard() {
  // Text shown through PasswordChar is not copied, so the characters behind the mask stay off the
  // clipboard.
  if (selLong_ > 0 && !PasswordChar) EcrirePressePapiers(SelText());
}
void TCustomEdit::CutToClipboard() {
  CopyToClipboard();
  // On a read-only edit a cut amounts to a copy.
  if (!ReadOnly) ClearSelection();
}
void TCustomEdit::PasteFromClipboard() {
  if (!ReadOnly) SetSelText(LirePressePapiers());
}

// Cut and paste typed on the keyboard take this way too, since KeyPress sends the messages and
// does not call the methods itself.
void TCustomEdit::Dispatch(TMessage& m) {
  if (m.Msg == WM_CUT) CutToClipboard();
  else if (m.Msg == WM_PASTE) PasteFromClipboard();
  else TWinControl::Dispatch(m);
}

void TCustomEdit::DoEnter() {
  // Selected before the inherited part runs, so a selection set there is not overwritten.
  if (AutoSelect) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  int n = static_cast<int>(caption_.size());
  switch (Key) {
    // With a selection, the left and right keys only collapse it to its own start or end; without
    // one they move by one character, and SetSelStart clamps at both ends. Setting Key to 0 marks
    // it as used.
    case VK_LEFT: SetSelStart(selLong_ ? selDebut_ : selDebut_ - 1); Key = 0; break;
    case VK_RIGHT: SetSelStart(selLong_ ? selDebut_ + selLong_ : selDebut_ + 1); Key = 0; break;
    case VK_HOME: SetSelStart(0); Key = 0; break;
    case VK_END: SetSelStart(n); Key = 0; break;
    case VK_DELETE:
      if (!ReadOnly) {
        // With nothing selected, the character after the caret is selected first so that
        // ClearSelection can remove it; at the end of the text nothing happens.
        if (selLong_ == 0 && selDebut_ < n) selLong_ = 1;
        ClearSelection();
      }
      Key = 0;
      break;
    default: break;
  }
}

void TCustomEdit::KeyPress(char& Key) {
  TWinControl::KeyPress(Key);
  // The inherited call takes Key by reference and may have set it to 0, meaning it is already
  // used.
  if (Key == 0) return;
  // Accented CP1252 characters lie above 127 and would be negative in a signed char, failing the k
  // >= 32 test below.
  unsigned char k = static_cast<unsigned char>(Key);
  // 3, 22 and 24 are the control codes of Ctrl+C, Ctrl+V and Ctrl+X. They come before the ReadOnly
  // test so that copying still works on a read-only edit; cut and paste check ReadOnly themselves.
  if (k == 3) { CopyToClipboard(); Key = 0; return; }
  if (k == 22) { Perform(WM_PASTE); Key = 0; return; }
  if (k == 24) { Perform(WM_CUT); Key = 0; return; }
  if (ReadOnly) return;
  if (k == 8) {
    // Backspace without a selection selects the character before the caret and deletes it like any
    // selection. At the start of the text it does nothing.
    if (selLong_ == 0 && selDebut_ > 0) {
      --selDebut_;
      selLong_ = 1;
    }
    ClearSelection();
    Key = 0;
    return;
  }
  if (k >= 32 && k != 127) {
    SetSelText(std::string(1, Key));
    Key = 0;
  }
}

// Gives the x of the first character, for Paint and MouseDown alike, so clicks are measured from
// where the text is drawn. For w_ = 121 and a text 40 wide: 78 aligned right, 40 centred, 2
// aligned left.
int TCustomEdit::AbscisseTexte() const {
  TCanvas c;
  c.Font = font_;
  std::string t = PasswordChar ? std::string(caption_.size(), PasswordChar) : caption_;
  int l = c.TextWidth(t);
  switch (AlignementTexte) {
    case taRightJustify: return w_ - 3 - l;
    case taCenter: return (w_ - l) / 2;
    default: return 2;
  }
}

void TCustomEdit::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  if (BorderStyle == bsSingle) c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  c.Brush.Color = color_;
  c.FillRect(r);
  std::string t = PasswordChar ? std::string(caption_.size(), PasswordChar) : caption_;
  int x = AbscisseTexte();
  int y = (h_ - c.TextHeight("W")) / 2;
  c.SetBkMode(TRANSPARENT);
  c.TextOut(x, y, t);
  // The selected part is painted a second time over the finished text, on a highlight bar placed
  // by the width of the text before it. HideSelection removes it only while the edit lacks the
  // focus.
  if (selLong_ > 0 && (Focused() || !HideSelection)) {
    int x1 = x + c.TextWidth(t.substr(0, selDebut_));
    std::string s = t.substr(selDebut_, selLong_);
    c.Brush.Color = clHighlight;
    c.FillRect(Rect(x1, y, x1 + c.TextWidth(s), y + c.TextHeight("W")));
    TColor f = c.Font.Color;
    c.Font.Color = clHighlightText;
    c.TextOut(x1, y, s);
    c.Font.Color = f;
  }
  c.SetBkMode(OPAQUE);
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  TCanvas c;
  c.Font = font_;
  int x = AbscisseTexte();
  // Counts the characters whose right edge is at or left of X; in text shown as is, a click inside
  // a character puts the caret before it.
  int p = 0;
  while (p < static_cast<int>(caption_.size()) && x + c.TextWidth(caption_.substr(0, p + 1)) <= X) ++p;
  SetSelStart(p);
}

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  w_ = 185;
  h_ = 41;
  ControlStyle |= csAcceptsControls | csSetCaption | csOpaque | csDoubleClicks;
}

void TCustomPanel::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  // Works from the outside in: each Frame3D draws along r and shrinks it, so the next frame, and
  // finally the background and caption, fall inside the previous one.
  auto biseau = [&](TBevelCut b) {
    if (b == bvNone) return;
    if (b == bvLowered) c.Frame3D(r, clBtnShadow, clBtnHighlight, BevelWidth);
    else c.Frame3D(r, clBtnHighlight, clBtnShadow, BevelWidth);
  };
  biseau(BevelOuter);
  c.Frame3D(r, color_, color_, BorderWidth);
  biseau(BevelInner);
  c.Brush.Color = color_;
  c.Brush.Style = bsSolid;
  c.FillRect(r);
  if (!caption_.empty()) {
    c.Brush.Style = bsClear;
    c.SetBkMode(TRANSPARENT);
    unsigned fl = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
    if (Alignment == taCenter) fl |= DT_CENTER;
    if (Alignment == taRightJustify) fl |= DT_RIGHT;
    c.DrawText(caption_, r, fl);
    c.SetBkMode(OPAQUE);
    c.Brush.Style = bsSolid;
  }
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& r) {
  // Must add up to the frames drawn by Paint, or aligned children would cover the bevels.
  // BorderWidth 2 with both bevels of width 1 takes 4 pixels from each side.
  int b = BorderWidth + (BevelOuter != bvNone ? BevelWidth : 0) + (BevelInner != bvNone ? BevelWidth : 0);
  InflateRect(r, -b, -b);
  TCustomControl::AlignControls(AControl, r);
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 150;
  h_ = 16;
}
void TProgressBar::SetMax(int v) {
  // The maximum cannot go below Min, which keeps the bounds valid for std::clamp in SetPosition.
  max_ = std::max(v, Min);
  pos_ = std::min(pos_, max_);
  Invalidate();
}
void TProgressBar::SetPosition(int v) {
  pos_ = std::clamp(v, Min, max_);
  Invalidate();
}
void TProgressBar::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  c.Brush.Color = clBtnFace;
  c.FillRect(r);
  // An empty range shows an empty bar and avoids dividing by zero. At the initial width of 150 the
  // frame leaves 148 pixels, so 25 in a range of 0 to 100 fills 37.
  int plein = max_ > Min ? MulDiv(r.Width(), pos_ - Min, max_ - Min) : 0;
  c.Brush.Color = clHighlight;
  c.FillRect(Rect(r.Left, r.Top, r.Left + plein, r.Bottom));
}

// ---- TTimer ----

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), m_(std::make_unique<TMinuterie>()) {
  m_->SetInterval(1000);
  // OnTimer is looked up at each tick, so a handler may be assigned or removed while the timer
  // runs. The timer starts enabled with an interval of 1000 ms.
  m_->OnTimer = [this]() {
    if (OnTimer) OnTimer(this);
  };
  m_->SetEnabled(true);
}
// Stopped first, because the callback holds a pointer to this object.
TTimer::~TTimer() { m_->SetEnabled(false); }
int TTimer::Interval() const { return m_->Interval(); }
void TTimer::SetInterval(int ms) { m_->SetInterval(ms); }
bool TTimer::Enabled() const { return m_->Enabled(); }
void TTimer::SetEnabled(bool v) { m_->SetEnabled(v); }

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 75;
  h_ = 25;
  TabStop = true;
}

void TButton::Click() {
  // The form receives the result before the inherited click runs, so code run by the click can
  // still change it.
  if (TCustomForm* f = GetParentForm()) f->SetModalResult(ModalResult);
  TWinControl::Click();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) {
    enfonce_ = true;
    Invalidate();
  }
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Released before the inherited handling, so the button no longer counts as pressed if that
  // handling starts a click.
  enfonce_ = false;
  Invalidate();
  TWinControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyPress(char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == ' ') {
    Key = 0;
    Click();
  }
}

void TButton::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY) {
    uint16_t k = static_cast<uint16_t>(m.WParam);
    // Return presses the Default button and Escape the Cancel button, provided the button is
    // enabled and shown. Result 1 reports the key as used; otherwise Result is left untouched.
    if (((k == VK_RETURN && Default) || (k == VK_ESCAPE && Cancel)) && enabled_ && Affiche()) {
      Click();
      m.Result = 1;
    }
    return;
  }
  TWinControl::Dispatch(m);
}

void TButton::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  // The black frame marks the default or focused button and shrinks r, so the bevel moves one
  // pixel inwards.
  if (Default || Focused()) c.Frame3D(r, clBlack, clBlack, 1);
  if (enfonce_) c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  else c.Frame3D(r, clBtnHighlight, clBtnShadow, 1);
  c.Brush.Color = clBtnFace;
  c.FillRect(r);
  c.SetBkMode(TRANSPARENT);
  if (!enabled_) c.Font.Color = clGrayText;
  c.DrawText(caption_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  c.SetBkMode(OPAQUE);
}

// ---- TCheckBox / TRadioButton ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 97;
  h_ = 17;
  TabStop = true;
}

void TCheckBox::SetChecked(bool v) {
  if (v == coche_) return;
  coche_ = v;
  Invalidate();
}

void TCheckBox::Click() {
  // Toggled before the inherited click, so code run by the click sees the new state.
  SetChecked(!coche_);
  TWinControl::Click();
}

void TCheckBox::KeyPress(char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == ' ') {
    Key = 0;
    Click();
  }
}

void TCheckBox::Paint() {
  TCanvas& c = Canvas();
  // The 13-pixel box is centred vertically: at the initial height of 17 it starts at 2.
  int cote = 13, haut = (h_ - cote) / 2;
  TRect boite = Bounds(0, haut, cote, cote);
  if (rond_) {
    // A radio button is a round box.
    c.Pen.Color = clBtnShadow;
    c.Brush.Color = enabled_ ? clWindow : clBtnFace;
    c.RoundRect(boite.Left, boite.Top, boite.Right, boite.Bottom, cote, cote);
    InflateRect(boite, -1, -1);
  } else {
    c.Frame3D(boite, clBtnShadow, clBtnHighlight, 1);
    c.Brush.Color = enabled_ ? clWindow : clBtnFace;
    c.FillRect(boite);
  }
  if (coche_) {
    c.Brush.Color = clWindowText;
    c.Pen.Color = clWindowText;
    TRect marque = boite;
    // The frame has already reduced the box from 13 to 11 pixels, so the mark is 7 wide, for the
    // round form as well as the square one.
    InflateRect(marque, -2, -2);
    if (rond_) c.RoundRect(marque.Left, marque.Top, marque.Right, marque.Bottom, marque.Width(), marque.Height());
    else c.FillRect(marque);
  }
  c.SetBkMode(TRANSPARENT);
  TRect r = Rect(cote + 4, 0, w_, h_);
  c.DrawText(caption_, r, DT_VCENTER | DT_SINGLELINE);
  c.SetBkMode(OPAQUE);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TCheckBox(AOwner) { rond_ = true; }

void TRadioButton::SetChecked(bool v) {
  // Also ends the mutual calls: the other buttons are set to false, and that value never reaches
  // the loop below.
  if (v == coche_) return;
  TCheckBox::SetChecked(v);
  // A group is formed by the radio buttons directly under the same parent. Unchecking one by code
  // checks no other, so a group may have none checked.
  if (v && parent_)
    for (TControl* c : parent_->Controls())
      if (auto* r = dynamic_cast<TRadioButton*>(c); r && r != this) r->SetChecked(false);
}

void TRadioButton::Click() {
  SetChecked(true);
  // Skips TCheckBox::Click, which would invert the state just set.
  TWinControl::Click();
}

// ---- drop-down list combo ----

VESTRAL_CLASSE_IMPL(TComboBox, TWinControl)
VESTRAL_CLASSE_IMPL(TListeComboBox, TCustomControl)

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  w_ = 145;
  h_ = 24;
  color_ = clWindow;
  TabStop = true;
  // The list is created with the combo as owner but without a parent; SetDroppedDown gives it one
  // on opening and takes it away on closing.
  liste_ = new TListeComboBox(this);
}

TComboBox::~TComboBox() { MarquerDestruction(); }

void TComboBox::SetItemIndex(int i) {
  // -1 means no choice, and an index out of range is turned into it. OnChange is not called here;
  // Choisir does that for choices made by mouse or keyboard.
  if (i < -1 || i >= static_cast<int>(Items.size())) i = -1;
  if (i == index_) return;
  index_ = i;
  Invalidate();
}

void TComboBox::Clear() {
  // Closed first, while the items the list draws from still exist.
  SetDroppedDown(false);
  Items.clear();
  SetItemIndex(-1);
}

bool TComboBox::DroppedDown() const { return liste_->Parent() != nullptr && liste_->Visible(); }

void TComboBox::SetDroppedDown(bool v) {
  if (v == DroppedDown()) return;
  TCustomForm* f = GetParentForm();
  // Opening without a form or without items takes the closing branch too, so an empty list is not
  // shown.
  if (!v || !f || Items.empty()) {
    liste_->SetVisible(false);
    liste_->SetParent(nullptr);
    return;
  }
  // Under the combo, or above it when the form has no room below.
  const int n = std::min(static_cast<int>(Items.size()), std::max(DropDownCount, 1));
  const TPoint o = OrigineDansFiche();
  // The extra 2 pixels are the list's frame, one at the top and one at the bottom.
  const int h = n * ItemHeight + 2;
  int y = o.Y + h_;
  // With o.Y = 200, h_ = 24, eight rows of 16 and a form 300 high, h is 130 and the list would end
  // at 354, so it opens at 70 instead. If it does not fit above either, it stays below.
  if (y + h > f->ClientHeight() && o.Y - h >= 0) y = o.Y - h;
  // Scrolls so that the chosen item is the last visible row: index 9 with 8 rows out of 20 items
  // starts at 2. Small indexes clamp to 0, and since n is at most the item count, the bounds are
  // in order.
  liste_->Premier = std::clamp(index_ - n + 1, 0, static_cast<int>(Items.size()) - n);
  liste_->Survol = index_;
  // The form becomes the parent, not the combo, because the list extends beyond the combo's own
  // rectangle.
  liste_->SetParent(f);
  liste_->SetBounds(o.X, y, w_, h);
  liste_->SetVisible(true);
  liste_->BringToFront();
}

void TComboBox::Choisir(int i) {
  // Choosing the current item again does nothing, so OnChange signals real changes only. The range
  // test also covers an empty list, for which the keys ask for 0 or -1.
  if (i < 0 || i >= static_cast<int>(Items.size()) || i == index_) return;
  SetItemIndex(i);
  if (OnChange) OnChange(this);
}

void TComboBox::DessinerElement(TCanvas& C, int aIndex, const TRect& R, bool aSelectionne) {
  // A custom handler replaces the whole drawing, background included.
  if (OnDrawItem) {
    OnDrawItem(this, C, aIndex, R, aSelectionne);
    return;
  }
  C.Brush.Color = aSelectionne ? clHighlight : clWindow;
  C.FillRect(R);
  if (aIndex < 0 || aIndex >= static_cast<int>(Items.size())) return;
  C.Font.Color = aSelectionne ? clHighlightText : clWindowText;
  C.SetBkMode(TRANSPARENT);
  TRect t = R;
  t.Left += 2;
  C.DrawText(Items[static_cast<size_t>(aIndex)], t, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  C.SetBkMode(OPAQUE);
}

void TComboBox::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  const int b = std::min(16, r.Width());
  TRect bouton = Rect(r.Right - b, r.Top, r.Right, r.Bottom);
  TRect champ = Rect(r.Left, r.Top, bouton.Left, r.Bottom);
  c.Brush.Color = enabled_ ? clWindow : clBtnFace;
  c.FillRect(champ);
  if (index_ >= 0) DessinerElement(c, index_, champ, false);
  c.Brush.Color = clBtnFace;
  c.FillRect(bouton);
  // A copy, because Frame3D shrinks its rectangle and the arrow is centred on the full button.
  TRect cadre = bouton;
  c.Frame3D(cadre, clBtnHighlight, clBtnShadow, 1);
  // The arrow of the button.
  const int mx = (bouton.Left + bouton.Right) / 2, my = (bouton.Top + bouton.Bottom) / 2;
  c.Pen.Color = enabled_ ? clWindowText : clBtnShadow;
  // LineTo leaves out its end point, so the four rows are 7, 5, 3 and 1 pixels wide and form a
  // triangle pointing down.
  for (int k = 0; k < 4; ++k) {
    c.MoveTo(mx - 3 + k, my - 2 + k);
    c.LineTo(mx + 4 - k, my - 2 + k);
  }
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !enabled_) return;
  if (TabStop) SetFocus();
  SetDroppedDown(!DroppedDown());
}

void TComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_UP: Choisir(std::max(index_ - 1, 0)); Key = 0; break;
    case VK_DOWN: Choisir(std::min(index_ + 1, static_cast<int>(Items.size()) - 1)); Key = 0; break;
    case VK_HOME: Choisir(0); Key = 0; break;
    case VK_END: Choisir(static_cast<int>(Items.size()) - 1); Key = 0; break;
    case VK_RETURN:
    case VK_ESCAPE:
      // Return and Escape are used up only while the list is open; otherwise they pass on
      // unchanged.
      if (DroppedDown()) SetDroppedDown(false), Key = 0;
      break;
    default: break;
  }
  if (DroppedDown()) liste_->Invalidate();
}

TListeComboBox::TListeComboBox(TComboBox* aCombo) : TCustomControl(aCombo), combo_(aCombo) {
  color_ = clWindow;
  visible_ = false;
}

void TListeComboBox::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = clWindow;
  c.FillRect(Rect(0, 0, w_, h_));
  const int hl = std::max(combo_->ItemHeight, 1);
  for (int i = Premier; i < static_cast<int>(combo_->Items.size()); ++i) {
    const int y = 1 + (i - Premier) * hl;
    // Stops at the first row that would begin on or below the bottom frame line; the frame is
    // drawn last, over the rows.
    if (y >= h_ - 1) break;
    combo_->DessinerElement(c, i, Rect(1, y, w_ - 1, y + hl), i == Survol);
  }
  c.Brush.Color = clWindowText;
  c.FrameRect(Rect(0, 0, w_, h_));
}

void TListeComboBox::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  // The first row starts at y = 1, below the frame. With Premier 2 and rows of 16, Y = 40 gives 2
  // + 39 / 16 = 4. The minimum of 1 prevents a division by zero.
  const int i = Premier + (Y - 1) / std::max(combo_->ItemHeight, 1);
  // Y is tested as well because integer division rounds towards zero, so 0 would otherwise count
  // as the first row.
  if (Y >= 1 && i != Survol && i < static_cast<int>(combo_->Items.size())) {
    Survol = i;
    Invalidate();
  }
}

void TListeComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int i = Y >= 1 ? Premier + (Y - 1) / std::max(combo_->ItemHeight, 1) : -1;
  // Closed before the choice is made, so an OnChange handler runs with the list already gone. A
  // click on the top frame line gives -1 and only closes it.
  combo_->SetDroppedDown(false);
  if (i >= 0 && i < static_cast<int>(combo_->Items.size())) combo_->Choisir(i);
}
