#include "gui/prep/inspectors/wrap_note.h"

namespace pyxtar {

std::string wrapNote(std::string text, int width) {
  if (width <= 0 || text.size() <= static_cast<std::size_t>(width)) return text;
  std::size_t previous = 0;  // the first position after the previous break
  std::size_t p = static_cast<std::size_t>(width);
  while (p < text.size()) {
    std::size_t blank = p;
    while (blank > previous && text[blank] != ' ') --blank;
    if (text[blank] != ' ') {
      // A run longer than the width: break at the first blank after it.
      blank = text.find(' ', p);
      if (blank == std::string::npos) break;
    }
    text[blank] = '\n';
    previous = blank + 1;
    p = blank + static_cast<std::size_t>(width);
  }
  return text;
}

}  // namespace pyxtar
