#pragma once

#include <string>

namespace korvel::update {

// The public key that every update must be signed with (Ed25519, PEM). A build made without test
// keys (the default, and every Release build) always uses the key built into the program. A build
// configured with KORVEL_UPDATE_TEST_KEYS (as `make test` configures it) takes the key from the file
// named by KORVEL_UPDATE_TEST_PUBLIC_KEY when that variable is set and the file reads as text; the
// tests sign their bundles with a key pair made at test time.
[[nodiscard]] std::string update_public_key();

// The rule above with its inputs given: whether this build allows test keys and the value of the
// variable (null when unset).
[[nodiscard]] std::string choose_update_public_key(bool test_keys_allowed, const char* test_key_path);

// The key built into the program.
[[nodiscard]] std::string builtin_update_public_key();

// Whether this build allows test keys.
[[nodiscard]] bool update_test_keys_allowed() noexcept;

}  // namespace korvel::update
