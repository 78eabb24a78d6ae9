#pragma once
// The model behind the "LevelE" demo: a small radionuclide migration model with time-series
// outputs. No demo program runs it; make_demos evaluates it once over the demo's sample and stores
// the results in the demo's model section (and in Demo/LevelE.dat, the model output file the
// section names), so that the demo can be analysed but not run.
//
// A repository holds two nuclides (inventories M0 in mol, decay constants lambda = ln 2 / half-life).
// Until the containment fails at time T nothing leaves the repository. From then on the
// remaining inventory leaches at the rate k (per year):
//     release(t) = k M0 exp(-lambda T) exp(-(k + lambda)(t - T))              for t >= T.
// The geosphere delays the release by the travel time tau = L R_n / v (path length L, water velocity
// v, retardation R_n: 1 for iodine, the sampled R for neptunium) and the nuclide decays on the way:
//     arrival(t) = release(t - tau) exp(-lambda tau).
// The stream dilutes the arrival (flow W, m3/year) and the dose rate (Sv/year) is
//     dose_n(t) = beta_n arrival(t) / W.
// Outputs: "I129", "Np237" and their sum "Total", at 21 times from 1e3 to 1e7 years, evenly spaced
// on a logarithmic scale. The constants are illustrative, not taken from any assessment.

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace pyxtar::demo {

struct LevelEFactors {
  double containment;   // T, years
  double leachRate;     // k, 1/year
  double velocity;      // v, m/year
  double pathLength;    // L, m
  double retardation;   // R of neptunium
  double streamFlow;    // W, m3/year
};

// The factors of the demo in sample order: name, distribution ("Uniform" or "LogUniform"), bounds.
struct LevelEFactorSpec {
  const char* name;
  const char* distribution;
  double low;
  double high;
};
inline constexpr std::array<LevelEFactorSpec, 6> kLevelEFactorSpecs = {{
    {"containment", "Uniform", 100.0, 1000.0},
    {"leachRate", "LogUniform", 1e-3, 1e-2},
    {"velocity", "LogUniform", 1e-3, 1e-1},
    {"pathLength", "Uniform", 100.0, 500.0},
    {"retardation", "Uniform", 1.0, 5.0},
    {"streamFlow", "LogUniform", 1e5, 1e7},
}};

inline const std::vector<std::string>& levelEOutputNames() {
  static const std::vector<std::string> names = {"I129", "Np237", "Total"};
  return names;
}

inline constexpr int kLevelETimeCount = 21;

inline double levelETime(int j) { return std::pow(10.0, 3.0 + 4.0 * j / (kLevelETimeCount - 1)); }

// The dose rate of one nuclide at time t.
inline double levelENuclideDose(const LevelEFactors& f, double inventory, double halfLife,
                                double retardation, double beta, double t) {
  const double lambda = std::log(2.0) / halfLife;
  const double tau = f.pathLength * retardation / f.velocity;
  const double s = t - tau;  // the time the arriving water left the repository
  if (s < f.containment) return 0.0;
  const double release = f.leachRate * inventory * std::exp(-lambda * f.containment) *
                         std::exp(-(f.leachRate + lambda) * (s - f.containment));
  return beta * release * std::exp(-lambda * tau) / f.streamFlow;
}

// The three outputs at time t.
inline std::array<double, 3> levelEDoses(const LevelEFactors& f, double t) {
  const double iodine = levelENuclideDose(f, 100.0, 1.57e7, 1.0, 56.0, t);
  const double neptunium = levelENuclideDose(f, 1000.0, 2.14e6, f.retardation, 6.8e3, t);
  return {iodine, neptunium, iodine + neptunium};
}

// The factors from a sample line in the order of kLevelEFactorSpecs.
inline LevelEFactors levelEFactorsFromLine(const double* x) {
  return {x[0], x[1], x[2], x[3], x[4], x[5]};
}

}  // namespace pyxtar::demo
