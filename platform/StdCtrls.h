// Stock controls of the GUI adapter: label, image, scroll bar, edit, panel,
// progress bar, timer, menu item, and the clipboard.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Menus.h"  // menu items were declared here first

class TMinuterie;

// Label: painted by its parent; sizes itself to its text when AutoSize.
class TLabel : public TGraphicControl {
  VESTRAL_CLASSE(TLabel)
 public:
  explicit TLabel(TComponent* AOwner = nullptr);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent = false;
  bool ShowAccelChar = true;
  TAlignment Alignment = taLeftJustify;
  void SetCaption(const std::string& t) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Paint() override;
  void AjusterTaille();
  void Dispatch(TMessage& m) override;
 private:
  bool autoSize_ = true, wordWrap_ = false, ajustement_ = false;
};

class TImage : public TGraphicControl {
  VESTRAL_CLASSE(TImage)
 public:
  explicit TImage(TComponent* AOwner = nullptr);
  TBitmap Picture;
  bool Center = false;
  bool Stretch = false;
  bool Transparent = false;
  void Paint() override;
};

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
class TScrollBar : public TWinControl {
  VESTRAL_CLASSE(TScrollBar)
 public:
  explicit TScrollBar(TComponent* AOwner = nullptr);
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind k);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return pos_; }
  void SetParams(int APosition, int AMin, int AMax);
  void SetPosition(int p) { SetParams(p, min_, max_); }
  void SetMin(int v) { SetParams(pos_, v, max_); }
  void SetMax(int v) { SetParams(pos_, min_, v); }
  int SmallChange = 1, LargeChange = 1;
  TNotifyEvent OnChange;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
 private:
  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0, max_ = 100, pos_ = 0;
};

// One-line edit: text, caret and selection handled here.
class TCustomEdit : public TWinControl {
  VESTRAL_CLASSE(TCustomEdit)
 public:
  explicit TCustomEdit(TComponent* AOwner = nullptr);
  const std::string& Text() const { return caption_; }
  void SetText(const std::string& t);
  int SelStart() const { return selDebut_; }
  void SetSelStart(int p);
  int SelLength() const { return selLong_; }
  void SetSelLength(int n);
  std::string SelText() const;
  void SetSelText(const std::string& t);
  void SelectAll();
  int MaxLength = 0;
  bool ReadOnly = false;
  bool AutoSelect = true;
  bool HideSelection = true;
  char PasswordChar = 0;
  TBorderStyle BorderStyle = bsSingle;
  TAlignment AlignementTexte = taLeftJustify;
  TNotifyEvent OnChange;

  virtual void CutToClipboard();
  virtual void CopyToClipboard();
  virtual void PasteFromClipboard();
  void ClearSelection();

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Dispatch(TMessage& m) override;
 protected:
  virtual void Change() { if (OnChange) OnChange(this); }
  // Left edge of the text inside the client area (margins by alignment).
  int AbscisseTexte() const;
  int selDebut_ = 0, selLong_ = 0;
};

class TEdit : public TCustomEdit {
  VESTRAL_CLASSE(TEdit)
 public:
  explicit TEdit(TComponent* AOwner = nullptr) : TCustomEdit(AOwner) {}
};

// Push button: a click gives the form its ModalResult; Default answers Enter, Cancel Escape.
class TButton : public TWinControl {
  VESTRAL_CLASSE(TButton)
 public:
  explicit TButton(TComponent* AOwner = nullptr);
  TModalResult ModalResult = mrNone;
  bool Default = false;
  bool Cancel = false;
  void Click() override;
  void Paint() override;
  void Dispatch(TMessage& m) override;
  void KeyPress(char& Key) override;
  bool Enfonce() const { return enfonce_; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
 private:
  bool enfonce_ = false;
};

// Check box and radio button: a box and a caption; a radio button unchecks its siblings.
class TCheckBox : public TWinControl {
  VESTRAL_CLASSE(TCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner = nullptr);
  bool Checked() const { return coche_; }
  virtual void SetChecked(bool v);
  void Click() override;
  void Paint() override;
  void KeyPress(char& Key) override;
 protected:
  bool coche_ = false;
  bool rond_ = false;
};

class TRadioButton : public TCheckBox {
  VESTRAL_CLASSE(TRadioButton)
 public:
  explicit TRadioButton(TComponent* AOwner = nullptr);
  void SetChecked(bool v) override;
  void Click() override;
};

class TListeComboBox;

// Drop-down list combo (a list to choose from, no typing): the chosen item in
// its box, a button that opens the item list under it on the form, a click on
// an item chooses it and closes the list; Up and Down step through the items.
// Items are owner-drawn when OnDrawItem is set, ItemHeight pixels high.
class TComboBox : public TWinControl {
  VESTRAL_CLASSE(TComboBox)
 public:
  explicit TComboBox(TComponent* AOwner = nullptr);
  ~TComboBox() override;
  std::vector<std::string> Items;
  int ItemHeight = 20;
  int DropDownCount = 8;
  int ItemIndex() const { return index_; }
  // Sets the shown item (-1 none) without OnChange.
  void SetItemIndex(int i);
  void Clear();
  bool DroppedDown() const;
  void SetDroppedDown(bool v);
  // The user chose another item.
  TNotifyEvent OnChange;
  std::function<void(TComboBox* Sender, TCanvas& C, int aIndex, const TRect& R, bool aSelectionne)> OnDrawItem;
  void DessinerElement(TCanvas& C, int aIndex, const TRect& R, bool aSelectionne);
  // Chooses item i as the user does (OnChange when it changes).
  void Choisir(int i);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  TListeComboBox* Liste() const { return liste_; }
 private:
  TListeComboBox* liste_ = nullptr;
  int index_ = -1;
};

// The open item list of a combo, laid on the combo's form over the other controls.
class TListeComboBox : public TCustomControl {
  VESTRAL_CLASSE(TListeComboBox)
 public:
  explicit TListeComboBox(TComboBox* aCombo);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  int Survol = -1;
  int Premier = 0;  // first item shown
 private:
  TComboBox* combo_;
};

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// The platform's panel: bevels, border and a centred caption.
class TCustomPanel : public TCustomControl {
  VESTRAL_CLASSE(TCustomPanel)
 public:
  explicit TCustomPanel(TComponent* AOwner = nullptr);
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TAlignment Alignment = taCenter;
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
};

class TPanel : public TCustomPanel {
  VESTRAL_CLASSE(TPanel)
 public:
  explicit TPanel(TComponent* AOwner = nullptr) : TCustomPanel(AOwner) {}
};

class TProgressBar : public TWinControl {
  VESTRAL_CLASSE(TProgressBar)
 public:
  explicit TProgressBar(TComponent* AOwner = nullptr);
  int Min = 0;
  int Max() const { return max_; }
  void SetMax(int v);
  int Position() const { return pos_; }
  void SetPosition(int v);
  void Paint() override;
 private:
  int max_ = 100, pos_ = 0;
};

class TTimer : public TComponent {
  VESTRAL_CLASSE(TTimer)
 public:
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;
  int Interval() const;
  void SetInterval(int ms);
  bool Enabled() const;
  void SetEnabled(bool v);
  TNotifyEvent OnTimer;
 private:
  std::unique_ptr<TMinuterie> m_;
};

// Clipboard text (Windows-1252).
std::string LirePressePapiers();
void EcrirePressePapiers(const std::string& t);
