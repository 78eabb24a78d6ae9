#pragma once
// The selected-samples file: a sample file (".sam") holding only some rows of the study's sample,
// chosen in the cobweb plot or the scattergram, with the study's factor list and method record.
//
// Blocks: "0" (never fixed) / the selected rows as a sample matrix / statistics flag /
// [statistics of the selected rows] / factor list / [method record with executions = the saved
// row count; for Fixed samples its rows are the selected rows] / an empty directory line / the
// file's own path. The study itself is never changed.
#include <string>
#include <vector>

namespace pyxtar {

class PrepConfiguration;

// Writes the rows (indices into the study's sample, in the order given) to `path` through a
// temporary file beside it. 1 on success; 0 with `error` set, the target left as it was. A path
// holding a line break is refused with "Incorrect file name". A save done that the disk may lose
// in a power cut leaves the warning to show in `warning` (else empty). A save that cannot get its
// memory (to gather the rows or to write them) fails so, "Not enough memory to save <path>" in
// `error`, and sets `*outOfMemory` (when given; cleared otherwise).
int saveSelectedSamples(const PrepConfiguration& prep, const std::vector<int>& rows,
                        const std::string& path, std::string& error, std::string& warning,
                        bool* outOfMemory = nullptr);

}  // namespace pyxtar
