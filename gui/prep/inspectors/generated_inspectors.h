/*
 * Declares ten generated inspector classes from one macro, and one template that supplies their
 * dismiss handling. Each generated class is a Panel that builds its Ui form and registers a
 * "dismiss" callback. The template overrides dismiss to hide the window. Twelve concrete panels
 * derive from the template: the log-normal and log-uniform panels reuse the normal and uniform
 * forms.
 */
#pragma once
// The generated classes of the inspector windows: each builds its form and registers "dismiss".
#include "gui/framework/panel.h"
#include "ui_InspectorBeta.h"
#include "ui_InspectorConst.h"
#include "ui_InspectorDisc.h"
#include "ui_InspectorExp.h"
#include "ui_InspectorGamma.h"
#include "ui_InspectorNorm.h"
#include "ui_InspectorRelat.h"
#include "ui_InspectorTriang.h"
#include "ui_InspectorUnif.h"
#include "ui_InspectorWeib.h"

namespace pyxtar {

// The stringised class name is the panel name given to Panel, and the same token names the Ui form
// type, so each use needs a matching Ui::Name from the included ui_ headers.
#define PYXTAR_GENERATED_INSPECTOR(Name)                                        \
  class Name : public Panel {                                                   \
   public:                                                                      \
    explicit Name(const PanelArgs& args) : Panel(args, #Name) { buildForm(ui); } \
    PYXTAR_CALLBACKS(dismiss)                                                   \
   protected:                                                                   \
    Ui::Name ui;                                                                \
  }

PYXTAR_GENERATED_INSPECTOR(InspectorConst);
PYXTAR_GENERATED_INSPECTOR(InspectorNorm);
PYXTAR_GENERATED_INSPECTOR(InspectorBeta);
PYXTAR_GENERATED_INSPECTOR(InspectorTriang);
PYXTAR_GENERATED_INSPECTOR(InspectorExp);
PYXTAR_GENERATED_INSPECTOR(InspectorGamma);
PYXTAR_GENERATED_INSPECTOR(InspectorWeib);
PYXTAR_GENERATED_INSPECTOR(InspectorRelat);
PYXTAR_GENERATED_INSPECTOR(InspectorUnif);
PYXTAR_GENERATED_INSPECTOR(InspectorDisc);

// The hand-written inspector: "dismiss" hides the window, which ends its modal show.
template <class Generated>
class InspectorPanel : public Generated {
 public:
  using Generated::Generated;
  // this-> is needed because hide() belongs to a dependent base of the template.
  void dismiss(QObject*) override { this->hide(); }
};

// Each using-declaration inherits the PanelArgs constructor, so every concrete panel is built the
// same way as its generated form.
class InspectorConstPanel : public InspectorPanel<InspectorConst> { using InspectorPanel::InspectorPanel; };
class InspectorNormPanel : public InspectorPanel<InspectorNorm> { using InspectorPanel::InspectorPanel; };
// Log-normal has no form of its own: it shows the normal inspector's form.
class InspectorLogNormPanel : public InspectorPanel<InspectorNorm> { using InspectorPanel::InspectorPanel; };
class InspectorBetaPanel : public InspectorPanel<InspectorBeta> { using InspectorPanel::InspectorPanel; };
class InspectorTriangPanel : public InspectorPanel<InspectorTriang> { using InspectorPanel::InspectorPanel; };
class InspectorExpPanel : public InspectorPanel<InspectorExp> { using InspectorPanel::InspectorPanel; };
class InspectorGammaPanel : public InspectorPanel<InspectorGamma> { using InspectorPanel::InspectorPanel; };
class InspectorWeibPanel : public InspectorPanel<InspectorWeib> { using InspectorPanel::InspectorPanel; };
class InspectorRelatPanel : public InspectorPanel<InspectorRelat> { using InspectorPanel::InspectorPanel; };
class InspectorUnifPanel : public InspectorPanel<InspectorUnif> { using InspectorPanel::InspectorPanel; };
// Log-uniform likewise shows the uniform inspector's form.
class InspectorLogUnifPanel : public InspectorPanel<InspectorUnif> { using InspectorPanel::InspectorPanel; };
class InspectorDiscPanel : public InspectorPanel<InspectorDisc> { using InspectorPanel::InspectorPanel; };

}  // namespace pyxtar
