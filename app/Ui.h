#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace tunelark {

enum class MessageIcon { None, Information, Error };

// The answers to the first start's question, when no service is set and none answers.
enum class FirstStartChoice { Settings, Demo, Quit };

// The dialogs and desktop services the window uses, behind one seam so that tests can answer
// the dialogs and read what was shown. Called on the GUI thread only.
class Ui {
public:
    virtual ~Ui() = default;

    // A message box without an owner window, modal for the whole application, with only an OK
    // button; returns when the user closes it.
    virtual void ShowMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    // Says that the services are not set yet and asks what to do: 设置, 演示模式 or 退出.
    // (Seams that never start the window need not answer it.)
    [[nodiscard]] virtual FirstStartChoice AskServicesNotSet() { return FirstStartChoice::Quit; }
    // A question with a button that does it (`act`) and 取消, the default; true for `act`.
    // (Seams whose window asks nothing need not answer it.)
    [[nodiscard]] virtual bool Confirm(const QString& title, const QString& text,
                                       const QString& act) {
        (void)title;
        (void)text;
        (void)act;
        return false;
    }
    // A folder chooser; nothing when the user cancels.
    [[nodiscard]] virtual std::optional<QString> ChooseFolder(const QString& title,
                                                              const QString& startFolder) = 0;
    virtual void SetClipboard(const QString& text) = 0;
    // Hands a web address or a file URL (a folder opens in the file browser) to the desktop.
    virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace tunelark
