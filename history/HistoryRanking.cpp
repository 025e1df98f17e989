#include "HistoryRanking.h"

#include "platform/PlatformErrors.h"

#include <limits>

namespace {

char16_t unitOf(QChar character)
{
    return character.unicode();
}
char16_t unitOf(char byte)
{
    return static_cast<unsigned char>(byte);
}

template<typename View>
std::optional<std::int32_t> wholeNumberOf(View text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (unitOf(text[0]) == u'+' || unitOf(text[0]) == u'-')) {
        negative = unitOf(text[0]) == u'-';
        ++position;
    }
    if (position == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the lowest value fits as well.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; position < text.size(); ++position) {
        const char16_t unit = unitOf(text[position]);
        if (unit < u'0' || unit > u'9')
            return std::nullopt;
        value = value * 10 - (unit - u'0');
        if (value < lowest)
            return std::nullopt;
    }
    if (!negative && -value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(negative ? value : -value);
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

} // namespace HistoryRanking
