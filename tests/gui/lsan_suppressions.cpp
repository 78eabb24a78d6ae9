// Leak-checker suppressions for the GUI test programs (used only when they are built with the
// address sanitizer). Qt's font and platform libraries keep caches for the life of the process
// that they never free; those are not leaks of the program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libdbus-1.so\n";
}
