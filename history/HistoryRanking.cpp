#include "HistoryRanking.h"

#include "platform/IniFileLines.h"
#include "platform/PlatformErrors.h"
#include "platform/TextUnits.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

using TextUnits::unit;

// Failed attempts that span at most this many values more than there are rows are ordered by
// counting them; wider ones are sorted.
constexpr std::int64_t CountedValues = 1 << 16;

// One row to order: its failed attempts, converted once, and its place in the file.
struct RankKey
{
    std::int32_t failedAttempts;
    std::uint32_t position;
};

template<typename View>
std::optional<std::int32_t> wholeNumberOf(View text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (unit(text[0]) == u'+' || unit(text[0]) == u'-')) {
        negative = unit(text[0]) == u'-';
        ++position;
    }
    if (position == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the lowest value fits as well.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; position < text.size(); ++position) {
        const char16_t digit = unit(text[position]);
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
        value = value * 10 - (digit - u'0');
        if (value < lowest)
            return std::nullopt;
    }
    if (!negative && -value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(negative ? value : -value);
}

// The same order as rankedOrder(), for failed attempts that span too many values to count.
std::vector<std::uint32_t> sortedOrder(const std::vector<std::int32_t> &failedAttempts)
{
    // A stable sort keeps file order among equal numbers.
    std::vector<RankKey> keys(failedAttempts.size());
    for (size_t position = 0; position < failedAttempts.size(); ++position)
        keys[position] = { failedAttempts[position], std::uint32_t(position) };
    std::stable_sort(keys.begin(), keys.end(), [](const RankKey &a, const RankKey &b) {
        return HistoryRanking::compareFailedAttempts(a.failedAttempts, b.failedAttempts) < 0;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const RankKey &key : keys)
        order.push_back(key.position);
    return order;
}

} // namespace

namespace HistoryRanking {

std::optional<std::int32_t> wholeNumber(QStringView text)
{
    return wholeNumberOf(text);
}

std::optional<std::int32_t> wholeNumber(QByteArrayView utf8)
{
    return wholeNumberOf(utf8);
}

std::int32_t toInteger(QStringView text)
{
    const std::optional<std::int32_t> value = wholeNumber(text);
    if (!value)
        throw ConversionError(text.toString());
    return *value;
}

std::int32_t toInteger(QUtf8StringView utf8)
{
    const std::optional<std::int32_t> value = wholeNumber(QByteArrayView(utf8.data(), utf8.size()));
    if (!value)
        throw ConversionError(IniFileLines::decoded(utf8));
    return *value;
}

int compareFailedAttempts(std::int32_t first, std::int32_t second)
{
    if (first < second)
        return -1;
    return first > second ? 1 : 0;
}

std::vector<std::uint32_t> rankedOrder(const std::vector<std::int32_t> &failedAttempts)
{
    if (failedAttempts.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries to order");
    if (failedAttempts.empty())
        return {};
    const auto [lowest, highest]
        = std::minmax_element(failedAttempts.begin(), failedAttempts.end());
    const std::int64_t values = std::int64_t(*highest) - *lowest + 1;
    if (values > std::int64_t(failedAttempts.size()) + CountedValues)
        return sortedOrder(failedAttempts);

    // Failed attempts span few values, so counting them orders the rows in one pass: each row
    // goes after all rows with fewer, and after the earlier rows with as many.
    std::vector<std::uint32_t> firstOfValue(size_t(values) + 1, 0);
    for (const std::int32_t attempts : failedAttempts)
        ++firstOfValue[size_t(std::int64_t(attempts) - *lowest + 1)];
    std::partial_sum(firstOfValue.begin(), firstOfValue.end(), firstOfValue.begin());
    std::vector<std::uint32_t> order(failedAttempts.size());
    for (size_t position = 0; position < failedAttempts.size(); ++position)
        order[firstOfValue[size_t(std::int64_t(failedAttempts[position]) - *lowest)]++]
            = std::uint32_t(position);
    return order;
}

} // namespace HistoryRanking
