#pragma once
// The internal model: a model defined inside the program as a list of named input factors and an
// ordered list of named expressions of the expression language. Each expression is a model output
// (kind 1) or an internal variable (kind 0) that later expressions may use. For one sample row the
// expressions are evaluated in order; the values of the outputs are the model's results.
//
// The model keeps itself consistent while it is edited: names follow the language's identifier
// rules, an expression may only use the factors and the expressions before it, and every factor
// and expression knows which expressions use it (recomputed from the texts after every change), so
// nothing in use can be deleted. It reads and writes the ".imd" layout, which the model section of
// a project file embeds.
//
// Operations that can fail return 1 on success and 0 on failure and leave the message in the
// error text ("noerror" at construction and after write).

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numerics/expression.h"

namespace pyxtar {

struct ModelFactorEntry {
  std::string name;
  std::vector<int> uses;  // positions of the expressions whose text uses this factor
};

struct ModelExpressionEntry {
  std::string name;
  std::string text;       // one line of the expression language
  short kind = 0;         // 1 model output, 0 internal variable; other values are kept as they are
  double value = 0.0;     // its result in the last evaluation
  std::vector<int> uses;  // positions of the later expressions whose text uses this name
};

// The rows of a link that pair two different names, as the user reads them: one line
// "Model input a takes the values of sample factor b." per row, each ended by a line break.
std::string otherNamePairsText(const std::vector<std::pair<std::string, std::string>>& pairs);

class InternalModel {
 public:
  static constexpr int kMaxExpressions = 500;

  InternalModel();
  InternalModel(const InternalModel& other);
  InternalModel& operator=(const InternalModel& other);
  ~InternalModel() = default;

  // Deep copy of name, file name, factors and expressions; error text "noerror"; values are not
  // copied (the next evaluation sets them).
  void assign(const InternalModel& other);
  // Back to an empty model named "noname" of file "nofile", error text "noerror".
  void clear();

  // "" gives "noname"; line breaks become blanks (the name is one line of the file).
  void setName(std::string_view name);
  // "" gives "nofile"; line breaks become blanks.
  void setFileName(std::string_view fileName);
  const std::string& getName() const { return name_; }
  const std::string& getFileName() const { return fileName_; }
  const std::string& getErrorText() const { return errorText_; }

  int getFactorCount() const { return static_cast<int>(factors_.size()); }
  int getExpressionCount() const { return static_cast<int>(expressions_.size()); }

  // The name rule for factors and expressions, shared by the editor and the file reader: a name
  // of the expression language. Refusal leaves "Incorrect name format".
  int checkName(std::string_view name);

  int addFactor(std::string_view name);
  int renameFactor(int position, std::string_view newName);
  // Takes the factor out of `from` and inserts it at `to` of the shortened list; nothing happens
  // unless both lie in 0 .. count - 1. Every text goes on reading the factors it names, now at
  // their new positions.
  void moveFactor(int from, int to);
  // nullptr: "No Factor to delete".
  int deleteFactor(const char* name);
  int deleteFactor(std::string_view name) { return deleteFactor(std::string(name).c_str()); }
  // nullptr and "Index out of range" outside the list.
  const char* getFactorName(int position);
  // The positions of the expressions that use factor `position` (empty outside the list).
  std::vector<int> getFactorUses(int position) const;

  int addExpression(int position, std::string_view name, std::string_view text, int kind);
  int modifyExpression(int position, std::string_view name, std::string_view text, int kind);
  int deleteExpression(int position);
  const char* getExpressionName(int position);
  const char* getExpressionText(int position);
  int getExpressionKind(int position);
  std::vector<int> getExpressionUses(int position) const;

  int getOutputCount() const;
  int getInternalCount() const;
  // Name of the i-th expression of kind 1 (respectively 0) in list order; nullptr and
  // "Index out of Range" when there is none.
  const char* getOutputName(int i);
  const char* getInternalName(int i);

  // Runs `text` as the expression at `position` with trial values for every factor and every
  // earlier expression; refuses a text of more than one statement, a syntax error and any name
  // that is neither a factor nor an expression before `position`. A division by zero at the trial
  // values refuses nothing.
  int checkExpression(int position, std::string_view text);

  // Evaluates the model for one sample row: `inputs` holds one value per factor in factor order,
  // `outputs` receives the values of the kind-1 expressions in list order (room for
  // getOutputCount()). On failure: "Error evaluating model", outputs untouched.
  int evaluate(std::span<const double> inputs, std::span<double> outputs);

