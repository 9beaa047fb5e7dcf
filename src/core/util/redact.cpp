/*
 * Blanks passwords in text by two address patterns and by a set of registered secrets. install()
 * puts handler() in front of the previous Qt message handler, so a logged message passes through
 * text() before it is handed on.
 */
#include "util/redact.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace Redact {
namespace {
// Guards the secret set and the installation. It is not recursive, and handler() takes it through
// text(), so code holding it must not log once the handler is installed.
QMutex g_mutex;
// Callers hold g_mutex while they use the returned reference.
QSet<QString> &secrets()
{
    static QSet<QString> s;
    return s;
}
QtMessageHandler g_previous = nullptr;
bool g_installed = false;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString safe = Redact::text(message);
    if (g_previous) g_previous(type, context, safe);
}
} // namespace

void addSecret(const QString &secret)
{
    // Very short secrets would blank ordinary words; the pattern rules still cover them in addresses.
    if (secret.size() < 3) return;
    QMutexLocker lock(&g_mutex);
    secrets().insert(secret);
    // As it appears inside an address (credentials are percent-encoded there).
    secrets().insert(QString::fromLatin1(QUrl::toPercentEncoding(secret)));
}

QString text(const QString &input)
{
    static const QRegularExpression query(
        QStringLiteral("(password=)[^&\\s\"']*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression path(
        QStringLiteral("(/(?:live|movie|series|timeshift)/[^/\\s]+/)[^/\\s]+(/)"));
    QString out = input;
    out.replace(query, QStringLiteral("\\1***"));
    out.replace(path, QStringLiteral("\\1***\\2"));
    QMutexLocker lock(&g_mutex);
    for (const QString &s : std::as_const(secrets()))
        out.replace(s, QStringLiteral("***"));
    return out;
}

QString url(const QUrl &u)
{
    return text(u.toString());
}

void install()
{
    QMutexLocker lock(&g_mutex);
    if (g_installed) return;
    g_installed = true;
    g_previous = qInstallMessageHandler(handler);
}

} // namespace Redact
