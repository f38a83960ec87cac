/*
 * Runs forms that draw into an in-memory image and take input through the Injecter methods, with
 * or without a real window. When widgets are available and operator mode is on, SetVisible creates
 * a HoteFiche, which shows that image and forwards Qt events to the same Injecter methods.
 * Repaints and deletions are posted to the event loop, and this deferred code finds its form in
 * Screen().Forms() before touching it, so a form must stay registered there for its whole life.
 * ShowModal disables the other forms, waits in the loop for a modal result, then hides the form
 * and enables them again.
 */
#include "platform/Forms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"
#include "platform/Exceptions.h"
#include "platform/Menus.h"

VESTRAL_CLASSE_IMPL(TCustomForm, TWinControl)
VESTRAL_CLASSE_IMPL(TForm, TCustomForm)
VESTRAL_CLASSE_IMPL(TApplication, TComponent)

namespace Forms_detail {

// The flag, journal and hook sit in function-local statics, built on first use, so the setters
// work even during static initialization of other files.
bool& DrapeauSansOperateur() {
  static bool d = false;
  return d;
}
TJournalSansOperateur& Journal() {
  static TJournalSansOperateur j;
  return j;
}
TCrochetFicheModale& CrochetModale() {
  static TCrochetFicheModale c;
  return c;
}

// Qt widgets need a QApplication; a plain QGuiApplication or QCoreApplication is not enough to
// create a host window.
bool ApplicationWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

TShiftState EtatTouches(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Buttons other than right and middle are reported as left.
TMouseButton Bouton(Qt::MouseButton b) {
  if (b == Qt::RightButton) return mbRight;
  if (b == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

// Returns 0 for a key with no code here, and the host then sends no key event for it.
uint16_t CodeTouche(int k) {
  switch (k) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Space:
      return VK_SPACE;
    default:
      // Qt numbers digits and capital letters by their ASCII codes, which are also the virtual key
      // codes, so no table is needed.
      if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint16_t>(k);
      if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>(k);
      return 0;
  }
}

// The window that shows a form's image and feeds input back.
struct HoteFiche : public QWidget {
  // Not owned. The form owns the host and deletes it in its destructor.
  TCustomForm* fiche;
  QMenuBar* barre = nullptr;
  // The menu bar sits above the form's image, so this is the offset between window and form
  // coordinates. Mouse positions subtract it and drawing adds it.
  int Haut() const { return barre ? barre->height() : 0; }
  explicit HoteFiche(TCustomForm* f) : QWidget(nullptr), fiche(f) {
    // Qt need not erase the background first, because the window's content is painted over in
    // full.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and hover enter and leave
    // would not work.
    setMouseTracking(true);
    Qt::WindowFlags fl = Qt::Window;
    if (f->BorderStyle == bsfNone) fl |= Qt::FramelessWindowHint;
    // Replaces the flags gathered so far, while stay-on-top is added afterwards and so applies to
    // dialogs too.
    if (f->BorderStyle == bsfDialog) fl = Qt::Dialog;
    if (f->FormStyle == fsStayOnTop) fl |= Qt::WindowStaysOnTopHint;
    setWindowFlags(fl);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Only copies the image. The controls are drawn into it earlier, by the form's PeindreTout.
    if (QImage* img = fiche->ImageFond()) p.drawImage(0, Haut(), *img);
  }
  void mousePressEvent(QMouseEvent* e) override {
    TShiftState s = EtatTouches(e->modifiers(), e->buttons());
    fiche->InjecterSourisEnfoncee(Bouton(e->button()), s, int(e->position().x()), int(e->position().y()) - Haut());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // Qt sends this event in place of the second press, so it is injected as a press marked
    // ssDouble.
    TShiftState s = EtatTouches(e->modifiers(), e->buttons()) | ssDouble;
    fiche->InjecterSourisEnfoncee(Bouton(e->button()), s, int(e->position().x()), int(e->position().y()) - Haut());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Updated before the form is told, so that handlers reading the cursor position see the
    // current one.
    Screen().CursorPos = TPoint{int(e->globalPosition().x()), int(e->globalPosition().y())};
    fiche->InjecterSourisDeplacee(EtatTouches(e->modifiers(), e->buttons()), int(e->position().x()),
                                  int(e->position().y()) - Haut());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    fiche->InjecterSourisRelachee(Bouton(e->button()), EtatTouches(e->modifiers(), e->buttons()),
                                  int(e->position().x()), int(e->position().y()) - Haut());
  }
  void keyPressEvent(QKeyEvent* e) override {
    TShiftState s = EtatTouches(e->modifiers(), Qt::NoButton);
    uint16_t k = CodeTouche(e->key());
    // Qt reports Shift+Tab as a key of its own. CodeTouche maps it to VK_TAB, and this keeps the
    // backward direction.
    if (e->key() == Qt::Key_Backtab) s |= ssShift;
    if (k) fiche->InjecterToucheEnfoncee(k, s);
    std::string t = Utf8VersCp1252(e->text().toStdString());
    // Key and character are separate events, as a letter needs both. Text that does not convert to
    // exactly one byte is dropped.
    if (t.size() == 1) fiche->InjecterCaractere(t[0]);
  }
  // Stops Qt from using Tab to move its own focus, so the key reaches keyPressEvent and the form's
  // tab order.
  bool focusNextPrevChild(bool) override { return false; }
  void closeEvent(QCloseEvent* e) override {
    // Qt must not close the window itself: the form decides in Close, and hides the host if it
    // agrees.
    e->ignore();
    fiche->Close();
  }
};

void OublierActions(TMenuItem* i);

// Clears references to c in each registered form. The control must still be alive, since
// ControleRetire casts it and walks its children.
void ControleDetruit(TControl* c) {
  for (TCustomForm* f : Screen().Forms()) f->ControleRetire(c);
}

}  // namespace Forms_detail

// ---- headless policy ----

bool ModeSansOperateur() {
  // No operator means the flag is set, no graphical application exists, or the platform is
  // "minimal". The "offscreen" platform does not count, so host windows are still created there.
  if (Forms_detail::DrapeauSansOperateur()) return true;
  if (!QGuiApplication::instance()) return true;
  return QGuiApplication::platformName() == "minimal";
}
void DefinirModeSansOperateur(bool actif) { Forms_detail::DrapeauSansOperateur() = actif; }
void DefinirJournalSansOperateur(TJournalSansOperateur j) { Forms_detail::Journal() = std::move(j); }
void JournaliserSansOperateur(const std::string& ligne) {
  // A custom journal receives the line in its 1252 encoding; only the stderr fallback converts it
  // to UTF-8.
  if (Forms_detail::Journal()) {
    Forms_detail::Journal()(ligne);
    return;
  }
  std::fprintf(stderr, "%s\n", Cp1252VersUtf8(ligne).c_str());
}
void DefinirCrochetFicheModale(TCrochetFicheModale c) { Forms_detail::CrochetModale() = std::move(c); }

void AssurerApplicationGraphique() {
  if (QCoreApplication::instance()) return;
  // Qt's own event dispatcher rather than the glib one, which wakes its loop
  // through its eventfd each time a socket notifier is switched, several times
  // per network frame (VESTRAL_BOUCLE_GLIB=1 keeps glib, for comparison).
  if (!std::getenv("VESTRAL_BOUCLE_GLIB")) setenv("QT_NO_GLIB", "1", 0);
  const char* plateforme = std::getenv("QT_QPA_PLATFORM");
  // Without a display Qt would abort at start-up, so "offscreen" is chosen unless a platform was
  // named. This has to come before the QApplication, which reads the variable when constructed.
  if ((!plateforme || !*plateforme) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv for its whole life, so they cannot be ordinary
  // locals.
  static int argc = 1;
  static char nom[] = "vestral";
  static char* argv[] = {nom, nullptr};
  new QApplication(argc, argv);
}

// ---- TScreen ----

TScreen& Screen() {
  static TScreen s;
  return s;
}

TRect TScreen::DesktopRect() const {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* s = app->primaryScreen()) {
      QRect g = s->virtualGeometry();
      // Built from left + width because QRect::right() is one less than that. The virtual geometry
      // spans all the screens of the desktop.
      return Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
  }
  return Rect(0, 0, 1024, 768);
}
int TScreen::Width() const { return DesktopRect().Width(); }
int TScreen::Height() const { return DesktopRect().Height(); }
void TScreen::Ajouter(TCustomForm* f) { fiches_.push_back(f); }
void TScreen::Retirer(TCustomForm* f) {
  fiches_.erase(std::remove(fiches_.begin(), fiches_.end(), f), fiches_.end());
  // Keeps ActiveForm from pointing at a destroyed form.
  if (active_ == f) active_ = nullptr;
}

// ---- TApplication ----

TApplication& Application() {
  // Allocated and not deleted here, so it stays usable by forms destroyed late in the program's
  // exit.
  static TApplication* a = new TApplication();
  return *a;
}
bool TApplication::Active() const {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeWindow();
}
void TApplication::ProcessMessages() { TBoucleEvenements::Instance().ProcessMessages(); }
void TApplication::HandleMessage() { TBoucleEvenements::Instance().HandleMessage(); }
bool TApplication::Terminated() const { return TBoucleEvenements::Instance().Terminated(); }
void TApplication::Terminate() { TBoucleEvenements::Instance().Terminate(); }
void TApplication::HandleException(const std::exception& e) {
  if (OnException)
    OnException(this, e);
  else
    ShowException(e);
}
void TApplication::ShowException(const std::exception& e) {
  JournaliserSansOperateur(std::string("Exception: ") + e.what());
}

// Returns only the forms this call disabled. With nested modal forms, each level then restores its
// own set and leaves the outer level's forms disabled.
std::vector<TCustomForm*> DesactiverAutresFiches(TCustomForm* sauf) {
  std::vector<TCustomForm*> v;
  for (TCustomForm* f : Screen().Forms())
    if (f != sauf && f->Enabled()) {
      f->SetEnabled(false);
      v.push_back(f);
    }
  return v;
}

void ReactiverFiches(const std::vector<TCustomForm*>& fiches) {
  for (TCustomForm* f : fiches) {
    auto& toutes = Screen().Forms();
    // A form may have been destroyed during the modal wait, so its address is compared with the
    // live list before it is used.
    if (std::find(toutes.begin(), toutes.end(), f) != toutes.end()) f->SetEnabled(true);
  }
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Set directly rather than through SetVisible, so building a form triggers no placing, painting
  // or events.
  visible_ = false;
  w_ = 320;
  h_ = 240;
  ControlStyle |= csAcceptsControls;
  parentFont_ = false;
  // Posted code treats presence in this list as proof that the form still exists.
  Screen().Ajouter(this);
}

TCustomForm::~TCustomForm() {
  MarquerDestruction();
  if (OnDestroy) OnDestroy(this);
  Screen().Retirer(this);
  if (Application().MainForm == this) Application().MainForm = nullptr;
  if (menu_) {
    // The menu is not owned and may outlive the form. Its callbacks capture this form, so they
    // must be cut here.
    menu_->SurChangement = nullptr;
    menu_->SurDestruction = nullptr;
    // The menu items hold pointers to actions that die with the host's menu bar, so they are
    // cleared before the host is deleted.
    Forms_detail::OublierActions(menu_->Items());
  }
  delete hote_;
  hote_ = nullptr;
  // Owned components go first so that they still see the form.
  while (!Components().empty()) delete Components().back();
}

QImage* TCustomForm::ImageFond() {
  // Made again whenever the size changes. A side of 0 is raised to 1 because a QImage without area
  // is null and cannot be painted on.
  if (!image_ || image_->width() != std::max(1, w_) || image_->height() != std::max(1, h_)) {
    image_ = std::make_unique<QImage>(std::max(1, w_), std::max(1, h_), QImage::Format_RGB32);
    image_->fill(QColor::fromRgb(CouleurVersQRgb(color_)));
    // The new image holds only the background colour, so the controls have to be drawn again.
    invalide_ = true;
  }
  return image_.get();
}

void TCustomForm::InvaliderFiche() {
  if (Destroying()) return;
  invalide_ = true;
  // Repeated invalidations before the loop runs share one posted repaint. Without a host nothing
  // is posted, and the flag simply stays set.
  if (hote_ && !peintureProgrammee_) {
    peintureProgrammee_ = true;
    // The host is captured to recognise a repaint meant for one that has since been replaced.
    TBoucleEvenements::Instance().Poster([this, hote = hote_]() {
      // The form may be gone: look it up before touching it.
      auto& v = Screen().Forms();
      if (std::find(v.begin(), v.end(), this) == v.end() || hote_ != hote) return;
      peintureProgrammee_ = false;
      // A direct PeindreTout in the meantime has already cleared the flag, which saves painting
      // twice.
      if (invalide_) PeindreTout();
    });
  }
}

void TCustomForm::PeindreTout() {
  // Must come before the flag is cleared, since ImageFond sets it when it makes a new image.
  // Clearing it before painting keeps any invalidation raised while painting.
  ImageFond();
  invalide_ = false;
  bool v = visible_;
  visible_ = true;  // a hidden form still paints its image (snapshots, tests)
  TWinControl::PeindreTout();
  visible_ = v;
  MettreAJourHote();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::MettreAJourHote() {
  if (hote_) hote_->update();
}

// Forgets c as captured, hovered, pressed and focused control, so that later input does not reach
// a control that has left.
void TCustomForm::ControleRetire(TControl* c) {
  if (capture_ == c) capture_ = nullptr;
  if (survol_ == c) survol_ = nullptr;
  if (presse_ == c) presse_ = nullptr;
  if (actif_ == c) actif_ = nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    // A whole subtree may leave the form.
    for (TControl* e : w->Controls()) ControleRetire(e);
  }
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlacerHote();
}

void TCustomForm::PlacerHote() {
  if (!hote_) return;
  int lHaut = 0;
  if (hote_->barre) {
    // The bar is added to the window height and takes nothing from the form: a height of 240 with
    // a bar of 22 gives a window of 262.
    lHaut = std::max(1, hote_->barre->sizeHint().height());
    hote_->barre->setGeometry(0, 0, w_, lHaut);
  }
  hote_->setGeometry(l_, t_, w_, h_ + lHaut);
}

namespace Forms_detail {
void AjouterElements(QMenu* m, TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* e = parent->Items(i);
    QAction* a = nullptr;
    if (e->EstSeparateur()) {
      a = m->addSeparator();
    } else if (e->Count() > 0) {
      QMenu* sm = m->addMenu(QString::fromStdString(Cp1252VersUtf8(e->Caption())));
      AjouterElements(sm, e);
      a = sm->menuAction();
    } else {
      a = m->addAction(QString::fromStdString(Cp1252VersUtf8(e->Caption())));
      // The action calls the item through a plain pointer, so the item must outlive the action or
      // the bar must be rebuilt first.
      QObject::connect(a, &QAction::triggered, [e]() { e->Click(); });
    }
    a->setEnabled(e->Enabled());
    a->setVisible(e->Visible());
    // Qt ignores setChecked on an action that is not checkable, so this comes first.
    a->setCheckable(e->Checked());
    a->setChecked(e->Checked());
    // The item keeps the action's address, valid only until the bar is cleared or deleted;
    // OublierActions resets it before then.
    e->DefinirActionQt(a);
  }
}
void OublierActions(TMenuItem* i) {
  i->DefinirActionQt(nullptr);
  for (int k = 0; k < i->Count(); ++k) OublierActions(i->Items(k));
}
}  // namespace Forms_detail

void TCustomForm::SetMenu(TMainMenu* aMenu) {
  if (menu_ == aMenu) return;
  if (menu_) {
    // The old menu must no longer call back into this form once another one takes its place.
    menu_->SurChangement = nullptr;
    menu_->SurDestruction = nullptr;
    Forms_detail::OublierActions(menu_->Items());
  }
  menu_ = aMenu;
  if (menu_) {
    menu_->SurChangement = [this]() { ConstruireBarreMenus(); };
    menu_->SurDestruction = [this]() {
      // Cleared first, so that the rebuild finds no menu and removes the bar instead of reading
      // one being destroyed.
      menu_ = nullptr;
      if (!Destroying()) ConstruireBarreMenus();
    };
  }
  if (!Destroying()) ConstruireBarreMenus();
}

void TCustomForm::ConstruireBarreMenus() {
  // Without a window there is nothing to build. SetVisible calls this again once the host exists.
  if (!hote_) return;
  if (!menu_) {
    delete hote_->barre;
    hote_->barre = nullptr;
    PlacerHote();
    return;
  }
  if (!hote_->barre) {
    hote_->barre = new QMenuBar(hote_);
    // Keeps the bar inside the window on every platform, since its height is part of the layout
    // and ImageFenetre renders it.
    hote_->barre->setNativeMenuBar(false);
    // A child added to a window that is already visible stays hidden until shown explicitly.
    hote_->barre->show();
  }
  QMenuBar* b = hote_->barre;
  // Has to precede clear() and the deletions below, which destroy the actions the items still
  // point to.
  Forms_detail::OublierActions(menu_->Items());
  b->clear();
  // clear() removes the actions but leaves the QMenu objects as children of the bar, so they would
  // pile up at each rebuild.
  for (QMenu* m : b->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete m;
  for (int i = 0; i < menu_->Items()->Count(); ++i) {
    TMenuItem* e = menu_->Items()->Items(i);
    // A top-level item becomes a menu even when it has no children.
    QMenu* m = b->addMenu(QString::fromStdString(Cp1252VersUtf8(e->Caption())));
    Forms_detail::AjouterElements(m, e);
    m->menuAction()->setEnabled(e->Enabled());
    m->menuAction()->setVisible(e->Visible());
    e->DefinirActionQt(m->menuAction());
  }
  PlacerHote();
}

QMenuBar* TCustomForm::BarreMenus() const { return hote_ ? hote_->barre : nullptr; }
int TCustomForm::HauteurBarreMenus() const { return hote_ ? hote_->Haut() : 0; }

// Gives the form as seen with its menu bar. It repaints first so the picture is current, and
// without a bar the client image is returned alone.
QImage TCustomForm::ImageFenetre() {
  PeindreTout();
  QImage lClient = *ImageFond();
  QMenuBar* b = BarreMenus();
  if (!b) return lClient;
  QImage lImage(lClient.width(), lClient.height() + b->height(), QImage::Format_RGB32);
  QPainter p(&lImage);
  p.drawImage(0, b->height(), lClient);
  b->render(&p, QPoint(0, 0));
  return lImage;
}

// Changes only l_ and t_; the host follows when SetVisible calls PlacerHote. Positions other than
// the centred ones leave both untouched.
void TCustomForm::Placer() {
  TRect d = Screen().DesktopRect();
  TCustomForm* ref = nullptr;
  if (Position == poMainFormCenter) ref = Application().MainForm;
  if (Position == poOwnerFormCenter) ref = dynamic_cast<TCustomForm*>(Owner());
  // The main form cannot be centred on itself, so it falls back to the desktop.
  if (ref == this) ref = nullptr;
  if (Position == poMainFormCenter || Position == poOwnerFormCenter || Position == poScreenCenter ||
      Position == poDesktopCenter) {
    if (ref && ref->Visible()) {
      l_ = ref->Left() + (ref->Width() - w_) / 2;
      t_ = ref->Top() + (ref->Height() - h_) / 2;
    } else {
      // Also used when the reference form is absent or hidden. A 320 by 240 form on a 1024 by 768
      // desktop goes to 352, 264.
      l_ = d.Left + (d.Width() - w_) / 2;
      t_ = d.Top + (d.Height() - h_) / 2;
    }
  }
}

void TCustomForm::SetVisible(bool v) {
  if (v == visible_) return;
  if (v) {
    Placer();
    visible_ = true;
    // Runs before the painting, so what its handlers change already appears in the first image.
    DoShow();
    PeindreTout();
    // Without widgets or an operator the form still counts as shown and works through its image
    // and the Injecter methods.
    if (Forms_detail::ApplicationWidgets() && !ModeSansOperateur()) {
      if (!hote_) hote_ = new Forms_detail::HoteFiche(this);
      hote_->setWindowTitle(QString::fromStdString(Cp1252VersUtf8(caption_)));
      if (menu_ && !hote_->barre) ConstruireBarreMenus();
      PlacerHote();
      hote_->show();
    }
    Screen().DefinirFicheActive(this);
    if (OnActivate) OnActivate(this);
  } else {
    visible_ = false;
    // The host is kept and used again at the next showing.
    if (hote_) hote_->hide();
    DoHide();
    if (Screen().ActiveForm() == this) Screen().DefinirFicheActive(nullptr);
  }
}

void TCustomForm::SetModalResult(TModalResult r) {
  modalResult_ = r;
  // Wakes the wait in ShowModal so that it tests the result again. mrNone would not end the wait,
  // so it signals nothing.
  if (modale_ && r != mrNone) TBoucleEvenements::Instance().SignalerChangementEtat();
}

TModalResult TCustomForm::ShowModal() {
  if (visible_ || modale_) throw EInvalidOperation("Impossible de rendre modale une fen\xEAtre visible");
  // A result left from an earlier showing would end the wait at once.
  modalResult_ = mrNone;
  auto desactivees = DesactiverAutresFiches(this);
  modale_ = true;
  // Cleans up on return and on exceptions alike. The form is hidden before the others are enabled,
  // and the list it refers to is declared earlier, so it still exists at that point.
  struct Fin {
    TCustomForm* f;
    std::vector<TCustomForm*>& d;
    ~Fin() {
      f->modale_ = false;
      if (f->visible_) f->SetVisible(false);
      ReactiverFiches(d);
    }
  } fin{this, desactivees};
  SetVisible(true);
  // The test hook runs on the box once it is on screen, before the wait.
  if (Forms_detail::CrochetModale()) Forms_detail::CrochetModale()(this);
  auto& boucle = TBoucleEvenements::Instance();
  for (;;) {
    auto r = boucle.AttendreQue([this]() { return modalResult_ != mrNone; }, -1, {}, true);
    // If the wait ends for any other reason than a result, the form counts as cancelled and
    // OnCloseQuery is not asked.
    if (r != TBoucleEvenements::TResultatAttente::Condition) {
      modalResult_ = mrCancel;
      break;
    }
    if (OnCloseQuery) {
      bool ok = true;
      OnCloseQuery(this, ok);
      if (!ok) {
        // The refused result must be erased, or the condition would hold at once and the loop
        // would spin.
        modalResult_ = mrNone;
        continue;
      }
    }
    break;
  }
  return modalResult_;
}

void TCustomForm::Close() {
  // Only asks for the end of the wait. ShowModal then calls OnCloseQuery itself, so the question
  // is not put twice, and OnClose is not called on this path.
  if (modale_) {
    SetModalResult(mrCancel);
    return;
  }
  bool ok = true;
  if (OnCloseQuery) OnCloseQuery(this, ok);
  if (!ok) return;
  TCloseAction a = caHide;
  if (OnClose) OnClose(this, a);
  if (a == caHide || a == caFree) SetVisible(false);
  if (a == caFree) Release();
}

void TCustomForm::Release() {
  // Deletion waits for the loop because the caller may be inside one of this form's own methods.
  // The list check covers a form already deleted by then, as when Release is called twice.
  TBoucleEvenements::Instance().Poster([this]() {
    auto& v = Screen().Forms();
    if (std::find(v.begin(), v.end(), this) != v.end()) delete this;
  });
}

void TCustomForm::DefinirControleActif(TWinControl* c) {
  if (c == actif_) return;
  if (c && !c->CanFocus()) return;
  TWinControl* ancien = actif_;
  // Set before DoExit, so the exit handler already sees the new control. A null c just removes the
  // focus.
  actif_ = c;
  if (ancien) ancien->DoExit();
  // The exit handler may have moved the focus elsewhere, in which case c is no longer active and
  // is not entered.
  if (c && actif_ == c) c->DoEnter();
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(c));
}

void TCustomForm::FinirCreation() {
  // Loading is completed before OnCreate, so its handler sees the form after Loaded has run.
  Loaded();
  if (OnCreate) OnCreate(this);
}

// ---- input ----

void TCustomForm::InjecterSourisEnfoncee(TMouseButton b, TShiftState s, int X, int Y) {
  if (!Enabled()) return;
  // A control holding the capture gets the event wherever the pointer is.
  TControl* c = capture_ ? capture_ : ControleSousPoint(X, Y);
  if (!c || !c->Enabled()) return;
  if (b == mbLeft) gaucheEnfonce_ = true;
  // Focus moves before MouseDown, so the control left behind runs its exit code before the new one
  // reacts to the press.
  if (auto* w = dynamic_cast<TWinControl*>(c); w && w != this && w->TabStop && w->CanFocus()) w->SetFocus();
  TPoint o = c->OrigineDansFiche();
  if (c->ControlStyle & csCaptureMouse) capture_ = c;
  presse_ = c;
  // InjecterClic passes an empty state, so the pressed left button is added here.
  if (b == mbLeft) s |= ssLeft;
  c->MouseDown(b, s, X - o.X, Y - o.Y);
  if ((s & ssDouble) && (c->ControlStyle & csDoubleClicks)) c->DblClick();
}

void TCustomForm::InjecterSourisDeplacee(TShiftState s, int X, int Y) {
  if (!Enabled()) return;
  TControl* sous = ControleSousPoint(X, Y);
  // Hover is frozen during a capture, so dragging across other controls sends them no enter or
  // leave.
  if (sous != survol_ && !capture_) {
    TControl* ancien = survol_;
    survol_ = sous;
    if (ancien) ancien->Perform(CM_MOUSELEAVE);
    if (sous) sous->Perform(CM_MOUSEENTER);
  }
  TControl* c = capture_ ? capture_ : sous;
  if (!c || !c->Enabled()) return;
  TPoint o = c->OrigineDansFiche();
  // Coordinates are relative to the control, and during a capture they may be negative or beyond
  // its size.
  c->MouseMove(s, X - o.X, Y - o.Y);
}

void TCustomForm::InjecterSourisRelachee(TMouseButton b, TShiftState s, int X, int Y) {
  // Enabled() is not tested here: a press may have disabled the form, for instance by opening a
  // modal one, and the capture must still be dropped.
  TControl* c = capture_ ? capture_ : ControleSousPoint(X, Y);
  // Kept aside because the field is cleared before MouseUp. A click needs the left button, pressed
  // and released on the same control, with the pointer inside it.
  TControl* presse = presse_;
  if (b == mbLeft) gaucheEnfonce_ = false;
  capture_ = nullptr;
  presse_ = nullptr;
  if (!c) return;
  TPoint o = c->OrigineDansFiche();
  int x = X - o.X, y = Y - o.Y;
  c->MouseUp(b, s, x, y);
  // The control may be gone after its handler: look it up again before the click.
  if (b == mbLeft && c == presse && (c->ControlStyle & csClickEvents) && x >= 0 && y >= 0 && x < c->Width() &&
      y < c->Height())
    c->Click();
}

void TCustomForm::InjecterClic(int X, int Y) {
  InjecterSourisEnfoncee(mbLeft, 0, X, Y);
  InjecterSourisRelachee(mbLeft, 0, X, Y);
}

namespace Forms_detail {
void Diffuser(TWinControl* w, TMessage& m) {
  // Works on a copy of the list, since a handler may add or remove controls. The walk is depth
  // first and stops at the first control that sets a result.
  for (TControl* c : std::vector<TControl*>(w->Controls())) {
    c->Dispatch(m);
    if (m.Result) return;
    if (auto* e = dynamic_cast<TWinControl*>(c)) {
      Forms_detail::Diffuser(e, m);
      if (m.Result) return;
    }
  }
}

void Tabuler(TCustomForm* f, bool arriere) {
  std::vector<TWinControl*> v;
  std::function<void(TWinControl*)> collecter = [&](TWinControl* w) {
    for (TControl* c : w->Controls())
      if (auto* e = dynamic_cast<TWinControl*>(c)) {
        if (e->TabStop && e->CanFocus()) v.push_back(e);
        // Descends even into containers that are not tab stops themselves, because their children
        // may be.
        collecter(e);
      }
  };
  collecter(f);
  if (v.empty()) return;
  auto it = std::find(v.begin(), v.end(), f->ActiveControl());
  // Wraps at both ends. With three stops, going back from index 0 gives (0 + 3 - 1) % 3 = 2;
  // adding the size first avoids a negative value. If no stop is active, it starts at the first or
  // last one.
  size_t i = it == v.end() ? (arriere ? v.size() - 1 : 0)
                           : (arriere ? (it - v.begin() + v.size() - 1) % v.size() : (it - v.begin() + 1) % v.size());
  f->DefinirControleActif(v[i]);
}
}  // namespace Forms_detail

void TCustomForm::InjecterToucheEnfoncee(uint16_t key, TShiftState s) {
  if (!Enabled()) return;
  if (KeyPreview && OnKeyDown) OnKeyDown(this, key, s);
  if (key == 0) return;
  TWinControl* cible = actif_;
  if (cible) {
    cible->KeyDown(key, s);
    // A key of 0 means it has been used up. A control can also claim a key through VeutTouche,
    // which keeps Tab and the dialog keys from being handled below.
    if (key == 0 || cible->VeutTouche(key)) return;
  }
  if (key == VK_TAB) {
    Forms_detail::Tabuler(this, s & ssShift);
    return;
  }
  TMessage m{CM_DIALOGKEY, key, s, 0};
  Dispatch(m);
  // The form itself is asked first, and its controls only if it gave no result.
  if (!m.Result) Forms_detail::Diffuser(this, m);
}

void TCustomForm::InjecterCaractere(char ch) {
  if (!Enabled()) return;
  if (KeyPreview && OnKeyPress) OnKeyPress(this, ch);
  if (ch == 0) return;
  if (actif_) {
    actif_->KeyPress(ch);
    if (ch == 0) return;
  }
  // Return, Escape, Tab and Backspace have been handled as keys, so they are not offered as dialog
  // characters.
  if (ch == '\r' || ch == 27 || ch == '\t' || ch == 8) return;
  // The cast keeps accented characters, above 127 in this encoding, from turning negative where
  // char is signed.
  TMessage m{CM_DIALOGCHAR, static_cast<unsigned char>(ch), 0, 0};
  Forms_detail::Diffuser(this, m);
}

void TCustomForm::InjecterTouche(uint16_t key, TShiftState s) {
  InjecterToucheEnfoncee(key, s);
  char c = 0;
  if (key == VK_RETURN)
    c = '\r';
  else if (key == VK_ESCAPE)
    c = 27;
  else if (key == VK_BACK)
    c = 8;
  // Plays a whole keystroke as the host would, for the keys that also produce a character. Ctrl
  // and Alt suppress that character.
  if (c && !(s & (ssCtrl | ssAlt))) {
    // The key may have closed the form: only forms still on screen get the character.
    auto& v = Screen().Forms();
    if (std::find(v.begin(), v.end(), this) != v.end() && visible_) InjecterCaractere(c);
  }
}
