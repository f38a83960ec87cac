/*
 * Compresses one file into a zip archive beside it through libzip, and turns the library's
 * failures into EZipErreur. CompacterFichier creates a form for the length of the call and
 * publishes it in FicheCourante, where the progress callback finds it to advance the bar. The same
 * callback passes the fraction on to ProgressionZip when one is set. As FicheCourante is a single
 * global, one archive can be written at a time.
 */
#include "base/EcnZipAb.h"

#include <zip.h>

#include <filesystem>
#include <memory>

#include "base/FichierBase.h"
#include "platform/Unites.h"
#include "store/Traduction.h"

std::function<void(double aFraction)> ProgressionZip;

VESTRAL_CLASSE_IMPL(TFicheZipAb, TForm)

namespace EcnZipAb_detail {
TFicheZipAb* FicheCourante = nullptr;

// Runs inside zip_close, where the data is written. The bar moves by a fixed step per call,
// whatever the fraction.
void Progression(zip_t*, double aFraction, void*) {
  if (FicheCourante) FicheCourante->AbZipper1ArchiveProgress();
  if (ProgressionZip) ProgressionZip(aFraction);
}

TPanel* Bandeau(TFicheZipAb* f, TWinControl* aParent, int aHaut, int aHauteur, const std::string& aTexte) {
  auto* p = new TPanel(f);
  p->SetParent(aParent);
  p->SetBounds(8, aHaut, 262, aHauteur);
  p->BevelOuter = bvNone;
  p->SetCaption(aTexte);
  return p;
}

std::string ErreurZip(zip_t* z) { return z ? zip_strerror(z) : "zip"; }
}  // namespace EcnZipAb_detail

TFicheZipAb::TFicheZipAb(TComponent* AOwner, int) : TForm(AOwner) {
  using namespace EcnZipAb_detail;
  BorderStyle = bsfNone;
  Position = poScreenCenter;
  SetClientWidth(280);
  SetClientHeight(240);
  Cadre = new TPanel(this);
  Cadre->SetParent(this);
  Cadre->SetAlign(alClient);
  Cadre->BevelOuter = bvRaised;
  Cadre->SetCaption("");
  // The waiting picture has no bitmap of its own here: the frame keeps its size.
  Image1 = new TImage(this);
  Image1->SetParent(Cadre);
  Image1->SetBounds(58, 10, 164, 103);
  Image1->Center = true;
  Panel2 = Bandeau(this, Cadre, 122, 28, "TARVELLE SOFT");
  Panel2->Font().Name = "Arial";
  Panel2->Font().Height = -15;
  Panel2->Font().Style = fsBold | fsUnderline;
  Panel2->Font().Color = clBlack;
  Panel1 = Bandeau(this, Cadre, 158, 28, TraduireCle("EcnZipCompactageEnCours"));
  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetParent(Cadre);
  ProgressBar1->SetBounds(9, 200, 260, 17);
  OnShow = [this](TObject* s) { FormShow(s); };
  OnHide = [this](TObject* s) { FormHide(s); };
}

// Remembers the forms it disabled, so that FormHide enables the same ones again.
void TFicheZipAb::FormShow(TObject*) { FenetresDesactivees = DesactiverAutresFiches(this); }

void TFicheZipAb::FormHide(TObject*) {
  ReactiverFiches(FenetresDesactivees);
  // Emptied so that a second hide does not act on forms from an earlier show.
  FenetresDesactivees.clear();
}

// One step per notice; past the end the bar starts again, as a step bar does.
void TFicheZipAb::AbZipper1ArchiveProgress() {
  int p = ProgressBar1->Position() + PasProgression;
  // The excess carries over: on a bar from 0 to 100 with step 20, 90 goes to 110 and so to 10.
  // Reaching 100 exactly does not wrap.
  if (p > ProgressBar1->Max()) p = ProgressBar1->Min + (p - ProgressBar1->Max());
  ProgressBar1->SetPosition(p);
}

TFicheZipAb* FicheZipAbCourante() { return EcnZipAb_detail::FicheCourante; }

std::string CompacterFichier(std::string& aZip, const std::string& aSource) {
  namespace fs = std::filesystem;
  // The form lives while the archive is written (never shown: the caller's wait window is).
  std::unique_ptr<TFicheZipAb> lFiche(new TFicheZipAb(nullptr, 0));
  // Clears FicheCourante on the error paths too. It is declared after lFiche, so it is destroyed
  // first and the global never points to a deleted form.
  struct TFicheActive {
    explicit TFicheActive(TFicheZipAb* f) { EcnZipAb_detail::FicheCourante = f; }
    ~TFicheActive() { EcnZipAb_detail::FicheCourante = nullptr; }
  } lActive(lFiche.get());
  // aZip is an output: its incoming value is ignored. "dir/a.zvs" gives "dir/a.zip".
  aZip = fs::path(aSource).replace_extension(".zip").string();
  std::error_code ec;
  // With an error code, a missing old archive raises no exception.
  fs::remove(aZip, ec);
  int lErreur = 0;
  zip_t* z = zip_open(aZip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &lErreur);
  if (!z) {
    // There is no archive handle to ask for a message, so the text is built from the error code.
    zip_error_t e;
    zip_error_init_with_code(&e, lErreur);
    const std::string lTexte = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw EZipErreur(aZip + ": " + lTexte);
  }
  // 0.05 asks for a notice about each 5 percent of progress.
  zip_register_progress_callback_with_state(z, 0.05, &EcnZipAb_detail::Progression, nullptr, nullptr);
  // This describes the source without reading it all; the file has to stay in place until
  // zip_close.
  zip_source_t* s = zip_source_file(z, aSource.c_str(), 0, -1);
  if (!s) {
    const std::string lTexte = EcnZipAb_detail::ErreurZip(z);
    zip_discard(z);
    throw EZipErreur(aSource + ": " + lTexte);
  }
  const std::string lNom = fs::path(aSource).filename().string();
  const zip_int64_t i = zip_file_add(z, lNom.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
  if (i < 0) {
    // The archive takes ownership of the source when the add succeeds; after a failure it still
    // has to be freed here.
    zip_source_free(s);
    // Copied before zip_discard, because the message belongs to the handle.
    const std::string lTexte = EcnZipAb_detail::ErreurZip(z);
    zip_discard(z);
    throw EZipErreur(aZip + ": " + lTexte);
  }
  zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
  // The archive is written at this point, so disk and read errors show up here. A failed close
  // leaves the handle open, hence the discard.
  if (zip_close(z) != 0) {
    const std::string lTexte = EcnZipAb_detail::ErreurZip(z);
    zip_discard(z);
    throw EZipErreur(aZip + ": " + lTexte);
  }
  return aZip;
}

void EnregistrerUniteCompactageBase() {
  EnregistrerUnite(
      "CompactageBase", [] { ProcedureCompacterFichier = &CompacterFichier; },
      [] { ProcedureCompacterFichier = nullptr; });
}
