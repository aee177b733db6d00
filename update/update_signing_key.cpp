/*
 * Picks the public key for checking updates: update_public_key hands the build's setting and an
 * environment variable to choose_update_public_key, which returns either the text of the named
 * file or the built-in key.
 */
#include "update/update_signing_key.h"

#include "platform/system/regular_file.h"

#include <cstdlib>

#ifndef KORVEL_UPDATE_TEST_KEYS
#define KORVEL_UPDATE_TEST_KEYS 0
#endif

namespace korvel::update {
namespace {

constexpr std::uintmax_t kMaxKeyBytes = 16 * 1024;

// The maker's release signing key. Its private half never enters the source tree.
constexpr const char* kReleasePublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAv9GDhqtGIM8pfZSj8Z1HD239Mk/vEiCyqp8cAknJQQM=\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace

std::string builtin_update_public_key() { return kReleasePublicKey; }

bool update_test_keys_allowed() noexcept { return KORVEL_UPDATE_TEST_KEYS != 0; }

std::string choose_update_public_key(bool test_keys_allowed, const char* test_key_path) {
  // Null and empty paths both count as unset, and without test keys the path is never opened.
  if (!test_keys_allowed || !test_key_path || !*test_key_path) return builtin_update_public_key();
  auto key = platform::read_regular_file(test_key_path, kMaxKeyBytes);
  // A failed read falls back to the built-in key, not to an empty one.
  return key ? *key : builtin_update_public_key();
}

std::string update_public_key() {
  return choose_update_public_key(update_test_keys_allowed(), std::getenv("KORVEL_UPDATE_TEST_PUBLIC_KEY"));
}

}  // namespace korvel::update
