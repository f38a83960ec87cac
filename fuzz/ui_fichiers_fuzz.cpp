// What the toolkit reads from the user's files, from any bytes; the first byte chooses:
//   0: "user-dirs.dirs" (the user's folders): the desktop folder found is
//      absolute or none;
//   1: the recent bases the settings store holds (the session section of the
//      settings file): the menu shows at most its items, each caption numbered
//      in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SemisFuzz.h"
#include "core/Registre.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "ui/BasesRecentes.h"
#include "ui/Raccourcis.h"

namespace ui_fichiers_fuzz_detail {

using namespace SemisFuzz;

void VersionFuzz(TypeVersion& v) {
  v.Nom = "FuzzUi";
  v.Majeure = 1;
  v.Mineure = 0;
}

struct TBanc {
  std::string Dossier;
  std::vector<TMenuItem*> Elements;
  TBanc() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Dossier = std::filesystem::temp_directory_path() / "vestral-fuzz-ui";
    std::filesystem::create_directories(Dossier + "/config");
    ::setenv("HOME", Dossier.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Dossier + "/config").c_str(), 1);
    ::setenv("VESTRAL_CONFIG_DIR", (Dossier + "/reglages").c_str(), 1);
    AssurerApplicationGraphique();
    InitialiserRegistre(&VersionFuzz);
    for (int i = 0; i < 20; ++i) Elements.push_back(new TMenuItem());
  }
};

TBanc& Banc() {
  static TBanc* b = new TBanc();
  return *b;
}

void DossiersUtilisateur(const std::string& aOctets) {
  {
    std::ofstream f(Banc().Dossier + "/config/user-dirs.dirs", std::ios::binary | std::ios::trunc);
    f.write(aOctets.data(), static_cast<std::streamsize>(aOctets.size()));
  }
  const std::string lBureau = RepertoireEmplacementRaccourci(0);
  if (!lBureau.empty() && lBureau[0] != '/') std::abort();
}

void BasesRecentes(const std::string& aOctets) {
  TBanc& b = Banc();
  NombreBasesMemorisees = 1 + static_cast<uint8_t>(aOctets.empty() ? 0 : aOctets[0]) % 20;
  // The rest is the session section of the settings file, as the user's store holds it.
  {
    std::ofstream f(b.Dossier + "/reglages/registre.ini", std::ios::binary | std::ios::trunc);
    f << "[Software\\\\Tarvelle Soft\\\\FuzzUi\\\\1.0\\\\Session]\r\n";
    if (aOctets.size() > 1) f.write(aOctets.data() + 1, static_cast<std::streamsize>(aOctets.size() - 1));
  }
  for (TMenuItem* e : b.Elements) {
    e->SetCaption("");
    e->SetVisible(false);
  }
  ActualiserMenuBasesRecentes(b.Elements);
  int lNumero = 1;
  for (TMenuItem* e : b.Elements) {
    if (!e->Visible()) continue;
    const std::string lDebutAttendu = std::to_string(lNumero++) + ":  ";
    if (e->Caption().find(lDebutAttendu) == std::string::npos) std::abort();
  }
  if (lNumero - 1 > NombreBasesMemorisees) std::abort();
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  TOctets r{0};
  Ajouter(r, Texte("# This file is written by xdg-user-dirs-update\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"));
  aEcrire("user_dirs", r);
  r = {1, 5};
  Ajouter(r, Texte("Base 1=sz:/home/vie-scolaire/bases/lyc\xC3\xA9"
                   "e.vst\r\nBase 2=sz: \r\n"
                   "Base 3=sz:\\\\\\\\serveur\\\\bases\\\\college.vst\r\nBase 4=sz:/media/usb/cle.vst\r\n"
                   "Base 5=sz:/tmp\r\n"));
  aEcrire("bases_recentes", r);
}

}  // namespace ui_fichiers_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(ui_fichiers_fuzz_detail::Semer);
  ui_fichiers_fuzz_detail::Banc();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  using namespace ui_fichiers_fuzz_detail;
  if (aTaille < 1) return 0;
  const std::string lOctets(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1);
  if (aDonnees[0] & 1)
    BasesRecentes(lOctets);
  else
    DossiersUtilisateur(lOctets);
  return 0;
}
