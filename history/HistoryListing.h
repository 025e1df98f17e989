#pragma once

#include "history/HistoryFile.h"

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <cstdint>
#include <exception>
#include <vector>

// What the history viewer lists, without any widget: every stored result of the file, fewest
// failed attempts first and in file order among equals, numbered from 1. A file that cannot be
// read lists nothing; a failed-attempts text that is no whole number leaves the rows in file
// order and unnumbered. Either failure is kept, to be reported once the rows are shown.
//
// The rows are views of texts that the listing owns: a view stays valid while the listing
// lives unchanged, moved or not.
class HistoryListing
{
public:
    // One result as listed; a missing value is an empty view.
    struct Row
    {
        QStringView name;
        QStringView intentos;
        QStringView tiempo;
    };

    // Every section of a history file with its values, in file order. The texts the rows show
    // lie one after another in one string: a large history is listed without an allocation per
    // text and without a copy of the whole file.
    class Entries
    {
    public:
        size_t size() const { return m_rows.size(); }
        Row row(size_t position) const;

        // Adds a row for a section of that name, with no values yet.
        void addSection(QUtf8StringView name);
        // Sets a value of the row added last.
        void setIntentos(QUtf8StringView value) { m_rows.back().intentos = keep(value); }
        void setTiempo(QUtf8StringView value) { m_rows.back().tiempo = keep(value); }
        // Gives each row the values of the last section of its name, as a lookup of that name
        // finds the last.
        void useValuesOfLastNamesakes();

        // Room for the rows and texts of a file of that many bytes, taken at once: no text is
        // longer than the bytes it is read from, and one large piece goes back to the system
        // whole when the listing goes.
        void reserveFor(qint64 fileBytes);

    private:
        // Where a text lies in m_text. Positions rather than views, so the text may move as it
        // grows, and half the size.
        struct Span
        {
            std::uint32_t start = 0;
            std::uint32_t length = 0;
        };
        struct StoredRow
        {
            Span name;
            Span intentos;
            Span tiempo;
        };
        // Decodes the text into m_text.
        Span keep(QUtf8StringView text);
        QStringView view(Span span) const
        {
            return QStringView(m_text.data() + span.start, qsizetype(span.length));
        }
        bool namesAreUnique() const;

        // Plain characters: appending to reserved room costs a copy and no more.
        std::vector<char16_t> m_text;
        std::vector<StoredRow> m_rows;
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

    // -1, 0 or 1 as the first row's failed attempts are fewer, as many or more: the order of
    // the list. Each row's text is converted once, before anything is ordered, so a text that
    // is no number stops the ordering before it starts.
    static int LstHistorialCompare(std::int32_t failedAttempts1, std::int32_t failedAttempts2);

private:
    // Positions in the file, fewest failed attempts first. Throws ConversionError.
    static std::vector<std::uint32_t> rankedOrder(const Entries &entries);
    // The same for failed attempts that span too many values to count.
    static std::vector<std::uint32_t> sortedOrder(const std::vector<std::int32_t> &failedAttempts);

    Entries m_entries; // in file order
    std::vector<std::uint32_t> m_order; // the listed order, as positions in m_entries
    std::exception_ptr m_loadFailure;
    std::exception_ptr m_orderFailure;
};
