#pragma once

#include <QString>

// The per-user folders the program stores its files in.
namespace SpecialFolders {

// The identifier of the user's application-data folder, the one folder the program asks for.
inline constexpr int CSIDL_APPDATA = 26;

// The path of the given special folder ending with "/", or the empty text when the system
// cannot give it. The application-data folder is the XDG data home.
QString GetSpecialFolderPath(int folder);

} // namespace SpecialFolders
