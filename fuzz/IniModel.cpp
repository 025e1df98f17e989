/*
 * Turns the bytes of an INI file into an ordered list of sections with their lines, looks values
 * up and changes them there, and turns the list back into bytes. read() decodes the UTF-8 into
 * code points, splits them into lines and keeps the trimmed ones that matter; write() encodes them
 * again. A keyed line is stored whole, as key=value, so a lookup splits it again at its first
 * equals sign. The lookups and edits all go through findSection and findKey, which fix how letter
 * case and repeated names are treated.
 */
#include "IniModel.h"

#include <QChar>

namespace IniModel {

namespace {

    // Trimming takes off every code point up to the space, so tabs and other control characters go
    // too, while a no-break space (U+00A0) stays.
    constexpr char32_t HighestBlank = 32;
    constexpr char32_t HighestCodePoint = 0x10FFFF;
    constexpr char32_t FirstSurrogate = 0xD800;
    constexpr char32_t LastSurrogate = 0xDFFF;
    constexpr char32_t FirstSupplementary = 0x10000;
    const std::string Mark = "\xEF\xBB\xBF";
    const std::string LineEnd = "\r\n";

    // The number of bytes of a sequence by its first byte and the lowest code point it may carry;
    // 0 for a byte that cannot start one.
    int sequenceLength(unsigned char first, char32_t &lowest, char32_t &bits)
    {
        if (first < 0x80) {
            lowest = 0;
            bits = first;
            return 1;
        }
        if ((first & 0xE0) == 0xC0) {
            lowest = 0x80;
            bits = first & 0x1F;
            return 2;
        }
        if ((first & 0xF0) == 0xE0) {
            lowest = 0x800;
            bits = first & 0x0F;
            return 3;
        }
        if ((first & 0xF8) == 0xF0) {
            lowest = FirstSupplementary;
            bits = first & 0x07;
            return 4;
        }
        // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up end here.
        return 0;
    }

    Text trim(const Text &text)
    {
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && text[begin] <= HighestBlank)
            ++begin;
        while (end > begin && text[end - 1] <= HighestBlank)
            --end;
        return text.substr(begin, end - begin);
    }

    // Upper case of one code point, kept as it is when the upper case would take another number of
    // UTF-16 units: names then keep their length.
    char32_t upper(char32_t codePoint)
    {
        const char32_t mapped = QChar::toUpper(codePoint);
        const bool wide = codePoint >= FirstSupplementary;
        const bool mappedWide = mapped >= FirstSupplementary;
        return wide == mappedWide ? mapped : codePoint;
    }

    bool sameIgnoringCase(const Text &a, const Text &b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (upper(a[i]) != upper(b[i]))
                return false;
        }
        return true;
    }

    // CR LF, a lone CR and a lone LF each end one line. The text after the last line end is always
    // added, so "a\r\n" gives "a" and an empty line, and empty text gives one empty line.
    std::vector<Text> splitLines(const Text &text)
    {
        std::vector<Text> lines;
        Text line;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == U'\r' || text[i] == U'\n') {
                if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                    ++i;
                lines.push_back(line);
                line.clear();
            } else {
                line.push_back(text[i]);
            }
        }
        lines.push_back(line);
        return lines;
    }

} // namespace

// On failure the text keeps the code points decoded before the bad sequence, so callers must go by
// the result.
bool decodeUtf8(const std::string &bytes, Text &text)
{
    text.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t lowest = 0;
        char32_t codePoint = 0;
        const int length = sequenceLength(static_cast<unsigned char>(bytes[i]), lowest, codePoint);
        if (length == 0 || i + size_t(length) > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then
            // 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, such as C0 80, which gives 0 where two bytes must carry at least
        // 0x80, as well as surrogates and F4 90 80 80, which gives 0x110000.
        if (codePoint < lowest || codePoint > HighestCodePoint
            || (codePoint >= FirstSurrogate && codePoint <= LastSurrogate))
            return false;
        text.push_back(codePoint);
        i += size_t(length);
    }
    return true;
}

