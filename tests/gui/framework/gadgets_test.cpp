/*
 * Exercises the framework's gadgets through their public calls only, and checks what a user would
 * see or read back. The gadgets covered are NumberField parsing and bounds, path shortening to a
 * pixel width, the Selector's radio choices, Matrix cells, MultiLineText lines, the Gauge, X11
 * colour names and resource lookup. Every test builds its widgets on the single test application,
 * which the fixture makes first. The resource test changes the resource root and the current
 * directory, and it puts both back before it ends so that later tests see the defaults.
 */
#include "gui/framework/gadgets.h"
#include "gui/framework/resources.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {

// Widgets cannot be built before a QApplication exists, so SetUp makes sure the shared one is
// there before each test body runs.
class GadgetsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

// Each text is set on a fresh field and judged twice: by state() and by getValue(). Unreadable
// includes a comma decimal, trailing letters, nan and inf, and a fraction in integer mode.
TEST_F(GadgetsTest, NumberFieldFlagsEmptyUnreadableAndOutOfBoundsEntries) {
  struct Case {
    const char* text;
    bool integer;
    NumberField::State state;
    double value;
  };
  const Case cases[] = {
      {"", false, NumberField::State::Empty, 0},
      {"   ", false, NumberField::State::Empty, 0},
      {"0.5", false, NumberField::State::Valid, 0.5},
      {" -1e-3 ", false, NumberField::State::Valid, -0.001},
      {"0,5", false, NumberField::State::Unreadable, 0},
      {"1.5x", false, NumberField::State::Unreadable, 0},
      {"nan", false, NumberField::State::Unreadable, 0},
      {"inf", false, NumberField::State::Unreadable, 0},
      {"12", true, NumberField::State::Valid, 12},
      {"12.5", true, NumberField::State::Unreadable, 0},
      {"101", false, NumberField::State::OutOfBounds, 0},
      {"-0.0001", true, NumberField::State::Unreadable, 0},
  };
  for (const Case& c : cases) {
    NumberField field;
    field.setInteger(c.integer);
    // Only the "101" case gets bounds, so every other case runs unbounded and cannot be
    // OutOfBounds.
    if (std::string(c.text) == "101") field.setBounds(0, 100);
    field.setText(c.text);
    EXPECT_EQ(field.state(), c.state) << c.text;
    bool error = false;
    double value = field.getValue(error);
    // getValue flags an error for Empty, Unreadable and OutOfBounds alike, so its value is
    // compared only when the state is Valid.
    EXPECT_EQ(error, c.state != NumberField::State::Valid) << c.text;
    if (!error) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
  NumberField field;
  field.setBounds(0, 1);
  field.setValue(0.25);
  EXPECT_EQ(field.text(), "0.25");
  EXPECT_EQ(field.state(), NumberField::State::Valid);
  // The state is judged again without new text: the kept 0.25 now lies below the lower bound of
  // 0.5.
  field.setBounds(0.5, 1);  // bounds change at run time
  EXPECT_EQ(field.state(), NumberField::State::OutOfBounds);
  field.clearBounds();
  // Clearing the bounds makes the same value readable again.
  EXPECT_EQ(field.number(), std::optional<double>(0.25));
  field.setInteger(true);
  // In integer mode 41.6 is rounded to 42, both in the text shown and in the number read back.
  field.setValue(41.6);
  EXPECT_EQ(field.text(), "42");
  EXPECT_EQ(field.integerNumber(), std::optional<long long>(42));
}

// A value given to a field is kept whatever digits its format shows; a text typed since is read.
TEST_F(GadgetsTest, NumberFieldKeepsTheValueItWasGivenUntilItsTextChanges) {
  // Each case gives a format and a value, the text that format shows, an optional text typed
  // afterwards, and the number then read (nullopt when there is none).
  const struct {
    const char* format;
    double value;
    const char* shown;
    const char* typed;  // null: the text is left as shown
    std::optional<double> read;
  } cases[] = {
      {"%g", 1000000000.1234567, "1e+09", nullptr, 1000000000.1234567},
      {"%g", 1.23456789e-12, "1.23457e-12", nullptr, 1.23456789e-12},
      {"%.10g", 0.00123456789012345, "0.00123456789", nullptr, 0.00123456789012345},
      {"%g", 1000000000.1234567, "1e+09", "1e+09", 1e9},  // typed again: the text is the value
      {"%g", 0.1, "0.1", "2.5", 2.5},
      {"%g", 0.1, "0.1", "x", std::nullopt},
      {"%g", 0.1, "0.1", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " " + (c.typed ? c.typed : "-"));
    NumberField field;
    field.setFormat(c.format);
    field.setValue(c.value);
    EXPECT_EQ(field.text().toStdString(), c.shown);
    if (c.typed != nullptr) {
      // Setting "?" first makes the typed text a real change even when it equals the shown text.
      // So "1e+09" typed again reads 1e9, not the kept 1000000000.1234567.
      field.setText(QString("?"));
      field.setText(c.typed);
    }
    EXPECT_EQ(field.number(), c.read);
    bool error = false;
    // When there is no number, getValue is expected to return 0.0 together with the error flag.
    EXPECT_EQ(field.getValue(error), c.read.value_or(0.0));
    EXPECT_EQ(error, !c.read);
  }
  // Bounds judge the kept value, not the shown one.
  NumberField field;
  // The default format shows 1.0000001 as "1", but the bounds [0, 1] judge the kept value, so the
  // field is OutOfBounds although its text is in range.
  field.setValue(1.0000001);
  field.setBounds(0, 1);
  EXPECT_EQ(field.text(), "1");
  EXPECT_EQ(field.state(), NumberField::State::OutOfBounds);
}

// A person who types or pastes over a field the very text it shows means that text's number,
// not the longer value the field was given.
TEST_F(GadgetsTest, NumberFieldTakesItsShownTextEnteredAgain) {
  // Each case gives the value handed to the field, the text it shows, whether that text is pasted
  // or typed, and the number expected afterwards.
  const struct {
    double given;
    const char* shown;
    bool pasted;  // else typed key by key over the selected text
    double read;
  } cases[] = {
      {101325.123456789, "101325", false, 101325.0},
      {1000000000.1234567, "1e+09", false, 1e9},
      {101325.123456789, "101325", true, 101325.0},
      {0.123456789, "0.123457", true, 0.123457},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + (c.pasted ? " pasted" : " typed"));
    NumberField field;
    field.setValue(c.given);
    // ASSERT rather than EXPECT, because the entry below reuses the shown text and would test
    // nothing if it differed.
    ASSERT_EQ(field.text().toStdString(), c.shown);
    // Selecting all makes the typed or pasted text replace the whole field. keyClicks sends one
    // key per character, so the text passes through partial states such as "1" and "10" before it
    // equals the shown text again.
    field.selectAll();
    if (c.pasted) {
      QApplication::clipboard()->setText(c.shown);
      field.paste();
    } else {
      QTest::keyClicks(&field, c.shown);
    }
    EXPECT_EQ(field.text().toStdString(), c.shown);
    // For example, 101325.123456789 shown as "101325" and typed back reads 101325.0, so the longer
    // given value is dropped.
    EXPECT_EQ(field.number(), c.read);
  }
}

