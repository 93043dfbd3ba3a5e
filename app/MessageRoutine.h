#pragma once

#include <QString>

#include <functional>

// The one routine through which the program shows a message box. Styles and results follow the
// Windows message-box convention the program was designed around: the style word carries the
// buttons and the icon (16 error + OK, 64 information + OK, 68 information + Yes/No), and the
// result is the number of the pressed button counted from 0 (OK 0, Cancel 1, Abort 2, Retry 3,
// Ignore 4, Yes 5, No 6), or -1 when no box can be shown.
class MessageRoutine
{
public:
    // Answers in place of the real box, for tests: gets what the box would show, returns the
    // button number the user would have pressed.
    using Responder = std::function<int(const QString &text, int style, const QString &title)>;

    static constexpr int kErrorStyle = 16;
    static constexpr int kInformationStyle = 64;
    static constexpr int kQuestionStyle = 68;
    static constexpr int kOkResult = 0;
    static constexpr int kYesResult = 5;
    static constexpr int kNoResult = 6;
    static const QString kDefaultTitle;

    MessageRoutine() = default;
    explicit MessageRoutine(Responder responder);

    int ShowMessage(const QString &text, int style = kInformationStyle, const QString &title = kDefaultTitle) const;

private:
    static int showBox(const QString &text, int style, const QString &title);

    Responder m_responder;
};
