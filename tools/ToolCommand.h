#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// Exit statuses of every verb.
enum ExitCode { Success = 0, Failure = 1, BadUsage = 2 };

// The command line of one verb: its options, its positional arguments, --help, and the messages
// for bad usage and failure, the same for every verb.
class ToolCommand
{
public:
    ToolCommand(QString verb, const QString &description);

    QCommandLineParser &parser();
    void addPositional(const QString &name, const QString &description);

    // nullopt when the verb is to run; otherwise the exit status (help shown, or bad usage).
    std::optional<int> parse(const QStringList &arguments);
    // The positional arguments after the verb's name.
    QStringList positional() const;

    // Status 2 with the problem and the verb's usage on stderr.
    int usageError(const QString &problem) const;
    // Status 1 with the reason on stderr; a reason is never empty.
    int failure(const QString &reason) const;

    static QTextStream &out();
    static QTextStream &err();

private:
    QString m_verb;
    QCommandLineParser m_parser;
    int m_positionalCount = 0;
};
