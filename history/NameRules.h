#pragma once

#include <QString>

// What a player's name may hold, so that the history file can store it: no control characters
// (codes below 32, line breaks from a paste included), since a name is written as a section
// header and must stay on one line, and at most a given number of UTF-16 units made of whole
// characters. A character as the reader sees it (a letter with its accents, an emoji with its
// modifiers and joined emoji, a flag) that does not fit whole is dropped whole, never cut apart.
// NameValidator applies them as the player types.
namespace NameRules {

QString withoutControlCharacters(const QString &text);

// How many control characters stand before position in text.
int controlCharactersBefore(const QString &text, int position);

// Shortens input to maxLength units, taking whole characters from just before position, where
// what was just typed or pasted ends; position follows what it stood after.
void cutToLength(QString &input, int &position, int maxLength);

} // namespace NameRules
