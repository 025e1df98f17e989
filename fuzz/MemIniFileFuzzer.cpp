// Feeds arbitrary bytes to the history file reader, then a run of writes, erasures, lookups and
// reloads taken from the rest of the input, and checks every step against a small independent
// model of the same rules (IniModel). Whatever is read must also survive a save: reading the
// saved bytes gives the same sections and lines, and saving those gives the same bytes again.
#include "platform/MemIniFile.h"

#include "IniModel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t MaxFileBytes = 4096;
constexpr size_t MaxTextLength = 12;
constexpr char32_t HighestCodePoint = 0x10FFFF;
constexpr char32_t FirstSurrogate = 0xD800;
constexpr char32_t SurrogateCount = 0x800;
constexpr char32_t HighestAscii = 0x7F;

// Characters that a reader or a case mapping slightly stricter or looser than the rules would
// get wrong: a literal replacement character, noncharacters, blanks above code 32 that must not
// be trimmed, letters whose upper case has another length, and the file's own syntax.
const char32_t Interesting[] = { U'\uFFFD', U'\uFFFE', U'\uFFFF', U'\U0010FFFF', U'\u00A0',
    U'\u3000', U'\u2028', U'\u0085', U'\uFEFF', U'ß', U'ǅ', U'ı', U'İ', U'ŉ', U'ﬀ', U'\u0345',
    U'\U00010428', U'\U00010400', U'\U0001E922', U'=', U'[', U']', U';', U' ', U'\t', U'\r', U'\n',
    U'\0', U'\x1F', U'a', U'A', U'k' };
const char32_t InterestingKeys[][9] = { U"Tiempo", U"Intentos", U"TIEMPO", U"intentos" };

enum Operation
{
    Write,
    Erase,
    Read,
    Reload,
    OperationCount
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// By hand: QString::fromUcs4() would take a leading U+FEFF for a byte-order mark and drop it.
QString toQString(const IniModel::Text &text)
{
    QString converted;
    converted.reserve(qsizetype(text.size()));
    for (const char32_t codePoint : text) {
        if (QChar::requiresSurrogates(codePoint))
            converted.append(QChar(QChar::highSurrogate(codePoint)))
                .append(QChar(QChar::lowSurrogate(codePoint)));
        else
            converted.append(QChar(char16_t(codePoint)));
    }
    return converted;
}

IniModel::Text toText(QStringView text)
{
    return text.toString().toStdU32String();
}

char32_t pickCodePoint(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return Interesting[input.ConsumeIntegralInRange<size_t>(0, std::size(Interesting) - 1)];
    case 1:
        return input.ConsumeIntegralInRange<char32_t>(0, HighestAscii);
    default: {
        // Any code point but a surrogate, which UTF-8 cannot carry.
        const char32_t pick
            = input.ConsumeIntegralInRange<char32_t>(0, HighestCodePoint - SurrogateCount);
        return pick < FirstSurrogate ? pick : pick + SurrogateCount;
    }
    }
}

IniModel::Text pickText(FuzzedDataProvider &input)
{
    IniModel::Text text;
    const size_t length = input.ConsumeIntegralInRange<size_t>(0, MaxTextLength);
    for (size_t i = 0; i < length && input.remaining_bytes() > 0; ++i)
        text.push_back(pickCodePoint(input));
    return text;
}

// A name already in the file, often in another letter case, or a new one.
IniModel::Text pickName(FuzzedDataProvider &input, const IniModel::File &model)
{
    if (model.sections.empty() || input.ConsumeBool())
        return pickText(input);
    const IniModel::Text &name
        = model.sections[input.ConsumeIntegralInRange<size_t>(0, model.sections.size() - 1)].name;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return toQString(name).toUpper().toStdU32String();
    case 1:
        return toQString(name).toLower().toStdU32String();
    default:
        return name;
    }
}

IniModel::Text pickKey(FuzzedDataProvider &input)
{
    if (input.ConsumeBool())
        return pickText(input);
    return InterestingKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(InterestingKeys) - 1)];
}

// The copy holds what the model holds, and both would write the same bytes.
void checkSame(const MemIniFile &copy, const IniModel::File &model)
{
    const std::vector<MemIniFile::Section> &sections = copy.sections();
    check(sections.size() == model.sections.size());
    for (size_t s = 0; s < sections.size(); ++s) {
        check(toText(sections[s].name) == model.sections[s].name);
        check(size_t(sections[s].lines.size()) == model.sections[s].lines.size());
        for (qsizetype l = 0; l < sections[s].lines.size(); ++l)
            check(toText(sections[s].lines[l]) == model.sections[s].lines[size_t(l)]);
    }
    const QByteArray bytes = copy.toBytes();
    check(std::string(bytes.constData(), size_t(bytes.size())) == IniModel::write(model));
}

void checkRead(const MemIniFile &copy, const IniModel::File &model, const IniModel::Text &section,
    const IniModel::Text &key)
{
    // A default no value can hold, as values have no line breaks.
    const QString none = QStringLiteral("\n");
    IniModel::Text expected;
    const bool found = IniModel::readString(model, section, key, expected);
    const QString value = copy.readString(toQString(section), toQString(key), none);
    check(found ? value == toQString(expected) : value == none);
}

void checkRoundTrip(const MemIniFile &loaded)
{
    const QByteArray saved = loaded.toBytes();
    const MemIniFile reloaded = MemIniFile::fromBytes(saved);
    check(reloaded.sections() == loaded.sections());
    check(reloaded.toBytes() == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string bytes = input.ConsumeRandomLengthString(MaxFileBytes);
    MemIniFile copy = MemIniFile::fromBytes(QByteArray(bytes.data(), qsizetype(bytes.size())));
    IniModel::File model = IniModel::read(bytes);
    checkSame(copy, model);
    checkRoundTrip(copy);

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, OperationCount - 1)) {
        case Write: {
            const IniModel::Text section = pickName(input, model);
            const IniModel::Text key = pickKey(input);
            const IniModel::Text value = pickText(input);
            copy.writeString(toQString(section), toQString(key), toQString(value));
            IniModel::writeString(model, section, key, value);
            break;
        }
        case Erase: {
            const IniModel::Text section = pickName(input, model);
            copy.eraseSection(toQString(section));
            IniModel::eraseSection(model, section);
            break;
        }
        case Read:
            checkRead(copy, model, pickName(input, model), pickKey(input));
            break;
        default: {
            const QByteArray saved = copy.toBytes();
            copy = MemIniFile::fromBytes(saved);
            model = IniModel::read(IniModel::write(model));
            break;
        }
        }
        checkSame(copy, model);
    }
    check(copy.readSections().size() == qsizetype(model.sections.size()));
    return 0;
}
