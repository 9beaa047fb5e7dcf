#pragma once

#include <QString>

// The parental-control PIN as it is stored: an Argon2id hash in libsodium's text form, so the
// preference file never holds the PIN a user typed. A value that is not such a hash was written by an
// earlier installation that kept the PIN as plain text; it is still accepted (compared as text) and
// callers store its hash at the first correct entry.
//
// Hashing and checking take tens of milliseconds and much memory on purpose (that is what makes trying
// every PIN slow): callers run them off the user-interface thread.
namespace ParentalPin {

// A fresh hash of the PIN (a new random salt each time). Throws std::runtime_error when libsodium
// cannot make one (out of memory).
[[nodiscard]] QString hash(const QString &pin);
// Whether a stored value is a hash this program writes.
[[nodiscard]] bool isHash(const QString &stored);
// Whether the typed text is the stored PIN. Nothing stored matches nothing.
[[nodiscard]] bool matches(const QString &stored, const QString &typed);

} // namespace ParentalPin
