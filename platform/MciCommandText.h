#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The word rules of the player's command texts, shared by the side that writes a command and
// the side that reads it. A path travels as one quoted word, so no file name can add words to
// a command: "a type x alias y.mid" stays one argument.
class MciCommandText
{
public:
    // The path as one quoted word: wrapped in double quotes, with each quote and each
    // backslash escaped by a backslash.
    static QString quoted(const QString &path);

    // Splits a command into its words, undoing quoted(). Words are separated by single blanks.
    // Returns nothing for a malformed text: an empty word, a quote that is not closed, a quote
    // inside an unquoted word, a stray escape or text glued to a closing quote.
    static std::optional<QStringList> split(const QString &command);
};
