#pragma once

#include <QByteArrayView>
#include <QChar>

// What the history file's readers know of text as such. They read UTF-16 text and UTF-8 bytes
// with the same code, which sees either as a row of numbers.
namespace TextUnits {

// The first number beyond ASCII: a UTF-16 unit or a UTF-8 byte below it is an ASCII character,
// and no byte of a longer UTF-8 sequence is below it.
constexpr char16_t FirstNonAscii = 0x80;

// The mark that may open a UTF-8 file, and that every file the program writes opens with.
constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF", 3);

// A character of either kind of text as a number.
constexpr char16_t unit(QChar character)
{
    return character.unicode();
}
constexpr char16_t unit(char byte)
{
    return static_cast<unsigned char>(byte);
}

} // namespace TextUnits