// Expects valid code points and doesn't check them: a surrogate would become three bytes that
// decodeUtf8 refuses.
std::string encodeUtf8(const Text &text)
{
    std::string bytes;
    for (const char32_t c : text) {
        if (c < 0x80) {
            bytes.push_back(char(c));
        } else if (c < 0x800) {
            bytes.push_back(char(0xC0 | (c >> 6)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < FirstSupplementary) {
            bytes.push_back(char(0xE0 | (c >> 12)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(char(0xF0 | (c >> 18)));
            bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

File read(const std::string &bytes)
{
    File file;
    const std::string content = bytes.rfind(Mark, 0) == 0 ? bytes.substr(Mark.size()) : bytes;
    Text text;
    // One invalid sequence anywhere empties the whole result, not just its line.
    if (!decodeUtf8(content, text))
        return file;
    for (const Text &raw : splitLines(text)) {
        const Text line = trim(raw);
        if (line.empty() || line.front() == U';')
            continue;
        // "[]" opens a section with an empty name, and a repeated name opens another section
        // instead of joining the first. A line such as "[a" is treated as an ordinary line.
        if (line.size() >= 2 && line.front() == U'[' && line.back() == U']') {
            file.sections.push_back({ trim(line.substr(1, line.size() - 2)), {} });
            continue;
        }
        // Lines before the first section header belong nowhere and are dropped.
        if (file.sections.empty())
            continue;
        // Only the first equals sign separates: "a = b = c" is stored as "a=b = c". A line without
        // one is kept for write(), though findKey passes over it.
        const size_t separator = line.find(U'=');
        if (separator == Text::npos)
            file.sections.back().lines.push_back(line);
        else
            file.sections.back().lines.push_back(
                trim(line.substr(0, separator)) + U'=' + trim(line.substr(separator + 1)));
    }
    return file;
}

std::string write(const File &file)
{
    std::string bytes = Mark;
    for (const Section &section : file.sections) {
        // Appended piece by piece: GCC 12 at -O3 warns wrongly of an overlapping copy in
        // "[" + name.
        bytes += '[';
        bytes += encodeUtf8(section.name);
        bytes += ']';
        bytes += LineEnd;
        for (const Text &line : section.lines)
            bytes += encodeUtf8(line) + LineEnd;
        bytes += LineEnd;
    }
    return bytes;
}

// The last match wins, hence no early return: among A, b, a, looking for "a" gives 2. The result
// is -1 when none matches.
int findSection(const File &file, const Text &name)
{
    int found = -1;
    for (size_t i = 0; i < file.sections.size(); ++i) {
        if (sameIgnoringCase(file.sections[i].name, name))
            found = int(i);
    }
    return found;
}

int findKey(const Section &section, const Text &key)
{
    int found = -1;
    for (size_t i = 0; i < section.lines.size(); ++i) {
        const size_t separator = section.lines[i].find(U'=');
        if (separator != Text::npos && sameIgnoringCase(section.lines[i].substr(0, separator), key))
            found = int(i);
    }
    return found;
}

// Only the last section of that name is searched, even if an earlier one has the key. The value is
// left alone on failure; "a=" succeeds with an empty value.
bool readString(const File &file, const Text &section, const Text &key, Text &value)
{
    const int s = findSection(file, section);
    if (s < 0)
        return false;
    const int k = findKey(file.sections[size_t(s)], key);
    if (k < 0)
        return false;
    const Text &line = file.sections[size_t(s)].lines[size_t(k)];
    value = line.substr(line.find(U'=') + 1);
    return true;
}

void writeString(File &file, const Text &section, const Text &key, const Text &value)
{
    int s = findSection(file, section);
    if (s < 0) {
        file.sections.push_back({ section, {} });
        s = int(file.sections.size()) - 1;
    }
    // Taken after the possible push_back, which may move the sections and would leave an earlier
    // reference dangling.
    Section &found = file.sections[size_t(s)];
    const int k = findKey(found, key);
    if (k < 0)
        found.lines.push_back(key + U'=' + value);
    else
        found.lines[size_t(k)] = key + U'=' + value;
}

// Removes one section only, so an earlier one of the same name is what the next lookup finds.
void eraseSection(File &file, const Text &section)
{
    const int s = findSection(file, section);
    if (s >= 0)
        file.sections.erase(file.sections.begin() + s);
}

} // namespace IniModel
