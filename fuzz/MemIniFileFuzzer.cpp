// Feeds arbitrary bytes to the history file reader. Whatever it reads must survive a save:
// reading the saved bytes gives the same sections and lines, and saving those gives the same
// bytes again.
#include "platform/MemIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const MemIniFile loaded = MemIniFile::fromBytes(input);
    const QByteArray saved = loaded.toBytes();
    const MemIniFile reloaded = MemIniFile::fromBytes(saved);
    if (reloaded.sections() != loaded.sections())
        std::abort();
    if (reloaded.toBytes() != saved)
        std::abort();
    // Every listed name must lead back to a section, as the viewer relies on.
    for (const QString &name : loaded.ReadSections()) {
        if (reloaded.ReadString(name, QStringLiteral("Intentos"), QStringLiteral("\x01"))
            != loaded.ReadString(name, QStringLiteral("Intentos"), QStringLiteral("\x01")))
            std::abort();
    }
    return 0;
}
