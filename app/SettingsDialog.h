#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <vector>

#include "platform/Failure.h"
#include "platform/ServiceConfig.h"

namespace tunelark {

// "设置": every setting of the settings file in one form, checked as it is typed. A setting an
// environment variable overrides is shown but cannot be changed, with the variable's name.
// Saving writes only what changed, atomically, and puts the settings in use for the next
// request; a refused save says why and changes nothing.
class SettingsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // Saves what changed and closes; why not when it could not, its reason shown in the dialog.
    StepFailure Save();

private:
    struct Row {
        const SettingInfo* setting;
        QWidget* field;  // nullptr for the proxy address, made of the three fields below
        QLabel* note;    // why the value cannot be saved, or the variable that sets it
        bool fixed;      // set by an environment variable
        QString initial;
    };

    void AddRow(const SettingInfo& setting, const ServiceSettings& settings, int line);
    void FitToScreen(QScrollArea& scroll);
    [[nodiscard]] QWidget* MakeField(const SettingInfo& setting, const QString& value);
    [[nodiscard]] QWidget* MakeProxyAddress(const QString& value);
    [[nodiscard]] QString ValueOf(const Row& row) const;
    // Checks every field, fills the notes and enables "保存" only when all can be saved.
    void Check();

    // What a desktop's title bar and borders take around the dialog, about.
    static constexpr QSize kWindowFrame{16, 48};

    QWidget* form_;  // the settings' rows, in a scroll area
    std::vector<Row> rows_;
    QComboBox* proxyScheme_ = nullptr;
    QLineEdit* proxyHost_ = nullptr;
    QLineEdit* proxyPort_ = nullptr;
    QLabel* status_;
    QPushButton* save_;
};

}  // namespace tunelark
