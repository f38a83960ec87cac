// Linked into every test executable: one-time allocations of the font and GUI
// libraries live until exit, and the test environment does not always hand
// LSAN_OPTIONS to the test processes.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libQt6Widgets\nleak:libdbus\nleak:libglib\n"
         "leak:libfreetype\n"
         // The translation dictionary's row tables are not released by its finalisation.
         "leak:TDictionnaire::ChargerChaines\n";
}
