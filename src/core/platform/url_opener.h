#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens web pages in the system browser. Tests replace the opener to see what would be opened.
namespace UrlOpener {

// The maker's own page, shown on the dashboard and opened from it.
inline const QString kMakerAddress = QStringLiteral("https://zentora.app");

bool open(const QUrl &url);
void setOpener(std::function<bool(const QUrl &)> opener);

} // namespace UrlOpener
