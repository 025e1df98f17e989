#include "HistoryFile.h"

#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr QChar PathDelimiter = u'/';
const QString Tiempo = QString::fromLatin1(HistoryFile::KeyTiempo);
const QString Intentos = QString::fromLatin1(HistoryFile::KeyIntentos);
} // namespace

QString HistoryFile::HistoryFolderFor(const QString &applicationDataFolder)
{
    QString base = applicationDataFolder;
    if (!base.endsWith(PathDelimiter))
        base += PathDelimiter;
    return base + QLatin1String(FolderName) + PathDelimiter;
}

QString HistoryFile::HistoryFolder()
{
    return HistoryFolderFor(SpecialFolders::GetSpecialFolderPath(SpecialFolders::CSIDL_APPDATA));
}

HistoryFile::HistoryFile(const QString &historyFolder)
    : m_folder(historyFolder)
{ }

QString HistoryFile::filePath() const
{
    return m_folder + QLatin1String(FileName);
}

bool HistoryFile::exists() const
{
    const QFileInfo info(filePath());
    return info.exists() && !info.isDir();
}

MemIniFile HistoryFile::load() const
{
    return MemIniFile(filePath());
}

void HistoryFile::saveResult(
    const QString &name, const QString &elapsedText, std::int32_t failedAttempts) const
{
    // A folder that cannot be made shows up as the write error below.
    if (!QFileInfo(m_folder).isDir())
        QDir().mkpath(m_folder);
    MemIniFile copy = load();
    copy.WriteString(name, Tiempo, elapsedText);
    copy.WriteString(name, Intentos, QString::number(failedAttempts));
    copy.UpdateFile();
}

std::vector<HistoryFile::Entry> HistoryFile::readEntries() const
{
    const Listing listing = readListing();
    std::vector<Entry> entries;
    entries.reserve(listing.rows.size());
    for (const Listing::Row &row : listing.rows)
        entries.push_back(
            Entry { row.name.toString(), row.intentos.toString(), row.tiempo.toString() });
    return entries;
}

HistoryFile::Listing HistoryFile::readListing() const
{
    Listing listing { load(), {} };
    const std::vector<MemIniFile::Section> &sections = listing.copy.sections();
    listing.rows.reserve(sections.size());
    const bool uniqueNames = listing.copy.hasUniqueNames();
    for (qsizetype position = 0; position < qsizetype(sections.size()); ++position) {
        const MemIniFile::Section &section = sections[size_t(position)];
        // A name that appears again lists the values of its last section each time.
        const qsizetype last = uniqueNames ? position : listing.copy.sectionOf(section.name);
        listing.rows.push_back(Listing::Row { section.name, listing.copy.valueOf(last, Intentos),
            listing.copy.valueOf(last, Tiempo) });
    }
    return listing;
}

bool HistoryFile::remove() const
{
    return exists() && QFile::remove(filePath());
}
