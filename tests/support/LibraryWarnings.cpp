/*
 * Collects the warnings of the library's logging category while an object of the class lives, by
 * standing in as Qt's message handler.
 */
#include "support/LibraryWarnings.h"

#include "db/LibraryLog.h"

namespace {

// The handler is a plain function without an object, so it finds its collector here; hence one at
// a time.
LibraryWarnings *s_current = nullptr;

} // namespace

LibraryWarnings::LibraryWarnings()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&LibraryWarnings::handle);
}

LibraryWarnings::~LibraryWarnings()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

const QStringList &LibraryWarnings::messages() const
{
    return m_messages;
}

void LibraryWarnings::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!s_current)
        return;
    if (type == QtWarningMsg && qstrcmp(context.category, lcLibrary().categoryName()) == 0)
        s_current->m_messages.append(message);
    if (s_current->m_previous)
        s_current->m_previous(type, context, message);
}
