#pragma once
// The density graph of the distribution editors and inspectors, free of Qt: the curve buffer
// (7500 points in double precision, abscissae as the factor's values; one per point for
// Discrete), the value range the buffer maps onto the graph's width, the x labels, the top of the
// y axis and its labels, and whether the graph can be shown at all. The binder in graph_view.h
// draws it; its scales state the value at every tick (the rule of every chart's value labels).
#include <string>
#include <vector>

namespace pyxtar {

class Factor;

inline constexpr int kGraphPoints = 7500;

// The three occasions on which a graph is computed; a few kinds differ between them.
enum class GraphOccasion { PanelBuilt, AfterApply, Inspector };

struct GraphModel {
  std::vector<double> x, y;  // the density buffer
  std::vector<double> ref;   // the reference curve over the same x (Normal, LogNormal); else empty
  bool markers = false;     // points drawn as diamonds (Discrete) instead of a filled curve
  bool shown = false;       // false: "cannot be shown" (warning, empty axes 0..1)
  double lo = 0, hi = 1;    // the buffer's x range, mapped onto the graph's width
  double labelLo = 0, labelHi = 1;  // the x axis labels' range (the same values)
  int xLabels = 6;
  std::string xFormat = "%.1e";
  double top = 1;  // the y value at the graph's top edge
  int yLabels = 8;
  std::string yFormat = "%.1e";
};

inline constexpr const char* kGraphWarning = "Warning. Can't display function graph: undeflow error";

// The graph of a factor of any kind with a distribution (not Constant or Relation, for which the
// model says "cannot be shown"). Uniform and LogUniform use the factor's intervals, Discrete its
// points.
GraphModel computeGraph(const Factor& factor, GraphOccasion occasion);

}  // namespace pyxtar
