/*
 * Wraps a QTextEdit that is never shown on screen inside a control of the form. Key and mouse
 * handlers change the editor's cursor or document, its textChanged signal comes back through
 * Modifie, and Paint renders the editor into the form's image. Text is converted at the boundary:
 * Windows-1252 with CR LF outside, Unicode with LF inside. The text sits 2 pixels inside the
 * control, an offset that sizing, mouse and painting must share.
 */
#include "ui/VclMemoRiche.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/Cp1252.h"

VESTRAL_CLASSE_IMPL(TMemoRiche, TWinControl)

namespace VclMemoRiche_detail {
QString DeCp1252(const std::string& t) { return QString::fromStdString(Cp1252VersUtf8(t)); }
std::string VersCp1252(const QString& s) {
  std::string r;
  // Works on whole code points, so a character outside the basic plane gives one byte instead of
  // two. The '?' remains when the conversion writes nothing.
  for (char32_t c : s.toUcs4()) {
    unsigned char o = '?';
    UnicodeVersCp1252(c, o);
    r += static_cast<char>(o);
  }
  return r;
}
}  // namespace VclMemoRiche_detail

TMemoRiche::TMemoRiche(TComponent* AOwner) : TWinControl(AOwner), FEditeur(std::make_unique<QTextEdit>()) {
  TabStop = true;
  SetColor(clWindow);
  FEditeur->setAttribute(Qt::WA_DontShowOnScreen);
  FEditeur->setFrameShape(QFrame::NoFrame);
  FEditeur->setAcceptRichText(false);
  FEditeur->setLineWrapMode(QTextEdit::WidgetWidth);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(12);
  FEditeur->setFont(f);
  // Typing, SetText and SetSelText all reach OnChange by this signal, so they do not call it
  // themselves.
  QObject::connect(FEditeur.get(), &QTextEdit::textChanged, [this] { Modifie(); });
}

// Defined here because unique_ptr needs the complete QTextEdit type, which the header only
// declares.
TMemoRiche::~TMemoRiche() = default;

QTextDocument* TMemoRiche::Document() const { return FEditeur->document(); }

std::string TMemoRiche::Text() const {
  QString t = FEditeur->toPlainText();
  // Text() is longer than the document: for two lines \"a\" and \"b\" it has 4 characters, yet
  // \"b\" is at selection position 2.
  t.replace(QChar('\n'), QStringLiteral("\r\n"));
  return VclMemoRiche_detail::VersCp1252(t);
}

// Works even when ReadOnly is set, unlike SetSelText.
void TMemoRiche::SetText(const std::string& aTexte) {
  QString t = VclMemoRiche_detail::DeCp1252(aTexte);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  FEditeur->setPlainText(t);
  Invalidate();
}

int TMemoRiche::SelStart() const { return FEditeur->textCursor().selectionStart(); }

void TMemoRiche::SetSelStart(int aPosition) {
  QTextCursor c = FEditeur->textCursor();
  // characterCount includes the closing paragraph mark, so \"abc\" counts 4 and the last valid
  // position is 3.
  c.setPosition(std::clamp(aPosition, 0, std::max(0, Document()->characterCount() - 1)));
  FEditeur->setTextCursor(c);
}

