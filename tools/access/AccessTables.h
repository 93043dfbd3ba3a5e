#pragma once

#include "tools/access/AccessText.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The tables of an Access file, read through libmdb for its pages and rows; every text is decoded
// here from the stored bytes (AccessText), memos followed page by page, so that nothing is cut or
// replaced on the way. Meant to run in a process of its own: libmdb can hang or crash on a damaged
// file, which only the parent process can stop.
class AccessTables
{
public:
    struct Counts {
        // What the table's definition says it holds, and the rows that could be read.
        qint64 stored = 0;
        qint64 read = 0;
    };
    // One row's texts, in the order the columns were asked for; false stops the reading.
    using RowSink = std::function<bool(const QStringList &texts)>;

    AccessTables();
    ~AccessTables();
    AccessTables(const AccessTables &) = delete;
    AccessTables &operator=(const AccessTables &) = delete;

    // jet3CodePage overrides the code page that a Jet 3 file's header names.
    bool open(const QByteArray &path, std::optional<int> jet3CodePage, QString *problem);
    // Every row of table, each with the texts of columns; a NULL text is the empty text. The columns
    // must all be Text or Memo. False, naming the table, the row and the column, for anything that
    // cannot be read exactly.
    bool read(const QString &table, const QStringList &columns, const RowSink &sink, Counts *counts, QString *problem);

private:
    struct Row;
    bool decode(const QByteArray &bytes, QString *text, QString *problem);
    bool readMemo(const QByteArray &field, QByteArray *bytes, QString *problem);
    bool readLongValueRow(quint32 pageRow, QByteArray *bytes, quint32 *next, QString *problem);

    // libmdb's MdbHandle: its header, with GLib's, stays out of this one.
    void *m_handle = nullptr;
    bool m_jet3 = false;
    qint64 m_pages = 0;
    std::unique_ptr<CodePageText> m_codePage;
};
