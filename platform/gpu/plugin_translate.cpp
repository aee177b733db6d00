// Translation of the plug-in shading subset into GLSL 4.50, token by token and line for line.
#include "platform/gpu/gpu.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvel::platform::gpu {
namespace {

// A comment is stored as space, plus a newline for each line break inside it, and a quoted literal
// as text. Later passes skip space and newline but still emit them.
enum class Kind { ident, number, punct, space, newline, text };

// Both spellings are kept because the passes test orig while they rewrite text: a token renamed by
// one pass is still recognised by the next. Deleting a token means emptying its text; the token
// itself stays, so stored indices and source positions remain valid.
struct Token {
  Kind kind;
  std::string text;  // translated text (may become empty)
  std::string orig;  // text as written
  int line;          // 1-based
  int column;        // 1-based
};

// The cast matters: std::isalpha and std::isalnum have undefined behaviour for negative values,
// which a plain char can hold for bytes from 0x80 up.
bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits the source into tokens. Comments become blanks (newlines kept), so that nothing in them
// reaches the GLSL compiler.
std::vector<Token> tokenize(std::string_view s, std::vector<SourceProblem>& problems) {
  std::vector<Token> out;
  int line = 1;
  int column = 1;
  std::size_t i = 0;
  auto push = [&](Kind kind, std::string text, int l, int c) { out.push_back({kind, text, text, l, c}); };
  while (i < s.size()) {
    const char c = s[i];
    const int l = line;
    const int col = column;
    // Each source newline yields exactly one newline token, here or inside a block comment. This
    // is what keeps line numbers equal between source and output.
    if (c == '\n') {
      push(Kind::newline, "\n", l, col);
      ++i;
      ++line;
      column = 1;
    } else if (c == '\r' || c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      // A carriage return counts as a blank, so a CRLF ending still gives one newline token.
      push(Kind::space, " ", l, col);
      ++i;
      ++column;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      // The column is left behind here without harm: what follows is a newline, which resets it,
      // or the end of the source.
      while (i < s.size() && s[i] != '\n') {
        ++i;
      }
      push(Kind::space, " ", l, col);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      column += 2;
      push(Kind::space, " ", l, col);
      while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) {
        if (s[i] == '\n') {
          push(Kind::newline, "\n", line, column);
          ++line;
          column = 1;
        } else {
          ++column;
        }
        ++i;
      }
      if (i >= s.size()) {
        // Reported at the opening of the comment, since the scan has run to the end of the source
        // by now.
        problems.push_back({l, col, "unterminated comment"});
      } else {
        i += 2;
        column += 2;
      }
    } else if (ident_start(c)) {
      std::size_t j = i;
      while (j < s.size() && ident_char(s[j])) {
        ++j;
      }
      push(Kind::ident, std::string(s.substr(i, j - i)), l, col);
      column += static_cast<int>(j - i);
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A sign belongs to the number just after an exponent letter, so "1e-3" is one token. In a
      // hexadecimal literal e is a digit, so "0xe+1" splits into "0xe", "+" and "1". Letter
      // suffixes such as the h of "0.5h" are taken in here and handled by rename_words.
      std::size_t j = i;
      while (j < s.size() && (ident_char(s[j]) || s[j] == '.' ||
                              ((s[j] == '+' || s[j] == '-') && j > i && (s[j - 1] == 'e' || s[j - 1] == 'E') &&
                               !(s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X")))) {
        ++j;
      }
      push(Kind::number, std::string(s.substr(i, j - i)), l, col);
      column += static_cast<int>(j - i);
      i = j;
    } else if (c == '"') {
      // An unclosed literal stops at the end of its line, so the newline is still tokenized. The
      // literal is kept as a token here and refused later by rewrite_at, unless an #include
      // consumed it first.
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '"' && s[j] != '\n') {
        ++j;
      }
      if (j < s.size() && s[j] == '"') {
        ++j;
      }
      push(Kind::text, std::string(s.substr(i, j - i)), l, col);
      column += static_cast<int>(j - i);
      i = j;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // A run of such bytes gives one problem rather than one per byte, so a multi-byte character
      // is reported once.
      std::size_t j = i;
      while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x80) {
        ++j;
      }
      problems.push_back({l, col, "only ASCII characters are allowed outside comments"});
      push(Kind::space, " ", l, col);
      ++column;
      i = j;
    } else {
      // Later tests compare whole tokens, so "::" and "##" must arrive in one piece.
      // Three-character operators need no entry: "<<=" becomes "<<" and "=", which are emitted
      // side by side again.
      static constexpr std::string_view two[] = {"::", "++", "--", "+=", "-=", "*=", "/=", "%=", "==", "!=", "<=",
                                                 ">=", "&&", "||", "<<", ">>", "&=", "|=", "^=", "->", "##"};
      std::string text(1, c);
      for (auto t : two) {
        // At the last character substr returns a single character, which matches no entry, so the
        // one-character text stands.
        if (s.substr(i, 2) == t) {
          text = std::string(t);
          break;
        }
      }
      push(Kind::punct, text, l, col);
      i += text.size();
      column += static_cast<int>(text.size());
    }
  }
  return out;
}

// Maps a spelling of the subset to its GLSL one. The 8-bit and 16-bit integers widen to 32 bits,
// so arithmetic on them no longer wraps at the narrower range. A sampler becomes a plain int,
// because GLSL's combined samplers leave it nothing to select. Matrix names keep their order of
// numbers, as both languages write columns before rows.
const std::unordered_map<std::string, std::string>& type_names() {
  static const std::unordered_map<std::string, std::string> map = {
      {"float2", "vec2"},  {"float3", "vec3"},    {"float4", "vec4"},     {"half", "float"},      {"half2", "vec2"},
      {"half3", "vec3"},   {"half4", "vec4"},     {"int2", "ivec2"},      {"int3", "ivec3"},      {"int4", "ivec4"},
      {"uint2", "uvec2"},  {"uint3", "uvec3"},    {"uint4", "uvec4"},     {"bool2", "bvec2"},     {"bool3", "bvec3"},
      {"bool4", "bvec4"},  {"float2x2", "mat2"},  {"float3x3", "mat3"},   {"float4x4", "mat4"},   {"half2x2", "mat2"},
      {"half3x3", "mat3"}, {"half4x4", "mat4"},   {"float2x3", "mat2x3"}, {"float3x2", "mat3x2"}, {"short", "int"},
      {"ushort", "uint"},  {"char", "int"},       {"uchar", "uint"},      {"short2", "ivec2"},    {"short3", "ivec3"},
      {"short4", "ivec4"}, {"ushort2", "uvec2"},  {"ushort3", "uvec3"},   {"ushort4", "uvec4"},   {"size_t", "uint"},
      {"sampler", "int"},  {"constant", "const"}, {"constexpr", "const"},
  };
  return map;
}

// constant and constexpr share the map but are qualifiers, so they are excluded; otherwise
// rewrite_at could take one for the type of a reference parameter.
bool is_type_name(const std::string& orig) {
  static const std::unordered_set<std::string> plain = {"float", "int", "uint", "bool", "void"};
  return plain.contains(orig) || (type_names().contains(orig) && orig != "constant" && orig != "constexpr");
}

// Words that GLSL keeps for itself but the subset lets authors use as names.
const std::unordered_set<std::string>& glsl_only_words() {
  static const std::unordered_set<std::string> words = {
      "input",     "output",      "sample",   "filter",      "active",      "common",        "partition", "attribute",
      "varying",   "uniform",     "buffer",   "shared",      "coherent",    "volatile",      "restrict",  "readonly",
      "writeonly", "layout",      "centroid", "flat",        "smooth",      "noperspective", "patch",     "subroutine",
      "in",        "out",         "inout",    "lowp",        "mediump",     "highp",         "precision", "invariant",
      "superp",    "resource",    "texture",  "texelFetch",  "textureSize", "textureLod",    "mod",       "inversesqrt",
      "roundEven", "dFdx",        "dFdy",     "vec2",        "vec3",        "vec4",          "ivec2",     "ivec3",
      "ivec4",     "uvec2",       "uvec3",    "uvec4",       "bvec2",       "bvec3",         "bvec4",     "mat2",
      "mat3",      "mat4",        "mat2x3",   "mat3x2",      "dvec2",       "dvec3",         "dvec4",     "sampler2D",
      "sampler3D", "samplerCube", "image2D",  "atomic_uint", "discard",     "double",        "dmat2",     "dmat3",
      "dmat4",     "lerp",        "fma",
  };
  return words;
}

// An estimate of how many tokens the preprocessor makes of a source, so that macros nested into
// each other (each doubling the one before) cannot make the compiler expand them without end. It
// follows the macros in source order (#define, #undef), substitutes arguments by their expanded
// size, and counts every token the expansion visits; a macro is not expanded inside itself.
class ExpansionMeter {
 public:
  // The limit is 4194304 tokens, counted over the whole source and not per macro or per line.
  static constexpr std::size_t kMostTokens = std::size_t{1} << 22;

