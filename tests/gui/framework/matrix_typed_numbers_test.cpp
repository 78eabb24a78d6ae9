// A number cell of a matrix takes the value typed into it, refuses text that is no finite number,
// and shows round-trip values exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/framework/gadgets.h"
#include "tests/gui/framework/gui_test_support.h"

namespace pyxtar {
namespace {

TEST(MatrixTypedNumbers, TypedTextBecomesTheValueOrIsRefused) {
  testing::testApplication();
  Matrix matrix;
  matrix.reinitialize(2, 1);
  matrix.setNumber(0, 0, 1.0 / 3, nullptr);
  EXPECT_EQ(matrix.cellText(0, 0), "0.3333333333333333");
  EXPECT_EQ(*matrix.number(0, 0), 1.0 / 3);
  matrix.setNumber(1, 0, 2.5);
  struct Case {
    const char* typed;
    double value;
    const char* shown;
  };
  const Case cases[] = {{"4.25", 4.25, "4.25"}, {"1e-3", 1e-3, "1e-3"},  {"abc", 1e-3, "0.001"},
                        {"", 1e-3, "0.001"},    {"inf", 1e-3, "0.001"}, {"nan", 1e-3, "0.001"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    matrix.item(0, 1)->setText(k.typed);
    EXPECT_EQ(*matrix.number(1, 0), k.value);
    EXPECT_EQ(matrix.cellText(1, 0), k.shown);
  }
  // A value set by the program is not taken for a typed one.
  matrix.setNumber(1, 0, std::exp(1.0), "%g");
  EXPECT_EQ(*matrix.number(1, 0), std::exp(1.0));
  EXPECT_EQ(matrix.cellText(1, 0), "2.71828");
}

}  // namespace
}  // namespace pyxtar
