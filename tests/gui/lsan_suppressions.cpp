// Leak-checker suppressions for the GUI test programs (used only when they are built with the
// address sanitizer). Qt's font and platform libraries keep caches for the life of the process
// that they never free; those are not leaks of the program.
//
// A program whose tests fail its allocations on purpose (PYXTAR_FAILING_ALLOCATIONS) builds
// windows that run out of memory half-way: the form code the interface compiler generates makes a
// nested layout without a parent and gives it one only when it is added, so a failure in between
// loses that layout (a few hundred bytes). The window itself, made elsewhere, is still checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libfreetype.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libdbus-1.so\n"
#ifdef PYXTAR_FAILING_ALLOCATIONS
         "leak:setupUi\n"
#endif
      ;
}
