/*
 * Keeps the factors and one CorrelationNode per factor in two parallel owning vectors (index i of
 * each belongs together), an m x m float correlation matrix over the stochastic factors only, a
 * Stein reference sample whose columns follow the factors, and a generation order of levels.
 * Adding, removing and moving a factor update the matrix and the Stein columns in the same call,
 * so the three stay aligned by position. Copying clones every factor and rebuilds the forest links
 * by index, and assignment copies aside and swaps. The file helpers at the end wrap read and write
 * with the editors' messages.
 */
#include "prep/factor_list.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <utility>

#include "platform/number_format.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"
#include "prep/factor.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

// The type id answers as the type name does for every factor class, and costs no string compare.
bool typeIsStochastic(const Factor* factor) {
  const int id = factor->getTypeId();
  return id != kConstantFactor && id != kRelationFactor;
}

}  // namespace

bool isStochasticTypeName(const std::string& typeName) {
  return typeName != "Constant" && typeName != "Relation";
}

// steinSample_ is never null: the constructor, clear, resetStein and takeSteinSample each put a
// fresh sample in place, and restoreSteinSample ignores null, so getSteinSample can dereference it
// without a check.
FactorList::FactorList() : steinSample_(std::make_unique<SampleValues>()) {}

// Delegating: the list is whole before the copy starts, so a copy that runs out of memory
// half-way frees what it made.
FactorList::FactorList(const FactorList& other) : FactorList() { copyFrom(other); }

// Made aside, then exchanged: a copy that runs out of memory leaves the list as it was.
FactorList& FactorList::operator=(const FactorList& other) {
  // Skips a whole clone of the list when assigning it to itself.
  if (this == &other) return *this;
  FactorList copy(other);
  swap(copy);
  return *this;
}

// Vectors, strings and unique_ptr exchange their buffers, so no element is copied or allocated
// here.
void FactorList::swap(FactorList& other) noexcept {
  using std::swap;
  swap(correlationMethod_, other.correlationMethod_);
  swap(nodes_, other.nodes_);
  swap(factors_, other.factors_);
  swap(correlationMatrix_, other.correlationMatrix_);
  swap(generationOrder_, other.generationOrder_);
  swap(orderedFactors_, other.orderedFactors_);
  swap(sourceLabel_, other.sourceLabel_);
  swap(steinFileName_, other.steinFileName_);
  swap(levelCount_, other.levelCount_);
  swap(steinSample_, other.steinSample_);
  swap(stochasticCount_, other.stochasticCount_);
}

FactorList::~FactorList() { freeAll(); }

// Only the owned objects and the matrix go. The Stein sample, method, file name, label and
// generation order stay, and clear resets the first three.
void FactorList::freeAll() {
  for (Factor* factor : factors_) delete factor;
  for (CorrelationNode* node : nodes_) delete node;
  factors_.clear();
  nodes_.clear();
  correlationMatrix_.clear();
  stochasticCount_ = 0;
}

// Runs only on a freshly constructed list, so after the first loop nodes_[i] is the copy of
// other.nodes_[i]. Forest links are pointers into other's nodes, so each is turned into an index
// with other.indexOfNode and then into the matching new node.
void FactorList::copyFrom(const FactorList& other) {
  steinFileName_ = other.steinFileName_;
  *steinSample_ = *other.steinSample_;
  for (int i = 0; i < other.size(); ++i) {
    std::unique_ptr<Factor> copy = other.factors_[i]->clone();
    // The node gets stochastic 0 here, and the second loop overwrites it with the source's flag.
    auto node = std::make_unique<CorrelationNode>(copy->getName());
    addFactor(std::move(copy), std::move(node));
  }
  for (int i = 0; i < other.size(); ++i) {
    const CorrelationNode* source = other.nodes_[i];
    CorrelationNode* target = nodes_[i];
    target->value = source->value;
    target->stochastic = source->stochastic;
    const int parent = other.indexOfNode(source->parent);
    target->parent = parent >= 0 ? nodes_[parent] : nullptr;
    target->children.clear();
    for (const CorrelationNode* child : source->children) {
      const int index = other.indexOfNode(child);
      if (index >= 0) target->children.push_back(nodes_[index]);
    }
  }
  correlationMethod_ = other.correlationMethod_;
  // The generation order is not copied, so buildGenerationOrder must run again on the copy.
  levelCount_ = 0;
  sourceLabel_ = other.sourceLabel_;
  // The clones have the same types, so m equals other's count. Only j >= i is read, because
  // setCorrelation writes both (i,j) and (j,i).
  const int m = getFactorCount();
  for (int i = 0; i < m; ++i)
    for (int j = i; j < m; ++j) setCorrelation(i, j, other.getCorrelation(i, j));
}