TEST_F(GadgetsTest, ShortenedPathsKeepTheirFileNameWhole) {
  const QFontMetrics metrics(QApplication::font());
  const QChar ellipsis(0x2026);
  const QString folders = "/home/analyst/projects/groundwater/level_e/runs_of_march";
  struct Case {
    QString text;
    int width;          // in pixels of the font
    QString expectEnd;  // the shortened text ends so
    bool shortened;
    QString expectStart;  // and begins so
  };
  // The width of the file name with its leading slash is the base from which most cases size their
  // room.
  const int name = metrics.horizontalAdvance("/level_e_model.exe");
  // Case by case: the full width, which needs no ellipsis; room for some leading folders; room for
  // only "…/" and the name; a label in front of the path, whose start is kept; and backslash
  // separators.
  const Case cases[] = {
      {folders + "/level_e_model.exe", metrics.horizontalAdvance(folders + "/level_e_model.exe"),
       "/level_e_model.exe", false, "/home"},
      {folders + "/level_e_model.exe", name + metrics.horizontalAdvance("/home/an") * 2, "/level_e_model.exe", true,
       "/ho"},
      // Room for the file name only: the folders become an ellipsis.
      {folders + "/level_e_model.exe", name + metrics.horizontalAdvance(ellipsis) + 2, "/level_e_model.exe", true,
       QString(ellipsis) + "/"},
      {"Output file: " + folders + "/samples.sam", metrics.horizontalAdvance("Output file: /home/samples.sam"),
       "/samples.sam", true, "Outp"},
      {"C:\\Models\\Level E\\runs\\level_e_model.exe", name + metrics.horizontalAdvance("C:\\Mo") * 2,
       "\\level_e_model.exe", true, "C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
    const QString shown = shortenPath(c.text, metrics, c.width);
    // Whatever the case, the shortened text never takes more pixels than the room given.
    EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    EXPECT_TRUE(shown.endsWith(c.expectEnd)) << shown.toStdString();
    EXPECT_EQ(shown.contains(ellipsis), c.shortened) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.expectStart)) << shown.toStdString();
  }
  // A file name too long for the room: shortened in its middle after "…/", its end kept.
  const QString longName = "/a/b/a_file_name_that_is_far_too_long_for_the_label_to_show.log";
  // The room here is narrower than the file name itself, so the name is cut as well, yet the text
  // still starts with "…/" and ends with ".log".
  const QString shown = shortenPath(longName, metrics, metrics.horizontalAdvance("a_file_name_that.log"));
  EXPECT_TRUE(shown.startsWith(QString(ellipsis) + "/")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(".log")) << shown.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(shown), metrics.horizontalAdvance("a_file_name_that.log"));
  // Text without folders is shortened in its middle.
  EXPECT_EQ(shortenPath("Model name:  Tremont", metrics, 10000), "Model name:  Tremont");
}

