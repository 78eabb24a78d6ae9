// Draws the pictures of the main window and its windows into a resources folder:
//   bitmaps/oleagg.png, bitmaps/oleaggInv.png   the browse button face, active and greyed
//   bitmaps/arrow.png                           the arrow shown in the Monte Carlo layout
//   bitmaps/task1.png .. task14.png             the frames of the external model animation
//   help/<demo>.png                             the model description of each runnable demo
//   bitmaps/icsave.png, icsaveInv.png, folder04.png, invFolder04.png, note11.png, invNote11.png
//                                               the file buttons of the input factors window
//   help/Q<design>.png                          the quick help of each sampling design
//   help/truncation.png                         the hint of the default truncation dialog
//   help/fast.png, fixed.png, random.png, lptau.png, morris.png, repLatin.png, sobol.png
//                                               the practitioner's hints of the sampling designs
//   bitmaps/mu.png, bitmaps/sigma.png           the Greek letters of the Morris axes and sheet
// Usage: QT_QPA_PLATFORM=offscreen make_pictures <resources folder>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shared by every picture: kInk draws text and edges, kAccent draws titles, arrows, dots and lit
// marks, so all pictures use one palette.
const QColor kInk(40, 48, 64);
const QColor kAccent(46, 110, 180);

// Always writes PNG, whatever the path's extension. A failure is reported on stderr with the path
// and returns false, which main chains so that later pictures are skipped.
bool save(const QImage& image, const QString& path) {
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

// ARGB32 keeps the alpha channel, so the default transparent fill gives faces that sit on any
// button background. Pages pass an opaque paper colour instead.
QImage blank(int width, int height, QColor fill = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

// A folder with an open flap: the browse face.
QImage folderFace(bool active) {
  // The path coordinates end in .5 so that the one-pixel pen falls on pixel centres and
  // antialiasing keeps the edges sharp.
  QImage image = blank(22, 18);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor body = active ? QColor(232, 182, 72) : QColor(190, 190, 190);
  QColor edge = active ? QColor(150, 104, 20) : QColor(140, 140, 140);
  p.setPen(QPen(edge, 1));
  // The back and tab are drawn first, slightly darker, then the flap is painted over their lower
  // part in the plain body colour, so the flap reads as being in front.
  p.setBrush(body.darker(110));
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(8.5, 3.5);
  back.lineTo(10.5, 5.5);
  back.lineTo(18.5, 5.5);
  back.lineTo(18.5, 16.5);
  back.lineTo(1.5, 16.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(body);
  QPainterPath flap;
  flap.moveTo(4.5, 8.5);
  flap.lineTo(20.5, 8.5);
  flap.lineTo(18.5, 16.5);
  flap.lineTo(1.5, 16.5);
  flap.closeSubpath();
  p.drawPath(flap);
  return image;
}

// A right-pointing block arrow in a 44 x 24 image: a shaft from x 2 to 28 between y 9 and 15, and
// a head from y 3 to 21 whose tip is at (42, 12), the vertical middle.
QImage arrow() {
  QImage image = blank(44, 24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  QPainterPath path;
  path.moveTo(2, 9);
  path.lineTo(28, 9);
  path.lineTo(28, 3);
  path.lineTo(42, 12);
  path.lineTo(28, 21);
  path.lineTo(28, 15);
  path.lineTo(2, 15);
  path.closeSubpath();
  p.drawPath(path);
  return image;
}

// Frame i of 14: a spinner, a ring of 14 dots whose dot i is lit with a fading tail, so that
// every frame differs from the others and the seven icons of the animation window, showing
// consecutive frames, turn together.
QImage taskFrame(int i) {
  // The ring has radius 13 around the centre (18, 18), and the largest dot has radius 4, so it
  // stays inside the 36 x 36 image with 1 pixel to spare.
  const int size = 36;
  QImage image = blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor faint(205, 215, 230);
  for (int k = 0; k < 14; ++k) {
    // Angle 0 of the cosine/sine would be the right-hand side; subtracting pi/2 puts dot 0 at the
    // top. Because image y grows downwards, dots follow clockwise as k grows.
    double angle = 2.0 * M_PI * k / 14.0 - M_PI / 2.0;
    QPointF centre(size / 2.0 + 13.0 * std::cos(angle), size / 2.0 + 13.0 * std::sin(angle));
    // Adding 14 before the modulo keeps the value non-negative when k > i. For example, i = 0
    // gives behind 1 for k = 13 and 2 for k = 12, so the tail sits on the dots just before the lit
    // one.
    int behind = (i - k + 14) % 14;  // 0 for the lit dot, 1 and 2 for its tail
    double radius = 2.2;
    QColor colour = faint;
    if (behind <= 2) {
      // The lit dot has radius 4.0 and colour lighter(100), which is unchanged. Tail dots have
      // radius 3.4 and 2.8 and colour lighter(135) and lighter(170), so they shrink and fade.
      // Every other dot stays at radius 2.2 in the faint colour.
      radius = 4.0 - 0.6 * behind;
      colour = kAccent.lighter(100 + 35 * behind);
    }
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
  }
  return image;
}

// `name` is both the title word of the page and the file name help/<name>.png; `lines` are drawn
// one per text line.
struct Demo {
  const char* name;
  std::vector<std::string> lines;
};

// A page of text: a title and one fact per line.
QImage textPage(const QString& heading, const std::vector<std::string>& lines, int width = 460) {
  const int margin = 14, lineHeight = 22;
  // The height grows with the line count: two margins, 34 for the title band and 22 per line. For
  // example, 6 lines give 28 + 34 + 132 = 194 pixels. The last baseline, at 62 + 5 * 22 = 172,
  // leaves room for descenders.
  int height = 2 * margin + 34 + lineHeight * static_cast<int>(lines.size());
  QImage image = blank(width, height, QColor(255, 255, 250));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(QColor(200, 200, 190), 1));
  p.drawRect(0, 0, width - 1, height - 1);
  QFont title("DejaVu Sans", 13, QFont::Bold);
  p.setFont(title);
  p.setPen(kAccent);
  p.drawText(margin, margin + 18, heading);
  QFont body("DejaVu Sans", 10);
  p.setFont(body);
  p.setPen(kInk);
  // The baseline of the first body line sits 14 below the title band. Lines are never wrapped, so
  // a line longer than the page width is clipped at the right edge.
  int y = margin + 34 + 14;
  for (const std::string& line : lines) {
    p.drawText(margin, y, QString::fromUtf8(line.c_str()));
    y += lineHeight;
  }
  return image;
}

// A model description page: the model and its inputs.
QImage helpPage(const Demo& demo) {
  // The page title is the demo name followed by " model"; the width is the default 460.
  return textPage(QString::fromUtf8(demo.name) + " model", demo.lines);
}

// The practitioner's hint of a sampling design: when to use it and how to size it.
struct Hint {
  const char* file;
  const char* heading;
  std::vector<std::string> lines;
};

// The text is drawn by textPage at width 520 in main, wider than the 460 of the model pages to fit
// these longer lines.
std::vector<Hint> designHints() {
  return {
      {"fast", "FAST: Fourier amplitude sensitivity test",
       {"Each factor oscillates along a search curve at its own frequency;",
        "the output's spectrum tells how much of the variance each factor drives.",
        "Classic: first-order indices, up to 50 factors. The sample must hold",
        "at least 8 w + 1 points, w the largest frequency (the dialog says how many).",
        "Extended: first and total indices, 65 runs or more per factor.",
        "On groups: a group counts as one factor, so groups save runs.",
        "Start with the smallest size offered, double it to check the indices."}},
      {"fixed", "Fixed samples: rows you choose",
       {"Type the runs yourself, one row per run and one column per factor.",
        "Add row fills the medians of the distributions and the constants;",
        "Relation columns follow their formula and cannot be typed.",
        "Useful for a base case, for extreme cases or to rerun chosen points.",
        "No statistics are implied: the rows are run exactly as typed."}},
      {"random", "Random and Latin Hypercube sampling",
       {"Random: every run draws every factor independently.",
        "Latin Hypercube: each factor's range is cut into N intervals of equal",
        "probability and every interval is sampled once: better coverage,",
        "steadier means and variances for the same number of runs.",
        "Uncertainty analysis: 100 to 1000 runs are usual;",
        "regression-based sensitivity: several times the number of factors.",
        "The seed makes a sample repeatable: change it to draw another one."}},
      {"lptau", "Quasi-random LP-tau sequence",
       {"Points of a low-discrepancy sequence fill the factor space evenly,",
        "so estimates converge faster than with random sampling.",
        "The size is a power of two: the sequence is balanced at those sizes.",
        "There is no seed: the same size always gives the same sample.",
        "Use 256 to 4096 runs for uncertainty estimates of smooth models."}},
      {"morris", "Morris screening: elementary effects",
       {"A trajectory moves one factor at a time through a grid of p levels:",
        "k + 1 runs give one elementary effect per factor.",
        "With r trajectories each factor gets r effects; their mean (or mean",
        "of absolute values) ranks importance, their spread shows",
        "non-linearity or interactions.",
        "Typical choice: 4 to 10 trajectories, 4 or 6 levels.",
        "Cheap: good to sort out the few important factors among many."}},
      {"repLatin", "Replicated Latin Hypercube: importance measures",
       {"r replicates of an m-point Latin Hypercube, m x r runs in all.",
        "Each replicate reuses the same values of every factor in another",
        "order, so the variance of the conditional means can be estimated.",
        "Choose m from 50 to 500 and r from 5 to 20; more replicates",
        "make the importance measures steadier.",
        "Selected factors: the ticked factors are kept in one replicate."}},
      {"sobol", "Sobol' design: variance-based indices",
       {"Two base matrices A and B of N runs and one block per index:",
        "first and total order indices take N (2k + 2) runs for k factors.",
        "Indices up to an order o take N (2 + C(k,1) + ... + C(k,o)) runs:",
        "second order already grows as k squared.",
        "The offers are the sample sizes for N = 16 to 2048.",
        "Start small; the indices are settled when doubling N changes",
        "them by less than the accuracy you need."}},
  };
}

std::vector<Demo> demos() {
  // Shared lines of the four g-function pages, written with Unicode escapes for the product sign,
  // subscript i and minus. They are UTF-8 std::strings that textPage converts with fromUtf8.
  const std::string gFunction = "y = \u220F (|4 x\u1D62 \u2212 2| + a\u1D62) / (1 + a\u1D62),  i = 1 .. 8";
  const std::string gInputs = "x1 .. x8 uniform on (0, 1); a\u1D62 = 0 makes factor i important,";
  const std::string gLarge = "a large a\u1D62 (99) makes it unimportant.";
  // The order here only sets the order of writing; each page goes to its own file, named after the
  // demo.
  return {
      {"Tremont",
       {"y = sin x1 + 7 sin\u00B2 x2 + 0.1 x3\u2074 sin x1", "x1, x2, x3 uniform on (\u2212\u03C0, \u03C0)",
        "Analytic first-order indices: 0.314, 0.442, 0", "Total indices: 0.558, 0.442, 0.244",
        "x3 acts only together with x1.", "Program: Tremont, output Demo/Tremont.dat"}},
      {"Linear",
       {"y = x1 + x2 + x3", "Three factors of different spread", "A linear model: R\u00B2 = 1, the standardised",
        "regression coefficients follow the spreads.", "Program: Linear, output Demo/Linear.dat"}},
      {"Quillon0",
       {"Sobol' g-function, coefficients a = (0, 0, 0, 0, 0, 0, 0, 0)", gFunction, gInputs, gLarge,
        "Here every factor is equally important.", "Program: Quillon0, output Demo/Quillon0.dat"}},
      {"Quillon1",
       {"Sobol' g-function, coefficients a = (99, 99, 99, 99, 99, 99, 99, 99)", gFunction, gInputs,
        gLarge, "Here no factor matters much: y stays close to 1.",
        "Program: Quillon1, output Demo/Quillon1.dat"}},
      {"Quillon2",
       {"Sobol' g-function, coefficients a = (0, 1, 4.5, 9, 99, 99, 99, 99)", gFunction, gInputs,
        gLarge, "Importance decreases from x1 to x4; x5 .. x8 hardly matter.",
        "Program: Quillon2, output Demo/Quillon2.dat"}},
      {"Quillon3",
       {"Sobol' g-function, coefficients a = (99, 0, 9, 0, 99, 4.5, 1, 99)", gFunction, gInputs,
        gLarge, "x2 and x4 lead, then x7, x6 and x3.",
        "Program: Quillon3, output Demo/Quillon3.dat"}},
  };
}

// ---- pre-processor pictures --------------------------------------------------------------------

// A floppy disk: the save face.
QImage diskFace(bool active) {
  QImage image = blank(22, 22);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor body = active ? kAccent : QColor(185, 185, 185);
  p.setPen(QPen(body.darker(140), 1));
  p.setBrush(body);
  QPainterPath outline;
  // The outline is a square from 2.5 to 19.5 with the top-right corner cut off diagonally. The two
  // inner rectangles drawn afterwards, a light one low down and a tinted one at the top, are the
  // label and the shutter.
  outline.moveTo(2.5, 2.5);
  outline.lineTo(16.5, 2.5);
  outline.lineTo(19.5, 5.5);
  outline.lineTo(19.5, 19.5);
  outline.lineTo(2.5, 19.5);
  outline.closeSubpath();
  p.drawPath(outline);
  // The inner parts also change colour with `active`, so the greyed face has no accent colour
  // anywhere.
  p.setBrush(active ? QColor(245, 245, 240) : QColor(225, 225, 225));
  p.drawRect(QRectF(5.5, 11.5, 11, 8));
  p.setBrush(active ? QColor(220, 226, 236) : QColor(210, 210, 210));
  p.drawRect(QRectF(6.5, 2.5, 8, 5));
  return image;
}

// A sheet with a folded corner: the face of a new, empty list.
QImage sheetFace(bool active) {
  // The sheet runs from x 4.5 to 18.5, with the top-right corner cut off from (13.5, 1.5) to
  // (18.5, 6.5).
  QImage image = blank(22, 22);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QColor edge = active ? kInk : QColor(150, 150, 150);
  p.setPen(QPen(edge, 1));
  p.setBrush(active ? QColor(255, 255, 250) : QColor(228, 228, 228));
  QPainterPath sheet;
  sheet.moveTo(4.5, 1.5);
  sheet.lineTo(13.5, 1.5);
  sheet.lineTo(18.5, 6.5);
  sheet.lineTo(18.5, 20.5);
  sheet.lineTo(4.5, 20.5);
  sheet.closeSubpath();
  p.drawPath(sheet);
  // These two lines draw the folded-back corner as a small right angle inside the cut.
  p.drawLine(QPointF(13.5, 1.5), QPointF(13.5, 6.5));
  p.drawLine(QPointF(13.5, 6.5), QPointF(18.5, 6.5));
  // Only the active face gets the green plus sign; the greyed face is the bare sheet.
  if (active) {
    p.setPen(QPen(QColor(46, 160, 80), 2));
    p.drawLine(QPointF(11.5, 10), QPointF(11.5, 18));
    p.drawLine(QPointF(7.5, 14), QPointF(15.5, 14));
  }
  return image;
}

// Points of a design in the unit square, drawn into the quick-help picture of the design.
struct QuickHelp {
  // `file` is the base name under help/. `title` and the two lines are the text beside the square;
  // line1 and line2 are joined by a space and word-wrapped.
  const char* file;
  const char* title;
  const char* line1;
  const char* line2;
  std::vector<QPointF> points;
  // Paths with fewer than 10 points also get a dot at every vertex (see quickHelpPicture); long
  // curves are drawn as a line only.
  std::vector<std::vector<QPointF>> paths;  // trajectories or curves
  // `grid` is the number of strata per axis; grid - 1 inner lines are drawn each way, and 0 draws
  // none.
  int grid = 0;                             // strata drawn as a grid
};

double lcg(unsigned& state) {
  // A linear congruential step on unsigned, so the multiplication wraps modulo 2^32 by the
  // language rules. Since `state` is shared by reference, the sequence depends on the order of the
  // calls.
  state = state * 1103515245u + 12345u;
  // Takes 16 bits from bit 8 upwards and divides by 65536, giving a value in [0, 1) with a step of
  // 1/65536.
  return ((state >> 8) & 0xFFFF) / 65536.0;
}

// The van der Corput sequence in base b (the LP-tau picture uses bases 2 and 3).
double radicalInverse(int i, int base) {
  // The digits of i in `base` are mirrored behind the point. For example, i = 6, base 2: 6 % 2 =
  // 0, then 3 % 2 = 1 adds 0.25, then 1 % 2 = 1 adds 0.125, giving 0.375. i = 0 gives 0, and
  // `base` must be at least 2.
  double result = 0, f = 1.0 / base;
  for (; i > 0; i /= base, f /= base) result += f * (i % base);
  return result;
}

std::vector<QuickHelp> quickHelps() {
  std::vector<QuickHelp> pages;
  // A fixed seed, so every run of the program draws the same random and Latin points.
  unsigned state = 17;
  QuickHelp random{"QRandom", "Random", "Independent draws for every", "factor and run.", {}, {}, 0};
  // Each point takes two lcg draws, so the random page uses 48 steps of `state` before the Latin
  // page continues from there.
  for (int i = 0; i < 24; ++i) random.points.push_back({lcg(state), lcg(state)});
  pages.push_back(random);
  QuickHelp latin{"QLatin", "Latin Hypercube", "One sample in every stratum", "of every factor.", {}, {}, 8};
  // `order` is a permutation of 0 .. 7. Point i lies in column stratum i and row stratum order[i],
  // so every row and every column of the 8 x 8 grid holds exactly one point.
  const int order[8] = {3, 6, 0, 5, 7, 1, 4, 2};
  for (int i = 0; i < 8; ++i) latin.points.push_back({(i + lcg(state)) / 8, (order[i] + lcg(state)) / 8});
  pages.push_back(latin);
  QuickHelp repLatin{"QRepLatin", "Replicated Latin Hypercube", "The same strata, shuffled", "again in each replication.", {}, {}, 6};
  // Both arrays are permutations of 0 .. 5. The two replications use different orders and fixed
  // offsets (0.3 and 0.7 within the stratum), so they fill the same strata without overlapping.
  const int first[6] = {2, 5, 0, 3, 1, 4}, second[6] = {4, 1, 3, 5, 0, 2};
  for (int i = 0; i < 6; ++i) {
    repLatin.points.push_back({(i + 0.3) / 6, (first[i] + 0.3) / 6});
    repLatin.points.push_back({(i + 0.7) / 6, (second[i] + 0.7) / 6});
  }
  pages.push_back(repLatin);
  QuickHelp lpTau{"QLpTau", "QuasiRandom LpTau", "Low-discrepancy points that", "fill the space evenly.", {}, {}, 0};
  // Indices start at 1 because radicalInverse(0, b) is 0 in both bases, which would put a point on
  // the corner.
  for (int i = 1; i <= 32; ++i) lpTau.points.push_back({radicalInverse(i, 2), radicalInverse(i, 3)});
  pages.push_back(lpTau);
  QuickHelp fixed{"QFixed", "Fixed samples", "The runs are typed in", "as a table of values.", {}, {}, 0};
  // (i * 3) % 5 for i = 0 .. 4 gives 0, 3, 1, 4, 2, so y takes 0.2, 0.65, 0.35, 0.8, 0.5 while x
  // steps from 0.15 to 0.83: five scattered hand-picked points.
  for (int i = 0; i < 5; ++i) fixed.points.push_back({0.15 + 0.17 * i, 0.2 + 0.6 * ((i * 3) % 5) / 4.0});
  pages.push_back(fixed);
  QuickHelp morris{"QMorris", "Morris", "Trajectories on a grid, one", "factor moved at a time.", {}, {}, 4};
  // Each trajectory has three points on the grid centres of a 4 x 4 grid (multiples of 0.125).
  // Consecutive points differ in one coordinate only, and each path has under 10 points, so its
  // vertices are dotted.
  morris.paths.push_back({{0.125, 0.375}, {0.625, 0.375}, {0.625, 0.875}});
  morris.paths.push_back({{0.375, 0.125}, {0.375, 0.625}, {0.875, 0.625}});
  morris.paths.push_back({{0.875, 0.375}, {0.375, 0.375}, {0.375, 0.875}});
  pages.push_back(morris);
  QuickHelp fast{"QFast", "Fast", "A search curve with its own", "frequency for every factor.", {}, {}, 0};
  std::vector<QPointF> curve;
  for (int k = 0; k <= 200; ++k) {
    double s = -M_PI + 2 * M_PI * k / 200;
    // asin(sin(n s)) / pi is a triangle wave in [-0.5, 0.5]; adding 0.5 maps it into the unit
    // square. Frequencies 3 and 5 trace the search curve, and its 201 points leave the vertices
    // undotted.
    curve.push_back({0.5 + std::asin(std::sin(3 * s)) / M_PI, 0.5 + std::asin(std::sin(5 * s)) / M_PI});
  }
  fast.paths.push_back(curve);
  pages.push_back(fast);
  QuickHelp sobol{"QSobol", "Sobol", "Two base matrices A and B and", "their mixed columns.", {}, {}, 0};
  for (int i = 1; i <= 12; ++i) {
    sobol.points.push_back({radicalInverse(i, 2), radicalInverse(i, 3)});
    // The second point of each pair keeps the base-3 coordinate of the first and takes x from
    // index i + 12, giving 24 points in pairs that share a height.
    sobol.points.push_back({radicalInverse(i + 12, 2), radicalInverse(i, 3)});
  }
  pages.push_back(sobol);
  return pages;
}

QImage quickHelpPicture(const QuickHelp& page) {
  const int width = 211, height = 123;
  QImage image = blank(width, height, QColor(255, 255, 250));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(QColor(200, 200, 190), 1));
  p.drawRect(0, 0, width - 1, height - 1);
  // The unit square is mapped onto a 92 x 92 box at the left; the text goes into the area from x
  // 106 to the right edge.
  const QRectF square(8, 22, 92, 92);
  p.setPen(QPen(QColor(150, 160, 175), 1));
  p.setBrush(Qt::white);
  p.drawRect(square);
  // Unit y grows upwards, so it is measured from the square's bottom. For example, (0.5, 0.25)
  // maps to (54, 114 - 23) = (54, 91).
  auto at = [&](QPointF u) {
    return QPointF(square.left() + u.x() * square.width(), square.bottom() - u.y() * square.height());
  };
  // Only the Latin, replicated Latin and Morris pages set grid, giving 7, 5 and 3 inner lines per
  // axis.
  if (page.grid > 0) {
    p.setPen(QPen(QColor(215, 220, 230), 1));
    for (int i = 1; i < page.grid; ++i) {
      double t = static_cast<double>(i) / page.grid;
      p.drawLine(at({t, 0}), at({t, 1}));
      p.drawLine(at({0, t}), at({1, t}));
    }
  }
  p.setBrush(Qt::NoBrush);
  for (const std::vector<QPointF>& path : page.paths) {
    p.setPen(QPen(kAccent, 1.4));
    // Paths are drawn as separate segments between consecutive points, not as one QPainterPath, so
    // no closing or fill applies.
    for (std::size_t k = 1; k < path.size(); ++k) p.drawLine(at(path[k - 1]), at(path[k]));
    p.setBrush(kAccent);
    // The brush is switched to the accent for the vertex dots and back to none afterwards, so the
    // next path's segments are not affected.
    if (path.size() < 10)
      for (const QPointF& point : path) p.drawEllipse(at(point), 2.6, 2.6);
    p.setBrush(Qt::NoBrush);
  }
  // Points are drawn last, with no pen, so they lie above the grid and the paths.
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  for (const QPointF& point : page.points) p.drawEllipse(at(point), 2.4, 2.4);
  QFont title("DejaVu Sans", 9, QFont::Bold);
  p.setFont(title);
  p.setPen(kAccent);
  p.drawText(QRectF(8, 3, width - 16, 17), Qt::AlignLeft | Qt::AlignVCenter, page.title);
  QFont body("DejaVu Sans", 8);
  p.setFont(body);
  p.setPen(kInk);
  p.drawText(QRectF(106, 26, width - 112, 90), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QString("%1 %2").arg(page.line1, page.line2));
  return image;
}

// A normal density whose two tails beyond the truncation probabilities are cut off.
QImage truncationHint() {
  // The density is drawn over z from -3.5 to 3.5 and cut at plus or minus 2.2. The cuts are only a
  // picture; no probability is computed from them.
  const int width = 366, height = 150;
  QImage image = blank(width, height, QColor(255, 255, 250));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double left = 20, right = width - 20, base = height - 34, top = 18;
  // Maps z linearly onto the drawing width: -3.5 goes to x 20, 0 to the middle (183), and 3.5 to
  // 346.
  auto x = [&](double z) { return left + (z + 3.5) / 7.0 * (right - left); };
  // An unscaled normal shape, so its peak at z = 0 reaches `top` exactly, and the tails approach
  // the base line.
  auto y = [&](double z) { return base - std::exp(-z * z / 2) * (base - top); };
  const double cutLeft = -2.2, cutRight = 2.2;
  QPainterPath kept;
  kept.moveTo(x(cutLeft), base);
  // The small 1e-9 allows for the rounding of repeated 0.05 additions, so the last step near the
  // cut is not lost. The path then drops to the base and closes, giving the shaded area between
  // the cuts.
  for (double z = cutLeft; z <= cutRight + 1e-9; z += 0.05) kept.lineTo(x(z), y(z));
  kept.lineTo(x(cutRight), base);
  kept.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 218, 240));
  p.drawPath(kept);
  p.setBrush(Qt::NoBrush);
  QPainterPath curve;
  // z starts exactly at -3.5, so the equality holds only on the first pass and starts the path
  // there; every later step extends it.
  for (double z = -3.5; z <= 3.5 + 1e-9; z += 0.05)
    if (z == -3.5) curve.moveTo(x(z), y(z));
    else curve.lineTo(x(z), y(z));
  p.setPen(QPen(kAccent, 1.6));
  p.drawPath(curve);
  p.setPen(QPen(kInk, 1));
  p.drawLine(QPointF(left, base), QPointF(right, base));
  // The two dashed red lines mark the cuts above the shaded area, and the labels below are centred
  // on them.
  p.setPen(QPen(QColor(190, 60, 50), 1.2, Qt::DashLine));
  p.drawLine(QPointF(x(cutLeft), base), QPointF(x(cutLeft), top));
  p.drawLine(QPointF(x(cutRight), base), QPointF(x(cutRight), top));
  QFont body("DejaVu Sans", 8);
  p.setFont(body);
  p.setPen(kInk);
  p.drawText(QRectF(x(cutLeft) - 60, base + 4, 120, 14), Qt::AlignCenter, "left probability");
  p.drawText(QRectF(x(cutRight) - 60, base + 4, 120, 14), Qt::AlignCenter, "right probability");
  p.drawText(QRectF(0, base + 17, width, 14), Qt::AlignCenter,
             "Samples are drawn between the two cuts only.");
  return image;
}