  // An object-like macro has function false and no params. A function-like one may also have empty
  // params, so the flag, not the list, tells them apart.
  struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<std::string> body;
  };

  void define(const std::string& name, Macro macro) { macros_[name] = std::move(macro); }
  void undefine(const std::string& name) { macros_.erase(name); }

  // Measures one run of source tokens; the index of the token whose expansion passed the limit,
  // when one did.
  std::optional<std::size_t> measure_run(const std::vector<std::string>& tokens) {
    std::vector<std::string> disabled;
    // Filled by the outermost call to measure, whose indices refer to the caller's tokens; nested
    // calls get a null pointer because theirs refer to a macro body.
    std::optional<std::size_t> over_at;
    (void)measure(tokens, 0, tokens.size(), nullptr, disabled, &over_at);
    // The limit can also be passed by a token that is no macro, in which case no expansion was
    // recorded and the last token stands in for the place.
    if (over() && !over_at && !tokens.empty()) over_at = tokens.size() - 1;
    return over_at;
  }

 private:
  using Weights = std::unordered_map<std::string, std::size_t>;

  // The work done so far is compared, not a result size, so the recursion stops soon after the
  // limit however the macros nest.
  [[nodiscard]] bool over() const noexcept { return work_ > kMostTokens; }

  // Returns the expanded size of tokens [from, to) and adds each visited token to work_. With
  // "#define A B B" and "#define B C C", measuring A visits A, two B and four C: the size is 4 and
  // the work grows by 7. params holds the sizes of the enclosing macro's arguments, or is null
  // outside a function-like body.
  std::size_t measure(const std::vector<std::string>& t, std::size_t from, std::size_t to, const Weights* params,
                      std::vector<std::string>& disabled, std::optional<std::size_t>* over_at) {
    std::size_t size = 0;
    for (std::size_t i = from; i < to && !over(); ++i) {
      const std::size_t use = i;
      ++work_;
      if (params != nullptr) {
        // Parameters are looked up before macros, since a parameter hides a macro of the same name
        // inside the body. Its weight is the size of the already expanded argument, which is not
        // walked again.
        if (auto p = params->find(t[i]); p != params->end()) {
          size += p->second;
          work_ += p->second;
          continue;
        }
      }
      const auto found = macros_.find(t[i]);
      if (found == macros_.end() || std::ranges::find(disabled, t[i]) != disabled.end()) {
        ++size;
        continue;
      }
      const Macro& macro = found->second;
      Weights arguments;
      if (macro.function) {
        if (i + 1 >= to || t[i + 1] != "(") {
          ++size;  // a function-like macro's name without arguments stays a name
          continue;
        }
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        // Splits the arguments at commas of depth 1, so "F(a, g(b, c))" has two. "F()" yields one
        // empty range, of size 0. When the call is closed, j ends one past the closing
        // parenthesis.
        std::size_t start = i + 2;
        int depth = 1;
        std::size_t j = i + 2;
        for (; j < to && depth > 0; ++j) {
          if (t[j] == "(") {
            ++depth;
          } else if (t[j] == ")" && --depth == 0) {
            ranges.emplace_back(start, j);
          } else if (t[j] == "," && depth == 1) {
            ranges.emplace_back(start, j);
            start = j + 1;
          }
        }
        // The call never closes within these tokens, so the name counts as an ordinary token and
        // the scan goes on right after it.
        if (depth > 0) {
          ++size;
          continue;
        }
        for (std::size_t k = 0; k < ranges.size() && k < macro.params.size(); ++k) {
          // Arguments are measured before the macro is disabled, so a macro may occur in its own
          // arguments. With "#define D(x) x x", the call D(D(a)) gives the inner D size 2 and the
          // outer one size 4.
          arguments[macro.params[k]] = measure(t, ranges[k].first, ranges[k].second, params, disabled, nullptr);
        }
        // Missing arguments weigh nothing, and surplus ones were ignored above. A wrong argument
        // count is not reported here.
        for (std::size_t k = ranges.size(); k < macro.params.size(); ++k) arguments[macro.params[k]] = 0;
        // Stands on the closing parenthesis; the loop's increment then moves past the call.
        i = j - 1;
      }
      disabled.push_back(found->first);
      size += measure(macro.body, 0, macro.body.size(), macro.function ? &arguments : nullptr, disabled, nullptr);
      disabled.pop_back();
      // Keeps the first token whose expansion passed the limit, so the problem points at that
      // macro use.
      if (over_at != nullptr && over() && !*over_at) *over_at = use;
    }
    return size;
  }

