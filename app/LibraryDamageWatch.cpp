#include "app/LibraryDamageWatch.h"

#include "ui/MessageRoutine.h"
#include "db/BackgroundCheck.h"
#include "db/DbConnection.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcDamageWatch, "vantrel.app.damagewatch")

// "The database is damaged; it can no longer be changed!"
const QString LibraryDamageWatch::kDamagedText = u"数据库已损坏，不能再修改！"_s;

LibraryDamageWatch::LibraryDamageWatch(DbConnection &connection, const MessageRoutine &messages, QWidget *window)
    : QObject(window)
    , m_connection(connection)
    , m_messages(messages)
    , m_check(new BackgroundCheck(connection.path(), this))
{
    connect(m_check, &BackgroundCheck::finished, this, &LibraryDamageWatch::OnLibraryChecked);
    connect(m_check, &BackgroundCheck::keptOut, this,
            [this](bool keptOut) { m_connection.wholeCheckKeptOut(keptOut); });
    window->installEventFilter(this);
}

bool LibraryDamageWatch::isDone() const
{
    return m_check->isDone();
}

bool LibraryDamageWatch::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window has been painted with its tree, not before.
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, m_check, &BackgroundCheck::start);
    }
    return QObject::eventFilter(watched, event);
}

void LibraryDamageWatch::OnLibraryChecked(bool intact)
{
    // A change waiting for the verdict goes on (or is refused) as soon as the message is closed.
    m_connection.wholeCheckFinished(intact);
    if (intact)
        return;
    if (!m_connection.refuseChanges())
        qCWarning(lcDamageWatch) << "the damaged library" << m_connection.path() << "could not be made read-only";
    qCWarning(lcDamageWatch) << "the library" << m_connection.path() << "is damaged; changes are refused from now on";
    m_messages.ShowMessage(kDamagedText, MessageRoutine::kErrorStyle);
}
