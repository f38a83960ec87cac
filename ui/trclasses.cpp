/*
 * Shows small text hints near controls. The controller, itself a hint window, moves between three
 * states: 0 idle, 1 waiting on its timer, 2 hint shown. Survoler starts the wait for a registered
 * control, Tic runs the control's callback, and Reinitialiser brings everything back to idle.
 */
#include "ui/trclasses.h"

#include "platform/Forms.h"

VESTRAL_CLASSE_IMPL(TzHintWindow, TCustomControl)
VESTRAL_CLASSE_IMPL(THintController, TzHintWindow)

int DelaiBulle = 400;

TzHintWindow::TzHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  color_ = 0x80FFFF;
  font_.SetSize(8);
  visible_ = false;
}

void TzHintWindow::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED) {
    TCanvas c;
    c.Font = font_;
    // The margins are 6 pixels across and 4 down: a text of 70 by 14 gives a window of 76 by 18.
    SetBounds(l_, t_, c.TextWidth(caption_) + 6, c.TextHeight(caption_) + 4);
  }
  TCustomControl::Dispatch(m);
}

void TzHintWindow::ActiverBulle(TRect aRect, const std::string& aTexte) {
  // The text goes first so that the bounds set below win over the size Dispatch computes when the
  // text changes.
  SetCaption(aTexte);
  aRect.Bottom += 4;
  SetBounds(aRect.Left, aRect.Top, aRect.Width(), aRect.Height());
  int hauteurEcran = Screen().Height(), largeurEcran = Screen().Width();
  int l = l_, t = t_;
  // Right and bottom are corrected before left and top, so a hint larger than the screen keeps its
  // top left corner visible. On a screen 1000 wide, a hint of 200 at 900 moves to 800.
  if (t + h_ > hauteurEcran) t = hauteurEcran - h_;
  if (l + w_ > largeurEcran) l = largeurEcran - w_;
  if (l < 0) l = 0;
  if (t < 0) t = 0;
  SetBounds(l, t, w_, h_);
  SetVisible(true);
}

void TzHintWindow::ActiverBulleDonnees(TRect aRect, const std::string& aTexte, void*) { ActiverBulle(aRect, aTexte); }

TRect TzHintWindow::CalculerRectangleBulle(int aLargeurMax, const std::string& aTexte, void*) {
  TCanvas c;
  c.Font = font_;
  TRect r = Rect(0, 0, aLargeurMax, 0);
  c.DrawText(aTexte, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 6;
  // ActiverBulle adds 4 more, so a rectangle computed here ends up 6 pixels taller than the text.
  r.Bottom += 2;
  return r;
}

bool TzHintWindow::EstMessageBulle(unsigned m) const {
  return (m >= 256 && m <= 265) || (m >= 513 && m <= 522) || m == 160 || m == 273 || m == CM_ACTIVATE ||
         m == CM_DEACTIVATE || m == CM_APPKEYDOWN || m == CM_APPSYSCOMMAND;
}

void TzHintWindow::LibererBulle() { SetVisible(false); }

void TzHintWindow::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  c.Brush.Color = clBlack;
  c.FrameRect(r);
  // One pixel is given up for the black frame, and a second one below as a margin around the text.
  InflateRect(r, -1, -1);
  c.Brush.Color = color_;
  c.FillRect(r);
  c.Font = font_;
  c.Font.Color = clBlack;
  c.SetBkMode(TRANSPARENT);
  InflateRect(r, -1, -1);
  c.DrawText(caption_, r, DT_WORDBREAK | DT_NOPREFIX);
  c.SetBkMode(OPAQUE);
}

THintController::THintController(TComponent* AOwner) : TzHintWindow(AOwner) {
  Minuterie = new TTimer(this);
  Minuterie->SetEnabled(false);
  Minuterie->OnTimer = [this](TObject*) { Tic(); };
  Reinitialiser();
}

THintController::~THintController() { MarquerDestruction(); }

void THintController::Enregistrer(TControl* aControle, TRappelBulle aRappel, void* aDonnees) {
  entrees_.push_back({aControle, std::move(aRappel), aDonnees});
}

void THintController::Survoler(TControl* aControle) {
  // Resetting first hides a hint still shown and restarts the wait; an unregistered control then
  // leaves the controller idle.
  Reinitialiser();
  for (auto& e : entrees_)
    if (e.Controle == aControle) {
      courant_ = aControle;
      etat_ = 1;
      Minuterie->SetEnabled(true);
    }
}

void THintController::Reinitialiser() {
  Minuterie->SetEnabled(false);
  // DelaiBulle is read here, so a changed delay takes effect at the next reset.
  Minuterie->SetInterval(DelaiBulle);
  compteur_ = 0;
  if (etat_ == 2) LibererBulle();
  courant_ = nullptr;
  etat_ = 0;
}

void THintController::Tic() {
  if (etat_ != 1) return;
  // The first tick is only counted, so the callback runs on the second one: about 800 ms with a
  // delay of 400.
  if (compteur_ == 0) {
    ++compteur_;
    return;
  }
  compteur_ = 0;
  for (auto& e : entrees_)
    if (e.Controle == courant_) {
      // The callback has to display the hint itself; true only records it as shown. False or an
      // empty callback returns to idle, and with duplicate registrations the first entry decides.
      if (e.Rappel && e.Rappel(e.Donnees, Screen().CursorPos)) {
        etat_ = 2;
        return;
      }
      break;
    }
  Reinitialiser();
}

void THintController::MouseMove(TShiftState Shift, int X, int Y) {
  TzHintWindow::MouseMove(Shift, X, Y);
  // Moving the mouse over the controller's own window dismisses the hint.
  Reinitialiser();
}

namespace trclasses_detail {
THintController* Controleur = nullptr;
}

THintController* ControleurBulles() {
  if (!trclasses_detail::Controleur) trclasses_detail::Controleur = new THintController(nullptr);
  return trclasses_detail::Controleur;
}

void LibererControleurBulles() {
  delete trclasses_detail::Controleur;
  // Cleared so that a later ControleurBulles call creates a new controller instead of returning a
  // freed one.
  trclasses_detail::Controleur = nullptr;
}
