/*
 * Puts the program's questions and notices to the user through Qt. Each dialog is built on the
 * stack, made application-modal so the whole program waits on it, and run with exec. Its answer is
 * then read from the button that was clicked. The folder chooser, clipboard and URL opener pass
 * straight through to QFileDialog, QGuiApplication and QDesktopServices.
 */
#include "app/QtUi.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tunelark {
namespace {

// Maps the core's icon kind onto the message box's. None, and any value outside the enum, falls
// through to NoIcon.
QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtUi::ShowMessage(MessageIcon icon, const QString& title, const QString& text) {
    // The box has a single Ok button, and exec returns only once the user has dismissed it.
    QMessageBox box(BoxIcon(icon), title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// A click on the settings or demo button gives that choice. Every other way of closing the box
// fails both tests and counts as Quit.
FirstStartChoice QtUi::AskServicesNotSet() {
    QMessageBox box(QMessageBox::Information,
                    QCoreApplication::translate("Tunelark", "尚未设置服务"),
                    QCoreApplication::translate("Tunelark",
                                                "尚未设置音乐搜索和MV服务的地址，所以还不能搜索。\n"
                                                "请在“设置”中填写服务地址，或者先用“演示模式”"
                                                "（本机自带的演示服务）试一试。"));
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* settings =
        box.addButton(QCoreApplication::translate("Tunelark", "设置"), QMessageBox::AcceptRole);
    QPushButton* demo =
        box.addButton(QCoreApplication::translate("Tunelark", "演示模式"), QMessageBox::ActionRole);
    QPushButton* quit =
        box.addButton(QCoreApplication::translate("Tunelark", "退出"), QMessageBox::RejectRole);
    // Enter picks the settings button. Escape or the close button is taken as a click on quit.
    box.setDefaultButton(settings);
    box.setEscapeButton(quit);
    box.exec();
    if (box.clickedButton() == settings) return FirstStartChoice::Settings;
    if (box.clickedButton() == demo) return FirstStartChoice::Demo;
    return FirstStartChoice::Quit;
}

bool QtUi::Confirm(const QString& title, const QString& text, const QString& act) {
    QMessageBox box(QMessageBox::Question, title, text);
    box.setWindowModality(Qt::ApplicationModal);
    // The buttons say what they do, in the window's language (the standard ones would not).
    QPushButton* yes = box.addButton(act, QMessageBox::AcceptRole);
    QPushButton* no =
        box.addButton(QCoreApplication::translate("Tunelark", "取消"), QMessageBox::RejectRole);
    // Both Enter and Escape land on cancel, so only a deliberate click on the `act` button returns
    // true.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> QtUi::ChooseFolder(const QString& title, const QString& startFolder) {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, title, startFolder);
    // The dialog gives an empty string when it is cancelled. That becomes nullopt, so callers
    // never receive an empty folder.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

void QtUi::SetClipboard(const QString& text) {
    // Replaces the system clipboard's text.
    QGuiApplication::clipboard()->setText(text);
}

void QtUi::OpenUrl(const QUrl& url) {
    // Failures are not reported: the desktop shows its own when it has one.
    if (url.isValid() && !url.isEmpty()) QDesktopServices::openUrl(url);
}

}  // namespace tunelark
