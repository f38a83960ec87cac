// Debug messages of unit start and end, the message-pump step of wait loops,
// and the single-instance test.
#pragma once

#include <string>
#include <string_view>

// Does nothing in this system; every unit announces its start and end through it.
void TraceDebug(std::string_view aMessage);

using ProcTraiterMessages = void (*)();
// Called before and after each TraiterMessages step; nil unless a unit sets them.
extern ProcTraiterMessages AvantTraiterMessages;
extern ProcTraiterMessages ApresTraiterMessages;

// One step of a wait loop: the "before" procedure, every ready event, the
// "after" procedure. When nothing was ready it waits up to a few
// milliseconds for the next event, so loops that call it do not spin.
void TraiterMessages();

// True when another instance of the program with this name runs: it has been
// asked to come to the front. The name is the given one, else the file-name
// part of the platform application's title (else the program's name). The
// window class has no meaning here and is ignored.
bool ApplicationDejaLancee(const std::string& aNomSemaphore = std::string(),
                           const std::string& aClasseFenetre = std::string());

void EnregistrerUniteNoyau();
