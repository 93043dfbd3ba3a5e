// vantrel-db: makes new library files for Vantrel, which itself never creates one.

#include "db/DbConnection.h"
#include "db/NotesIndex.h"
#include "db/RecordSet.h"
#include "db/Schema.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"
#include "tools/SampleLibrary.h"
#include "tools/SyntheticLibrary.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

enum ExitCode { Success = 0, Failure = 1, BadArguments = 2 };

// What the command line asks for. Each way of filling a new file is one more field here.
struct CreateRequest {
    QString path;
    bool sample = false;
    std::optional<SyntheticLibrary::Options> synthetic;
};

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

std::optional<CreateRequest> parseArguments(QCommandLineParser &parser, const QStringList &arguments, QString *problem)
{
    const QCommandLineOption sample(u"sample"_s,
                                    u"Fill the new library with a starter set of categories and snippets."_s);
    const QCommandLineOption synthetic(
        u"synthetic"_s, u"Fill the new library with N generated snippets, the same ones for the same seed."_s, u"N"_s);
    const QCommandLineOption categories(u"categories"_s, u"With --synthetic: how many categories (1000)."_s, u"C"_s,
                                        u"1000"_s);
    const QCommandLineOption seed(u"seed"_s, u"With --synthetic: the seed (1)."_s, u"S"_s, u"1"_s);
    parser.addOptions({sample, synthetic, categories, seed});
    parser.addHelpOption();
    parser.addPositionalArgument(u"create"_s, u"Make a new library file with the two empty tables."_s);
    parser.addPositionalArgument(u"PATH"_s, u"Where the new file goes; nothing may exist there yet."_s);
    if (!parser.parse(arguments)) {
        *problem = parser.errorText();
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2 || positional.first() != u"create"_s) {
        *problem = u"expected: create PATH"_s;
        return std::nullopt;
    }
    CreateRequest request{positional.at(1), parser.isSet(sample), std::nullopt};
    if (parser.isSet(synthetic)) {
        SyntheticLibrary::Options options;
        bool snippetsRead = false;
        bool categoriesRead = false;
        bool seedRead = false;
        options.snippets = parser.value(synthetic).toInt(&snippetsRead);
        options.categories = parser.value(categories).toInt(&categoriesRead);
        options.seed = parser.value(seed).toUInt(&seedRead);
        if (!snippetsRead || !categoriesRead || !seedRead || options.snippets < 0 || options.categories < 1 ||
            request.sample) {
            *problem = u"--synthetic takes N >= 0, --categories C >= 1 and --seed S >= 0, and not --sample"_s;
            return std::nullopt;
        }
        request.synthetic = options;
    } else if (parser.isSet(categories) || parser.isSet(seed)) {
        *problem = u"--categories and --seed go with --synthetic"_s;
        return std::nullopt;
    }
    return request;
}

bool addCategory(RecordSet &records, const QString &name)
{
    records.Open(Statements::kCategoryTable, RecordSet::Kind::Table);
    records.AddNew();
    return records.WriteText(Statements::kCategoryName, name) && records.Update();
}

bool addSnippet(RecordSet &records, const SampleLibrary::Snippet &snippet)
{
    records.Open(Statements::kSnippetTable, RecordSet::Kind::Table);
    records.AddNew();
    return records.WriteText(Statements::kSnippetName, snippet.name) &&
           records.WriteText(Statements::kSnippetCategory, snippet.category) &&
           records.WriteText(Statements::kCode, snippet.code) &&
           records.WriteText(Statements::kDllDeclarations, snippet.dllDeclarations) &&
           records.WriteText(Statements::kDataTypes, snippet.dataTypes) &&
           records.WriteText(Statements::kConstants, snippet.constants) &&
           records.WriteText(Statements::kNotes, snippet.notes) && records.Update();
}

// All rows or none, through the same insert pattern the program uses.
bool fillWithSample(const QString &path)
{
    DbConnection connection;
    if (!connection.ConnectAccess(path, QString()))
        return false;
    SqlTransaction transaction(connection.database());
    if (!transaction.isActive())
        return false;
    RecordSet records;
    records.SetConnection(connection);
    for (const QString &category : SampleLibrary::categories()) {
        if (!addCategory(records, category))
            return false;
    }
    for (const SampleLibrary::Snippet &snippet : SampleLibrary::snippets()) {
        if (!addSnippet(records, snippet))
            return false;
    }
    records.Close();
    return transaction.commit();
}

int create(const CreateRequest &request)
{
    QString problem;
    if (!Schema::createLibrary(request.path, &problem)) {
        err() << "vantrel-db: " << problem << Qt::endl;
        return Failure;
    }
    if (request.sample && !fillWithSample(request.path)) {
        // The file is ours, made a moment ago; a half-filled library would only mislead.
        QFile::remove(request.path);
        err() << "vantrel-db: could not fill " << request.path << " with the sample library" << Qt::endl;
        return Failure;
    }
    if (request.synthetic) {
        if (!SyntheticLibrary(*request.synthetic).fill(request.path, &problem)) {
            QFile::remove(request.path);
            err() << "vantrel-db: could not fill " << request.path << " with synthetic snippets: " << problem
                  << Qt::endl;
            return Failure;
        }
        QTextStream(stdout) << "Created " << request.path << " with " << request.synthetic->snippets
                            << " synthetic snippets in " << request.synthetic->categories << " categories" << Qt::endl;
        return Success;
    }
    QTextStream(stdout) << "Created " << request.path
                        << (request.sample ? u" with the sample library"_s : u" with empty tables"_s) << Qt::endl;
    return Success;
}

// Gives an existing library what makes its notes search fast; the program itself never changes a
// file on opening it.
int optimize(const QString &path)
{
    DbConnection connection;
    if (!connection.ConnectAccess(path, QString())) {
        err() << "vantrel-db: " << path << " is not an intact library" << Qt::endl;
        return Failure;
    }
    QString problem;
    if (!NotesIndex::add(connection, &problem)) {
        err() << "vantrel-db: could not optimize " << path << ": " << problem << Qt::endl;
        return Failure;
    }
    QTextStream(stdout) << "Optimized " << path << " for notes searches" << Qt::endl;
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-db"_s);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == u"optimize"_s)
        return optimize(arguments.at(2));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Makes a new Vantrel library file (create), or adds to an existing one the index "
                                     u"that makes its notes search fast (optimize PATH)."_s);
    QString problem;
    const std::optional<CreateRequest> request = parseArguments(parser, QCoreApplication::arguments(), &problem);
    if (parser.isSet(u"help"_s)) {
        QTextStream(stdout) << parser.helpText();
        return Success;
    }
    if (!request) {
        err() << "vantrel-db: " << problem << "\n\n" << parser.helpText();
        return BadArguments;
    }
    return create(*request);
}
