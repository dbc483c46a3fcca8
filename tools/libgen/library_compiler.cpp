/*
 * Each statement of the table is handled twice in one pass: it appends bytecode to one growing
 * body, and it updates a model of which properties would exist once that bytecode has run.
 * CompileLibrary feeds trimmed lines in order to Compiler::Statement, which emits through Assign,
 * Read and Value and records through Canon and Bind. Order matters, since a statement sees the
 * aliases, live rows and pending scripts left by earlier ones. Finish runs once, last, and is the
 * step that fills the caller's CompiledLibrary. A new statement kind has to keep both sides in
 * step, or the manifest stops describing the bytecode.
 */
#include "tools/libgen/library_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "builtins/language/library_movie.h"
#include "core/bytecode/action_codes.h"

namespace vxm::tools {

namespace {

// A carriage return counts as a blank, so a table with CRLF line ends reads the same.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, by)) parts.push_back(item);
  // getline yields nothing after a final separator, so the last empty part is added by hand: "a,"
  // gives "a" and "", while an empty text gives no parts.
  if (!s.empty() && s.back() == by) parts.push_back("");
  return parts;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// strtod must consume the whole text, and the first character after a minus must be a digit or a
// dot, because strtod also accepts words such as "inf" and "nan", which are variable names here.
bool IsNumberText(const std::string& t) {
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  size_t first = t[0] == '-' ? 1 : 0;
  return *end == '\0' && first < t.size() &&
         (std::isdigit(static_cast<unsigned char>(t[first])) || t[first] == '.');
}

bool IsQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }

bool IsLiteral(const std::string& t) {
  return IsQuoted(t) || IsNumberText(t) || t == "true" || t == "false" || t == "null" || t == "undefined";
}

// Splits call arguments at commas outside quotes.
std::vector<std::string> SplitArguments(const std::string& s) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      parts.push_back(Trim(current));
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  // An empty text has no arguments, but "1," has two, the second one empty; Value then rejects it,
  // so a stray comma is reported.
  if (!Trim(current).empty() || !parts.empty()) parts.push_back(Trim(current));
  return parts;
}

// Strips one leading digit from the name and returns the attribute bits it selects: "6play"
// becomes "play" with 0x80. Other names stay as they are and give 0.
uint32_t PrefixAttributes(std::string* name) {
  if (name->empty()) return 0;
  uint32_t a = (*name)[0] == '6' ? 0x80u : (*name)[0] == '7' ? 0x400u : (*name)[0] == '8' ? 0x1000u : 0u;
  if (a != 0) name->erase(0, 1);
  return a;
}

class Compiler {
 public:
  Compiler(const ScriptSources& sources, CompiledLibrary* out) : sources_(sources), out_(out) {}

  bool Statement(const std::string& text, std::string* error);
  void Finish();

