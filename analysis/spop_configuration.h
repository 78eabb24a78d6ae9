#pragma once
// The post-processor state of a study: the model's output variables with one user value each, the
// names selected for analysis (output variables or expressions over them, which may carry time
// references that the model link evaluates), the sensitivity result of the study's sampling design
// and the uncertainty results; and the post-processor section that stores them.
//
// The sensitivity result holds values only for the outputs they were computed for: every change of
// the selection drops its values (the result keeps its kind and settings and is computed again),
// and a section whose result names other outputs than its selection reads back without values.
//
// Section (no header line of its own): the selection count, one selected name a line; the record
// count, then per record its name line and its value line; the remembered post-processor
// directory (an empty line when none); the result block (kind first) or "-1" without a result;
// after a result that holds values, the line "outputs of the indexes = N" and the N selected
// names it was computed for, one a line; the uncertainty block. Names are whole lines: a line
// break inside a name is written as a blank. A section without that list (as older files are)
// keeps the result's kind and settings but not its values.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/sa_result.h"
#include "analysis/ua_results.h"

namespace pyxtar {

struct SpopRecord {
  std::string name;
  float value = 1.0f;  // never negative, always finite
};

class SpopConfiguration {
 public:
  SpopConfiguration();
  SpopConfiguration(const SpopConfiguration& other);
  SpopConfiguration& operator=(const SpopConfiguration& other);
  ~SpopConfiguration();

  // Clears this configuration and copies the records, the selection, a copy of the result (by its
  // kind), the modified flag and the uncertainty results.
  void assign(const SpopConfiguration& src);
  // Exchanges the two configurations whole; needs no memory.
  void swap(SpopConfiguration& other) noexcept;
  // Frees the records, the selection and the result and clears the uncertainty results; the
  // modified flag keeps its value.
  void clear();

  // Clears, then one record per name with the value 1.0.
  void setVariables(const std::vector<std::string>& names);
  // Replaces the result by an empty one for the study's sampling method code. 0 when the class of
  // that method is not available (the configuration then holds no result).
  int createResult(int samplingMethodCode);
  // Stores v in record i when v is a finite number >= 0 and i is a record; 0 otherwise (nothing
  // changes).
  int setValue(int i, float v);

  // Each change of the selection sets the modified flag and drops the result's values. A name is
  // in the selection once: adding one that is there already changes nothing (0).
  int addSelected(const std::string& name);
  int isSelected(const std::string& name) const;
  // 0 when i is no position of the selection (nothing changes).
  int removeSelected(int i);
  void clearSelected();
  // Discards the result, appends the names not selected yet and sets the modified flag.
  void appendSelection(const std::vector<std::string>& names);
  // Replaces the result by a copy of r, a result of the present selection; nothing when r is null.
  void setResult(const SaResult* r);

  int getRecordCount() const { return static_cast<int>(records_.size()); }
  const SpopRecord* getRecord(int i) const;
  const std::vector<std::string>& getSelection() const { return selection_; }
  int getSelectionCount() const { return static_cast<int>(selection_.size()); }
  SaResult* getResult() { return result_.get(); }
  const SaResult* getResult() const { return result_.get(); }
  UaResults& getUaResults() { return uaResults_; }
  const UaResults& getUaResults() const { return uaResults_; }
  int isModified() const { return modified_; }
  void setModified(int modified) { modified_ = modified ? 1 : 0; }

  // The section. A malformed section leaves the stream failed (what was read stays).
  static void write(std::ostream& out, const SpopConfiguration& configuration);
  static void read(std::istream& in, SpopConfiguration& configuration);

 private:
  // The selection changed: whatever the result computed no longer belongs to it.
  void selectionChanged();

  std::unique_ptr<SaResult> result_;
  std::vector<std::string> selection_;
  UaResults uaResults_;
  std::vector<SpopRecord> records_;
  int modified_ = 0;
};

}  // namespace pyxtar
