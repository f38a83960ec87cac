// Zip copy of a file: one archive beside the source, named as the source with
// the extension ".zip", holding the source under its bare file name
// (deflated). Errors of the zip writer are thrown (EZipErreur).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class EZipErreur : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Progress notices of the writer (fraction done); null: none.
extern std::function<void(double aFraction)> ProgressionZip;

// The small form that owns the zip writer while it works: a framed panel with
// the waiting picture, the maker's name, "Compactage en cours..." and a
// progress bar advanced one step per progress notice of the writer.
class TFicheZipAb : public TForm {
  VESTRAL_CLASSE(TFicheZipAb)
 public:
  TFicheZipAb(TComponent* AOwner, int aValeur);
  TPanel* Cadre;
  TImage* Image1;
  TPanel* Panel2;
  TPanel* Panel1;
  TProgressBar* ProgressBar1;
  int PasProgression = 20;
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void AbZipper1ArchiveProgress();

 private:
  std::vector<TCustomForm*> FenetresDesactivees;
};

// The form of the archive being written (null outside CompacterFichier).
TFicheZipAb* FicheZipAbCourante();

// Writes the archive (replacing one of that name) and returns its name.
std::string CompacterFichier(std::string& aZip, const std::string& aSource);

// The zip unit ("CompactageBase"): sets ProcedureCompacterFichier (base/FichierBase.h) to
// CompacterFichier. This file is a library of its own, vestral_base_zip (libzip): only the
// programs that write teacher files link it and start this unit (the relay does neither).
void EnregistrerUniteCompactageBase();
