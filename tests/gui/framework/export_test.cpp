#include "gui/framework/chart.h"
#include "gui/framework/eps_device.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/support/refusing_disk.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pyxtar {
namespace {

std::string readFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(dir.isValid());
  }
  StageDirectory stage() {
    return {[this] { return remembered; }, [this](const std::string& d) { remembered = d; }};
  }
  QTemporaryDir dir;
  std::string remembered;
};

TEST_F(ExportTest, SavedTableMatchesTheGoldenFile) {
  Matrix table;
  table.reinitialize(4, 2);
  table.setLabel(0, 0, "Nr.");
  table.setLabel(1, 0, "x1");
  table.setLabel(2, 0, "exactly twenty chars");
  table.setLabel(3, 0, "a text longer than twenty");
  table.setNumber(0, 1, 1);
  table.setNumber(1, 1, 0.5);
  table.setNumber(3, 1, -1.25e-7);
  ScriptedDialogs dialogs;
  QString first = dir.filePath("table.txt");
  QString second = dir.filePath("again.txt");
  dialogs.answerFile(first.toStdString());
  dialogs.answerFile(second.toStdString());
  exportTable(nullptr, table, stage());
  EXPECT_EQ(readFile(first),
            readFile(QString(PYXTAR_SOURCE_DIR) + "/tests/gui/framework/golden/table_export.txt"));
  // Header row only: one line.
  table.setRowCount(1);
  exportTable(nullptr, table, stage());
  std::string headerOnly = readFile(second);
  EXPECT_EQ(std::count(headerOnly.begin(), headerOnly.end(), '\n'), 1);
  EXPECT_EQ(headerOnly.substr(0, 24), std::string(17, ' ') + "Nr.\t" + "   ");

  ASSERT_EQ(dialogs.fileBrowsers.size(), 2u);
  const FileBrowserRequest& browser = dialogs.fileBrowsers[0];
  EXPECT_EQ(browser.title, "Save table");
  EXPECT_TRUE(browser.save);
  ASSERT_EQ(browser.filters.size(), 1u);
  EXPECT_EQ(browser.filters[0].pattern, "*.*");
  EXPECT_EQ(browser.filters[0].description, "*.* (all files)");
  EXPECT_EQ(browser.startDirectory, ".");
  EXPECT_EQ(dialogs.fileBrowsers[1].startDirectory, dir.path().toStdString());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ExportTest, TableThatCannotBeWrittenIsReported) {
  Matrix table;
  table.setLabel(0, 0, "Nr.");
  ScriptedDialogs dialogs;
  std::string path = dir.filePath("missing/table.txt").toStdString();
  dialogs.answerFile(path);
  exportTable(nullptr, table, stage());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
  EXPECT_NE(dialogs.boxes[0].message.find(path), std::string::npos);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  // Cancel: nothing at all.
  exportTable(nullptr, table, stage());
  EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(ExportTest, ComposedTextIsWrittenAsGivenAndRemembersTheDirectory) {
  ScriptedDialogs dialogs;
  const std::string text = "first block\n\nsecond block\t\n";
  const QString path = dir.filePath("text.txt");
  dialogs.answerFile(path.toStdString());
  exportText(nullptr, text, stage());
  EXPECT_EQ(readFile(path), text);
  EXPECT_EQ(dialogs.fileBrowsers.at(0).title, "Save table");
  EXPECT_FALSE(remembered.empty());
  // An existing file is replaced whole; a file that cannot be written is reported.
  dialogs.answerFile(path.toStdString());
  exportText(nullptr, "short\n", stage());
  EXPECT_EQ(readFile(path), "short\n");
  dialogs.answerFile(dir.filePath("missing/text.txt").toStdString());
  exportText(nullptr, text, stage());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
}

// Save table... and Save image... over an older file, on a disk that does not take the data (the
// flush before the rename fails: the old file stays, the box says the system's reason) and on one
// that does not take the folder (the flush after the rename fails: the file is written, and a
// warning says that a power cut may lose it).
TEST_F(ExportTest, ASaveTheDiskDoesNotTakeSaysWhyAndOneItMayLoseWarns) {
  struct Case {
    const char* what;
    bool image;
    int fileError, folderError;
  };
  const Case cases[] = {
      {"table, data refused", false, EIO, 0},
      {"table, folder refused", false, 0, EIO},
      {"image, data refused", true, EIO, 0},
      {"image, folder refused", true, 0, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialogs dialogs;
    const std::string path = dir.filePath(c.image ? "plot.ps" : "table.txt").toStdString();
    const std::string old = "an older file\n";
    std::ofstream(path, std::ios::binary) << old;
    dialogs.answerFile(path);
    {
      testing::RefusingDisk disk(c.fileError, c.folderError);
      if (c.image)
        dumpPostScript(nullptr, [](QPainter& painter) { painter.drawLine(0, 0, 10, 10); }, QSize(600, 367),
                       stage(), "I cannot create the file");
      else
        exportText(nullptr, "a table\n", stage());
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string text = readFile(QString::fromStdString(path));
    if (c.fileError != 0) {
      EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(dialogs.boxes[0].title, "Write error");
      EXPECT_EQ(dialogs.boxes[0].message, "  I cannot write the file\n  " + path + "\nCannot write " +
                                              path + ": " + std::strerror(c.fileError));
      EXPECT_EQ(text, old);
    } else {
      EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
      EXPECT_EQ(dialogs.boxes[0].message, testing::folderNotTakenWarning(path, c.folderError));
      EXPECT_EQ(text.substr(0, c.image ? 4 : 7), c.image ? "%!PS" : "a table");
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({".pyxtar-save-*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file";
  }
}

TEST_F(ExportTest, LandscapePlacement) {
  QSizeF page(595, 842);
  double s = landscapeScale(QSizeF(600, 367), page);
  EXPECT_NEAR(s, 1.34333, 1e-5);
  EXPECT_DOUBLE_EQ(s, 806.0 / 600.0);
  QTransform t = landscapeTransform(QSizeF(600, 367), page);
  EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(18, 824));
  QPointF corner = t.map(QPointF(600, 367));
  EXPECT_NEAR(corner.x(), 18 + s * 367, 1e-9);
  EXPECT_NEAR(corner.y(), 18, 1e-9);
  EXPECT_GT(t.determinant(), 0);  // a turn, not a mirror image
  // A tall view is limited by the page width.
  EXPECT_DOUBLE_EQ(landscapeScale(QSizeF(100, 1000), page), 559.0 / 1000.0);
  // Wide or tall, on either paper, a view keeps a quarter inch free on every side of the page.
  for (const QSizeF paper : {QSizeF(595, 842), QSizeF(612, 792)})
    for (const QSizeF view : {QSizeF(600, 367), QSizeF(100, 1000), QSizeF(473, 600), QSizeF(1000, 10)}) {
      const QRectF placed = landscapeTransform(view, paper).mapRect(QRectF(QPointF(0, 0), view));
      EXPECT_GE(placed.left(), 18 - 1e-9) << view.width() << "x" << view.height();
      EXPECT_GE(placed.top(), 18 - 1e-9);
      EXPECT_LE(placed.right(), paper.width() - 18 + 1e-9);
      EXPECT_LE(placed.bottom(), paper.height() - 18 + 1e-9);
      // and uses the page: one side of the view reaches the margin.
      EXPECT_TRUE(std::abs(placed.right() - (paper.width() - 18)) < 1e-6 || std::abs(placed.top() - 18) < 1e-6);
    }

  EXPECT_EQ(paperSize(), QSizeF(595, 842));
  setPaperSetting("paperWidth", 612);
  setPaperSetting("paperHeight", 792);
  EXPECT_EQ(paperSize(), QSizeF(612, 792));
  setPaperSetting("paperWidth", -1);
  setPaperSetting("paperHeight", 0);
  EXPECT_EQ(paperSize(), QSizeF(595, 842));
}

TEST_F(ExportTest, DumpThatCannotBeOpenedShowsTheWindowsMessage) {
  ScriptedDialogs dialogs;
  std::string path = dir.filePath("missing/plot.ps").toStdString();
  dialogs.answerFile(path);
  dumpPostScript(nullptr, [](QPainter&) {}, QSize(600, 367), stage(), "I cannot create the file");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Postscript dump");
  ASSERT_EQ(dialogs.fileBrowsers[0].filters.size(), 2u);
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].pattern, "*.ps");
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.ps (postscript's files)");
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[1].description, "*.* (all files)");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "I cannot create the file");
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

#ifdef PYXTAR_GHOSTSCRIPT
// Renders an EPS file at 72 dpi on the whole page, so pixel (x, y) is the page point (x, y)
// from the top-left corner.
QImage renderWithGhostscript(const QString& eps, const QString& png) {
  QProcess gs;
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r72",
                                "-g595x842", "-dFIXEDMEDIA", "-sOutputFile=" + png, eps});
  if (!gs.waitForFinished(60000) || gs.exitCode() != 0) return {};
  return QImage(png);
}

bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 100; }

