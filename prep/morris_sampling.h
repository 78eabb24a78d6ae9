#pragma once
// The Morris one-at-a-time screening design: r random trajectories of k + 1 runs each on a grid
// of p levels per factor (the centres (g + 0.5) / p of p equal strata); consecutive runs of a
// trajectory differ in exactly one of the k stochastic factors, by floor(p / 2) levels up or down.
// For every run the design keeps the stochastic index of the factor it moved (-1 at the first run
// of a trajectory), from which the Morris result computes the elementary effects.
#include <functional>
#include <vector>

namespace pyxtar {

namespace morris {

// Grid level g of p levels: ((100 / p) g + 100 / (2p)) 0.01.
double level(int g, int p);

// Builds one trajectory for p levels (p >= 2) and k factors, drawing from `uniform` in this
// order: k directions, k base indices, 2k column picks of the k column swaps. `values` receives
// (k + 1) x k level values row after row, `moved` the k + 1 moved-factor entries (-1 first).
// 0 when p < 2 or k < 0.
int buildTrajectory(int p, int k, const std::function<double()>& uniform,
                    std::vector<double>& values, std::vector<int>& moved);

}  // namespace morris
}  // namespace pyxtar
