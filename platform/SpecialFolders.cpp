#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace SpecialFolders {

namespace {
    constexpr QChar PathDelimiter = u'/';
}

QString GetSpecialFolderPath(int folder)
{
    if (folder != CSIDL_APPDATA)
        return QString();
    // Without HOME the location begins with "//", which messages would show.
    QString path
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (path.isEmpty())
        return path;
    if (!path.endsWith(PathDelimiter))
        path += PathDelimiter;
    return path;
}

} // namespace SpecialFolders
