// Process-wide state of the article kernel: live factories, objects to free
// at the next collection pass, and the trace line hook.
#pragma once

#include <string>
#include <vector>

#include "platform/Classes.h"
#include "store/TypesArticle.h"

namespace NoyauArticles_detail {
std::vector<TFabriqueArticles*>& Fabriques();
}

// Line traced by the kernel (warnings of the collection pass); the trace
// layer sets the hook, by default the line goes to stderr.
extern void (*TraceurNoyau)(const std::string& aLigne);
void TracerLigneNoyau(const std::string& aLigne);

// Frees everything handed over for the next turn, then collects every
// factory and every emptied transient table.
void CollecterNoyauArticles();
// Frees the transient tables and the referential (end of program).
void FinaliserNoyauArticles();
// Hands the kernel's collection pass and the referential's verification to
// the application object once it exists (called by the kernel itself as it
// is used; cheap when already done).
void BrancherNoyauArticles();
// Registers the kernel's unit (field classes at start, process-wide tables at end).
void EnregistrerUniteNoyauArticles();
