#include "db/LibraryLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcLibraryLocation, "vantrel.library.location")

const QStringList kUriSchemes = {u"postgresql://"_s, u"postgres://"_s};
// Options whose value is a secret, refused like a password before the '@'.
const QStringList kSecretOptions = {u"password"_s, u"sslpassword"_s};
const QString kLibraryKey = u"library"_s;

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A percent-encoded part of the URI as text. Refused when an escape is malformed, when the bytes
// are not UTF-8, or when they hold a NUL, which would end libpq's string early.
std::optional<QString> decoded(QStringView part)
{
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part.at(i) != u'%')
            continue;
        if (i + 2 >= part.size() || !isHexDigit(part.at(i + 1)) || !isHexDigit(part.at(i + 2)))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(part.toUtf8());
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// A value in libpq's key='value' form: inside the quotes a backslash escapes the next character,
// so whatever the value holds it stays one value and cannot start another key.
QString conninfoValue(const QString &value)
{
    QString text = value;
    text.replace(u'\\', u"\\\\"_s);
    text.replace(u'\'', u"\\'"_s);
    return u'\'' + text + u'\'';
}

bool isPort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port < 65536 && text == QString::number(port);
}

// libpq's option names are lower-case words joined by underscores; anything else is no option.
bool isOptionName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c >= u'a' && c <= u'z') && c != u'_')
            return false;
    }
    return true;
}

// libpq reads a database name holding '=' or starting with a URI scheme as a whole connection
// string in some calls; such a name could bring in options of its own.
bool isPlainDatabaseName(const QString &name)
{
    if (name.contains(u'='))
        return false;
    for (const QString &scheme : kUriSchemes) {
        if (name.startsWith(scheme))
            return false;
    }
    return true;
}

// One host of a URI's authority, with its port or an empty text for none.
struct HostAndPort {
    QString host;
    QString port;
};

std::optional<HostAndPort> parseHostAndPort(QStringView hostPort)
{
    QStringView host = hostPort;
    QStringView port;
    bool hasPort = false;
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = hostPort.sliced(1, close - 1);
        const QStringView after = hostPort.sliced(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return std::nullopt;
            port = after.sliced(1);
            hasPort = true;
        }
    } else if (const qsizetype colon = hostPort.indexOf(u':'); colon >= 0) {
        host = hostPort.first(colon);
        port = hostPort.sliced(colon + 1);
        hasPort = true;
    }
    const std::optional<QString> hostText = decoded(host);
    if (!hostText || hostText->contains(u',') || (hasPort && !isPort(port.toString())))
        return std::nullopt;
    return HostAndPort{*hostText, port.toString()};
}

} // namespace

LibraryLocation LibraryLocation::file(const QString &path)
{
    LibraryLocation location;
    location.m_kind = Kind::File;
    location.m_filePath = path;
    return location;
}

LibraryLocation LibraryLocation::refused(Problem problem, const QString &reason)
{
    // The refused text itself is never logged: it may hold a password.
    qCWarning(lcLibraryLocation) << "library location refused:" << reason;
    LibraryLocation location;
    location.m_problem = problem;
    return location;
}

LibraryLocation LibraryLocation::choose(const QStringList &arguments, const QString &programDir)
{
    std::optional<QString> given;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        std::optional<QString> value;
        if (argument == kLibraryOption) {
            if (i + 1 == arguments.size())
                return refused(Problem::InvalidUri, u"--library without a value"_s);
            value = arguments.at(++i);
        } else if (argument.startsWith(kLibraryOption + u'=')) {
            value = argument.sliced(kLibraryOption.size() + 1);
        }
        if (!value)
            continue;
        if (given)
            return refused(Problem::InvalidUri, u"--library given twice"_s);
        given = value;
    }
    if (given)
        return fromText(*given, QDir::currentPath());
    const QString data = dataFolder(programDir);
    for (const QString &folder : {programDir, data}) {
        const QString settingsPath = QDir(folder).filePath(kSettingsFileName);
        // A link that leads nowhere is a settings file all the same: ignoring it would open the local
        // library where the user meant another.
        const QFileInfo settings(settingsPath);
        if (settings.exists() || settings.isSymLink())
            return fromSettingsFile(settingsPath, folder);
    }
    return file(QDir(data).filePath(kLibraryFileName));
}

