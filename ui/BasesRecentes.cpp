/*
 * Rebuilds the menu of remembered bases from the session store and compacts that store when an
 * entry has to go. Entries are read in order, checked with FichierBaseAccessible, and shown packed
 * from the first item. The captions then act as the working copy: a second pass takes the paths
 * back out of them to write the store. A separate flag records whether Qt's GUI application was
 * present at start-up.
 */
#include "ui/BasesRecentes.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QGuiApplication>
#include <fstream>
#include <string>

#include "core/Registre.h"

namespace BasesRecentes_detail {

// The block device of the file system holding the path is removable (its own flag, or its parent disk's).
bool SupportAmovibleParDefaut(const std::string& aChemin) {
  struct stat s;
  if (::stat(aChemin.c_str(), &s) != 0) return false;
  std::string base = "/sys/dev/block/" + std::to_string(major(s.st_dev)) + ":" + std::to_string(minor(s.st_dev));
  // A partition's sysfs directory has no removable file, so the first open fails and the parent
  // disk's directory is tried.
  for (const char* f : {"/removable", "/../removable"}) {
    std::ifstream in(base + f);
    char c = 0;
    if (in >> c) return c == '1';
  }
  return false;
}

std::string Legende(int p, int n, const std::string& entree) {
  return (n >= 10 && p <= 9 ? " " : "") + std::to_string(p) + ":  " + entree;
}

}  // namespace BasesRecentes_detail

TProcSurSupportAmovible SurSupportAmovible = &BasesRecentes_detail::SupportAmovibleParDefaut;

bool FichierBaseAccessible(const std::string& aChemin) {
  if (SurSupportAmovible && SurSupportAmovible(aChemin)) return false;
  struct stat s;
  return ::stat(aChemin.c_str(), &s) == 0;
}

void ActualiserMenuBasesRecentes(const std::vector<TMenuItem*>& aElements) {
  const int n = std::min<int>(NombreBasesMemorisees, static_cast<int>(aElements.size()));
  int p = 1;
  bool aReecrire = false;
  for (int a = 1; a <= n; ++a) {
    std::string entree = LireBaseMemorisee(a);
    if (entree.empty() || entree == " ") {
      aElements[a - 1]->SetVisible(false);
      if (entree == " ") aReecrire = true;
      continue;
    }
    // Local absolute paths are checked; other forms (network paths...) are shown as they are.
    bool affiche = !(entree[0] == '/' && !FichierBaseAccessible(entree));
    if (affiche) {
      aElements[p - 1]->SetCaption(BasesRecentes_detail::Legende(p, n, entree));
      aElements[p - 1]->SetVisible(true);
      ++p;
    } else {
      // p never exceeds a, so a later entry can reuse this item and show it again.
      aElements[a - 1]->SetVisible(false);
      aReecrire = true;
    }
  }
  if (!aReecrire) return;
  for (int k = 1; k <= n; ++k) {
    TMenuItem* e = aElements[k - 1];
    size_t pos = e->Caption().find(": ");
    if (pos != std::string::npos && k < p) {
      // The path starts three characters after the colon: in " 3:  /x" the colon is at 2 and the
      // path at 5.
      EcrireValeurSession("Base " + std::to_string(k), e->Caption().substr(pos + 3));
    } else {
      EcrireValeurSession("Base " + std::to_string(k), " ");
      e->SetVisible(false);
      e->SetCaption("");
    }
  }
}

namespace {
bool Graphisme = false;
}  // namespace

void DemarrerGraphisme() {
  Graphisme = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void ArreterGraphisme() { Graphisme = false; }

bool GraphismeDemarre() { return Graphisme; }
