#pragma once

#include "db/Snippet.h"

#include <QString>

class QIODevice;

// Where an export's rows go, one at a time, so that no library is ever held in memory whole.
// Every call is false once the device refused a write (a full disk).
class ExportSink
{
public:
    virtual ~ExportSink() = default;
    virtual bool begin() = 0;
    virtual bool category(const QString &name) = 0;
    virtual bool snippet(const Snippet &snippet) = 0;
    virtual bool end() = 0;
};