QString LibraryLocation::dataFolder(const QString &programDir)
{
    const QDir program(programDir);
    // The installer's mark sends an installed program to the data folder even where its own folder
    // may be written to, as a per-user install on Windows can.
    if (QFileInfo::exists(program.filePath(kLibraryFileName)) ||
        (QFileInfo(programDir).isWritable() && !QFileInfo::exists(program.filePath(kInstalledMarkName))))
        return programDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

LibraryLocation LibraryLocation::fromText(const QString &text, const QString &baseDir)
{
    for (const QString &scheme : kUriSchemes) {
        if (text.startsWith(scheme))
            return fromUri(text.sliced(scheme.size()));
    }
    if (text.contains(u"://"_s))
        return refused(Problem::InvalidUri, u"a URI of a scheme other than postgresql://"_s);
    if (text.isEmpty())
        return refused(Problem::InvalidUri, u"an empty library location"_s);
    // The system would read the path only up to the NUL, and open another file.
    if (text.contains(QChar(0)))
        return refused(Problem::InvalidUri, u"a library path holding NUL"_s);
    return file(QDir::cleanPath(QDir(baseDir).absoluteFilePath(text)));
}

// libpq's URI form: [user@][host[:port][,...]][/dbname][?key=value&...], every part
// percent-encoded; a socket folder stands as the host with its slashes encoded (%2F).
LibraryLocation LibraryLocation::fromUri(const QString &uri)
{
    QStringView rest = uri;
    QStringView query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.sliced(mark + 1);
        rest = rest.first(mark);
    }
    QStringView authority = rest;
    QStringView path;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        path = rest.sliced(slash + 1);
        authority = rest.first(slash);
    }

    ServerParameters server;
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        const QStringView userInfo = authority.first(at);
        if (userInfo.contains(u':'))
            return refused(Problem::PasswordInUri, u"the URI holds a password after the user name"_s);
        const std::optional<QString> user = decoded(userInfo);
        if (!user)
            return refused(Problem::InvalidUri, u"the user name is malformed"_s);
        server.userName = *user;
        authority = authority.sliced(at + 1);
    }

    QStringList hosts;
    QStringList ports;
    if (!authority.isEmpty()) {
        for (const QStringView hostPort : authority.split(u',')) {
            const std::optional<HostAndPort> host = parseHostAndPort(hostPort);
            if (!host)
                return refused(Problem::InvalidUri, u"a host or port is malformed"_s);
            hosts << host->host;
            ports << host->port;
        }
    }
    const std::optional<QString> database = decoded(path);
    if (!database)
        return refused(Problem::InvalidUri, u"the database name is malformed"_s);
    server.databaseName = *database;

    QStringList options;
    for (const QStringView parameter : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = parameter.indexOf(u'=');
        const std::optional<QString> key = decoded(parameter.first(qMax(equals, qsizetype(0))));
        const std::optional<QString> value = equals < 0 ? std::nullopt : decoded(parameter.sliced(equals + 1));
        if (key && kSecretOptions.contains(*key))
            return refused(Problem::PasswordInUri, u"the URI holds the option "_s + *key);
        if (!key || !value || !isOptionName(*key))
            return refused(Problem::InvalidUri, u"a query parameter is malformed"_s);
        if (*key == u"host"_s)
            hosts = value->split(u',');
        else if (*key == u"port"_s)
            ports = value->split(u',');
        else if (*key == u"dbname"_s)
            server.databaseName = *value;
        else if (*key == u"user"_s)
            server.userName = *value;
        else if (value->contains(u';'))
            // QPSQL turns every ';' of its options into a blank, so the value would not arrive as written.
            return refused(Problem::InvalidUri, u"the value of the option "_s + *key + u" holds a semicolon"_s);
        else
            options << *key + u'=' + conninfoValue(*value);
    }
    if (!isPlainDatabaseName(server.databaseName))
        return refused(Problem::InvalidUri, u"the database name reads as a connection string"_s);

    if (std::any_of(hosts.cbegin(), hosts.cend(), [](const QString &host) { return !host.isEmpty(); }))
        server.hostName = hosts.join(u',');
    const bool anyPort = std::any_of(ports.cbegin(), ports.cend(), [](const QString &port) { return !port.isEmpty(); });
    if (anyPort && ports.size() == 1) {
        if (!isPort(ports.constFirst()))
            return refused(Problem::InvalidUri, u"the port is not a number"_s);
        server.port = ports.constFirst().toInt();
    } else if (anyPort) {
        for (const QString &port : std::as_const(ports)) {
            if (!port.isEmpty() && !isPort(port))
                return refused(Problem::InvalidUri, u"a port is not a number"_s);
        }
        options.prepend(u"port="_s + conninfoValue(ports.join(u',')));
    }
    server.connectOptions = options.join(u';');

    LibraryLocation location;
    location.m_kind = Kind::Server;
    location.m_server = server;
    return location;
}

