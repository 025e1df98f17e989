#pragma once

#include <QString>
#include <QStringList>

// Lists the entries of a folder whose names match a wildcard pattern such as "*.mid", the way
// the Windows folder search does with every attribute admitted: letter case is ignored, and
// hidden and system entries and folders are listed too, in the order the file system gives
// them. A missing folder lists nothing. (Without QDir::CaseSensitive the filter ignores case.)
class FolderListing
{
public:
    static QStringList matchingNames(const QString &folder, const QString &pattern);
};
