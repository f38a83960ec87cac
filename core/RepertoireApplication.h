// The folder of the running program, with its final separator; computed on
// the first call and kept.
#pragma once

#include <string>

const std::string& RepertoireApplication();
