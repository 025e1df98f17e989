#include "HistoryFile.h"

#include "platform/AtomicFile.h"
#include "platform/CaseBlindText.h"
#include "platform/PlatformErrors.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace {
constexpr QChar PathDelimiter = u'/';
const QString Tiempo = QString::fromLatin1(HistoryFile::KeyTiempo);
const QString Intentos = QString::fromLatin1(HistoryFile::KeyIntentos);

// How long a change waits for another program's change to end before it gives up.
constexpr std::chrono::seconds LockWait { 10 };
constexpr auto InUseReason = "Another program is changing it; try again in a moment.";
constexpr auto NoLockReason
    = "It was not changed, as other copies of the game could not be kept out meanwhile: %1";
constexpr auto FolderFailure = "The folder \"%1\" could not be created: %2";
constexpr mode_t NewFolderMode = 0777;

// The first level of folder that is no folder and cannot become one, with the system's reason;
// the empty text when every level is a folder. QDir::mkpath tells only that it failed.
QString whyNoFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    qsizetype end = 0;
    do {
        end = clean.indexOf(PathDelimiter, end + 1);
        const QString level = end < 0 ? clean : clean.first(end);
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        int reason = ENOTDIR;
        if (!info.exists()) {
            if (::mkdir(QFile::encodeName(level).constData(), NewFolderMode) == 0)
                continue;
            reason = errno;
        }
        return QString::fromLatin1(FolderFailure).arg(level, systemReason(reason));
    } while (end >= 0);
    return QString();
}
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

HistoryFile::ChangeLock HistoryFile::lockForChange() const
{
    const QString file = AtomicFile::linkTarget(filePath());
    ChangeLock lock = FolderLock::take(QFileInfo(file).absolutePath(), LockWait);
    switch (lock.state()) {
    case FolderLock::State::Busy:
        throw FileOpenError(filePath(), QString::fromLatin1(InUseReason));
    case FolderLock::State::Unavailable:
        throw FileOpenError(filePath(), QString::fromLatin1(NoLockReason).arg(lock.reason()));
    case FolderLock::State::Held:
        break;
    }
    // Only while no other program can be in the middle of a save.
    AtomicFile::removeLeftovers(file, LeftoverAge);
    return lock;
}

void HistoryFile::saveResult(
    const QString &name, const QString &elapsedText, std::int32_t failedAttempts) const
{
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder)) {
        const QString reason = whyNoFolder(m_folder);
        if (!reason.isEmpty())
            throw FileWriteError(filePath(), reason);
    }
    const ChangeLock lock = lockForChange();
    MemIniFile copy = load();
    copy.WriteString(name, Tiempo, elapsedText);
    copy.WriteString(name, Intentos, QString::number(failedAttempts));
    copy.UpdateFile();
}

namespace {

// Blocks of this many characters hold the listed texts.
constexpr qsizetype ShownTextBlock = 1 << 20;
// The shortest entry the program writes, a one-letter name with both values; a file of many
// entries has at most about its size over this many of them.
constexpr qint64 ShortestEntryBytes = 33;

// The texts a listing shows, kept in blocks that never move, so that views of them stay valid
// while more are added.
class ShownTexts
{
public:
    QStringView keep(QStringView text)
    {
        if (text.isNull())
            return {};
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < text.size()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(ShownTextBlock, text.size()));
        }
        QString &block = m_blocks.back();
        const qsizetype start = block.size();
        block.append(text);
        return QStringView(block.constData() + start, text.size());
    }
    std::vector<QString> take() { return std::move(m_blocks); }

private:
    std::vector<QString> m_blocks;
};

// A name as the lookups find it, letter case ignored.
struct NameKey
{
    QStringView name;
    bool operator==(const NameKey &other) const { return CaseBlindText::equal(name, other.name); }
};

size_t qHash(const NameKey &key, size_t seed) noexcept
{
    return CaseBlindText::hash(key.name) ^ seed;
}

bool namesAreUnique(const std::vector<HistoryFile::Listing::Row> &rows)
{
    // Distinct hashes prove distinct names; sorting them costs far less than an index.
    std::vector<size_t> hashes;
    hashes.reserve(rows.size());
    for (const HistoryFile::Listing::Row &row : rows)
        hashes.push_back(CaseBlindText::hash(row.name));
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end())
        return true;
    QSet<NameKey> names;
    for (const HistoryFile::Listing::Row &row : rows)
        names.insert(NameKey { row.name });
    return names.size() == qsizetype(rows.size());
}

// A name that appears again lists the values of its last section each time, as a lookup of
// that name finds the last.
void useValuesOfLastNamesakes(std::vector<HistoryFile::Listing::Row> &rows)
{
    if (namesAreUnique(rows))
        return;
    QHash<NameKey, size_t> last;
    for (size_t row = 0; row < rows.size(); ++row)
        last.insert(NameKey { rows[row].name }, row);
    for (HistoryFile::Listing::Row &row : rows) {
        const HistoryFile::Listing::Row &namesake = rows[last.value(NameKey { row.name })];
        row.intentos = namesake.intentos;
        row.tiempo = namesake.tiempo;
    }
}

} // namespace

HistoryFile::Listing HistoryFile::readListing() const
{
    // The file is read line by line, keeping only the texts the rows show: a large history
    // costs little more than those.
    Listing listing;
    listing.rows.reserve(size_t(QFileInfo(filePath()).size() / ShortestEntryBytes));
    ShownTexts texts;
    const bool readable = MemIniFile::readLines(
        filePath(),
        [&](QStringView name) {
            listing.rows.push_back(Listing::Row { texts.keep(name), {}, {} });
        },
        [&](const MemIniFile::Line &line) {
            // The last matching line of a section wins.
            Listing::Row &row = listing.rows.back();
            if (CaseBlindText::equal(line.key, Intentos))
                row.intentos = texts.keep(line.value);
            else if (CaseBlindText::equal(line.key, Tiempo))
                row.tiempo = texts.keep(line.value);
        });
    if (!readable)
        return {};
    listing.texts = texts.take();
    useValuesOfLastNamesakes(listing.rows);
    return listing;
}

bool HistoryFile::remove() const
{
    if (!exists())
        return false;
    try {
        const ChangeLock lock = lockForChange();
        return QFile::remove(filePath());
    } catch (const FileOpenError &) {
        // Like any other deletion that did not happen.
        return false;
    }
}
