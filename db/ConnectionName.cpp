/*
 * Names each connection by its purpose and a process-wide running number.
 */
#include "db/ConnectionName.h"

#include <atomic>

using namespace Qt::Literals::StringLiterals;

QString uniqueConnectionName(const QString &purpose)
{
    // Atomic, so calls from several threads still get different numbers.
    static std::atomic<int> count = 0;
    return u"vantrel-%1-%2"_s.arg(purpose).arg(++count);
}
