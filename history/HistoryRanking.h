#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <optional>

// How the history viewer reads a stored failed-attempts text (HistoryListing).
namespace HistoryRanking {

// The stored failed-attempts text as a 32-bit whole number: an optional sign and decimal
// digits, nothing else. Nothing for any other text, the empty one included.
std::optional<std::int32_t> wholeNumber(QStringView text);
// The same for a text in UTF-8: a character beyond ASCII is never a digit or a sign, whichever
// of its bytes is looked at.
std::optional<std::int32_t> wholeNumber(QByteArrayView utf8);

// The same, throwing ConversionError for a text that is no such number.
std::int32_t toInteger(QStringView text);

} // namespace HistoryRanking
