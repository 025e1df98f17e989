#pragma once

#include <QAnyStringView>
#include <QStringView>

#include <cstdint>
#include <optional>

// How the history viewer reads a stored failed-attempts text (HistoryListing).
namespace HistoryRanking {

// The stored failed-attempts text as a 32-bit whole number: an optional sign and decimal
// digits, nothing else. Nothing for any other text, the empty one included.
std::optional<std::int32_t> wholeNumber(QAnyStringView text);

// The same, throwing ConversionError for a text that is no such number.
std::int32_t toInteger(QStringView text);

} // namespace HistoryRanking
