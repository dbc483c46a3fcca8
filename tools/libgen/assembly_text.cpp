/*
 * Reads a small assembly language and turns it into action records. ScriptSources::Load cuts a
 * file into named functions and keeps their bodies as trimmed lines with file and line number, so
 * that later errors can point at the source. AssembleBody walks such lines once and drives an
 * ActionAssembler, with push strings going through the StringPool. Both use ParseFunctionHeader to
 * spot nested functions and count depth to pair them with their end lines. Failures return false
 * with a message in *error.
 */
#include "tools/libgen/assembly_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "core/bytecode/action_codes.h"

namespace vxm::tools {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The line without its comment (a `;` outside quotes).
std::string StripComment(const std::string& s) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escaped character is skipped whole, so \" does not close the string and a semicolon after
    // it stays part of the text.
    if (quoted && s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && s[i] == ';') {
      return s.substr(0, i);
    }
  }
  return s;
}

std::string Where(const SourceLine& line) { return line.file + ":" + std::to_string(line.number) + ": "; }

bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  }
  return !std::isdigit(static_cast<unsigned char>(s[0]));
}

// One push item from its text; false when it is none.
bool ParsePushItem(const std::string& token, StringPool& pool, std::vector<PushItem>* items) {
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
    std::string text;
    for (size_t i = 1; i + 1 < token.size(); ++i) {
      char c = token[i];
      // The bound leaves out the closing quote, so a backslash just before it is kept as a plain
      // character. Other than \n and \t, an escape stands for the character itself.
      if (c == '\\' && i + 2 < token.size()) {
        char n = token[++i];
        c = n == 'n' ? '\n' : n == 't' ? '\t' : n;
      }
      text.push_back(c);
    }
    items->push_back(pool.Item(text));
    return true;
  }
  if (token == "true" || token == "false") {
    items->push_back(PushItem::Boolean(token == "true"));
    return true;
  }
  if (token == "null") {
    items->push_back(PushItem::Null());
    return true;
  }
  if (token == "undefined") {
    items->push_back(PushItem::Undefined());
    return true;
  }
  if (token.rfind("r:", 0) == 0) {
    char* end = nullptr;
    long n = std::strtol(token.c_str() + 2, &end, 10);
    if (*end != '\0' || n < 0 || n > 255) return false;
    items->push_back(PushItem::Register(static_cast<uint8_t>(n)));
    return true;
  }
  // The spelling picks the type: 12 is an integer, 12.0 and 1e3 are doubles. A whole number
  // outside the int32 range is refused, not turned into a double.
  bool fraction = token.find_first_of(".eE") != std::string::npos;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old value would make a good number
  // fail.
  errno = 0;
  if (!fraction) {
    long long n = std::strtoll(token.c_str(), &end, 10);
    if (end != token.c_str() && *end == '\0' && errno == 0 && n >= INT32_MIN && n <= INT32_MAX) {
      items->push_back(PushItem::Integer(static_cast<int32_t>(n)));
      return true;
    }
    return false;
  }
  double d = std::strtod(token.c_str(), &end);
  if (end == token.c_str() || *end != '\0') return false;
  items->push_back(PushItem::Double(d));
  return true;
}

// Splits push operands at commas outside quotes.
std::vector<std::string> SplitOperands(const std::string& s) {
  // Empty input still gives one empty part, which ParsePushItem refuses; a Push without operands
  // is therefore an error.
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted && c == '\\' && i + 1 < s.size()) {
      current.push_back(c);
      current.push_back(s[++i]);
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      parts.push_back(Trim(current));
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  parts.push_back(Trim(current));
  return parts;
}

}  // namespace

std::vector<SourceLine> SplitSourceText(const std::string& text, const std::string& file) {
  std::vector<SourceLine> lines;
  size_t start = 0;
  int number = 0;
  // The <= gives text that ends in a newline one last empty line, which is dropped below like
  // other blank ones. Blank lines still count, so numbers match the source.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const size_t cut = line.find(';');
    if (cut != std::string::npos && line.find('"') == std::string::npos) line.erase(cut);
    const size_t b = line.find_first_not_of(" \t");
    const size_t e = line.find_last_not_of(" \t");
    ++number;
    if (b != std::string::npos) lines.push_back({file, number, line.substr(b, e - b + 1)});
    start = end + 1;
  }
  return lines;
}

// Accepts "function name(a, b)" with nothing after the last parenthesis. The name may be empty,
// which Load refuses but AssembleBody allows for nested functions. *name and *params can be
// changed even when the result is false, so they mean something only on true.
bool ParseFunctionHeader(const std::string& text, std::string* name, std::vector<std::string>* params) {
  if (text.rfind("function", 0) != 0) return false;
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || Trim(text.substr(close + 1)) != "") {
    return false;
  }
  std::string head = text.substr(8, open - 8);
  // Without this check a word that merely begins with "function", such as functionX(), would pass
  // as a header.
  if (!head.empty() && !std::isspace(static_cast<unsigned char>(head[0]))) return false;
  *name = Trim(head);
  if (!name->empty() && !IsIdentifier(*name)) return false;
  params->clear();
  std::string inner = Trim(text.substr(open + 1, close - open - 1));
  if (inner.empty()) return true;
  for (const std::string& p : SplitOperands(inner)) {
    if (!IsIdentifier(p)) return false;
    params->push_back(p);
  }
  return true;
}

