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

TEST(MciCommandText, QuotedPathsSplitBackToThemselves)
{
    for (const QString &path : AwkwardPaths) {
        const QString command = QStringLiteral("open ") + MciCommandText::quoted(path)
            + QStringLiteral(" type mpegvideo alias midi");
        const std::optional<QStringList> words = MciCommandText::split(command);
        ASSERT_TRUE(words) << command.toStdString();
        EXPECT_EQ(*words,
            (QStringList { u"open"_s, path, u"type"_s, u"mpegvideo"_s, u"alias"_s, u"midi"_s }))
            << command.toStdString();
    }
}

TEST(MciCommandText, MalformedTextsDoNotSplit)
{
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
