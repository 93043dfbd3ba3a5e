#pragma once

#include <QString>

#include <functional>

// The one routine through which the program shows a message box. Styles and results follow the
// Windows message-box convention the program was designed around: the style word carries the
// buttons and the icon (16 error + OK, 64 information + OK, 68 information + Yes/No), and the
// result is the number of the pressed button counted from 0 (Result).
class MessageRoutine
{
public:
    // Answers in place of the real box, for tests: gets what the box would show, returns the
    // button number the user would have pressed.
    using Responder = std::function<int(const QString &text, int style, const QString &title)>;

    static constexpr int kErrorStyle = 16;
    static constexpr int kInformationStyle = 64;
    static constexpr int kQuestionStyle = 68;
    // What ShowMessage returns: the number of the pressed button, or kNoBoxResult.
    enum Result : int {
        kNoBoxResult = -1,
        kOkResult = 0,
        kCancelResult = 1,
        kAbortResult = 2,
        kRetryResult = 3,
        kIgnoreResult = 4,
        kYesResult = 5,
        kNoResult = 6,
        kTryAgainResult = 9,
        kContinueResult = 10,
    };
    static const QString kDefaultTitle;

    MessageRoutine() = default;
    explicit MessageRoutine(Responder responder);

    int ShowMessage(const QString &text, int style = kInformationStyle, const QString &title = kDefaultTitle) const;

private:
    static int showBox(const QString &text, int style, const QString &title);

    Responder m_responder;
};
