#pragma once
// A whole study: the pre-processor section, the model section and the post-processor section,
// each with a flag telling whether it is part of the study, and the project file it belongs to.
//
// Project file (".psc"), text, every header a line of its own:
//   "Prep Configuration" and the pre-processor section (the sample file text), or
//   "No Prep Configuration";
//   "Model Configuration", the model section and one empty line, or "No Model Configuration";
//   "Spop Configuration" and the post-processor section, or "No Spop Configuration".
//
// The study's own Configuration (made with the main directory) reads the remembered directories
// from "config.dat" when it is made and writes them back when it is destroyed; temporary ones
// (a project being loaded) leave config.dat and the remembered directories alone.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "analysis/spop_configuration.h"
#include "prep/prep_configuration.h"
#include "study/model_link.h"

namespace pyxtar {

class Configuration {
 public:
  // The text shown for a study that has no project file yet.
  static constexpr const char* kNoFile = "NO FILE";
  // Why sample rows that no longer belong to the factors are neither run, analysed nor shown.
  static constexpr const char* kSampleOutdated =
      "The sample was made for other factors or another sampling method: generate the samples "
      "again";

  // A temporary configuration: no config.dat.
  Configuration();
  // The study's configuration: reads config.dat in `mainDirectory` now and writes it when
  // destroyed.
  explicit Configuration(const std::string& mainDirectory);
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // --- sections ---
  PrepConfiguration& getPrep() { return prep_; }
  const PrepConfiguration& getPrep() const { return prep_; }
  ModelLink& getModel() { return model_; }
  const ModelLink& getModel() const { return model_; }
  SpopConfiguration& getSpop() { return spop_; }
  const SpopConfiguration& getSpop() const { return spop_; }
  int hasPrep() const { return hasPrep_; }
  int hasModel() const { return hasModel_; }
  int hasSpop() const { return hasSpop_; }

  // Each set installs a deep copy and marks the section present (setModel: 0 when the run data
  // could not be copied; the section held stays as it was). Each reset installs a fresh section
  // and marks it absent.
  void setPrep(const PrepConfiguration& prep);
  // The same for a section about to be thrown away (a file just read): it is taken over whole,
  // with no copy of its sample rows; `prep` is left with the section this study held.
  void takePrep(PrepConfiguration& prep);
  // takePrep, and the post-processor section reset (a sample loaded or imported alone).
  void takePrepWithoutSpop(PrepConfiguration& prep);
  // The three sections of a file just read, taken over whole and marked present; the file pairs
  // its sample with its factors and its results with both. Each argument is left with the section
  // this study held.
  //
  // Every change of the study above, and assign, takeOver and read, makes what needs memory aside
  // first and then puts it in place in steps that cannot fail: when memory runs out
  // (std::bad_alloc reaches the caller) the study is as it was.
  void takeSections(PrepConfiguration& prep, ModelLink& model, SpopConfiguration& spop);
  int setModel(const ModelLink& model);
  void setSpop(const SpopConfiguration& spop);
  // A post-processor section made aside, put in place whole (`spop` gets the one held): cannot
  // fail.
  void takeSpop(SpopConfiguration& spop) noexcept;
  void resetPrep();
  void resetModel();
  void resetSpop();
  // All three resets; the project file stays.
  void resetAll();

  // --- what the sample and the model results were made from ---
  // The sample values are computed from the factors' distributions, parameters and own
  // truncations, the correlations and the sampling design (not from names, notes or the default
  // truncations); the model results from the sample values and the model (with the factor names
  // for a model that reads them). Each is recorded when the rows or the results are made or
  // installed (a generation, a run, a whole section set, a file read: a file pairs what it holds);
  // the checks compare the study with the record and cost the same whatever the sample's size
  // (the sample's values are named by their revision). What no longer belongs is kept but neither
  // run, analysed nor saved; nothing is deleted by a check.
  //
  // The definition of an edited pre-processor section (PrepConfiguration::copyDefinitionFrom):
  // the sample rows and the results stay, recorded as made for the section as it was. Needs no
  // memory; `edited` is left with the former definition.
  void setPrepKeepingSample(PrepConfiguration& edited) noexcept;
  // The same for the model choice (ModelLink::copyChoiceFrom): the results stay.
  void setModelKeepingResults(ModelLink& edited) noexcept;
  // The sample rows now held were made for the section's factors and design (a generation).
  void recordSampleOrigin();
  // The model results now held were computed from the study as it is now (a run, a read file).
  void recordResultsOrigin();
  // The same in two steps, for a job that must not fail once its results are in place: what
  // would be recorded, computed beforehand (it needs memory), and its installation, which cannot
  // fail. The sample's record is that of its factors and design as they are now; the results'
  // record is the model's as it is now with the sample's revision at the time of installation.
  std::uint64_t sampleOriginNow() const;
  void setSampleOrigin(std::uint64_t origin) noexcept;
  std::uint64_t modelOriginNow() const;
  void setResultsOrigin(std::uint64_t model) noexcept;
  // The sample rows (when there are any) belong to the section's factors and design.
  bool sampleFitsFactors() const;
  // The same for the factors and design of `definition`: whether the rows would still belong to
  // the section once it took that definition.
  bool sampleFitsDefinition(const PrepConfiguration& definition) const;
  // "" when the model results belong to the study's sample, factors and model; otherwise why not,
  // in the words the user reads.
  std::string resultsProblem() const;
  // What a save would leave out because it no longer belongs to the study, and why, in the words
  // the user reads; "" when the file takes everything the study holds.
  std::string leftOutOnSave() const;
  // Takes over the sections present in `other` (copies), resets the others, and takes its
  // project file. 0 when the model's run data could not be copied: then nothing changes.
  int assign(const Configuration& other);
  // The same for a configuration about to be thrown away (a project file just read): its
  // pre-processor section, sample rows included, is taken over whole instead of copied, so that
  // a large sample needs its memory once. `other` is left with what this study held.
  int takeOver(Configuration& other);

