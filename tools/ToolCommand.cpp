#include "tools/ToolCommand.h"

using namespace Qt::Literals::StringLiterals;

ToolCommand::ToolCommand(QString verb, const QString &description)
    : m_verb(std::move(verb))
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addPositionalArgument(m_verb, u"The command."_s);
}

QCommandLineParser &ToolCommand::parser()
{
    return m_parser;
}

void ToolCommand::addPositional(const QString &name, const QString &description)
{
    m_parser.addPositionalArgument(name, description);
    ++m_positionalCount;
}

std::optional<int> ToolCommand::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(u"help"_s)) {
        out() << m_parser.helpText();
        out().flush();
        return Success;
    }
    if (positional().size() != m_positionalCount)
        return usageError(u"%1 takes %2 arguments"_s.arg(m_verb).arg(m_positionalCount));
    return std::nullopt;
}

QStringList ToolCommand::positional() const
{
    return m_parser.positionalArguments().mid(1);
}

int ToolCommand::usageError(const QString &problem) const
{
    err() << "vantrel-db " << m_verb << ": " << problem << "\n\n" << m_parser.helpText();
    err().flush();
    return BadUsage;
}

int ToolCommand::failure(const QString &reason) const
{
    err() << "vantrel-db " << m_verb << ": "
          << (reason.isEmpty() ? u"failed, and the library layer gave no reason"_s : reason) << Qt::endl;
    return Failure;
}

QTextStream &ToolCommand::out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &ToolCommand::err()
{
    static QTextStream stream(stderr);
    return stream;
}
