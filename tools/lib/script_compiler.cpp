/*
 * Compiles a small script language to a block of player bytecode. Source text becomes tokens, a
 * recursive-descent parser builds a tree, an analysis notes which names each function declares,
 * uses and shares with nested ones, and the compiler walks the tree emitting stack code, with
 * locals in registers when the shape allows it. The whole chain runs twice, because the string
 * pool stands ahead of the code that decides its contents. An error at any stage is thrown with
 * its line number and caught only in CompileScript.
 */
#include "tools/lib/script_compiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "tools/lib/action_assembler.h"

namespace vxm::tools {

namespace {

// ---- tokens ----

enum class Tok { kEnd, kName, kNumber, kString, kPunct };

// Names, punctuation and strings (with escapes resolved) are in text; a number token has only its
// value and an empty text. The kind must be checked along with the text, since the string ";" and
// the punctuation ; have equal text.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;
  double number = 0;
  int line = 1;
};

struct CompileError {
  std::string what;
};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw CompileError{"line " + std::to_string(line) + ": " + what};
}

std::vector<Token> Tokenize(std::string_view s) {
  // The first match wins, so a longer operator has to stand before its own beginning: with >>
  // ahead of >>>, a >>> b would be split into >> and >. Characters not listed become tokens of one
  // character.
  static const char* const kPuncts[] = {">>>=", "===", "!==", ">>>", "==", "!=", "<=", ">=", "&&", "||",
                                        "++",   "--",  "+=",  "-=",  "*=", "/=", "<<", ">>"};
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // Newlines inside the comment are still counted, or later errors would report too small a
      // line.
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) line += s[i++] == '\n';
      // For an unclosed comment this steps past the end of the source, which ends the outer loop
      // without an error.
      i += 2;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$')) ++j;
      out.push_back(Token{Tok::kName, std::string(s.substr(i, j - i)), 0, line});
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // strtod needs a terminated string, which a string_view does not promise, so the rest of the
      // source is copied. Its own end pointer tells how much was read, so forms such as 1e3 and
      // 0x1F work too; a leading dot does not start a number here.
      std::string text(s.substr(i));
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      out.push_back(Token{Tok::kNumber, "", v, line});
      i += static_cast<size_t>(end - text.c_str());
    } else if (c == '"' || c == '\'') {
      std::string text;
      size_t j = i + 1;
      while (j < s.size() && s[j] != c) {
        if (s[j] == '\\' && j + 1 < s.size()) {
          ++j;
          // Only \n and \t have a meaning of their own; any other escaped character stands for
          // itself, which is how a quote gets into its own kind of string.
          text += s[j] == 'n' ? '\n' : s[j] == 't' ? '\t' : s[j];
        } else {
          text += s[j];
        }
        ++j;
      }
      if (j >= s.size()) Fail(line, "unended string");
      out.push_back(Token{Tok::kString, text, 0, line});
      i = j + 1;
    } else {
      std::string p(1, c);
      for (const char* q : kPuncts) {
        if (s.substr(i, std::char_traits<char>::length(q)) == q) {
          p = q;
          break;
        }
      }
      out.push_back(Token{Tok::kPunct, p, 0, line});
      i += p.size();
    }
  }
  // The end token must be last and present even for empty source, since the parser clamps its
  // look-ahead to the last token.
  out.push_back(Token{Tok::kEnd, "", 0, line});
  return out;
}

// ---- the tree ----

struct Node;
using NodeP = std::unique_ptr<Node>;

enum class N {
  // expressions
  kNumber, kString, kName, kThis, kTrue, kFalse, kNull, kUndefined,
  kMember,     // a.b (name) or a[e] (computed)
  kCall,       // callee(args)
  kNew,        // new callee(args)
  kSuperCall,  // super(args); name set: super.name(args)
  kUnary,      // op: "!", "-", "typeof"
  kBinary,     // op
  kLogical,    // && ||
  kCond,
  kAssign,     // op: "=", "+=", ...
  kUpdate,     // op "++"/"--", prefix
  kFunction,
  kObject,     // names + kids
  kArray,
  // statements
  kVar,        // names + kids (null kid: no value)
  kExpr, kIf, kWhile, kFor, kForIn, kReturn, kWith, kBlock, kBreak, kContinue, kFunctionDecl,
};

struct Function;

// The meaning of kids depends on the kind. Calls and new keep the callee in kids[0] and the
// arguments after it; kFor has four kids, in the order start, condition, step, body, of which the
// first three may be null; kIf has a third kid only with an else.
struct Node {
  N kind;
  int line = 0;
  std::string text;  // name, string, operator
  double number = 0;
  bool computed = false;
  // In kForIn this says that the loop name was declared with var.
  bool prefix = false;
  std::vector<NodeP> kids;
  std::vector<std::string> names;
  // Set only for kFunction and kFunctionDecl, whose body is here rather than in kids.
  std::shared_ptr<Function> function;
};

// The parser fills name, parameters and body, AnalyseFunction and UseNames fill the rest, and
// DefineFunction reads it all to choose flags and registers. Code must not be emitted before the
// analysis has run, or names shared with nested functions would look free for registers.
struct Function {
  std::string name;
  std::vector<std::string> params;
  std::vector<NodeP> body;
  // Filled by the analysis.
  std::set<std::string> declared;  // params, vars, nested function declarations
  std::set<std::string> used;      // every name read or written inside, nested functions included
  // May also hold names that this function does not declare, passed up from deeper functions; that
  // does no harm, as only declared names are looked up here.
  std::set<std::string> captured;  // declared names that nested functions use
  std::set<std::string> functionNames;  // nested function declarations (always by name)
  bool usesThis = false, usesSuper = false, usesArguments = false, hasWith = false;
};

