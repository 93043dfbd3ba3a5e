/*
 * Reads chosen Text and Memo columns of an Access table and hands each row to a sink as strings.
 * open() must succeed first: it sets the handle, the format flag, the page count and the code page
 * that the other methods rely on. read() then walks the rows, copies their raw bytes, gathers
 * memos through readMemo() and readLongValueRow(), and passes the bytes to decode(). The first
 * value that cannot be read exactly ends the reading with a reason.
 */
#include "tools/access/AccessTables.h"

#include <mdbtools.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The row offsets of a page keep two flags in their top bits.
constexpr int kOffsetMask = 0x1fff;
constexpr int kDeletedRow = 0x4000;
// A memo field in the row: the length with the kind in its top two bits, then where its bytes are.
constexpr int kMemoFieldSize = MDB_MEMO_OVERHEAD;
// The lower 30 bits are the length: 0x80000005 is a memo of 5 bytes in the row, 0x40000200 one of
// 512 bytes on a single page.
constexpr quint32 kMemoKindMask = 0xc0000000;
constexpr quint32 kMemoInRow = 0x80000000;
constexpr quint32 kMemoOnOnePage = 0x40000000;
constexpr quint32 kMemoChained = 0;

// Needs four readable bytes, at any alignment. Going through unsigned char keeps bytes from 0x80
// up from being sign-extended: 05 00 00 80 gives 0x80000005.
quint32 le32(const char *at)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(at);
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

bool refuse(QString *problem, const QString &reason)
{
    *problem = reason;
    return false;
}

// The column returned belongs to the table definition and is valid only as long as that is;
// nullptr when no name matches. Only ASCII letters are compared without regard to case.
MdbColumn *columnNamed(MdbTableDef *table, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        // Access compares names without regard to case, as libmdb does.
        if (g_ascii_strcasecmp(column->name, wanted.constData()) == 0)
            return column;
    }
    return nullptr;
}

// Access's own names for the types of a column that holds no text.
QString typeName(int type)
{
    switch (type) {
    case MDB_BOOL: return u"Yes/No"_s;
    case MDB_BYTE: return u"Byte"_s;
    case MDB_INT: return u"Integer"_s;
    case MDB_LONGINT: return u"Long Integer"_s;
    case MDB_MONEY: return u"Currency"_s;
    case MDB_FLOAT: return u"Single"_s;
    case MDB_DOUBLE: return u"Double"_s;
    case MDB_DATETIME: return u"Date/Time"_s;
    case MDB_BINARY: return u"Binary"_s;
    case MDB_OLE: return u"OLE Object"_s;
    case MDB_REPID: return u"Replication ID"_s;
    case MDB_NUMERIC: return u"Decimal"_s;
    default: return u"type %1"_s.arg(type);
    }
}

} // namespace

// The stored values of one row, copied off the page before any memo page is read into libmdb's buffers.
struct AccessTables::Row {
    struct Value {
        bool null = true;
        QByteArray bytes;
    };
    std::vector<Value> values;
    // Set only when the table has a Long Integer column ID with a value in this row; it serves to
    // name the row in an error message.
    std::optional<qint64> id;
};

AccessTables::AccessTables() = default;

AccessTables::~AccessTables()
{
    if (m_handle)
        mdb_close(static_cast<MdbHandle *>(m_handle));
}

bool AccessTables::open(const QByteArray &path, std::optional<int> jet3CodePage, QString *problem)
{
    if (jet3CodePage) {
        m_codePage = std::make_unique<CodePageText>(*jet3CodePage);
        if (!m_codePage->isValid())
            return refuse(problem, u"code page %1 is not known to this system"_s.arg(*jet3CodePage));
        // libmdb reads the names of tables and columns in this code page too.
        setenv("MDB_JET3_CHARSET", m_codePage->charsetName().constData(), 1);
    }
    MdbHandle *mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    // Stored before any further check, so that the destructor closes the handle whichever return
    // follows.
    m_handle = mdb;
    if (!mdb)
        return refuse(problem, u"libmdb cannot open the file as an Access database"_s);
    m_jet3 = mdb->f->jet_version == MDB_VER_JET3;
    struct stat status {
    };
    // Counts whole pages: 1048576 bytes at 4096 a page make 256, so the highest page number is
    // 255. If fstat() fails the count stays 0, and readLongValueRow() refuses every page.
    if (fstat(fileno(mdb->f->stream), &status) == 0)
        m_pages = qint64(status.st_size) / mdb->fmt->pg_size;
    // The header's code page is used only when the caller gave none. For a file that is not Jet 3
    // an override has no part in decode().
    if (m_jet3 && !m_codePage) {
        m_codePage = std::make_unique<CodePageText>(mdb->f->code_page);
        if (!m_codePage->isValid())
            return refuse(problem, u"the file's header names code page %1, which this system does not know; "
                                   u"give the right one with --jet3-codepage"_s.arg(mdb->f->code_page));
    }
    // mdb_read_table_by_name() looks tables up in this catalog, so it must be loaded before
    // read().
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        return refuse(problem, u"libmdb cannot read the list of tables"_s);
    return true;
}