int FactorList::indexOfNode(const CorrelationNode* node) const {
  if (!node) return -1;
  for (size_t k = 0; k < nodes_.size(); ++k)
    if (nodes_[k] == node) return static_cast<int>(k);
  return -1;
}

// The reserves, the grown matrix and the unique_ptrs all come before any member changes. After
// that the push_backs fit the reserved capacity and the swap cannot throw, so a failure leaves the
// list as it was and frees both objects.
int FactorList::addFactor(Factor* factor, CorrelationNode* node) {
  if (!factor || !node) return 0;
  // Owned from here: what cannot get its memory is freed and the list stays as it was.
  std::unique_ptr<Factor> ownedFactor(factor);
  std::unique_ptr<CorrelationNode> ownedNode(node);
  factors_.reserve(factors_.size() + 1);
  nodes_.reserve(nodes_.size() + 1);
  const bool stochastic = typeIsStochastic(factor);
  const int old = stochasticCount_;
  const int m = old + 1;
  std::vector<float> grown;
  if (stochastic) {
    // Example: old = 2 gives m = 3, and old entry (i,j) at i*2+j moves to i*3+j. The new row and
    // column stay 0, apart from the diagonal 1.
    grown.assign(static_cast<size_t>(m) * m, 0.0f);
    for (int i = 0; i < old; ++i)
      for (int j = 0; j < old; ++j)
        grown[static_cast<size_t>(i) * m + j] = correlationMatrix_[static_cast<size_t>(i) * old + j];
    grown[static_cast<size_t>(m - 1) * m + (m - 1)] = 1.0f;
  }
  factors_.push_back(ownedFactor.release());
  nodes_.push_back(ownedNode.release());
  // A Constant or Relation factor gets no row or column in the matrix.
  if (!stochastic) return 1;
  correlationMatrix_.swap(grown);
  stochasticCount_ = m;
  return 1;
}

int FactorList::addFactor(std::unique_ptr<Factor> factor, std::unique_ptr<CorrelationNode> node) {
  // On a null argument the other pointer is still held by its unique_ptr and is freed on return.
  if (!factor || !node) return 0;
  return addFactor(factor.release(), node.release());
}

int FactorList::addFactor(std::unique_ptr<Factor> factor) {
  if (!factor) return 0;
  auto node = std::make_unique<CorrelationNode>(factor->getName(), typeIsStochastic(factor.get()));
  return addFactor(std::move(factor), std::move(node));
}

