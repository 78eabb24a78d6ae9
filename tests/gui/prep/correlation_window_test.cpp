// The correlation window and its controller: the copied forest and matrix, tree editing by drag
// and drop (driven through the callbacks with a scripted pointer), the matrix page, the Stein
// page, the previews, apply and cancel, and the value dialog.

#include "gui/framework/export.h"
#include "gui/prep/correlation/correlation_controller.h"
#include "gui/prep/correlation/correlation_panel.h"
#include "gui/prep/factors/factor_editing.h"
#include "numerics/random.h"
#include "prep/factor_uniform.h"
#include "tests/gui/prep/prep_test_support.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace pyxtar {
namespace {

using testing::addConstant;
using testing::addNormal;
using testing::addRelation;
using testing::DialogDriver;
using testing::typeInto;

std::vector<std::string> listTexts(QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// "label" lines of the tree, children indented by two blanks per level.
void collect(QTreeWidgetItem* item, int depth, std::vector<std::string>& out) {
  // Pre-order walk: each item is pushed before its children, so a parent always precedes its
  // subtree, and roots at depth 0 carry no indent.
  out.push_back(std::string(2 * depth, ' ') + item->text(0).toStdString());
  for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), depth + 1, out);
}
// Flattens the whole forest through collect, so one vector equality checks the order, the nesting
// and the shown values of every item at once.
std::vector<std::string> treeTexts(QTreeWidget* tree) {
  std::vector<std::string> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) collect(tree->topLevelItem(i), 0, out);
  return out;
}

// A child's text puts its value before its name with three blanks between them, as in "0.50   b",
// while a root shows only its name. MatchEndsWith gathers candidates, and the exact or "   name"
// test then rejects items whose names merely end with the same letters. Returns null when no item
// matches.
QTreeWidgetItem* findItem(QTreeWidget* tree, const std::string& name) {
  for (QTreeWidgetItem* item : tree->findItems(QString::fromStdString(name),
                                               Qt::MatchEndsWith | Qt::MatchRecursive)) {
    const std::string text = item->text(0).toStdString();
    if (text == name || text.ends_with("   " + name)) return item;
  }
  return nullptr;
}

// Each test gets a fresh FactorList. pointer is the global position the panel reads in place of
// the real cursor, and boxes records message boxes, file browser requests and help calls, and also
// supplies scripted answers to them.
class CorrelationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application must exist before any factor or widget is built.
    testing::testApplication();
    // a, b, c, d Normal; k Constant; r Relation. Tree: a -> b (0.5) -> c (-0.3).
    addNormal(list, "a");
    addNormal(list, "b", 10.0, 2.0);
    addConstant(list, "k", 1.0);
    addNormal(list, "c");
    addRelation(list, "r", "a + k");
    addNormal(list, "d");
    // Indices follow insertion order: a=0, b=1, k=2, c=3, r=4, d=5. These two links make b a child
    // of a and c a child of b, which leaves d as the only factor in the panel's list.
    link(1, 0, 0.5);
    link(3, 1, -0.3);
    // The dependence tree method makes the tree page the one the window opens on.
    list.setCorrelationMethod(kDependenceTree);
  }
  // Both sides of the relation are written: the child's parent and value, and the parent's
  // children vector. The copy check compares the children vector, so setting only the parent would
  // break it.
  void link(int child, int parent, double value) {
    CorrelationNode* node = list.getNode(child);
    node->parent = list.getNode(parent);
    node->value = value;
    list.getNode(parent)->children.push_back(node);
  }
  // The controller with its window shown (not modal), filled as run() fills it.
  std::unique_ptr<CorrelationController> open() {
    // fillPanel has to run before show so that the tree and the list are filled. processEvents
    // lets the layout settle, so that visualItemRect returns real geometry for pointAt.
    auto controller = std::make_unique<CorrelationController>(&list, nullptr);
    controller->fillPanel();
    controller->panel()->resize(575, 550);
    controller->panel()->show();
    QApplication::processEvents();
    return controller;
  }
  // Scripted pointer positions.
  void pointAt(CorrelationPanel& panel, QTreeWidgetItem* item) {
    QTreeWidget* tree = panel.tree();
    // The panel's pointer source works in global coordinates, so the centre of the item's
    // rectangle is mapped out of the viewport.
    pointer = tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
  }
  void pointAtEmptyTree(CorrelationPanel& panel) {
    QWidget* viewport = panel.tree()->viewport();
    // Four pixels inside the bottom-right corner of the viewport, below the rows of these small
    // forests, where no item lies.
    pointer = viewport->mapToGlobal(QPoint(viewport->width() - 4, viewport->height() - 4));
  }
  void pointAtList(CorrelationPanel& panel) {
    QWidget* viewport = panel.factorList()->viewport();
    pointer = viewport->mapToGlobal(viewport->rect().center());
  }
  void usePointer(CorrelationPanel& panel) {
    // The lambda captures this, so every later change to pointer is seen by the drag callbacks
    // without installing the source again.
    panel.setPointerSource([this] { return pointer; });
  }
  // Drags the factor from the list and drops it where the pointer is.
  void dropFactor(CorrelationPanel& panel, const std::string& name) {
    // The named item is selected before the drag starts, as the mouse test also does before
    // pressing. Then the three list callbacks run in the order a real drag fires them.
    auto* factorList = panel.factorList();
    for (int i = 0; i < factorList->count(); ++i) {
      if (factorList->item(i)->text().toStdString() == name) factorList->item(i)->setSelected(true);
    }
    panel.runCallback("startDragFacList");
    panel.runCallback("duringDragFacList");
    panel.runCallback("endDragFacList");
  }
  void dragItem(CorrelationPanel& panel, QTreeWidgetItem* item,
                const std::function<void()>& moveTo) {
    // The pointer has to be on the item when the start callback runs. moveTo then sets the drop
    // position that the during and end callbacks see.
    pointAt(panel, item);
    panel.runCallback("startDragFacTree");
    moveTo();
    panel.runCallback("duringDragFacTree");
    panel.runCallback("endDragFacTree");
  }

  // a, b and c fully correlated in pairs with signs that no matrix can have together.
  static void makeIndefinite(CorrelationController& controller) {
    // a~b = 1 and a~c = 1 force b and c to be equal, yet b~c = -1. The matrix
    // [[1,1,1],[1,1,-1],[1,-1,1]] has determinant 0 - 2 - 2 = -4, so it cannot be positive
    // definite. Each pair is set in both cells.
    for (auto [i, j, v] : {std::tuple{0, 1, 1.0f}, std::tuple{0, 2, 1.0f}, std::tuple{1, 2, -1.0f}}) {
      controller.setValue(i, j, v);
      controller.setValue(j, i, v);
    }
  }

  // The list the controller copies. The tests check it to see what the window left untouched or
  // put back.
  FactorList list;
  QPoint pointer;
  ScriptedDialogs boxes;
};