 private:
  // --- bytecode
  void PushString(const std::string& s) { body_.Push(pool_.Item(s)); }
  // Leaves one value on the stack. "a.b" becomes: push "a", read variable, push "b", read member.
  // The path must not be empty, as its first part is used straight away.
  void Read(const std::string& path) {
    std::vector<std::string> parts = Split(path, '.');
    PushString(parts[0]);
    body_.Op(kOpReadVariable);
    for (size_t i = 1; i < parts.size(); ++i) {
      PushString(parts[i]);
      body_.Op(kOpReadMember);
    }
  }
  // The write needs object, name and value on the stack in that order, so value() runs after the
  // path is pushed and has to leave exactly one item. For "A.b.c" the object "A.b" is read first
  // and "c" is the name.
  template <typename Value>
  void Assign(const std::string& path, Value&& value) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
      PushString(path);
      value();
      body_.Op(kOpWriteVariable);
      return;
    }
    Read(path.substr(0, dot));
    PushString(path.substr(dot + 1));
    value();
    body_.Op(kOpWriteMember);
  }
  bool Value(const std::string& t, std::string* error) {
    if (IsQuoted(t)) {
      PushString(t.substr(1, t.size() - 2));
    } else if (t == "true" || t == "false") {
      body_.Push(PushItem::Boolean(t == "true"));
    } else if (t == "null") {
      body_.Push(PushItem::Null());
    } else if (t == "undefined") {
      body_.Push(PushItem::Undefined());
    } else if (IsNumberText(t)) {
      // "12" is pushed as an integer, "1.5" and "1e3" as doubles.
      if (t.find_first_of(".eE") == std::string::npos) {
        body_.Push(PushItem::Integer(static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10))));
      } else {
        body_.Push(PushItem::Double(std::strtod(t.c_str(), nullptr)));
      }
    } else if (t.size() > 1 && t[0] == '-') {
      // A negated path is emitted as a subtraction: "-a.b" becomes 0 minus a.b.
      body_.Push(PushItem::Integer(0));
      Read(t.substr(1));
      body_.Op(kOpNumSubtract);
    } else if (!t.empty()) {
      Read(t);
    } else {
      *error = "a value expected";
      return false;
    }
    return true;
  }
  // Calls a global function with literal or path arguments.
  bool CallNamed(const std::string& function, const std::vector<std::string>& args, std::string* error) {
    // Arguments go on the stack last to first, so the first one ends up nearest the top, just
    // under the count and the function name.
    for (size_t i = args.size(); i-- > 0;) {
      if (!Value(args[i], error)) return false;
    }
    body_.Push({PushItem::Integer(static_cast<int32_t>(args.size())), pool_.Item(function)});
    body_.Op(kOpCallNamed);
    return true;
  }
  // Spells a call with two arguments, table and then index, pushed in reverse. The function it
  // returns stays on the stack for the caller to store.
  void NativeFunction(bool constructor, uint32_t table, uint32_t index) {
    body_.Push({PushItem::Integer(static_cast<int32_t>(index)), PushItem::Integer(static_cast<int32_t>(table)),
                PushItem::Integer(2), pool_.Item(constructor ? "XSconstructor" : "XSnative")});
    body_.Op(kOpCallNamed);
  }
  // Leaves one function on the stack; an empty source gives one without parameters or code. The
  // body goes into the same stream and pool as the statements, so its strings share their constant
  // indexes.
  bool ScriptFunction(const std::string& source, std::string* error) {
    if (source.empty()) {
      body_.BeginFunction("", {});
      body_.EndFunction();
      return true;
    }
    const SourceFunction* f = sources_.Find(source);
    if (f == nullptr) {
      *error = "no source function " + source;
      return false;
    }
    body_.BeginFunction("", f->params);
    if (!AssembleBody(f->body, body_, pool_, error)) return false;
    body_.EndFunction();
    return true;
  }

  // --- the manifest
  std::string Canon(const std::string& path) const {
    // The manifest compares paths as text, so a scratch variable is replaced by what it stands for
    // and a leading "_global" vanishes. With o standing for "A.prototype", "o.x" gives
    // "A.prototype.x"; "_global.B" gives "B", and "_global" alone gives the empty path, the global
    // object.
    std::vector<std::string> parts = Split(path, '.');
    std::string head = parts[0];
    std::string base;
    auto alias = aliases_.find(head);
    if (alias != aliases_.end()) {
      base = alias->second;
    } else if (head != "_global") {
      base = head;
    }
    for (size_t i = 1; i < parts.size(); ++i) base = base.empty() ? parts[i] : base + "." + parts[i];
    return base;
  }
  static void SplitPlace(const std::string& canon, std::string* object, std::string* name) {
    size_t dot = canon.rfind('.');
    *object = dot == std::string::npos ? "" : canon.substr(0, dot);
    *name = dot == std::string::npos ? canon : canon.substr(dot + 1);
  }
  // The result points into rows_ and holds only until the next Bind, which may move the rows.
  ManifestRow* Live(const std::string& object, const std::string& name) {
    for (size_t i : live_) {
      if (rows_[i].object == object && rows_[i].name == name) return &rows_[i];
    }
    return nullptr;
  }
  // Everything reached through the object at canon goes with it.
  void ForgetBelow(const std::string& canon) {
    std::vector<size_t> kept;
    for (size_t i : live_) {
      const std::string& o = rows_[i].object;
      // The dot in the prefix keeps similar names apart: forgetting "A" drops rows on "A" and
      // "A.b" but not on "Ab".
      if (o == canon || o.rfind(canon + ".", 0) == 0) continue;
      kept.push_back(i);
    }
    live_ = kept;
  }
  // Retires the row it replaces, so a place has at most one live row. Attributes carry over, as
  // assigning to an existing property keeps its flags; rows below the path go, because they
  // belonged to the old value. The returned reference is valid only until the next Bind, so
  // callers fill it in first.
  ManifestRow& Bind(const std::string& canon, int kind) {
    std::string object;
    std::string name;
    SplitPlace(canon, &object, &name);
    uint32_t attributes = 0;
    if (ManifestRow* old = Live(object, name)) {
      attributes = old->attributes;
      Drop(old);
    }
    ForgetBelow(canon);
    ManifestRow row;
    row.object = object;
    row.name = name;
    // Nothing binds on an object whose script is not written yet.
    for (const ManifestRow& p : pending_) {
      // With "A.b" pending, a bind of "A.b.c" becomes pending whatever kind was asked for;
      // "A.bc.d" does not match.
      std::string path = p.object.empty() ? p.name : p.object + "." + p.name;
      if (object == path || object.rfind(path + ".", 0) == 0) kind = kBindPending;
    }
    row.kind = kind;
    row.attributes = attributes;
    rows_.push_back(row);
    live_.push_back(rows_.size() - 1);
    return rows_.back();
  }
  // Only live_ shrinks; the row stays in rows_, so the indexes of the other rows remain right.
  void Drop(const ManifestRow* row) {
    for (size_t k = 0; k < live_.size(); ++k) {
      if (&rows_[live_[k]] == row) {
        live_.erase(live_.begin() + static_cast<long>(k));
        return;
      }
    }
  }
  void Absent(const std::string& object, const std::string& name) {
    ManifestRow row;
    row.object = object;
    row.name = name;
    row.kind = kBindAbsent;
    absent_.push_back(row);
  }

  bool BindNames(const std::vector<std::string>& w, bool accessors, std::string* error);

  const ScriptSources& sources_;
  CompiledLibrary* out_;
  ActionAssembler body_;
  StringPool pool_;
  std::map<std::string, std::string> aliases_;  // scratch variable -> canonical path
  std::vector<std::string> locals_;
  // Append-only, so it also holds rows that were since replaced or deleted.
  std::vector<ManifestRow> rows_;
  // Indexes rather than pointers, because rows_ moves its elements when it grows. They stay in
  // binding order, which Finish passes on to the manifest.
  std::vector<size_t> live_;
  std::vector<ManifestRow> absent_;
  std::vector<ManifestRow> pending_;
};

