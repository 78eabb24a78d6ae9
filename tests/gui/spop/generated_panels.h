#pragma once
// The generated panel classes of the post-processor windows with their callbacks in slot order.
// Each window's test proves with expectGeneratedCallbacks that its class registers exactly its
// row, in this order, once.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gui/framework/panel.h"

namespace pyxtar::testing {

struct GeneratedPanelClass {
  const char* name;
  std::vector<std::string> callbacks;
};

inline const std::vector<GeneratedPanelClass>& generatedSpopPanels() {
  static const std::vector<GeneratedPanelClass> table = {
      {"PSpopMain",
       {"selFunction", "power", "remove", "operation", "openPar", "add", "abortExpr", "closePar",
        "addExpr", "ua", "removeAll", "sa", "addAll", "save", "dismiss"}},
      {"PSelectVariable", {"changeSel", "cancel", "newExpr", "newVar"}},
      {"PSaRandom",
       {"alphaChanged", "saveImg", "dismiss", "visualize", "doppioClick", "visualSA",
        "indexChanged"}},
      {"PSaMorris", {"saveTable", "dismiss", "doppioClick", "saveImg", "visualize"}},
      {"PSaSingle", {"saveTable", "doppioClick", "dismiss"}},
      {"PSaRandomSelect",
       {"removeAll", "cancel", "selectSelected", "ok", "selectAvailable", "addAll", "left",
        "right"}},
      {"PSaSobol",
       {"saveImg", "dismiss", "saveTable", "doppioClick", "visualize", "changePie", "switchNorm"}},
      {"PUaSingle",
       {"outline", "cumulative", "saveImg", "boundSet", "histogram", "saveTable", "invCumulative",
        "dismiss", "area", "frequency"}},
      {"PUaSelect",
       {"ok", "selectSelected", "left", "selectAvailable", "cancel", "removeAll", "right",
        "addAll"}},
      {"PUaSetting", {"cancel", "ok", "cheby", "kolmog"}},
      {"PForecast", {"ok"}},
      {"PGraphics",
       {"outline", "frequency", "saveImg", "choose", "area", "histogram", "invCumulative",
        "dismiss", "visualize", "cumulative"}},
      {"PSaFast", {"saveTable", "saveImg", "visualize", "changePie", "dismiss", "doppioClick"}},
      {"PSaFastTO", {"saveTable", "saveImg", "visualize", "changePie", "dismiss", "switchNorm"}},
      {"PSaImpMeasures", {"saveTable", "saveImg", "visualize", "dismiss", "doppioClick"}},
  };
  return table;
}

// The row of a generated class; null when the class is not one of the fifteen.
inline const GeneratedPanelClass* generatedSpopPanel(std::string_view name) {
  for (const GeneratedPanelClass& row : generatedSpopPanels())
    if (name == row.name) return &row;
  return nullptr;
}

// The panel's class is one of the fifteen and registered exactly the callbacks of its row, in that
// order, each once.
inline void expectGeneratedCallbacks(const Panel& panel) {
  const GeneratedPanelClass* row = generatedSpopPanel(panel.panelClass());
  ASSERT_NE(row, nullptr) << panel.panelClass() << " is not a generated post-processor class";
  EXPECT_EQ(panel.callbackNames(), row->callbacks) << panel.panelClass();
  const std::set<std::string> distinct(panel.callbackNames().begin(), panel.callbackNames().end());
  EXPECT_EQ(distinct.size(), panel.callbackNames().size()) << panel.panelClass();
}

}  // namespace pyxtar::testing