TEST_F(CorrelationWindow, CopiesTheForestAndFillsTreeAndList) {
  auto controller = open();
  // Six nodes: the four Normals plus the Constant and the Relation.
  ASSERT_EQ(controller->nodeCount(), 6);
  for (int k = 0; k < 6; ++k) {
    // Every node is a distinct object with the same name and position, so the controller holds a
    // deep copy.
    EXPECT_NE(controller->getNode(k), list.getNode(k));
    EXPECT_EQ(controller->getNode(k)->name, list.getNode(k)->name);
    EXPECT_EQ(controller->nodePosition(controller->getNode(k)), k);
  }
  // Links in the copy point to copied nodes, not back into the list.
  EXPECT_EQ(controller->getNode(1)->parent, controller->getNode(0));
  EXPECT_EQ(controller->getNode(0)->children, std::vector<CorrelationNode*>{controller->getNode(1)});
  // A node of the original list is not found in the copy. An index past the end yields null.
  EXPECT_EQ(controller->nodePosition(list.getNode(0)), -1);
  EXPECT_EQ(controller->getNode(6), nullptr);
  // A write to the copy leaves the list's node at 0.5.
  controller->getNode(1)->value = 0.9;
  EXPECT_EQ(list.getNode(1)->value, 0.5);

  CorrelationPanel& panel = *controller->panel();
  // Children show their value with two decimals before the name and are indented by nesting depth.
  EXPECT_EQ(treeTexts(panel.tree()), (std::vector<std::string>{"a", "  0.50   b", "    -0.30   c"}));
  // a, b and c sit in the tree, and k and r are absent from the list, so only d is offered.
  EXPECT_EQ(listTexts(panel.factorList()), std::vector<std::string>{"d"});
  EXPECT_EQ(CorrelationController::itemNode(findItem(panel.tree(), "c")), 3);
  EXPECT_EQ(panel.windowTitle().toStdString(), "Correlate factors");
  // Compared as an exact sequence, so both the set of callbacks and the order callbackNames
  // reports them in are fixed here.
  EXPECT_EQ(panel.callbackNames(),
            (std::vector<std::string>{"endDragFacTree", "steinCorr", "endDragFacList",
                                      "changeCorrType", "duringDragFacList", "startDragFacList",
                                      "next", "duringDragFacTree", "startDragFacTree", "cancel",
                                      "checkValue", "plot", "apply", "saveCorrTable", "previous",
                                      "doubleClick"}));
  // An unknown gadget name yields null.
  EXPECT_EQ(panel.gadget<QPushButton>("BSave"), nullptr);
  EXPECT_EQ(panel.minimumSize(), QSize(463, 468));
}

TEST_F(CorrelationWindow, FactorsDroppedOnTheTree) {
  addNormal(list, "e");
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  usePointer(panel);
  // Onto the empty part of the tree: a new root, value 0, no question.
  controller->getNode(6)->value = 0.7;
  // A driver with an empty handler only counts the dialogs shown. A count of zero proves that no
  // value was asked for.
  DialogDriver none([](Panel&) {});
  pointAtEmptyTree(panel);
  dropFactor(panel, "e");
  EXPECT_EQ(none.shown, 0);
  EXPECT_EQ(controller->getNode(6)->value, 0.0);
  EXPECT_EQ(treeTexts(panel.tree()).back(), "e");
  EXPECT_EQ(listTexts(panel.factorList()), std::vector<std::string>{"d"});

  // Onto an item: the value is asked; cancel keeps the factor in the list.
  pointAt(panel, findItem(panel.tree(), "c"));
  {
    // Closing the dialog is the cancel path. The field opens at 1.0.
    DialogDriver cancel([](Panel& dialog) {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert value");
      EXPECT_EQ(dialog.gadget<NumberField>("NValue")->number(), 1.0);
      dialog.close();
    });
    dropFactor(panel, "d");
    EXPECT_EQ(cancel.shown, 1);
  }
  EXPECT_EQ(listTexts(panel.factorList()), std::vector<std::string>{"d"});
  EXPECT_EQ(controller->getNode(5)->parent, nullptr);
  // The cancelled drop also clears the selection, so the next dropFactor has to select d again.
  EXPECT_TRUE(panel.factorList()->selectedItems().isEmpty());
  {
    DialogDriver accept([](Panel& dialog) {
      typeInto(dialog, "NValue", "0.5");
      dialog.runCallback("apply");
    });
    dropFactor(panel, "d");
  }
  EXPECT_TRUE(listTexts(panel.factorList()).empty());
  // d goes under c with the typed 0.5, and e stays the last root.
  EXPECT_EQ(treeTexts(panel.tree()),
            (std::vector<std::string>{"a", "  0.50   b", "    -0.30   c", "      0.50   d", "e"}));
  EXPECT_EQ(controller->getNode(5)->parent, controller->getNode(3));
  EXPECT_EQ(controller->getNode(5)->value, 0.5);
  // The list is untouched until the caller installs the result.
  EXPECT_EQ(list.getNode(5)->parent, nullptr);
}

