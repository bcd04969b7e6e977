/*
 * Edits the service settings as a form with one line per SettingTable entry: a label, a field that
 * depends on the setting's kind, and a note. Fields start from one snapshot of the current
 * settings. A setting fixed by an environment variable is shown disabled with the variable's name.
 * Every edit runs Check, which validates each value with CheckChange, writes the reasons into the
 * notes, and enables Save only when there are none. Save writes only the values that changed to
 * the user's config file, then reloads the settings. The proxy address is split into three widgets
 * held in members, and its Row has a null field.
 */
#include "app/SettingsDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>

#include "platform/ConfigFile.h"
#include "platform/ConfigWriter.h"

namespace tunelark {
namespace {

// Keys match SettingInfo::fileKey. QT_TRANSLATE_NOOP only marks the texts for translation, which
// happens at lookup.
struct Label {
    const char* key;
    const char* text;
};
constexpr Label kLabels[] = {
    {"services.music", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "音乐搜索服务")},
    {"services.mv", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "MV网站")},
    {"services.update", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "更新服务器")},
    {"services.probe", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "联网检测页面")},
    {"folders.drive_root", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "音乐文件夹根目录")},
    {"downloads.max_active", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "同时下载数")},
    {"downloads.tags", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "保存时写入歌手和歌名")},
    {"downloads.resolve_interval",
     QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "批量下载的请求间隔（秒）")},
    {"downloads.playlist", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "批量下载后写播放列表")},
    {"proxy.mode", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "代理")},
    {"proxy.address", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "代理服务器")},
    {"proxy.user", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "代理用户名")},
    {"proxy.password", QT_TRANSLATE_NOOP("tunelark::SettingsDialog", "代理密码")},
};

// A key missing from the table is shown as its raw file key, so a new setting still gets a label,
// though an untranslated one.
QString LabelOf(const SettingInfo& setting) {
    for (const Label& label : kLabels) {
        if (std::string_view(label.key) == setting.fileKey) {
            return QCoreApplication::translate("tunelark::SettingsDialog", label.text);
        }
    }
    return QString::fromUtf8(setting.fileKey);
}

// Each kind with a format rule gets its own text. Count's upper bound is kMaxActiveLimit, the same
// limit the spin box uses. Kinds without a format rule fall through to the control-character text.
QString ReasonOf(SettingKind kind) {
    switch (kind) {
        case SettingKind::Address:
            return QCoreApplication::translate("tunelark::SettingsDialog",
                                               "须为 http:// 或 https:// 开头的地址");
        case SettingKind::Folder:
            return QCoreApplication::translate("tunelark::SettingsDialog",
                                               "须为能创建的绝对路径（/… 或 ~/…）");
        case SettingKind::Count:
            return QCoreApplication::translate("tunelark::SettingsDialog", "须为 1 到 %1 的整数")
                .arg(kMaxActiveLimit);
        case SettingKind::Seconds:
            return QCoreApplication::translate("tunelark::SettingsDialog",
                                               "须为 0 到 60 的秒数（如 0.5）");
        case SettingKind::ProxyAddress:
            return QCoreApplication::translate("tunelark::SettingsDialog",
                                               "主机不能为空或含空格，端口须为 1 到 65535");
        case SettingKind::Switch:
        case SettingKind::ProxyMode:
        case SettingKind::Name:
        case SettingKind::Secret:
            break;
    }
    return QCoreApplication::translate("tunelark::SettingsDialog", "不能含控制字符");
}

// The kinds whose empty value means "not set": the key is taken out of the file.
bool EmptyMeansUnset(SettingKind kind) {
    // Used both by Check, where an empty value skips validation, and by Save, where it becomes
    // nullopt and the key is removed.
    return kind == SettingKind::ProxyAddress || kind == SettingKind::Name ||
           kind == SettingKind::Secret;
}

}  // namespace

