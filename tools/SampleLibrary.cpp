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
        Snippet made;
        made.name = field(u"name"_s);
        made.category = field(u"category"_s);
        made.code = field(u"code"_s);
        made.dllDeclarations = field(u"dllDeclarations"_s);
        made.dataTypes = field(u"dataTypes"_s);
        made.constants = field(u"constants"_s);
        made.notes = field(u"notes"_s);
        snippets.append(made);
    }
    return snippets;
}

} // namespace SampleLibrary
