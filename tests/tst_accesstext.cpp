// The Access reader's decoding: the stored bytes of Jet texts made into exact texts or refused, and
// the tables of three files as Access itself wrote them, read to exactly their TEXTS.jsonl.

#include "tools/access/AccessTables.h"
#include "tools/access/AccessText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks that the stored bytes of a text are either decoded to one exact QString or refused with a
// message that gives the reason. Qt Test fills a table in each _data slot, then runs the slot of
// the same name once per row. The first two pairs feed handmade bytes to the Unicode and code page
// decoders; the last two open whole database files through AccessTables and compare the rows or
// the error it hands back. In the decoder tables an empty refusal marks a row that must succeed.
class TestAccessText : public QObject
{
    Q_OBJECT

private slots:
    void unicodeTexts_data();
    void unicodeTexts();
    void codePageTexts_data();
    void codePageTexts();
    void filesWrittenByAccess_data();
    void filesWrittenByAccess();
    void missingOrWrongColumnIsNamed_data();
    void missingOrWrongColumnIsNamed();
};

void TestAccessText::unicodeTexts_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    // Units are little-endian: 87 65 is U+6587 and 2c 4e is U+4E2C.
    QTest::newRow("UTF-16") << QByteArray("\x87\x65\x2c\x4e", 4) << u"文丬"_s << QString();
    // The bytes ff fe announce the compressed form, in which each character here takes one byte.
    // The literal is split because a, b and c are hex digits and would otherwise run on into the
    // \xfe escape.
    QTest::newRow("compressed") << QByteArray("\xff\xfe"
                                              "abc",
                                              5)
                                << u"abc"_s << QString();
    // After ff fe, "ab" is read bytewise, 00 switches to two-byte units, 87 65 gives U+6587, the
    // next 00 switches back and "c" is a single byte again: 2 + 2 + 1 + 2 + 1 + 1 = 9 bytes.
    QTest::newRow("compressed, switched to UTF-16 and back") << QByteArray("\xff\xfe"
                                                                           "ab\x00\x87\x65\x00"
                                                                           "c",
                                                                           9)
                                                             << u"ab文c"_s << QString();
    // The units D842 and DFB7 combine to 0x10000 + (0x42 << 10) + 0x3B7 = U+20BB7.
    QTest::newRow("surrogate pair") << QByteArray("\x42\xd8\xb7\xdf", 4) << u"\U00020BB7"_s << QString();
    // The explicit length matters wherever a literal holds a zero byte: without it QByteArray
    // would stop at the first one and the row would test only "a".
    QTest::newRow("U+0000 kept") << QByteArray("a\x00\x00\x00"
                                               "b\x00",
                                               6)
                                 << QString(u"a\0b"_s) << QString();
    QTest::newRow("empty") << QByteArray() << QString() << QString();
    QTest::newRow("odd length") << QByteArray("a\x00"
                                              "b",
                                              3)
                                << QString() << u"an odd number"_s;
    QTest::newRow("high surrogate alone") << QByteArray("\x42\xd8"
                                                        "a\x00",
                                                        4)
                                          << QString() << u"half of a surrogate pair"_s;
    QTest::newRow("low surrogate alone") << QByteArray("\xb7\xdf", 2) << QString() << u"half of a surrogate pair"_s;
    // The 00 after "a" switches to two-byte units, and the single byte 87 that follows is only
    // half of one.
    QTest::newRow("compressed, cut in a unit") << QByteArray("\xff\xfe"
                                                             "a\x00\x87",
                                                             5)
                                               << QString() << u"in the middle of a UTF-16 unit"_s;
}

void TestAccessText::unicodeTexts()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QString decoded;
    QString problem;
    const bool exact = AccessText::fromUnicode(stored, &decoded, &problem);
    // Checked in both directions: a text that should be refused but decodes fails here, and so
    // does a good text that is refused.
    QCOMPARE(exact, refusal.isEmpty());
    if (exact)
        QCOMPARE(decoded, text);
    else
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
}

void TestAccessText::codePageTexts_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    // Two-byte and one-byte characters mixed: ce c4 and bc fe are one character each, while the
    // space and 80, the euro sign, stand alone.
    QTest::newRow("936") << 936 << QByteArray("\xce\xc4\xbc\xfe \x80") << u"文件 €"_s << QString();
    QTest::newRow("1252") << 1252 << QByteArray("\xa3 \x80") << u"£ €"_s << QString();
    // The message counts bytes from one and gives the value in hex: "a" is byte 1, "b" byte 2 and
    // 81 byte 3.
    QTest::newRow("1252, undefined byte")
        << 1252 << QByteArray("ab\x81") << QString() << u"byte 3 (81) is no character of code page 1252"_s;
    // The byte ce opens a two-byte character, as in the first row, but nothing follows it.
    QTest::newRow("936, lead byte at the end")
        << 936 << QByteArray("a\xce") << QString() << u"ends in the middle of a character"_s;
}

