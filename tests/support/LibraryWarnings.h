#pragma once

#include <QStringList>
#include <QtGlobal>

// The warnings that the library layer logs while an instance lives, passed on to the usual output
// as well: every failure the user is shown must leave its cause there.
class LibraryWarnings
{
public:
    LibraryWarnings();
    ~LibraryWarnings();
    LibraryWarnings(const LibraryWarnings &) = delete;
    LibraryWarnings &operator=(const LibraryWarnings &) = delete;

    const QStringList &messages() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
