#pragma once
// Values of one factor at given probabilities, as the sample generation draws them: through the
// factor's cumulative table, a Discrete factor at one of the values it can take. Shared by the
// correlation previews and the Fixed samples table.
namespace pyxtar {

class Factor;

// Replaces each probability in values[0 .. count-1] by the factor's value there. 0 when the
// factor is not a distribution or its cumulative table cannot be built (values untouched).
int factorValuesAt(Factor& factor, double* values, int count);

}  // namespace pyxtar
