// The accounts screens' unit: hands the accounts layer the toolkit's message box.
#pragma once

void EnregistrerUniteUtilisateursUi();
// What the unit's start does (tests call it directly).
void InitialiserUtilisateursUi();
void FinaliserUtilisateursUi();