  std::unordered_map<std::string, Macro> macros_;
  // Carried from run to run, so many moderate expansions add up against the same limit.
  std::size_t work_ = 0;
};

// Turns one source into GLSL or a list of problems. The constructor tokenizes; run() then renames
// words, pairs parentheses, checks macros and rewrites constructs in that order, and emit() joins
// what is left. The passes share tokens_ and work through sig_, the indices of the tokens that are
// neither blank nor newline, so spacing never affects a match. The token list keeps its length
// after construction.
class Translator {
 public:
  explicit Translator(std::string_view source) { tokens_ = tokenize(source, problems_); }

  std::expected<TranslatedSource, std::vector<SourceProblem>> run() {
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
      if (tokens_[k].kind != Kind::space && tokens_[k].kind != Kind::newline) {
        sig_.push_back(k);
      }
    }
    // Renaming comes first because the rewrites build on the renamed text, such as the receiver of
    // a texture call. Rewriting depends on the parenthesis pairs, so it is skipped when pairing or
    // the macro checks fail.
    rename_words();
    if (pair_parentheses() && check_macros()) {
      for (std::size_t n = 0; n < sig_.size(); ++n) {
        rewrite_at(n);
      }
    }
    // One problem is enough to withhold the output, including those found while tokenizing.
    // Sorting by position is needed because the passes each add theirs in turn.
    if (!problems_.empty()) {
      std::ranges::stable_sort(problems_, [](const SourceProblem& a, const SourceProblem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
      });
      return std::unexpected(problems_);
    }
    return emit();
  }

 private:
  Token& at(std::size_t n) { return tokens_[sig_[n]]; }
  // Accepts an index past the end and answers false, which lets the rules look ahead without
  // bounds checks. An index before 0 would wrap, so callers test n > 0 before looking back.
  bool is(std::size_t n, std::string_view text) { return n < sig_.size() && at(n).orig == text; }
  bool is_ident(std::size_t n) { return n < sig_.size() && at(n).kind == Kind::ident; }
  void fail(std::size_t n, std::string message) { problems_.push_back({at(n).line, at(n).column, std::move(message)}); }

  // Blanks significant tokens [from, to] (indices into sig_).
  void blank(std::size_t from, std::size_t to) {
    for (std::size_t n = from; n <= to && n < sig_.size(); ++n) {
      at(n).text.clear();
    }
  }

  // The index of the ")" (or ">" for templates) matching the opener at n, or nothing. Parentheses
  // are paired once for the whole file; a template's closer is looked for within a few tokens.
  std::optional<std::size_t> matching(std::size_t n, std::string_view open, std::string_view close) {
    // The stored pair is used for parentheses, so pair_parentheses must have succeeded first.
    if (open == "(") {
      const std::size_t m = paren_match_.at(n);
      return m == kNone ? std::nullopt : std::optional<std::size_t>(m);
    }
    int depth = 0;
    // The limit of 64 tokens and the stop at ";" keep a "<" that is really a comparison from being
    // searched through the whole source.
    for (std::size_t m = n; m < sig_.size() && m < n + 64; ++m) {
      if (at(m).orig == open) {
        ++depth;
      } else if (at(m).orig == close) {
        if (--depth == 0) return m;
      } else if (at(m).orig == ";") {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Pairs parentheses; refuses brackets nested deeper than any shader needs, which would only make
  // the compiler recurse without end.
  bool pair_parentheses() {
    // All three bracket kinds count together: 256 open at once pass, the next one fails.
    constexpr std::size_t kDeepest = 256;
    paren_match_.assign(sig_.size(), kNone);
    std::vector<std::size_t> open;
    std::size_t depth = 0;
    for (std::size_t m = 0; m < sig_.size(); ++m) {
      const std::string& o = at(m).orig;
      if (o == "(" || o == "[" || o == "{") {
        if (++depth > kDeepest) {
          fail(m, "brackets are nested too deeply");
          return false;
        }
      } else if ((o == ")" || o == "]" || o == "}") && depth > 0) {
        --depth;
      }
      if (o == "(") {
        // The stack holds parentheses alone, so a stray "]" or "}" does not disturb the pairs. A
        // ")" without an opener is ignored, and a "(" without a closer keeps kNone.
        open.push_back(m);
      } else if (o == ")" && !open.empty()) {
        paren_match_[open.back()] = m;
        open.pop_back();
      }
    }
    return true;
  }

  // Macros must not hide the shape of a loop from the loop budget: no token pasting, no name of
  // the budget's own, and every #define keeps its parentheses balanced (a body such as "1) || (1"
  // would otherwise move a budgeted condition out of its brackets). Loops themselves are checked
  // where they are rewritten: each `for` and `while` needs its own complete header.
  bool check_macros() {
    const std::size_t before = problems_.size();
    for (std::size_t n = 0; n < sig_.size(); ++n) {
      const Token& t = at(n);
      if (t.orig == "##") {
        fail(n, "token pasting (##) is not supported");
      } else if (t.kind == Kind::ident && t.orig.starts_with("kvtx_loop")) {
        fail(n, "names beginning with 'kvtx_loop' belong to the host");
      } else if (t.orig == "#" && is(n + 1, "define") && is_ident(n + 2) && at(n + 1).line == t.line &&
                 at(n + 2).line == t.line) {
        check_define_body(n);
      }
    }
    // Measured after the other checks pass, because the meter treats "##" as an ordinary token and
    // does not model pasting.
    if (problems_.size() == before) {
      measure_expansion();
    }
    return problems_.size() == before;
  }

  // Blanks are not in sig_, so an indented "#" still starts its line.
  bool starts_line(std::size_t n) { return n == 0 || at(n - 1).line != at(n).line; }

  // One past the last token of the directive at n: its line and each line continued with "\".
  std::size_t directive_end(std::size_t n) {
    int line = at(n).line;
    std::size_t m = n + 1;
    for (; m < sig_.size(); ++m) {
      if (at(m).line != line) {
        // The last significant token of the previous line decides whether the directive continues.
        if (!is(m - 1, "\\")) break;
        line = at(m).line;
      }
    }
    return m;
  }

  // Refuses a source whose macros would expand to more tokens than any shader needs.
  void measure_expansion() {
    ExpansionMeter meter;
    std::vector<std::string> run;
    std::vector<std::size_t> run_at;
    // Measures the tokens gathered so far and empties the run. It answers false once the limit is
    // passed, and the caller then stops, so one problem is reported.
    auto measure = [&]() {
      const auto over = meter.measure_run(run);
      if (over) {
        fail(run_at[*over], "macros expand to more than " + std::to_string(ExpansionMeter::kMostTokens) + " tokens");
      }
      run.clear();
      run_at.clear();
      return !over;
    };
    for (std::size_t n = 0; n < sig_.size();) {
      if (!(is(n, "#") && starts_line(n))) {
        run.push_back(at(n).orig);
        run_at.push_back(n);
        ++n;
        continue;
      }
      // The run must be measured before the directive takes effect, because its tokens expand with
      // the macros defined up to this point.
      if (!measure()) return;
      const std::size_t end = directive_end(n);
      if ((is(n + 1, "define") || is(n + 1, "undef")) && n + 2 < end && is_ident(n + 2)) {
        const Token& name = at(n + 2);
        if (is(n + 1, "undef")) {
          meter.undefine(name.orig);
        } else {
          ExpansionMeter::Macro macro;
          // A parenthesis opens a parameter list when it touches the name. In "#define F(x) x" the
          // name is at column 9 with length 1 and the parenthesis at column 10, so F is
          // function-like; "#define F (x)" has it at column 11, and "(x)" is the body.
          std::size_t m = n + 3;
          if (m < end && is(m, "(") && at(m).line == name.line &&
              at(m).column == name.column + static_cast<int>(name.orig.size())) {
            macro.function = true;
            for (++m; m < end && !is(m, ")"); ++m) {
              if (is_ident(m)) macro.params.push_back(at(m).orig);
            }
            ++m;
          }
          for (; m < end; ++m) {
            // Line continuations are not part of the replacement, so they are left out of the
            // count.
            if (!is(m, "\\")) macro.body.push_back(at(m).orig);
          }
          meter.define(name.orig, std::move(macro));
        }
      } else if ((is(n + 1, "if") || is(n + 1, "elif")) && n + 2 < end) {
        // The preprocessor expands macros in these conditions as well, so each condition is
        // measured as a run of its own. Other directives just end the current run.
        for (std::size_t m = n + 2; m < end; ++m) {
          run.push_back(at(m).orig);
          run_at.push_back(m);
        }
        if (!measure()) return;
      }
      n = end;
    }
    (void)measure();
  }

  // The body of the #define at n: the rest of its line and of each line continued with "\".
  void check_define_body(std::size_t n) {
    std::size_t m = n + 3;
    const Token& name = at(n + 2);
    // A function-like macro's parameter list follows its name without a blank.
    if (is(m, "(") && at(m).line == name.line && at(m).column == name.column + static_cast<int>(name.orig.size())) {
      while (m < sig_.size() && at(m).line == name.line && !is(m, ")")) ++m;
      ++m;
    }
    int line = name.line;
    int depth = 0;
    for (; m < sig_.size(); ++m) {
      if (at(m).line != line) {
        if (!is(m - 1, "\\")) break;
        line = at(m).line;
      }
      if (at(m).orig == "(") {
        // Stopping at the first negative depth is essential: the body "1) || (1" goes to -1 and
        // would return to 0 by its end, passing as balanced.
        ++depth;
      } else if (at(m).orig == ")" && --depth < 0) {
        break;
      }
    }
    if (depth != 0) {
      fail(n, "a #define must keep its parentheses balanced");
    }
  }

  // Top-level separators (",", or ";" inside for headers) between an opener and its closer.
  std::vector<std::size_t> separators(std::size_t open, std::size_t close, std::string_view sep) {
    // Separators inside nested brackets are skipped: between the parentheses of "sample(s,
    // float2(x, y))" one comma is found, not two.
    std::vector<std::size_t> out;
    int depth = 0;
    for (std::size_t m = open + 1; m < close; ++m) {
      const auto& o = at(m).orig;
      if (o == "(" || o == "[" || o == "{") {
        ++depth;
      } else if (o == ")" || o == "]" || o == "}") {
        --depth;
      } else if (depth == 0 && o == sep) {
        out.push_back(m);
      }
    }
    return out;
  }

  // Changes text and leaves orig alone. A free name that GLSL reserves gets a prefix, so a
  // variable called input becomes kvtxu_input in each place it is used.
  void rename_words() {
    for (std::size_t n = 0; n < sig_.size(); ++n) {
      Token& t = at(n);
      if (t.kind == Kind::number) {
        // Half-precision literal suffixes have no GLSL form; the value is the same.
        if (!t.text.empty() && (t.text.back() == 'h' || t.text.back() == 'H') &&
            t.text.find_first_of("xX") == std::string::npos) {
          t.text.pop_back();
        }
        continue;
      }
      if (t.kind != Kind::ident) {
        continue;
      }
      if (auto it = type_names().find(t.orig); it != type_names().end()) {
        t.text = it->second;
      } else if (glsl_only_words().contains(t.orig) || t.orig.starts_with("gl_")) {
        // A member after "." keeps its name: swizzles and struct fields are not renamed alike, so
        // only free names are.
        if (!(n > 0 && at(n - 1).orig == ".")) {
          t.text = "kvtxu_" + t.orig;
        }
      } else if (t.orig == "inline" || t.orig == "static" || t.orig == "thread") {
        // These qualifiers are dropped without a replacement.
        t.text.clear();
      }
    }
  }

  // Applies at most one rule to the token at n, and a rule may also change tokens ahead of or
  // behind it. Tokens inside a #define are visited too, so a loop in a macro body needs its
  // complete header there.
  void rewrite_at(std::size_t n) {
    Token& t = at(n);
    const std::string& o = t.orig;
    if (t.text.empty()) {
      return;  // already consumed by an earlier rewrite
    }
    if (o == "#" && is(n + 1, "include")) {
      // Takes in the rest of the line. It is blanked even after a failure, so a quoted file name
      // does not raise the string literal problem as well.
      std::size_t end = n + 1;
      bool standard = false;
      while (end + 1 < sig_.size() && at(end + 1).line == t.line) {
        ++end;
        standard = standard || at(end).orig.find("metal_stdlib") != std::string::npos;
      }
      if (!standard) {
        fail(n, "#include is not supported: a plug-in is one file");
      }
      blank(n, end);
      return;
    }
    if (t.kind == Kind::text) {
      fail(n, "string literals are not supported");
      return;
    }
    if (o == "using" && is(n + 1, "namespace") && is(n + 2, "metal") && is(n + 3, ";")) {
      blank(n, n + 3);
      return;
    }
    if ((o == "metal" || o == "fast" || o == "precise") && is(n + 1, "::")) {
      // Removes the qualifier with its "::", so "metal::sin" becomes "sin". The name behind it is
      // handled on its own turn.
      blank(n, n + 1);
      return;
    }
    if (o == "device" || o == "threadgroup") {
      fail(n, "'" + o + "' memory is not available to plug-ins");
      return;
    }
    // Requiring a following name lets these words still serve as variables, as in "kernel[0]".
    if ((o == "kernel" || o == "vertex" || o == "fragment") && is_ident(n + 1)) {
      fail(n, "plug-ins cannot declare '" + o + "' functions: the host provides the entry point");
      return;
    }
    if ((o == "texture2d" || o == "texture3d") && is(n + 1, "<")) {
      auto close = matching(n + 1, "<", ">");
      if (!close) {
        fail(n, "expected '>' after " + o + "<");
        return;
      }
      t.text = o == "texture2d" ? "sampler2D" : "sampler3D";
      blank(n + 1, *close);
      return;
    }
    if (o == "sampler" && is_ident(n + 1) && is(n + 2, "(")) {
      // A sampler declared with its own settings: the host's sampling settings apply instead.
      if (auto close = matching(n + 2, "(", ")")) {
        // Blanking comes first because it also clears the opening parenthesis, which then carries
        // the new text. "constexpr sampler s(filter::linear);" becomes "const int s = 0;".
        blank(n + 2, *close);
        at(n + 2).text = " = 0";
      }
      return;
    }
    if (t.kind == Kind::ident && is_type_name(o) && (is(n + 1, "*") || is(n + 1, "&")) && is_ident(n + 2) && n > 0 &&
        (is(n - 1, "(") || is(n - 1, ",") || is(n - 1, "const") || is(n - 1, "constant") || is(n - 1, "thread"))) {
      if (is(n + 1, "*")) {
        fail(n + 1, "pointers are not supported");
      } else {
        // A reference parameter becomes an in-out parameter.
        t.text = "inout " + t.text;
        at(n + 1).text.clear();
        if (is(n - 1, "const") || is(n - 1, "constant")) {
          at(n - 1).text.clear();
        }
      }
      return;
    }
    if (o == "." && n > 0 && is_ident(n - 1) && is_ident(n + 1) && is(n + 2, "(")) {
      rewrite_texture_call(n);
      return;
    }
    if (o == "for") {
      // Every round of a loop draws on the budget; a loop whose header is not written out here (a
      // macro supplies it) could not be budgeted and is refused.
      const auto close = is(n + 1, "(") ? matching(n + 1, "(", ")") : std::nullopt;
      const auto semis = close ? separators(n + 1, *close, ";") : std::vector<std::size_t>();
      if (semis.size() != 2) {
        fail(n, "'for' must be followed by its own (start; condition; step)");
        return;
      }
      // Two adjacent semicolons mean there is no condition, so the budget call becomes the
      // condition: "for (;;)" turns into "for (;kvtx_loop_step();)".
      if (semis[1] == semis[0] + 1) {
        at(semis[1]).text = "kvtx_loop_step();";
      } else {
        // The added parentheses keep a condition such as "a || b" whole in front of the &&. "for
        // (int i = 0; i < 4; ++i)" becomes "for (int i = 0; (i < 4) && kvtx_loop_step(); ++i)".
        // The && evaluates the call after the condition holds, so the check that ends the loop
        // draws nothing.
        at(semis[0] + 1).text = "(" + at(semis[0] + 1).text;
        at(semis[1]).text = ") && kvtx_loop_step();";
      }
      return;
    }
    if (o == "while") {
      const auto close = is(n + 1, "(") ? matching(n + 1, "(", ")") : std::nullopt;
      if (!close) {
        fail(n, "'while' must be followed by its own (condition)");
        return;
      }
      // Covers the tail of a do-while too, since that has the same "while (condition)" shape. The
      // translated text calls kvtx_loop_step() without defining it, so whatever surrounds the text
      // must supply it.
      at(n + 1).text = "((";
      at(*close).text = ") && kvtx_loop_step())";
      return;
    }
  }

  // receiver.sample(s, p) → texture(receiver, p); receiver.read(p) → texelFetch(receiver, ivec2(p), 0);
  // receiver.get_width() / get_height() / get_depth() → textureSize(receiver, 0).x / .y / .z.
  void rewrite_texture_call(std::size_t dot) {
    // Copied before the tokens around it are overwritten. A method with no branch below is left as
    // written.
    const std::string method = at(dot + 1).orig;
    const std::size_t open = dot + 2;
    auto close = matching(open, "(", ")");
    if (!close) {
      return;
    }
    // The translated text is read here, not orig, so a receiver that was renamed keeps its new
    // name: input.sample(s, p) becomes texture(kvtxu_input, p).
    const std::string receiver = at(dot - 1).text;
    auto commas = separators(open, *close, ",");
    const bool empty_args = *close == open + 1;
    if (method == "sample") {
      if (commas.size() != 1) {
        fail(dot + 1, "sample() takes a sampler and a coordinate");
        return;
      }
      at(dot - 1).text.clear();
      at(dot).text.clear();
      at(dot + 1).text = "texture";
      // Drops the sampler argument and its comma. The opening parenthesis is cleared along with
      // them, so it must be refilled afterwards, with the receiver and a new comma.
      blank(open, commas[0]);
      at(open).text = "(" + receiver + ",";
    } else if (method == "read") {
      if (!commas.empty() || empty_args) {
        fail(dot + 1, "read() takes one coordinate");
        return;
      }
      at(dot - 1).text.clear();
      at(dot).text.clear();
      at(dot + 1).text = "texelFetch";
      at(open).text = "(" + receiver + ", ivec2(";
      at(*close).text = "), 0)";
    } else if (method == "get_width" || method == "get_height" || method == "get_depth") {
      if (!empty_args) {
        fail(dot + 1, method + "() takes no argument");
        return;
      }
      at(dot - 1).text.clear();
      at(dot).text.clear();
      at(dot + 1).text = "textureSize";
      at(open).text = "(" + receiver + ", 0";
      at(*close).text = method == "get_width" ? ").x" : method == "get_height" ? ").y" : ").z";
    }
  }

  // Joins the tokens and records, for each output line, pairs of output column and source column.
  // The first entry is added up front, so line k is found at columns[k - 1], and a source without
  // newlines still has one.
  TranslatedSource emit() {
    TranslatedSource out;
    out.columns.emplace_back();
    int out_column = 1;
    for (const Token& t : tokens_) {
      if (t.kind == Kind::newline) {
        out.text += '\n';
        out.columns.emplace_back();
        out_column = 1;
        continue;
      }
      // Emptied tokens record no pair, so no output position points at removed text.
      if (t.text.empty()) {
        continue;
      }
      out.columns.back().emplace_back(out_column, t.column);
      out.text += t.text;
      out_column += static_cast<int>(t.text.size());
    }
    return out;
  }

  std::vector<Token> tokens_;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> sig_;
  std::vector<std::size_t> paren_match_;  // for each "(", its ")" (kNone when unbalanced)
  std::vector<SourceProblem> problems_;
};

}  // namespace

// Finds the last recorded token starting at or before the column and adds the distance into it.
// "float2 p" becomes "vec2 p" with pairs (1,1), (5,7) and (6,8), so output column 6 maps back to
// 8. A line outside the table returns the column unchanged.
int TranslatedSource::source_column(int line, int column) const noexcept {
  if (line < 1 || static_cast<std::size_t>(line) > columns.size()) {
    return column;
  }
  const auto& anchors = columns[static_cast<std::size_t>(line) - 1];
  int best = anchors.empty() ? column : anchors.front().second;
  for (const auto& [out, src] : anchors) {
    // Stopping early is valid because emit() records the pairs in rising output order.
    if (out > column) {
      break;
    }
    best = src + (column - out);
  }
  return std::max(best, 1);
}

std::expected<TranslatedSource, std::vector<SourceProblem>> translate_plugin_source(std::string_view source) {
  return Translator(source).run();
}

}  // namespace korvel::platform::gpu
