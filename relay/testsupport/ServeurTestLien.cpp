// The link's stand-in main server, reused in-process by the relay's tests.
#include "link/testsupport/ServeurTest.cpp"  // NOLINT(bugprone-suspicious-include)