// form_ and save_ start without a parent; the scroll area and the button layout take them over
// below.
SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent),
      form_(new QWidget),
      status_(new QLabel(this)),
      save_(new QPushButton(tr("保存"))) {
    setWindowTitle(tr("设置"));
    auto* grid = new QGridLayout(form_);
    grid->setContentsMargins(0, 0, 0, 0);
    // Read once; each row's initial value comes from this snapshot, and Save compares against it.
    const ServiceSettings settings = Settings();
    for (const SettingInfo& setting : SettingTable()) {
        AddRow(setting, settings, grid->rowCount());
    }
    // The fields take what the dialog grows by; the notes keep the room their texts need.
    grid->setColumnStretch(1, 1);
    // The stretch goes on the row past the last one, so extra height gathers below the fields
    // instead of spreading them apart.
    grid->setRowStretch(grid->rowCount(), 1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(form_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from field to field; the area follows the field that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("取消"));
    save_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(scroll, 1);
    column->addWidget(status_);
    column->addLayout(buttons);
    setSizeGripEnabled(true);
    // Runs after the layouts are complete, because it measures their margins, their spacing and
    // the widgets' size hints.
    FitToScreen(*scroll);
    // The result is dropped here because a failed Save has already shown its reason in status_ and
    // left the dialog open.
    connect(save_, &QPushButton::clicked, this, [this] { (void)Save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Check returns early until the proxy fields exist. Running it once every row is in place sets
    // each note and the Save button from the start.
    Check();
}

// The whole form when the screen has room for it; on a small screen (or a large scale factor)
// as much as fits, and the rest a scroll away rather than off the screen.
void SettingsDialog::FitToScreen(QScrollArea& scroll) {
    // Without a screen, no minimum is set.
    if (screen() == nullptr) return;
    const QMargins margins = layout()->contentsMargins();
    // The height taken below the form: the status line, the button row (measured by the Save
    // button), two spacings and the top and bottom margins.
    const int below = status_->sizeHint().height() + save_->sizeHint().height() +
                      2 * layout()->spacing() + margins.top() + margins.bottom();
    const QSize room = screen()->availableGeometry().size() -
                       QSize(margins.left() + margins.right() + kWindowFrame.width(),
                             below + kWindowFrame.height());
    const QSize bars(scroll.verticalScrollBar()->sizeHint().width(),
                     scroll.horizontalScrollBar()->sizeHint().height());
    const QSize content = form_->sizeHint();
    // Where the form is cut one way, its scroll bar takes room the other way.
    QSize shown = content.boundedTo(room);
    if (shown.height() < content.height()) shown.rwidth() += bars.width();
    if (shown.width() < content.width()) shown.rheight() += bars.height();
    // Bounded again because adding a bar could go past the room. As the scroll area's minimum
    // size, this makes the dialog open at least this large.
    scroll.setMinimumSize(shown.boundedTo(room));
}

void SettingsDialog::AddRow(const SettingInfo& setting, const ServiceSettings& settings, int line) {
    auto* grid = static_cast<QGridLayout*>(form_->layout());
    const QString value = QString::fromStdString(setting.show(settings));
    // A setting counts as fixed when its environment variable has a value.
    const bool fixed = ProcessEnvironment(setting.environment).has_value();
    QWidget* field = setting.kind == SettingKind::ProxyAddress ? MakeProxyAddress(value)
                                                               : MakeField(setting, value);
    auto* label = new QLabel(LabelOf(setting));
    label->setBuddy(field);
    auto* note = new QLabel;
    note->setObjectName(QString::fromUtf8(setting.fileKey) + QStringLiteral(".note"));
    if (fixed) {
        field->setEnabled(false);
        // The text stays, because Check and Save skip fixed rows and never overwrite this note.
        note->setText(tr("由环境变量 %1 设定").arg(setting.environment));
    }
    grid->addWidget(label, line, 0);
    grid->addWidget(field, line, 1);
    grid->addWidget(note, line, 2);
    // The proxy address row gets a null field. ValueOf recognises it by that and reads the three
    // proxy widgets, which exist once per dialog.
    rows_.push_back({&setting, setting.kind == SettingKind::ProxyAddress ? nullptr : field, note,
                     fixed, value});
}

QWidget* SettingsDialog::MakeField(const SettingInfo& setting, const QString& value) {
    QWidget* field = nullptr;
    switch (setting.kind) {
        case SettingKind::Count: {
            auto* spin = new QSpinBox;
            spin->setRange(1, kMaxActiveLimit);
            // A value that is not a number reads as 0, and the spin box clamps it to 1.
            spin->setValue(value.toInt());
            connect(spin, &QSpinBox::valueChanged, this, &SettingsDialog::Check);
            field = spin;
            break;
        }
        case SettingKind::Switch: {
            auto* box = new QCheckBox;
            // Only "on" checks the box. Any other stored text leaves it unchecked, and it then
            // reads back as "off".
            box->setChecked(value == QStringLiteral("on"));
            connect(box, &QCheckBox::toggled, this, &SettingsDialog::Check);
            field = box;
            break;
        }
        case SettingKind::ProxyMode: {
            auto* modes = new QComboBox;
            modes->addItem(tr("不使用代理"), QStringLiteral("none"));
            modes->addItem(tr("系统代理（http_proxy 等环境变量）"), QStringLiteral("system"));
            modes->addItem(tr("手动设置"), QStringLiteral("manual"));
            // An unknown value makes findData return -1, which leaves no item chosen. ValueOf then
            // returns an empty string for this row.
            modes->setCurrentIndex(modes->findData(value));
            connect(modes, &QComboBox::currentIndexChanged, this, &SettingsDialog::Check);
            field = modes;
            break;
        }
        default: {
            auto* edit = new QLineEdit(value);
            if (setting.kind == SettingKind::Secret) edit->setEchoMode(QLineEdit::Password);
            edit->setMinimumWidth(260);
            connect(edit, &QLineEdit::textChanged, this, &SettingsDialog::Check);
            field = edit;
            break;
        }
    }
    field->setObjectName(QString::fromUtf8(setting.fileKey));
    field->setAccessibleName(LabelOf(setting));
    return field;
}

QWidget* SettingsDialog::MakeProxyAddress(const QString& value) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    proxyScheme_ = new QComboBox;
    proxyScheme_->addItems(
        {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("socks5h")});
    proxyScheme_->setObjectName(QStringLiteral("proxy.scheme"));
    proxyScheme_->setAccessibleName(tr("代理协议"));
    proxyHost_ = new QLineEdit;
    proxyHost_->setObjectName(QStringLiteral("proxy.host"));
    proxyHost_->setAccessibleName(tr("代理主机"));
    proxyPort_ = new QLineEdit;
    proxyPort_->setObjectName(QStringLiteral("proxy.port"));
    proxyPort_->setAccessibleName(tr("代理端口"));
    proxyPort_->setMaximumWidth(70);
    // "scheme://host:port", as the settings hold it.
    const qsizetype schemeEnd = value.indexOf(QStringLiteral("://"));
    const qsizetype portStart = value.lastIndexOf(':');
    if (schemeEnd > 0 && portStart > schemeEnd) {
        proxyScheme_->setCurrentText(value.left(schemeEnd));
        proxyHost_->setText(value.mid(schemeEnd + 3, portStart - schemeEnd - 3));
        proxyPort_->setText(value.mid(portStart + 1));
    }
    line->addWidget(proxyScheme_);
    line->addWidget(proxyHost_, 1);
    line->addWidget(new QLabel(tr("端口")));
    line->addWidget(proxyPort_);
    connect(proxyScheme_, &QComboBox::currentIndexChanged, this, &SettingsDialog::Check);
    connect(proxyHost_, &QLineEdit::textChanged, this, &SettingsDialog::Check);
    connect(proxyPort_, &QLineEdit::textChanged, this, &SettingsDialog::Check);
    return box;
}

QString SettingsDialog::ValueOf(const Row& row) const {
    if (row.field == nullptr) {
        if (proxyHost_->text().isEmpty() && proxyPort_->text().isEmpty()) return {};
        return proxyScheme_->currentText() + QStringLiteral("://") + proxyHost_->text() + ':' +
               proxyPort_->text();
    }
    if (const auto* spin = qobject_cast<const QSpinBox*>(row.field)) {
        return QString::number(spin->value());
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(row.field)) {
        return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    }
    if (const auto* modes = qobject_cast<const QComboBox*>(row.field)) {
        return modes->currentData().toString();
    }
    const QString text = static_cast<const QLineEdit*>(row.field)->text();
    // A secret keeps any spaces it was typed with; every other text is trimmed before it is
    // checked or saved.
    return row.setting->kind == SettingKind::Secret ? text : text.trimmed();
}

void SettingsDialog::Check() {
    if (proxyHost_ == nullptr) return;  // still being made
    bool manual = false;
    for (const Row& row : rows_) {
        // The proxy mode row's value decides whether the proxy address, user and password can be
        // edited.
        if (row.setting->kind == SettingKind::ProxyMode) manual = ValueOf(row) == "manual";
    }
    bool allGood = true;
    for (const Row& row : rows_) {
        const SettingKind kind = row.setting->kind;
        const bool proxyPart = kind == SettingKind::ProxyAddress || kind == SettingKind::Name ||
                               kind == SettingKind::Secret;
        if (proxyPart && !row.fixed) {
            (row.field ? row.field : proxyHost_->parentWidget())->setEnabled(manual);
        }
        if (row.fixed) continue;
        const QString value = ValueOf(row);
        QString reason;
        // An empty value of an unset-able kind is not validated. When CheckChange reports a
        // problem, the note shows the kind's general rule rather than CheckChange's own text.
        if (!(value.isEmpty() && EmptyMeansUnset(kind)) &&
            CheckChange({row.setting->fileKey, value.toStdString()})) {
            reason = ReasonOf(kind);
        } else if (kind == SettingKind::ProxyAddress && manual && value.isEmpty()) {
            reason = tr("手动代理须填写主机和端口");
        }
        row.note->setText(reason);
        row.note->setStyleSheet(reason.isEmpty() ? QString() : QStringLiteral("color: #c00000"));
        // Save is enabled only when every editable row has an empty note.
        allGood = allGood && reason.isEmpty();
    }
    save_->setEnabled(allGood);
}

StepFailure SettingsDialog::Save() {
    std::vector<SettingChange> changes;
    for (const Row& row : rows_) {
        const QString value = ValueOf(row);
        // Only edits are written, so keys nobody touched keep whatever the file holds.
        if (row.fixed || value == row.initial) continue;
        // An empty value of an unset-able kind becomes nullopt, which takes the key out of the
        // file.
        const bool unset = value.isEmpty() && EmptyMeansUnset(row.setting->kind);
        changes.push_back(
            {row.setting->fileKey, unset ? std::nullopt : std::optional(value.toStdString())});
    }
    if (!changes.empty()) {
        // On failure, the reason goes to the status line, the dialog stays open, and the failure
        // is returned.
        if (StepFailure problem = SaveSettings(UserConfigFile(), changes)) {
            status_->setText(QString::fromStdString(problem->reason));
            return problem;
        }
        (void)ReloadSettings();
    }
    // Also closes the dialog with acceptance when nothing changed and nothing was written.
    accept();
    return std::nullopt;
}

}  // namespace tunelark
