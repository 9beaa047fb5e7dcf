/*
 * Turns a PIN into a salted libsodium hash and checks typed text against a stored value, which may
 * be such a hash or plain text.
 */
#include "session/parental_pin.h"

#include <sodium.h>

#include <stdexcept>

namespace {
void ensureSodium()
{
    // sodium_init answers 1 when the library is already set up, so calling this before every
    // operation is fine; only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

namespace ParentalPin {

QString hash(const QString &pin)
{
    ensureSodium();
    const QByteArray text = pin.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, text.constData(), quint64(text.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("the PIN could not be hashed");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool matches(const QString &stored, const QString &typed)
{
    // Without this test an empty entry would equal an empty stored value in the text comparison
    // below.
    if (stored.isEmpty()) return false;
    if (!isHash(stored)) return stored == typed;
    ensureSodium();
    const QByteArray hashText = stored.toLatin1();
    const QByteArray text = typed.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), text.constData(), quint64(text.size())) == 0;
}

} // namespace ParentalPin
