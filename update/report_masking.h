#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel::update {

// What stands in a problem report where a secret was.
inline constexpr std::string_view kMaskedText = "[已遮蔽]";

// The text with the secrets it holds replaced by `kMaskedText`, so that a report a user sends on
// carries none of them while still showing where one was:
// - every occurrence of a known secret (the per-launch secrets of this run; texts shorter than 8
//   bytes are ignored, they would hide ordinary words);
// - the value after a key that names a secret, in "key=value", "key: value" and JSON forms, quoted
//   or not: keys such as token, access_token, apiKey, api_key, X-Api-Key, secret, client_secret,
//   password, passwd, pwd, private_key (any key ending in token, secret, password, apikey, api_key,
//   access_key, secret_key or private_key, letters in any case, "-" and "." read as "_"); for
//   Authorization and Cookie headers everything after the scheme word ("Bearer", "Basic") to the
//   end of the line or the closing quote;
// - the credential after "Bearer ";
// - the password of a URL's "user:password@";
// - the secret path part of the editor's loopback URLs ("/media/<hex>", "/ipc/<hex>");
// - key shapes that name themselves: "sk-…", GitHub ("ghp_…", "github_pat_…"), GitLab
//   ("glpat-…"), AWS ("AKIA…"), Google ("AIza…"), Slack ("xoxb-…") keys and JSON web tokens.
// Pure; any thread.
[[nodiscard]] std::string mask_secrets(std::string_view text, const std::vector<std::string>& known_secrets = {});

}  // namespace korvel::update
