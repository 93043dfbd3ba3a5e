#pragma once

#include <QByteArray>
#include <QString>

#include <array>

class QIODevice;

// A snippet's seven texts as the library stores them, in the order of snippetFields(): their bytes,
// which are UTF-8 unless another tool wrote something else into the file.
struct StoredSnippet {
    std::array<QByteArray, 7> texts;

    const QByteArray &name() const { return texts[0]; }
    const QByteArray &category() const { return texts[1]; }
};

// Where an export's rows go, one at a time, so that no library is ever held in memory whole.
// Every call is false once the device refused a write (a full disk).
class ExportSink
{
public:
    virtual ~ExportSink() = default;
    virtual bool begin() = 0;
    virtual bool category(const QByteArray &name) = 0;
    virtual bool snippet(const StoredSnippet &snippet) = 0;
    virtual bool end() = 0;
};
