#pragma once
// Studies and helpers of the plot window tests: a pre-processor section with a hand-made sample,
// EPS files rendered by Ghostscript. Pictures are kept as the other GUI tests keep them
// (gui_test_support.h: only when PYXTAR_GRAB_DIR names a folder).

#include "gui/framework/chart.h"
#include "gui/framework/eps_device.h"
#include "numerics/random.h"
#include "platform/remembered_dirs.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pyxtar::testing {

// A section whose factors are of the given types (names as given) and whose sample has `runs`
// rows with value(run, column). No statistics, no method.
inline std::unique_ptr<PrepConfiguration> handMadeStudy(
    const std::vector<std::pair<std::string, std::string>>& factors, int runs,
    const std::function<double(int, int)>& value) {
  auto prep = std::make_unique<PrepConfiguration>();
  for (const auto& [type, name] : factors) {
    std::unique_ptr<Factor> factor = createFactor(type);
    factor->setName(name);
    prep->getFactors().addFactor(std::move(factor));
  }
  const int columns = static_cast<int>(factors.size());
  prep->getSamples().allocate(columns);
  std::vector<double> line(static_cast<size_t>(columns));
  for (int r = 0; r < runs; ++r) {
    for (int c = 0; c < columns; ++c) line[c] = value(r, c);
    prep->getSamples().appendLine(line);
  }
  return prep;
}

// Uniform factors a, b, c, ... with the values value(run, column).
inline std::unique_ptr<PrepConfiguration> uniformStudy(int columns, int runs,
                                                       const std::function<double(int, int)>& value) {
  std::vector<std::pair<std::string, std::string>> factors;
  for (int c = 0; c < columns; ++c) factors.emplace_back("Uniform", std::string(1, static_cast<char>('a' + c)));
  return handMadeStudy(factors, runs, value);
}

// Keeps a picture of a plot window among the plot pictures (when asked for).
inline void saveGrab(QWidget& window, const QString& name) { saveGrab(window, "plots", name); }

// Left press, moves and release on a widget.
inline void leftDrag(QWidget* widget, QPoint from, const std::vector<QPoint>& through, QPoint to) {
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  for (QPoint p : through) {
    QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
  }
  QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &move);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// "" when every mark of the dump in `eps` lies inside the printable margin of the page (its
// %%BoundingBox within a quarter inch of every edge; half a point more for a line on the view's
// edge); otherwise what the file says.
inline std::string outsidePrintableMargin(const QString& eps) {
  QFile file(eps);
  if (!file.open(QIODevice::ReadOnly)) return "no file";
  const QByteArray text = file.readAll();
  const int at = text.indexOf("%%BoundingBox: ");
  if (at < 0) return "no bounding box";
  int llx = 0, lly = 0, urx = 0, ury = 0;
  if (std::sscanf(text.constData() + at, "%%%%BoundingBox: %d %d %d %d", &llx, &lly, &urx, &ury) != 4)
    return "a bounding box without four numbers";
  const QSizeF page = paperSize();
  const double m = kPrintableMargin - 1;
  if (llx >= m && lly >= m && urx <= page.width() - m && ury <= page.height() - m && llx < urx && lly < ury) return "";
  return "%%BoundingBox: " + std::to_string(llx) + " " + std::to_string(lly) + " " + std::to_string(urx) + " " +
         std::to_string(ury);
}

#ifdef PYXTAR_GHOSTSCRIPT
// Renders an EPS page at 72 dpi (pixel (x, y) is the page point (x, y) from the top-left).
inline QImage renderEps(const QString& eps, const QString& png) {
  QProcess gs;
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
                                "-g595x842", "-dFIXEDMEDIA", "-sOutputFile=" + png, eps});
  if (!gs.waitForFinished(60000) || gs.exitCode() != 0) return {};
  return QImage(png);
}
// Any non-white pixel within `radius` of (x, y).
inline bool inkNear(const QImage& image, int x, int y, int radius = 2) {
  for (int dx = -radius; dx <= radius; ++dx)
    for (int dy = -radius; dy <= radius; ++dy) {
      int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
      if (qGray(image.pixel(px, py)) < 200) return true;
    }
  return false;
}
#endif

}  // namespace pyxtar::testing
