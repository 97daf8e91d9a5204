#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace markwise {

// The app layer speaks UTF-8 std::string; Qt speaks QString.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text) {
  return text.toStdString();
}

}  // namespace markwise
