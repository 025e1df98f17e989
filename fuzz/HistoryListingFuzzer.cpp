// Feeds arbitrary bytes, as a history file, to the history viewer's reading of it and checks it
// against lookups in a whole loaded copy: every section is listed in file order, each with the
// values a lookup of its name finds. Bytes that are no valid UTF-8 list nothing either way.
// The list the viewer shows is ranked as the ranking rules order the loaded copy: fewest failed
// attempts first and file order among equals, or file order, unnumbered, when a failed-attempts
// text is no whole number.
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "history/HistoryRanking.h"
#include "platform/IniFileLines.h"
#include "platform/MemIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString folderOf(const QTemporaryDir &folder)
{
    return folder.path() + u'/';
}

// The positions of the copy's sections in the order the ranking rules give, or nothing when a
// failed-attempts text is no whole number.
std::optional<std::vector<qsizetype>> rankedByTheRules(
    const MemIniFile &copy, const QStringList &names)
{
    const QString failedAttemptsKey = QString::fromLatin1(HistoryFile::FailedAttemptsKey);
    std::vector<std::int32_t> failedAttempts;
    for (const QString &name : names) {
        const std::optional<std::int32_t> number
            = HistoryRanking::wholeNumber(copy.readString(name, failedAttemptsKey, QString()));
        if (!number)
            return std::nullopt;
        failedAttempts.push_back(*number);
    }
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return HistoryRanking::compareFailedAttempts(
                   failedAttempts[size_t(a)], failedAttempts[size_t(b)])
            < 0;
    });
    return order;
}

// The row shows the section at that position of the copy, with the values a lookup finds.
void checkShows(const HistoryListing::Row &row, const MemIniFile &copy, const QString &name)
{
    check(IniFileLines::decoded(row.name) == name);
    check(IniFileLines::decoded(row.failedAttempts)
        == copy.readString(name, QString::fromLatin1(HistoryFile::FailedAttemptsKey), QString()));
    check(IniFileLines::decoded(row.elapsedTime)
        == copy.readString(name, QString::fromLatin1(HistoryFile::ElapsedTimeKey), QString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    const HistoryFile history(folderOf(folder));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(history.filePath());
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
    file.close();

    const HistoryListing::Entries listed = HistoryListing::Entries::read(history.filePath());
    const MemIniFile copy = MemIniFile::fromBytes(bytes);
    const QStringList names = copy.readSections();
    check(listed.size() == size_t(names.size()));
    for (qsizetype position = 0; position < names.size(); ++position)
        checkShows(listed.row(size_t(position)), copy, names[position]);

    const HistoryListing ranked(history);
    check(!ranked.loadFailure());
    check(ranked.size() == size_t(names.size()));
    const std::optional<std::vector<qsizetype>> order = rankedByTheRules(copy, names);
    check(ranked.isNumbered() == order.has_value());
    for (qsizetype place = 0; place < names.size(); ++place) {
        const qsizetype position = order ? (*order)[size_t(place)] : place;
        checkShows(ranked.row(size_t(place)), copy, names[position]);
    }
    return 0;
}
