/*
 * Hands out a message routine that logs each box in one list and takes its result from the front
 * of another, so a test queues its answers before the program asks.
 */
#include "support/ScriptedMessages.h"

#include <QTest>

ScriptedMessages::ScriptedMessages()
    : m_routine([this](const QString &text, int style, const QString &title) {
        m_shown.append({text, style, title});
        return m_answers.isEmpty() ? MessageRoutine::kOkResult : m_answers.takeFirst();
    })
{
}

const MessageRoutine &ScriptedMessages::routine() const
{
    return m_routine;
}

void ScriptedMessages::answerNext(int result)
{
    m_answers.append(result);
}

QList<ScriptedMessages::Shown> ScriptedMessages::takeShown()
{
    // Empties the record while returning it, so the next check sees only later boxes.
    return std::exchange(m_shown, {});
}

const QList<ScriptedMessages::Shown> &ScriptedMessages::shown() const
{
    return m_shown;
}

char *toString(const ScriptedMessages::Shown &shown)
{
    return QTest::toString(QStringLiteral("(\"%1\", %2, \"%3\")").arg(shown.text).arg(shown.style).arg(shown.title));
}
