#pragma once
// Finding the installation's pictures and help pages. Names are given as the windows give them,
// relative to a panel directory ("../bitmaps/oleagg.gif", "../help/page.bmp") or relative to the
// resources folder ("bitmaps/oleagg.gif"). They are looked up below the resources folder of the
// installation, never below the current directory (the file browsers change it).

#include <QIcon>
#include <QPixmap>

#include <string>
#include <string_view>

namespace pyxtar {

// The resources folder: the one set with setResourceRoot, else the first existing of
// <program dir>/resources, <program dir>/../resources, <program dir>/../share/pyxtar/resources and
// the resources folder of the source tree the program was built from. "" when none exists.
std::string resourceRoot();
void setResourceRoot(std::string root);  // "" restores the search

// The absolute path of a resource, or "" when the file does not exist. Absolute names are
// returned as they are when they exist.
std::string resolveResource(std::string_view name);
// The picture of a resource; a null pixmap (and one line on the message output) when missing.
QPixmap loadPicture(std::string_view name);
QIcon loadIcon(std::string_view name);
// The folder of the help pages (<resources>/help).
std::string helpDirectory();

}  // namespace pyxtar