int TMemoRiche::SelLength() const {
  const QTextCursor c = FEditeur->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

// Call it after SetSelStart, which drops the selection. With 5 characters, start 3 and length 10,
// the end is held at 5 and 2 characters are selected.
void TMemoRiche::SetSelLength(int aLongueur) {
  QTextCursor c = FEditeur->textCursor();
  const int d = c.selectionStart();
  c.setPosition(d);
  c.setPosition(std::clamp(d + aLongueur, 0, std::max(0, Document()->characterCount() - 1)), QTextCursor::KeepAnchor);
  FEditeur->setTextCursor(c);
}

void TMemoRiche::SetSelText(const std::string& aTexte) {
  if (ReadOnly) return;
  QString t = VclMemoRiche_detail::DeCp1252(aTexte);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor c = FEditeur->textCursor();
  c.insertText(t);
  // textCursor() returns a copy; without handing it back, the editor's caret would not follow the
  // edit.
  FEditeur->setTextCursor(c);
}

bool TMemoRiche::VeutTouche(uint16_t Key) const {
  // The range test relies on the four arrow codes being consecutive.
  return Key == VK_RETURN || (Key >= VK_LEFT && Key <= VK_DOWN) || Key == VK_HOME || Key == VK_END;
}

void TMemoRiche::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The base class goes first and may change Key; the switch acts on what is left.
  TWinControl::KeyDown(Key, Shift);
  QTextCursor c = FEditeur->textCursor();
  const auto m = (Shift & ssShift) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  switch (Key) {
    case VK_LEFT:
      c.movePosition(QTextCursor::Left, m);
      break;
    case VK_RIGHT:
      c.movePosition(QTextCursor::Right, m);
      break;
    case VK_UP:
      c.movePosition(QTextCursor::Up, m);
      break;
    case VK_DOWN:
      c.movePosition(QTextCursor::Down, m);
      break;
    case VK_HOME:
      // Start and end refer to the line as wrapped on screen, not to the paragraph.
      c.movePosition(QTextCursor::StartOfLine, m);
      break;
    case VK_END:
      c.movePosition(QTextCursor::EndOfLine, m);
      break;
    case VK_DELETE:
      // In read-only mode the key is still consumed, but the text stays.
      if (!ReadOnly) c.hasSelection() ? c.removeSelectedText() : c.deleteChar();
      break;
    default:
      // Other keys leave with Key unchanged, so they remain available to later handling.
      return;
  }
  FEditeur->setTextCursor(c);
  Key = 0;
  Invalidate();
}

void TMemoRiche::KeyPress(char& Key) {
  TWinControl::KeyPress(Key);
  if (Key == 0 || ReadOnly) return;
  QTextCursor c = FEditeur->textCursor();
  if (Key == '\b') {
    c.hasSelection() ? c.removeSelectedText() : c.deletePreviousChar();
  } else if (Key == '\r') {
    c.insertText(QStringLiteral("\n"));
  } else if (static_cast<unsigned char>(Key) >= 32) {
    c.insertText(VclMemoRiche_detail::DeCp1252(std::string(1, Key)));
  } else {
    return;
  }
  FEditeur->setTextCursor(c);
}

void TMemoRiche::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  // Removes the 2 pixel offset added by Paint, so the caret lands under the mouse.
  FEditeur->setTextCursor(FEditeur->cursorForPosition(QPoint(X - 2, Y - 2)));
  Invalidate();
}

void TMemoRiche::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Also sets the wrapping width. The minimum of 1 covers controls smaller than their border.
  FEditeur->resize(std::max(1, AWidth - 4), std::max(1, AHeight - 4));
}

void TMemoRiche::Modifie() {
  Invalidate();
  if (OnChange) OnChange(this);
}

void TMemoRiche::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, Width(), Height());
  c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  c.Brush.Color = Enabled() ? clWindow : clBtnFace;
  c.FillRect(r);
  QImage* img = c.Cible();
  // Without a target image, the border and background are the end of the drawing.
  if (!img) return;
  QPainter p(img);
  const TPoint o = c.Origine();
  FEditeur->render(&p, QPoint(o.X + 2, o.Y + 2), QRegion(0, 0, Width() - 4, Height() - 4), QWidget::DrawChildren);
  // The caret while the control has the focus.
  if (Focused()) {
    // The caret is drawn here at the editor's cursor position, moved by the same offset as the
    // text.
    const QRect k = FEditeur->cursorRect();
    p.fillRect(QRect(o.X + 2 + k.left(), o.Y + 2 + k.top(), 1, k.height()), Qt::black);
  }
}
