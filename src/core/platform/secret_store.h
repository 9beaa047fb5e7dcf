#pragma once

#include <QByteArray>
#include <QString>

// Protects credentials at rest. The 32-byte key lives in the platform's secret store (QtKeychain) or,
// where none answers, in a key file readable by the user only. A protected text is "zsec1:" followed by
// base64(nonce || secretbox); any other text is a plain value written by an earlier installation.
class SecretStore
{
public:
    static SecretStore &instance();

    // Obtains the key (once). Call from the main thread at start-up: the secret store answers through
    // the event loop. Later calls, from any thread, reuse the key.
    void initialize();
    [[nodiscard]] bool initialized() const;
    // Where the key came from: "keychain" or the key file's path.
    [[nodiscard]] QString keySource() const;

    [[nodiscard]] QString protect(const QString &plain);
    // Gives the plain text of a protected value; a plain value is returned as it is. A protected value
    // that cannot be opened (another key) gives an empty text.
    [[nodiscard]] QString reveal(const QString &stored);
    [[nodiscard]] static bool isProtected(const QString &stored);

    static QString keyFilePath();

private:
    SecretStore() = default;
    QByteArray key();
    QByteArray m_key;
    QString m_source;
};