// The whole text has to be a decimal number; "12x" and "" fail and leave *out alone.
bool ParseU32(const std::string& t, uint32_t* out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(t.c_str(), &end, 10);
  if (t.empty() || *end != '\0' || v > 0xFFFFFFFFul) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool Compiler::BindNames(const std::vector<std::string>& w, bool accessors, std::string* error) {
  uint32_t table = 0;
  uint32_t first = 0;
  if (w.size() != 5 || !ParseU32(w[2], &table) || !ParseU32(w[3], &first)) {
    *error = "expected: OBJ TABLE FIRST NAMES";
    return false;
  }
  // The call's arguments in reverse: object, table, name list, first index. The list goes in
  // whole, digit prefixes included; the loop below works out the same assignment of indexes for
  // the manifest.
  body_.Push({PushItem::Integer(static_cast<int32_t>(first)), pool_.Item(w[4]),
              PushItem::Integer(static_cast<int32_t>(table))});
  Read(w[1]);
  body_.Push({PushItem::Integer(4), pool_.Item(accessors ? "XSSetNativeAccessor" : "XSSetNative")});
  body_.Op(kOpCallNamed);
  body_.Op(kOpDrop);
  std::string object = Canon(w[1]);
  uint32_t next = first;
  for (std::string name : Split(w[4], ',')) {
    uint32_t attributes = PrefixAttributes(&name);
    uint32_t index = next;
    // The index advances before an empty name is skipped, so a gap uses up its place. From 100,
    // "a,,6b" gives a 100 and b 102; as accessors, which take two indexes each, a 100 and b 104.
    next += accessors ? 2 : 1;
    if (name.empty()) continue;  // an empty name is never a property
    ManifestRow& row = Bind(object.empty() ? name : object + "." + name, accessors ? kBindAccessor : kBindNative);
    row.table = table;
    row.index = index;
    row.attributes = attributes;
  }
  return true;
}

bool Compiler::Statement(const std::string& text, std::string* error) {
  std::vector<std::string> w = Words(text);
  const std::string& kind = w[0];
  // Keeps the inner blanks that Words loses, which quoted values need.
  auto rest = [&]() { return Trim(text.substr(kind.size())); };
  if (kind == "script" || kind == "todo_script") {
    if (w.size() < 2 || w.size() > 3) {
      *error = "expected: script PATH [SOURCE]";
      return false;
    }
    std::string source = w.size() == 3 ? w[2] : "";
    std::string canon = Canon(w[1]);
    if (kind == "todo_script") {
      // A pending script emits no bytecode. Once its source exists the statement is an error, so a
      // finished script cannot stay listed as pending.
      if (sources_.Find(source) != nullptr) {
        *error = source + " is written: make it a script statement";
        return false;
      }
      ManifestRow row;
      SplitPlace(canon, &row.object, &row.name);
      row.kind = kBindPending;
      row.value = source;
      pending_.push_back(row);
      return true;
    }
    // The lambda cannot return from Statement, so its result is carried out in ok and checked
    // before anything is bound.
    bool ok = true;
    Assign(w[1], [&]() { ok = ScriptFunction(source, error); });
    if (!ok) return false;
    Bind(canon, kBindScript).value = source;
    return true;
  }
  if (kind == "native" || kind == "ctor") {
    uint32_t table = 0;
    uint32_t index = 0;
    if (w.size() != 4 || !ParseU32(w[2], &table) || !ParseU32(w[3], &index)) {
      *error = "expected: " + kind + " PATH TABLE INDEX";
      return false;
    }
    std::vector<std::string> paths = Split(w[1], ',');
    bool constructor = kind == "ctor";
    Assign(paths[0], [&]() { NativeFunction(constructor, table, index); });
    std::string firstCanon = Canon(paths[0]);
    ManifestRow& row = Bind(firstCanon, constructor ? kBindConstructor : kBindNative);
    // These fields are set before the next Bind, which may reallocate rows_ and leave row
    // dangling.
    row.table = table;
    row.index = index;
    // The prototype gets a row but no bytecode. It has to follow the constructor's own Bind, which
    // drops the rows below that path.
    if (constructor) Bind(firstCanon + ".prototype", kBindObject).attributes = 3;
    for (size_t i = 1; i < paths.size(); ++i) {
      // Reads the first path back instead of making another native function, so the paths hold the
      // same one.
      Assign(paths[i], [&]() { Read(paths[0]); });
      ManifestRow& shared = Bind(Canon(paths[i]), kBindNative);
      shared.table = table;
      shared.index = index;
      shared.sharedWith = firstCanon;
    }
    return true;
  }
  if (kind == "natives" || kind == "accessors") return BindNames(w, kind == "accessors", error);
  if (kind == "getter") {
    uint32_t table = 0;
    uint32_t index = 0;
    size_t dot = w.size() == 4 ? w[1].rfind('.') : std::string::npos;
    if (dot == std::string::npos || !ParseU32(w[2], &table) || !ParseU32(w[3], &index)) {
      *error = "expected: getter OBJ.NAME TABLE INDEX";
      return false;
    }
    // Spells OBJ.addProperty(NAME, getter, null) back to front; the null stands in the setter's
    // place.
    body_.Push(PushItem::Null());
    NativeFunction(false, table, index);
    body_.Push({pool_.Item(w[1].substr(dot + 1)), PushItem::Integer(3)});
    Read(w[1].substr(0, dot));
    PushString("addProperty");
    body_.Op(kOpCallMember);
    body_.Op(kOpDrop);
    ManifestRow& row = Bind(Canon(w[1]), kBindGetter);
    row.table = table;
    row.index = index;
    return true;
  }
  if (kind == "alias" || kind == "set" || kind == "local" || kind == "new") {
    if (w.size() < 4 || w[2] != "=") {
      *error = "expected: " + kind + " PATH = VALUE";
      return false;
    }
    std::string target = w[1];
    // The value is everything after the first "=", so in set A.b = "x = y" the quoted text keeps
    // its blanks and its own sign.
    std::string value = Trim(rest().substr(rest().find('=') + 1));
    if (kind == "local") {
      PushString(target);
      if (!Value(value, error)) return false;
      body_.Op(kOpDeclareLocalValue);
      locals_.push_back(target);
      // Later paths that start with this local are recorded under the object it refers to. A
      // literal refers to none, so an older alias has to go.
      if (IsLiteral(value)) {
        aliases_.erase(target);
      } else {
        aliases_[target] = Canon(value);
      }
      return true;
    }
    // Both lists are checked because a local holding a literal has no alias entry. Only the bare
    // variable counts; "o.x" is a property and gets bound.
    bool scratch = aliases_.count(target) != 0 ||
                   std::find(locals_.begin(), locals_.end(), target) != locals_.end();
    if (kind == "new") {
      bool ok = true;
      if (value == "{}") {
        Assign(target, [&]() {
          body_.Push(PushItem::Integer(0));
          body_.Op(kOpMakeObject);
        });
      } else {
        size_t open = value.find('(');
        if (open == std::string::npos || value.back() != ')') {
          *error = "expected: new PATH = CLASS(ARGS) or {}";
          return false;
        }
        std::string cls = value.substr(0, open);
        // For "A.B(1, 2)" open is 3 and the length 9, so four characters from position 4 are
        // taken: "1, 2".
        std::vector<std::string> args = SplitArguments(value.substr(open + 1, value.size() - open - 2));
        Assign(target, [&]() {
          // After the first failure ok stops further Value calls, so *error keeps its message.
          for (size_t i = args.size(); i-- > 0;) ok = ok && Value(args[i], error);
          body_.Push(PushItem::Integer(static_cast<int32_t>(args.size())));
          size_t dot = cls.rfind('.');
          if (dot == std::string::npos) {
            PushString(cls);
            body_.Op(kOpConstructNamed);
          } else {
            Read(cls.substr(0, dot));
            PushString(cls.substr(dot + 1));
            body_.Op(kOpConstructMember);
          }
        });
      }
      if (!ok) return false;
      Bind(Canon(target), kBindObject);
      return true;
    }
    bool ok = true;
    Assign(target, [&]() { ok = Value(value, error); });
    if (!ok) return false;
    if (scratch) {
      if (IsLiteral(value)) {
        aliases_.erase(target);
      } else {
        aliases_[target] = Canon(value);
      }
      return true;
    }
    if (kind == "alias") {
      std::string from = Canon(value);
      std::string object;
      std::string name;
      SplitPlace(from, &object, &name);
      ManifestRow* source = Live(object, name);
      if (source == nullptr) {
        *error = "alias of an unknown binding " + value;
        return false;
      }
      // Taken by value, because Bind can move the rows that source points into. The copy's
      // attributes are not passed on to the new row.
      ManifestRow copy = *source;
      ManifestRow& row = Bind(Canon(target), copy.kind);
      row.table = copy.table;
      row.index = copy.index;
      row.sharedWith = from;
      return true;
    }
    Bind(Canon(target), kBindValue).value = value;
    return true;
  }
  if (kind == "flags") {
    uint32_t set = 0;
    if (w.size() < 3 || w.size() > 4 || !ParseU32(w[2], &set)) {
      *error = "expected: flags OBJ SET [NAMES]";
      return false;
    }
    body_.Push(PushItem::Integer(static_cast<int32_t>(set)));
    if (w.size() == 4) {
      PushString(w[3]);
    } else {
      body_.Push(PushItem::Null());
    }
    Read(w[1]);
    body_.Push({PushItem::Integer(3), pool_.Item("XSSetPropFlags")});
    body_.Op(kOpCallNamed);
    body_.Op(kOpDrop);
    std::string object = Canon(w[1]);
    std::vector<std::string> names = w.size() == 4 ? Split(w[3], ',') : std::vector<std::string>{};
    // Only rows live at this point and directly on the object are touched, so a property first
    // bound later does not get these bits. Without names the whole object is meant. Bits are
    // added: 1 with 6 gives 7.
    for (size_t i : live_) {
      ManifestRow& row = rows_[i];
      if (row.object != object) continue;
      if (!names.empty() && std::find(names.begin(), names.end(), row.name) == names.end()) continue;
      row.attributes |= set;
    }
    return true;
  }
  if (kind == "call") {
    // The manifest stays as it is: what the called function does to objects is not modelled.
    std::string call = rest();
    size_t open = call.find('(');
    if (open == std::string::npos || call.back() != ')') {
      *error = "expected: call PATH(ARGS)";
      return false;
    }
    std::string path = call.substr(0, open);
    std::vector<std::string> args = SplitArguments(call.substr(open + 1, call.size() - open - 2));
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
      if (!CallNamed(path, args, error)) return false;
    } else {
      for (size_t i = args.size(); i-- > 0;) {
        if (!Value(args[i], error)) return false;
      }
      body_.Push(PushItem::Integer(static_cast<int32_t>(args.size())));
      Read(path.substr(0, dot));
      PushString(path.substr(dot + 1));
      body_.Op(kOpCallMember);
    }
    // Both forms of call leave a result; dropping it keeps the stack level between statements.
    body_.Op(kOpDrop);
    return true;
  }
  if (kind == "delete") {
    size_t dot = w.size() == 2 ? w[1].rfind('.') : std::string::npos;
    if (dot == std::string::npos) {
      *error = "expected: delete OBJ.NAME";
      return false;
    }
    Read(w[1].substr(0, dot));
    PushString(w[1].substr(dot + 1));
    body_.Op(kOpDeleteMember);
    body_.Op(kOpDrop);
    std::string object;
    std::string name;
    SplitPlace(Canon(w[1]), &object, &name);
    // The place leaves the live rows and is also listed as absent, so the manifest states the
    // deletion outright.
    if (ManifestRow* row = Live(object, name)) Drop(row);
    Absent(object, name);
    return true;
  }
  *error = "unknown statement " + kind;
  return false;
}