// The mouse itself: press on a factor, move past the drag distance, release over the tree.
TEST_F(CorrelationWindow, MouseDragFromTheListReachesTheTree) {
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  usePointer(panel);
  QListWidget* factorList = panel.factorList();
  QWidget* source = factorList->viewport();
  // The press point is the centre of d's row, in list viewport coordinates.
  const QPoint start = factorList->visualItemRect(factorList->item(0)).center();
  factorList->item(0)->setSelected(true);
  // Events go to the list viewport in its local coordinates. The pointer is set to the same global
  // point, so the panel's own pointer lookups agree with the event.
  auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint global = source->mapToGlobal(local);
    pointer = global;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(source, &event);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // A 30 pixel move passes the drag distance and starts the drag, which shows the cross cursor.
  send(QEvent::MouseMove, start + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(panel.cursor().shape(), Qt::CrossCursor);
  QWidget* viewport = panel.tree()->viewport();
  // The release point lies over the tree's empty corner but is expressed in list viewport
  // coordinates, because the list keeps receiving the events during the drag.
  const QPoint overTree =
      source->mapFromGlobal(viewport->mapToGlobal(QPoint(viewport->width() - 4, viewport->height() - 4)));
  send(QEvent::MouseMove, overTree, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, overTree, Qt::LeftButton, Qt::NoButton);
  // Releasing restores the arrow cursor and adds d as a new root.
  EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(listTexts(factorList).empty());
  EXPECT_EQ(treeTexts(panel.tree()).back(), "d");
}

TEST_F(CorrelationWindow, ItemsMovedWithinTheTree) {
  addNormal(list, "e");
  // e is node 6, a second child of a with value 0.8.
  link(6, 0, 0.8);  // a -> e
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  usePointer(panel);
  QTreeWidget* tree = panel.tree();
  // A child moved under another item keeps its value, without a question.
  {
    DialogDriver none([](Panel&) {});
    // c is dragged from under b onto e. It was already a child, so it moves with its -0.30 and no
    // dialog.
    dragItem(panel, findItem(tree, "c"), [&] { pointAt(panel, findItem(tree, "e")); });
    EXPECT_EQ(none.shown, 0);
  }
  EXPECT_EQ(treeTexts(tree),
            (std::vector<std::string>{"a", "  0.50   b", "  0.80   e", "    -0.30   c"}));
  EXPECT_EQ(controller->getNode(3)->parent, controller->getNode(6));
  EXPECT_TRUE(controller->getNode(1)->children.empty());
  // Onto the empty tree: a root showing its bare name, its value kept.
  dragItem(panel, findItem(tree, "e"), [&] { pointAtEmptyTree(panel); });
  EXPECT_EQ(treeTexts(tree), (std::vector<std::string>{"a", "  0.50   b", "e", "  -0.30   c"}));
  EXPECT_EQ(controller->getNode(6)->value, 0.8);
  EXPECT_EQ(controller->getNode(6)->parent, nullptr);
  // A root moved under an item is asked for its value.
  {
    DialogDriver accept([](Panel& dialog) {
      typeInto(dialog, "NValue", "-0.25");
      dialog.runCallback("apply");
    });
    // e was a root, so hanging it under b opens the value dialog. c follows one level deeper.
    dragItem(panel, findItem(tree, "e"), [&] { pointAt(panel, findItem(tree, "b")); });
    EXPECT_EQ(accept.shown, 1);
  }
  EXPECT_EQ(treeTexts(tree),
            (std::vector<std::string>{"a", "  0.50   b", "    -0.25   e", "      -0.30   c"}));
  // Into its own subtree: refused; onto itself: nothing.
  boxes.boxes.clear();
  // c lies in a's subtree, so the move would create a cycle: one error box, and the tree is
  // unchanged.
  dragItem(panel, findItem(tree, "a"), [&] { pointAt(panel, findItem(tree, "c")); });
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, "   Cyclic correlation not allowed");
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  // Dropping b onto itself adds no box and changes nothing.
  dragItem(panel, findItem(tree, "b"), [&] { pointAt(panel, findItem(tree, "b")); });
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(treeTexts(tree),
            (std::vector<std::string>{"a", "  0.50   b", "    -0.25   e", "      -0.30   c"}));
  // Back onto the list: the whole branch is released, sorted, values 0, links cleared.
  dragItem(panel, findItem(tree, "b"), [&] { pointAtList(panel); });
  EXPECT_EQ(treeTexts(tree), std::vector<std::string>{"a"});
  EXPECT_EQ(listTexts(panel.factorList()), (std::vector<std::string>{"b", "c", "d", "e"}));
  // b, c and e by index.
  for (int k : {1, 3, 6}) {
    EXPECT_EQ(controller->getNode(k)->value, 0.0);
    EXPECT_EQ(controller->getNode(k)->parent, nullptr);
    EXPECT_TRUE(controller->getNode(k)->children.empty());
  }
  EXPECT_TRUE(controller->getNode(0)->children.empty());
}

// A drag that ended without a move (onto itself, or refused into its own subtree) leaves no item
// behind: a later drag started where there is no item moves nothing.
TEST_F(CorrelationWindow, ARefusedDragIsNotTakenUpByTheNextOne) {
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  usePointer(panel);
  QTreeWidget* tree = panel.tree();
  const std::vector<std::string> forest{"a", "  0.50   b", "    -0.30   c"};
  const std::vector<std::string> free{"d"};
  // The two ways a tree drag ends without moving anything.
  const std::vector<std::function<void()>> endedWithoutMove = {
      [&] { pointAt(panel, findItem(tree, "c")); },  // into its own subtree: refused
      [&] { pointAt(panel, findItem(tree, "a")); },  // onto itself
  };
  for (const auto& drop : endedWithoutMove) {
    // If the previous drag still held a, this drop over the list would release a and its branch.
    // The checks show that the forest stays as it was.
    dragItem(panel, findItem(tree, "a"), drop);
    // Pressed on the empty part of the tree, released over the list.
    pointAtEmptyTree(panel);
    panel.runCallback("startDragFacTree");
    pointAtList(panel);
    panel.runCallback("duringDragFacTree");
    panel.runCallback("endDragFacTree");
    EXPECT_EQ(treeTexts(tree), forest);
    EXPECT_EQ(listTexts(panel.factorList()), free);
    EXPECT_EQ(controller->getNode(1)->parent, controller->getNode(0));
  }
}

