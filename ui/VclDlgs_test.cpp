/*
 * Drives the real file dialogs from a hook that Execute calls once the dialog is open: the hook
 * types names, presses buttons and reads the widgets, which Qt lets it find by object name.
 * Whatever is needed from the dialog must be collected inside the hook, as the dialog is gone when
 * Execute returns. The checks then compare the component's stored result, against three small
 * files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "testsupport/EnvironnementUi.h"
#include "ui/VclDlgs.h"

namespace VclDlgs_test_detail {
class DialoguesFichiers : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    dossier = dir.path().toStdString();
    for (const char* f : {"absences.txt", "bulletins.txt", "journal.log"}) std::ofstream(dossier + "/" + f) << "x";
  }
  // The hook is global and its lambdas refer to locals of the finished test, so it is removed
  // before anything else.
  void TearDown() override {
    DefinirCrochetDialogueFichier(nullptr);
    EnvironnementUi::TearDown();
  }
  static void Taper(QFileDialog* d, const QString& texte) {
    d->findChild<QLineEdit*>("fileNameEdit")->setText(texte);
  }
  // The click is handled before it returns, so the caller can look at once whether the dialog
  // stayed open.
  static void Bouton(QFileDialog* d, QDialogButtonBox::StandardButton b) {
    d->findChild<QDialogButtonBox*>("buttonBox")->button(b)->click();
  }
  // Lets the file list fill before a picture is taken.
  static void SauverPng(QFileDialog* d, const std::string& nom) {
    const char* rep = std::getenv("VESTRAL_SAVE_PNG");
    if (!rep || !*rep) return;
    QElapsedTimer t;
    t.start();
    auto* vue = d->findChild<QListView*>("listView");
    // Qt lists folders in the background, so events are processed until a row appears or 2 seconds
    // have passed.
    while (t.elapsed() < 2000 && vue && vue->model()->rowCount(vue->rootIndex()) == 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    d->grab().save(QString::fromStdString(std::string(rep) + "/" + nom + ".png"));
  }
  QTemporaryDir dir;
  std::string dossier;
};
}  // namespace VclDlgs_test_detail

using namespace VclDlgs_test_detail;

TEST_F(DialoguesFichiers, InitialFolderKeepsOnlyARootSeparator) {
  TKalOpenDialog d;
  struct Cas {
    const char* donne;
    const char* garde;
  };
  for (const Cas& c : {Cas{"/home/secretariat/", "/home/secretariat"}, Cas{"/", "/"}, Cas{"C:\\", "C:\\"},
                       Cas{"C:\\Bases\\", "C:\\Bases"}, Cas{"/srv/bases", "/srv/bases"}}) {
    d.SetInitialDir(c.donne);
    EXPECT_EQ(d.InitialDir(), c.garde);
  }
  EXPECT_EQ(DrapeauOption(ofAllowMultiSelect), 0x200u);
  EXPECT_EQ(DrapeauOption(ofEnableIncludeNotify), 0x400000u);
  EXPECT_EQ(DrapeauOption(ofEnableSizing), 0x800000u);
}

TEST_F(DialoguesFichiers, MultipleSelectionGivesFullPaths) {
  TKalOpenDialog d;
  d.Filter = "Textes|*.txt|Tous les fichiers|*.*";
  d.Options |= Option(ofAllowMultiSelect) | Option(ofFileMustExist);
  d.SetInitialDir(dossier + "/");
  d.Title = "Ouvrir des relev\xE9s";
  int montre = 0, ferme = 0;
  d.OnShow = [&](TObject*) { ++montre; };
  d.OnClose = [&](TObject*) { ++ferme; };
  QStringList types;
  DefinirCrochetDialogueFichier([&](TKalOpenDialog* o) {
    types = o->Dialogue()->nameFilters();
    // Quotes around each name are how Qt's name field takes several files; relative names resolve
    // in the folder on screen.
    Taper(o->Dialogue(), "\"absences.txt\" \"bulletins.txt\"");
    SauverPng(o->Dialogue(), "dialogue_ouvrir");
    EXPECT_EQ(o->FilterIndex(), 1);
    Bouton(o->Dialogue(), QDialogButtonBox::Open);
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(types, (QStringList{"Textes (*.txt)", "Tous les fichiers (*.*)"}));
  ASSERT_EQ(d.Files().size(), 2u);
  EXPECT_EQ(d.Files()[0], dossier + "/absences.txt");
  EXPECT_EQ(d.Files()[1], dossier + "/bulletins.txt");
  EXPECT_EQ(d.FileName(), d.Files()[0]);
  EXPECT_EQ(montre, 1);
  EXPECT_EQ(ferme, 1);

  // Cancelling keeps the name.
  DefinirCrochetDialogueFichier([&](TKalOpenDialog* o) { Bouton(o->Dialogue(), QDialogButtonBox::Cancel); });
  // On refusal Execute returns before it touches the stored name, but the list in Files() has
  // already been emptied.
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.FileName(), dossier + "/absences.txt");
}

TEST_F(DialoguesFichiers, SaveDialogAddsTheExtensionAndAsksTheOwnerBeforeClosing) {
  TKalSaveDialog d;
  d.Filter = "Copie zip|*.zip";
  d.DefaultExt = "zip";
  d.SetInitialDir(dossier);
  d.SetFileName("copie");
  int demandes = 0;
  std::string vu;
  // The handler already sees the default suffix, "sauvegarde.zip" for the typed "sauvegarde". It
  // counts its calls: 1 > 1 refuses the first click, 2 > 1 lets the second one through.
  d.OnCanClose = [&](TObject* s, bool& ok) {
    vu = static_cast<TKalOpenDialog*>(s)->Files().at(0);
    ok = ++demandes > 1;  // the first answer keeps the dialog open
  };
  bool resteOuvert = false;
  DefinirCrochetDialogueFichier([&](TKalOpenDialog* o) {
    Taper(o->Dialogue(), "sauvegarde");
    SauverPng(o->Dialogue(), "dialogue_enregistrer");
    Bouton(o->Dialogue(), QDialogButtonBox::Save);
    resteOuvert = o->Dialogue()->isVisible();
    Bouton(o->Dialogue(), QDialogButtonBox::Save);
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_TRUE(resteOuvert);
  EXPECT_EQ(demandes, 2);
  EXPECT_EQ(vu, dossier + "/sauvegarde.zip");
  EXPECT_EQ(d.FileName(), dossier + "/sauvegarde.zip");
  EXPECT_TRUE(d.Files().size() == 1);
  EXPECT_FALSE(d.Options & Option(ofExtensionDifferent));
}

TEST_F(DialoguesFichiers, OwnerFiltersItemsAndHearsTypeChanges) {
  TKalOpenDialog d;
  d.Filter = "Textes|*.txt|Tous les fichiers|*.*";
  // Starts on the type that shows all files, so the missing .log file can only be the work of
  // OnIncludeItem.
  d.SetFilterIndex(2);
  d.SetInitialDir(dossier);
  d.Options |= Option(ofEnableIncludeNotify);
  d.OnIncludeItem = [](TObject*, const std::string& chemin, bool& inclure) {
    // The length test comes first because folders such as "/" arrive here too, and size() - 4
    // would wrap round on a shorter path.
    inclure = chemin.size() < 4 || chemin.substr(chemin.size() - 4) != ".log";
  };
  int types = 0;
  d.OnTypeChange = [&](TObject*) { ++types; };
  QStringList vus;
  int indexOuvert = 0;
  DefinirCrochetDialogueFichier([&](TKalOpenDialog* o) {
    QFileDialog* f = o->Dialogue();
    indexOuvert = o->FilterIndex();
    auto* vue = f->findChild<QListView*>("listView");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && vue->model()->rowCount(vue->rootIndex()) < 2)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < vue->model()->rowCount(vue->rootIndex()); ++i)
      vus << vue->model()->index(i, 0, vue->rootIndex()).data().toString();
    auto* types = f->findChild<QComboBox*>("fileTypeCombo");
    types->setCurrentIndex(0);
    // Setting the index from code does not emit the signals of a user's choice, so they are
    // emitted by hand.
    emit types->activated(0);  // what a choice in the list emits
    emit types->textActivated(types->itemText(0));
    Bouton(f, QDialogButtonBox::Cancel);
  });
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(indexOuvert, 2);
  vus.sort();
  EXPECT_EQ(vus, (QStringList{"absences.txt", "bulletins.txt"}));
  // Only the move from type 2 to type 1 counts: once the index is recorded, a repeated signal for
  // the same type raises nothing.
  EXPECT_EQ(types, 1);
  EXPECT_EQ(d.FilterIndex(), 2);  // cancelled: the stored index stays
}
