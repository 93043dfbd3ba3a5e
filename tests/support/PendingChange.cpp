/*
 * Sets up one change to the library in an open dialog, makes it with a click and computes what
 * should follow. prepare() fills the library, starts the program and hands a PendingChange to the
 * caller's work, and that object lives only while the dialog is open. The rows read at its
 * construction are the baseline: libraryState() compares the current rows with them and with the
 * same rows after the change is applied to them in memory. The expected messages are built from
 * the kind and the entered text in the same way.
 */
#include "support/PendingChange.h"

#include "support/DialogUser.h"
#include "support/MainWindowFixture.h"
#include "app/MainWindowControls.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SnippetEntryControls.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;
namespace Entry = SnippetEntryControls;

namespace {

const QString kOldSnippet = u"旧代码"_s;
const QString kNewSnippet = u"新代码"_s;

ScriptedMessages::Shown error(const QString &text)
{
    return {text, MessageRoutine::kErrorStyle, u"提示"_s};
}

ScriptedMessages::Shown information(const QString &text)
{
    return {text, MessageRoutine::kInformationStyle, u"提示"_s};
}

ScriptedMessages::Shown question(const QString &text)
{
    return {text, MessageRoutine::kQuestionStyle, u"提示"_s};
}

Snippet newSnippet(const QString &code)
{
    // All texts but the code are fixed, so prepareInput() and rowsOnceMade() can each build the
    // same snippet from m_text alone.
    return {.name = kNewSnippet,
            .category = u"甲"_s,
            .code = code,
            .dllDeclarations = u"Declare Sub 新()"_s,
            .dataTypes = u"Type 新\nEnd Type"_s,
            .constants = u"Const 新 = 1"_s,
            .notes = u"新的备注"_s};
}

QString rowOf(const Snippet &texts)
{
    // The order of textsOf() has to match the column order of the SELECT in libraryRows(), or an
    // added snippet would never compare equal.
    return textsOf(texts).join(u'|');
}

} // namespace

// The baseline is read here, before any input is entered. libraryRows() works through m_fixture,
// which is declared before m_rowsBefore and so is already bound.
PendingChange::PendingChange(MainWindowFixture &fixture, Kind kind, const QString &text, QDialog *dialog)
    : m_fixture(fixture)
    , m_kind(kind)
    , m_text(text)
    , m_dialog(dialog)
    , m_rowsBefore(libraryRows())
{
}

bool PendingChange::prepare(MainWindowFixture &fixture, Kind kind, const QString &text,
                            const std::function<void(PendingChange &)> &work)
{
    TestLibrary &library = fixture.library();
    // The order of these calls matters: 甲 is added before 乙, so that 乙 is the second category row,
    // and the snippet comes after the category it is filed under. The program starts last and
    // finds them all in place.
    if (library.addCategory(u"甲"_s) < 0 || library.addCategory(u"乙"_s) < 0 ||
        library.addSnippet(kOldSnippet, u"乙"_s, u"Sub 旧()\nEnd Sub"_s) < 0 || !fixture.start())
        return false;
    const QString launcher = kind == Kind::AddSnippet ? Main::kAddSnippetButton : Main::kCategoryManagerButton;
    // Stays false when the dialog never opens or its input cannot be prepared; work is then not
    // called.
    bool prepared = false;
    const bool opened = DialogUser::whileOpen(fixture.control<QPushButton>(launcher), [&](QDialog *dialog) {
        PendingChange change(fixture, kind, text, dialog);
        prepared = change.prepareInput();
        if (prepared)
            work(change);
    });
    return opened && prepared;
}

QString PendingChange::describe(Kind kind)
{
    switch (kind) {
    case Kind::AddSnippet: return u"add snippet"_s;
    case Kind::AddCategory: return u"add category"_s;
    case Kind::RenameCategory: return u"rename category"_s;
    case Kind::DeleteCategory: return u"delete category"_s;
    }
    return {};
}

// Brings the dialog to the point where only the confirming click is left. Rename and delete first
// look up the row of 乙 and fail if the list does not show it; nothing is written to the library
// here by intent, as that is left to press().
bool PendingChange::prepareInput()
{
    switch (m_kind) {
    case Kind::AddSnippet: return DialogUser::fillInSnippet(m_dialog, newSnippet(m_text));
    case Kind::AddCategory:
        DialogUser::paste(m_dialog->findChild<QLineEdit *>(Manager::kNewNameBox), m_text);
        return true;
    case Kind::RenameCategory: {
        const int row = DialogUser::rowNamed(m_dialog, u"乙"_s);
        if (row < 0)
            return false;
        DialogUser::pickRow(m_dialog, row);
        DialogUser::paste(m_dialog->findChild<QLineEdit *>(Manager::kRenameToBox), m_text);
        // The second rename box must read 乙 after the row was picked; otherwise the rename would
        // be aimed at something else.
        return DialogUser::renameBoxes(m_dialog).at(1) == u"乙"_s;
    }
    case Kind::DeleteCategory: {
        const int row = DialogUser::rowNamed(m_dialog, u"乙"_s);
        if (row < 0)
            return false;
        DialogUser::markRow(m_dialog, row);
        return true;
    }
    }
    return false;
}