TEST_F(CorrelationWindow, DoubleClickChangesAChildsValue) {
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  usePointer(panel);
  QTreeWidget* tree = panel.tree();
  {
    DialogDriver none([](Panel&) {});
    // a is a root and has no value to change, so no dialog opens.
    pointAt(panel, findItem(tree, "a"));
    panel.runCallback("doubleClick");
    EXPECT_EQ(none.shown, 0);
  }
  std::string heading;
  double shown = 0;
  DialogDriver change([&](Panel& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Change value");
    heading = dialog.label("FTitle");
    // The field's value as the dialog opened, before the typing.
    shown = *dialog.gadget<NumberField>("NValue")->number();
    typeInto(dialog, "NValue", "-0.875");
    dialog.runCallback("apply");
  });
  pointAt(panel, findItem(tree, "c"));
  panel.runCallback("doubleClick");
  EXPECT_EQ(heading, "&Change correlation value");
  EXPECT_EQ(shown, -0.3);
  EXPECT_EQ(controller->getNode(3)->value, -0.875);
  // The label rounds to two decimals, while the node keeps -0.875.
  EXPECT_EQ(findItem(tree, "c")->text(0).toStdString(), "-0.88   c");
}

// The value dialog opens with every digit of the value: confirmed unchanged, the value stays.
TEST_F(CorrelationWindow, AValueConfirmedUnchangedStaysAsItWas) {
  // More digits than the tree label's two decimals show.
  list.getNode(3)->value = 0.1234567;
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  usePointer(panel);
  QTreeWidget* tree = panel.tree();
  std::string shown;
  DialogDriver change([&](Panel& dialog) {
    shown = dialog.gadget<NumberField>("NValue")->text().toStdString();
    QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
  });
  QTreeWidgetItem* item = findItem(tree, "c");
  ASSERT_NE(item, nullptr);
  pointAt(panel, item);
  // The double click on the item, as the tree reports it.
  emit tree->itemDoubleClicked(item, 0);
  EXPECT_EQ(change.shown, 1);
  // The field shows every digit, so confirming untouched writes back the exact value.
  EXPECT_EQ(shown, "0.1234567");
  EXPECT_EQ(controller->getNode(3)->value, 0.1234567);
}

TEST_F(CorrelationWindow, ValueDialogAcceptsNonZeroValuesWithinOne) {
  testing::testApplication();
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {{"1", true},     {"-1", true},   {"0.25", true}, {"1.0001", false},
               {"-1.5", false}, {"0", false},   {"abc", false}};
  for (const auto& c : cases) {
    // A new dialog for each case, so an earlier refusal or value cannot carry over.
    CorrelationValuePanel dialog(PanelArgs{"CorrVal", "Insert value", std::nullopt, nullptr});
    EXPECT_EQ(dialog.size(), QSize(243, 137));
    EXPECT_EQ(*dialog.gadget<NumberField>("NValue")->number(), 1.0);
    typeInto(dialog, "NValue", c.text);
    boxes.boxes.clear();
    dialog.show();
    dialog.runCallback("apply");
    // Accepting closes the dialog. A refusal keeps it open with a box.
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(dialog.result(), 1);
      EXPECT_EQ(dialog.getValue(), std::stod(c.text));
    } else {
      // After a refusal, getValue reports -2.0.
      EXPECT_EQ(dialog.getValue(), -2.0) << c.text;
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].title, "Wrong value");
      EXPECT_EQ(boxes.boxes[0].message,
                "  Correlation values must fall between -1\n  and 1 and can't be equal to 0");
    }
  }
}

TEST_F(CorrelationWindow, TreePreviewDrawsOneHundredPointsOfTheEdge) {
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  // A top-level item, the Stein page or no selection draw nothing.
  panel.tree()->clearSelection();
  findItem(panel.tree(), "a")->setSelected(true);
  panel.runCallback("plot");
  EXPECT_FALSE(panel.chart()->isVisible());
  EXPECT_TRUE(panel.scatter()->data.empty());

  // Reseeding makes the drawn sample repeatable, which the end of this test relies on.
  resetQuickRandomForTesting();
  panel.tree()->clearSelection();
  findItem(panel.tree(), "b")->setSelected(true);
  panel.runCallback("plot");
  EXPECT_TRUE(panel.chart()->isVisible());
  // The parent goes on the x axis and the child on the y axis.
  EXPECT_EQ(panel.label("MlX"), "a");
  EXPECT_EQ(panel.label("MlY"), "b");
  const std::vector<QPointF>& points = panel.scatter()->data;
  ASSERT_EQ(points.size(), 100u);
  // Extremes and sums over the 100 points, used for the scale and mean checks.
  double xMin = 1e308, xMax = -1e308, yMin = 1e308, yMax = -1e308, sx = 0, sy = 0;
  for (const QPointF& p : points) {
    xMin = std::min(xMin, p.x());
    xMax = std::max(xMax, p.x());
    yMin = std::min(yMin, p.y());
    yMax = std::max(yMax, p.y());
    sx += p.x();
    sy += p.y();
  }
  // The axis ranges equal the data extremes exactly, with no margin added.
  EXPECT_EQ(panel.xScale()->minimum, xMin);
  EXPECT_EQ(panel.xScale()->maximum, xMax);
  EXPECT_EQ(panel.yScale()->minimum, yMin);
  EXPECT_EQ(panel.yScale()->maximum, yMax);
  EXPECT_EQ(panel.xScale()->format, "%.2f");
  EXPECT_EQ(panel.xScale()->steps, 5);
  // b is Normal(10, 2): the y values lie around 10.
  EXPECT_NEAR(sy / 100, 10.0, 1.0);
  // a is added with the default Normal arguments, and its sample mean is expected within 0.5 of 0.
  EXPECT_NEAR(sx / 100, 0.0, 0.5);
  // The extreme points map onto the corners of the plot area, every point inside ScPoints.
  const QRectF area = panel.plotArea();
  const ValueMapping& mapping = panel.scatter()->mapping;
  // The pixel y axis runs downward, so the minimum maps to the bottom and the maximum to the top
  // of the plot area.
  EXPECT_NEAR(mapping.toPixel(xMin, yMin).x(), area.left(), 1e-6);
  EXPECT_NEAR(mapping.toPixel(xMin, yMin).y(), area.bottom(), 1e-6);
  EXPECT_NEAR(mapping.toPixel(xMax, yMax).x(), area.right(), 1e-6);
  EXPECT_NEAR(mapping.toPixel(xMax, yMax).y(), area.top(), 1e-6);
  for (const QPointF& p : {points[0], points[50], points[99]}) {
    EXPECT_TRUE(QRectF(panel.chart()->rect()).contains(mapping.toPixel(p.x(), p.y())));
  }
  // Drawn again from the same start: the same points.
  const std::vector<QPointF> first = points;
  resetQuickRandomForTesting();
  panel.runCallback("plot");
  EXPECT_EQ(panel.scatter()->data, first);
}

