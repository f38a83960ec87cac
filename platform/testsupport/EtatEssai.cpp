#include "platform/testsupport/EtatEssai.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace EtatEssai_detail {

std::vector<std::function<void()>>& Remises() {
  static std::vector<std::function<void()>> sRemises;
  return sRemises;
}

class TRemiseApresChaqueTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { RemettreEtatEssai(); }
};

// Appended before main() runs the tests; gtest owns the listener.
[[maybe_unused]] const bool Installe = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TRemiseApresChaqueTest);
  return true;
}();

// As the programs do: a write past the file-size limit fails instead of killing the process.
[[maybe_unused]] const bool SansSignalTailleFichier = [] {
  std::signal(SIGXFSZ, SIG_IGN);
  return true;
}();

}  // namespace EtatEssai_detail

void AjouterRemiseEssai(std::function<void()> aRemise) { EtatEssai_detail::Remises().push_back(std::move(aRemise)); }

void RemettreEtatEssai() {
  auto& l = EtatEssai_detail::Remises();
  for (auto i = l.rbegin(); i != l.rend(); ++i) (*i)();
}
