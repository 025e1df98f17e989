#pragma once

#include "history/HistoryFile.h"

#include <QString>
#include <QUtf8StringView>

#include <cstdint>
#include <exception>
#include <vector>

// What the history viewer lists, without any widget: every stored result of the file, in the
// order of HistoryRanking, numbered from 1. A file that cannot be read lists nothing; a
// failed-attempts text that is no whole number leaves the rows in file order and unnumbered.
// Either failure is kept, to be reported once the rows are shown.
//
// The rows are views of texts that the listing owns: a view stays valid while the listing
// lives unchanged, moved or not.
class HistoryListing
{
public:
    // One result as listed, in UTF-8 as the file holds it; IniFileLines::decoded() gives the
    // text shown. A missing value is an empty view.
    struct Row
    {
        QUtf8StringView name;
        QUtf8StringView failedAttempts;
        QUtf8StringView elapsedTime;
    };

    // Every section of a history file with its values, in file order. Each row's texts are kept
    // as the file's bytes, one row after another in one block: a large history is listed
    // without an allocation per text, without a copy of the whole file and without decoding
    // what is never shown.
    class Entries
    {
    public:
        size_t size() const { return m_rows.size(); }
        Row row(size_t position) const;

        // Each row's failed attempts as a number, read with the rows, when every row's text is
        // a whole number; else null.
        const std::vector<std::int32_t> *failedAttempts() const
        {
            return m_failedAttempts.size() == m_rows.size() ? &m_failedAttempts : nullptr;
        }

        // Reads the file. Throws FileOpenError, and std::length_error for more than 4 GB of
        // texts.
        static Entries read(const QString &fileName);

    private:
        class Reader;

        // The texts of the row whose record begins at that position of m_text, and the hash
        // of its name.
        Row record(std::uint32_t start) const;
        std::uint64_t nameHashOf(std::uint32_t start) const;
        // Gives each row the values of the last section of its name, as a lookup of that name
        // finds the last.
        void useValuesOfLastNamesakes();
        bool namesAreUnique() const;

        // A record for each row: a hash of its name, letter case ignored, then its name,
        // failed attempts and time, each after its length.
        std::vector<char> m_text;
        // Where each row's record begins.
        std::vector<std::uint32_t> m_rows;
        // Where the record of the values each row shows begins, when a name is there more
        // than once; empty otherwise, as each row shows its own.
        std::vector<std::uint32_t> m_values;
        std::vector<std::int32_t> m_failedAttempts;
    };
    // Reads the file by the lookup rules: each row shows the values a lookup of its name finds.
    // Throws FileOpenError.
    static Entries readListing(const HistoryFile &history);

    // Lists nothing.
    HistoryListing() = default;
    // Reads the history's file, which may be missing. Never throws: failures are kept.
    explicit HistoryListing(const HistoryFile &history);

    HistoryListing(HistoryListing &&) noexcept = default;
    HistoryListing &operator=(HistoryListing &&) noexcept = default;
    HistoryListing(const HistoryListing &) = delete;
    HistoryListing &operator=(const HistoryListing &) = delete;

    // The number of rows, and the row at a position in listed order.
    size_t size() const { return m_order.size(); }
    Row row(size_t position) const { return m_entries.row(m_order[position]); }
    // Takes the row at a position out of the list; the rows after it move up by one.
    void removeRow(size_t position);

    // Whether the rows are numbered 1, 2, 3... in listed order: they are unless ordering failed.
    bool isNumbered() const { return !m_orderFailure; }
    // Why the file could not be read, or null.
    std::exception_ptr loadFailure() const { return m_loadFailure; }
    // Why the rows could not be ordered (a ConversionError), or null.
    std::exception_ptr orderFailure() const { return m_orderFailure; }

private:
    // Positions in the file in the order of HistoryRanking. Throws ConversionError.
    static std::vector<std::uint32_t> rankedOrder(const Entries &entries);

    Entries m_entries; // in file order
    std::vector<std::uint32_t> m_order; // the listed order, as positions in m_entries
    std::exception_ptr m_loadFailure;
    std::exception_ptr m_orderFailure;
};