void Compiler::Finish() {
  // The set-up's own last steps: "_global" goes, every global is hidden
  // from enumeration; the scratch variables never reach the global object.
  Absent("", "_global");
  for (const std::string& local : locals_) Absent("", local);
  for (size_t i : live_) {
    ManifestRow row = rows_[i];
    if (row.object.empty()) row.attributes |= 1;
    out_->manifest.push_back(row);
  }
  for (const ManifestRow& row : pending_) out_->manifest.push_back(row);
  for (const ManifestRow& row : absent_) out_->manifest.push_back(row);
  // The pool is complete only now, yet has to precede the code that refers to it by index. The
  // body is therefore assembled apart and appended raw behind the pool.
  body_.End();
  ActionAssembler block;
  block.ConstantPool(pool_.strings());
  block.Raw(body_.Finish());
  out_->actions = block.Finish();
}

}  // namespace

// Stops at the first failing statement and puts the path and line number before its message. *out
// is not written in that case, since only Finish writes to it.
bool CompileLibrary(const std::string& defPath, const ScriptSources& sources, CompiledLibrary* out,
                    std::string* error) {
  std::ifstream in(defPath);
  if (!in) {
    *error = defPath + ": cannot be read";
    return false;
  }
  Compiler compiler(sources, out);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // file.
    ++number;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (!compiler.Statement(line, error)) {
      *error = defPath + ":" + std::to_string(number) + ": " + *error;
      return false;
    }
  }
  compiler.Finish();
  return true;
}

}  // namespace vxm::tools
