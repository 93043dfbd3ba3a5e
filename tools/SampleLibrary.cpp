#include "tools/SampleLibrary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace SampleLibrary {

namespace {

// The library is data, kept beside this file and compiled in as a resource: a field a snippet
// does not need is left out and reads as empty.
QJsonObject sample()
{
    QFile file(u":/tools/SampleLibrary.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

QStringList categories()
{
    QStringList names;
    for (const QJsonValue &name : sample().value(u"categories"_s).toArray())
        names.append(name.toString());
    return names;
}

QList<Snippet> snippets()
{
    QList<Snippet> snippets;
    for (const QJsonValue &value : sample().value(u"snippets"_s).toArray()) {
        const QJsonObject snippet = value.toObject();
        const auto field = [&snippet](const QString &name) { return snippet.value(name).toString(); };
        snippets.append({field(u"name"_s), field(u"category"_s), field(u"code"_s), field(u"dllDeclarations"_s),
                         field(u"dataTypes"_s), field(u"constants"_s), field(u"notes"_s)});
    }
    return snippets;
}

} // namespace SampleLibrary
