#pragma once
// The correlation structure of a factor list while the correlation window edits it: copies of
// the dependence forest (one node per factor, at the factor's list position, linked among the
// copies), of the correlation matrix over the stochastic factors and of the method. The list
// itself is only read, except that the window's Stein page loads a reference sample into it.
#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;
class QWidget;

namespace pyxtar {

class CorrelationPanel;
class FactorList;
struct CorrelationNode;

class CorrelationController {
 public:
  CorrelationController(FactorList* list, QWidget* parent);
  ~CorrelationController();
  CorrelationController(const CorrelationController&) = delete;
  CorrelationController& operator=(const CorrelationController&) = delete;

  // Shows the window modally: 1 OK (apply), 0 cancel.
  int run();

  // Results (read after run() returned 1).
  int getMethod() const { return method_; }
  void setMethod(int method) { method_ = method; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  // The copy of the node at list position k; null outside the list.
  CorrelationNode* getNode(int k) const;
  // List position of a copy; -1 for a node that is not one of the copies.
  int nodePosition(const CorrelationNode* node) const;
  // Matrix element (stochastic indices); 0 outside the matrix.
  float getValue(int i, int j) const;
  // Sets one element when both indices are in the matrix and -1 <= v <= 1.
  void setValue(int i, int j, float v);
  int matrixSize() const { return m_; }
  // 1 when the matrix is positive definite (a rank correlation can be built on it).
  int isMatrixValid() const;

  FactorList* getFactors() const { return factors_; }
  CorrelationPanel* panel() const { return panel_.get(); }

  // Tree editing (the window calls these from its drag and drop and double click).
  void fillPanel();
  QTreeWidgetItem* addTreeItem(QTreeWidgetItem* parent, CorrelationNode* node);
  int insertValue(const std::string& name, QTreeWidgetItem* target);
  int moveItem(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
  void removeItem(QTreeWidgetItem* item);
  void releaseNode(CorrelationNode* node);
  int changeValue(QTreeWidgetItem* item);
  // Previews drawn into the window's chart: 100 points of a tree edge (parent on x), 250 points
  // of a matrix pair with the rank structure of the whole matrix.
  void plotTreePair(QTreeWidgetItem* item);
  int plotMatrixPair(int i, int j, const std::string& xTitle, const std::string& yTitle);

  // Position of the node whose name is `name` (first match); -1 when none.
  int nodeIndexOf(const std::string& name) const;
  // Node position behind a tree item (its item data).
  static int itemNode(const QTreeWidgetItem* item);
  // Item label of a node: bare name at the top level, else "%.2f   %s".
  std::string itemLabel(const CorrelationNode* node) const;

 private:
  static constexpr int kTreePreviewPoints = 100;

  int askValue(const char* title, const CorrelationNode* current, double& value);
  int showPreview(int xFactor, int yFactor, std::vector<double>& xs, std::vector<double>& ys);
  // List position of the factor with that stochastic index.
  int stochasticPosition(int index) const;

  FactorList* factors_;
  std::vector<std::unique_ptr<CorrelationNode>> nodes_;
  std::vector<float> matrix_;  // m x m, row after row
  int m_ = 0;
  int method_ = 0;
  std::unique_ptr<CorrelationPanel> panel_;
};

}  // namespace pyxtar