// Recursive descent with one method for each level of the grammar. Methods consume the tokens they
// recognise and throw through Fail otherwise, so no method returns a half-built node. Semicolons
// are optional after statements.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  std::vector<NodeP> Program() {
    std::vector<NodeP> out;
    while (Peek().kind != Tok::kEnd) out.push_back(Statement());
    return out;
  }

 private:
  // Looking past the end gives the end token again, so callers can look ahead without checking the
  // size.
  const Token& Peek(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
  // Numbers, strings and the end token never match, so a string holding "}" cannot close a block.
  // Keywords are plain name tokens and are matched here as well.
  bool Is(const char* p, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return (t.kind == Tok::kPunct || t.kind == Tok::kName) && t.text == p;
  }
  bool Take(const char* p) {
    if (!Is(p)) return false;
    ++i_;
    return true;
  }
  void Expect(const char* p) {
    if (!Take(p)) Fail(Peek().line, std::string("expected ") + p + " near '" + Peek().text + "'");
  }
  std::string Name() {
    if (Peek().kind != Tok::kName) Fail(Peek().line, "expected a name");
    return t_[i_++].text;
  }
  NodeP Make(N kind) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    // The line of the token now at hand: for nodes made after their first operand this is the line
    // of what follows it.
    n->line = Peek().line;
    return n;
  }

  NodeP Statement() {
    if (Take(";")) return Make(N::kBlock);
    if (Is("{")) {
      // At a missing closing brace the loop still ends: on the end token Statement falls through
      // to Primary, where Name fails.
      NodeP b = Make(N::kBlock);
      Expect("{");
      while (!Take("}")) b->kids.push_back(Statement());
      return b;
    }
    if (Is("var")) {
      NodeP v = VarList();
      Take(";");
      return v;
    }
    // Only a named function is a declaration; without a name the word is left for Primary to read
    // as a function expression.
    if (Is("function") && Peek(1).kind == Tok::kName) {
      ++i_;
      NodeP f = Make(N::kFunctionDecl);
      f->function = FunctionRest(Name());
      return f;
    }
    if (Take("if")) {
      NodeP n = HeadAndBody(N::kIf);
      // An inner if takes the else before control returns here, so an else belongs to the nearest
      // if.
      if (Take("else")) n->kids.push_back(Statement());
      return n;
    }
    if (Take("while")) return HeadAndBody(N::kWhile);
    if (Take("for")) {
      Expect("(");
      bool isVar = Is("var");
      size_t nameAt = isVar ? 1 : 0;
      // Two names with "in" between them need a look ahead: in "for (var k in o)" the name is at 1
      // and "in" at 2, without var at 0 and 1. Nothing has been consumed yet, so the plain form
      // can still be parsed below.
      if (Peek(nameAt).kind == Tok::kName && Is("in", nameAt + 1)) {
        NodeP n = Make(N::kForIn);
        if (isVar) ++i_;
        n->text = Name();
        n->prefix = isVar;
        Expect("in");
        n->kids.push_back(Expression());
        Expect(")");
        n->kids.push_back(Statement());
        return n;
      }
      NodeP n = Make(N::kFor);
      // Absent parts are stored as null so that condition, step and body keep their places. Start
      // and step are wrapped as expression statements, which makes the compiler drop their values.
      n->kids.push_back(Is(";") ? nullptr : isVar ? VarList() : ExpressionStatementOf(Expression()));
      Expect(";");
      n->kids.push_back(Is(";") ? nullptr : Expression());
      Expect(";");
      n->kids.push_back(Is(")") ? nullptr : ExpressionStatementOf(Expression()));
      Expect(")");
      n->kids.push_back(Statement());
      return n;
    }
    if (Take("return")) {
      NodeP n = Make(N::kReturn);
      // Newlines are not tokens, so a bare return needs a semicolon or closing brace after it;
      // otherwise the next expression becomes its value.
      if (!Is(";") && !Is("}")) n->kids.push_back(Expression());
      Take(";");
      return n;
    }
    if (Take("with")) return HeadAndBody(N::kWith);
    if (Take("break")) {
      Take(";");
      return Make(N::kBreak);
    }
    if (Take("continue")) {
      Take(";");
      return Make(N::kContinue);
    }
    NodeP e = ExpressionStatementOf(Expression());
    Take(";");
    return e;
  }
  // (expression) statement, as if, while and with have them.
  NodeP HeadAndBody(N kind) {
    NodeP n = Make(kind);
    Expect("(");
    n->kids.push_back(Expression());
    Expect(")");
    n->kids.push_back(Statement());
    return n;
  }
  NodeP ExpressionStatementOf(NodeP e) {
    NodeP s = Make(N::kExpr);
    s->kids.push_back(std::move(e));
    return s;
  }
  NodeP VarList() {
    Expect("var");
    NodeP v = Make(N::kVar);
    do {
      // names and kids grow in step: "var a, b = 2" gives the names a, b and the kids null, 2.
      v->names.push_back(Name());
      v->kids.push_back(Take("=") ? Assignment() : nullptr);
    } while (Take(","));
    return v;
  }
  std::shared_ptr<Function> FunctionRest(std::string name) {
    auto f = std::make_shared<Function>();
    f->name = std::move(name);
    Expect("(");
    if (!Is(")")) {
      do f->params.push_back(Name());
      while (Take(","));
    }
    Expect(")");
    Expect("{");
    while (!Take("}")) f->body.push_back(Statement());
    return f;
  }

  // There is no comma operator, which leaves commas free to separate arguments, elements and var
  // names.
  NodeP Expression() { return Assignment(); }
  NodeP Assignment() {
    NodeP left = Conditional();
    for (const char* op : {"=", "+=", "-=", "*=", "/="}) {
      if (Is(op)) {
        if (left->kind != N::kName && left->kind != N::kMember) Fail(Peek().line, "cannot assign to this");
        ++i_;
        NodeP n = Make(N::kAssign);
        n->text = op;
        n->kids.push_back(std::move(left));
        // Parsing the right side as another assignment groups from the right: a = b = 3 is a = (b
        // = 3).
        n->kids.push_back(Assignment());
        return n;
      }
    }
    return left;
  }
  NodeP Conditional() {
    NodeP c = Binary(0);
    if (!Take("?")) return c;
    NodeP n = Make(N::kCond);
    n->kids.push_back(std::move(c));
    n->kids.push_back(Assignment());
    Expect(":");
    n->kids.push_back(Assignment());
    return n;
  }
  // Levels from the loosest binding up.
  NodeP Binary(int level) {
    static const std::vector<std::vector<const char*>> kLevels = {
        {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!=", "===", "!=="}, {"<", ">", "<=", ">=", "instanceof"},
        {"<<", ">>", ">>>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == static_cast<int>(kLevels.size())) return Unary();
    NodeP left = Binary(level + 1);
    for (;;) {
      const char* found = nullptr;
      for (const char* op : kLevels[level]) {
        if (Is(op)) found = op;
      }
      if (found == nullptr) return left;
      ++i_;
      // The two loosest levels, || and &&, may skip their right side and so need a kind of their
      // own.
      NodeP n = Make(level <= 1 ? N::kLogical : N::kBinary);
      n->text = found;
      n->kids.push_back(std::move(left));
      // The right operand may hold only tighter operators, so equal ones group from the left: 10 -
      // 4 - 3 becomes (10 - 4) - 3 = 3.
      n->kids.push_back(Binary(level + 1));
      left = std::move(n);
    }
  }
  NodeP Unary() {
    for (const char* op : {"!", "-", "typeof"}) {
      if (Take(op)) {
        NodeP n = Make(N::kUnary);
        n->text = op;
        n->kids.push_back(Unary());
        return n;
      }
    }
    if (Is("++") || Is("--")) {
      NodeP n = Make(N::kUpdate);
      n->text = t_[i_++].text;
      n->prefix = true;
      // The operand is not checked here; Update refuses a target that is neither a name nor a
      // member.
      n->kids.push_back(Unary());
      return n;
    }
    NodeP e = Postfix();
    if (Is("++") || Is("--")) {
      NodeP n = Make(N::kUpdate);
      n->text = t_[i_++].text;
      n->kids.push_back(std::move(e));
      return n;
    }
    return e;
  }
  std::vector<NodeP> Arguments() {
    std::vector<NodeP> args;
    Expect("(");
    if (!Is(")")) {
      do args.push_back(Assignment());
      while (Take(","));
    }
    Expect(")");
    return args;
  }
  // Wraps e in one node for each .name, [key] or (arguments) that follows, so a.b(1).c reads from
  // the inside out. With calls false it stops at a parenthesis and leaves it to the caller.
  NodeP MemberTail(NodeP e, bool calls) {
    for (;;) {
      if (Take(".")) {
        NodeP m = Make(N::kMember);
        m->kids.push_back(std::move(e));
        m->text = Name();
        e = std::move(m);
      } else if (Take("[")) {
        NodeP m = Make(N::kMember);
        m->computed = true;
        m->kids.push_back(std::move(e));
        m->kids.push_back(Expression());
        Expect("]");
        e = std::move(m);
      } else if (calls && Is("(")) {
        NodeP c = Make(N::kCall);
        c->kids.push_back(std::move(e));
        for (NodeP& a : Arguments()) c->kids.push_back(std::move(a));
        e = std::move(c);
      } else {
        return e;
      }
    }
  }
  NodeP Postfix() {
    if (Take("new")) {
      NodeP n = Make(N::kNew);
      // Without calls, so that in new a.b(1) the parenthesis goes to new and not to a call of a.b.
      // After that, calls are allowed again, as in new A().f().
      n->kids.push_back(MemberTail(Primary(), false));
      if (Is("(")) {
        for (NodeP& a : Arguments()) n->kids.push_back(std::move(a));
      }
      return MemberTail(std::move(n), true);
    }
    if (Is("super")) {
      ++i_;
      NodeP n = Make(N::kSuperCall);
      // An argument list must follow in both forms, so a plain read such as super.x is refused.
      if (Take(".")) n->text = Name();
      for (NodeP& a : Arguments()) n->kids.push_back(std::move(a));
      return MemberTail(std::move(n), true);
    }
    return MemberTail(Primary(), true);
  }
  NodeP Primary() {
    const Token& t = Peek();
    if (t.kind == Tok::kNumber) {
      NodeP n = Make(N::kNumber);
      n->number = t.number;
      ++i_;
      return n;
    }
    if (t.kind == Tok::kString) {
      NodeP n = Make(N::kString);
      n->text = t.text;
      ++i_;
      return n;
    }
    if (Take("(")) {
      NodeP e = Expression();
      Expect(")");
      return e;
    }
    if (Take("{")) {
      NodeP o = Make(N::kObject);
      if (!Is("}")) {
        do {
          // A key may be a name or a string; a number fails in Name.
          o->names.push_back(Peek().kind == Tok::kString ? t_[i_++].text : Name());
          Expect(":");
          o->kids.push_back(Assignment());
        } while (Take(","));
      }
      Expect("}");
      return o;
    }
    if (Take("[")) {
      NodeP a = Make(N::kArray);
      if (!Is("]")) {
        do a->kids.push_back(Assignment());
        while (Take(","));
      }
      Expect("]");
      return a;
    }
    if (Take("function")) {
      NodeP f = Make(N::kFunction);
      f->function = FunctionRest(Peek().kind == Tok::kName ? Name() : "");
      return f;
    }
    std::string name = Name();
    static const std::map<std::string, N> kWords = {{"this", N::kThis},   {"true", N::kTrue}, {"false", N::kFalse},
                                                    {"null", N::kNull},   {"undefined", N::kUndefined}};
    auto word = kWords.find(name);
    NodeP n = Make(word != kWords.end() ? word->second : N::kName);
    n->text = name;
    return n;
  }

  std::vector<Token> t_;
  size_t i_ = 0;
};

// ---- analysis: what each function declares, uses and shares ----

void UseNames(Node* n, Function& f);

void AnalyseFunction(Function& f) {
  for (const std::string& p : f.params) f.declared.insert(p);
  for (NodeP& s : f.body) UseNames(s.get(), f);
  // A nested function's use of arguments also arrives in this set, so the outer function counts as
  // using it too. That costs registers but changes no meaning.
  for (const std::string& name : f.used) {
    if (name == "arguments") f.usesArguments = true;
  }
}

// Records what n declares and uses into f; a nested function's own uses of
// names it does not declare count as uses of f's, and capture them.
void UseNames(Node* n, Function& f) {
  if (n == nullptr) return;
  switch (n->kind) {
    case N::kName:
      // Only names that stand alone count: for a.b just a is recorded, as b is text on the member
      // node.
      f.used.insert(n->text);
      break;
    case N::kThis:
      f.usesThis = true;
      break;
    case N::kSuperCall:
      f.usesSuper = true;
      break;
    case N::kVar:
      for (const std::string& name : n->names) {
        f.declared.insert(name);
        f.used.insert(name);
      }
      break;
    case N::kForIn:
      f.used.insert(n->text);
      // Without var the name is only used, so it may belong to an outer function or the timeline.
      if (n->prefix) f.declared.insert(n->text);
      break;
    case N::kWith:
      f.hasWith = true;
      break;
    case N::kFunctionDecl:
      f.declared.insert(n->function->name);
      f.used.insert(n->function->name);
      f.functionNames.insert(n->function->name);
      [[fallthrough]];
    case N::kFunction: {
      Function& inner = *n->function;
      AnalyseFunction(inner);
      for (const std::string& name : inner.used) {
        // With an inner function that returns x + g and declares neither, both count as used and
        // captured here. A parameter x of f then stays out of the registers, where the inner
        // function could not find it by name.
        if (inner.declared.count(name) == 0) {
          f.used.insert(name);
          f.captured.insert(name);
        }
      }
      return;
    }
    default:
      break;
  }
  for (NodeP& k : n->kids) UseNames(k.get(), f);
}

// ---- code ----

class Emitter {
 public:
  Emitter(ScriptShape shape, std::vector<std::string>* pool) : shape_(shape), pool_(pool) {}

  // The one way to reach the assembler: it first writes the waiting pushes, so that they come
  // before the next opcode, label or jump. Using a_ directly elsewhere would put code ahead of its
  // operands.
  ActionAssembler& a() {
    Flush();
    return a_;
  }
  Bytes Finish() {
    a().End();
    return a_.Finish();
  }

  // Consecutive pushes share one record, as compilers write them.
  void Push(const PushItem& item) { pending_.push_back(item); }
  void PushString(const std::string& s) {
    if (shape_ == ScriptShape::kInlineStrings) {
      Push(PushItem::String(s));
      return;
    }
    // Strings are numbered by first use and a repeated one gets its old index. The second run must
    // meet them in the same order as the first for the indices to fit the pool already written.
    uint16_t index = 0;
    while (index < pool_->size() && (*pool_)[index] != s) ++index;
    if (index == pool_->size()) pool_->push_back(s);
    Push(PushItem::Constant(index));
  }
  void PushNumber(double v) {
    // Whole numbers below 2^31 in size go out as integers: 3.0 as integer 3, 0.5 as a double.
    // Negative zero stays a double, since an integer would lose its sign, and infinity fails the
    // size test.
    if (v == std::floor(v) && std::fabs(v) < 2147483648.0 && !(v == 0 && std::signbit(v))) {
      Push(PushItem::Integer(static_cast<int32_t>(v)));
    } else {
      Push(PushItem::Double(v));
    }
  }
  void Op(uint8_t code) { a().Op(code); }

 private:
  void Flush() {
    if (pending_.empty()) return;
    std::vector<PushItem> items;
    items.swap(pending_);
    a_.Push(items);
  }

  ScriptShape shape_;
  std::vector<std::string>* pool_;
  ActionAssembler a_;
  std::vector<PushItem> pending_;
};

class Compiler {
 public:
  Compiler(ScriptShape shape, std::vector<std::string>* pool) : shape_(shape), e_(shape, pool) {}

  Bytes Program(std::vector<NodeP>& program, bool withPool, const std::vector<std::string>& pool) {
    // The pool has to come before the first push that refers to it by index.
    if (withPool && !pool.empty()) e_.a().ConstantPool(pool);
    Scope top;
    Body(program, top);
    return e_.Finish();
  }

 private:
  // Where break and continue jump to in the innermost loop; a breakTo below zero marks a loop that
  // break may not leave.
  struct Loop {
    ActionAssembler::Label breakTo, continueTo;
  };
  // One function being compiled (or the frame code, function null).
  struct Scope {
    // Each function gets a fresh scope, so its loops do not include those around it and a break
    // cannot jump out of a function. Register 0 stands for "none" in thisRegister and
    // superRegister, which is why numbering starts at 1; outside register functions the for-in
    // name goes through register 0.
    Function* function = nullptr;
    std::map<std::string, uint8_t> registers;
    uint8_t thisRegister = 0, superRegister = 0;
    uint8_t nextRegister = 1;
    uint8_t forInRegister = 0;  // the names of a for-in pass through it
    std::vector<Loop> loops;
  };

  bool Registers() const { return shape_ == ScriptShape::kRegisters; }

  void Body(std::vector<NodeP>& statements, Scope& s) {
    // Function declarations first, as the language lifts them.
    for (NodeP& st : statements) {
      // Only declarations directly in this list are lifted; one inside a block is defined when the
      // block is reached.
      if (st->kind == N::kFunctionDecl) DefineFunction(*st->function);
    }
    for (NodeP& st : statements) {
      if (st->kind != N::kFunctionDecl) Statement(st.get(), s);
    }
  }

  void DefineFunction(Function& f) {
    Scope s;
    s.function = &f;
    if (!Registers()) {
      e_.a().BeginFunction(f.name, f.params);
    } else {
      uint16_t flags = 0;
      // The order this, super, parameters, other locals fixes the register numbers. With this,
      // super and one parameter a, they are 1, 2 and 3, and the for-in register is 4.
      if (f.usesThis) {
        flags |= kPreloadThis;
        s.thisRegister = s.nextRegister++;
      } else {
        flags |= kSuppressThis;
      }
      // When it is used, arguments is neither suppressed nor preloaded, so the code reads it by
      // name.
      if (!f.usesArguments) flags |= kSuppressArguments;
      if (f.usesSuper) {
        flags |= kPreloadSuper;
        s.superRegister = s.nextRegister++;
      } else {
        flags |= kSuppressSuper;
      }
      std::vector<FunctionParam> params;
      for (const std::string& p : f.params) {
        // 0 tells the function header that the parameter is passed as a named variable instead.
        uint8_t reg = 0;
        if (InRegister(f, p)) {
          reg = s.nextRegister++;
          s.registers[p] = reg;
        }
        params.push_back(FunctionParam{p, reg});
      }
      for (const std::string& name : f.declared) {
        if (s.registers.count(name) == 0 && InRegister(f, name) &&
            std::find(f.params.begin(), f.params.end(), name) == f.params.end()) {
          s.registers[name] = s.nextRegister++;
        }
      }
      s.forInRegister = s.nextRegister++;
      // nextRegister is now one above the highest number in use, so it serves as the count:
      // registers 0 to 4 give 5.
      e_.a().BeginFunctionEx(f.name, s.nextRegister, flags, params);
    }
    Body(f.body, s);
    e_.a().EndFunction();
  }
  // Whether a declared name of f can live in a register: nothing nested
  // reads it and no with-scope or arguments object can see it.
  static bool InRegister(const Function& f, const std::string& name) {
    // Names of nested declarations are ruled out as well, since those functions are defined by
    // name. Parameters and locals must both pass this test, or reads would look in a register that
    // nothing filled.
    return f.captured.count(name) == 0 && f.functionNames.count(name) == 0 && !f.hasWith && !f.usesArguments && name != "arguments";
  }
  int Register(const Scope& s, const std::string& name) const {
    auto found = s.registers.find(name);
    return found == s.registers.end() ? -1 : found->second;
  }

  void Statement(Node* n, Scope& s) {
    switch (n->kind) {
      case N::kBlock:
        for (NodeP& k : n->kids) Statement(k.get(), s);
        break;
      case N::kExpr:
        // A statement must leave the stack as it found it, so the value is not wanted.
        Expression(n->kids[0].get(), s, false);
        break;
      case N::kVar:
        for (size_t i = 0; i < n->names.size(); ++i) Declare(n->names[i], n->kids[i].get(), s);
        break;
      case N::kFunctionDecl:
        DefineFunction(*n->function);
        break;
      case N::kIf: {
        auto other = e_.a().NewLabel();
        auto end = e_.a().NewLabel();
        Condition(n->kids[0].get(), s, other);
        Statement(n->kids[1].get(), s);
        // With an else the first branch has to jump over it; without one both labels fall on the
        // same spot.
        if (n->kids.size() > 2) {
          e_.a().Jump(end);
          e_.a().Place(other);
          Statement(n->kids[2].get(), s);
          e_.a().Place(end);
        } else {
          e_.a().Place(other);
          e_.a().Place(end);
        }
        break;
      }
      case N::kWhile: {
        auto top = e_.a().NewLabel();
        auto end = e_.a().NewLabel();
        e_.a().Place(top);
        Condition(n->kids[0].get(), s, end);
        // continue goes back to the test of the condition.
        s.loops.push_back(Loop{end, top});
        Statement(n->kids[1].get(), s);
        s.loops.pop_back();
        e_.a().Jump(top);
        e_.a().Place(end);
        break;
      }
      case N::kFor: {
        if (n->kids[0]) Statement(n->kids[0].get(), s);
        auto top = e_.a().NewLabel();
        auto step = e_.a().NewLabel();
        auto end = e_.a().NewLabel();
        e_.a().Place(top);
        if (n->kids[1]) Condition(n->kids[1].get(), s, end);
        // continue goes to the step and not to the top, or a counting loop would never advance.
        // The body is emitted before the step although it is the last kid.
        s.loops.push_back(Loop{end, step});
        Statement(n->kids[3].get(), s);
        s.loops.pop_back();
        e_.a().Place(step);
        if (n->kids[2]) Statement(n->kids[2].get(), s);
        e_.a().Jump(top);
        e_.a().Place(end);
        break;
      }
      case N::kForIn: {
        // The names come on the stack above an undefined; each turn pops one.
        uint8_t temp = s.forInRegister;
        Expression(n->kids[0].get(), s, true);
        e_.Op(kOpEnumerateObject);
        auto top = e_.a().NewLabel();
        auto end = e_.a().NewLabel();
        // The copy leaves the name on the stack for the comparison, which uses it up. The
        // undefined at the bottom equals null and ends the loop, by which time all the names are
        // gone.
        e_.a().Place(top).CopyToRegister(temp);
        e_.Push(PushItem::Null());
        e_.Op(kOpEquals);
        e_.a().JumpIf(end);
        // The name moves to its variable before the body runs, so a nested for-in can use the same
        // register.
        StoreFrom(n->text, n->prefix, temp, s);
        // No break target: leaving early would keep the remaining names on the stack. A break in a
        // while or for loop inside the body still works, as that loop is then the innermost.
        s.loops.push_back(Loop{-1, top});
        Statement(n->kids[1].get(), s);
        s.loops.pop_back();
        e_.a().Jump(top);
        e_.a().Place(end);
        break;
      }
      case N::kReturn:
        if (n->kids.empty()) {
          // The return opcode takes a value, so a bare return supplies one.
          e_.Push(PushItem::Undefined());
        } else {
          Expression(n->kids[0].get(), s, true);
        }
        e_.Op(kOpReturn);
        break;
      case N::kWith:
        Expression(n->kids[0].get(), s, true);
        e_.a().BeginWith();
        Statement(n->kids[1].get(), s);
        e_.a().EndWith();
        break;
      case N::kBreak:
        if (s.loops.empty() || s.loops.back().breakTo < 0) Fail(n->line, "break outside a loop or inside for-in");
        e_.a().Jump(s.loops.back().breakTo);
        break;
      case N::kContinue:
        if (s.loops.empty()) Fail(n->line, "continue outside a loop");
        e_.a().Jump(s.loops.back().continueTo);
        break;
      default:
        Fail(n->line, "not a statement");
    }
  }

  // var name = value
  void Declare(const std::string& name, Node* value, Scope& s) {
    int reg = Register(s, name);
    if (reg >= 0) {
      if (value == nullptr) return;
      Expression(value, s, true);
      // Copying to a register does not pop the value, so it is dropped afterwards.
      e_.a().CopyToRegister(static_cast<uint8_t>(reg)).Op(kOpDrop);
      return;
    }
    e_.PushString(name);
    if (s.function == nullptr) {
      // Frame code: a timeline variable.
      if (value == nullptr) {
        // At frame level a var without a value changes nothing; the name already pushed is removed
        // again.
        e_.Op(kOpDrop);
        return;
      }
      Expression(value, s, true);
      e_.Op(kOpWriteVariable);
      return;
    }
    if (value == nullptr) {
      e_.Op(kOpDeclareLocal);
    } else {
      Expression(value, s, true);
      e_.Op(kOpDeclareLocalValue);
    }
  }
  // name = register temp (a for-in name).
  void StoreFrom(const std::string& name, bool declare, uint8_t temp, Scope& s) {
    int reg = Register(s, name);
    if (reg >= 0) {
      e_.Push(PushItem::Register(temp));
      e_.a().CopyToRegister(static_cast<uint8_t>(reg)).Op(kOpDrop);
      return;
    }
    e_.PushString(name);
    e_.Push(PushItem::Register(temp));
    // At frame level there are no locals, so a declared loop name is written as a timeline
    // variable as well.
    e_.Op(declare && s.function != nullptr ? kOpDeclareLocalValue : kOpWriteVariable);
  }

  // Jumps to `otherwise` when the condition is false.
  void Condition(Node* c, Scope& s, ActionAssembler::Label otherwise) {
    Expression(c, s, true);
    // The assembler's conditional jump is taken on true, so the test is turned round.
    e_.Op(kOpLogicalNot);
    e_.a().JumpIf(otherwise);
  }

  void ReadName(const std::string& name, Scope& s) {
    int reg = Register(s, name);
    if (reg >= 0) {
      e_.Push(PushItem::Register(static_cast<uint8_t>(reg)));
    } else {
      e_.PushString(name);
      e_.Op(kOpReadVariable);
    }
  }
  void PushThis(Scope& s) { PushPreloaded(s.thisRegister, "this"); }
  void PushSuper(Scope& s) { PushPreloaded(s.superRegister, "super"); }
  // A value the function preloads into a register (0: none), else read by name.
  void PushPreloaded(uint8_t reg, const char* name) {
    if (reg != 0) {
      e_.Push(PushItem::Register(reg));
    } else {
      e_.PushString(name);
      e_.Op(kOpReadVariable);
    }
  }
  // The member's name (or computed key) of a member node.
  void PushKey(Node* member, Scope& s) {
    if (member->computed) {
      Expression(member->kids[1].get(), s, true);
    } else {
      e_.PushString(member->text);
    }
  }
  // Arguments pushed last first, then their count.
  void PushArguments(Node* n, size_t from, Scope& s) {
    // Pushing in reverse also runs in reverse: in f(a(), b()) the call b() happens first. from is
    // 1 where kids[0] is the callee and 0 where the kids are arguments or elements only.
    for (size_t i = n->kids.size(); i > from; --i) Expression(n->kids[i - 1].get(), s, true);
    e_.PushNumber(static_cast<double>(n->kids.size() - from));
  }

  static uint8_t BinaryCode(const std::string& op) {
    static const std::map<std::string, uint8_t> kCodes = {
        {"+", kOpAdd},          {"-", kOpNumSubtract}, {"*", kOpNumMultiply},     {"/", kOpNumDivide},
        {"%", kOpModulo},       {"&", kOpBitAnd},      {"|", kOpBitOr},           {"^", kOpBitXor},
        {"<<", kOpShiftLeft},   {">>", kOpShiftRight}, {">>>", kOpShiftRightUnsigned}, {"<", kOpLess},
        {">", kOpGreater},      {"==", kOpEquals},     {"===", kOpIdentical},     {"instanceof", kOpIsInstance}};
    auto found = kCodes.find(op);
    return found == kCodes.end() ? 0 : found->second;
  }

  // With wanted set exactly one value is left on the stack, otherwise none. Assign and Update see
  // to this themselves, as they can save work when the value is not needed; the others leave one
  // value, which is dropped here.
  void Expression(Node* n, Scope& s, bool wanted) {
    switch (n->kind) {
      case N::kAssign:
        Assign(n, s, wanted);
        return;
      case N::kUpdate:
        Update(n, s, wanted);
        return;
      case N::kCall:
        Call(n, s);
        break;
      default:
        Value(n, s);
        break;
    }
    if (!wanted) e_.Op(kOpDrop);
  }

  void Value(Node* n, Scope& s) {
    switch (n->kind) {
      case N::kNumber:
        e_.PushNumber(n->number);
        return;
      case N::kString:
        e_.PushString(n->text);
        return;
      case N::kTrue:
      case N::kFalse:
        e_.Push(PushItem::Boolean(n->kind == N::kTrue));
        return;
      case N::kNull:
        e_.Push(PushItem::Null());
        return;
      case N::kUndefined:
        e_.Push(PushItem::Undefined());
        return;
      case N::kName:
        ReadName(n->text, s);
        return;
      case N::kThis:
        PushThis(s);
        return;
      case N::kMember:
        Expression(n->kids[0].get(), s, true);
        PushKey(n, s);
        e_.Op(kOpReadMember);
        return;
      case N::kNew: {
        Node* callee = n->kids[0].get();
        PushArguments(n, 1, s);
        if (callee->kind == N::kName) {
          e_.PushString(callee->text);
          e_.Op(kOpConstructNamed);
        } else if (callee->kind == N::kMember) {
          Expression(callee->kids[0].get(), s, true);
          PushKey(callee, s);
          e_.Op(kOpConstructMember);
        } else {
          Fail(n->line, "new of neither a name nor a member");
        }
        return;
      }
      case N::kSuperCall:
        PushArguments(n, 0, s);
        PushSuper(s);
        if (n->text.empty()) {
          // An undefined method name calls the object itself, here the super constructor.
          e_.Push(PushItem::Undefined());
        } else {
          e_.PushString(n->text);
        }
        e_.Op(kOpCallMember);
        return;
      case N::kUnary:
        if (n->text == "-") {
          // There is no negate opcode in use; -x is compiled as 0 - x.
          e_.PushNumber(0);
          Expression(n->kids[0].get(), s, true);
          e_.Op(kOpNumSubtract);
          return;
        }
        Expression(n->kids[0].get(), s, true);
        e_.Op(n->text == "!" ? kOpLogicalNot : kOpTypeName);
        return;
      case N::kBinary: {
        const std::string& op = n->text;
        Expression(n->kids[0].get(), s, true);
        Expression(n->kids[1].get(), s, true);
        if (op == "<=" || op == ">=") {
          // Built from the opposite comparison and a not: a <= b becomes !(a > b), and a >= b
          // becomes !(a < b).
          e_.Op(op == "<=" ? kOpGreater : kOpLess);
          e_.Op(kOpLogicalNot);
        } else if (op == "!=" || op == "!==") {
          e_.Op(op == "!=" ? kOpEquals : kOpIdentical);
          e_.Op(kOpLogicalNot);
        } else {
          uint8_t code = BinaryCode(op);
          if (code == 0) Fail(n->line, "operator " + op);
          e_.Op(code);
        }
        return;
      }
      case N::kLogical: {
        auto end = e_.a().NewLabel();
        Expression(n->kids[0].get(), s, true);
        // One copy is tested while the other may become the result. For 0 && f() the not makes the
        // test true, the jump is taken and 0 remains without f running; otherwise the left value
        // is dropped and the right one takes its place.
        e_.Op(kOpDuplicateTop);
        if (n->text == "&&") e_.Op(kOpLogicalNot);
        e_.a().JumpIf(end);
        e_.Op(kOpDrop);
        Expression(n->kids[1].get(), s, true);
        e_.a().Place(end);
        return;
      }
      case N::kCond: {
        auto other = e_.a().NewLabel();
        auto end = e_.a().NewLabel();
        Condition(n->kids[0].get(), s, other);
        Expression(n->kids[1].get(), s, true);
        e_.a().Jump(end);
        e_.a().Place(other);
        Expression(n->kids[2].get(), s, true);
        e_.a().Place(end);
        return;
      }
      case N::kFunction:
        DefineFunction(*n->function);
        return;
      case N::kObject:
        for (size_t i = 0; i < n->names.size(); ++i) {
          // Pairs go in source order, unlike arguments: {x: 1, y: 2} pushes "x", 1, "y", 2 and the
          // count 2.
          e_.PushString(n->names[i]);
          Expression(n->kids[i].get(), s, true);
        }
        e_.PushNumber(static_cast<double>(n->names.size()));
        e_.Op(kOpMakeObject);
        return;
      case N::kArray:
        PushArguments(n, 0, s);
        e_.Op(kOpMakeArray);
        return;
      default:
        Fail(n->line, "not an expression");
    }
  }

  void Call(Node* n, Scope& s) {
    Node* callee = n->kids[0].get();
    // trace is an opcode and not a function, unless a register variable of that name hides it. Two
    // kids are the callee and its one argument.
    if (callee->kind == N::kName && callee->text == "trace" && Register(s, "trace") < 0) {
      if (n->kids.size() != 2) Fail(n->line, "trace takes one value");
      Expression(n->kids[1].get(), s, true);
      e_.Op(kOpTrace);
      // The opcode leaves nothing, but callers of Call count on one value.
      e_.Push(PushItem::Undefined());
      return;
    }
    if (callee->kind == N::kName && callee->text == "inherit" && Register(s, "inherit") < 0) {
      if (n->kids.size() != 3) Fail(n->line, "inherit takes a subclass and a superclass");
      Expression(n->kids[1].get(), s, true);
      Expression(n->kids[2].get(), s, true);
      e_.Op(kOpInherit);
      e_.Push(PushItem::Undefined());
      return;
    }
    PushArguments(n, 1, s);
    if (callee->kind == N::kMember) {
      Expression(callee->kids[0].get(), s, true);
      PushKey(callee, s);
      e_.Op(kOpCallMember);
    } else if (callee->kind == N::kName && Register(s, callee->text) < 0) {
      e_.PushString(callee->text);
      e_.Op(kOpCallNamed);
    } else {
      // A function value: called as a member of nothing.
      Expression(callee, s, true);
      e_.Push(PushItem::Undefined());
      e_.Op(kOpCallMember);
    }
  }

  // target op= value; the value stays when wanted (names only).
  void Assign(Node* n, Scope& s, bool wanted) {
    Node* target = n->kids[0].get();
    Node* value = n->kids[1].get();
    auto compute = [&] {
      if (n->text == "=") {
        Expression(value, s, true);
        return;
      }
      // For += and the like the target is read again. With a member the object and the key are
      // evaluated a second time, so a key with side effects would run twice.
      Value(target, s);
      Expression(value, s, true);
      static const std::map<std::string, uint8_t> kOps = {
          {"+=", kOpAdd}, {"-=", kOpNumSubtract}, {"*=", kOpNumMultiply}, {"/=", kOpNumDivide}};
      // The parser lets through no operators but =, +=, -=, *= and /=, so the lookup finds each
      // one that gets here.
      e_.Op(kOps.at(n->text));
    };
    if (target->kind == N::kName) {
      int reg = Register(s, target->text);
      if (reg >= 0) {
        compute();
        e_.a().CopyToRegister(static_cast<uint8_t>(reg));
        if (!wanted) e_.Op(kOpDrop);
        return;
      }
      if (!wanted) {
        e_.PushString(target->text);
        compute();
        e_.Op(kOpWriteVariable);
        return;
      }
      compute();
      // The write uses up name and value, so a copy is kept below: the stack goes v, then v v,
      // then v v name, and after the swap v name v, which the write reduces to v.
      e_.Op(kOpDuplicateTop);
      e_.PushString(target->text);
      e_.Op(kOpSwapTop);
      e_.Op(kOpWriteVariable);
      return;
    }
    // Only names can pass a value on, so a = o.x = 1 is refused rather than compiled with a
    // missing value.
    if (wanted) Fail(n->line, "a member assignment used as a value");
    Expression(target->kids[0].get(), s, true);
    PushKey(target, s);
    compute();
    e_.Op(kOpWriteMember);
  }

  void Update(Node* n, Scope& s, bool wanted) {
    Node* target = n->kids[0].get();
    uint8_t step = n->text == "++" ? kOpIncrement : kOpDecrement;
    if (target->kind == N::kName) {
      int reg = Register(s, target->text);
      if (reg >= 0) {
        e_.Push(PushItem::Register(static_cast<uint8_t>(reg)));
        // For y = x++ with x at 5 the stack is 5 5, then 5 6; the 6 goes to the register and is
        // dropped, and the old 5 remains.
        if (wanted && !n->prefix) e_.Op(kOpDuplicateTop);
        e_.Op(step);
        e_.a().CopyToRegister(static_cast<uint8_t>(reg));
        // Only the prefix form keeps the stepped value, and only when it is wanted.
        if (!wanted || !n->prefix) e_.Op(kOpDrop);
        return;
      }
      if (!wanted) {
        e_.PushString(target->text);
        // Pushed twice on purpose: the read uses up the upper copy and the write needs the lower
        // one.
        e_.PushString(target->text);
        e_.Op(kOpReadVariable);
        e_.Op(step);
        e_.Op(kOpWriteVariable);
        return;
      }
      ReadName(target->text, s);
      if (!n->prefix) e_.Op(kOpDuplicateTop);
      e_.Op(step);
      // Postfix copies before the step and prefix after it, so the copy left at the end is the old
      // or the new value.
      if (n->prefix) e_.Op(kOpDuplicateTop);
      e_.PushString(target->text);
      e_.Op(kOpSwapTop);
      e_.Op(kOpWriteVariable);
      return;
    }
    // Catches both a target that cannot be stepped, such as a call, and a member step whose value
    // is wanted.
    if (target->kind != N::kMember || wanted) Fail(n->line, "a member step used as a value");
    // o.k = o.k + 1, the object and key evaluated twice (plain operands only).
    Expression(target->kids[0].get(), s, true);
    PushKey(target, s);
    Value(target, s);
    e_.Op(step);
    e_.Op(kOpWriteMember);
  }

  ScriptShape shape_;
  Emitter e_;
};

}  // namespace

bool CompileScript(std::string_view source, ScriptShape shape, Bytes* block, std::string* error) {
  try {
    // Twice: the first run gathers the pool that the second writes first.
    std::vector<std::string> pool;
    for (int pass = 0; pass < 2; ++pass) {
      // Each pass parses afresh, so the analysis starts from empty sets and both passes emit the
      // same pushes in the same order.
      std::vector<NodeP> program = Parser(Tokenize(source)).Program();
      Function top;
      // The facts about the frame code itself are not used further; the walk is needed because it
      // analyses each nested function on the way.
      for (NodeP& st : program) UseNames(st.get(), top);
      std::vector<std::string> gathered;
      Compiler compiler(shape, &gathered);
      Bytes out = compiler.Program(program, pass == 1 && shape != ScriptShape::kInlineStrings, pool);
      // Written only at the very end, so *block keeps its old contents when compiling fails.
      if (pass == 1) *block = std::move(out);
      pool = std::move(gathered);
    }
    return true;
  } catch (const CompileError& e) {
    if (error != nullptr) *error = e.what;
    return false;
  }
}

}  // namespace vxm::tools
