#pragma once
// The model output file: the text file through which an external model hands its results to the
// program.
//
//   the number of output variables (at least 1)
//   one name a line (the name ends at its first blank; characters that cannot stand in a name are
//     replaced by "_" with a warning; a leading digit or a repeated name makes the file invalid)
//   a time line: "time = no" for scalar outputs, "yes" after the "=" for time series
//   the number of runs (at least 1)
//   without time data, per run the values of all variables (white space separated)
//   with time data, per run r from 0: a line holding a word and r ("RUN 0"), the number of time
//     points, then per time point a line with the time and the values of all variables

#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "study/run_results.h"

namespace pyxtar {

// Shows a message to the user in a modal box with the given title ("Error" or "Warning").
using ModelMessageFn = std::function<void(std::string_view title, std::string_view text)>;

// A variable name as the file gives it, cut at its first blank and with every character of the
// replaced set turned into "_" (£ and ç count as one character each).
std::string repairModelVariableName(std::string_view line);

// Reads a model output file into `results`, which must be fresh (empty, with its data file).
// Returns 1 when the whole file was read; 0 otherwise, with `results` in an unspecified state
// (callers throw it away). `message` (may be empty) receives the "Error" and "Warning" boxes.
int readModelOutputFile(std::istream& in, RunResults& results, const ModelMessageFn& message);

// The same for a file path ("\" separators are accepted).
int readModelOutputFile(const std::string& path, RunResults& results,
                        const ModelMessageFn& message);

// A path as this system opens it: as written when it exists, else with its "\" separators read as
// "/" (paths of studies written on another system).
std::string localPath(std::string_view path);

}  // namespace pyxtar