// The stochastic index and the Stein column are taken before the erase, because both count by
// position and by size(). Example: old = 3, k = 1 keeps rows and columns 0 and 2 as a 2 x 2
// matrix, and old = 1 leaves an empty one.
int FactorList::removeFactor(int i, int deleteObjects) {
  if (i < 0 || i >= size()) return 0;
  Factor* factor = factors_[i];
  CorrelationNode* node = nodes_[i];
  const int k = getStochasticIndex(i);
  if (const int column = getSteinColumn(i); column >= 0) {
    std::vector<int> sources;
    for (int c = 0; c < steinSample_->getColumnCount(); ++c)
      if (c != column) sources.push_back(c);
    rearrangeStein(sources);
  }
  if (k >= 0) {
    const int old = stochasticCount_;
    const int m = old - 1;
    std::vector<float> shrunk(static_cast<size_t>(m) * m);
    for (int r = 0, rr = 0; r < old; ++r) {
      if (r == k) continue;
      for (int c = 0, cc = 0; c < old; ++c) {
        if (c == k) continue;
        shrunk[static_cast<size_t>(rr) * m + cc] = correlationMatrix_[static_cast<size_t>(r) * old + c];
        ++cc;
      }
      ++rr;
    }
    correlationMatrix_ = std::move(shrunk);
    stochasticCount_ = m;
  }
  factors_.erase(factors_.begin() + i);
  nodes_.erase(nodes_.begin() + i);
  // The node's parent and children are detached. Then every remaining node is scanned, so that no
  // pointer to the deleted node survives. With deleteObjects 0 the links are left for the caller.
  if (deleteObjects) {
    if (node->parent) {
      auto& siblings = node->parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    for (CorrelationNode* child : node->children) {
      child->value = 0.0;
      child->parent = nullptr;
    }
    // Nodes still in the list never point at the deleted node.
    for (CorrelationNode* other : nodes_) {
      if (other->parent == node) {
        other->parent = nullptr;
        other->value = 0.0;
      }
      auto& children = other->children;
      children.erase(std::remove(children.begin(), children.end(), node), children.end());
    }
    delete factor;
    delete node;
  }
  return 1;
}

int FactorList::moveFactor(int from, int to) {
  const int n = size();
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return 0;
  // Taken before the factor moves, since the stochastic index depends on its position.
  const int ks = getStochasticIndex(from);
  // The reference columns move with their factors: the sources of the new columns, by position
  // (a column per factor) or among the stochastic factors' columns.
  std::vector<int> steinSources;
  const int steinColumns = steinSample_->getColumnCount();
  // The Stein columns are rearranged only when the moved factor has one. With a column per factor
  // the target is `to` itself. Otherwise it is the number of stochastic factors that will precede
  // it. Example: [S0, C, S1, S2] moving from 3 to 1 gives target 1, and sources [0,1] become
  // [0,2,1].
  if (steinSample_->getLineCount() > 0 && (hasSteinColumnPerFactor() || ks >= 0)) {
    const bool perFactor = hasSteinColumnPerFactor() != 0;
    const int moved = perFactor ? from : ks;
    const int count = perFactor ? n : std::min(stochasticCount_, steinColumns);
    if (moved < count) {
      for (int c = 0; c < count; ++c)
        if (c != moved) steinSources.push_back(c);
      int target = to;
      if (!perFactor) {
        // The stochastic factors before `to` once the factor has left its place.
        target = 0;
        for (int j = 0, seen = 0; j < n && seen < to; ++j) {
          if (j == from) continue;
          ++seen;
          if (typeIsStochastic(factors_[j])) ++target;
        }
      }
      target = std::min(target, static_cast<int>(steinSources.size()));
      steinSources.insert(steinSources.begin() + target, moved);
      // Columns past the factors' own are kept, unchanged, at the end.
      for (int c = count; c < steinColumns; ++c) steinSources.push_back(c);
    }
  }
  Factor* factor = factors_[from];
  CorrelationNode* node = nodes_[from];
  factors_.erase(factors_.begin() + from);
  nodes_.erase(nodes_.begin() + from);
  factors_.insert(factors_.begin() + to, factor);
  nodes_.insert(nodes_.begin() + to, node);
  if (!steinSources.empty()) rearrangeStein(steinSources);
  if (ks < 0) return 1;
  // Read after the vectors are rearranged, so it is the factor's new stochastic index. Example: m
  // = 3, ks = 2, kt = 1 gives order [0,2,1], and moved(r,c) = old(order[r], order[c]) permutes
  // rows and columns together.
  const int kt = getStochasticIndex(to);
  const int m = stochasticCount_;
  // order[new] = old stochastic index
  std::vector<int> order;
  order.reserve(m);
  for (int k = 0; k < m; ++k)
    if (k != ks) order.push_back(k);
  order.insert(order.begin() + kt, ks);
  std::vector<float> moved(static_cast<size_t>(m) * m);
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < m; ++c)
      moved[static_cast<size_t>(r) * m + c] =
          correlationMatrix_[static_cast<size_t>(order[r]) * m + order[c]];
  correlationMatrix_ = std::move(moved);
  return 1;
}

void FactorList::clear() {
  freeAll();
  steinFileName_.clear();
  steinSample_ = std::make_unique<SampleValues>();
  correlationMethod_ = kNoCorrelation;
}

Factor* FactorList::getFactor(int i) const {
  return i >= 0 && i < size() ? factors_[i] : nullptr;
}

CorrelationNode* FactorList::getNode(int i) const {
  return i >= 0 && i < size() ? nodes_[i] : nullptr;
}

// Returns -1 for an index outside the list, else 1 or 0. Callers such as buildGenerationOrder
// compare with 1.
int FactorList::isStochastic(int i) const {
  if (i < 0 || i >= size()) return -1;
  return typeIsStochastic(factors_[i]) ? 1 : 0;
}