TEST_F(ExportTest, DumpRendersWithGhostscriptWhereTheTransformSays) {
  ScriptedDialogs dialogs;
  QString eps = dir.filePath("plot.ps");
  dialogs.answerFile(eps.toStdString());
  dumpPostScript(
      nullptr,
      [](QPainter& painter) {
        painter.fillRect(QRectF(0, 0, 100, 50), Qt::black);   // view's top-left corner
        painter.fillRect(QRectF(500, 0, 100, 30), Qt::black); // view's top-right corner
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine, Qt::FlatCap));
        painter.drawLine(QPointF(0, 300), QPointF(600, 300));
        painter.setFont(QFont("DejaVu Sans", 20));
        painter.drawText(QPointF(200, 200), "Pyxtar");
      },
      QSize(600, 367), stage(), "I cannot create the file");
  ASSERT_TRUE(dialogs.boxes.empty());
  std::string text = readFile(eps);
  EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
  int llx = -1, lly = -1, urx = -1, ury = -1;
  auto box = text.find("%%BoundingBox: ");
  ASSERT_NE(box, std::string::npos);
  ASSERT_EQ(std::sscanf(text.c_str() + box, "%%%%BoundingBox: %d %d %d %d", &llx, &lly, &urx, &ury), 4);
  // The ink of the view (600 x 367 at s = 1.3433) in PostScript's upward coordinates.
  EXPECT_NEAR(llx, 18, 2);
  EXPECT_NEAR(lly, 18, 4);
  EXPECT_NEAR(urx, 18 + 300 * 806.0 / 600.0, 4);  // the dashed line at y = 300 is the lowest ink
  EXPECT_NEAR(ury, 824, 4);
  EXPECT_NE(text.find("setdash"), std::string::npos);

  QImage page = renderWithGhostscript(eps, dir.filePath("plot.png"));
  ASSERT_FALSE(page.isNull());
  ASSERT_EQ(page.size(), QSize(595, 842));
  const double s = 806.0 / 600.0;
  // View (x, y) lands at (s·y + 18, 824 − s·x).
  auto at = [&](double x, double y) { return QPoint(int(s * y + 18), int(824 - s * x)); };
  EXPECT_TRUE(dark(page, at(50, 25).x(), at(50, 25).y()));
  EXPECT_TRUE(dark(page, at(550, 15).x(), at(550, 15).y()));
  // Outside the rectangles: blank, and blank where a mirror image would have put them.
  EXPECT_FALSE(dark(page, at(150, 25).x(), at(150, 25).y()));
  EXPECT_FALSE(dark(page, at(50, 100).x(), at(50, 100).y()));
  EXPECT_FALSE(dark(page, at(300, 25).x(), at(300, 25).y()));
  EXPECT_FALSE(dark(page, 595 - at(50, 25).x(), at(50, 25).y()));
  EXPECT_FALSE(dark(page, 595 - at(550, 15).x(), at(550, 15).y()));
  // The dashed line across the view at y = 300 runs along the page at x = 18 + 300 s.
  int inkOnLine = 0;
  for (int y = 10; y < 830; ++y) inkOnLine += dark(page, int(18 + 300 * s), y) ? 1 : 0;
  EXPECT_GT(inkOnLine, 200);
  EXPECT_LT(inkOnLine, 650);  // dashed, not solid
  // The text drew some ink near its place.
  int textInk = 0;
  for (int y = int(824 - 300 * s); y < int(824 - 200 * s); ++y)
    for (int x = int(18 + 170 * s); x < int(18 + 205 * s); ++x) textInk += dark(page, x, y) ? 1 : 0;
  EXPECT_GT(textInk, 50);
}

