#pragma once
// The replicated Latin hypercube design: r replicates of one m-point Latin hypercube; every
// replicate holds the same m values per factor, paired differently. Replicate t occupies rows
// t m .. t m + m - 1. For every factor and every one of its m values the design records the row of
// each replicate in which the factor takes that value (the replicate index), which the
// importance-measure result reads.
//
// Pairing of a replicate: Iman-Conover ranks for m rows (correlation methods 0, 1 and 2: the list's
// matrix, the identity under method 2), each replicate with its own seed drawn from the design's
// stream; or, under method 3, the ranks of the Stein reference sample, block t for replicate t.
//
// Method record: seed, executions, factor count, choice, m, r; per factor its entry's value, a TAB
// and its name; per factor and value one line of r row numbers, each followed by a TAB.
#include <memory>
#include <string>
#include <vector>

#include "prep/correlation.h"
#include "prep/sampling_method.h"

namespace pyxtar {

// One factor of the design dialog: the dialog toggles the value between 0 and 1 and does not list
// entries holding -1. The design only stores the entries and writes them.
struct RepLatinEntry {
  std::string name;
  int value = 0;
  bool operator==(const RepLatinEntry&) const = default;
};

// factorCount x m x r row numbers; entries never set hold 0.
class ReplicateIndex {
 public:
  ReplicateIndex() = default;
  ReplicateIndex(int factors, int values, int replicates);

  bool empty() const { return rows_.empty(); }
  int getFactors() const { return factors_; }
  int getValues() const { return values_; }
  int getReplicates() const { return replicates_; }
  // The r rows of factor f's q-th value; null outside the table.
  const int* get(int f, int q) const;
  int* get(int f, int q);
  bool operator==(const ReplicateIndex&) const = default;

 private:
  int factors_ = 0;
  int values_ = 0;
  int replicates_ = 0;
  std::vector<int> rows_;
};

class RepLatinSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Replicated Latin Hypercube";

  RepLatinSampling();
  RepLatinSampling(const RepLatinSampling& other);
  RepLatinSampling& operator=(const RepLatinSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  // Stores n only when n > 0; returns n.
  int setFactorCount(int n) override;
  void resetGeneration() override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;

  // Values below 1 change nothing; otherwise the generation is reset and the value stored.
  void setBaseDesignSize(int m);
  void setReplications(int r);
  void setChoice(int choice) { choice_ = choice; }
  int getBaseDesignSize() const { return baseDesignSize_; }
  int getReplications() const { return replications_; }
  int getChoice() const { return choice_; }
  int getPhase() const { return phase_; }

  // The r rows of factor f's q-th smallest value; null without a table or outside it.
  const int* getReplicateIndex(int f, int q) const;
  const ReplicateIndex& getReplicateIndexTable() const { return replicateIndex_; }

  int getEntryCount() const { return static_cast<int>(entries_.size()); }
  // -2 outside the entries.
  int getEntryValue(int i) const;
  // Null outside the entries.
  const std::string* getEntryName(int i) const;
  // Inserts before `position`, or appends when position is not below the entry count.
  void insertEntry(RepLatinEntry entry, int position);
  int removeEntry(int i);
  int setEntryValue(int i, int value);
  int setEntryName(int i, const std::string& name);

 private:
  int checkEntryIndex(int i);
  // The current replicate's copy: the first m rows, into replicate_ (column by column).
  int loadReplicate(const SampleValues& samples, int n, int m);
  // Replicate t's rows take replicate_; with `copy` its m rows are appended once more.
  int storeReplicate(SampleValues& samples, int n, int m, int t, bool copy);

  int phase_ = 0;
  std::unique_ptr<RankCorrelation> rankCorrelation_;
  std::unique_ptr<SteinReorder> steinReorder_;
  int stochasticIndex_ = 0;
  std::vector<double> columnBuffer_;
  ReplicateIndex replicateIndex_;
  int baseDesignSize_ = 1;
  int replications_ = 1;
  int currentReplicate_ = 0;
  int choice_ = 0;
  std::vector<RepLatinEntry> entries_;
  std::vector<double> row_;
  // The replicate being paired, m values per factor, factor after factor.
  std::vector<double> replicate_;
};

}  // namespace pyxtar
