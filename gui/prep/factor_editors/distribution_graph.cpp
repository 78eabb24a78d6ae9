#include "gui/prep/factor_editors/distribution_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numerics/cdflib.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"

namespace pyxtar {

namespace {

const double kSqrtTwoPi = std::sqrt(2.0 * M_PI);

double stored(double value) { return std::isfinite(value) ? value : 0.0; }

// The abscissa of point i of the buffer over [first, first + 7499 step]: computed from the first
// one, never accumulated, in double precision, so that a narrow range far from 0 keeps its points
// apart wherever doubles can tell them apart.
double abscissa(double first, double step, int i) { return first + step * i; }

// Fills the buffer: the abscissae `offset` + first + i·step, y = the density there. The curve is
// drawn from the finite points: where the density is unbounded (the left end of a Gamma, Weibull
// or Beta whose shape is below 1) the point takes the largest finite ordinate of the curve, so the
// curve rises to it there and the top of the y axis, read from any point, stays finite; an
// undefined density is stored as 0.
template <class Density>
void fillCurve(GraphModel& g, double first, double step, double offset, const Density& density) {
  g.x.assign(kGraphPoints, 0.0);
  g.y.assign(kGraphPoints, 0.0);
  std::vector<int> unbounded;
  double highest = 0.0;
  for (int i = 0; i < kGraphPoints; ++i) {
    const double xi = offset + abscissa(first, step, i);
    g.x[i] = xi;
    const double y = density(xi);
    if (std::isnan(y)) {
      g.y[i] = 0.0;
    } else if (std::fabs(y) > std::numeric_limits<float>::max()) {
      unbounded.push_back(i);
    } else {
      g.y[i] = y;
      highest = std::max(highest, y);
    }
  }
  for (int i : unbounded) g.y[i] = highest;
}

template <class Reference>
void fillReference(GraphModel& g, const Reference& reference) {
  g.ref.assign(g.x.size(), 0.0);
  for (std::size_t i = 0; i < g.x.size(); ++i) g.ref[i] = stored(reference(g.x[i]));
}

double largestStoredY(const GraphModel& g) {
  double top = 0;
  for (double v : g.y)
    if (std::isfinite(v)) top = std::max(top, v);
  return top;
}

// The y of point k; the largest finite stored y when k lies outside the buffer.
double yAt(const GraphModel& g, double k) {
  if (!(k >= 0 && k < static_cast<double>(g.y.size()))) return largestStoredY(g);
  return g.y[static_cast<std::size_t>(k)];
}

// Whether the buffer spans a range: its first and last abscissae differ. (A range narrower than
// the spacing of the doubles there has no two points to draw between.)
bool spansRange(const GraphModel& g) { return g.x.size() >= 2 && g.x.back() > g.x.front(); }

// G11 / G13: labels of a graph that can or cannot be shown.
struct LabelRule {
  double range = 0;          // compared with 1 and 100
  double absHi = 0;          // compared with hiBound
  double hiBound = 1000;
  double ylow = 0.2;         // "%.3f" when ylow < top < 100
  const char* fallback = "%.1e";
};

void finish(GraphModel& g, bool canShow, const LabelRule& rule) {
  if (!std::isfinite(g.lo) || !std::isfinite(g.hi) || !std::isfinite(g.labelLo) || !std::isfinite(g.labelHi) ||
      !std::isfinite(rule.range) || !std::isfinite(g.top) || !(g.top > 0) || !(g.hi > g.lo))
    canShow = false;
  g.shown = canShow;
  g.yLabels = 8;
  if (!canShow) {
    g.labelLo = 0;
    g.labelHi = 1;
    g.xLabels = 6;
    g.xFormat = rule.fallback;
    g.yFormat = rule.fallback;
    g.top = 1;
    return;
  }
  if (rule.range >= 1 && rule.range <= 100 && rule.absHi <= rule.hiBound) {
    g.xLabels = 9;
    g.xFormat = "%.2f";
  } else {
    g.xLabels = 6;
    g.xFormat = "%.1e";
  }
  g.yFormat = (g.top > rule.ylow && g.top < 100) ? "%.3f" : "%.1e";
}

GraphModel normalGraph(const NormalFactor& f, GraphOccasion occasion) {
  GraphModel g;
  const double mu = f.getMeanParameter();
  const double sigma = f.getStandardDeviationParameter();
  const double lo = mu - 4 * sigma;
  const double hi = mu + 4 * sigma;
  const double range = hi - lo;
  fillCurve(g, lo, range / (kGraphPoints - 1), 0, [&](double x) { return f.density(x); });
  fillReference(g, [&](double x) { return std::exp(-(x - mu) * (x - mu) / 2) / kSqrtTwoPi; });
  g.lo = g.labelLo = lo;
  g.hi = g.labelHi = hi;
  g.top = g.y[3750];
  LabelRule rule;
  rule.range = range;
  rule.absHi = std::fabs(hi);
  rule.fallback = occasion == GraphOccasion::PanelBuilt ? "%.1f" : "%.1e";
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel logNormalGraph(const LogNormalFactor& f, GraphOccasion occasion) {
  GraphModel g;
  const double mu = f.getMeanParameter();
  const double sigma = f.getStandardDeviationParameter();
  const double m = f.getMean();
  const double s = f.getStandardDeviation();
  double lo = m - s;
  if (lo < 0) lo = 0;
  const double hi = m + s;
  const double range = hi - lo;
  const double step = range / (kGraphPoints - 1);
  fillCurve(g, lo + step, step, 0, [&](double x) { return f.density(x); });
  fillReference(g, [&](double x) {
    if (x <= 0) return 0.0;
    const double u = std::log(x) - mu;
    return std::exp(-u * u / 2) / (x * kSqrtTwoPi);
  });
  g.lo = g.labelLo = lo;
  g.hi = g.labelHi = hi;
  bool canShow = spansRange(g);
  if (occasion == GraphOccasion::PanelBuilt ? !(s < 10000) : !(std::sqrt(s) < 1000)) canShow = false;
  if (canShow) g.top = yAt(g, std::trunc((std::exp(mu - sigma * sigma) - lo) * 7500 / range));
  LabelRule rule;
  rule.range = range;
  rule.absHi = std::fabs(hi);
  rule.hiBound = occasion == GraphOccasion::AfterApply ? 10000 : 1000;
  finish(g, canShow, rule);
  return g;
}

GraphModel betaGraph(const BetaFactor& f, GraphOccasion occasion) {
  GraphModel g;
  const double a = f.getA(), b = f.getB();
  fillCurve(g, a, (b - a) / (kGraphPoints - 1), 0, [&](double x) { return f.density(x); });
  g.lo = g.labelLo = a;
  g.hi = g.labelHi = b;
  if (occasion == GraphOccasion::Inspector) {
    const double alfa = f.getAlfa(), beta = f.getBeta();
    double k;
    if (alfa == 1 && beta == 1) k = 3750;
    else if (beta == 1) k = 7499;
    else k = std::trunc(7500 * (alfa - 1) / (alfa + beta - 2));
    g.top = yAt(g, k);
  } else {
    g.top = largestStoredY(g);
  }
  LabelRule rule;
  rule.range = static_cast<float>(b - a);
  rule.absHi = std::fabs(static_cast<float>(b));
  rule.ylow = 1.0;
  rule.fallback = occasion == GraphOccasion::PanelBuilt ? "%.1e" : "%.1f";
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel triangularGraph(const TriangularFactor& f) {
  GraphModel g;
  const double a = f.getA(), b = f.getB();
  fillCurve(g, a, (b - a) / (kGraphPoints - 1), 0, [&](double x) { return f.density(x); });
  g.lo = g.labelLo = a;
  g.hi = g.labelHi = b;
  g.top = f.getPeakHeight();
  LabelRule rule;
  rule.range = static_cast<float>(b - a);
  rule.absHi = std::fabs(static_cast<float>(b));
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel exponentialGraph(const ExponentialFactor& f, GraphOccasion occasion) {
  GraphModel g;
  const double lambda = f.getLambda(), b = f.getB();
  const double range = 1 / lambda + 4 / lambda;
  fillCurve(g, 0, range / (kGraphPoints - 1), b, [&](double x) { return f.density(x); });
  g.lo = g.labelLo = b;
  g.hi = g.labelHi = b + range;
  g.top = g.y[0];
  LabelRule rule;
  rule.range = static_cast<float>(range);
  rule.absHi = std::fabs(b + range);
  rule.ylow = occasion == GraphOccasion::Inspector ? 1.0 : 0.2;
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel gammaGraph(const GammaFactor& f, GraphOccasion occasion) {
  GraphModel g;
  const double r = f.getR(), lambda = f.getLambda(), b = f.getB();
  const double big = (r + 4 * std::sqrt(r)) / lambda;
  const double range = big;
  fillCurve(g, 0, big / (kGraphPoints - 1), b, [&](double x) { return f.density(x); });
  g.lo = g.labelLo = b;
  g.hi = g.labelHi = b + big;
  if (occasion == GraphOccasion::Inspector)
    g.top = yAt(g, std::trunc(7500 * (r - 1) / (r + 4 * std::sqrt(r))));
  else
    g.top = yAt(g, std::trunc(7500 * (r - 1) / (lambda * static_cast<float>(range))));
  LabelRule rule;
  rule.range = static_cast<float>(range);
  rule.absHi = std::fabs(b + big);
  rule.hiBound = occasion == GraphOccasion::Inspector ? 1000 : 10000;
  rule.ylow = occasion == GraphOccasion::Inspector ? 1.0 : 0.2;
  rule.fallback = "%.1f";
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel weibullGraph(const WeibullFactor& f) {
  GraphModel g;
  const double beta = f.getBeta(), n = f.getN(), b = f.getB();
  const double g1 = std::exp(gamln(1 + 1 / beta));
  const double g2 = std::exp(gamln(1 + 2 / beta));
  const double mean = b + n * g1;
  double sd = n * std::sqrt(g2 - g1 * g1);
  if (sd < 1) sd = 1;
  double lo = mean - 4 * sd;
  const double hi = mean + 4 * sd;
  if (lo < b) lo = b;
  const double range = hi - lo;
  const double step = range / (kGraphPoints - 1);
  fillCurve(g, lo + step, step, 0, [&](double x) { return f.density(x); });
  g.lo = g.labelLo = lo;
  g.hi = g.labelHi = hi;
  if (beta == 1) {
    g.top = g.y[0];
  } else if (beta < 1) {
    // No interior mode: the density falls from infinity at b, so the curve is highest at its first
    // plotted point. (The mode formula would take a power of a negative base here, which for
    // 1/beta a whole number gives a finite point far down the curve.)
    g.top = largestStoredY(g);
  } else {
    const double mode = b + n * std::pow((beta - 1) / beta, 1 / beta);
    g.top = yAt(g, std::trunc(7500 * (mode - lo) / range));
  }
  LabelRule rule;
  rule.range = range;
  rule.absHi = std::fabs(hi);
  rule.ylow = 0.01;
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel uniformGraph(const UniformFactor& f, bool logUniform) {
  GraphModel g;
  const int count = f.getIntervalCount();
  LabelRule rule;
  rule.ylow = 0.01;
  if (count == 0) {
    finish(g, false, rule);
    return g;
  }
  const double lo = f.getInterval(0)->getLeft();
  const double hi = f.getInterval(count - 1)->getRight();
  const double range = hi - lo;
  fillCurve(g, lo, range / (kGraphPoints - 1), 0, [&](double x) { return f.density(x); });
  g.lo = g.labelLo = lo;
  g.hi = g.labelHi = hi;
  double top = 0;
  for (int i = 0; i < count; ++i) {
    const Interval& row = *f.getInterval(i);
    const double l = row.getLeft(), u = row.getRight(), w = row.getWeight();
    const double height = logUniform ? w / (l * std::log(u / l)) : w / (u - l);
    if (std::isfinite(height)) top = std::max(top, height);
  }
  g.top = top;
  rule.range = range;
  rule.absHi = std::fabs(hi);
  finish(g, spansRange(g), rule);
  return g;
}

GraphModel discreteGraph(const DiscreteFactor& f) {
  GraphModel g;
  g.markers = true;
  const int count = f.getPointCount();
  LabelRule rule;
  rule.ylow = 0.01;
  if (count == 0) {
    finish(g, false, rule);
    return g;
  }
  double mn = f.getPoint(0)->getLeft(), mx = mn, maxWeight = 0;
  for (int i = 0; i < count; ++i) {
    const Interval& p = *f.getPoint(i);
    mn = std::min(mn, p.getLeft());
    mx = std::max(mx, p.getLeft());
    maxWeight = std::max(maxWeight, p.getWeight());
    g.x.push_back(p.getLeft());
    g.y.push_back(stored(p.getWeight()));
  }
  const double lo = mn - 0.1 * (mx - mn);
  const double hi = mx + 0.1 * (mx - lo);
  g.lo = g.labelLo = lo;
  g.hi = g.labelHi = hi;
  g.top = 1.2 * maxWeight;
  rule.range = hi - lo;
  rule.absHi = std::fabs(hi);
  finish(g, g.x.back() != g.x.front(), rule);
  return g;
}

}  // namespace

GraphModel computeGraph(const Factor& factor, GraphOccasion occasion) {
  switch (factor.getTypeId()) {
    case kNormalFactor: return normalGraph(static_cast<const NormalFactor&>(factor), occasion);
    case kLogNormalFactor: return logNormalGraph(static_cast<const LogNormalFactor&>(factor), occasion);
    case kUniformFactor: return uniformGraph(static_cast<const UniformFactor&>(factor), false);
    case kLogUniformFactor: return uniformGraph(static_cast<const UniformFactor&>(factor), true);
    case kWeibullFactor: return weibullGraph(static_cast<const WeibullFactor&>(factor));
    case kExponentialFactor: return exponentialGraph(static_cast<const ExponentialFactor&>(factor), occasion);
    case kGammaFactor: return gammaGraph(static_cast<const GammaFactor&>(factor), occasion);
    case kBetaFactor: return betaGraph(static_cast<const BetaFactor&>(factor), occasion);
    case kTriangularFactor: return triangularGraph(static_cast<const TriangularFactor&>(factor));
    case kDiscreteFactor: return discreteGraph(static_cast<const DiscreteFactor&>(factor));
    default: break;
  }
  GraphModel g;
  finish(g, false, LabelRule{});
  return g;
}

}  // namespace pyxtar
