/*
 * Plays one user of the library over a single connection, timing each operation and reporting it
 * on standard output. After connecting, run repeats ownRound or sharedRound, depending on whether
 * a shared category was given. Their operations pass through step, which times, counts and reports
 * them, and a false result ends the round. Search and expand hand their rows to holdsExactly for
 * comparison with the expected names, while the id lookups run untimed between steps. All reads
 * use the one m_records, so they close it once they have gone through their rows.
 */
#include "LoadClient.h"

#include "db/LibraryChanges.h"
#include "db/Statements.h"

#include <QThread>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace S = Statements;

namespace {

// Each line reaches the pipe before the next step, so that the test sees it even if killed.
void report(const QStringList &fields)
{
    // Fields are not escaped, so a tab or line break inside a name would break the line format.
    const QByteArray bytes = fields.join(u'\t').toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// What a user takes to read a failure message before the next click.
constexpr unsigned long kPauseAfterFailureMs = 200;

} // namespace

LoadClient::LoadClient(const LibraryLocation &library, const QString &prefix, const QString &shared)
    : m_library(library)
    , m_prefix(prefix)
    , m_shared(shared)
{
}

int LoadClient::run(int rounds)
{
    if (!m_connection.connect(m_library)) {
        report({u"REFUSED"_s});
        return 1;
    }
    m_records.SetConnection(m_connection);
    report({u"READY"_s});
    // A round that failed is not done: another takes its place, with names of its own, as a user
    // tries again. Bounded, for a server that never comes back.
    int completed = 0;
    // Counts attempts, not successes, so names are not reused after a failure. With rounds at 4
    // and a failure in round 2, rounds 1, 3, 4 and 5 complete and END shows 5 as its last field.
    int round = 0;
    while (completed < rounds && round < 3 * rounds) {
        ++round;
        completed += (m_shared.isEmpty() ? ownRound(round) : sharedRound(round)) ? 1 : 0;
    }
    report({u"END"_s, QString::number(m_operations), QString::number(m_slowestMs), QString::number(round)});
    return 0;
}

bool LoadClient::step(const QString &kind, const QString &name, const QString &other, const Step &work)
{
    QElapsedTimer timer;
    timer.start();
    // Only the work itself is timed; the report and the pause after a failure stay out of the
    // figures. Failed steps do count towards the total and the slowest time.
    const bool done = work();
    const qint64 ms = timer.elapsed();
    ++m_operations;
    m_slowestMs = qMax(m_slowestMs, ms);
    report({done ? u"DONE"_s : u"FAILED"_s, kind, name, other, QString::number(ms)});
    if (!done)
        QThread::msleep(kPauseAfterFailureMs);
    return done;
}

bool LoadClient::addSnippet(const QString &name, const QString &category)
{
    // Capturing by reference is enough here and in the other steps, because step runs the work
    // before it returns.
    return step(u"add-snippet"_s, name, category, [&] {
        return LibraryChanges(m_records).storeSnippet(
            {0, name, category, codeOf(name), u"Declare"_s, u"Type"_s, u"Const"_s, u"注 "_s + name});
    });
}

bool LoadClient::holdsExactly(const QString &what, const QStringList &expected, const QString &allowedPrefix)
{
    // Each row strikes one entry off this copy. With {a, b} expected and rows a, a, the second a
    // is a LEAK and b is MISSING, unless the allowed prefix covers a.
    QStringList missing = expected;
    for (; !m_records.IsEof(); m_records.MoveNext()) {
        const QString name = m_records.ReadText(S::kSnippetName);
        // Removal must come first: in a shared category the client's own names may start with the
        // allowed prefix too, and would otherwise stay in the list and be reported missing.
        if (!missing.removeOne(name) && !name.startsWith(allowedPrefix))
            report({u"LEAK"_s, what, name});
    }
    for (const QString &name : std::as_const(missing))
        report({u"MISSING"_s, what, name});
    m_records.Close();
    // Differences show only in the LEAK and MISSING lines; the step still counts as done, since
    // the query itself ran.
    return true;
}

bool LoadClient::search(const QString &pattern, const QStringList &expected, const QString &allowedPrefix)
{
    return step(u"search"_s, pattern, {}, [&] {
        // The pattern matches anywhere in a name. Rows are read only if Open succeeded.
        return m_records.Open(S::searchSnippets(true, false, m_records.dialect()), RecordSet::Kind::Statement,
                              {{S::kNamePatternParam, u'%' + pattern + u'%'}}) &&
               holdsExactly(u"search "_s + pattern, expected, allowedPrefix);
    });
}

bool LoadClient::expand(const QString &category, const QStringList &expected, const QString &allowedPrefix)
{
    return step(u"expand"_s, category, {}, [&] {
        return m_records.Open(S::selectSnippetsOfCategory(m_records.dialect()), RecordSet::Kind::Statement,
                              {{S::kCategoryParam, category}}) &&
               holdsExactly(u"expand "_s + category, expected, allowedPrefix);
    });
}

qint64 LoadClient::categoryId(const QString &name)
{
    // 0 stands for not found, also when the query fails, and callers turn it into a failed step.
    qint64 id = 0;
    if (m_records.Open(S::kSelectCategories, RecordSet::Kind::Statement)) {
        for (; !m_records.IsEof() && id == 0; m_records.MoveNext()) {
            if (m_records.ReadText(S::kCategoryName) == name)
                id = m_records.ReadInt(S::kId);
        }
    }
    // Closes after an early stop at the match as well, so that the next statement does not start
    // on a half-read record set.
    m_records.Close();
    return id;
}

qint64 LoadClient::snippetId(const QString &category, const QString &name)
{
    qint64 id = 0;
    if (m_records.Open(S::selectSnippetsOfCategory(m_records.dialect()), RecordSet::Kind::Statement,
                       {{S::kCategoryParam, category}})) {
        for (; !m_records.IsEof() && id == 0; m_records.MoveNext()) {
            if (m_records.ReadText(S::kSnippetName) == name)
                id = m_records.ReadInt(S::kId);
        }
    }
    m_records.Close();
    return id;
}

// For prefix p, round 3 works in category p-3, later p-3新, with snippets p-3-甲 and p-3-乙. The
// search uses p-3- with its final hyphen, so that p-1- does not match the names of round 10. A
// failure leaves what was already written in the library.
bool LoadClient::ownRound(int round)
{
    const QString category = u"%1-%2"_s.arg(m_prefix).arg(round);
    const QString renamed = category + u"新"_s;
    const QString first = category + u"-甲"_s;
    const QString second = category + u"-乙"_s;
    // Nobody else's names start so: a search or expansion that shows one shows another's rows.
    const QString none = u"\n"_s;
    if (!step(u"add-category"_s, category, {}, [&] { return LibraryChanges(m_records).addCategory(category); }) ||
        !addSnippet(first, category) || !addSnippet(second, category) ||
        !search(category + u"-"_s, {first, second}, none))
        return false;
    const qint64 id = categoryId(category);
    // A missing id fails inside the step, so it is reported as a failed rename. The expansion then
    // checks that both snippets followed the category to its new name.
    if (!step(u"rename"_s, category, renamed,
              [&] { return id != 0 && LibraryChanges(m_records).renameCategory(id, renamed); }) ||
        !expand(renamed, {first, second}, none))
        return false;
    const qint64 firstId = snippetId(renamed, first);
    if (!step(u"delete-snippet"_s, first, renamed,
              [&] { return firstId != 0 && LibraryChanges(m_records).deleteSnippet(firstId); }) ||
        !expand(renamed, {second}, none))
        return false;
    // Odd rounds delete the category while 乙 is still filed under it; even rounds leave both in
    // place. The id needs no check here, because the rename would already have failed on 0.
    return round % 2 == 0 || step(u"delete-category"_s, renamed, {},
                                  [&] { return LibraryChanges(m_records).deleteCategory(id, renamed); });
}

bool LoadClient::sharedRound(int round)
{
    // Both clients of the category file their snippets under it, with names led by its name; every
    // other round's snippet is deleted again.
    const QString name = u"%1-%2"_s.arg(m_prefix).arg(round);
    if (!addSnippet(name, m_shared))
        return false;
    // The other client's snippets are in the category too; anybody else's are not.
    const QString theirs = m_shared + u'-';
    // The copy keeps m_kept unchanged until the round has succeeded. After rounds 1 to 3 have gone
    // through, round 4 expects the names ending in -1, -3 and -4.
    if (!expand(m_shared, QStringList(m_kept) << name, theirs) || !search(name, {name}, theirs))
        return false;
    // Only a kept snippet enters m_kept. One left behind by a failed round is not expected later,
    // but passes as allowed if its name starts with the shared prefix.
    if (round % 2 == 1) {
        m_kept << name;
        return true;
    }
    const qint64 id = snippetId(m_shared, name);
    return step(u"delete-snippet"_s, name, m_shared,
                [&] { return id != 0 && LibraryChanges(m_records).deleteSnippet(id); });
}
