#pragma once
// Conversions between the program's UTF-8 std::string texts and Qt's QString.

#include <QString>

#include <string>
#include <string_view>

namespace pyxtar {

inline QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text) { return text.toStdString(); }

}  // namespace pyxtar
