/*
 * Has QDir apply the wildcard and the attribute filters, without descending into subfolders.
 */
#include "FolderListing.h"

#include <QDir>

QStringList FolderListing::matchingNames(const QString &folder, const QString &pattern)
{
    const QDir dir(folder, pattern, QDir::Unsorted,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return dir.entryList();
}
