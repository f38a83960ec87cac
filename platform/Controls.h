// Components and controls of the GUI adapter.
//
// A component frees the components it owns. A control lives inside a parent
// windowed control and paints on the form's backing image through its
// Canvas(), at any time; windowless controls (TGraphicControl) are painted and
// hit-tested by their parent, windowed ones (TWinControl) hold children and the
// keyboard focus. Input reaches controls through the form (TForm injects mouse
// and key events in client coordinates), so tests drive real controls without
// a display. Notifications travel as TMessage (CM_* below) through Dispatch.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"

class TWinControl;
class TCustomForm;

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = uint8_t;
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TBorderStyle : uint8_t { bsNone, bsSingle };
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
using TCursor = int;
constexpr TCursor crDefault = 0, crArrow = -2, crHourGlass = -11, crDrag = -12;
constexpr TCursor crNoDrop = -13;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Virtual key codes.
constexpr uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                   VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                   VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46;

// Notifications.
constexpr unsigned CM_BASE = 0xB000;
constexpr unsigned CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_ENABLEDCHANGED = CM_BASE + 3,
                   CM_FONTCHANGED = CM_BASE + 6, CM_COLORCHANGED = CM_BASE + 8, CM_FOCUSCHANGED = CM_BASE + 9,
                   CM_VISIBLECHANGED = CM_BASE + 11, CM_DIALOGKEY = CM_BASE + 13, CM_DIALOGCHAR = CM_BASE + 14,
                   CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20, CM_TEXTCHANGED = CM_BASE + 18,
                   CM_BUTTONPRESSED = CM_BASE + 24, CM_SYSCOLORCHANGE = CM_BASE + 25, CM_HITTEST = CM_BASE + 42,
                   CM_EXIT = CM_BASE + 28;
constexpr unsigned WM_SIZE = 0x0005, WM_PAINT = 0x000F, WM_ERASEBKGND = 0x0014, WM_CUT = 0x0300,
                   WM_PASTE = 0x0302;

struct TMessage {
  unsigned Msg = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// ---- components ----

class TComponent : public TObject {
  VESTRAL_CLASSE(TComponent)
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return composants_; }
  int ComponentCount() const { return static_cast<int>(composants_.size()); }
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);
  bool Destroying() const { return destruction_; }
  bool Loading() const { return chargement_; }
  // Called once the component and its owned components are set up.
  virtual void Loaded() { chargement_ = false; }

  std::string Name;
  int Tag = 0;

 protected:
  // Subclasses call it at the start of their destructor so that notifications stop.
  void MarquerDestruction() { destruction_ = true; }
  bool chargement_ = false;

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> composants_;
  bool destruction_ = false;
};

// ---- controls ----

enum TControlStyleFlag : uint32_t {
  csAcceptsControls = 1, csCaptureMouse = 2, csClickEvents = 4, csSetCaption = 8, csOpaque = 16,
  csDoubleClicks = 32, csReplicatable = 64
};

class TControl : public TComponent {
  VESTRAL_CLASSE(TControl)
  friend class TWinControl;
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;

