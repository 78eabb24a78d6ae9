/*
 * Keeps the entries in a vector sorted by name, so find and findOrInsert both locate a name with
 * one binary search through lowerBound. findOrInsert inserts a missing name at the position that
 * search returns, which keeps the order that entry(i) exposes. Growth stops at kCapacity entries.
 */
#include "numerics/symbol_table.h"

namespace pyxtar {

// findOrInsert never grows the table past kCapacity, so reserving that much up front means the
// vector never reallocates.
SymbolTable::SymbolTable() { entries_.reserve(kCapacity); }

SymbolTable& SymbolTable::instance() {
  static SymbolTable table;
  return table;
}

void SymbolTable::clear() { entries_.clear(); }

std::size_t SymbolTable::lowerBound(std::string_view name) const {
  // std::string_view compares through char_traits<char>, which orders bytes as unsigned char.
  std::size_t low = 0;
  std::size_t high = entries_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (std::string_view(entries_[mid].name) < name) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

const double* SymbolTable::find(std::string_view name) const {
  const std::size_t at = lowerBound(name);
  if (at < entries_.size() && entries_[at].name == name) return &entries_[at].value;
  return nullptr;
}

double* SymbolTable::findOrInsert(std::string_view name) {
  const std::size_t at = lowerBound(name);
  if (at < entries_.size() && entries_[at].name == name) return &entries_[at].value;
  if (entries_.size() >= static_cast<std::size_t>(kCapacity)) return nullptr;
  // Inserting at the lower bound keeps the names sorted. Every later entry shifts one place, so a
  // pointer handed out earlier may now point at another entry's value.
  auto it = entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{std::string(name), 0.0});
  return &it->value;
}

}  // namespace pyxtar
