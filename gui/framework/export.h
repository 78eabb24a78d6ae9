#pragma once
// The "Save table" and PostScript dump flows shared by the plot and table windows.

#include "gui/framework/dialogs.h"

#include <QSize>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QTableWidget;
class QWidget;

namespace pyxtar {

// The text of a table: the title lines (each followed by "\n"), then one line per row, every
// cell's displayed text right-aligned in at least 20 characters ("%20s", never cut) followed by
// a TAB, and "\n" after each row.
std::string tableText(const QTableWidget& table, const std::vector<std::string>& titleLines = {});
// One line of such a table from its cell texts.
std::string tableRowText(const std::vector<std::string>& cells);

// "Save table": file browser titled "Save table" (save mode, filter "*.*"), starting in the stage
// directory; writes the table's text to the chosen file through a safe save. A file that cannot
// be written is reported in a "Write error" box naming the path and the system's reason; one
// written that the disk may lose in a power cut, in a warning box.
void exportTable(QWidget* window, const QTableWidget& table, const StageDirectory& stage,
                 const std::vector<std::string>& titleLines = {});

// The same browser and write for a composed text (several tables, titles between them).
void exportText(QWidget* window, const std::string& text, const StageDirectory& stage);

// PostScript dump: file browser titled "Postscript dump" (filters "*.ps", "*.*"); a file that
// cannot be opened gives the error box `failureMessage` titled "Error" at the mouse pointer;
// otherwise the drawing lands on the page turned a quarter (landscape), scaled to the
// `scaling` size. A file that cannot be completed is reported in a "Write error" box with the
// system's reason; one written that the disk may lose in a power cut, in a warning box.
void dumpPostScript(QWidget* window, const std::function<void(QPainter&)>& draw, QSize scaling,
                    const StageDirectory& stage, std::string_view failureMessage);
// The same for a view drawn as it shows (QWidget::render).
void dumpPostScript(QWidget* window, QWidget* view, QSize scaling, const StageDirectory& stage,
                    std::string_view failureMessage);

// What became of an EPS file: whether it could be opened, why it failed, and the warning of a
// file written that the disk may lose in a power cut (else empty).
struct EpsWrite {
  bool opened = false;
  std::string error;
  std::string warning;
};
// Writes a drawing to an EPS file with the landscape placement on the paper size (no dialogs),
// clipped to the view of size `scaling`.
// 1 success; 0 when the file cannot be opened (`opened` false) or written (`opened` true).
int writeLandscapeEps(const std::string& path, const std::function<void(QPainter&)>& draw,
                      QSize scaling, EpsWrite* outcome = nullptr);

}  // namespace pyxtar
