#pragma once

#include <QIcon>
#include <QString>
#include <string_view>

namespace markwise {

// The picture of a tool-bar button, by its key (all tool bars share them):
// the desktop's icon theme where it has a fitting icon that can be drawn,
// otherwise a small picture drawn here, so no button is ever blank.
QIcon ToolIcon(std::string_view key);

// The picture drawn here for a key; a question mark for an unknown key.
QIcon DrawnToolIcon(std::string_view key);

// The icon-theme name for a key; empty where no theme name fits.
QString ThemeIconName(std::string_view key);

}  // namespace markwise