  // Geometry, in the parent's client coordinates.
  int Left() const { return l_; }
  int Top() const { return t_; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  TRect BoundsRect() const { return Bounds(l_, t_, w_, h_); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void SetLeft(int v) { SetBounds(v, t_, w_, h_); }
  void SetTop(int v) { SetBounds(l_, v, w_, h_); }
  void SetWidth(int v) { SetBounds(l_, t_, v, h_); }
  void SetHeight(int v) { SetBounds(l_, t_, w_, v); }
  virtual TRect GetClientRect() const { return Rect(0, 0, w_, h_); }
  int ClientWidth() const { return GetClientRect().Width(); }
  int ClientHeight() const { return GetClientRect().Height(); }
  virtual void SetClientWidth(int v) { SetWidth(w_ - ClientWidth() + v); }
  virtual void SetClientHeight(int v) { SetHeight(h_ - ClientHeight() + v); }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // Position of the client origin on the top-level form's backing image.
  TPoint OrigineDansFiche() const;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* p);
  TCustomForm* GetParentForm() const;

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible along the parent chain.
  bool Affiche() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& t);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor c);
  bool ParentColor = false;
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  // Takes the parent's font again when ParentFont holds and the font was not changed since.
  void SuivrePoliceParent();
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TBiDiMode BiDiMode = bdLeftToRight;
  bool UseRightToLeftReading() const { return BiDiMode != bdLeftToRight; }
  std::string Hint;
  bool ShowHint = false;
  TCursor Cursor = crDefault;
  uint32_t ControlStyle = csCaptureMouse | csClickEvents;

  // Painting.
  TCanvas& Canvas();
  virtual void Paint() {}
  void Invalidate();
  void Repaint();
  void Update() {}
  void BringToFront();
  void SendToBack();

  // Messages and input.
  virtual void Dispatch(TMessage& m);
  intptr_t Perform(unsigned msg, intptr_t w = 0, intptr_t l = 0);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  // Whether a point (client coordinates) belongs to the control for hit testing.
  virtual bool TesterPoint(int X, int Y) { return true; }

  TNotifyEvent OnClick, OnDblClick, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  virtual void Redimensionne() { if (OnResize) OnResize(this); }
  virtual void PoliceChangee();
  void NotifierParent(unsigned msg);

  int l_ = 0, t_ = 0, w_ = 0, h_ = 0;
  TWinControl* parent_ = nullptr;
  bool visible_ = true, enabled_ = true;
  std::string caption_;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
  TFont policeHeritee_;
  bool policeHeriteeValide_ = false;  // last font taken from the parent (a change since then makes the font its own)
  TAlign align_ = alNone;
  std::unique_ptr<TCanvas> canvas_;
};

class TGraphicControl : public TControl {
  VESTRAL_CLASSE(TGraphicControl)
 public:
  explicit TGraphicControl(TComponent* AOwner = nullptr) : TControl(AOwner) {}
};

class TWinControl : public TControl {
  VESTRAL_CLASSE(TWinControl)
  friend class TControl;
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  ~TWinControl() override;

  const std::vector<TControl*>& Controls() const { return controles_; }
  int ControlCount() const { return static_cast<int>(controles_.size()); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  // Deepest visible control under a point of the client area (this when none).
  TControl* ControleSousPoint(int X, int Y, bool avecInactifs = false);
  TControl* ControlAtPos(TPoint p, bool AllowDisabled);
  void Broadcast(TMessage& m);
  void Realign();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetEnabled(bool v) override;

  // Focus.
  bool TabStop = false;
  virtual bool CanFocus() const;
  void SetFocus();
  bool Focused() const;
  virtual void DoEnter() { if (OnEnter) OnEnter(this); }
  virtual void DoExit() { if (OnExit) OnExit(this); }
  virtual void KeyDown(uint16_t& Key, TShiftState Shift) { if (OnKeyDown) OnKeyDown(this, Key, Shift); }
  virtual void KeyUp(uint16_t& Key, TShiftState Shift) {}
  virtual void KeyPress(char& Key) { if (OnKeyPress) OnKeyPress(this, Key); }
  // Keys the control keeps for itself instead of the dialog navigation (arrows, Tab, Enter...).
  virtual bool VeutTouche(uint16_t Key) const { return false; }
  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  // Paints the control and its visible children on the form's image.
  virtual void PeindreTout();
  // Fills the background before Paint (erase); windowed controls fill with Color.
  virtual void EffacerFond();

 protected:
  std::vector<TControl*> controles_;
  int alignement_ = 0;
};

class TCustomControl : public TWinControl {
  VESTRAL_CLASSE(TCustomControl)
 public:
  explicit TCustomControl(TComponent* AOwner = nullptr) : TWinControl(AOwner) {}
};

// Paints a control (and its children) into a fresh image of its size: tests and snapshots.
QImage CaptureControle(TControl* c);
// Saves a PNG of the control in the folder named by VESTRAL_SAVE_PNG (nothing when unset).
void SauverPngSiDemande(TControl* c, const std::string& nom);
void SauverPngSiDemande(const QImage& img, const std::string& nom);
