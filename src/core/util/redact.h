#pragma once

#include <QString>
#include <QUrl>

// Nothing that carries the account password reaches the debug output. Every log line about a request or
// a stream goes through redact(); as a second guard, install() filters the whole debug output of the
// process and blanks every password registered with addSecret().
namespace Redact {

// Replaces the password in player-API queries ("password=...") and in stream paths
// ("/live/USER/PASS/...") by "***", and every registered secret anywhere in the text.
QString text(const QString &text);
QString url(const QUrl &url);
void addSecret(const QString &secret);
// Installs the filtering message handler (idempotent).
void install();

} // namespace Redact
