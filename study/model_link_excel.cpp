// ModelLink::runExcel: the workbook model of a study, run through LibreOffice Calc.

#include <span>

#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "study/model_link.h"

namespace pyxtar {

int ModelLink::runExcel(const std::vector<std::string>& factorNames, const SampleValues& samples,
                        const SpreadsheetModelHooks& hooks) {
  RunResults fresh;
  if (!runExcelInto(factorNames, samples, hooks, fresh)) return 0;
  clearResults();  // the model stays: only the results are this run's
  installResults(std::move(fresh));
  return 1;
}

int ModelLink::runExcelInto(const std::vector<std::string>& factorNames, const SampleValues& samples,
                            const SpreadsheetModelHooks& hooks, RunResults& fresh) {
  if (!fresh.isUsable()) return fail(fresh.errorText());
  SpreadsheetModelRun run;
  run.workbookPath = outputFile_;
  run.writeInputs = kind_ != ModelKind::OutputFile;
  run.factorNames = factorNames;
  run.samples = &samples;
  run.hooks = hooks;
  SpreadsheetModelSink sink;
  sink.setNames = [&fresh](const std::vector<std::string>& names) {
    fresh.setVariableNames(names);
    fresh.setTimeMode(TimeMode::None);
    return 1;
  };
  sink.addRun = [&fresh](const std::vector<double>& values) {
    fresh.beginRun();
    return fresh.addTimePoint(0.0, std::span<const double>(values));
  };
  std::string error;
  if (!runSpreadsheetModel(run, sink, error)) return fail(error);
  if (!fresh.finish()) return fail(fresh.errorText());
  if (!fresh.problem().empty()) return fail(fresh.problem());
  // The results are paired with the sample: a workbook of another number of runs is refused, as a
  // model output file is (a workbook read without a sample is taken as it is).
  const int rows = samples.getLineCount();
  if (const int runs = fresh.runCount(); rows > 0 && runs != rows) {
    return fail("The \"Outputs\" sheet holds " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                " for a sample of " + std::to_string(rows) + (rows == 1 ? " row" : " rows") +
                ": every row of numbers below its names counts as a run, also rows of formulas "
                "filled below the sample's");
  }
  return 1;
}

int ModelLink::runExcel(const PrepConfiguration& prep, const SpreadsheetModelHooks& hooks) {
  const FactorList& factors = prep.getFactors();
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(factors.size()));
  for (const Factor* factor : factors.getFactors()) names.push_back(factor->getName());
  return runExcel(names, prep.getSamples(), hooks);
}

}  // namespace pyxtar
