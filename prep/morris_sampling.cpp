#include "prep/morris_sampling.h"

#include <cmath>
#include <utility>

namespace pyxtar {
namespace morris {

double level(int g, int p) { return ((100.0 / p) * g + 100.0 / (2.0 * p)) * 0.01; }

int buildTrajectory(int p, int k, const std::function<double()>& uniform,
                    std::vector<double>& values, std::vector<int>& moved) {
  if (p < 2 || k < 0) return 0;
  const int step = p / 2;
  const size_t columns = static_cast<size_t>(k);
  std::vector<int> grid((columns + 1) * columns, 0);
  auto at = [&](int row, int column) -> int& { return grid[row * columns + column]; };
  // Directions: column c moves between rows c and c + 1, up (b = 0) or down (b = 1).
  for (int c = 0; c < k; ++c) {
    const int b = static_cast<int>(std::floor(uniform() + 0.5));
    for (int r = 0; r <= k; ++r) at(r, c) = (r <= c ? b : 1 - b) * step;
  }
  // Base point: an index 0 .. step - 1 added to the whole column.
  for (int c = 0; c < k; ++c) {
    int v = static_cast<int>(std::floor(uniform() * p * 0.5));
    if (v >= step) v = step - 1;
    for (int r = 0; r <= k; ++r) at(r, c) += v;
  }
  // Random order of the moves: k transpositions of columns.
  for (int t = 0; t < k; ++t) {
    int a = static_cast<int>(std::floor(uniform() * k));
    int b = static_cast<int>(std::floor(uniform() * k));
    if (a >= k) a = k - 1;
    if (b >= k) b = k - 1;
    if (a == b) continue;
    for (int r = 0; r <= k; ++r) std::swap(at(r, a), at(r, b));
  }
  moved.assign(columns + 1, -1);
  for (int r = 1; r <= k; ++r) {
    for (int c = 0; c < k; ++c)
      if (at(r - 1, c) != at(r, c)) moved[r] = c;
  }
  values.resize(grid.size());
  for (size_t i = 0; i < grid.size(); ++i) values[i] = level(grid[i], p);
  return 1;
}

}  // namespace morris
}  // namespace pyxtar
