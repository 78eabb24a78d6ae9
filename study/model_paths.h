#pragma once
// The paths of a model as the user types or a study stores them: the program to run and its
// model output file. A relative path is read against the main directory, the working directory of
// the model programs, at selection and at Start alike: never against whatever folder a file
// browser visited last.

#include <string>

namespace pyxtar {

// `path` made absolute against `mainDirectory` (itself made absolute against the current
// directory, which the program never changes) when it is relative; "" stays "". "\" is an
// ordinary character of a name here, but paths of older studies use it as the separator: the path
// is taken as written when that file exists, or when its directory exists and the directory of the
// path read with "/" for "\" does not (an output file a first run has still to write); else it is
// read with "/" for "\".
std::string modelPath(const std::string& path, const std::string& mainDirectory);

// Why the program at `path` (already resolved) cannot be started as a model, or "" when it can
// (as far as can be told before starting it): a regular file we may read and execute, which is a
// compiled program or a script whose first line "#!" names its interpreter.
std::string programStartProblem(const std::string& path);

}  // namespace pyxtar