TEST_F(ExportTest, DumpClipsAndDrawsImages) {
  QString eps = dir.filePath("clip.eps");
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int x = 0; x < 4; ++x) picture.setPixel(x, 0, qRgb(0, 0, 0));  // top row black
  ASSERT_EQ(writeLandscapeEps(eps.toStdString(),
                              [&](QPainter& painter) {
                                painter.save();
                                painter.setClipRect(QRectF(0, 0, 50, 50));
                                painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
                                painter.restore();
                                painter.drawImage(QRectF(200, 100, 80, 40), picture);
                              },
                              QSize(600, 367)),
            1);
  QImage page = renderWithGhostscript(eps, dir.filePath("clip.png"));
  ASSERT_FALSE(page.isNull());
  const double s = 806.0 / 600.0;
  auto ink = [&](double x, double y) { return dark(page, int(s * y + 18), int(824 - s * x)); };
  EXPECT_TRUE(ink(25, 25));
  EXPECT_FALSE(ink(75, 75));   // clipped away
  EXPECT_FALSE(ink(25, 75));
  EXPECT_TRUE(ink(240, 110));  // the image's black top row
  EXPECT_FALSE(ink(240, 130)); // its white bottom row
}

TEST_F(ExportTest, WidgetAndChartRenderIntoTheDump) {
  ChartArea area;
  area.resize(300, 200);
  Scale scale;
  scale.origin = QPoint(20, 180);
  scale.length = 260;
  scale.minimum = 0;
  scale.maximum = 1;
  scale.format = "%.2f";
  area.graphics().add(std::make_unique<Scale>(scale));
  auto series = std::make_unique<SeriesChart>();
  series->kind = SeriesChart::Kind::Polygon;
  series->data = {{0, 0}, {1, 1}, {2, 0.5}};
  series->colour = Qt::black;
  series->mapping = ValueMapping{20, 180, 130, 150};
  area.graphics().add(std::move(series));
  QLabel label("MlTitle", &area);
  label.move(100, 10);
  QString eps = dir.filePath("widget.eps");
  ASSERT_EQ(writeLandscapeEps(eps.toStdString(),
                              [&](QPainter& painter) { area.render(&painter); }, area.size()),
            1);
  QImage page = renderWithGhostscript(eps, dir.filePath("widget.png"));
  ASSERT_FALSE(page.isNull());
  const double s = landscapeScale(QSizeF(300, 200), QSizeF(595, 842));
  // Inside the filled polygon near x = 1 value (pixel 150, 100 in the view).
  EXPECT_TRUE(dark(page, int(s * 100 + 18), int(824 - s * 150)));
  // Above the polygon's edge: blank.
  EXPECT_FALSE(dark(page, int(s * 40 + 18), int(824 - s * 250)));
}
#endif

}  // namespace
}  // namespace pyxtar
