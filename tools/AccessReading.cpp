/*
 * Reads an Access database by running a separate reader program under limits of memory and time,
 * and puts the reason for a failure into words for the user. checkFile first turns away what can
 * be judged from the file alone, before any process is started. The reader's output then goes
 * straight into the caller's file and its stderr into a temporary one, whose lines are sorted
 * afterwards into a refusal, notes and libmdb's own messages. The notes belong to the latest read
 * only.
 */
#include "tools/AccessReading.h"

#include "db/AccessSignature.h"
#include "tools/ReaderLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The reader holds a page or two and one row's memos at a time; a memo can be as long as the file.
constexpr qint64 kBaseMemory = qint64(1) << 30;
// How much of libmdb's own chatter on stderr a message quotes.
constexpr int kQuotedLines = 3;
// These two prefixes are the agreement with the reader program: a line on stderr that starts with
// neither is taken as libmdb's.
const QString kRefusedPrefix = u"refused: "_s;
const QString kNotePrefix = u"note: "_s;

// Returns false so that a caller can set the reason and leave in one statement. problem must not
// be null.
bool refuse(QString *problem, const QString &reason)
{
    *problem = reason;
    return false;
}

} // namespace

AccessReading::AccessReading(QString readerProgram, Options options)
    : m_readerProgram(std::move(readerProgram))
    , m_options(options)
{
}

QStringList AccessReading::notes() const
{
    return m_notes;
}

qint64 AccessReading::memoryLimitBytes(qint64 fileBytes)
{
    // A file of 100 MB gets 1024 + 200 = 1224 MB.
    return kBaseMemory + 2 * fileBytes;
}

bool AccessReading::checkFile(const QString &accessFile, QString *problem) const
{
    const QFileInfo info(accessFile);
    if (!info.isFile())
        return refuse(problem, u"%1 is not a file"_s.arg(accessFile));
    QFile file(accessFile);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(problem, u"cannot read %1: %2"_s.arg(accessFile, file.errorString()));
    // Asked before the signature, so that an empty file is called empty and not merely no Access
    // database.
    if (info.size() == 0)
        return refuse(problem, u"%1 is empty (0 bytes): no Access database"_s.arg(accessFile));
    const AccessSignature signature = AccessSignature::ofFile(accessFile);
    if (!signature.isAccess())
        return refuse(problem, u"%1 is not an Access database: its header says neither \"Standard Jet DB\" nor "
                               u"\"Standard ACE DB\""_s.arg(accessFile));
    // With pages of 4096 bytes, a file of 10000 bytes has two whole pages and 1808 bytes over, so
    // it is refused. The page size comes from the signature, which is why that is checked first.
    if (info.size() % signature.pageSize() != 0)
        return refuse(problem, u"%1 is %2 bytes long, not a whole number of its %3-byte pages: the file was cut "
                               u"short (an incomplete copy or download?)"_s.arg(accessFile)
                                   .arg(info.size())
                                   .arg(signature.pageSize()));
    return true;
}

bool AccessReading::read(const QString &accessFile, QFile &out, QString *problem)
{
    // Cleared before the first check, so that a refused file does not show the notes of an earlier
    // one.
    m_notes.clear();
    if (!checkFile(accessFile, problem))
        return false;
    if (!QFileInfo(m_readerProgram).isExecutable())
        return refuse(problem,
                      u"this vantrel-db has no Access reader beside it (%1); libmdb, which it needs, is a "
                      u"Linux library: run import-access on Linux and copy the library over"_s.arg(m_readerProgram));
    // Opened here to get a name the reader can write to; the same object reads the lines back at
    // the end.
    QTemporaryFile errors;
    if (!errors.open())
        return refuse(problem, u"cannot make a temporary file: %1"_s.arg(errors.errorString()));

    QStringList arguments;
    if (m_options.jet3CodePage)
        arguments << u"--jet3-codepage"_s << QString::number(*m_options.jet3CodePage);
    if (m_options.acceptShort)
        arguments << u"--accept-short"_s;
    // An absolute path does not begin with a dash, so a file name that does is not mistaken for an
    // option.
    arguments << QFileInfo(accessFile).absoluteFilePath();

    QProcess reader;
    reader.setProgram(m_readerProgram);
    reader.setArguments(arguments);
    // Nothing of the user's environment reaches libmdb: its variables change how it decodes texts
    // (MDB_JET3_CHARSET, MDBICONV) and what it prints (MDBOPTS).
    QProcessEnvironment environment;
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    const qint64 memory = memoryLimitBytes(QFileInfo(accessFile).size());
    // Under AddressSanitizer the sanitizer's own limit on resident memory stands in for the limit of
    // the address space, and libmdb's leaks are not this program's.
    if (!ReaderLimits::limitsMemory())
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0:hard_rss_limit_mb=%1"_s.arg(memory >> 20));
    reader.setProcessEnvironment(environment);
    // The reader opens the file by its name, so out needs one, and whatever it held before is
    // lost.
    reader.setStandardOutputFile(out.fileName(), QIODevice::Truncate);
    reader.setStandardErrorFile(errors.fileName(), QIODevice::Truncate);
    // With nothing to read from, the reader cannot sit waiting for input.
    reader.setStandardInputFile(QProcess::nullDevice());
    // One second more than the wait below, so that a slow reader normally meets that wait first
    // and gets the message about time.
    ReaderLimits::apply(reader, memory, m_options.timeLimitSeconds + 1);
    reader.start();
    if (!reader.waitForStarted())
        return refuse(problem, u"cannot start %1: %2"_s.arg(m_readerProgram, reader.errorString()));
    const bool finished = reader.waitForFinished(m_options.timeLimitSeconds * 1000);
    if (!finished) {
        reader.kill();
        // Waits for the killed process to be gone, so that its stderr is complete when it is read.
        reader.waitForFinished();
    }

    const QStringList lines = QString::fromUtf8(errors.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QString reason;
    QStringList libmdbSaid;
    for (const QString &line : lines) {
        if (line.startsWith(kRefusedPrefix))
            reason = line.mid(kRefusedPrefix.size());
        else if (line.startsWith(kNotePrefix))
            m_notes.append(line.mid(kNotePrefix.size()));
        else if (libmdbSaid.size() < kQuotedLines)
            libmdbSaid.append(line.trimmed());
    }
    // Either empty or beginning with a space, so the messages below can append it as it is.
    const QString said = libmdbSaid.isEmpty() ? QString() : u" (libmdb said: %1)"_s.arg(libmdbSaid.join(u"; "_s));
    // Comes before the crash check, because a killed reader does not count as a normal exit and
    // would be reported as a crash.
    if (!finished)
        return refuse(
            problem, u"%1: reading stopped after %2 s without an end, which libmdb does on some damaged "
                     u"files; if the file is sound and very large, give it longer with --time-limit%3"_s.arg(accessFile)
                         .arg(m_options.timeLimitSeconds)
                         .arg(said));
    // A crash is reported as one, or (under a sanitizer) as a status without the reader's own reason.
    if (reader.exitStatus() != QProcess::NormalExit || (reader.exitCode() != 0 && reason.isEmpty()))
        return refuse(problem, u"%1: the reader broke off: libmdb crashed on damaged data or went past its %2 MB of "
                               u"memory%3"_s.arg(accessFile)
                                   .arg(memory >> 20)
                                   .arg(said));
    // Only a normal exit with a reason of the reader's own gets this far with a code other than 0.
    if (reader.exitCode() != 0)
        return refuse(problem, u"%1: %2%3"_s.arg(accessFile, reason, said));
    return true;
}