void TestAccessText::codePageTexts()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    CodePageText decoder(codePage);
    // Checked before decoding, so that an unusable code page is reported as such and not as a
    // wrong text.
    QVERIFY(decoder.isValid());
    QString decoded;
    QString problem;
    const bool exact = decoder.decode(stored, &decoded, &problem);
    QCOMPARE(exact, refusal.isEmpty());
    if (exact)
        QCOMPARE(decoded, text);
    else
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
}

void TestAccessText::filesWrittenByAccess_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Jet 4, compressed texts") << u"testUnicodeCompV2003.mdb"_s;
    QTest::newRow("ACE, surrogate pairs") << u"testEmoticonsV2010.accdb"_s;
    QTest::newRow("Jet 3, code page 1252") << u"test2V1997.mdb"_s;
}

// Every Text and Memo column of the file's table, row by row in page order, as TEXTS.jsonl has them
// (a NULL there is the empty text here).
void TestAccessText::filesWrittenByAccess()
{
    QFETCH(QString, name);
    const QDir fixtures(QString::fromUtf8(VANTREL_ACCESS_FIXTURES) + u"/unmodified"_s);
    // The expected texts lie beside the database under its base name: test2V1997.mdb goes with
    // test2V1997.TEXTS.jsonl.
    QFile texts(fixtures.filePath(name.section(u'.', 0, 0) + u".TEXTS.jsonl"_s));
    QVERIFY(texts.open(QIODevice::ReadOnly));
    QList<QJsonObject> expected;
    // A file that ends in a newline yields an empty last piece, which is no row and is skipped.
    for (const QByteArray &line : texts.readAll().split('\n')) {
        if (!line.isEmpty())
            expected.append(QJsonDocument::fromJson(line).object());
    }
    // The first record supplies both the table name and the column list below, so there must be
    // one.
    QVERIFY(!expected.isEmpty());
    // The keys of the first line, less the two that only locate the row, decide which columns are
    // asked for. Their order is also the order of the values in each row handed to the callback.
    QStringList columns = expected.first().keys();
    columns.removeOne(u"table"_s);
    columns.removeOne(u"row"_s);

    AccessTables tables;
    QString problem;
    QVERIFY2(tables.open(QFile::encodeName(fixtures.filePath(name)), std::nullopt, &problem), qPrintable(problem));
    QList<QStringList> rows;
    AccessTables::Counts counts;
    const auto keep = [&rows](const QStringList &row) {
        rows.append(row);
        return true;
    };
    QVERIFY2(tables.read(expected.first().value(u"table"_s).toString(), columns, keep, &counts, &problem),
             qPrintable(problem));
    // A row that is counted as stored but not read fails here, before the texts are compared.
    QCOMPARE(counts.read, counts.stored);
    // Equal sizes also keep expected[r] within its list in the loop below, since a failed QCOMPARE
    // leaves the test.
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < columns.size(); ++c)
            QCOMPARE(rows[r][c], expected[r].value(columns[c]).toString());
    }
}

void TestAccessText::missingOrWrongColumnIsNamed_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no such table") << u"源码数据库"_s << u"Unicode"_s << u"the file has no table 源码数据库"_s;
    QTest::newRow("no such column") << u"Table"_s << u"源码名称"_s << u"table Table has no column 源码名称"_s;
    // This column exists but holds numbers, so it must be refused by its type and not converted to
    // text.
    QTest::newRow("a number") << u"Table"_s << u"ID"_s
                              << u"column ID of table Table is Long Integer, not Text or Memo"_s;
}

void TestAccessText::missingOrWrongColumnIsNamed()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, refusal);
    AccessTables tables;
    QString problem;
    const QString file = QString::fromUtf8(VANTREL_ACCESS_FIXTURES) + u"/unmodified/testUnicodeCompV2003.mdb"_s;
    QVERIFY2(tables.open(QFile::encodeName(file), std::nullopt, &problem), qPrintable(problem));
    AccessTables::Counts counts;
    QVERIFY(!tables.read(
        table, {column}, [](const QStringList &) { return true; }, &counts, &problem));
    // The whole message is compared, not a part of it, so a change of its wording in the reader
    // has to be made in the rows above too.
    QCOMPARE(problem, refusal);
}

QTEST_GUILESS_MAIN(TestAccessText)
#include "tst_accesstext.moc"
