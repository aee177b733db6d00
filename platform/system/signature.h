#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::platform {

// Digests and Ed25519 signatures (OpenSSL 3), and the signed-folder check that stands in for
// code signing: a folder carries, in ".korvel-signature/", a manifest of every entry under it and
// an Ed25519 signature of that manifest. Pure functions over files; any thread.

// Lower-case hexadecimal SHA-256 of the file's bytes, read in 1 MiB blocks; or the system's
// error text.
[[nodiscard]] std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);

// Lower-case hexadecimal SHA-256 of the bytes.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

// Whether `signature` (64 raw bytes) is a valid Ed25519 signature of `message` by the public key
// given as PEM text. A key that cannot be read is a failure with a message; a bad signature is
// `false`.
[[nodiscard]] std::expected<bool, std::string> verify_ed25519(std::string_view public_key_pem, std::string_view message,
                                                              std::string_view signature);

// The 64-byte Ed25519 signature of `message` by the private key given as PEM text.
[[nodiscard]] std::expected<std::string, std::string> sign_ed25519(std::string_view private_key_pem,
                                                                   std::string_view message);

// Where a signed folder keeps its manifest and signature, relative to the folder.
inline constexpr const char* kSignatureFolder = ".korvel-signature";
inline constexpr const char* kManifestName = "manifest";
inline constexpr const char* kManifestSignatureName = "manifest.sig";

// The manifest of everything under `folder` except the signature folder: one line per entry,
// sorted by path (bytes), fields separated by tabs: "dir\t-\t<path>", "file\t<sha256>\t<path>" (a
// file's permission bits are not part of it) or "link\t<target>\t<path>". Fails for an entry that
// is none of these kinds, for a name holding a tab or a line break, and for unreadable files.
[[nodiscard]] std::expected<std::string, std::string> folder_manifest(const std::filesystem::path& folder);

// Writes the manifest of `folder` and its signature by the private key into the signature folder.
[[nodiscard]] std::expected<void, std::string> sign_folder(const std::filesystem::path& folder,
                                                           std::string_view private_key_pem);

// The strict check of a signed folder: the signature of the stored manifest is valid for the
// public key, every entry listed is present and unchanged, and nothing unlisted is there. Fails
// with a message naming the first fault ("no signature", "the signature does not match",
// "changed: bin/x", "not signed: extra.txt", "missing: lib/y").
[[nodiscard]] std::expected<void, std::string> verify_signed_folder(const std::filesystem::path& folder,
                                                                    std::string_view public_key_pem);

}  // namespace korvel::platform
