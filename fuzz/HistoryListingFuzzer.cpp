// Feeds arbitrary bytes, as a history file, to the history viewer's reading of it and checks it
// against lookups in a whole loaded copy: every section is listed in file order, each with the
// values a lookup of its name finds. Bytes that are no valid UTF-8 list nothing either way.
#include "history/HistoryFile.h"
#include "history/HistoryListing.h"
#include "platform/IniFileLines.h"
#include "platform/MemIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString fileIn(const QTemporaryDir &folder)
{
    return folder.filePath(QLatin1String(HistoryFile::FileName));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(fileIn(folder));
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
    file.close();

    const HistoryListing::Entries listed = HistoryListing::Entries::read(fileIn(folder));
    const MemIniFile copy = MemIniFile::fromBytes(bytes);
    const QStringList names = copy.ReadSections();
    check(listed.size() == size_t(names.size()));
    const QString intentos = QString::fromLatin1(HistoryFile::KeyIntentos);
    const QString tiempo = QString::fromLatin1(HistoryFile::KeyTiempo);
    for (qsizetype position = 0; position < names.size(); ++position) {
        const HistoryListing::Row row = listed.row(size_t(position));
        check(IniFileLines::decoded(row.name) == names[position]);
        check(IniFileLines::decoded(row.intentos)
            == copy.ReadString(names[position], intentos, QString()));
        check(IniFileLines::decoded(row.tiempo)
            == copy.ReadString(names[position], tiempo, QString()));
    }
    return 0;
}
