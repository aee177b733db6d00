/*
 * Makes throwaway signing keys by running openssl in a temporary folder, reading the two PEM files
 * back and deleting the folder. The tool must be installed where the process can find it.
 */
#pragma once

#include "platform/system/process.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvel::platform::testing {

// An Ed25519 key pair made for one test with the openssl tool, as PEM texts.
struct TestKeyPair {
  std::string private_pem;
  std::string public_pem;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The public key is derived from the private key file, so the order of the two runs matters. If
// either one fails to start or to succeed, both texts stay empty and the caller's own checks fail.
inline TestKeyPair make_test_key_pair() {
  char pattern[] = "/tmp/korvel-keys-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string key = (dir / "key.pem").string();
  const std::string pub = (dir / "pub.pem").string();
  TestKeyPair pair;
  auto made = run_process({.program = "openssl", .args = {"genpkey", "-algorithm", "ed25519", "-out", key}});
  auto exported = run_process({.program = "openssl", .args = {"pkey", "-in", key, "-pubout", "-out", pub}});
  if (made && made->succeeded() && exported && exported->succeeded()) pair = {read_text(key), read_text(pub)};
  std::filesystem::remove_all(dir);
  return pair;
}

}  // namespace korvel::platform::testing
