#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QUtf8StringView>

#include <cstdint>
#include <optional>
#include <vector>

// How the history viewer ranks the stored results (HistoryListing lists them so): by their
// failed attempts, read as whole numbers from the stored texts, fewest first and in file order
// among equals.
namespace HistoryRanking {

// The stored failed-attempts text as a 32-bit whole number: an optional sign and decimal
// digits, nothing else. Nothing for any other text, the empty one included.
std::optional<std::int32_t> wholeNumber(QStringView text);
// The same for a text in UTF-8: a character beyond ASCII is never a digit or a sign, whichever
// of its bytes is looked at.
std::optional<std::int32_t> wholeNumber(QByteArrayView utf8);

// The same, throwing ConversionError for a text that is no such number.
std::int32_t toInteger(QStringView text);
// The same for a text in UTF-8; the error gives the text decoded.
std::int32_t toInteger(QUtf8StringView utf8);

// -1, 0 or 1 as the first row's failed attempts are fewer, as many or more: the order of the
// list.
int compareFailedAttempts(std::int32_t first, std::int32_t second);

// Positions in the file of the rows with these failed attempts, in ranked order. Every row's
// text is converted before anything is ordered, so a text that is no number stops the ordering
// before it starts. Throws std::length_error for more rows than 32 bits can number.
std::vector<std::uint32_t> rankedOrder(const std::vector<std::int32_t> &failedAttempts);

} // namespace HistoryRanking
