// A settings store of its own for a test (VESTRAL_CONFIG_DIR in a temporary folder).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class DossierReglages : public ::testing::Test {
 protected:
  void SetUp() override {
    char modele[] = "/tmp/vestral-users-XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    dossier = modele;
    ::setenv("VESTRAL_CONFIG_DIR", (dossier / "conf").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VESTRAL_CONFIG_DIR");
    std::filesystem::remove_all(dossier);
  }
  std::filesystem::path dossier;
};
