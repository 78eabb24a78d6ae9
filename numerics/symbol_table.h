#pragma once
// The one process-wide table of named doubles of the expression language. Relation factors, the
// internal model, the model link's derived outputs and the expression checks of the windows all
// share it: they hand known values in as assignment statements and read results back by name.

#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

class SymbolTable {
 public:
  static constexpr int kCapacity = 499;

  struct Entry {
    std::string name;
    double value = 0.0;
  };

  // The process-wide table.
  static SymbolTable& instance();

  // Removes every entry.
  void clear();

  // Number of entries.
  int count() const { return static_cast<int>(entries_.size()); }

  // Entry i (0 <= i < count()) in name order: byte order, case-sensitive.
  const Entry& entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

  // The value of the entry with that name, or nullptr when there is none. The pointer stays
  // valid until the next insertion or clear.
  const double* find(std::string_view name) const;

  // The value of the entry with that name; the entry is inserted with 0.0 when absent. Returns
  // nullptr when the name is absent and the table already holds kCapacity entries. The pointer
  // stays valid until the next insertion or clear.
  double* findOrInsert(std::string_view name);

 private:
  SymbolTable();
  // Index of the first entry whose name is not less than `name` (binary search).
  std::size_t lowerBound(std::string_view name) const;

  std::vector<Entry> entries_;
};

// The process-wide table (same as SymbolTable::instance()).
inline SymbolTable& symbolTable() { return SymbolTable::instance(); }

}  // namespace pyxtar
