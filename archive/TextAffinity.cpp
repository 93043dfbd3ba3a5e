#include "archive/TextAffinity.h"

using namespace Qt::Literals::StringLiterals;

namespace TextAffinity {

// The rules of SQLite's "Determination Of Column Affinity", in their order.
bool altersText(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(u"INT"_s))
        return true;
    if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s))
        return false;
    if (type.isEmpty() || type.contains(u"BLOB"_s))
        return false;
    return true;
}

} // namespace TextAffinity