int FactorList::isConstant(int i) const {
  if (i < 0 || i >= size()) return -1;
  return factors_[i]->getTypeId() == kConstantFactor ? 1 : 0;
}

int FactorList::isRelation(int i) const {
  if (i < 0 || i >= size()) return -1;
  return factors_[i]->getTypeId() == kRelationFactor ? 1 : 0;
}

// Example: for [S, C, S], factor 2 has stochastic index 1 and factor 1 has -1. The count walks the
// list, so each call costs O(i).
int FactorList::getStochasticIndex(int i) const {
  if (i < 0 || i >= size() || !typeIsStochastic(factors_[i])) return -1;
  int k = 0;
  for (int j = 0; j < i; ++j)
    if (typeIsStochastic(factors_[j])) ++k;
  return k;
}

int FactorList::getParentIndex(int i) const {
  if (i < 0 || i >= size()) return -1;
  return indexOfNode(nodes_[i]->parent);
}

void FactorList::setCorrelation(int i, int j, double value) {
  const int m = stochasticCount_;
  // The range test is written so that NaN fails it. A refused value leaves the matrix untouched,
  // and both halves are written so the matrix stays symmetric.
  if (i < 0 || j < 0 || i >= m || j >= m || !(value >= -1.0 && value <= 1.0)) return;
  correlationMatrix_[static_cast<size_t>(i) * m + j] = static_cast<float>(value);
  correlationMatrix_[static_cast<size_t>(j) * m + i] = static_cast<float>(value);
}

double FactorList::getCorrelation(int i, int j) const {
  const int m = stochasticCount_;
  if (i < 0 || j < 0 || i >= m || j >= m) return 0.0;
  return correlationMatrix_[static_cast<size_t>(i) * m + j];
}

// A root has depth 0. On a cycle the loop stops at size()+1 instead of running forever.
int FactorList::nodeDepth(const CorrelationNode* node) const {
  int depth = 0;
  // A forest read from a file is checked for cycles; the bound only guards lists built by hand.
  for (const CorrelationNode* p = node->parent; p && depth <= size(); p = p->parent) ++depth;
  return depth;
}

void FactorList::buildGenerationOrder() {
  clearGenerationOrder();
  const int n = size();
  int deepest = 0;
  for (const CorrelationNode* node : nodes_) deepest = std::max(deepest, nodeDepth(node));
  // Forest depths fill levels 0..deepest, Constant factors take level deepest+1 and Relation
  // factors take deepest+2. Example: deepest 1 gives levelCount_ 3 and four level vectors.
  // orderedFactors_ thus lists each parent before its children, then the constants, then the
  // relations.
  levelCount_ = deepest + 2;
  generationOrder_.assign(static_cast<size_t>(levelCount_) + 1, std::vector<int>());
  for (int i = 0; i < n; ++i) {
    int level;
    if (isRelation(i) == 1)
      level = levelCount_;
    else if (isConstant(i) == 1)
      level = levelCount_ - 1;
    else
      level = nodeDepth(nodes_[i]);
    generationOrder_[level].push_back(i);
  }
  orderedFactors_.clear();
  for (const auto& level : generationOrder_)
    orderedFactors_.insert(orderedFactors_.end(), level.begin(), level.end());
}

// Returns -1 outside the order, including before buildGenerationOrder.
int FactorList::getOrderedFactor(int k) const {
  if (k < 0 || k >= static_cast<int>(orderedFactors_.size())) return -1;
  return orderedFactors_[k];
}

void FactorList::clearGenerationOrder() {
  generationOrder_.clear();
  orderedFactors_.clear();
  levelCount_ = 0;
}

int FactorList::hasSteinColumnPerFactor() const {
  // An empty list always answers 0, while extra columns beyond size() still count as a column per
  // factor.
  return size() > 0 && steinSample_->getColumnCount() >= size() ? 1 : 0;
}

int FactorList::getSteinColumn(int i) const {
  if (i < 0 || i >= size()) return -1;
  if (hasSteinColumnPerFactor()) return i;
  const int k = getStochasticIndex(i);
  // A non-stochastic factor has k = -1, which passes the test and is returned as -1.
  return k < steinSample_->getColumnCount() ? k : -1;
}

