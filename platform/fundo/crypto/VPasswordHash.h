// Password hashing: one-way hashes for storing passwords, and their constant-time verification.
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

class VString;
class VJSONObject;

// Options of a password hash. Only "bcrypt" is known; the cost is bcrypt's log2 of its rounds (4 to 31).
struct VPasswordHashOptions {
    const char* fAlgorithm = "bcrypt";
    sLONG fCost = 10;
};

// Hashes a password with a fresh random salt, in the standard "$2b$" text form. The password's
// UTF-8 bytes are hashed; bcrypt reads at most the first 72 of them. An unknown algorithm or a
// cost outside 4..31 is VE_BAD_ARGUMENT and an empty result.
VError HashGenerate(const VString& inPassword, const VPasswordHashOptions& inOptions, VString& outHash);
// The same with the options of a JSON object: "algorithm" (text, default "bcrypt") and "cost"
// (number, default 10); other properties are ignored.
VError HashGenerate(const VString& inPassword, const VJSONObject* inOptions, VString& outHash);

// True when the password matches the hash ("$2a$", "$2b$" or "$2y$" forms). The comparison of the
// computed and the stored hash takes the same time wherever they differ.
bool HashVerify(const VString& inPassword, const VString& inHash);

}  // namespace qov
