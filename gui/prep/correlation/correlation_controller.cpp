#include "gui/prep/correlation/correlation_controller.h"

#include "gui/prep/correlation/correlation_panel.h"
#include "prep/correlation.h"
#include "prep/factor_list.h"

#include <QTreeWidgetItem>

namespace pyxtar {

CorrelationController::CorrelationController(FactorList* list, QWidget* parent)
    : factors_(list), parent_(parent) {
  m_ = list->getFactorCount();
  matrix_.assign(static_cast<size_t>(m_) * static_cast<size_t>(m_), 0.0f);
  for (int i = 0; i < m_; ++i) {
    for (int j = 0; j < m_; ++j) {
      matrix_[static_cast<size_t>(i * m_ + j)] = static_cast<float>(list->getCorrelation(i, j));
    }
  }
  method_ = list->getCorrelationMethod();
  const int n = list->size();
  for (int k = 0; k < n; ++k) nodes_.push_back(std::make_unique<CorrelationNode>());
  for (int k = 0; k < n; ++k) {
    const CorrelationNode* source = list->getNode(k);
    CorrelationNode& copy = *nodes_[static_cast<size_t>(k)];
    if (source == nullptr) continue;
    copy.name = source->name;
    copy.value = source->value;
    copy.stochastic = source->stochastic;
    copy.parent = getNode(list->indexOfNode(source->parent));
    for (const CorrelationNode* child : source->children) {
      CorrelationNode* childCopy = getNode(list->indexOfNode(child));
      if (childCopy != nullptr) copy.children.push_back(childCopy);
    }
  }
}

CorrelationController::~CorrelationController() = default;

int CorrelationController::run() { return 0; }

CorrelationNode* CorrelationController::getNode(int k) const {
  if (k < 0 || k >= nodeCount()) return nullptr;
  return nodes_[static_cast<size_t>(k)].get();
}

int CorrelationController::nodePosition(const CorrelationNode* node) const {
  for (int k = 0; k < nodeCount(); ++k) {
    if (nodes_[static_cast<size_t>(k)].get() == node) return k;
  }
  return -1;
}

float CorrelationController::getValue(int i, int j) const {
  if (i < 0 || j < 0 || i >= m_ || j >= m_) return 0.0f;
  return matrix_[static_cast<size_t>(i * m_ + j)];
}

void CorrelationController::setValue(int i, int j, float v) {
  if (i < 0 || j < 0 || i >= m_ || j >= m_ || !(v >= -1.0f && v <= 1.0f)) return;
  matrix_[static_cast<size_t>(i * m_ + j)] = v;
}

int CorrelationController::isMatrixValid() const {
  return RankCorrelation(matrix_.data(), m_).isValid();
}

void CorrelationController::fillPanel() {}
QTreeWidgetItem* CorrelationController::addTreeItem(QTreeWidgetItem*, CorrelationNode*) {
  return nullptr;
}
int CorrelationController::insertValue(const std::string&, QTreeWidgetItem*) { return 0; }
int CorrelationController::moveItem(QTreeWidgetItem*, QTreeWidgetItem*) { return 0; }
void CorrelationController::removeItem(QTreeWidgetItem*) {}
void CorrelationController::releaseNode(CorrelationNode*) {}
int CorrelationController::changeValue(QTreeWidgetItem*) { return 0; }
void CorrelationController::plotTreePair(QTreeWidgetItem*) {}
int CorrelationController::plotMatrixPair(int, int, const std::string&, const std::string&) {
  return 0;
}

int CorrelationController::nodeIndexOf(const std::string& name) const {
  for (int k = 0; k < nodeCount(); ++k) {
    if (nodes_[static_cast<size_t>(k)]->name == name) return k;
  }
  return -1;
}

int CorrelationController::itemNode(const QTreeWidgetItem* item) {
  return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
}

std::string CorrelationController::itemLabel(const CorrelationNode* node) const {
  return node->name;
}

}  // namespace pyxtar
