// Menus of the GUI adapter: a form's main menu as a tree of items. The
// items hold the state (caption, enabled, visible, checked) and the click
// handler; a form that shows the menu builds a Qt menu bar from them and
// rebuilds it whenever an item changes. A caption of "-" is a separator and
// "&" marks the access key, as on the bar itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"

class QAction;
class TMainMenu;

class TMenuItem : public TComponent {
  VESTRAL_CLASSE(TMenuItem)
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr);
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& aTexte);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool EstSeparateur() const { return caption_ == "-"; }

  void Add(TMenuItem* aItem);
  void Remove(TMenuItem* aItem);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  TMenuItem* Parent() const { return parent_; }
  // The main menu whose tree holds this item, or nullptr.
  TMainMenu* Menu() const;
  // An item of this subtree by component name, or nullptr.
  TMenuItem* Find(const std::string& aNom);

  // Runs OnClick when the item and every item above it are enabled.
  virtual void Click();
  TNotifyEvent OnClick;

  // The Qt action showing this item while its menu is on a window (tests trigger it).
  QAction* ActionQt() const { return action_; }
  void DefinirActionQt(QAction* a) { action_ = a; }

 private:
  friend class TMainMenu;
  void Changer();
  void MettreAJourAction();
  std::string caption_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMainMenu* menu_ = nullptr;  // set on the root item only
  QAction* action_ = nullptr;
};

class TMainMenu : public TComponent {
  VESTRAL_CLASSE(TMainMenu)
 public:
  explicit TMainMenu(TComponent* AOwner = nullptr);
  ~TMainMenu() override;
  // The root item: its children are the bar's menus.
  TMenuItem* Items() const { return racine_; }
  TMenuItem* Find(const std::string& aNom) { return racine_->Find(aNom); }

  // Set by the form that shows the menu; called after any change of the tree.
  std::function<void()> SurChangement;
  // Set by that form too; called when the menu is freed first.
  std::function<void()> SurDestruction;

 private:
  friend class TMenuItem;
  void Changer();
  TMenuItem* racine_;
};

// Adds an item under aParent, named and captioned, with its click handler;
// the main menu of the tree (else aParent's owner) owns it.
TMenuItem* AjouterElementMenu(TMenuItem* aParent, const std::string& aNom, const std::string& aTexte,
                              TNotifyEvent aClic = nullptr);
