#pragma once
// Stored form of program users' passwords: the Argon2id hash (libsodium crypto_pwhash_str) of
// the password's normal form, which is the text trimmed of blanks and in upper case, so that
// passwords are not case-sensitive. Older databases may hold the plain password; such a value
// (anything not starting with "$argon2") is compared in normal form.

#include <QString>

#include <cstddef>

namespace pwhash {

QString normalForm(const QString &password);

// The cost of new hashes (Argon2id passes and memory in bytes). The programs hash at
// libsodium's interactive limits; tests that store many users set the smallest cost once, so
// that their fixtures take microseconds instead of a tenth of a second per user. Verifying does
// not depend on it: a stored hash carries its own cost.
struct HashCost
{
    unsigned long long opsLimit;
    std::size_t memLimit;
};
HashCost interactiveCost();
HashCost cheapestCost();
void setHashCost(HashCost cost);

// The stored form of a password (its normal form is taken here). Empty when hashing fails
// (out of memory).
QString hashPassword(const QString &password);

bool isLegacyPlain(const QString &stored);

// Whether the password matches the stored value (hash or legacy plain text).
bool verifyPassword(const QString &password, const QString &stored);

} // namespace pwhash
