#pragma once

#include <QString>
#include <QStringList>

// Where the song logic sends its player command texts. The real implementation is MciPlayer;
// tests record the texts.
class CommandPlayer
{
public:
    virtual ~CommandPlayer() = default;

    // Carries out one command text; 0 on success, otherwise an error code. A failed command
    // has no effect.
    virtual int sendCommand(const QString &command) = 0;
};

// What the open command answers when the file is no song it can play, so that the song logic
// can tell the player why. The Windows multimedia system's own numbers where it has one
// (MCIERR_FILE_NOT_FOUND, MCIERR_INVALID_FILE); the others lie where its drivers' own errors
// begin (MCIERR_CUSTOM_DRIVER_BASE).
namespace PlayerError {

inline constexpr int FileCannotBeOpened = 275; // missing, not a regular file, or unreadable
inline constexpr int NotAMidiFile = 296;
inline constexpr int EmptyFile = 512;
inline constexpr int FileTooLarge = 513;

} // namespace PlayerError

// The four command texts, word by word, for the side that writes them and the side that reads
// them:
//   stop midi
//   close midi
//   open <path> type mpegvideo alias midi
//   play midi repeat
// Words are separated by single blanks; <path> is one word (MciCommandText::quoted).
namespace PlayerCommand {

inline const QString Alias = QStringLiteral("midi");
inline const QStringList Stop { QStringLiteral("stop"), Alias };
inline const QStringList Close { QStringLiteral("close"), Alias };
inline const QStringList Play { QStringLiteral("play"), Alias, QStringLiteral("repeat") };
inline const QString OpenWord = QStringLiteral("open");
inline const QStringList OpenTail { QStringLiteral("type"), QStringLiteral("mpegvideo"),
    QStringLiteral("alias"), Alias };
inline constexpr qsizetype OpenPathIndex = 1;
inline constexpr QChar WordSeparator = u' ';

inline QString text(const QStringList &words)
{
    return words.join(WordSeparator);
}

// The open command for a path already made one word.
inline QString openText(const QString &pathWord)
{
    return text(QStringList { OpenWord, pathWord } + OpenTail);
}

} // namespace PlayerCommand
