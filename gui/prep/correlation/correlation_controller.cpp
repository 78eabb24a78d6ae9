/*
 * Holds editable copies of a factor list's dependence forest, correlation matrix and method for
 * the correlation window, and carries out the tree edits and previews that the window asks for.
 * The constructor copies everything and builds the panel; run() fills that panel and shows it
 * modally. Each tree item stores its node's list position as item data, so items and node copies
 * are matched through itemNode and getNode. Node links are set only among the copies.
 */
#include "gui/prep/correlation/correlation_controller.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/placement.h"
#include "gui/prep/common/factor_values.h"
#include "gui/prep/correlation/correlation_panel.h"
#include "numerics/random.h"
#include "numerics/sorting.h"
#include "platform/number_format.h"
#include "prep/correlation.h"
#include "prep/factor.h"
#include "prep/factor_list.h"

#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>

namespace pyxtar {

CorrelationController::CorrelationController(FactorList* list, QWidget* parent)
    : factors_(list) {
  // The matrix is m_ x m_, with m_ taken from getFactorCount, while the node copies below follow
  // list->size().
  m_ = list->getFactorCount();
  matrix_.assign(static_cast<size_t>(m_) * static_cast<size_t>(m_), 0.0f);
  for (int i = 0; i < m_; ++i) {
    for (int j = 0; j < m_; ++j) {
      // Stored row after row: element (i, j) sits at i*m_ + j and is narrowed from double to
      // float.
      matrix_[static_cast<size_t>(i * m_ + j)] = static_cast<float>(list->getCorrelation(i, j));
    }
  }
  method_ = list->getCorrelationMethod();
  panel_ = std::make_unique<CorrelationPanel>(
      PanelArgs{"Correlation", "Correlate factors", std::nullopt, parent}, this);
  const int n = list->size();
  // All copies exist before any link is made, so parent and child pointers can refer to any copy
  // whatever its list order.
  for (int k = 0; k < n; ++k) nodes_.push_back(std::make_unique<CorrelationNode>());
  for (int k = 0; k < n; ++k) {
    const CorrelationNode* source = list->getNode(k);
    CorrelationNode& copy = *nodes_[static_cast<size_t>(k)];
    // A position without a source node keeps a default node, so the copies' positions stay aligned
    // with the list.
    if (source == nullptr) continue;
    copy.name = source->name;
    copy.value = source->value;
    copy.stochastic = source->stochastic;
    // indexOfNode gives the source parent's list position; getNode turns a position outside the
    // list into a null parent.
    copy.parent = getNode(list->indexOfNode(source->parent));
    for (const CorrelationNode* child : source->children) {
      CorrelationNode* childCopy = getNode(list->indexOfNode(child));
      // Children that cannot be matched to a copy are left out.
      if (childCopy != nullptr) copy.children.push_back(childCopy);
    }
  }
}

CorrelationController::~CorrelationController() = default;

int CorrelationController::run() {
  fillPanel();
  // Left edge at the screen's horizontal centre, vertically centred.
  const QRect area = screenArea(panel_.get());
  panel_->move(area.center().x(), area.top() + (area.height() - panel_->height()) / 2);
  keepOnScreen(panel_.get());
  // The result is the one the panel sets: 1 in its apply, 0 in its cancel.
  return panel_->showModal();
}

CorrelationNode* CorrelationController::getNode(int k) const {
  if (k < 0 || k >= nodeCount()) return nullptr;
  return nodes_[static_cast<size_t>(k)].get();
}

int CorrelationController::nodePosition(const CorrelationNode* node) const {
  for (int k = 0; k < nodeCount(); ++k) {
    // Linear search by pointer identity.
    if (nodes_[static_cast<size_t>(k)].get() == node) return k;
  }
  return -1;
}

float CorrelationController::getValue(int i, int j) const {
  if (i < 0 || j < 0 || i >= m_ || j >= m_) return 0.0f;
  return matrix_[static_cast<size_t>(i * m_ + j)];
}

void CorrelationController::setValue(int i, int j, float v) {
  // The negated range test also rejects NaN, which compares false with both bounds.
  if (i < 0 || j < 0 || i >= m_ || j >= m_ || !(v >= -1.0f && v <= 1.0f)) return;
  matrix_[static_cast<size_t>(i * m_ + j)] = v;
}

int CorrelationController::isMatrixValid() const {
  // A fresh rank correlation is built on the current matrix at each call; nothing is cached.
  return RankCorrelation(matrix_.data(), m_).isValid();
}

void CorrelationController::fillPanel() {
  QTreeWidget* tree = panel_->tree();
  QListWidget* list = panel_->factorList();
  tree->clear();
  list->clear();
  for (const auto& node : nodes_) {
    // Only stochastic roots are placed here: a root with children starts a tree, and a bare root
    // goes to the factor list. Children join through the recursion of addTreeItem.
    if (node->stochastic != 1 || node->parent != nullptr) continue;
    if (!node->children.empty()) {
      addTreeItem(nullptr, node.get());
    } else {
      list->addItem(QString::fromStdString(node->name));
    }
  }
}

QTreeWidgetItem* CorrelationController::addTreeItem(QTreeWidgetItem* parent, CorrelationNode* node) {
  auto* item = new QTreeWidgetItem;
  // The node's list position, which itemNode reads back.
  item->setData(0, Qt::UserRole, nodePosition(node));
  if (parent != nullptr) {
    parent->addChild(item);
  } else {
    panel_->tree()->addTopLevelItem(item);
  }
  item->setText(0, QString::fromStdString(itemLabel(node)));
  // Recursion adds the whole subtree, each child under this item.
  for (CorrelationNode* child : node->children) addTreeItem(item, child);
  item->setExpanded(true);
  return item;
}

// The value dialog ("Insert value" or "Change value"): 1 with the value, 0 when cancelled.
int CorrelationController::askValue(const char* title, const CorrelationNode* current,
                                    double& value) {
  // Without a current node, the field keeps the 1.0 that the dialog's constructor puts there.
  CorrelationValuePanel dialog(PanelArgs{"CorrVal", title, std::nullopt, panel_.get()});
  if (current != nullptr) {
    dialog.setLabel("FTitle", mnemonicLabel("^Change correlation value"));
    // Round-trip digits: the value confirmed unchanged is the value stored.
    dialog.gadget<NumberField>("NValue")->setText(QString::fromStdString(formatRoundTrip(current->value)));
  }
  dialog.moveToMouse();
  // Any result other than 1 counts as cancelled and leaves `value` untouched.
  if (dialog.showModal() != 1) return 0;
  value = dialog.getValue();
  return 1;
}

namespace {
void detach(CorrelationNode* node) {
  // Only the parent's child list changes; the node keeps its own children and its parent pointer,
  // which the callers then reset.
  if (node->parent == nullptr) return;
  auto& siblings = node->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
}
}  // namespace

int CorrelationController::insertValue(const std::string& name, QTreeWidgetItem* target) {
  // An unknown name changes nothing.
  CorrelationNode* node = getNode(nodeIndexOf(name));
  if (node == nullptr) return 0;
  double value = 0.0;
  // Dropped on empty space (null target), the node becomes a root with value 0 and no dialog is
  // shown.
  if (target != nullptr && !askValue("Insert value", nullptr, value)) return 0;
  node->value = value;
  // Links both ways: the node's parent pointer and the parent's child list.
  if (CorrelationNode* parent = target != nullptr ? getNode(itemNode(target)) : nullptr) {
    node->parent = parent;
    parent->children.push_back(node);
  }
  // The item goes under the target, or to the top level when the target is null.
  addTreeItem(target, node);
  return 1;
}

int CorrelationController::moveItem(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
  CorrelationNode* node = getNode(itemNode(dragged));
  if (node == nullptr) return 0;
  CorrelationNode* parent = target != nullptr ? getNode(itemNode(target)) : nullptr;
  double value = node->value;
  // A root moved under an item needs a value; a child keeps its own.
  if (parent != nullptr && node->parent == nullptr &&
      !askValue("Insert value", nullptr, value)) {
    return 0;
  }
  // Detaching before relinking keeps the node out of its old parent's child list.
  detach(node);
  node->value = value;
  node->parent = parent;
  if (parent != nullptr) parent->children.push_back(node);
  // Deleting the old item also deletes its child items; addTreeItem then rebuilds the whole
  // subtree under the target.
  delete dragged;
  addTreeItem(target, node);
  return 1;
}

void CorrelationController::removeItem(QTreeWidgetItem* item) {
  CorrelationNode* node = getNode(itemNode(item));
  if (node == nullptr) return;
  // releaseNode gives this node and all its descendants back to the factor list, and the sort puts
  // the names in order. The caller deletes the tree item.
  detach(node);
  releaseNode(node);
  panel_->factorList()->sortItems();
}

void CorrelationController::releaseNode(CorrelationNode* node) {
  // Resets the node, lists its name, then releases the children depth first. Each child is taken
  // from the front and erased only after its own release, so the loop ends when the child list is
  // empty.
  node->value = 0.0;
  node->parent = nullptr;
  panel_->factorList()->addItem(QString::fromStdString(node->name));
  while (!node->children.empty()) {
    CorrelationNode* child = node->children.front();
    releaseNode(child);
    node->children.erase(node->children.begin());
  }
}

int CorrelationController::changeValue(QTreeWidgetItem* item) {
  // Top-level items carry no value, so only child items can be changed.
  if (item == nullptr || item->parent() == nullptr) return 0;
  CorrelationNode* node = getNode(itemNode(item));
  if (node == nullptr) return 0;
  double value = node->value;
  if (!askValue("Change value", node, value)) return 0;
  node->value = value;
  // Only this item's label is refreshed, because the value is the only part of it that changed.
  item->setText(0, QString::fromStdString(itemLabel(node)));
  return 1;
}

// Maps the probabilities of the preview points through the two factors and shows them.
int CorrelationController::showPreview(int xFactor, int yFactor, std::vector<double>& xs,
                                       std::vector<double>& ys) {
  Factor* first = factors_->getFactor(xFactor);
  Factor* second = factors_->getFactor(yFactor);
  const int count = static_cast<int>(xs.size());
  // On success, xs and ys hold factor values in place of the probabilities they held before.
  if (first == nullptr || second == nullptr || !factorValuesAt(*first, xs.data(), count) ||
      !factorValuesAt(*second, ys.data(), count)) {
    errorBox(panel_.get(), "I cannot calculate the inverse cumulative of the first factor", "Error",
             Placement::Mouse);
    return 0;
  }
  // The bounds start at ±1e308, so the first point sets both ends of each range.
  double xMin = 1e308, xMax = -1e308, yMin = 1e308, yMax = -1e308;
  std::vector<QPointF> points;
  points.reserve(xs.size());
  for (int t = 0; t < count; ++t) {
    const double x = xs[t];
    const double y = ys[t];
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
    points.emplace_back(x, y);
  }
  panel_->showPoints(points, xMin, xMax, yMin, yMax);
  return 1;
}

void CorrelationController::plotTreePair(QTreeWidgetItem* item) {
  CorrelationNode* child = getNode(itemNode(item));
  if (child == nullptr || child->parent == nullptr) return;
  panel_->setLabel("MlX", child->parent->name);
  panel_->setLabel("MlY", child->name);
  // Each point pairs a random probability u with generator.draw(u) under the edge's value;
  // showPreview then maps x through the parent and y through the child.
  DependenceGenerator generator;
  generator.setCorrelation(child->value);
  std::vector<double> xs(kTreePreviewPoints), ys(kTreePreviewPoints);
  for (int t = 0; t < kTreePreviewPoints; ++t) {
    const double u = quickRandom();
    xs[t] = u;
    ys[t] = generator.draw(u);
  }
  // The parent is found by name and the child by its position; both give list positions, which is
  // what getFactor takes.
  showPreview(nodeIndexOf(child->parent->name), nodePosition(child), xs, ys);
}

int CorrelationController::plotMatrixPair(int i, int j, const std::string& xTitle,
                                          const std::string& yTitle) {
  RankCorrelation ranks(matrix_.data(), m_);
  // An invalid matrix stops the preview before compute() runs.
  if (!ranks.isValid()) {
    errorBox(panel_.get(),
             "The Iman Conover Matrix is not positive definited.\nCorrelation's values cannot be "
             "calculated.",
             "Error", Placement::Mouse);
    return 0;
  }
  ranks.compute();
  panel_->setLabel("MlX", xTitle);
  panel_->setLabel("MlY", yTitle);
  const int n = RankCorrelation::kPreviewRows;
  std::vector<double> a(n), b(n);
  for (int t = 0; t < n; ++t) {
    a[t] = quickRandom();
    b[t] = quickRandom();
  }
  // Two sorted samples of random probabilities. ranks.getValue(i, t) is read as a rank: point t
  // takes the r-th smallest probability for factor i and the s-th smallest for factor j, so the
  // pair follows the rank structure of the whole matrix.
  quickSort(a.data(), 0, n - 1);
  quickSort(b.data(), 0, n - 1);
  std::vector<double> xs(n), ys(n);
  for (int t = 0; t < n; ++t) {
    // Clamped into 0..n-1, so that no rank can index past the samples.
    const int r = std::clamp(static_cast<int>(ranks.getValue(i, t)), 0, n - 1);
    const int s = std::clamp(static_cast<int>(ranks.getValue(j, t)), 0, n - 1);
    xs[t] = a[r];
    ys[t] = b[s];
  }
  // i and j are stochastic indices; stochasticPosition turns them into the list positions that
  // getFactor takes.
  return showPreview(stochasticPosition(i), stochasticPosition(j), xs, ys);
}

int CorrelationController::stochasticPosition(int index) const {
  for (int k = 0; k < factors_->size(); ++k) {
    if (factors_->getStochasticIndex(k) == index) return k;
  }
  return -1;
}

int CorrelationController::nodeIndexOf(const std::string& name) const {
  for (int k = 0; k < nodeCount(); ++k) {
    if (nodes_[static_cast<size_t>(k)]->name == name) return k;
  }
  return -1;
}

int CorrelationController::itemNode(const QTreeWidgetItem* item) {
  // A null item gives -1, which getNode turns into null.
  return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
}

std::string CorrelationController::itemLabel(const CorrelationNode* node) const {
  if (node->parent == nullptr) return node->name;
  char value[64];
  // Two decimals only, for example 0.456 shows as "0.46   name"; askValue shows the full
  // round-trip value.
  std::snprintf(value, sizeof value, "%.2f", node->value);
  return std::string(value) + "   " + node->name;
}

}  // namespace pyxtar
