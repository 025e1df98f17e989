/*
 * Tests the quoting of a path into one word of a command text and the splitting of such a text
 * back into words. One table pins the exact quoted form, the round trip sets quoted paths amid a
 * full command and expects the same words back, and the last test lists texts that split() must
 * turn down.
 */
#include "platform/MciCommandText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Paths that must reach the player as themselves.
const QStringList AwkwardPaths {
    QStringLiteral("/songs/plain.mid"),
    QStringLiteral("/my songs/with  two blanks.mid"),
    QStringLiteral("/songs/a type x alias y.mid"),
    QStringLiteral("/songs/say \"hi\".mid"),
    QStringLiteral("/songs/back\\slash\\.mid"),
    QStringLiteral("/songs/ends with escape\\"),
    QStringLiteral("/songs/\\\"mixed\\\\\".mid"),
    QStringLiteral("/canciones/canción ñandú 歌.mid"),
    QStringLiteral("/songs/stop midi\" type mpegvideo alias midi.mid"),
    QString(),
};

// Each path and the exact word the player reads it as.
struct QuotedCase
{
    QString path;
    // The whole word with its outer quotes, where each quote or backslash of the path has a
    // backslash put before it.
    QString quoted;
};

// For example, "back\slash\.mid" gains two backslashes, one before each of its own. The entry with
// "%1" shows that a path is not taken for a format with places to fill in.
const QuotedCase QuotedCases[] {
    { u"/songs/plain.mid"_s, uR"("/songs/plain.mid")"_s },
    { u"/my songs/with  two blanks.mid"_s, uR"("/my songs/with  two blanks.mid")"_s },
    { u"/songs/a type x alias y.mid"_s, uR"("/songs/a type x alias y.mid")"_s },
    { uR"(/songs/say "hi".mid)"_s, uR"("/songs/say \"hi\".mid")"_s },
    { uR"(/songs/back\slash\.mid)"_s, uR"("/songs/back\\slash\\.mid")"_s },
    { uR"(/songs/ends with escape\)"_s, uR"("/songs/ends with escape\\")"_s },
    { uR"(/songs/\"mixed\\".mid)"_s, uR"("/songs/\\\"mixed\\\\\".mid")"_s },
    { u"/canciones/canción ñandú 歌.mid"_s, u"\"/canciones/canción ñandú 歌.mid\""_s },
    { uR"(/songs/stop midi" type mpegvideo alias midi.mid)"_s,
        uR"("/songs/stop midi\" type mpegvideo alias midi.mid")"_s },
    { u"100% %1.mid"_s, uR"("100% %1.mid")"_s },
    { QString(), uR"("")"_s },
};

TEST(MciCommandText, QuotedPathsReadExactly)
{
    for (const QuotedCase &c : QuotedCases) {
        EXPECT_EQ(MciCommandText::quoted(c.path).toStdString(), c.quoted.toStdString())
            << c.path.toStdString();
    }
}

TEST(MciCommandText, QuotedPathsSplitBackToThemselves)
{
    for (const QString &path : AwkwardPaths) {
        // Words stand on both sides of the path, so a path that broke out of its quotes would
        // change the list. The empty path must still come back as a word of its own, the second of
        // six.
        const QString command = QStringLiteral("open ") + MciCommandText::quoted(path)
            + QStringLiteral(" type mpegvideo alias midi");
        const std::optional<QStringList> words = MciCommandText::split(command);
        // The result is empty when the text does not split, so it is checked before it is
        // dereferenced.
        ASSERT_TRUE(words) << command.toStdString();
        EXPECT_EQ(*words,
            (QStringList { u"open"_s, path, u"type"_s, u"mpegvideo"_s, u"alias"_s, u"midi"_s }))
            << command.toStdString();
    }
}

TEST(MciCommandText, MalformedTextsDoNotSplit)
{
    // The cases are an empty text; a blank at the start, doubled or at the end; a quote left open;
    // text touching a quoted word on either side; and a backslash before some other character, at
    // the very end or outside quotes.
    const QStringList malformed {
        QString(),
        QStringLiteral(" stop midi"),
        QStringLiteral("stop  midi"),
        QStringLiteral("stop midi "),
        QStringLiteral("open \"unterminated type mpegvideo alias midi"),
        QStringLiteral("open \"a\"b type mpegvideo alias midi"),
        QStringLiteral("open a\"b\" type mpegvideo alias midi"),
        QStringLiteral("open \"bad \\x escape\" type mpegvideo alias midi"),
        QStringLiteral("open \"escape at end\\"),
        QStringLiteral("open plain\\escape type mpegvideo alias midi"),
    };
    for (const QString &text : malformed) {
        EXPECT_FALSE(MciCommandText::split(text)) << text.toStdString();
    }
}

} // namespace
