#pragma once

#include <QString>
#include <QStringList>

// Where the library lives: a file, by default db.Mdb beside the program, or a database on a
// PostgreSQL server named by a connection URI. The URI comes from "--library URI" on the command
// line or from the settings file beside the program. It never carries a password: credentials come
// from PostgreSQL's own password file, service file or environment, so none is ever written into a
// settings file, a shell history or a log.
class LibraryLocation
{
public:
    enum class Kind { File, Server };
    enum class Problem { None, PasswordInUri, InvalidUri, InvalidSettingsFile };

    // What the QPSQL driver takes: the parts it has setters for, and every other libpq option,
    // already quoted, for setConnectOptions().
    struct ServerParameters {
        // One host, a socket folder, or a comma-separated list of them for libpq to try in turn.
        QString hostName;
        // -1 when the URI names none, or when a list of ports goes with a list of hosts (then in
        // connectOptions).
        int port = -1;
        QString databaseName;
        QString userName;
        // key='value' pairs joined with ';'.
        QString connectOptions;
        bool operator==(const ServerParameters &) const = default;
    };

    static inline const QString kLibraryFileName = QStringLiteral("db.Mdb");
    static inline const QString kSettingsFileName = QStringLiteral("vantrel.ini");
    static inline const QString kLibraryOption = QStringLiteral("--library");
    // A settings file holds one line that matters; anything much larger is no settings file.
    static constexpr qint64 kSettingsFileMaxBytes = 64 * 1024;
    // Left beside the program by its installer: the library then lives in the user's data folder.
    static inline const QString kInstalledMarkName = QStringLiteral("vantrel.installed");

    // The library the program opens: the --library argument when given, else the "library" entry
    // of the settings file in programDir or else in the data folder when that file exists, else
    // db.Mdb in the data folder (the program's folder, or for an installed program without a db.Mdb
    // beside it, QStandardPaths::AppDataLocation: %APPDATA%\\vantrel on Windows).
    static LibraryLocation choose(const QStringList &arguments, const QString &programDir);
    // Where the program keeps its library, the backups beside it, its settings file and skin:
    // programDir, as long as a library lies there or the folder can be written. An installed
    // program's folder is neither, so its files go to the user's data folder
    // (QStandardPaths::AppDataLocation, ~/.local/share/vantrel on Linux, named after the
    // executable). Nothing is made there: the library comes from vantrel-db create, the backups'
    // folder is made with the first backup.
    static QString dataFolder(const QString &programDir);
    // A PostgreSQL URI (postgresql:// or postgres://) or else a file path, taken relative to baseDir.
    static LibraryLocation fromText(const QString &text, const QString &baseDir);
    static LibraryLocation file(const QString &path);

    bool isValid() const;
    Problem problem() const;
    // What the user is told when the location is refused; empty when it is valid.
    QString problemMessage() const;
    Kind kind() const;
    // The library file, for Kind::File.
    QString filePath() const;
    // The connection, for Kind::Server.
    const ServerParameters &server() const;
    // For the log: the path, or the server, database and user. Holds no secret.
    QString description() const;

private:
    static LibraryLocation refused(Problem problem, const QString &reason);
    static LibraryLocation fromUri(const QString &uri);
    static LibraryLocation fromSettingsFile(const QString &path, const QString &programDir);

    Kind m_kind = Kind::File;
    Problem m_problem = Problem::None;
    QString m_filePath;
    ServerParameters m_server;
};