// A Greek letter on a transparent ground, italic as in a formula (the Morris measures).
QImage greekLetter(QChar letter) {
  // The letter is centred in a 17-pixel-high box inside the 18 x 18 image.
  QImage image = blank(18, 18);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font("DejaVu Serif", 12);
  font.setItalic(true);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kAccent);
  p.drawText(QRectF(0, 0, 18, 17), Qt::AlignCenter, QString(letter));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Painting text with QPainter needs an application object with fonts. The usage line runs it on
  // the offscreen platform, so no display is needed.
  QGuiApplication application(argc, argv);
  // Exactly one argument is taken: the resources folder.
  if (argc != 2) {
    std::fprintf(stderr, "Syntax: make_pictures resourcesFolder\n");
    return 1;
  }
  QDir root(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates the root folder and any missing parents; an existing folder counts as
  // success.
  if (!root.mkpath("bitmaps") || !root.mkpath("help")) {
    std::fprintf(stderr, "make_pictures: cannot create the folders below %s\n", argv[1]);
    return 1;
  }
  // Each && stops at the first failed save, and `ok` carries the failure through the loops below,
  // so after one failure no further file is written and the exit status is 1.
  bool ok = save(folderFace(true), root.filePath("bitmaps/oleagg.png")) &&
            save(folderFace(false), root.filePath("bitmaps/oleaggInv.png")) &&
            save(arrow(), root.filePath("bitmaps/arrow.png"));
  // The files are numbered from 1 (task1.png .. task14.png) while the frames are numbered from 0;
  // the loop stops as soon as a save fails.
  for (int i = 0; i < 14 && ok; ++i)
    ok = save(taskFrame(i), root.filePath(QString("bitmaps/task%1.png").arg(i + 1)));
  // `ok &&` first skips the save once anything has failed.
  for (const Demo& demo : demos())
    ok = ok && save(helpPage(demo), root.filePath(QString("help/%1.png").arg(demo.name)));
  // The same two folder faces are written again under the names the input factors window loads.
  ok = ok && save(diskFace(true), root.filePath("bitmaps/icsave.png")) &&
       save(diskFace(false), root.filePath("bitmaps/icsaveInv.png")) &&
       save(folderFace(true), root.filePath("bitmaps/folder04.png")) &&
       save(folderFace(false), root.filePath("bitmaps/invFolder04.png")) &&
       save(sheetFace(true), root.filePath("bitmaps/note11.png")) &&
       save(sheetFace(false), root.filePath("bitmaps/invNote11.png")) &&
       save(truncationHint(), root.filePath("help/truncation.png")) &&
       save(greekLetter(QChar(0x03BC)), root.filePath("bitmaps/mu.png")) &&
       save(greekLetter(QChar(0x03C3)), root.filePath("bitmaps/sigma.png"));
  for (const QuickHelp& page : quickHelps())
    ok = ok && save(quickHelpPicture(page), root.filePath(QString("help/%1.png").arg(page.file)));
  // The hint pages use the wider 520-pixel page of textPage.
  for (const Hint& hint : designHints())
    ok = ok && save(textPage(QString::fromUtf8(hint.heading), hint.lines, 520),
                    root.filePath(QString("help/%1.png").arg(hint.file)));
  // Status 0 only when every picture was written; the failed path has already been printed by
  // save.
  return ok ? 0 : 1;
}
