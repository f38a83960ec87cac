// Forms, the screen and the application object of the GUI adapter.
//
// A form is a top-level windowed control with a backing image of its client
// area; every control of the form paints on it (at any time) and a Qt window,
// created when the form is shown and a QApplication exists, only shows the
// image and feeds mouse and keys back through the Injecter... methods, which
// tests call directly. The client area is the whole form: the window system
// draws any frame outside it.
//
// ShowModal waits in a nested wait of the main loop (no spinning) until the
// modal result is set. Headless policy: with no operator (ModeSansOperateur),
// a message box is not shown: it is logged through the headless journal and
// answers its default button at once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"

enum TFormBorderStyle : uint8_t { bsfNone, bsfSingle, bsfSizeable, bsfDialog, bsfToolWindow, bsfSizeToolWin };
enum TPosition : uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

class TCustomForm;
class TMainMenu;
class TMenuItem;
class QMenuBar;
namespace Forms_detail {
struct HoteFiche;
void ControleDetruit(TControl* c);
}  // namespace Forms_detail

class TCustomForm : public TWinControl {
  VESTRAL_CLASSE(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle = bsfSizeable;
  uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition Position = poDesigned;
  TFormStyle FormStyle = fsNormal;
  bool Scaled = true;
  bool KeyPreview = false;
  std::string HelpFile;

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r);
  bool EstModale() const { return modale_; }
  TModalResult ShowModal();
  void Close();
  // Frees the form at the next turn of the main loop.
  void Release();
  void SetVisible(bool v) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // The main menu: shown as a bar above the client area, which keeps its size
  // (the bar is part of the window's frame). Its tree is rebuilt on changes.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* aMenu);
  // The Qt bar while the form has a window and a menu, else nullptr.
  QMenuBar* BarreMenus() const;
  int HauteurBarreMenus() const;
  // The window as shown: the menu bar above the client image.
  QImage ImageFenetre();

  TWinControl* ActiveControl() const { return actif_; }
  void DefinirControleActif(TWinControl* c);
  void SetActiveControl(TWinControl* c) { DefinirControleActif(c); }

  TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint, OnDestroy;
  std::function<void(TObject*, TCloseAction&)> OnClose;
  std::function<void(TObject*, bool&)> OnCloseQuery;

  // Backing image (client size) and painting.
  QImage* ImageFond();
  void InvaliderFiche();
  void Paint() override;
  void PeindreTout() override;
  void ControleRetire(TControl* c);

  // Input in client coordinates (what the window, or a test, feeds in).
  void InjecterSourisEnfoncee(TMouseButton b, TShiftState s, int X, int Y);
  void InjecterSourisDeplacee(TShiftState s, int X, int Y);
  void InjecterSourisRelachee(TMouseButton b, TShiftState s, int X, int Y);
  void InjecterClic(int X, int Y);
  void InjecterToucheEnfoncee(uint16_t key, TShiftState s = 0);
  void InjecterCaractere(char c);
  // Key down followed by its character when it has one (Enter, Escape, Backspace).
  void InjecterTouche(uint16_t key, TShiftState s = 0);
  TControl* Capture() const { return capture_; }
  bool BoutonGaucheEnfonce() const { return gaucheEnfonce_; }
  TControl* ControleSousSouris() const { return survol_; }

  // Called once the form is built (the original's form loading).
  void FinirCreation();

 protected:
  virtual void DoShow() {
    if (OnShow) OnShow(this);
  }
  virtual void DoHide() {
    if (OnHide) OnHide(this);
  }
  void Placer();

 private:
  friend struct Forms_detail::HoteFiche;
  void MettreAJourHote();
  void ConstruireBarreMenus();
  void PlacerHote();
  TMainMenu* menu_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool modale_ = false;
  TWinControl* actif_ = nullptr;
  TControl* capture_ = nullptr;
  TControl* survol_ = nullptr;
  TControl* presse_ = nullptr;
  bool gaucheEnfonce_ = false;
  std::unique_ptr<QImage> image_;
  bool invalide_ = false;
  bool peintureProgrammee_ = false;
  Forms_detail::HoteFiche* hote_ = nullptr;
};

class TForm : public TCustomForm {
  VESTRAL_CLASSE(TForm)
 public:
  explicit TForm(TComponent* AOwner = nullptr) : TCustomForm(AOwner) {}
};

// ---- screen ----

class TScreen {
 public:
  const std::vector<TCustomForm*>& Forms() const { return fiches_; }
  int FormCount() const { return static_cast<int>(fiches_.size()); }
  TCustomForm* ActiveForm() const { return active_; }
  void DefinirFicheActive(TCustomForm* f) { active_ = f; }
  // Desktop (all monitors) in screen coordinates; 1024 x 768 without a screen.
  TRect DesktopRect() const;
  int Width() const;
  int Height() const;
  // Named cursors by number; the value is an opaque handle owned by the table.
  std::map<int, std::shared_ptr<void>> Cursors;
  TCursor Cursor = crDefault;
  // Position of the mouse in screen coordinates, as last reported.
  TPoint CursorPos{};

  void Ajouter(TCustomForm* f);
  void Retirer(TCustomForm* f);

 private:
  std::vector<TCustomForm*> fiches_;
  TCustomForm* active_ = nullptr;
};
TScreen& Screen();

// Width of a vertical scroll bar (system metric), in pixels.
constexpr int LargeurBarreDefilement = 17;

// ---- application ----

class TApplication : public TComponent {
  VESTRAL_CLASSE(TApplication)
 public:
  TCustomForm* MainForm = nullptr;
  std::string Title;
  std::string HelpFile;
  TBiDiMode BiDiMode = bdLeftToRight;
  std::function<void(TObject* Sender, const std::exception& E)> OnException;

  template <class T>
  void CreateForm(T*& var) {
    var = new T(this);
    if (!MainForm) MainForm = var;
  }
  // The program holds the desktop's focus: one of its windows is the active one.
  // False while the user works in another program, and without windows (headless).
  bool Active() const;
  void ProcessMessages();
  void HandleMessage();
  bool Terminated() const;
  void Terminate();
  // Shows an exception (through OnException when set, else the exception hook).
  void HandleException(const std::exception& e);
  void ShowException(const std::exception& e);
};
TApplication& Application();

// Disables every enabled form but the one given and returns those it disabled.
std::vector<TCustomForm*> DesactiverAutresFiches(TCustomForm* sauf);
void ReactiverFiches(const std::vector<TCustomForm*>& fiches);

// ---- headless policy ----

// True when a box must not wait for an operator: the flag is set (service
// mode), or no GUI application runs, or the platform has no output ("minimal").
bool ModeSansOperateur();
void DefinirModeSansOperateur(bool actif);
// Where the headless boxes are logged (one line each, Windows-1252); stderr by default.
using TJournalSansOperateur = std::function<void(const std::string& ligne)>;
void DefinirJournalSansOperateur(TJournalSansOperateur j);
void JournaliserSansOperateur(const std::string& ligne);

// Test hook: called each time a form is shown modally, once it is on screen and before the wait.
using TCrochetFicheModale = std::function<void(TCustomForm* fiche)>;
void DefinirCrochetFicheModale(TCrochetFicheModale c);

// Makes sure a QApplication exists (tests, offscreen platform when no display is named).
void AssurerApplicationGraphique();