// The settings file: UTF-8 lines of "key = value"; blank lines and lines starting with '#' or ';'
// are comments. The one key is "library", a URI or a path relative to the program's folder.
LibraryLocation LibraryLocation::fromSettingsFile(const QString &path, const QString &programDir)
{
    // Only an ordinary file is read, and only so much of it: a device never ends, and opening a FIFO
    // waits for a writer that may never come.
    const QFileInfo info(path);
    if (!info.isFile())
        return refused(Problem::InvalidSettingsFile, path + u" is no ordinary file, or a link to none"_s);
    if (info.size() > kSettingsFileMaxBytes)
        return refused(Problem::InvalidSettingsFile,
                       u"%1 is larger than %2 bytes"_s.arg(path).arg(kSettingsFileMaxBytes));
    QFile settings(path);
    if (!settings.open(QIODevice::ReadOnly | QIODevice::Text))
        return refused(Problem::InvalidSettingsFile, u"cannot read %1: %2"_s.arg(path, settings.errorString()));
    const QByteArray bytes = settings.read(kSettingsFileMaxBytes + 1);
    if (bytes.size() > kSettingsFileMaxBytes)
        return refused(Problem::InvalidSettingsFile,
                       u"%1 is larger than %2 bytes"_s.arg(path).arg(kSettingsFileMaxBytes));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return refused(Problem::InvalidSettingsFile, path + u" is not UTF-8 text"_s);
    std::optional<QString> library;
    int lineNumber = 0;
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        ++lineNumber;
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.first(equals).trimmed() != kLibraryKey || library)
            return refused(Problem::InvalidSettingsFile,
                           u"%1, line %2: expected one \"library = ...\""_s.arg(path).arg(lineNumber));
        library = line.sliced(equals + 1).trimmed().toString();
    }
    if (!library)
        return refused(Problem::InvalidSettingsFile, path + u" names no library"_s);
    LibraryLocation location = fromText(*library, programDir);
    if (location.m_problem == Problem::InvalidUri)
        location.m_problem = Problem::InvalidSettingsFile;
    return location;
}

bool LibraryLocation::isValid() const
{
    return m_problem == Problem::None;
}

LibraryLocation::Problem LibraryLocation::problem() const
{
    return m_problem;
}

QString LibraryLocation::problemMessage() const
{
    switch (m_problem) {
    case Problem::None: return {};
    case Problem::PasswordInUri: return u"数据库地址中不得含有密码！"_s;
    case Problem::InvalidUri: return u"数据库地址无效！"_s;
    case Problem::InvalidSettingsFile: return u"设置文件无效！"_s;
    }
    return {};
}

LibraryLocation::Kind LibraryLocation::kind() const
{
    return m_kind;
}

QString LibraryLocation::filePath() const
{
    return m_filePath;
}

const LibraryLocation::ServerParameters &LibraryLocation::server() const
{
    return m_server;
}

QString LibraryLocation::description() const
{
    if (!isValid())
        return u"no library"_s;
    if (m_kind == Kind::File)
        return u"file "_s + m_filePath;
    return u"server host=%1 port=%2 dbname=%3 user=%4"_s.arg(m_server.hostName)
        .arg(m_server.port)
        .arg(m_server.databaseName, m_server.userName);
}
