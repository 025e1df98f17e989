// Fuzzes the player's command words: any text splits without harm, and any path, quoted into
// an open command, splits back into exactly that path as one word.
#include "music/CommandPlayer.h"
#include "platform/MciCommandText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)MciCommandText::split(text);

    const auto words = MciCommandText::split(PlayerCommand::openText(MciCommandText::quoted(text)));
    const QStringList expected
        = QStringList { PlayerCommand::OpenWord, text } + PlayerCommand::OpenTail;
    if (!words || *words != expected)
        std::abort();
    return 0;
}
