#include "update/report_masking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::update {
namespace {

TEST(ReportMasking, MasksSecretsAndLeavesOrdinaryText) {
  struct Case {
    const char* name;
    std::string input;
    std::string want;
  };
  const std::string m(kMaskedText);
  const std::vector<Case> cases = {
      {"bearer header", "GET /x Authorization: Bearer abc.DEF-123_x~+/=\nnext",
       "GET /x Authorization: Bearer " + m + "\nnext"},
      {"basic header in JSON", R"({"headers":{"authorization":"Basic dXNlcjpwYXNz","accept":"*/*"}})",
       R"({"headers":{"authorization":"Basic )" + m + R"(","accept":"*/*"}})"},
      {"JSON inside a JSON string", R"({"body":"{\"token\":\"abc123\",\"ok\":1}"})",
       R"({"body":"{\"token\":\")" + m + R"(\",\"ok\":1}"})"},
      {"cookie header", "Cookie: sid=abc; theme=dark\nok", "Cookie: " + m + "\nok"},
      {"bearer alone", "retry with bearer eyJhbGciOi then", "retry with bearer " + m + " then"},
      {"token query parameter", "fetch http://127.0.0.1:5174/render?token=s3cr3t&job=4 failed",
       "fetch http://127.0.0.1:5174/render?token=" + m + "&job=4 failed"},
      {"access_token and refresh_token", "#access_token=aaa&refresh_token=bbb",
       "#access_token=" + m + "&refresh_token=" + m},
      {"api_key, apiKey, X-Api-Key", "api_key=k1 apiKey: k2 X-Api-Key: k3",
       "api_key=" + m + " apiKey: " + m + " X-Api-Key: " + m},
      {"password forms", R"(password=hunter2 "Password": "two words" passwd:'x' pwd=y)",
       "password=" + m + R"( "Password": ")" + m + R"(" passwd:')" + m + "' pwd=" + m},
      {"secrets", "client_secret=abc secret: def X-Korvel-Token: ghi",
       "client_secret=" + m + " secret: " + m + " X-Korvel-Token: " + m},
      {"sk keys", "key sk-proj-AbCdEf0123456789xyz and sk-ant-api03-abcdefghijklmnop.", "key " + m + " and " + m + "."},
      {"other key shapes",
       "ghp_0123456789abcdefghijABCDEFGHIJ AKIAIOSFODNN7EXAMPLE AIzaSyA-0123456789abcdefghijklmnopqrs "
       "xoxb-1234567890-abc glpat-0123456789abcdefghij",
       m + " " + m + " " + m + " " + m + " " + m},
      {"JSON web token", "jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.sig-Nature_x end", "jwt " + m + " end"},
      {"URL password", "proxy https://user:pa55@host:8080/path", "proxy https://user:" + m + "@host:8080/path"},
      {"loopback secrets", "http://127.0.0.1:40123/media/0123456789abcdef0123456789abcdef01234567?path=%2Fa",
       "http://127.0.0.1:40123/media/" + m + "?path=%2Fa"},
      {"ipc secret", "POST http://127.0.0.1:40123/ipc/0123456789abcdef0123456789abcdef/run",
       "POST http://127.0.0.1:40123/ipc/" + m + "/run"},
      // Ordinary text stays as it is.
      {"words near the keys", "max_tokens=100 tokens: 5 passwordless: true token_count=3 tokenizer=x",
       "max_tokens=100 tokens: 5 passwordless: true token_count=3 tokenizer=x"},
      {"empty and null values", R"(?token=&job=1 "password": null apiKey: "" secret:undefined)",
       R"(?token=&job=1 "password": null apiKey: "" secret:undefined)"},
      {"comparisons and code", "if (token == null) at getToken (page.js:12:3) reading 'token')",
       "if (token == null) at getToken (page.js:12:3) reading 'token')"},
      {"short or embedded shapes", "task-abcdefghijklmnopqrstu sk-short AKIA1234 a.eyJhb",
       "task-abcdefghijklmnopqrstu sk-short AKIA1234 a.eyJhb"},
      {"URL without a password", "https://user@host/x and http://host:80/a@b",
       "https://user@host/x and http://host:80/a@b"},
      {"hashes and Chinese text", "sha256 " + std::string(64, 'a') + "｜匯出失敗：找不到檔案",
       "sha256 " + std::string(64, 'a') + "｜匯出失敗：找不到檔案"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mask_secrets(c.input), c.want);
  }
}

TEST(ReportMasking, MasksKnownSecretsWherePatternsDoNotReach) {
  const std::string m(kMaskedText);
  EXPECT_EQ(mask_secrets("started with Qx7Rt9Lm2Kp4 (Qx7Rt9Lm2Kp4Qx7Rt9Lm2Kp4)", {"Qx7Rt9Lm2Kp4"}),
            "started with " + m + " (" + m + m + ")");
  // Texts too short to be a secret would hide ordinary words: they are left alone.
  EXPECT_EQ(mask_secrets("the job ran", {"job", ""}), "the job ran");
}

}  // namespace
}  // namespace korvel::update
