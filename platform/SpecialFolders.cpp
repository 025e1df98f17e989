#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace SpecialFolders {

QString withTrailingDelimiter(QString path)
{
    if (!path.endsWith(PathDelimiter))
        path += PathDelimiter;
    return path;
}

QString dataFolder()
{
    // Without HOME the location begins with "//", which messages would show.
    const QString path
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (path.isEmpty())
        return path;
    return withTrailingDelimiter(path);
}

} // namespace SpecialFolders