// For a Jet 3 file m_codePage is set and valid once open() has returned true, so it is used here
// without a check.
bool AccessTables::decode(const QByteArray &bytes, QString *text, QString *problem)
{
    return m_jet3 ? m_codePage->decode(bytes, text, problem) : AccessText::fromUnicode(bytes, text, problem);
}

// Appends one stored piece to bytes. pageRow holds the page above its lowest 8 bits and the row in
// them: 0x00012c03 is row 3 of page 300. With next given, the row starts with the place of the
// following piece, which goes to *next and not into the bytes; without it the whole row is data.
bool AccessTables::readLongValueRow(quint32 pageRow, QByteArray *bytes, quint32 *next, QString *problem)
{
    auto *mdb = static_cast<MdbHandle *>(m_handle);
    const quint32 page = pageRow >> 8;
    const int row = int(pageRow & 0xff);
    if (page == 0 || qint64(page) >= m_pages)
        return refuse(problem, u"its bytes are said to be on page %1, which the file does not have"_s.arg(page));
    void *buffer = nullptr;
    int start = 0;
    size_t length = 0;
    if (mdb_find_pg_row(mdb, int(pageRow), &buffer, &start, &length) != 0)
        return refuse(problem, u"row %1 of page %2, which holds its bytes, cannot be read"_s.arg(row).arg(page));
    const auto *pageBytes = static_cast<const char *>(buffer);
    // The page's row table is a 16-bit count followed by one 16-bit offset per row, so the entry
    // of row 3 lies 8 bytes after the start of the count.
    const int rowCount = mdb_get_int16(buffer, mdb->fmt->row_count_offset);
    const int offset = mdb_get_int16(buffer, mdb->fmt->row_count_offset + 2 + row * 2);
    // A long value page is a data page that names itself LVAL where a data page names its table.
    if (pageBytes[0] != MDB_PAGE_DATA || memcmp(pageBytes + 4, "LVAL", 4) != 0 || row >= rowCount ||
        (offset & kDeletedRow) != 0)
        return refuse(problem,
                      u"page %1, which should hold its bytes, is no page of long values (damaged?)"_s.arg(page));
    Q_ASSERT((offset & kOffsetMask) == start);
    if (next) {
        if (length < 4)
            return refuse(problem, u"a piece of it on page %1 is too short to be part of a chain"_s.arg(page));
        *next = le32(pageBytes + start);
        bytes->append(pageBytes + start + 4, qsizetype(length) - 4);
    } else {
        bytes->append(pageBytes + start, qsizetype(length));
    }
    return true;
}

// Replaces bytes with the memo's stored bytes, still undecoded. The field starts with the header,
// and for a memo outside the row the place of its first piece follows at byte 4.
bool AccessTables::readMemo(const QByteArray &field, QByteArray *bytes, QString *problem)
{
    bytes->clear();
    // Jet 3 stores some empty memos as a value of no bytes at all.
    if (field.isEmpty())
        return true;
    if (field.size() < kMemoFieldSize)
        return refuse(problem, u"its field in the row is %1 bytes long, too short for a memo"_s.arg(field.size()));
    const quint32 header = le32(field.constData());
    const qint64 length = header & ~kMemoKindMask;
    switch (header & kMemoKindMask) {
    case kMemoInRow:
        if (length > field.size() - kMemoFieldSize)
            return refuse(problem, u"it claims %1 bytes in the row, which has only %2"_s.arg(length).arg(
                                       field.size() - kMemoFieldSize));
        bytes->append(field.constData() + kMemoFieldSize, length);
        return true;
    case kMemoOnOnePage:
        if (!readLongValueRow(le32(field.constData() + 4), bytes, nullptr, problem))
            return false;
        // The page's row may hold more than the memo claims, and the surplus is cut off; less than
        // claimed is refused, since the text would be incomplete.
        if (bytes->size() < length)
            return refuse(problem, u"it claims %1 bytes, but its page holds %2"_s.arg(length).arg(bytes->size()));
        bytes->truncate(length);
        return true;
    case kMemoChained: {
        quint32 pageRow = le32(field.constData() + 4);
        // Every piece holds at least one byte, so a chain longer than the file has pages is a loop.
        for (qint64 pieces = 0; bytes->size() < length; ++pieces) {
            // A place of 0 ends the chain, which is an error only while bytes are still owed; once
            // the length is reached the loop stops without looking at the next place.
            if (pageRow == 0)
                return refuse(problem,
                              u"its chain of pages ends after %1 of its %2 bytes"_s.arg(bytes->size()).arg(length));
            if (pieces > m_pages)
                return refuse(problem, u"its chain of pages runs in a circle"_s);
            // pageRow goes in by value and is then overwritten with the place of the next piece.
            if (!readLongValueRow(pageRow, bytes, &pageRow, problem))
                return false;
        }
        bytes->truncate(length);
        return true;
    }
    // Reached when both kind bits are set; a header of 0xc0000010 is reported as kind c0.
    default:
        return refuse(problem,
                      u"its field in the row is of an unknown kind (%1)"_s.arg(header >> 24, 2, 16, QChar(u'0')));
    }
}

