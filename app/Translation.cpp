/*
 * Reads the interface language from the environment in POSIX priority order and, when it begins
 * with "en", installs the English translation built into the program. ShownStatus and ShownNotes
 * translate the Chinese texts the core produces at display time, matching whole known strings or a
 * few fixed patterns and carrying their numbers over. Any text they do not know comes back
 * unchanged.
 */
#include "app/Translation.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <cstdlib>
#include <memory>

namespace tunelark {
namespace {

// The status texts the core writes into the rows and the download list, all of them whole.
constexpr const char* kStatuses[] = {
    QT_TRANSLATE_NOOP("Status", "解析成功，播放中"),
    QT_TRANSLATE_NOOP("Status", "解析失败，请重试！"),
    QT_TRANSLATE_NOOP("Status", "解析完成"),
    QT_TRANSLATE_NOOP("Status", "已存在，跳过"),
    QT_TRANSLATE_NOOP("Status", "请求过多，放慢中"),
    QT_TRANSLATE_NOOP("Status", "下载失败，请重试！"),
    QT_TRANSLATE_NOOP("Status", "下载完成"),
    QT_TRANSLATE_NOOP("Status", "下载失败"),
    QT_TRANSLATE_NOOP("Status", "下载中"),
    QT_TRANSLATE_NOOP("Status", "排队中"),
    QT_TRANSLATE_NOOP("Status", "已暂停"),
};

}  // namespace

// The first non-empty variable wins, and only its first colon-separated entry counts:
// LANGUAGE="en_GB:zh_CN" gives "en_GB". Nothing set gives "".
std::string UiLanguage(const EnvironmentReader& environment) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = environment(name);
        if (!value.empty()) return value.substr(0, value.find(':'));
    }
    return {};
}

bool WantsEnglish(const EnvironmentReader& environment) {
    // "en_US.UTF-8" and "en" both match; "C" or an empty result does not.
    return UiLanguage(environment).starts_with("en");
}

QTranslator* InstallTranslation(QCoreApplication& application) {
    const auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // Null means no translator, so the source Chinese texts are shown.
    if (!WantsEnglish(environment)) return nullptr;
    // The .qm is built into the program, so no install path is needed.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/tunelark_en.qm")) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    // Parented only after success, so the application deletes it; on failure unique_ptr deletes it
    // instead.
    translator->setParent(&application);
    return translator.release();
}

QString ShownStatus(const QString& status) {
    // Asked for every painted status cell: a lookup, not a loop of conversions.
    static const QHash<QString, const char*> known = [] {
        QHash<QString, const char*> sources;
        for (const char* source : kStatuses) sources.insert(QString::fromUtf8(source), source);
        return sources;
    }();
    if (const auto found = known.constFind(status); found != known.cend()) {
        return QCoreApplication::translate("Status", found.value());
    }
    // "下载中51%": the running percentage.
    static const QRegularExpression running(QStringLiteral("^下载中(\\d+)%$"));
    const QRegularExpressionMatch match = running.match(status);
    // "下载中51%" captures "51" and puts it into the translated pattern.
    if (match.hasMatch()) {
        return QCoreApplication::translate("Status", "下载中%1%").arg(match.captured(1));
    }
    return status;
}

QString ShownNotes(const QString& notes) {
    static const QRegularExpression labelled(QStringLiteral("^标称(.+)，实际(.+)$"));
    QStringList shown;
    // Each "; "-separated note is translated on its own and joined back in order. A labelled note
    // keeps its two captured values in place. Empty notes come back empty.
    for (const QString& note : notes.split(QStringLiteral("; "))) {
        const QRegularExpressionMatch match = labelled.match(note);
        if (match.hasMatch()) {
            shown << QCoreApplication::translate("Status", "标称%1，实际%2")
                         .arg(match.captured(1), match.captured(2));
        } else if (note == QStringLiteral("可能由低码率转码")) {
            shown << QCoreApplication::translate("Status", "可能由低码率转码");
        } else {
            shown << note;
        }
    }
    return shown.join(QStringLiteral("; "));
}

}  // namespace tunelark