TEST_F(CorrelationWindow, MatrixPreviewAndItsFailures) {
  list.setCorrelationMethod(kImanConover);
  // Both symmetric cells are set.
  list.setCorrelation(0, 1, 0.8);
  list.setCorrelation(1, 0, 0.8);
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  auto* table = panel.gadget<Matrix>("MaCorrelations");
  // Tab 1 is the Iman Conover page, chosen from the list's method.
  EXPECT_EQ(panel.gadget<QTabWidget>("NoCorrelation")->currentIndex(), 1);
  // Row 0 and column 0 hold titles, so cell (row 1, column 2) is the pair a, b.
  table->setCurrentCell(1, 2);  // row a, column b
  resetQuickRandomForTesting();
  panel.runCallback("plot");
  // The column factor goes on the x axis and the row factor on the y axis.
  EXPECT_EQ(panel.label("MlX"), "b");
  EXPECT_EQ(panel.label("MlY"), "a");
  const std::vector<QPointF>& points = panel.scatter()->data;
  // The matrix preview draws 250 points, against 100 for the tree edge.
  ASSERT_EQ(points.size(), 250u);
  // The pair carries the strong positive rank correlation of the matrix.
  double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (const QPointF& p : points) {
    sx += p.x();
    sy += p.y();
    sxy += p.x() * p.y();
    sxx += p.x() * p.x();
    syy += p.y() * p.y();
  }
  const double n = 250;
  // Pearson r from the sums: (Σxy − ΣxΣy/n) / sqrt((Σx² − (Σx)²/n)(Σy² − (Σy)²/n)). The 0.6 bound
  // leaves room below the requested 0.8.
  const double r = (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
  EXPECT_GT(r, 0.6);

  // Not positive definite: the box, nothing drawn.
  makeIndefinite(*controller);
  boxes.boxes.clear();
  // Returns 0, shows one box and draws nothing.
  EXPECT_EQ(controller->plotMatrixPair(0, 1, "a", "b"), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message,
            "The Iman Conover Matrix is not positive definited.\nCorrelation's values cannot be "
            "calculated.");
  EXPECT_EQ(boxes.boxes[0].title, "Error");
  EXPECT_EQ(controller->isMatrixValid(), 0);
}

TEST_F(CorrelationWindow, APreviewFactorWithoutTableIsReported) {
  // A distribution whose cumulative table cannot be built.
  struct Untabulated : NormalFactor {
    // Reporting failure to build the table makes the inverse cumulative unavailable for u.
    int buildCumulativeTable() override { return 0; }
  };
  auto broken = std::make_unique<Untabulated>();
  broken->setName("u");
  list.addFactor(std::move(broken));
  // u is node 6, a child of a, so selecting it previews the a–u edge.
  link(6, 0, 0.4);
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  findItem(panel.tree(), "u")->setSelected(true);
  panel.runCallback("plot");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, "I cannot calculate the inverse cumulative of the first factor");
  // The box replaces the drawing, and no points are produced.
  EXPECT_TRUE(panel.scatter()->data.empty());
}

TEST_F(CorrelationWindow, MethodPagesAndHelp) {
  const struct {
    int method;
    int item;
    int help;  // -1: none
  } cases[] = {{kDependenceTree, 0, 2}, {kImanConover, 1, 3}, {kSteinSample, 2, -1},
               {kNoCorrelation, 3, -1}};
  for (const auto& c : cases) {
    list.setCorrelationMethod(c.method);
    auto controller = open();
    CorrelationPanel& panel = *controller->panel();
    auto* notebook = panel.gadget<QTabWidget>("NoCorrelation");
    EXPECT_EQ(panel.gadget<Selector>("SeCorrType")->whichSelected(), c.item);
    EXPECT_EQ(notebook->currentIndex(), c.item);
    // Only the page of the current method is enabled.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(notebook->isTabEnabled(i), i == c.item);
    boxes.helpCalls.clear();
    panel.help();
    if (c.help < 0) {
      EXPECT_TRUE(boxes.helpCalls.empty());
    } else {
      ASSERT_EQ(boxes.helpCalls.size(), 1u);
      EXPECT_EQ(boxes.helpCalls[0].context, c.help);
    }
    if (c.method == kSteinSample) {
      // The Stein page has no preview.
      panel.runCallback("plot");
      EXPECT_FALSE(panel.chart()->isVisible());
    }
  }
  // Switching pages keeps the tree; the method follows the selector.
  list.setCorrelationMethod(kDependenceTree);
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  auto* selector = panel.gadget<Selector>("SeCorrType");
  selector->setSelected(1);
  panel.runCallback("changeCorrType");
  EXPECT_EQ(controller->getMethod(), kImanConover);
  selector->setSelected(2);
  panel.runCallback("changeCorrType");
  EXPECT_EQ(controller->getMethod(), kSteinSample);
  selector->setSelected(0);
  panel.runCallback("changeCorrType");
  EXPECT_EQ(controller->getMethod(), kDependenceTree);
  EXPECT_EQ(treeTexts(panel.tree()), (std::vector<std::string>{"a", "  0.50   b", "    -0.30   c"}));
}

