/*
 * Checks digests, Ed25519 signatures and signed folders, using key pairs made afresh for the
 * tests. The folder tests build a small tree, sign it and then verify it after a change, expecting
 * the error to name the change. Signing covers files and link targets through a manifest, and the
 * signature covers the manifest itself.
 */
#include "platform/system/signature.h"

#include "platform/system/tests/test_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

TEST(Signature, DigestsMatchKnownValues) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  char pattern[] = "/tmp/korvel-digest-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  // Larger than one read block, so the blocks are chained.
  const std::string bytes(3 * 1024 * 1024 + 7, 'q');
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // it is read.
  std::ofstream(dir / "f", std::ios::binary) << bytes;
  auto digest = sha256_file(dir / "f");
  ASSERT_TRUE(digest);
  EXPECT_EQ(*digest, sha256_hex(bytes));
  EXPECT_FALSE(sha256_file(dir / "missing"));
  fs::remove_all(dir);
}

TEST(Signature, SignsAndVerifiesWithEd25519Only) {
  const testing::TestKeyPair keys = testing::make_test_key_pair();
  // A second valid pair shows that a well-formed key still fails when it is not the signer's.
  const testing::TestKeyPair other = testing::make_test_key_pair();
  auto signature = sign_ed25519(keys.private_pem, "manifest");
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(signature->size(), 64u);
  EXPECT_EQ(verify_ed25519(keys.public_pem, "manifest", *signature), true);
  EXPECT_EQ(verify_ed25519(keys.public_pem, "manifesT", *signature), false);
  EXPECT_EQ(verify_ed25519(other.public_pem, "manifest", *signature), false);
  // The result has two layers. A wrong or shortened signature, here 63 bytes, is a successful
  // check that answers false; a key that cannot be read is an error, as the next line shows.
  EXPECT_EQ(verify_ed25519(keys.public_pem, "manifest", signature->substr(1)), false);
  EXPECT_FALSE(verify_ed25519("not a key", "manifest", *signature));
}

// Gives a test a signed folder with a program, a data file and a relative link. The key pair lives
// as long as the fixture, so a repeated SetUp signs with the same keys.
class SignedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-signed-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    fs::create_directories(dir_ / "bin");
    std::ofstream(dir_ / "bin" / "run") << "program";
    std::ofstream(dir_ / "bundle-info.json") << "{}";
    fs::create_symlink("run", dir_ / "bin" / "alias");
    // Comes last, because whatever is added after signing counts as not signed.
    ASSERT_TRUE(sign_folder(dir_, keys_.private_pem));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  testing::TestKeyPair keys_ = testing::make_test_key_pair();
};

TEST_F(SignedFolderTest, StrictCheckFindsEveryChange) {
  // The untouched folder passes first, so the refusals below are due to the changes.
  ASSERT_TRUE(verify_signed_folder(dir_, keys_.public_pem));
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(const fs::path&);
    const char* want;
  };
  // "progrAm" is as long as "program", so a comparison of sizes would miss it. The line added to
  // the manifest is caught by the signature before its content matters.
  const Case cases[] = {
      {"flipped byte", [](const fs::path& d) { std::ofstream(d / "bin" / "run") << "progrAm"; }, "changed: bin/run"},
      {"extra file", [](const fs::path& d) { std::ofstream(d / "extra.txt") << "x"; }, "not signed: extra.txt"},
      {"missing file", [](const fs::path& d) { fs::remove(d / "bundle-info.json"); }, "missing: bundle-info.json"},
      {"retargeted link",
       [](const fs::path& d) {
         // A link cannot be created over an existing name, so the old one has to go first.
         fs::remove(d / "bin" / "alias");
         fs::create_symlink("/bin/sh", d / "bin" / "alias");
       },
       "changed: bin/alias"},
      {"file in the signature folder", [](const fs::path& d) { std::ofstream(d / kSignatureFolder / "more") << "x"; },
       "not signed: .korvel-signature/more"},
      {"edited manifest",
       [](const fs::path& d) { std::ofstream(d / kSignatureFolder / kManifestName, std::ios::app) << "dir\t-\tz\n"; },
       "the signature does not match"},
      {"unsigned", [](const fs::path& d) { fs::remove_all(d / kSignatureFolder); }, "no signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes must not add up, so each case starts from a new signed folder. SetUp replaces dir_,
    // and the old folder has to be deleted before its name is lost.
    fs::remove_all(dir_);
    SetUp();
    c.change(dir_);
    auto checked = verify_signed_folder(dir_, keys_.public_pem);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.want);
  }
}

TEST_F(SignedFolderTest, AnotherKeyIsRefused) {
  EXPECT_EQ(verify_signed_folder(dir_, testing::make_test_key_pair().public_pem).error(),
            "the signature does not match");
}

}  // namespace
}  // namespace korvel::platform
