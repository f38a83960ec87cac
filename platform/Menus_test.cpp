/*
 * Shows main menus on real forms and checks the Qt side against the item tree. The tests go from
 * items to actions (texts, enabled state, visibility) and back from triggered actions to the
 * handlers. They also cover the window's geometry with a bar and the case of a menu deleted before
 * its form.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

namespace Menus_test_detail {
class MenuPrincipal : public ::testing::Test {
 protected:
  // The application must exist before a test builds its form and widgets.
  void SetUp() override { AssurerApplicationGraphique(); }
};

// Lists a menu's entries in order, with "-" for a separator, so that one comparison covers both
// texts and structure. Hidden actions are listed too.
QStringList Textes(QMenu* m) {
  QStringList l;
  for (QAction* a : m->actions()) l << (a->isSeparator() ? QString("-") : a->text());
  return l;
}
}  // namespace Menus_test_detail

using namespace Menus_test_detail;

TEST_F(MenuPrincipal, TheBarShowsTheTreeAndTriggersRunTheHandlers) {
  TForm f;
  f.SetClientWidth(300);
  f.SetClientHeight(200);
  auto* menu = new TMainMenu(&f);
  TMenuItem* fichier = AjouterElementMenu(menu->Items(), "Fichier", "&Fichier");
  int ouvrir = 0, quitter = 0;
  // Captions are held in Windows-1252, where \xE9 is "é"; the action's text is expected as the
  // same letters decoded from UTF-8 (\xC3\xA9).
  TMenuItem* o = AjouterElementMenu(fichier, "Ouvrir", "Ouvrir \xE9l\xE8ve", [&](TObject*) { ++ouvrir; });
  AjouterElementMenu(fichier, "N1", "-");
  TMenuItem* q = AjouterElementMenu(fichier, "Quitter", "Quitter", [&](TObject*) { ++quitter; });
  TMenuItem* cache = AjouterElementMenu(fichier, "Cache", "Cach\xE9");
  cache->SetVisible(false);
  f.SetMenu(menu);
  f.SetVisible(true);

  QMenuBar* barre = f.BarreMenus();
  ASSERT_NE(barre, nullptr);
  ASSERT_EQ(barre->actions().size(), 1);
  QMenu* m = barre->actions()[0]->menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Textes(m), (QStringList{QString::fromUtf8("Ouvrir \xC3\xA9l\xC3\xA8ve"), "-", "Quitter",
                                    QString::fromUtf8("Cach\xC3\xA9")}));
  // A hidden item keeps its place and its action in the menu; only the action's visibility
  // changes.
  EXPECT_FALSE(cache->ActionQt()->isVisible());
  EXPECT_EQ(menu->Find("Quitter"), q);

  o->ActionQt()->trigger();
  EXPECT_EQ(ouvrir, 1);

  // A disabled item: the action is greyed, and a direct Click does nothing either (nor under a disabled menu).
  q->SetEnabled(false);
  EXPECT_FALSE(q->ActionQt()->isEnabled());
  q->Click();
  EXPECT_EQ(quitter, 0);
  q->SetEnabled(true);
  // Only the parent is disabled here, while "Quitter" itself is enabled, which exercises the climb
  // through the parents in Click.
  fichier->SetEnabled(false);
  q->Click();
  EXPECT_EQ(quitter, 0);
  fichier->SetEnabled(true);

  // A caption changed from the handler itself updates the same action (no rebuild under the trigger).
  QAction* avant = o->ActionQt();
  // The handler renames the very item being triggered. The pointer comparison below proves that
  // the action survived its own trigger, which a rebuild of the bar would break.
  o->OnClick = [&](TObject*) { o->SetCaption("Fermer"); };
  avant->trigger();
  EXPECT_EQ(o->ActionQt(), avant);
  EXPECT_EQ(avant->text(), "Fermer");

  // Adding an item rebuilds the bar with it.
  AjouterElementMenu(menu->Items(), "Aide", "?");
  EXPECT_EQ(f.BarreMenus()->actions().size(), 2);
}

// The bar's height is added to the window and not taken from the client area: with a client height
// of 120 and a bar of height h, the window measures 120 + h.
TEST_F(MenuPrincipal, TheBarSitsAboveAnUnchangedClientArea) {
  TForm f;
  f.SetClientWidth(240);
  f.SetClientHeight(120);
  auto* b = new TButton(&f);
  b->SetParent(&f);
  b->SetBounds(10, 10, 80, 24);
  int clics = 0;
  b->OnClick = [&](TObject*) { ++clics; };
  auto* menu = new TMainMenu(&f);
  AjouterElementMenu(menu->Items(), "Fichier", "Fichier");
  f.SetMenu(menu);
  f.SetVisible(true);

  const int h = f.HauteurBarreMenus();
  ASSERT_GT(h, 0);
  EXPECT_EQ(f.ClientHeight(), 120);
  const QImage img = f.ImageFenetre();
  EXPECT_EQ(img.height(), 120 + h);
  EXPECT_EQ(img.width(), 240);

  // A click on the window lands on the button at its client position, below the bar.
  QWidget* fenetre = f.BarreMenus()->parentWidget();
  ASSERT_EQ(fenetre->height(), 120 + h);
  // In client coordinates this point is (20, 20), inside the button, which spans 10 to 90 across
  // and 10 to 34 down. The bar's height is added because the event goes to the whole window.
  const QPointF p(20, 20 + h);
  QMouseEvent presse(QEvent::MouseButtonPress, p, fenetre->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QMouseEvent relache(QEvent::MouseButtonRelease, p, fenetre->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(fenetre, &presse);
  QApplication::sendEvent(fenetre, &relache);
  EXPECT_EQ(clics, 1);

  // Taking the menu away gives the bar's height back, so the window returns to the client height
  // alone.
  f.SetMenu(nullptr);
  EXPECT_EQ(f.BarreMenus(), nullptr);
  EXPECT_EQ(fenetre->height(), 120);
}

TEST_F(MenuPrincipal, AMenuFreedBeforeItsFormLeavesTheFormWithoutABar) {
  TForm f;
  // No owner, so the test alone decides when the menu is freed, here while the form still shows
  // it.
  auto* menu = new TMainMenu(nullptr);
  TMenuItem* i = AjouterElementMenu(AjouterElementMenu(menu->Items(), "F", "F"), "A", "A");
  f.SetMenu(menu);
  f.SetVisible(true);
  ASSERT_NE(i->ActionQt(), nullptr);
  delete menu;
  EXPECT_EQ(f.Menu(), nullptr);
  EXPECT_EQ(f.BarreMenus(), nullptr);
}