TEST_F(CorrelationWindow, MatrixCellsAreCheckedAndMirrored) {
  list.setCorrelationMethod(kImanConover);
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  auto* table = panel.gadget<Matrix>("MaCorrelations");
  // Four stochastic factors plus the title column. The Constant and the Relation get no row or
  // column.
  ASSERT_EQ(table->columns(), 5);  // a, b, c, d and the titles
  // cellText takes (column, row), while the table's item takes (row, column).
  EXPECT_EQ(table->cellText(3, 0), "c");
  EXPECT_EQ(table->cellText(0, 4), "d");
  EXPECT_EQ(table->cellText(2, 2), "1");
  // The diagonal is fixed at 1 and cannot be edited.
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(table->item(i, i)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(table->item(1, 2)->flags() & Qt::ItemIsEditable);

  // Editing one cell mirrors both the shown text and the controller's value into the opposite
  // cell.
  table->item(1, 2)->setText("0.3");  // column 2 (b), row 1 (a)
  EXPECT_EQ(table->cellText(1, 2), "0.3");
  // getValue uses 0-based matrix indices, one less than the cell indices.
  EXPECT_FLOAT_EQ(controller->getValue(1, 0), 0.3f);
  EXPECT_FLOAT_EQ(controller->getValue(0, 1), 0.3f);
  EXPECT_TRUE(boxes.boxes.empty());
  // Row c, column d. Zero is accepted here, unlike in the value dialog.
  table->item(3, 4)->setText("0");
  EXPECT_EQ(controller->getValue(3, 2), 0.0f);
  for (const char* refused : {"1.5", "abc", "-1.01"}) {
    boxes.boxes.clear();
    // A refused text shows one box and restores the previous 0.3 in the cell, and the controller
    // keeps 0.3.
    table->item(1, 2)->setText(refused);
    ASSERT_EQ(boxes.boxes.size(), 1u) << refused;
    EXPECT_EQ(boxes.boxes[0].message, "Invalid correlation value");
    EXPECT_EQ(boxes.boxes[0].title, "Error: Invalid value");
    EXPECT_EQ(table->cellText(2, 1), "0.3") << refused;
    EXPECT_FLOAT_EQ(controller->getValue(1, 0), 0.3f);
  }
}

// A correlation typed into a matrix cell and confirmed is taken as typed, also when it is the very
// text the cell showed for a value with more digits; a cell left untouched keeps its value. Apply
// hands the matrix to the list, and the factor file holds the typed values.
TEST_F(CorrelationWindow, ATypedCorrelationIsTakenWhateverTheCellShowed) {
  list.setCorrelationMethod(kImanConover);
  // These carry more digits than the cells show, so a cell's text differs from the stored value.
  list.setCorrelation(0, 1, 0.12345679);   // a, b
  list.setCorrelation(0, 2, -0.98765431);  // a, c
  list.setCorrelation(1, 3, 0.5);          // b, d
  const struct {
    int column, row;     // the cell (stochastic index + 1)
    const char* shown;   // what the cell shows before the typing
    const char* typed;   // null: the editor opened and confirmed untouched
  } cases[] = {
      {2, 1, "0.123457", "0.123457"},
      {3, 1, "-0.987654", "-0.987654"},
      {4, 2, "0.5", nullptr},
  };
  // The handler runs while the window is modal inside defaultCorrelationWindow.
  DialogDriver driver([&](Panel& window) {
    auto* table = window.gadget<Matrix>("MaCorrelations");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.shown);
      EXPECT_EQ(table->cellText(c.column, c.row), c.shown);
      // An empty text stands for a cell opened and confirmed without typing.
      testing::typeIntoCell(*table, c.column, c.row, c.typed != nullptr ? c.typed : "");
      // The mirror cell follows.
      EXPECT_EQ(table->cellText(c.row, c.column), c.shown);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // Apply closes the window with result 1 and hands the confirmed result to the callback below.
    QTest::mouseClick(window.gadget<QPushButton>("BApply"), Qt::LeftButton);
  });
  // The window takes the list, a parent and a callback that receives the confirmed result. Here
  // the callback installs it into the list.
  const int result = defaultCorrelationWindow()(list, nullptr, [&](const CorrelationResult& confirmed) {
    installCorrelation(list, confirmed);
  });
  ASSERT_EQ(result, 1);
  // The factor file's matrix rows a and b: single-precision values as their shortest texts.
  std::ostringstream file;
  list.write(file);
  const std::string text = file.str();
  // The factor file's matrix section, read line by line after its title.
  const size_t at = text.find("Correlation Matrix:\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(text.substr(at));
  std::string title, a, b;
  std::getline(rows, title);
  std::getline(rows, a);
  std::getline(rows, b);
  // Row a holds the typed 0.123457 and -0.987654 rather than the longer set values, and 0 for the
  // unset pair a, d. Each value is followed by a tab.
  EXPECT_EQ(a, "1\t0.123457\t-0.987654\t0\t");
  // Row b mirrors a's typed value, and keeps the untouched 0.5 for b, d.
  EXPECT_EQ(b, "0.123457\t1\t0\t0.5\t");
}

TEST_F(CorrelationWindow, ApplyAsksWhatTheMethodChangeMeans) {
  struct Case {
    int listed;
    int chosen;  // selector item
    std::optional<bool> answer;  // the question's answer; none: no question
    const char* question;
    bool closes;
  };
  const char* eliminate = "Do you want to eliminate correlations between factors?";
  const char* change =
      "The correlation method is different from the one previuosly chosen,\n do you want to "
      "switch to the new correlation method?";
  // Changing from no correlation or keeping the method asks nothing. Tree to none asks about
  // eliminating correlations, and tree to matrix asks about switching. A "no" keeps the window
  // open.
  const Case cases[] = {
      {kNoCorrelation, 1, std::nullopt, nullptr, true},
      {kDependenceTree, 0, std::nullopt, nullptr, true},
      {kDependenceTree, 3, true, eliminate, true},
      {kDependenceTree, 3, false, eliminate, false},
      {kDependenceTree, 1, true, change, true},
      {kDependenceTree, 1, false, change, false},
  };
  for (const Case& c : cases) {
    list.setCorrelationMethod(c.listed);
    auto controller = open();
    CorrelationPanel& panel = *controller->panel();
    panel.gadget<Selector>("SeCorrType")->setSelected(c.chosen);
    panel.runCallback("changeCorrType");
    boxes.boxes.clear();
    // The answer is queued before apply asks.
    if (c.answer) boxes.answerBox(*c.answer);
    panel.runCallback("apply");
    EXPECT_EQ(panel.isVisible(), !c.closes);
    EXPECT_EQ(panel.result(), 1);
    if (c.question != nullptr) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].message, c.question);
      EXPECT_EQ(boxes.boxes[0].title, "Correlation method");
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
  }
  // An empty Stein sample and a matrix that is not positive definite keep the window open.
  list.setCorrelationMethod(kDependenceTree);
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  panel.gadget<Selector>("SeCorrType")->setSelected(2);
  panel.runCallback("changeCorrType");
  boxes.boxes.clear();
  panel.runCallback("apply");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The Stein page with no sample loaded cannot be applied.
  EXPECT_EQ(boxes.boxes[0].message,
            "The Stein correlation sample is empty.\nNo correlation can be calculated.");
  EXPECT_TRUE(panel.isVisible());
  panel.gadget<Selector>("SeCorrType")->setSelected(1);
  panel.runCallback("changeCorrType");
  // Switching to the matrix page and making it indefinite gives the matrix error instead.
  makeIndefinite(*controller);
  boxes.boxes.clear();
  panel.runCallback("apply");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message,
            "The Iman Conover Matrix is not positive definited.\nNo correlation can be calculated.");
  EXPECT_TRUE(panel.isVisible());
}

