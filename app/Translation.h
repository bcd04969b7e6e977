#pragma once

#include <QString>
#include <functional>
#include <string>

class QCoreApplication;
class QTranslator;

namespace tunelark {

// Reads an environment variable; "" when it is not set.
using EnvironmentReader = std::function<std::string(const char*)>;

// The UI language as gettext picks it: the first set of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG ("en_GB.UTF-8"); LANGUAGE's first entry of its colon-separated list.
[[nodiscard]] std::string UiLanguage(const EnvironmentReader& environment);

// Whether the window speaks English: the UI language starts with "en". The Chinese texts are
// the source, so a Chinese, C or POSIX language, or none, keeps them.
[[nodiscard]] bool WantsEnglish(const EnvironmentReader& environment);

// Installs the built-in English translation when the process environment asks for English;
// the application owns it. Returns it, or nullptr when none was installed.
QTranslator* InstallTranslation(QCoreApplication& application);

// A known status text of the core ("下载完成", "下载中51%", ...) as the window shows it; any
// other text unchanged.
[[nodiscard]] QString ShownStatus(const QString& status);

// The download list's notes on a checked file ("标称1080p，实际720p; 可能由低码率转码") as the
// window shows them.
[[nodiscard]] QString ShownNotes(const QString& notes);

}  // namespace tunelark
