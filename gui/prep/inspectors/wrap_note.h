#pragma once
// Line breaking of notes in the inspector windows.
#include <string>

namespace pyxtar {

// A text longer than `width` gets line feeds in place of blanks: from position p = width, the last
// blank at or before p becomes a line feed and p moves to that blank + width. Where no blank lies
// between the previous break and p, the run is left whole and the next break is the first blank
// after it. Only blanks count; line feeds already in the text do not.
std::string wrapNote(std::string text, int width);

}  // namespace pyxtar
