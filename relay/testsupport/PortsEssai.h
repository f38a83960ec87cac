// A loopback port for a relay started by a test. A port taken by bind(0) lies in
// the kernel's ephemeral range, where any outgoing connection of a test running
// beside it may take it before the relay listens; this one lies below that range.
#pragma once

#include <cstdint>

uint16_t PortEcouteEssai();

// True when something listens on the loopback port (a connect succeeds).
bool PortEcoute(uint16_t aPort);
