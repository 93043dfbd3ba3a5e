#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// Exit statuses of every verb.
enum ExitCode { Success = 0, Failure = 1, BadUsage = 2 };

// The command line of one verb: its options, its positional arguments, --help and --version, and the
// messages for bad usage and failure, the same for every verb.
class ToolCommand
{
public:
    // What a positional argument names; a URI where only a path will do is refused before the verb runs.
    enum class Takes {
        // A file's path.
        FilePath,
        // A library: a file's path or a postgresql:// URI.
        Library,
        // Anything else (an ID).
        Text,
    };

    ToolCommand(QString verb, const QString &description);

    QCommandLineParser &parser();
    void addPositional(const QString &name, const QString &description, Takes takes = Takes::FilePath);
    // An option whose value is a file's path: a URI given there is refused like a FilePath argument.
    void addPathOption(const QCommandLineOption &option);
    // For a verb that works on library files only: what does its work on a server, told when a URI is refused.
    void setOnServer(const QString &hint);

    // nullopt when the verb is to run; otherwise the exit status. A help or version option anywhere
    // before "--" shows the help or the version and nothing else is done.
    std::optional<int> parse(const QStringList &arguments);
    // The positional arguments after the verb's name.
    QStringList positional() const;

    // Status 2 with the problem on one line and the verb's usage line, pointing at --help, on stderr.
    int usageError(const QString &problem) const;
    // Status 1 with the reason on stderr; a reason is never empty.
    int failure(const QString &reason) const;

    static QTextStream &out();
    static QTextStream &err();
    // The tool's name as its messages and help show it, whatever path it was started by.
    static QString toolName();
    // The line the tool answers --version with.
    static QString versionLine();
    // True for -h, --help and --help-all.
    static bool isHelpOption(const QString &argument);
    // True for -v and --version.
    static bool isVersionOption(const QString &argument);

private:
    QString helpText() const;
    QString synopsis() const;

    struct Positional {
        QString name;
        Takes takes;
    };

    QString m_verb;
    QCommandLineParser m_parser;
    QList<Positional> m_positionals;
    QList<QCommandLineOption> m_pathOptions;
    QString m_onServer;
};