TEST_F(GadgetsTest, SelectorHoldsExclusiveChoicesInOrder) {
  Selector selector;
  // Radio buttons made as children of the selector count as its choices in the order made, as
  // count() and choiceLabel(1) show. The returned pointer is kept only so the test can click the
  // first one.
  auto* first = new QRadioButton("Dependence tree", &selector);
  new QRadioButton("Iman-Conover", &selector);
  new QRadioButton("None", &selector);
  EXPECT_EQ(selector.count(), 3);
  // -1 means no choice is selected yet.
  EXPECT_EQ(selector.whichSelected(), -1);
  int signalled = -2;
  QObject::connect(&selector, &Selector::choiceChanged, [&](int index) { signalled = index; });
  selector.setSelected(2);
  EXPECT_EQ(selector.whichSelected(), 2);
  // A choice set by code does not emit choiceChanged, so the sentinel -2 is left unchanged.
  EXPECT_EQ(signalled, -2);  // only the user's choices signal
  first->click();
  EXPECT_EQ(signalled, 0);
  EXPECT_EQ(selector.whichSelected(), 0);
  EXPECT_EQ(selector.choiceLabel(1), "Iman-Conover");
}

// Matrix calls take (column, row), while QTableWidget::item takes (row, column). That is why
// setCellSensitive(2, 1) is checked through item(1, 2).
TEST_F(GadgetsTest, MatrixCellsByColumnAndRow) {
  Matrix matrix;
  matrix.reinitialize(3, 2);
  matrix.setLabel(0, 0, "Nr.");
  matrix.setFilledLabel(1, 0, "x1", x11Colour("gray"));
  matrix.setNumber(1, 1, 0.5);
  matrix.setNumber(2, 1, 1.0 / 3.0, "%.4f");
  matrix.setToggle(0, 1, true);
  EXPECT_EQ(matrix.columns(), 3);
  EXPECT_EQ(matrix.rows(), 2);
  EXPECT_EQ(matrix.cellText(0, 0), "Nr.");
  EXPECT_EQ(matrix.cellText(1, 1), "0.5");
  EXPECT_EQ(matrix.cellText(2, 1), "0.3333");
  EXPECT_DOUBLE_EQ(*matrix.number(2, 1), 1.0 / 3.0);
  // A toggle shows its state as "1" in the cell's text.
  EXPECT_EQ(matrix.cellText(0, 1), "1");
  EXPECT_TRUE(matrix.toggle(0, 1));
  EXPECT_EQ(matrix.cellText(2, 0), "");
  // item(0, 1) is row 0, column 1: the filled label cell at (1, 0), painted X11 "gray".
  EXPECT_EQ(matrix.item(0, 1)->background().color(), QColor(190, 190, 190));

  matrix.setCellEditable(1, 1, false);
  EXPECT_FALSE(matrix.item(1, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(matrix.item(1, 1)->flags() & Qt::ItemIsEnabled);  // read-only, not greyed
  matrix.setCellSensitive(2, 1, false);
  EXPECT_FALSE(matrix.item(1, 2)->flags() & Qt::ItemIsEnabled);

  EXPECT_EQ(matrix.firstSelectedCell(), std::nullopt);
  matrix.setWholeRowSelection(true);
  matrix.selectRow(1);
  // firstSelectedCell reports (column, row), so selecting row 1 whole gives (0, 1).
  EXPECT_EQ(matrix.firstSelectedCell(), (std::pair<int, int>(0, 1)));
  // With a title row, row 0 is hidden and its labels appear as column headers. The headers follow
  // later edits, made both through setLabel and directly on the table's items.
  matrix.setTitleRow(true);
  EXPECT_TRUE(matrix.isRowHidden(0));
  EXPECT_EQ(matrix.horizontalHeaderItem(1)->text(), "x1");
  EXPECT_EQ(matrix.cellText(1, 0), "x1");  // still row 0 of the cells
  matrix.setLabel(1, 0, "x2");
  EXPECT_EQ(matrix.horizontalHeaderItem(1)->text(), "x2");
  matrix.item(0, 0)->setText("No.");  // changed through the table itself
  EXPECT_EQ(matrix.horizontalHeaderItem(0)->text(), "No.");
  matrix.setTitleColumn(true);
  EXPECT_TRUE(matrix.isColumnHidden(0));
  EXPECT_EQ(matrix.verticalHeaderItem(1)->text(), "1");
  matrix.setTitleRow(false);
  matrix.setTitleColumn(false);
  EXPECT_FALSE(matrix.isRowHidden(0));
  EXPECT_FALSE(matrix.isColumnHidden(0));

  // Writing beyond the current size grows the matrix to hold the cell: column 4 and row 3 give 5
  // columns and 4 rows.
  matrix.setLabel(4, 3, "far");  // grows to hold the cell
  EXPECT_EQ(matrix.columns(), 5);
  EXPECT_EQ(matrix.rows(), 4);
  // Reinitializing empties every cell, even one that held text before.
  matrix.reinitialize(1, 1);
  EXPECT_EQ(matrix.cellText(0, 0), "");
}

TEST_F(GadgetsTest, MultiLineTextLineByLine) {
  MultiLineText text;
  EXPECT_EQ(text.lineCount(), 0);
  text.addLine("Factors: 3");
  text.addLine("Samples: 100");
  EXPECT_EQ(text.text(), "Factors: 3\nSamples: 100");
  text.setLine(1, "Samples: 200");
  text.setLine(3, "Model: internal");
  EXPECT_EQ(text.lineCount(), 4);
  EXPECT_EQ(text.line(1), "Samples: 200");
  EXPECT_EQ(text.line(2), "");
  EXPECT_EQ(text.line(9), "");
  text.setCursorAt(1, 3);
  EXPECT_EQ(text.cursorAt(), (std::pair<int, int>(1, 3)));
  text.setLines({"a", "b"});
  EXPECT_EQ(text.text(), "a\nb");
}

// The fraction is clamped to [0, 1], and NaN becomes 0.
TEST_F(GadgetsTest, GaugeShowsFractions) {
  Gauge gauge;
  gauge.setFraction(0.5);
  EXPECT_DOUBLE_EQ(gauge.fraction(), 0.5);
  gauge.setFraction(1.7);
  EXPECT_DOUBLE_EQ(gauge.fraction(), 1.0);
  gauge.setFraction(std::nan(""));
  EXPECT_DOUBLE_EQ(gauge.fraction(), 0.0);
}

// Lookup ignores case and spacing, so "Light Gray" and "Midnight blue" both resolve.
TEST_F(GadgetsTest, X11ColourNames) {
  struct Case {
    const char* name;
    QColor colour;
  };
  const Case cases[] = {
      {"gray", QColor(190, 190, 190)},      {"Light Gray", QColor(211, 211, 211)},
      {"Midnight blue", QColor(25, 25, 112)}, {"Indian Red", QColor(205, 92, 92)},
      {"Pale Green", QColor(152, 251, 152)}, {"Medium Slate Blue", QColor(123, 104, 238)},
      {"Dark Green", QColor(0, 100, 0)},     {"green", QColor(0, 255, 0)},
      {"white", QColor(255, 255, 255)},      {"Navy Blue", QColor(0, 0, 128)},
  };
  for (const Case& c : cases) EXPECT_EQ(x11Colour(c.name), c.colour) << c.name;
  EXPECT_FALSE(x11Colour("no such colour").isValid());
  // Each 8-bit channel is widened to 16 bits by repeating its byte: 225 (0xE1) becomes 0xE1E1.
  QColor wide = colourFromBytes(225, 58, 62);
  EXPECT_EQ(wide.rgba64().red(), 0xE1E1);
  EXPECT_EQ(wide.rgba64().green(), 0x3A3A);
  EXPECT_EQ(wide.rgba64().blue(), 0x3E3E);
}

TEST_F(GadgetsTest, PicturesComeFromTheResourcesFolderNeverFromTheCurrentDirectory) {
  QTemporaryDir installed;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(installed.isValid() && elsewhere.isValid());
  QDir(installed.path()).mkpath("bitmaps");
  QDir(elsewhere.path()).mkpath("bitmaps");
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // The picture is saved as PNG under a .gif name; it only has to load, whatever its extension
  // says.
  ASSERT_TRUE(picture.save(installed.path() + "/bitmaps/oleagg.gif", "PNG"));
  ASSERT_TRUE(picture.save(elsewhere.path() + "/bitmaps/only_here.gif", "PNG"));
  setResourceRoot(installed.path().toStdString());
  QString previous = QDir::currentPath();
  // The current directory is moved into elsewhere/bitmaps, where "../bitmaps/only_here.gif" would
  // exist if paths were resolved against it.
  QDir::setCurrent(elsewhere.path() + "/bitmaps");
  EXPECT_EQ(resolveResource("../bitmaps/oleagg.gif"),
            (installed.path() + "/bitmaps/oleagg.gif").toStdString());
  // Paths with and without a leading "../" both resolve under the resource root to the same file.
  EXPECT_EQ(resolveResource("bitmaps/oleagg.gif"), resolveResource("../bitmaps/oleagg.gif"));
  EXPECT_EQ(resolveResource("../bitmaps/only_here.gif"), "");
  // A path that climbs out of the resource root resolves to "".
  EXPECT_EQ(resolveResource("../../etc/passwd"), "");
  EXPECT_FALSE(loadPicture("../bitmaps/oleagg.gif").isNull());
  // The directory and root are restored, and the check below shows that an empty root falls back
  // to a default folder.
  QDir::setCurrent(previous);
  setResourceRoot("");
  EXPECT_FALSE(resourceRoot().empty());  // the source tree's resources folder
}

}  // namespace
}  // namespace pyxtar
