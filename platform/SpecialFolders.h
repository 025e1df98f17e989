#pragma once

#include <QString>

// The per-user folders the program stores its files in, and how their paths are spelled.
namespace SpecialFolders {

// What separates a folder's name from the names inside it.
constexpr QChar PathDelimiter = u'/';

// path ending with PathDelimiter, as folders are kept, so that a file's path is the folder
// followed by the file's name.
QString withTrailingDelimiter(QString path);

// The user's application-data folder, the XDG data home, ending with "/"; the empty text when
// the system cannot give it.
QString dataFolder();

} // namespace SpecialFolders
