/*
 * Keeps the menu tree and passes its changes on to whatever shows it. A change of structure climbs
 * from the item to the root, which alone knows the main menu, and calls SurChangement so that the
 * bar is rebuilt. A change of property touches only the item's existing Qt action. Items are
 * linked by plain pointers, so the destructors undo these links in both directions.
 */
#include "platform/Menus.h"

#include <QAction>
#include <algorithm>

#include "platform/Cp1252.h"

VESTRAL_CLASSE_IMPL(TMenuItem, TComponent)
VESTRAL_CLASSE_IMPL(TMainMenu, TComponent)

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Children are detached, not deleted: the tree does not own its items. Leaving the parent last
// also tells the main menu that its structure changed.
TMenuItem::~TMenuItem() {
  MarquerDestruction();
  for (TMenuItem* e : items_) e->parent_ = nullptr;
  items_.clear();
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Changer() {
  for (TMenuItem* i = this; i; i = i->parent_)
    if (i->menu_) {
      i->menu_->Changer();
      return;
    }
}

// A property change updates the shown action in place: rebuilding the bar
// from a click handler would delete the action that is being triggered.
void TMenuItem::MettreAJourAction() {
  if (!action_) return;
  if (!EstSeparateur()) action_->setText(QString::fromStdString(Cp1252VersUtf8(caption_)));
  action_->setEnabled(enabled_);
  action_->setVisible(visible_);
  // Once an item has been checked its action stays checkable, so unchecking it only clears the
  // mark.
  action_->setCheckable(checked_ || action_->isCheckable());
  action_->setChecked(checked_);
}

void TMenuItem::SetCaption(const std::string& aTexte) {
  if (caption_ == aTexte) return;
  // Going from "-" to a text or back changes the kind of entry and needs a rebuild; "Ouvrir" to
  // "Fermer" only changes the action's text.
  const bool lStructure = (caption_ == "-") != (aTexte == "-");
  caption_ = aTexte;
  if (lStructure) Changer();
  else MettreAJourAction();
}
void TMenuItem::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  MettreAJourAction();
}
void TMenuItem::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  MettreAJourAction();
}
void TMenuItem::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  MettreAJourAction();
}

void TMenuItem::Add(TMenuItem* aItem) {
  if (!aItem || aItem == this) return;
  // An item has one parent at a time, so adding it elsewhere moves it, and the tree it leaves is
  // notified too.
  if (aItem->parent_) aItem->parent_->Remove(aItem);
  aItem->parent_ = this;
  items_.push_back(aItem);
  Changer();
}

void TMenuItem::Remove(TMenuItem* aItem) {
  auto it = std::find(items_.begin(), items_.end(), aItem);
  if (it == items_.end()) return;
  items_.erase(it);
  aItem->parent_ = nullptr;
  // The item forgets its action on leaving the tree, so later property changes return early in
  // MettreAJourAction instead of reaching an action of the old bar.
  aItem->action_ = nullptr;
  Changer();
}

TMainMenu* TMenuItem::Menu() const {
  for (const TMenuItem* i = this; i; i = i->parent_)
    if (i->menu_) return i->menu_;
  return nullptr;
}

TMenuItem* TMenuItem::Find(const std::string& aNom) {
  if (Name == aNom) return this;
  for (TMenuItem* e : items_)
    if (TMenuItem* t = e->Find(aNom)) return t;
  return nullptr;
}

void TMenuItem::Click() {
  for (TMenuItem* i = this; i; i = i->parent_)
    if (!i->enabled_) return;
  if (OnClick) OnClick(this);
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), racine_(new TMenuItem(nullptr)) {
  racine_->menu_ = this;
}

TMainMenu::~TMainMenu() {
  MarquerDestruction();
  // Order matters: with SurChangement cleared first, nothing done by SurDestruction can ask for a
  // rebuild of a dying menu. The callback is moved to a local, so it stays alive even if it resets
  // the member. The root then loses its link to the menu before it is deleted.
  SurChangement = nullptr;
  if (auto d = std::move(SurDestruction)) d();
  racine_->menu_ = nullptr;
  delete racine_;
}

void TMainMenu::Changer() {
  if (!Destroying() && SurChangement) SurChangement();
}

TMenuItem* AjouterElementMenu(TMenuItem* aParent, const std::string& aNom, const std::string& aTexte,
                              TNotifyEvent aClic) {
  TComponent* lProprietaire = aParent->Menu();
  if (!lProprietaire) lProprietaire = aParent->Owner();
  auto* i = new TMenuItem(lProprietaire);
  // Name and caption are set while the item has no parent, so they notify nobody; Add then causes
  // a single rebuild.
  i->Name = aNom;
  i->SetCaption(aTexte);
  i->OnClick = std::move(aClic);
  aParent->Add(i);
  return i;
}
