#pragma once

#include <QStringView>

#include <cstdint>

// The order of the history viewer: fewest failed attempts first.
namespace HistoryRanking {

// The stored failed-attempts text as a 32-bit whole number: an optional sign and decimal
// digits, nothing else. Throws ConversionError for any other text, the empty one included.
std::int32_t toInteger(QStringView text);

// -1, 0 or 1 as a is below, equal to or above b.
int compare(std::int32_t a, std::int32_t b);

} // namespace HistoryRanking
