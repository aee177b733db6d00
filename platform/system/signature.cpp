/*
 * Computes SHA-256 digests and Ed25519 signatures through OpenSSL, and uses both to seal a folder
 * and check it later. Signing walks the folder into a map of entries keyed by relative path, turns
 * the map into text and signs that text. Checking verifies the signature over the stored text
 * first, parses the text back into such a map, walks the folder again and compares the two maps.
 * The walk leaves out the signature folder, so writing the manifest and signature there does not
 * change what was signed.
 */
#include "platform/system/signature.h"

#include "platform/system/atomic_file.h"
#include "platform/system/regular_file.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t kBlockBytes = 1024 * 1024;
// Length of a raw Ed25519 signature. It is the size of the signing buffer, the length
// verify_ed25519 demands and the read limit for the stored signature file.
constexpr std::size_t kSignatureBytes = 64;
constexpr std::uintmax_t kMaxManifestBytes = 64 * 1024 * 1024;

struct MdDeleter {
  void operator()(EVP_MD_CTX* c) const noexcept { ::EVP_MD_CTX_free(c); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const noexcept { ::EVP_PKEY_free(k); }
};
struct BioDeleter {
  void operator()(BIO* b) const noexcept { ::BIO_free(b); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdDeleter>;
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

// Takes the oldest error in the calling thread's OpenSSL queue and empties the rest, so a later
// failure is not reported with a leftover cause. The fallback is used when the queue holds
// nothing.
std::string openssl_error(std::string_view fallback) {
  const unsigned long code = ::ERR_get_error();
  ::ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ::ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Parses the PEM through a memory BIO, which reads the caller's bytes in place, and accepts
// Ed25519 keys alone. The type check matters because the callers pass no digest and count on
// 64-byte signatures, which other key types would not fit.
std::expected<Key, std::string> read_key(std::string_view pem, bool is_private) {
  std::unique_ptr<BIO, BioDeleter> bio(::BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::unexpected(std::string("cannot read the key"));
  Key key(is_private ? ::PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                     : ::PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return std::unexpected(openssl_error("the key is not readable PEM"));
  if (::EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
    return std::unexpected(std::string("the key is not an Ed25519 key"));
  return key;
}

// One manifest line without its path. The value depends on the kind: the hash for "file", the
// target text for "link" and "-" for "dir". Two entries match when both fields are equal.
struct Entry {
  std::string kind;
  std::string value;
};

// Every entry under `folder` (but the signature folder), keyed by its relative path.
std::expected<std::map<std::string, Entry>, std::string> list_entries(const fs::path& folder) {
  std::map<std::string, Entry> entries;
  std::error_code ec;
  // With no options set the walk does not go into linked folders, so a link is one entry and the
  // walk cannot loop through it.
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) return std::unexpected(folder.string() + ": " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(ec.message());
    const fs::path relative = it->path().lexically_relative(folder);
    const std::string name = relative.string();
    // The name is the whole relative path, so only the signature folder at the top is skipped; a
    // folder of that name deeper down is listed like any other. Stopping the recursion keeps its
    // content out too.
    if (name == kSignatureFolder) {
      it.disable_recursion_pending();
      continue;
    }
    // Tabs separate the fields and line breaks end the lines of the manifest, so a name holding
    // one could make two different folders give the same text.
    if (name.find_first_of("\t\n\r") != std::string::npos)
      return std::unexpected("a name holds a tab or a line break: " + name);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return std::unexpected(name + ": " + ec.message());
    if (fs::is_symlink(status)) {
      const fs::path target = fs::read_symlink(it->path(), ec);
      if (ec) return std::unexpected(name + ": " + ec.message());
      if (target.string().find_first_of("\t\n\r") != std::string::npos)
        return std::unexpected("a link target holds a tab or a line break: " + name);
      entries[name] = {"link", target.string()};
    } else if (fs::is_directory(status)) {
      entries[name] = {"dir", "-"};
    } else if (fs::is_regular_file(status)) {
      auto digest = sha256_file(it->path());
      if (!digest) return std::unexpected(name + ": " + digest.error());
      entries[name] = {"file", std::move(*digest)};
    } else {
      return std::unexpected("not a file, folder or link: " + name);
    }
  }
  return entries;
}

std::string manifest_text(const std::map<std::string, Entry>& entries) {
  std::string text;
  // The map iterates in byte order of the paths, so equal folders give equal text whatever order
  // the file system lists them in.
  for (const auto& [path, entry] : entries) text += entry.kind + "\t" + entry.value + "\t" + path + "\n";
  return text;
}

// The stored manifest read back into entries; nothing when a line is malformed.
std::optional<std::map<std::string, Entry>> parse_manifest(std::string_view text) {
  std::map<std::string, Entry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Each line must end in a line break, the last one too, so a cut-off line is refused. Empty
    // text gives an empty map.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // For "file\tab12\tbin/x" the tabs are at 4 and 9, which gives the kind "file", the value
    // "ab12" (4 characters from 5) and the path "bin/x". A line with fewer than two tabs is
    // refused.
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string path(line.substr(second + 1));
    // emplace does not overwrite, so a second line for the same path reports false and the whole
    // text is refused.
    if (path.empty() || !entries
                             .emplace(path, Entry{std::string(line.substr(0, first)),
                                                  std::string(line.substr(first + 1, second - first - 1))})
                             .second)
      return std::nullopt;
  }
  return entries;
}

}  // namespace

std::expected<std::string, std::string> sha256_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  MdContext md(::EVP_MD_CTX_new());
  if (!md || ::EVP_DigestInit_ex(md.get(), ::EVP_sha256(), nullptr) != 1) {
    ::close(fd);
    return std::unexpected(openssl_error("cannot start SHA-256"));
  }
  std::vector<unsigned char> block(kBlockBytes);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the cause is saved first.
      const int error = errno;
      ::close(fd);
      return std::unexpected(std::string(std::strerror(error)));
    }
    if (n == 0) break;
    ::EVP_DigestUpdate(md.get(), block.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ::EVP_DigestFinal_ex(md.get(), digest, &length);
  return hex(digest, length);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ::EVP_Digest(bytes.data(), bytes.size(), digest, &length, ::EVP_sha256(), nullptr);
  return hex(digest, length);
}

std::expected<bool, std::string> verify_ed25519(std::string_view public_key_pem, std::string_view message,
                                                std::string_view signature) {
  auto key = read_key(public_key_pem, false);
  if (!key) return std::unexpected(std::move(key.error()));
  if (signature.size() != kSignatureBytes) return false;
  MdContext md(::EVP_MD_CTX_new());
  // Ed25519 hashes the message itself, so the digest argument must be null and the message goes in
  // whole in one call.
  if (!md || ::EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key->get()) != 1)
    return std::unexpected(openssl_error("cannot start the signature check"));
  const int ok =
      ::EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size());
  ::ERR_clear_error();
  return ok == 1;
}

std::expected<std::string, std::string> sign_ed25519(std::string_view private_key_pem, std::string_view message) {
  auto key = read_key(private_key_pem, true);
  if (!key) return std::unexpected(std::move(key.error()));
  MdContext md(::EVP_MD_CTX_new());
  if (!md || ::EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key->get()) != 1)
    return std::unexpected(openssl_error("cannot start signing"));
  std::string signature(kSignatureBytes, '\0');
  std::size_t length = signature.size();
  if (::EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    return std::unexpected(openssl_error("cannot sign"));
  signature.resize(length);
  return signature;
}

std::expected<std::string, std::string> folder_manifest(const fs::path& folder) {
  auto entries = list_entries(folder);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return manifest_text(*entries);
}

std::expected<void, std::string> sign_folder(const fs::path& folder, std::string_view private_key_pem) {
  auto manifest = folder_manifest(folder);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  auto signature = sign_ed25519(private_key_pem, *manifest);
  if (!signature) return std::unexpected(std::move(signature.error()));
  std::error_code ec;
  fs::create_directories(folder / kSignatureFolder, ec);
  if (ec) return std::unexpected(ec.message());
  // The manifest goes first. If the second write does not happen, a changed manifest stands beside
  // an old signature or none, and verify_signed_folder refuses the folder.
  if (auto written = write_file_atomically(folder / kSignatureFolder / kManifestName, *manifest); !written)
    return written;
  return write_file_atomically(folder / kSignatureFolder / kManifestSignatureName, *signature);
}

std::expected<void, std::string> verify_signed_folder(const fs::path& folder, std::string_view public_key_pem) {
  const fs::path signature_dir = folder / kSignatureFolder;
  auto stored = read_regular_file(signature_dir / kManifestName, kMaxManifestBytes);
  auto signature = read_regular_file(signature_dir / kManifestSignatureName, kSignatureBytes);
  if (!stored || !signature) return std::unexpected(std::string("no signature"));
  // The signature is checked over the stored bytes before they are parsed, so the entries compared
  // below come from signed text.
  auto valid = verify_ed25519(public_key_pem, *stored, *signature);
  if (!valid) return std::unexpected(std::move(valid.error()));
  if (!*valid) return std::unexpected(std::string("the signature does not match"));
  // The signature folder holds the two files and nothing else.
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(signature_dir, ec)) {
    const std::string name = item.path().filename().string();
    if (name != kManifestName && name != kManifestSignatureName)
      return std::unexpected("not signed: " + std::string(kSignatureFolder) + "/" + name);
  }
  if (ec) return std::unexpected(ec.message());

  const auto listed = parse_manifest(*stored);
  if (!listed) return std::unexpected(std::string("the signed list is not readable"));
  auto present = list_entries(folder);
  if (!present) return std::unexpected(std::move(present.error()));
  // Two passes are needed: this one finds additions and changes, the next one entries that are
  // gone. A file replaced by a link fails on the kind, an edited file on its hash.
  for (const auto& [path, entry] : *present) {
    const auto found = listed->find(path);
    if (found == listed->end()) return std::unexpected("not signed: " + path);
    if (found->second.kind != entry.kind || found->second.value != entry.value)
      return std::unexpected("changed: " + path);
  }
  for (const auto& [path, entry] : *listed) {
    if (!present->contains(path)) return std::unexpected("missing: " + path);
  }
  return {};
}

}  // namespace korvel::platform
