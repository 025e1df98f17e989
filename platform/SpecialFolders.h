#pragma once

#include <QString>

// The per-user folders the program stores its files in.
namespace SpecialFolders {

// The user's application-data folder, the XDG data home, ending with "/"; the empty text when
// the system cannot give it.
QString dataFolder();

} // namespace SpecialFolders
