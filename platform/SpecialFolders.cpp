#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace SpecialFolders {

namespace {
    constexpr QChar PathDelimiter = u'/';
}

QString dataFolder()
{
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
