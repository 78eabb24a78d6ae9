/*
 * Declares one Panel subclass per factor form through a single macro. Each class passes its own
 * name to Panel as a string and builds its generated Ui form into the protected ui member. It
 * hands its callback names to PYXTAR_CALLBACKS in the order listed.
 */
#pragma once
// The generated panel classes of the factor editors: each builds its form and registers its
// callbacks in slot order.
#include "gui/framework/panel.h"
#include "ui_PConstant.h"
#include "ui_PDistBeta.h"
#include "ui_PDistDisc.h"
#include "ui_PDistExp.h"
#include "ui_PDistGamma.h"
#include "ui_PDistNorm.h"
#include "ui_PDistTriang.h"
#include "ui_PDistUnif.h"
#include "ui_PDistWeib.h"
#include "ui_PRelation.h"

namespace pyxtar {

#define PYXTAR_GENERATED_PANEL(Name, ...)                                       \
  class Name : public Panel {                                                   \
   public:                                                                      \
    explicit Name(const PanelArgs& args) : Panel(args, #Name) { buildForm(ui); } \
    PYXTAR_CALLBACKS(__VA_ARGS__)                                               \
   protected:                                                                   \
    Ui::Name ui;                                                                \
  }

PYXTAR_GENERATED_PANEL(PConstant, cancel, distType, ok, reset);
PYXTAR_GENERATED_PANEL(PDistNorm, cancel, apply, distType, ok, formula, reset);
PYXTAR_GENERATED_PANEL(PDistBeta, cancel, apply, distType, ok, formula, reset);
PYXTAR_GENERATED_PANEL(PDistTriang, cancel, apply, distType, ok, formula, reset);
PYXTAR_GENERATED_PANEL(PDistExp, cancel, apply, distType, ok, formula, reset);
PYXTAR_GENERATED_PANEL(PDistGamma, cancel, apply, distType, ok, formula, reset);
PYXTAR_GENERATED_PANEL(PDistWeib, cancel, apply, distType, ok, formula, reset);
// PDistUnif and PDistDisc name the same ten callbacks in different orders; each list keeps its own
// order.
PYXTAR_GENERATED_PANEL(PDistUnif, del, ok, reset, cancel, apply, distType, add, save, load, formula);
PYXTAR_GENERATED_PANEL(PDistDisc, add, formula, load, ok, cancel, apply, save, reset, del, distType);
// The Relation form adds the calculator callbacks that RelationPanel overrides.
PYXTAR_GENERATED_PANEL(PRelation, operation, cancel, selFunction, apply, power, moved, closePar, openPar, number,
                       distType, ok, dot, addFactor, reset);

}  // namespace pyxtar
