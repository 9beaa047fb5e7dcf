/*
 * Sends each request to open a page through one replaceable function; while none is set, the
 * desktop's own handler gets it.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace UrlOpener {
namespace {
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f;
    return f;
}
} // namespace

bool open(const QUrl &url)
{
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setOpener(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}

} // namespace UrlOpener
