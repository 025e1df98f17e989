#include "SpecialFolders.h"

#include <QStandardPaths>

namespace SpecialFolders {

namespace {
    constexpr QChar PathDelimiter = u'/';
}

QString GetSpecialFolderPath(int folder)
{
    if (folder != CSIDL_APPDATA)
        return QString();
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        return path;
    if (!path.endsWith(PathDelimiter))
        path += PathDelimiter;
    return path;
}

} // namespace SpecialFolders