// Functions are added to those already held, and names must be unique among them all. A failure
// does not remove what was stored before the bad line.
bool ScriptSources::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::string raw;
  int number = 0;
  SourceFunction* open = nullptr;
  int depth = 0;
  while (std::getline(in, raw)) {
    ++number;
    SourceLine line{path, number, Trim(StripComment(raw))};
    if (line.text.empty()) continue;
    std::string name;
    std::vector<std::string> params;
    bool header = ParseFunctionHeader(line.text, &name, &params);
    if (open == nullptr) {
      if (!header || name.empty()) {
        *error = Where(line) + "a named function expected";
        return false;
      }
      if (functions_.count(name) != 0) {
        *error = Where(line) + "function " + name + " defined twice";
        return false;
      }
      // Entries are added only while open is null, so no insertion happens while this pointer is
      // in use.
      open = &functions_[name];
      open->name = name;
      open->params = params;
      depth = 0;
      continue;
    }
    if (header) ++depth;
    // Only the end at depth 0 closes the named function, and it is not stored. Nested headers and
    // their ends stay in the body, which is how AssembleBody expects them.
    if (line.text == "end") {
      if (depth == 0) {
        open = nullptr;
        continue;
      }
      --depth;
    }
    open->body.push_back(line);
  }
  if (open != nullptr) {
    *error = path + ": function " + open->name + " has no end";
    return false;
  }
  return true;
}

const SourceFunction* ScriptSources::Find(const std::string& name) const {
  auto found = functions_.find(name);
  return found == functions_.end() ? nullptr : &found->second;
}

// On failure, out keeps the records assembled up to the bad line, so the caller can't treat it as
// untouched.
bool AssembleBody(const std::vector<SourceLine>& body, ActionAssembler& out, StringPool& pool,
                  std::string* error) {
  std::map<std::string, ActionAssembler::Label> labels;
  std::map<std::string, bool> placed;
  // Makes the label at its first mention, be it a jump or the placement, so jumps may run forward.
  // One set of names covers the whole body, nested functions included.
  auto label = [&](const std::string& name) {
    auto found = labels.find(name);
    if (found != labels.end()) return found->second;
    ActionAssembler::Label l = out.NewLabel();
    labels.emplace(name, l);
    return l;
  };
  int depth = 0;
  for (const SourceLine& line : body) {
    const std::string& t = line.text;
    std::string name;
    std::vector<std::string> params;
    if (ParseFunctionHeader(t, &name, &params)) {
      out.BeginFunction(name, params);
      ++depth;
      continue;
    }
    if (t == "end") {
      if (depth == 0) {
        *error = Where(line) + "end without a function";
        return false;
      }
      out.EndFunction();
      --depth;
      continue;
    }
    if (t.size() > 1 && t.back() == ':' && IsIdentifier(t.substr(0, t.size() - 1))) {
      std::string l = t.substr(0, t.size() - 1);
      if (placed[l]) {
        *error = Where(line) + "label " + l + " placed twice";
        return false;
      }
      placed[l] = true;
      out.Place(label(l));
      continue;
    }
    size_t space = t.find_first_of(" \t");
    std::string op = t.substr(0, space);
    std::string rest = space == std::string::npos ? "" : Trim(t.substr(space));
    if (op == "Push") {
      std::vector<PushItem> items;
      for (const std::string& token : SplitOperands(rest)) {
        if (!ParsePushItem(token, pool, &items)) {
          *error = Where(line) + "bad push item '" + token + "'";
          return false;
        }
      }
      out.Push(items);
    } else if (op == "Jump" || op == "JumpIf") {
      if (!IsIdentifier(rest)) {
        *error = Where(line) + "a label expected";
        return false;
      }
      if (op == "Jump") {
        out.Jump(label(rest));
      } else {
        out.JumpIf(label(rest));
      }
    } else if (op == "StoreRegister" || op == "OpenUrlFromStack") {
      char* end = nullptr;
      long n = std::strtol(rest.c_str(), &end, 10);
      // The empty check is needed because strtol would read an empty operand as 0 and leave end at
      // the terminator.
      if (rest.empty() || *end != '\0' || n < 0 || n > 255) {
        *error = Where(line) + "a byte operand expected";
        return false;
      }
      if (op == "StoreRegister") {
        out.CopyToRegister(static_cast<uint8_t>(n));
      } else {
        out.OpenUrlFromStack(static_cast<uint8_t>(n));
      }
    } else {
      int code = ActionCodeFromName(("Op" + op).c_str());
      // This branch takes only bare names: any operand and any code from 0x80 up is refused.
      if (code < 0 || code >= 0x80 || !rest.empty()) {
        *error = Where(line) + "unknown record '" + t + "'";
        return false;
      }
      out.Op(static_cast<uint8_t>(code));
    }
  }
  // Whether a label was only jumped to is known once all lines are read. The message names the
  // first such label in name order and points at the start of the body, not at the jump.
  for (const auto& [l, ignored] : labels) {
    if (!placed[l]) {
      *error = body.empty() ? "label " + l + " never placed" : Where(body.front()) + "label " + l + " never placed";
      return false;
    }
  }
  // A depth above 0 means a header was read, so the body has a last line to point at.
  if (depth != 0) {
    *error = Where(body.back()) + "nested function without end";
    return false;
  }
  return true;
}

}  // namespace vxm::tools