PendingChange::Messages PendingChange::press()
{
    // Drops messages left from earlier steps, so that the returned list holds just those this
    // click caused.
    m_fixture.messages().takeShown();
    switch (m_kind) {
    case Kind::AddSnippet: DialogUser::press(m_dialog, Entry::kAddButton); break;
    case Kind::AddCategory: DialogUser::press(m_dialog, Manager::kAddButton); break;
    case Kind::RenameCategory:
        // The answer is queued before the click, because the question comes up while the click is
        // still being handled.
        m_fixture.messages().answerNext(MessageRoutine::kYesResult);
        DialogUser::press(m_dialog, Manager::kRenameButton);
        break;
    case Kind::DeleteCategory:
        m_fixture.messages().answerNext(MessageRoutine::kYesResult);
        DialogUser::press(m_dialog, Manager::kDeleteButton);
        break;
    }
    return m_fixture.messages().takeShown();
}

PendingChange::Messages PendingChange::refusal() const
{
    // A refused rename or delete still asks its question first. It is the first entry of
    // success(), so mid(0, 1) takes it over; for the two add kinds mid(0, 0) gives an empty list.
    const Messages asked = success().mid(0, m_kind == Kind::RenameCategory || m_kind == Kind::DeleteCategory ? 1 : 0);
    switch (m_kind) {
    case Kind::AddSnippet: return {error(u"失败"_s)};
    case Kind::AddCategory: return {error(u"严重错误！"_s)};
    case Kind::RenameCategory: return asked + Messages{error(u"严重错误！"_s)};
    case Kind::DeleteCategory: return asked + Messages{error(u"删除失败！"_s)};
    }
    return {};
}

PendingChange::Messages PendingChange::success() const
{
    switch (m_kind) {
    case Kind::AddSnippet: return {information(u"数据入库成功！"_s)};
    case Kind::AddCategory: return {information(u"新增成功！"_s)};
    case Kind::RenameCategory:
        return {question(u"确认要将：乙 改成："_s + m_text + u" 吗？"_s), information(u"修改成功！"_s)};
    // A completed delete is expected to show the question and no message after it.
    case Kind::DeleteCategory:
        return {question(u"是否要删除选中的： 乙 分类？\r\n\r\n"_s
                         u"删除指定分类名称会连同删除该分类下与该分类名称相符的所有的代码！"_s)};
    }
    return {};
}

QStringList PendingChange::input() const
{
    if (m_kind == Kind::AddSnippet)
        return DialogUser::snippetBoxes(m_dialog);
    const QTreeView *list = m_dialog->findChild<QTreeView *>(Manager::kCategoryList);
    const QModelIndex current = list->currentIndex();
    // A current index can exist without being selected, so both are checked before the row counts
    // as marked.
    const bool marked = current.isValid() && list->selectionModel()->isSelected(current);
    return DialogUser::categoryRows(m_dialog) + DialogUser::renameBoxes(m_dialog) +
           QStringList{m_dialog->findChild<QLineEdit *>(Manager::kNewNameBox)->text(),
                       marked ? current.siblingAtColumn(1).data().toString() : u"<none marked>"_s};
}

// Returns the category rows in ID order, followed by the snippet rows in text order. With the
// prepared library that is "category 甲", "category 乙" and one snippet row whose fields are joined
// by "|". rowsOnceMade() relies on these positions.
QStringList PendingChange::libraryRows() const
{
    TestLibrary &library = m_fixture.library();
    QStringList rows;
    for (const QVariantList &row : library.rows(u"SELECT 名称分类 FROM 分类名称 ORDER BY ID"_s))
        rows << u"category "_s + row.at(0).toString();
    QStringList snippets;
    for (const QVariantList &row : library.rows(
             u"SELECT 源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注 FROM 源码数据库"_s)) {
        QStringList texts;
        for (const QVariant &value : row)
            texts << value.toString();
        snippets << texts.join(u'|');
    }
    // The query gives no order, so the rows are sorted here to make two readings comparable.
    snippets.sort();
    return rows + snippets;
}

// Applies the change to a copy of the baseline, where index 0 is 甲, index 1 is 乙 and the snippets
// start at index 2.
QStringList PendingChange::rowsOnceMade() const
{
    QStringList rows = m_rowsBefore;
    switch (m_kind) {
    case Kind::AddSnippet:
        rows << rowOf(newSnippet(m_text));
        // Sorts the snippets alone, with the same string comparison as libraryRows(); the two
        // categories ahead of them keep their ID order.
        std::sort(rows.begin() + 2, rows.end());
        break;
    // A new category is expected to get the highest ID, so it belongs after 乙 and before the first
    // snippet.
    case Kind::AddCategory: rows.insert(2, u"category "_s + m_text); break;
    case Kind::RenameCategory:
        // The snippets filed under 乙 go along with it.
        rows.replace(1, u"category "_s + m_text);
        for (QString &row : rows) {
            QStringList texts = row.split(u'|');
            // Field 1 of a snippet row is its category. A category row has no "|" and splits into
            // one part, which the size check leaves alone.
            if (texts.size() > 1 && texts.at(1) == u"乙"_s) {
                texts.replace(1, m_text);
                row = texts.join(u'|');
            }
        }
        // The new category name is part of the sorted text, so the order of the snippets can
        // change.
        std::sort(rows.begin() + 2, rows.end());
        break;
    case Kind::DeleteCategory:
        rows.removeAt(1);
        // Section 1 is the category of a snippet row and is empty for "category 甲", which
        // therefore stays.
        rows.removeIf([](const QString &row) { return row.section(u'|', 1, 1) == u"乙"_s; });
        break;
    }
    return rows;
}

QString PendingChange::libraryState() const
{
    const QStringList rows = libraryRows();
    if (rows == m_rowsBefore)
        return u"as before"_s;
    if (rows == rowsOnceMade())
        return u"made"_s;
    // Neither state matches, so the rows themselves are returned for the test's output, cut to
    // 2000 characters.
    return rows.join(u'\n').left(2000);
}