std::unique_ptr<SampleValues> FactorList::takeSteinSample() {
  return std::exchange(steinSample_, std::make_unique<SampleValues>());
}

void FactorList::restoreSteinSample(std::unique_ptr<SampleValues> sample) {
  if (sample) steinSample_ = std::move(sample);
}

// Reads every line before steinSample_ is replaced, because `old` refers to the sample being
// replaced. Example: sources [0,2,1] exchanges columns 1 and 2, and sources[c] must be below the
// old column count.
void FactorList::rearrangeStein(const std::vector<int>& sources) {
  const SampleValues& old = *steinSample_;
  auto rearranged = std::make_unique<SampleValues>();
  rearranged->setOrdering(old.getOrdering());
  const int columns = static_cast<int>(sources.size());
  // An empty sample or no sources gives an empty sample that keeps the ordering.
  if (old.getLineCount() == 0 || columns == 0) {
    steinSample_ = std::move(rearranged);
    return;
  }
  rearranged->allocate(columns);
  std::vector<double> line(static_cast<size_t>(old.getColumnCount()));
  std::vector<double> moved(static_cast<size_t>(columns));
  for (int r = 0; r < old.getLineCount(); ++r) {
    if (!old.getLine(r, line.data())) {
      // The sample cannot be read back: no reference columns are better than shifted ones.
      steinSample_ = std::make_unique<SampleValues>();
      return;
    }
    for (int c = 0; c < columns; ++c) moved[static_cast<size_t>(c)] = line[static_cast<size_t>(sources[c])];
    rearranged->appendLine(moved);
  }
  steinSample_ = std::move(rearranged);
}

// The Stein file name is kept. Only a method that relied on the sample falls back to no
// correlation.
void FactorList::resetStein() {
  steinSample_ = std::make_unique<SampleValues>();
  if (correlationMethod_ == kSteinSample) correlationMethod_ = kNoCorrelation;
}

void FactorList::recountStochastic() {
  stochasticCount_ = 0;
  for (const Factor* factor : factors_)
    if (typeIsStochastic(factor)) ++stochasticCount_;
}

std::ostream& operator<<(std::ostream& out, const FactorList& list) {
  list.write(out);
  return out;
}

std::istream& operator>>(std::istream& in, FactorList& list) {
  list.read(in);
  list.setSourceLabel("Using factors from panel");
  return in;
}

// Refused because the text is written as one line of the factor file, where a break would shift
// every line after it.
int FactorList::setSourceLabel(const std::string& text) {
  if (hasLineBreak(text)) return 0;
  sourceLabel_ = text;
  return 1;
}

int FactorList::setSteinFileName(const std::string& text) {
  if (hasLineBreak(text)) return 0;
  steinFileName_ = text;
  return 1;
}

int loadFactorFile(const std::string& path, FactorList& list, std::string& errorText) {
  // The file's name becomes a line of the factor list (its source label).
  if (hasLineBreak(path)) {
    errorText = "Error opening factors file: a file name with a line break cannot be kept";
    return 0;
  }
  PlainFileStream in = openPlainFile(path);
  if (!in) {
    errorText = "Error opening factors file";
    return 0;
  }
  // Numbers are parsed in the classic locale, whatever the global locale is.
  useClassicLocale(in);
  const int ok = list.read(in);
  // Failing at end of input is accepted, while a read refusal, a bad stream or a parse failure
  // before the end is not. The label is set only on success.
  if (!ok || in.bad() || (in.fail() && !in.eof())) {
    errorText = list.getReadError().empty() ? "Error reading factors file" : list.getReadError();
    return 0;
  }
  list.setSourceLabel(path);
  return 1;
}

int saveFactorFile(const std::string& path, const FactorList& list, std::string& errorText,
                   std::string& warning) {
  std::string error;
  bool outOfMemory = false;
  const bool saved = saveFileSafely(
      path,
      [&](std::ostream& out) {
        // Returning out.good() makes a failed write count as a failed save, and saveFileSafely
        // also reports running out of memory separately.
        list.write(out);
        return out.good();
      },
      error, warning, &outOfMemory);
  if (!saved && outOfMemory) {
    errorText = "Not enough memory to save the factors file\n" + path;
    return 0;
  }
  if (!saved) {
    errorText = "Error opening file for output";
    if (!error.empty()) errorText += ": " + error;
    return 0;
  }
  return 1;
}

}  // namespace pyxtar
