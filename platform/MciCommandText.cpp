/*
 * Writes a path as one quoted word, and splits a command into its words, undoing that quoting.
 * split() picks a reader by the first character of each word, and the reader moves the shared
 * position past what it took. One malformed word fails the whole split, so no partial list comes
 * back.
 */
#include "MciCommandText.h"

namespace {

constexpr QChar Quote = u'"';
constexpr QChar Escape = u'\\';
constexpr QChar Blank = u' ';

// Reads the quoted word that starts at position, leaving position just past its closing quote.
std::optional<QString> readQuotedWord(const QString &command, qsizetype &position)
{
    QString word;
    ++position; // the opening quote
    while (position < command.size()) {
        const QChar character = command.at(position++);
        if (character == Quote) {
            return word;
        }
        if (character == Escape) {
            if (position >= command.size()) {
                return std::nullopt;
            }
            const QChar escaped = command.at(position++);
            // Only the two characters quoted() escapes may follow a backslash, so "C:\a" in quotes
            // fails while "C:\\a" gives C:\a.
            if (escaped != Quote && escaped != Escape) {
                return std::nullopt;
            }
            word.append(escaped);
        } else {
            word.append(character);
        }
    }
    return std::nullopt;
}

std::optional<QString> readPlainWord(const QString &command, qsizetype &position)
{
    const qsizetype start = position;
    while (position < command.size() && command.at(position) != Blank) {
        const QChar character = command.at(position);
        if (character == Quote || character == Escape) {
            return std::nullopt;
        }
        ++position;
    }
    // An empty plain word fails, so an empty command, a leading or trailing blank and two blanks
    // in a row all make split() give nullopt; an empty quoted word is accepted.
    if (position == start) {
        return std::nullopt;
    }
    return command.mid(start, position - start);
}

} // namespace

QString MciCommandText::quoted(const QString &path)
{
    QString text;
    text.reserve(path.size() + 2);
    text.append(Quote);
    for (const QChar character : path) {
        if (character == Quote || character == Escape) {
            text.append(Escape);
        }
        text.append(character);
    }
    text.append(Quote);
    return text;
}

std::optional<QStringList> MciCommandText::split(const QString &command)
{
    QStringList words;
    qsizetype position = 0;
    while (true) {
        const bool isQuoted = position < command.size() && command.at(position) == Quote;
        const std::optional<QString> word
            = isQuoted ? readQuotedWord(command, position) : readPlainWord(command, position);
        if (!word) {
            return std::nullopt;
        }
        words.append(*word);
        if (position == command.size()) {
            return words;
        }
        // Only a quoted word can end before something other than a blank, as in "a"b.
        if (command.at(position) != Blank) {
            return std::nullopt;
        }
        ++position;
    }
}