class SteinFile {
 public:
  // Writes a header with "lines columns", one name per column, then rows where each value is t +
  // 0.5·c, separated by tabs. For example, line t = 1 with four columns reads 1, 1.5, 2, 2.5.
  explicit SteinFile(int lines, int columns = 4) {
    // The process id and the line count go into the name, so files of different sizes in one run
    // get distinct paths.
    path_ = (std::filesystem::temp_directory_path() /
             ("corr_stein_" + std::to_string(::getpid()) + "_" + std::to_string(lines) + ".txt"))
                .string();
    std::ofstream out(path_);
    out << lines << " " << columns << "\n";
    for (int c = 0; c < columns; ++c) out << "f" << c << "\n";
    for (int t = 0; t < lines; ++t) {
      for (int c = 0; c < columns; ++c) out << t + 0.5 * c << (c + 1 < columns ? "\t" : "\n");
    }
  }
  // Removes the file when the object goes out of scope.
  ~SteinFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST_F(CorrelationWindow, SteinSampleIsPagedAndCancelPutsTheOldOneBack) {
  SteinFile file(120);
  std::string error;
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  panel.gadget<Selector>("SeCorrType")->setSelected(2);
  panel.runCallback("changeCorrType");
  boxes.answerFile(file.path());
  // The import writes straight into the list: its sample, file name and method change at once.
  panel.runCallback("steinCorr");
  ASSERT_EQ(list.getSteinSample().getLineCount(), 120) << list.getSteinFileName();
  EXPECT_EQ(list.getCorrelationMethod(), kSteinSample);
  EXPECT_EQ(panel.label("TOldGeneration"), file.path());
  ASSERT_EQ(boxes.fileBrowsers.size(), 1u);
  // The file browser's title, as recorded.
  EXPECT_EQ(boxes.fileBrowsers[0].title, "Open the list of factors file:");
  auto* table = panel.gadget<Matrix>("MaSamples");
  auto shownLines = [&] {
    return std::make_pair(table->cellText(0, 1), table->cellText(0, table->rows() - 1));
  };
  EXPECT_EQ(table->cellText(0, 0), "Nr.");
  EXPECT_EQ(table->cellText(1, 0), "a");
  // Pages hold 50 lines, so 120 lines give the ranges 1–50, 51–100 and 101–120.
  EXPECT_EQ(shownLines(), std::make_pair(std::string("1"), std::string("50")));
  // Column 2 is b and row 2 is line t = 1. b reads the second sample column, so the value is 1 +
  // 0.5·1 = 1.5.
  EXPECT_EQ(table->cellText(2, 2), "1.5");
  // The sample holds the stochastic factors' columns: d shows the fourth, the Constant k none.
  EXPECT_EQ(table->cellText(6, 1), "1.5");
  EXPECT_EQ(table->cellText(3, 1), "");
  // On the first page only Next is available. On the last page Next is disabled.
  EXPECT_TRUE(panel.isSensitive("BNext"));
  EXPECT_FALSE(panel.isSensitive("BPrevious"));
  panel.runCallback("next");
  EXPECT_EQ(shownLines(), std::make_pair(std::string("51"), std::string("100")));
  panel.runCallback("next");
  EXPECT_EQ(shownLines(), std::make_pair(std::string("101"), std::string("120")));
  EXPECT_FALSE(panel.isSensitive("BNext"));
  panel.runCallback("previous");
  EXPECT_EQ(shownLines(), std::make_pair(std::string("51"), std::string("100")));
  EXPECT_TRUE(panel.isSensitive("BNext"));
  panel.runCallback("previous");
  EXPECT_EQ(shownLines(), std::make_pair(std::string("1"), std::string("50")));
  EXPECT_FALSE(panel.isSensitive("BPrevious"));

  // A second import asks first; a file that cannot be read empties the sample with a box.
  boxes.boxes.clear();
  // The discard question is answered yes, then the unreadable path gives an error box and leaves
  // the sample empty.
  boxes.answerBox(true);
  boxes.answerFile(std::string("/nonexistent/stein.txt"));
  panel.runCallback("steinCorr");
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].message, "   Discard the old Stein configuration ?");
  EXPECT_EQ(boxes.boxes[1].title, "Error");
  EXPECT_EQ(list.getSteinSample().getLineCount(), 0);

  // Cancel: the list's Stein sample, file name and method are as at opening.
  boxes.answerFile(file.path());
  // The sample is loaded again, so that cancel has something to undo.
  panel.runCallback("steinCorr");
  ASSERT_EQ(list.getSteinSample().getLineCount(), 120);
  // Closing cancels with result 0 and puts back the sample, file name and method the list had at
  // opening.
  panel.close();
  EXPECT_EQ(panel.result(), 0);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(list.getSteinSample().getLineCount(), 0);
  EXPECT_EQ(list.getSteinFileName(), "");
  EXPECT_EQ(list.getCorrelationMethod(), kDependenceTree);
}

