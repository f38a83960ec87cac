/*
 * Runs Qt's file dialog for a component: Execute copies the component's settings into a local
 * dialog, waits for it modally, and copies the choice back only when it is accepted. Meanwhile
 * dialogue_ points to that dialog, so FileName and FilterIndex answer from the screen; otherwise
 * they give the stored values. A confirmed choice goes through AccepterChoix, where OnCanClose may
 * refuse it. Strings are code page 1252 in the component and converted at each exchange with Qt.
 */
#include "ui/VclDlgs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>

#include "platform/Cp1252.h"
#include "platform/Forms.h"
#include "ui/TextesUi.h"

VESTRAL_CLASSE_IMPL(TKalCommonDialog, TComponent)
VESTRAL_CLASSE_IMPL(TKalOpenDialog, TKalCommonDialog)
VESTRAL_CLASSE_IMPL(TKalSaveDialog, TKalOpenDialog)

namespace {
TCrochetDialogueFichier Crochet;

QString VersQ(const std::string& t) { return QString::fromStdString(Cp1252VersUtf8(t)); }
std::string DeQ(const QString& t) { return Utf8VersCp1252(t.toStdString()); }

// Keeps empty pieces: the <= lets a trailing separator give a last empty one, so "a|" gives "a"
// and "", and an empty text gives one empty piece.
std::vector<std::string> Decouper(const std::string& t, char sep) {
  std::vector<std::string> v;
  size_t debut = 0;
  while (debut <= t.size()) {
    size_t fin = t.find(sep, debut);
    if (fin == std::string::npos) fin = t.size();
    v.push_back(t.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return v;
}

// Hides the items the owner refuses.
class FiltreInclusion : public QSortFilterProxyModel {
 public:
  explicit FiltreInclusion(TKalOpenDialog* d) : d_(d) {}
 protected:
  // Qt asks this for folders as well as files, so the handler sees both. Refusing a folder also
  // hides all that lies below it. Without a handler every row stays.
  bool filterAcceptsRow(int ligne, const QModelIndex& parent) const override {
    const QModelIndex i = sourceModel()->index(ligne, 0, parent);
    const std::string chemin = DeQ(i.data(QFileSystemModel::FilePathRole).toString());
    bool inclure = true;
    if (d_->OnIncludeItem) d_->OnIncludeItem(d_, chemin, inclure);
    return inclure;
  }
 private:
  TKalOpenDialog* d_;
};
}  // namespace

// The table is indexed by the enumeration, so both must keep the same order. Its values are not
// the bits of Option: ofAllowMultiSelect is number 6, which gives 0x40 there and 0x200 here.
uint32_t DrapeauOption(TKalOpenOption o) {
  static constexpr uint32_t drapeaux[] = {1,       2,       4,       8,        0x10,     0x100,    0x200,
                                          0x400,   0x800,   0x1000,  0x2000,   0x4000,   0x8000,   0x10000,
                                          0x20000, 0x40000, 0x80000, 0x100000, 0x400000, 0x800000};
  return drapeaux[o];
}

class DialogueFichierQt : public QFileDialog {
 public:
  explicit DialogueFichierQt(TKalOpenDialog* d) : d_(d) {}
  // The owner is asked before Qt makes its own checks, such as the overwrite question. Those can
  // still keep the dialog open, so OnCanClose may be called several times in one Execute.
  void accept() override {
    const QStringList choix = selectedFiles();
    // A folder typed or selected is opened, not chosen.
    if (choix.size() == 1 && QFileInfo(choix[0]).isDir()) {
      QFileDialog::accept();
      return;
    }
    std::vector<std::string> v;
    for (const QString& c : choix) v.push_back(DeQ(c));
    if (!d_->AccepterChoix(v)) return;
    QFileDialog::accept();
  }
 private:
  TKalOpenDialog* d_;
};

TKalOpenDialog::~TKalOpenDialog() { MarquerDestruction(); }

std::string TKalOpenDialog::FileName() const {
  if (dialogue_) {
    const QStringList s = dialogue_->selectedFiles();
    return s.isEmpty() ? std::string() : DeQ(s.first()).substr(0, 261);
  }
  return fileName_;
}

// Counts from 1; while the dialog is open, a selected filter missing from the list gives 0, since
// indexOf answers -1.
int TKalOpenDialog::FilterIndex() const {
  if (dialogue_) return static_cast<int>(dialogue_->nameFilters().indexOf(dialogue_->selectedNameFilter())) + 1;
  return filterIndex_;
}

// Removes one separator at most: "C:\Bases\" becomes "C:\Bases". "C:\" is kept by the test on
// three characters with a colon second, because "C:" alone would mean the drive's current folder.
void TKalOpenDialog::SetInitialDir(const std::string& d) {
  std::string v = d;
  // "/" stays whole: it is the root folder.
  if (v.size() > 1 && (v.back() == '/' || v.back() == '\\') && !(v.size() == 3 && v[1] == ':')) v.pop_back();
  initialDir_ = v;
}

std::vector<std::string> TKalOpenDialog::TypesFiltre() const {
  std::vector<std::string> types;
  if (Filter.empty()) return types;
  std::vector<std::string> p = Decouper(Filter, '|');
  // Stops at the last full pair, so a name without a pattern is dropped. "Textes|*.txt;*.log"
  // becomes "Textes (*.txt *.log)", the form Qt parses.
  for (size_t i = 0; i + 1 < p.size(); i += 2) {
    std::string motifs = p[i + 1];
    for (char& c : motifs)
      if (c == ';') c = ' ';
    types.push_back(p[i] + " (" + motifs + ")");
  }
  return types;
}

bool TKalOpenDialog::LireProprieteAncienne(const std::string& aNom) {
  return aNom == TexteUi("vcldlgsF", "ShowHints");
}

// Lends the choice to Files() while the handler runs, then empties it, so that Files() is filled
// for good only by an accepted Execute. No handler means consent; a standard exception is reported
// to the application and counts as a refusal.
bool TKalOpenDialog::AccepterChoix(const std::vector<std::string>& aChemins) {
  files_ = aChemins;
  bool ok = true;
  try {
    if (OnCanClose) OnCanClose(this, ok);
  } catch (const std::exception& e) {
    Application().HandleException(e);
    ok = false;
  }
  files_.clear();
  return ok;
}

bool TKalOpenDialog::Execute() {
  files_.clear();
  if (ModeSansOperateur()) {
    JournaliserSansOperateur("Dialogue de fichier sans op\xE9rateur : " + Title);
    return false;
  }
  AssurerApplicationGraphique();
  DialogueFichierQt dlg(this);
  // Must stay on: the tool buttons looked up by name below and the proxy model exist only in Qt's
  // own dialog.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  const bool multi = Options & Option(ofAllowMultiSelect);
  if (Enregistrement()) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(Options & Option(ofOverwritePrompt)));
  } else {
    dlg.setFileMode(multi ? QFileDialog::ExistingFiles
                          : (Options & Option(ofFileMustExist)) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  dlg.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Regarder dans :"));
  dlg.setLabelText(QFileDialog::FileName, QString::fromUtf8("Nom du fichier :"));
  dlg.setLabelText(QFileDialog::FileType, QString::fromUtf8("Type de fichier :"));
  dlg.setLabelText(QFileDialog::Accept, QString::fromUtf8(Enregistrement() ? "Enregistrer" : "Ouvrir"));
  dlg.setLabelText(QFileDialog::Reject, QString::fromUtf8("Annuler"));
  const std::pair<const char*, const char*> bulles[] = {
      {"backButton", "Pr\xC3\xA9" "c\xC3\xA9" "dent"}, {"forwardButton", "Suivant"},
      {"toParentButton", "Dossier parent"}, {"newFolderButton", "Nouveau dossier"},
      {"listModeButton", "Liste"}, {"detailModeButton", "D\xC3\xA9tails"}};
  for (const auto& [nom, texte] : bulles)
    if (auto* b = dlg.findChild<QToolButton*>(nom)) b->setToolTip(QString::fromUtf8(texte));
  dlg.setSidebarUrls({QUrl::fromLocalFile(QDir::homePath())});
  dlg.setViewMode(QFileDialog::List);  // the detailed view has untranslated column titles
  dlg.setWindowTitle(VersQ(Title.empty() ? std::string(Enregistrement() ? "Enregistrer sous" : "Ouvrir") : Title));
  QStringList filtres;
  for (const std::string& t : TypesFiltre()) filtres << VersQ(t);
  if (!filtres.isEmpty()) {
    dlg.setNameFilters(filtres);
    if (filterIndex_ >= 1 && filterIndex_ <= filtres.size()) dlg.selectNameFilter(filtres[filterIndex_ - 1]);
  }
  if (!initialDir_.empty()) dlg.setDirectory(VersQ(initialDir_));
  // Comes after setDirectory because a full path, such as the one kept from the last accepted run,
  // moves the dialog to that file's folder.
  if (!fileName_.empty()) dlg.selectFile(VersQ(fileName_));
  if (!DefaultExt.empty()) dlg.setDefaultSuffix(VersQ(DefaultExt));
  if (Options & Option(ofEnableIncludeNotify)) dlg.setProxyModel(new FiltreInclusion(this));
  dlg.setSizeGripEnabled(Options & Option(ofEnableSizing));

  QObject::connect(&dlg, &QFileDialog::currentChanged, [this](const QString&) {
    if (OnSelectionChange) OnSelectionChange(this);
  });
  QObject::connect(&dlg, &QFileDialog::directoryEntered, [this](const QString&) {
    if (OnFolderChange) OnFolderChange(this);
  });
  // dialogue_ is still null, so this is the stored index; inside the handler the same call reads
  // the screen. Choosing the current type again raises no event.
  int indexType = FilterIndex();
  QObject::connect(&dlg, &QFileDialog::filterSelected, [this, &indexType](const QString&) {
    int i = FilterIndex();
    if (i != indexType && OnTypeChange) OnTypeChange(this);
    indexType = i;
  });

  // Centred horizontally on the main form's monitor, a third of the free height from its top.
  dlg.resize(620, 400);
  QScreen* ecran = QGuiApplication::primaryScreen();
  if (Application().MainForm) {
    TPoint c = Application().MainForm->ClientToScreen(
        Point(Application().MainForm->Width() / 2, Application().MainForm->Height() / 2));
    if (QScreen* s = QGuiApplication::screenAt(QPoint(c.X, c.Y))) ecran = s;
  }
  if (ecran) {
    QRect g = ecran->availableGeometry();
    // On a free area of 1920 by 1040 at the origin, the 620 by 400 dialog goes to 650, 213.
    Left = g.left() + (g.width() - dlg.width()) / 2;
    Top = g.top() + (g.height() - dlg.height()) / 3;
    dlg.move(Left, Top);
  }

  dialogue_ = &dlg;
  // A zero timer fires once exec runs its event loop, so OnShow and the test hook find the dialog
  // open.
  QTimer::singleShot(0, &dlg, [this] {
    DoShow();
    if (Crochet) Crochet(this);
  });
  std::vector<TCustomForm*> desactivees = DesactiverAutresFiches(nullptr);
  const int r = dlg.exec();
  ReactiverFiches(desactivees);
  // Cleared before OnClose, whose handler therefore still reads the previous file name; the new
  // one is stored further down.
  dialogue_ = nullptr;
  DoClose();
  if (r != QDialog::Accepted) return false;

  for (const QString& f : dlg.selectedFiles()) files_.push_back(DeQ(f));
  if (files_.empty()) return false;
  fileName_ = files_.front();
  filterIndex_ = static_cast<int>(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
  if (filterIndex_ < 1) filterIndex_ = 1;
  // The option is an output, rewritten by each accepted run. The suffix has no dot: "copie.zip"
  // compares "zip" with DefaultExt.
  const std::string ext = DeQ(QFileInfo(VersQ(fileName_)).suffix());
  if (!DefaultExt.empty() && ext != DefaultExt) Options |= Option(ofExtensionDifferent);
  else Options &= ~Option(ofExtensionDifferent);
  return true;
}

void DefinirCrochetDialogueFichier(TCrochetDialogueFichier c) { Crochet = std::move(c); }