  // --- project file ---
  // "NO FILE" until the study has a project file.
  const std::string& getFileName() const;
  bool hasFileName() const { return hasFileName_; }
  // The study no longer belongs to its project file: "NO FILE" again, and save() refuses.
  void forgetFileName();

  // Reads a project file into this object (sections present in the file are read, the others
  // left as they are). The path becomes the project file also when the load fails. 1 / 0.
  int load(const std::string& path);
  // Saves under the current project file (0 when there is none) or under `path`, which becomes
  // the project file once the save succeeded. The previous file is replaced only by a complete
  // new one. 1 / 0 with the reason in the error text. A save done that the disk may lose in a
  // power cut (it did not take the file's folder) leaves the warning to show in getSaveWarning().
  // A save that cannot get its memory is a failed save like any other (the study, its file name
  // and the file as they were); saveRanOutOfMemory() then tells it, and the error text says so.
  int save();
  int save(const std::string& path);
  bool saveRanOutOfMemory() const { return saveOutOfMemory_; }

  // The project file layout on an open stream. read fails (0, stream failed) on a header line
  // that is neither the section's header nor its "No ..." line; a file read pairs the sample and
  // the results it holds. write leaves out what no longer belongs to the study: sample rows made
  // for other factors or another design, and model results (with the post-processor section)
  // computed from another sample or model.
  int read(std::istream& in);
  int write(std::ostream& out);

  const std::string& getErrorText() const { return errorText_; }
  // The warning of the last save that went through, empty when it has none.
  const std::string& getSaveWarning() const { return saveWarning_; }

 private:
  // assign and takeOver: `taken`, when given, is other's pre-processor section, taken whole.
  int installSections(const Configuration& other, PrepConfiguration* taken);
  int saveTo(const std::string& path);
  // The results were computed for sample rows that no longer belong to the factors, or from
  // another sample or model than the study's (a count that differs is not known to be either).
  bool resultsOutdated() const;

  ModelLink model_;
  int hasModel_ = 0;
  PrepConfiguration prep_;
  int hasPrep_ = 0;
  std::string fileName_;
  bool hasFileName_ = false;
  SpopConfiguration spop_;
  int hasSpop_ = 0;

  // What the sample rows and the model results were made from; none: there are none (or nothing is
  // known against them).
  struct ResultsOrigin {
    std::uint64_t sampleRevision;  // SampleValues::getRevision of the rows run
    std::uint64_t model;           // the model (and the names it read)
  };
  std::optional<std::uint64_t> sampleOrigin_;
  std::optional<ResultsOrigin> resultsOrigin_;

  // Set for the study's own configuration: where config.dat lives.
  std::string mainDirectory_;
  bool ownsRememberedDirectories_ = false;
  std::string errorText_ = "No errors";
  std::string saveWarning_;
  bool saveOutOfMemory_ = false;  // of the last save
};

// The post-processor file (".spc") and the demo configurations (".dem"): the pre-processor, model
// and post-processor sections one after the other, without headers (MainController::
// loadAnalysisFile reads it). The file is replaced only by a complete new one; nothing is written
// after the first section that fails. 1 / 0 with the reason in `error`; a save done that the disk
// may lose in a power cut leaves the warning to show in `warning` (else empty).
// A save that cannot get its memory says so in `error` and sets `*outOfMemory` (when given).
int saveAnalysisFile(const std::string& path, const PrepConfiguration& prep, ModelLink& model,
                     const SpopConfiguration& spop, std::string& error, std::string& warning,
                     bool* outOfMemory = nullptr);

}  // namespace pyxtar