TEST_F(CorrelationWindow, RunPlacesTheWindowAndReturnsItsResult) {
  // run() shows the window modally and fills it itself.
  CorrelationController controller(&list, nullptr);
  QPoint at;
  DialogDriver driver([&](Panel& window) {
    // The window's position, recorded while it is shown.
    at = window.pos();
    window.runCallback("apply");
  });
  EXPECT_EQ(controller.run(), 1);
  const QRect area = screenArea(controller.panel());
  // The whole frame stays on the screen.
  const int frameWidth = controller.panel()->frameGeometry().width();
  // The left edge is placed at the screen's centre, or further left when the frame would pass the
  // right edge. right() is inclusive, hence the +1. With right at 1919 and a 1000-pixel frame, x
  // is min(960, 920) = 920.
  EXPECT_EQ(at.x(), std::min(area.center().x(), area.right() - frameWidth + 1));
  EXPECT_EQ(controller.getMethod(), kDependenceTree);
  // The same controller can run again. Closing gives 0.
  DialogDriver cancel([](Panel& window) { window.close(); });
  EXPECT_EQ(controller.run(), 0);
}

// The preview on paper: drawn through the EPS device, rendered by ghostscript, ink on the page.
TEST_F(CorrelationWindow, PreviewPrintsOnALandscapePage) {
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  findItem(panel.tree(), "b")->setSelected(true);
  panel.runCallback("plot");
  QTemporaryDir scratch;
  const std::string base = scratch.filePath("corr_preview").toStdString();
  ChartArea* area = panel.chart();
  // Draws the chart's graphics through the painter into a landscape EPS page. Returns 1 on
  // success.
  ASSERT_EQ(writeLandscapeEps(base + ".eps",
                              [&](QPainter& painter) { area->graphics().draw(painter); },
                              area->size()),
            1);
  // Only when a grab folder is configured are the EPS and a window picture kept.
  if (const QString folder = testing::grabFolder("prep"); !folder.isEmpty()) {
    std::filesystem::copy_file(base + ".eps", folder.toStdString() + "/correlation_preview.eps",
                               std::filesystem::copy_options::overwrite_existing);
    testing::saveGrab(panel, "prep", "correlation_window");
  }
#ifdef PYXTAR_GHOSTSCRIPT
  // Ghostscript renders the EPS to a PNG at 36 dpi.
  const std::string command = std::string(PYXTAR_GHOSTSCRIPT) +
                              " -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r36 -o " + base +
                              ".png " + base + ".eps";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage page(QString::fromStdString(base + ".png"));
  ASSERT_FALSE(page.isNull());
  int ink = 0;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      // Pixels darker than mid-grey count as ink. More than 50 shows that the plot reached the
      // page.
      if (qGray(page.pixel(x, y)) < 128) ++ink;
    }
  }
  EXPECT_GT(ink, 50);
#endif
}

// Pictures of the matrix and Stein pages for a look at their layout (PYXTAR_GRAB_DIR only).
TEST_F(CorrelationWindow, PageGrabs) {
  // Without a grab folder there is nothing to save, so the test skips.
  if (testing::grabFolder("prep").isEmpty()) GTEST_SKIP() << "PYXTAR_GRAB_DIR not set";
  // Six sample columns, so the Stein page shows data for more factors.
  SteinFile file(60, 6);
  list.setCorrelationMethod(kImanConover);
  list.setCorrelation(0, 1, 0.8);
  list.setCorrelation(1, 0, 0.8);
  auto controller = open();
  CorrelationPanel& panel = *controller->panel();
  panel.gadget<Matrix>("MaCorrelations")->setCurrentCell(1, 2);
  panel.runCallback("plot");
  testing::saveGrab(panel, "prep", "correlation_matrix");
  panel.gadget<Selector>("SeCorrType")->setSelected(2);
  panel.runCallback("changeCorrType");
  boxes.answerFile(file.path());
  panel.runCallback("steinCorr");
  testing::saveGrab(panel, "prep", "correlation_stein");
  // A standalone value dialog, opened only for its picture.
  CorrelationValuePanel value(PanelArgs{"CorrVal", "Insert value", std::nullopt, nullptr});
  value.show();
  testing::saveGrab(value, "prep", "correlation_value");
}

}  // namespace
}  // namespace pyxtar
