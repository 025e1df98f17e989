#pragma once

#include <string>
#include <vector>

// A small model of the history file's rules, kept apart from MemIniFile and as plain as
// possible, for the differential fuzzer: text is a string of code points, the file is read,
// looked up and written the slow, obvious way, and UTF-8 is decoded and encoded by hand.
namespace IniModel {

using Text = std::u32string;

struct Section
{
    Text name;
    // "key=value" with both sides trimmed, or a line without "=".
    std::vector<Text> lines;

    bool operator==(const Section &other) const = default;
};

struct File
{
    std::vector<Section> sections;

    bool operator==(const File &other) const = default;
};

// The code points of valid UTF-8; false for anything else (overlong forms, surrogates, code
// points above U+10FFFF, cut-off sequences, stray bytes).
bool decodeUtf8(const std::string &bytes, Text &text);
std::string encodeUtf8(const Text &text);

// Reads the bytes of a file: the mark skipped, invalid UTF-8 read as empty, lines split at CR
// LF, LF and CR, trimmed of codes 0 to 32, comments and blank lines dropped, headers opening
// sections, lines before the first header dropped.
File read(const std::string &bytes);
// The bytes a save writes: the mark, then each section's header, lines and an empty line, every
// line ended by CR LF.
std::string write(const File &file);

// Lookups with letter case ignored; the last match wins. -1 when none matches.
int findSection(const File &file, const Text &name);
int findKey(const Section &section, const Text &key);

// The value of key in section, or nothing.
bool readString(const File &file, const Text &section, const Text &key, Text &value);
void writeString(File &file, const Text &section, const Text &key, const Text &value);
void eraseSection(File &file, const Text &section);

} // namespace IniModel
