#pragma once

#include <QObject>

class CategoryTree;
class MessageRoutine;
class RecordSet;
class SnippetTree;

// Deletes the snippet whose item is current in the main tree, once the user has confirmed it.
class SnippetDeletion : public QObject
{
    Q_OBJECT

public:
    SnippetDeletion(SnippetTree &tree, RecordSet &records, const MessageRoutine &messages, CategoryTree &categoryTree,
                    QObject *parent = nullptr);

    void DeleteSelectedSnippet();

private:
    SnippetTree &m_tree;
    RecordSet &m_records;
    const MessageRoutine &m_messages;
    CategoryTree &m_categoryTree;
};
