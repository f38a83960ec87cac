// The accounts screens' unit: hands the accounts layer the toolkit's message box and the internet parameters dialog.
#pragma once

void EnregistrerUniteUtilisateursUi();
// What the unit's start does (tests call it directly).
void InitialiserUtilisateursUi();
void FinaliserUtilisateursUi();
