/*
 * Encrypts texts for storage with libsodium's secretbox under one key per installation, and opens
 * them again. protect() and reveal() get the key from key(), which on first use runs initialize():
 * it tries the system keychain, then the key file, then makes a new key. The key and its source
 * are shared state under one mutex and stay as they are once loaded. A prefix marks protected
 * texts, so both directions can pass other input through.
 */
#include "platform/secret_store.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRecursiveMutex>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>
#include <sodium.h>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcSecrets, "zentora.secrets")

namespace {
// Part of the stored format: with another prefix, values already saved would be taken for plain
// text.
const auto kPrefix = QStringLiteral("zsec1:");
const auto kService = QStringLiteral("Zentora");
const auto kKeyName = QStringLiteral("database-key");
// Must be recursive: runJob() spins an event loop while initialize() holds the lock, and code run
// by that loop may call back in on the same thread.
QRecursiveMutex g_mutex;

// Runs a keychain job to its end. Any error other than "not found" means "no usable store".
template<typename Job> QKeychain::Error runJob(Job &job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.start();
    // If the job finished inside start(), quit() came before exec() and had no effect; entering
    // the loop would then wait for the five-second timer.
    if (!finished) loop.exec();
    // A time-out counts as an error, which sends initialize() on to the key file.
    return finished ? job.error() : QKeychain::OtherError;
}

// Gives an empty array when the file cannot be opened or does not decode to exactly one key's
// length (32 bytes), so callers need only test for empty.
QByteArray readKeyFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
    return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
}

bool writeKeyFile(const QString &path, const QByteArray &key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The mask makes a new file private from the moment it is created. It does not affect a file
    // that already exists, hence setPermissions() below. It applies to the whole process, so it is
    // put back right after the write.
    const mode_t old = umask(077);
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(key.toBase64()) > 0;
    f.close();
    umask(old);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ok;
}

QByteArray newKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    return key;
}
} // namespace

SecretStore &SecretStore::instance()
{
    static SecretStore store;
    return store;
}

QString SecretStore::keyFilePath()
{
    return QDir(Paths::appDataDir()).filePath(QStringLiteral("zentora.key"));
}

bool SecretStore::initialized() const
{
    QMutexLocker lock(&g_mutex);
    return !m_key.isEmpty();
}

QString SecretStore::keySource() const
{
    QMutexLocker lock(&g_mutex);
    return m_source;
}

void SecretStore::initialize()
{
    QMutexLocker lock(&g_mutex);
    if (!m_key.isEmpty()) return;
    // sodium_init() returns 1 when it was already initialised, so only a negative result is a
    // failure.
    if (sodium_init() < 0) qFatal("libsodium could not be initialised");

    const QString file = keyFilePath();
    // runJob() needs an event loop, so the keychain is asked only on the application's main
    // thread. A first use from another thread, or any non-empty value of the variable, leads to
    // the key file.
    const bool canAskStore = qEnvironmentVariableIsEmpty("ZENTORA_NO_KEYCHAIN")
        && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (canAskStore) {
        QKeychain::ReadPasswordJob read(kService);
        read.setKey(kKeyName);
        const auto err = runJob(read);
        if (err == QKeychain::NoError) {
            const QByteArray key = QByteArray::fromBase64(read.binaryData());
            // An entry of another length counts as absent: `err` is still NoError, so the block
            // below writes a key over it.
            if (key.size() == crypto_secretbox_KEYBYTES) {
                m_key = key;
                m_source = QStringLiteral("keychain");
                return;
            }
        }
        if (err == QKeychain::NoError || err == QKeychain::EntryNotFound) {
            // The store answers: keep the key there (moving an existing key file's key into it).
            QByteArray key = readKeyFile(file);
            // An existing file key goes first, because values already protected with it must stay
            // readable.
            if (key.isEmpty()) key = newKey();
            QKeychain::WritePasswordJob write(kService);
            write.setKey(kKeyName);
            write.setBinaryData(key.toBase64());
            if (runJob(write) == QKeychain::NoError) {
                m_key = key;
                m_source = QStringLiteral("keychain");
                // Removed only once the keychain has accepted the key; after a failed write the
                // file still holds it.
                QFile::remove(file);
                return;
            }
        }
        qCDebug(lcSecrets) << "no secret store answered; using the key file";
    }
    QByteArray key = readKeyFile(file);
    if (key.isEmpty()) {
        key = newKey();
        if (!writeKeyFile(file, key)) qCWarning(lcSecrets) << "could not write the key file" << file;
    }
    m_key = key;
    m_source = file;
}

QByteArray SecretStore::key()
{
    // The lock is free between the check and the call, but initialize() checks again under it, so
    // a second thread arriving here keeps the key the first one loaded.
    if (!initialized()) initialize();
    QMutexLocker lock(&g_mutex);
    return m_key;
}

bool SecretStore::isProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString SecretStore::protect(const QString &plain)
{
    // Protecting twice gives the same text as protecting once.
    if (isProtected(plain)) return plain;
    const QByteArray k = key();
    const QByteArray msg = plain.toUtf8();
    // Layout: 24 bytes of nonce, 16 of authentication tag, then as many as the message. "abcd"
    // makes 44 bytes, which is 60 Base64 characters after the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A nonce must not repeat under the same key. As it is drawn anew here, equal texts give
    // different results, so stored values cannot be compared to find equal secrets.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(msg.constData()), msg.size(), nonce,
        reinterpret_cast<const unsigned char *>(k.constData()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

QString SecretStore::reveal(const QString &stored)
{
    // Text without the prefix, such as a value saved in plain form, comes back unchanged.
    if (!isProtected(stored)) return stored;
    const QByteArray data = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // Anything under 40 bytes would make the plain length below negative; exactly 40 is a
    // protected empty text.
    if (data.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return {};
    const QByteArray k = key();
    const auto *nonce = reinterpret_cast<const unsigned char *>(data.constData());
    // Includes the tag: 44 bytes of data leave 20 here and 4 for the plain text.
    const qsizetype cipherLen = data.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // The tag is verified first, so a different key or altered data ends here with an empty result
    // instead of garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
            nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce,
            reinterpret_cast<const unsigned char *>(k.constData()))
        != 0) {
        qCWarning(lcSecrets) << "a stored credential could not be opened with this installation's key";
        return {};
    }
    return QString::fromUtf8(plain);
}
