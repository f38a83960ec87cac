// File open and save dialogs as components that forms hold: they run modally
// over the application (Qt's own file dialog, the same on every desktop),
// centred on the main form's monitor, pass the dialog's notifications to
// events and return the chosen file or files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"

class QFileDialog;

enum TKalOpenOption : uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
  ofEnableIncludeNotify, ofEnableSizing
};
using TKalOpenOptions = uint32_t;  // bit n = option n
constexpr TKalOpenOptions Option(TKalOpenOption o) { return 1u << o; }
// The common-dialog flag of each option.
uint32_t DrapeauOption(TKalOpenOption o);

class TKalCommonDialog : public TComponent {
  VESTRAL_CLASSE(TKalCommonDialog)
 public:
  explicit TKalCommonDialog(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  bool Ctl3D = true;
  int HelpContext = 0;
  int Left = 0, Top = 0;
  TNotifyEvent OnClose, OnShow;
 protected:
  virtual void DoClose() { if (OnClose) OnClose(this); }
  virtual void DoShow() { if (OnShow) OnShow(this); }
};

class TKalOpenDialog : public TKalCommonDialog {
  VESTRAL_CLASSE(TKalOpenDialog)
 public:
  explicit TKalOpenDialog(TComponent* AOwner = nullptr) : TKalCommonDialog(AOwner) {}
  ~TKalOpenDialog() override;

  virtual bool Execute();

  std::string DefaultExt;
  // While the dialog is open, the path currently typed or selected.
  std::string FileName() const;
  void SetFileName(const std::string& f) { fileName_ = f; }
  // Name and pattern pairs separated by "|": "Textes|*.txt|Tous|*.*".
  std::string Filter;
  int FilterIndex() const;
  void SetFilterIndex(int i) { filterIndex_ = i; }
  const std::string& InitialDir() const { return initialDir_; }
  // A trailing separator goes, except for the root folder.
  void SetInitialDir(const std::string& d);
  TKalOpenOptions Options = Option(ofHideReadOnly) | Option(ofEnableSizing);
  std::string Title;
  const std::vector<std::string>& Files() const { return files_; }

  std::function<void(TObject* Sender, bool& CanClose)> OnCanClose;
  TNotifyEvent OnFolderChange, OnSelectionChange, OnTypeChange;
  std::function<void(TObject* Sender, const std::string& aChemin, bool& Include)> OnIncludeItem;

  // The file types the filter gives, as the dialog shows them.
  std::vector<std::string> TypesFiltre() const;
  // Reading an old form: the obsolete property (named by the key "vcldlgsF") is skipped.
  bool LireProprieteAncienne(const std::string& aNom);
  // The dialog while it is open (tests drive it).
  QFileDialog* Dialogue() const { return dialogue_; }

 protected:
  virtual bool Enregistrement() const { return false; }
  // Checks a choice before the dialog closes on it.
  bool AccepterChoix(const std::vector<std::string>& aChemins);

 private:
  std::string fileName_, initialDir_;
  int filterIndex_ = 1;
  std::vector<std::string> files_;
  QFileDialog* dialogue_ = nullptr;
  friend class DialogueFichierQt;
};

class TKalSaveDialog : public TKalOpenDialog {
  VESTRAL_CLASSE(TKalSaveDialog)
 public:
  explicit TKalSaveDialog(TComponent* AOwner = nullptr) : TKalOpenDialog(AOwner) {}
 protected:
  bool Enregistrement() const override { return true; }
};

// Test hook: called once a file dialog is on screen, before its modal wait.
using TCrochetDialogueFichier = std::function<void(TKalOpenDialog* aDialogue)>;
void DefinirCrochetDialogueFichier(TCrochetDialogueFichier c);