// On false, *problem holds the reason unless the sink stopped the reading, which leaves it
// untouched; the caller has to tell the two apart. counts->read includes the row that failed.
bool AccessTables::read(const QString &tableName, const QStringList &columnNames, const RowSink &sink, Counts *counts,
                        QString *problem)
{
    *counts = {};
    auto *mdb = static_cast<MdbHandle *>(m_handle);
    QByteArray name = tableName.toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!table)
        return refuse(problem, u"the file has no table %1"_s.arg(tableName));
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owner(table, mdb_free_tabledef);
    if (!mdb_read_columns(table))
        return refuse(problem, u"libmdb cannot read the columns of table %1"_s.arg(tableName));
    counts->stored = table->num_rows;

    std::vector<MdbColumn *> columns;
    for (const QString &columnName : columnNames) {
        MdbColumn *column = columnNamed(table, columnName);
        if (!column)
            return refuse(problem, u"table %1 has no column %2"_s.arg(tableName, columnName));
        if (column->col_type != MDB_TEXT && column->col_type != MDB_MEMO)
            return refuse(problem, u"column %1 of table %2 is %3, not Text or Memo"_s.arg(columnName, tableName,
                                                                                          typeName(column->col_type)));
        columns.push_back(column);
    }
    // The ID only helps to name a row in messages, so a missing column or one of another type is
    // no error.
    MdbColumn *idColumn = columnNamed(table, u"ID"_s);
    if (idColumn && idColumn->col_type != MDB_LONGINT)
        idColumn = nullptr;

    std::vector<MdbField> fields(table->num_cols);
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        int start = 0;
        size_t size = 0;
        // mdb_fetch_row() has already moved cur_row past the row it found, hence the -1. The row
        // is located again to get at its stored bytes instead of libmdb's converted text.
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0)
            return refuse(problem, u"table %1: libmdb gave a row it cannot find again"_s.arg(tableName));
        const int cracked = mdb_crack_row(table, start & kOffsetMask, size, fields.data());
        if (cracked < 0)
            return refuse(problem, u"table %1: libmdb gave a row it cannot take apart again"_s.arg(tableName));

        Row row;
        row.values.resize(columns.size());
        for (int i = 0; i < cracked; ++i) {
            auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, fields[size_t(i)].colnum));
            const MdbField &field = fields[size_t(i)];
            if (column == idColumn && !field.is_null && field.siz == 4)
                row.id = qint32(le32(static_cast<const char *>(field.value)));
            // No break after a match: a column asked for twice fills both of its places.
            for (size_t c = 0; c < columns.size(); ++c) {
                if (columns[c] != column)
                    continue;
                row.values[c].null = field.is_null;
                if (!field.is_null && field.siz > 0)
                    row.values[c].bytes = QByteArray(static_cast<const char *>(field.value), field.siz);
            }
        }
        ++counts->read;
        QStringList texts;
        for (size_t c = 0; c < columns.size(); ++c) {
            QString text;
            QByteArray bytes = row.values[c].bytes;
            QString why;
            // A Text column skips readMemo(), as its bytes are in the row already. If readMemo()
            // fails, decode() is not run and why keeps the memo's reason.
            const bool exact = (columns[c]->col_type != MDB_MEMO || readMemo(row.values[c].bytes, &bytes, &why)) &&
                               decode(bytes, &text, &why);
            if (!exact) {
                const QString which =
                    row.id ? u"row %1 (ID %2)"_s.arg(counts->read).arg(*row.id) : u"row %1"_s.arg(counts->read);
                return refuse(problem, u"table %1, %2, column %3: %4"_s.arg(tableName, which, columnNames[c], why));
            }
            texts.append(text);
        }
        if (!sink(texts))
            return false;
    }
    return true;
}
