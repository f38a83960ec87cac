// A multi-line rich-text edit: Qt's text editor keeps the document, the caret
// and the selection; the control feeds it the keys it receives and paints it
// on the form like every other control. Texts in and out are Windows-1252,
// lines joined by CR LF. The document is reachable for a syntax highlighter
// (the live spelling of the SMS editor).
#pragma once

#include <memory>
#include <string>

#include "platform/Controls.h"

class QTextEdit;
class QTextDocument;

class TMemoRiche : public TWinControl {
  VESTRAL_CLASSE(TMemoRiche)
 public:
  explicit TMemoRiche(TComponent* AOwner = nullptr);
  ~TMemoRiche() override;

  QTextDocument* Document() const;
  std::string Text() const;
  void SetText(const std::string& aTexte);
  void Clear() { SetText(""); }
  // The selection in characters of the plain text (a line break counts one).
  int SelStart() const;
  void SetSelStart(int aPosition);
  int SelLength() const;
  void SetSelLength(int aLongueur);
  // Replaces the selection, or inserts at the caret.
  void SetSelText(const std::string& aTexte);
  bool ReadOnly = false;
  TNotifyEvent OnChange;

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool VeutTouche(uint16_t Key) const override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Paint() override;

 private:
  void Modifie();
  std::unique_ptr<QTextEdit> FEditeur;
};
