// The link's loopback test clients, reused by the relay's end-to-end tests.
#include "link/testsupport/PairesTest.cpp"  // NOLINT(bugprone-suspicious-include)
