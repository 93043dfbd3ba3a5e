#include "archive/LibraryImport.h"

#include "archive/ExportReader.h"
#include "archive/TextAffinity.h"
#include "db/SnippetFields.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

bool failed(const QSqlQuery &query, QString *error)
{
    *error = u"%1: %2"_s.arg(query.lastQuery(), query.lastError().text());
    return false;
}

// True when the statement found a row.
bool exists(QSqlQuery &query, bool *found, QString *error)
{
    if (!query.exec())
        return failed(query, error);
    *found = query.next();
    query.finish();
    return true;
}

// A change counts only when it made exactly its one row: a trigger may have swallowed it.
bool insertedOne(QSqlQuery &query, QString *error)
{
    if (!query.exec())
        return failed(query, error);
    if (query.numRowsAffected() != 1) {
        *error = u"a row was not stored (%1 rows changed): a trigger of the library may refuse it"_s.arg(
            query.numRowsAffected());
        return false;
    }
    return true;
}

} // namespace

LibraryImport::LibraryImport(QSqlDatabase db)
    : m_db(std::move(db))
{
}

void LibraryImport::setProgress(std::function<void(qint64)> progress)
{
    m_progress = std::move(progress);
}

bool LibraryImport::refusesText(QString *error)
{
    const QList<std::pair<QString, QStringList>> tables{
        {S::kSnippetTable, S::snippetColumns().mid(1)},
        {S::kCategoryTable, S::categoryColumns().mid(1)},
    };
    for (const auto &[table, columns] : tables) {
        QSqlQuery info(m_db);
        info.setForwardOnly(true);
        const bool read = dialectOf(m_db) == Dialect::Postgres
                              ? info.prepare(S::serverColumns()) && (info.bindValue(S::kTableParam, table), info.exec())
                              : info.exec(S::tableInfo(table));
        if (!read)
            return !failed(info, error);
        const int nameField = info.record().indexOf(u"name"_s);
        const int typeField = info.record().indexOf(u"type"_s);
        while (info.next()) {
            const QString column = info.value(nameField).toString();
            if (columns.contains(column, Qt::CaseInsensitive) &&
                TextAffinity::altersText(info.value(typeField).toString())) {
                *error = u"column %1 of %2 is declared %3, which would store some texts altered (\"007\" as 7); "
                         u"nothing was imported"_s.arg(column, table, info.value(typeField).toString());
                return true;
            }
        }
    }
    return false;
}

bool LibraryImport::run(QIODevice &file, bool dryRun, Counts *counts, QString *error)
{
    *counts = {};
    if (refusesText(error))
        return false;
    SqlTransaction transaction(m_db);
    if (!transaction.isActive()) {
        *error = m_db.lastError().text();
        return false;
    }
    QSqlQuery findCategory(m_db);
    QSqlQuery addCategory(m_db);
    QSqlQuery findSnippet(m_db);
    QSqlQuery addSnippet(m_db);
    if (!findCategory.prepare(S::findCategoryNamed(dialectOf(m_db))))
        return failed(findCategory, error);
    if (!addCategory.prepare(S::insertRow(S::kCategoryTable, {S::kCategoryName}, dialectOf(m_db))))
        return failed(addCategory, error);
    if (!findSnippet.prepare(S::findIdenticalSnippet(dialectOf(m_db))))
        return failed(findSnippet, error);
    if (!addSnippet.prepare(S::insertRow(S::kSnippetTable, S::snippetColumns().mid(1), dialectOf(m_db))))
        return failed(addSnippet, error);

    ExportReader reader(file);
    ExportReader::Entry entry;
    qint64 snippetsRead = 0;
    for (;;) {
        const ExportReader::Result result = reader.next(&entry);
        if (result == ExportReader::Result::End)
            break;
        if (result == ExportReader::Result::Invalid) {
            *error = reader.error();
            return false;
        }
        bool found = false;
        if (const auto *category = std::get_if<ExportReader::CategoryEntry>(&entry)) {
            findCategory.bindValue(S::kNameParam, category->name);
            if (!exists(findCategory, &found, error))
                return false;
            if (found) {
                ++counts->categoriesSkipped;
                continue;
            }
            addCategory.bindValue(S::valueParam(0), category->name);
            if (!insertedOne(addCategory, error))
                return false;
            ++counts->categoriesAdded;
            continue;
        }
        const Snippet &snippet = std::get<Snippet>(entry);
        for (qsizetype i = 0; i < qsizetype(snippetFields().size()); ++i) {
            const QString &text = snippet.*snippetFields()[size_t(i)].member;
            // Never stored as no value: the program stores an empty text as the empty text.
            const QString value = text.isNull() ? u""_s : text;
            findSnippet.bindValue(S::valueParam(i), value);
            addSnippet.bindValue(S::valueParam(i), value);
        }
        if (!exists(findSnippet, &found, error))
            return false;
        if (found) {
            ++counts->snippetsSkipped;
        } else {
            if (!insertedOne(addSnippet, error))
                return false;
            ++counts->snippetsAdded;
        }
        if (m_progress)
            m_progress(++snippetsRead);
    }
    if (dryRun)
        return true;
    if (!transaction.commit()) {
        *error = m_db.lastError().text();
        return false;
    }
    return true;
}
