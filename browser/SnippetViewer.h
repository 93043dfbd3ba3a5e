#pragma once

#include "browser/TreeItemModel.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class OutputBox;
class QLabel;
class QPushButton;
class QRadioButton;
class RecordSet;
class SnippetTree;
class UiYield;

// Shows the snippet of the tree's current item in the output box, one field at a time, and marks
// which of its five fields hold anything. It only reads the library.
class SnippetViewer : public QObject
{
    Q_OBJECT

public:
    enum class ViewMode { Code, DllDeclarations, DataTypes, Constants, Notes };
    static constexpr int kModeCount = 5;

    // The controls of one view mode, in the order of the modes.
    struct ModeControls {
        QRadioButton *radio;
        QLabel *indicator;
    };

    SnippetViewer(SnippetTree &tree, RecordSet &records, UiYield &yield, OutputBox *output, QPushButton *copyButton,
                  const std::array<ModeControls, kModeCount> &modes, QObject *parent = nullptr);

    // The tree's selection event: back to the code view, indicators of the snippet, its code.
    void ShowSelectedSnippet();
    // A click on the item that already was current: shows it unless the box already shows it, so
    // that the first item a rebuild made current opens, and the user's edits of the one on view stay.
    void ShowUnlessShown();
    // A radio's click: the field of that mode.
    void ShowSnippetField(ViewMode mode);
    // The current item's snippet in the given mode, its radio checked, as a click on the item and
    // then on the radio would show it.
    void ShowSnippetInMode(ViewMode mode);
    // The copy button: the output box's whole text, as it stands, onto the clipboard.
    void CopyOutput();

private:
    // The ID the current item carries, when it is a snippet item.
    std::optional<qint64> currentSnippetId() const;

    SnippetTree &m_tree;
    RecordSet &m_records;
    UiYield &m_yield;
    OutputBox *m_output;
    QPushButton *m_copyButton;
    std::array<ModeControls, kModeCount> m_modes;
    // The item whose snippet ShowSelectedSnippet put into the box, or none.
    int m_shownItem = TreeItemModel::kNoItem;
};
