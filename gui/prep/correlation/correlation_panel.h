#pragma once
// The correlation window.
namespace pyxtar {
class CorrelationPanel {};
}  // namespace pyxtar