  // The program text that evaluates expression `position` for the given inputs, with the values
  // the earlier expressions got in this evaluation: the earlier expressions the text uses from
  // position - 1 down to 0, then the factors it uses from last to first, each as
  // "name = value;" on its own line, then "rEsUlTtOtAl = text". False when a value is not finite.
  bool evaluationProgram(int position, std::span<const double> inputs, std::string& program) const;

  // The ".imd" layout. write: error text "noerror" first; the caller judges success by the stream.
  static void write(std::ostream& out, InternalModel& model);
  // The ".imd" layout of a model as a text: two models that give the same text compute the same.
  static std::string layoutText(const InternalModel& model);
  // Reads one ".imd" layout into `model` (emptied first). On failure the model is left empty with
  // the message in its error text and the stream's fail state set; on success the error text is ""
  // and 1 is returned.
  static int read(std::istream& in, InternalModel& model);

  // Whole files, saved safely (the previous file survives a failed save). 1 / 0 with the error text;
  // a save done that the disk may lose in a power cut leaves the warning to show in
  // getSaveWarning().
  int writeFile(const std::string& path);
  const std::string& getSaveWarning() const { return saveWarning_; }
  int readFile(const std::string& path);
  // Whether two models compute the same: the same name, inputs and expressions (names, texts,
  // kinds). `inputOrderCounts` false: the inputs are compared as a set of names, since the order
  // in which a model takes its inputs is the study's link with its sample, not the model's own.
  // File names are not compared.
  bool sameModel(const InternalModel& other, bool inputOrderCounts) const;
  // Whether the model's file holds this model (its inputs possibly in another order): false when
  // the model has no file ("nofile"), or its file cannot be read or holds another model now.
  bool fileHoldsThis() const;
  // The model keeps its file name only while that file holds this very model: a model changed
  // since it was read or written (or whose file is gone or holds another model now) has no file
  // any more ("nofile").
  void forgetFileUnlessItHoldsThis();

  // The link with a sample: input i takes the sample's column i. When the model has as many
  // inputs as `sampleFactors` names and every input is named as a sample factor, the inputs are
  // put in the sample's order, each beside its namesake; true then. Otherwise nothing changes.
  bool pairInputsByName(const std::vector<std::string>& sampleFactors);
  // The rows of the link that pair two different names: (input name, sample factor name), in
  // row order; rows without an input or without a factor are not listed.
  std::vector<std::pair<std::string, std::string>> pairsOfOtherNames(
      const std::vector<std::string>& sampleFactors) const;

 private:
  int fail(const char* message);
  // `reading`: what a model file holds is taken as the rules of its time accepted it: a text of more
  // than one statement, and an expression named as a factor, still load.
  int checkText(int position, std::string_view text, bool reading);
  int insertExpression(int position, std::string_view name, std::string_view text, int kind,
                       bool reading);
  // Derives the uses, what each text reads and (at the next evaluation) the compiled programs
  // from the names again; every edit of the factors or the expressions ends with it, and a copy
  // derives them for itself.
  void rebuildUses();
  bool isKnownBefore(std::string_view name, int position) const;
  int findFactor(std::string_view name) const;
  int findExpression(std::string_view name) const;
  const ModelExpressionEntry* nthOfKind(int i, int kind) const;

  // What each expression's text reads: factors and earlier expressions, in descending position
  // order (the order in which their values go in front of the text). Rebuilt with the uses.
  struct Reads {
    std::vector<int> factors;
    std::vector<int> expressions;
  };

  std::string name_;
  std::string fileName_;
  std::string errorText_;
  std::string saveWarning_;  // of the last writeFile that went through
  std::vector<ModelFactorEntry> factors_;
  std::vector<ModelExpressionEntry> expressions_;
  std::vector<Reads> reads_;

  // Every expression compiled once for evaluate, with the slots that receive the values of what
  // it reads; built at the first evaluation after a change. An expression that does not compile
  // (or reads a name its program has no slot for) runs through the interpreter instead.
  struct Compiled {
    bool usable = false;
    CompiledProgram program;
    int resultSlot = -1;
    std::vector<std::pair<int, int>> expressionSlots;  // (slot, expression position)
    std::vector<std::pair<int, int>> factorSlots;      // (slot, factor position)
  };
  void compileExpressions();
  std::vector<Compiled> compiled_;
  bool compiledValid_ = false;
  std::vector<double> slots_, stack_;
};

}  // namespace pyxtar
