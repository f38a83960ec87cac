// Zip copy of a file: one archive beside the source, named as the source with
// the extension ".zip", holding the source under its bare file name
// (deflated). Errors of the zip writer are thrown (EZipErreur).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class EZipErreur : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Progress notices of the writer (fraction done); null: none.
extern std::function<void(double aFraction)> ProgressionZip;

// Writes the archive (replacing one of that name) and returns its name.
std::string CompacterFichier(std::string& aZip, const std::string& aSource);
