#pragma once

#include "db/QuickSearchEngine.h"
#include "db/QuickSearchWords.h"

#include <QByteArrayView>

#include <array>
#include <functional>
#include <optional>

// The judgement every quick search engine leaves to the program itself, whatever narrowed the
// snippets down: whether one snippet holds every word, and the hit it makes.
namespace QuickSearchMatch {

inline constexpr int kNameField = 0;
inline constexpr int kCategoryField = 1;
inline constexpr int kFirstTextField = 2;
inline constexpr int kTextFields = 5;

// The five texts of a snippet as stored, in UTF-8, in the order of the viewer's modes.
using Texts = std::array<QByteArrayView, kTextFields>;

// The group a snippet's hit falls in: the name when it holds a word, else the category when it
// does, else the texts.
int groupOf(const QuickSearchWords &words, QByteArrayView name, QByteArrayView category);

// The hit the snippet makes in group, or nothing when one of the words is in none of its fields.
// readTexts is called only when name and category do not settle it, and gives nothing when the
// snippet is gone. The hit's field, context and mark are set; its ID, name and category are the
// caller's.
std::optional<QuickSearchHit> judge(const QuickSearchWords &words, QByteArrayView name, QByteArrayView category,
                                    int group, const std::function<std::optional<Texts>()> &readTexts);

} // namespace QuickSearchMatch
