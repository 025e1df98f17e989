// Fuzzes the player's command words: any text splits without harm, and any path, quoted into
// an open command, splits back into exactly that path as one word.
#include "platform/MciCommandText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)MciCommandText::split(text);

    const QString command = QStringLiteral("open ") + MciCommandText::quoted(text)
        + QStringLiteral(" type mpegvideo alias midi");
    const auto words = MciCommandText::split(command);
    const QStringList expected { QStringLiteral("open"), text, QStringLiteral("type"),
        QStringLiteral("mpegvideo"), QStringLiteral("alias"), QStringLiteral("midi") };
    if (!words || *words != expected)
        std::abort();
    return 0;
}
