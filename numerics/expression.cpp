#include "numerics/expression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/number_format.h"

namespace pyxtar {

namespace {

// ---------------------------------------------------------------------------------------------
// Process-wide state of the language (besides the symbol table).

struct LanguageState {
  int status = kExpressionAccepted;
  ExpressionError error;
  // Reader position: line and column of the next character, both from 1.
  int line = 1;
  int column = 1;
  // Characters of names read but not yet resolved.
  int pendingNameCharacters = 0;
  // Function arguments read but not yet consumed.
  int argumentCount = 0;
  double arguments[kMaxPendingArguments] = {};
  // Value handed out when the symbol table is full.
  double scratch = 0.0;
};

// Made on first use, so it is ready before any static initialiser could run a program (whatever
// the order in which the compiler initialises the program's files).
inline LanguageState& languageState() {
  static LanguageState state;
  return state;
}

bool running() { return languageState().status == kExpressionRunning; }

void raiseSemanticError(const char* message) {
  LanguageState& s = languageState();
  if (s.status != kExpressionRunning) return;
  s.status = kExpressionSemanticError;
  s.error.message = message;
  s.error.line = s.line;
  s.error.column = s.column;
}

// "Unexpected ..." for an offending character (0 for the end of the text).
std::string unexpectedText(unsigned char c) {
  if (c == 0) return "Unexpected eof";
  if (c >= '0' && c <= '9') return "Unexpected digit";
  if (c >= 0x20 && c < 0x7f && c != '\\') return std::string("Unexpected '") + static_cast<char>(c) + "'";
  return "Unexepected input";
}

// ---------------------------------------------------------------------------------------------
// Lexer

enum class Tok : unsigned char {
  End,
  Number,
  Name,
  Plus,
  Minus,
  Star,
  Slash,
  Power,
  Assign,
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  And,
  Or,
  Not,
  Question,
  Colon,
  LeftParen,
  RightParen,
  Comma,
  Semicolon,
  Bad,    // a character or number the language does not know; reported where the parser meets it
  Abort,  // the lexer raised a semantic error; the run is over
};

struct Token {
  Tok kind = Tok::End;
  double number = 0.0;
  const char* start = nullptr;  // first character of the token
  int length = 0;
  int line = 1;
  int column = 1;
  // Bad tokens: the offending character (0 at the end of the text), or a missing digit.
  unsigned char offending = 0;
  bool missingDigit = false;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// The value of a number token. The text is converted correctly rounded, so a value formatted with
// round-trip precision reads back exactly; exponents of any length saturate (to infinity or zero).
double numberValue(const char* start, const char* end) {
  if (auto value = parseNumber(std::string_view(start, static_cast<std::size_t>(end - start)))) return *value;
  return 0.0;  // not reached: the lexer only hands over well-formed numbers
}

// Positions stop counting here instead of overflowing on absurdly long texts.
constexpr int kLastColumn = std::numeric_limits<int>::max();

class Lexer {
 public:
  explicit Lexer(const char* text) : p_(text) {}

  Token next() {
    LanguageState& s = languageState();
    for (;;) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n') {
        advance();
      } else if (c == '/' && p_[1] == '*') {
        advance();
        advance();
        while (*p_ != '\0' && !(*p_ == '*' && p_[1] == '/')) advance();
        if (*p_ == '\0') return bad(0);
        advance();
        advance();
      } else if (c == '/' && p_[1] == '/') {
        // A line comment ends with its newline; one that runs into the end of the text is an error.
        advance();
        advance();
        while (*p_ != '\0' && *p_ != '\n') advance();
        if (*p_ == '\0') return bad(0);
        advance();
      } else {
        break;
      }
    }

    Token t;
    t.start = p_;
    t.line = s.line;
    t.column = s.column;
    const char c = *p_;
    if (c == '\0') {
      t.kind = Tok::End;
      return t;
    }
    if (isNameStart(c)) {
      while (isNameChar(*p_)) {
        if (s.pendingNameCharacters >= kMaxPendingNameCharacters) {
          raiseSemanticError("Character Stack Overflow");
          t.kind = Tok::Abort;
          return t;
        }
        ++s.pendingNameCharacters;
        advance();
      }
      t.kind = Tok::Name;
      t.length = static_cast<int>(p_ - t.start);
      return t;
    }
    if (isDigit(c) || c == '.') return number(t);

    advance();
    switch (c) {
      case '+': t.kind = take('=') ? Tok::PlusAssign : Tok::Plus; break;
      case '-': t.kind = take('=') ? Tok::MinusAssign : Tok::Minus; break;
      case '*': t.kind = take('*') ? Tok::Power : take('=') ? Tok::StarAssign : Tok::Star; break;
      case '/': t.kind = take('=') ? Tok::SlashAssign : Tok::Slash; break;
      case '=': t.kind = take('=') ? Tok::Equal : Tok::Assign; break;
      case '!': t.kind = take('=') ? Tok::NotEqual : Tok::Not; break;
      case '<': t.kind = take('=') ? Tok::LessEqual : Tok::Less; break;
      case '>': t.kind = take('=') ? Tok::GreaterEqual : Tok::Greater; break;
      case '&': t.kind = take('&') ? Tok::And : Tok::Bad; break;
      case '|': t.kind = take('|') ? Tok::Or : Tok::Bad; break;
      case '?': t.kind = Tok::Question; break;
      case ':': t.kind = Tok::Colon; break;
      case '(': t.kind = Tok::LeftParen; break;
      case ')': t.kind = Tok::RightParen; break;
      case ',': t.kind = Tok::Comma; break;
      case ';': t.kind = Tok::Semicolon; break;
      default: t.kind = Tok::Bad; break;
    }
    t.offending = static_cast<unsigned char>(c);
    t.length = static_cast<int>(p_ - t.start);
    return t;
  }

 private:
  // Consumes one character and moves the reader position: a tab to the next tab stop (1, 9, 17,
  // ...), a newline to column 1 of the next line; carriage return and form feed leave it alone.
  void advance() {
    LanguageState& s = languageState();
    switch (*p_) {
      case '\t': s.column = s.column < kLastColumn - 8 ? ((s.column - 1) / 8 + 1) * 8 + 1 : kLastColumn; break;
      case '\n':
        if (s.line < kLastColumn) ++s.line;
        s.column = 1;
        break;
      case '\r':
      case '\f': break;
      default:
        if (s.column < kLastColumn) ++s.column;
        break;
    }
    ++p_;
  }

  bool take(char c) {
    if (*p_ != c) return false;
    advance();
    return true;
  }

  Token bad(unsigned char offending, bool missingDigit = false) {
    const LanguageState& s = languageState();
    Token t;
    t.kind = Tok::Bad;
    t.start = p_;
    t.line = s.line;
    t.column = s.column;
    t.offending = offending;
    t.missingDigit = missingDigit;
    return t;
  }

  void digits() {
    while (isDigit(*p_)) advance();
  }

  Token number(Token t) {
    if (*p_ == '.') {
      advance();
      if (!isDigit(*p_)) return bad(static_cast<unsigned char>(*p_), true);
      digits();
    } else {
      digits();
      if (*p_ == '.') {
        advance();
        digits();
      }
    }
    if (*p_ == 'e' || *p_ == 'E') {
      advance();
      if (*p_ == '+' || *p_ == '-') {
        advance();
        if (!isDigit(*p_)) return bad(static_cast<unsigned char>(*p_), true);
      } else if (!isDigit(*p_)) {
        return bad(static_cast<unsigned char>(*p_));
      }
      digits();
    }
    t.kind = Tok::Number;
    t.length = static_cast<int>(p_ - t.start);
    t.number = numberValue(t.start, p_);
    return t;
  }

  const char* p_;
};

// ---------------------------------------------------------------------------------------------
// Functions

struct Function {
  const char* name;
  int arity;
  double (*one)(double);
  double (*two)(double, double);
};

// Sorted by name in byte order (binary search).
const Function kFunctions[] = {
    {"acos", 1, [](double x) { return std::acos(x); }, nullptr},
    {"asin", 1, [](double x) { return std::asin(x); }, nullptr},
    {"atan", 1, [](double x) { return std::atan(x); }, nullptr},
    {"atan2", 2, nullptr, [](double y, double x) { return std::atan2(y, x); }},
    {"cos", 1, [](double x) { return std::cos(x); }, nullptr},
    {"cosh", 1, [](double x) { return std::cosh(x); }, nullptr},
    {"exp", 1, [](double x) { return std::exp(x); }, nullptr},
    {"fabs", 1, [](double x) { return std::fabs(x); }, nullptr},
    {"fmod", 2, nullptr, [](double x, double y) { return std::fmod(x, y); }},
    {"log", 1, [](double x) { return std::log(x); }, nullptr},
    {"log10", 1, [](double x) { return std::log10(x); }, nullptr},
    {"sin", 1, [](double x) { return std::sin(x); }, nullptr},
    {"sinh", 1, [](double x) { return std::sinh(x); }, nullptr},
    {"sqrt", 1, [](double x) { return std::sqrt(x); }, nullptr},
    {"tan", 1, [](double x) { return std::tan(x); }, nullptr},
    {"tanh", 1, [](double x) { return std::tanh(x); }, nullptr},
};

const Function* findFunction(std::string_view name) {
  std::size_t low = 0;
  std::size_t high = sizeof kFunctions / sizeof kFunctions[0];
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int order = std::string_view(kFunctions[mid].name).compare(name);
    if (order == 0) return &kFunctions[mid];
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// What a run carries out, in order, when it is recorded for a CompiledProgram.

enum class OpCode : unsigned char { Number, Load, Store, Binary, Negate, Not, Select, Call, Pop };

struct RecordedOp {
  OpCode code;
  Tok op = Tok::End;  // Binary: the operator; Store: the assignment operator
  double number = 0.0;
  std::string name;  // Load, Store
  const Function* function = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Parser: recursive descent that evaluates while it reads. Every side effect (symbol lookup,
// assignment, argument push) happens in reading order and only while the run is still going, so
// what is carried out before an error is exactly what precedes it in the text.
//
// The parser stack is accounted as the entries a table-driven parser would hold: one for the
// start, two for every pending left operand with its operator (binary operators, "name =",
// "name (", "c ?"), one for an open "(" or a unary operator, one for the token being shifted.

class Parser {
 public:
  // `zeroDivisorEnds`: a division by zero raises "Divide by Zero" and ends the run. Otherwise the
  // division is completed with divisor 1.0 and reading goes on (recording runs and checks).
  Parser(const char* text, std::vector<RecordedOp>* record, bool zeroDivisorEnds)
      : lexer_(text), record_(record), zeroDivisorEnds_(zeroDivisorEnds) {}

  void run() {
    shift();
    for (;;) {
      if (!running()) return;
      if (token_.kind == Tok::End) break;
      if (token_.kind == Tok::Semicolon || token_.kind == Tok::Comma) {
        shift();
        continue;
      }
      expression();
      if (!running()) return;
      note(OpCode::Pop);
      if (token_.kind == Tok::End) break;
      if (token_.kind == Tok::Semicolon || token_.kind == Tok::Comma) {
        shift();
        continue;
      }
      syntaxError(token_);
      return;
    }
    languageState().status = kExpressionAccepted;
  }

 private:
  void note(OpCode code, Tok op = Tok::End) {
    if (record_ != nullptr) record_->push_back(RecordedOp{code, op, 0.0, std::string(), nullptr});
  }
  void noteName(OpCode code, const Token& name, Tok op = Tok::End) {
    if (record_ != nullptr) {
      record_->push_back(RecordedOp{code, op, 0.0, std::string(name.start, static_cast<std::size_t>(name.length)), nullptr});
    }
  }

  void shift() {
    if (haveAhead_) {
      token_ = ahead_;
      haveAhead_ = false;
    } else {
      token_ = lexer_.next();
    }
  }

  const Token& peek() {
    if (!haveAhead_) {
      ahead_ = lexer_.next();
      haveAhead_ = true;
    }
    return ahead_;
  }

  // Takes `entries` parser stack entries; on overflow the run ends with status 4.
  bool enter(int entries) {
    if (depth_ + entries > kParserStackEntries) {
      LanguageState& s = languageState();
      if (s.status == kExpressionRunning) {
        s.status = kExpressionStackOverflow;
        s.error.message = "Parser stack overflow";
        s.error.line = s.line;
        s.error.column = s.column;
        std::fprintf(stderr, "\nParser stack overflow, line %d, column %d\n", s.line, s.column);
      }
      return false;
    }
    depth_ += entries;
    return true;
  }

  void leave(int entries) { depth_ -= entries; }

  void syntaxError(const Token& t) {
    LanguageState& s = languageState();
    if (s.status != kExpressionRunning) return;
    s.status = kExpressionSyntaxError;
    if (t.kind == Tok::Bad) {
      s.error.message = t.missingDigit ? std::string("Missing digit") : unexpectedText(t.offending);
    } else if (t.kind == Tok::End) {
      s.error.message = unexpectedText(0);
    } else {
      s.error.message = unexpectedText(static_cast<unsigned char>(*t.start));
    }
    s.error.line = t.line;
    s.error.column = t.column;
  }

  // Looks a name up (inserting it) and releases its characters from the name stack.
  double& resolve(const Token& name) {
    languageState().pendingNameCharacters -= name.length;
    return lookupSymbol(std::string_view(name.start, static_cast<std::size_t>(name.length)));
  }

  static bool isAssignment(Tok kind) {
    return kind == Tok::Assign || kind == Tok::PlusAssign || kind == Tok::MinusAssign ||
           kind == Tok::StarAssign || kind == Tok::SlashAssign;
  }

  // expression: name ("=" | "+=" | "-=" | "*=" | "/=") expression | conditional
  double expression() {
    if (!running()) return 0.0;
    if (token_.kind == Tok::Name && isAssignment(peek().kind)) {
      const Token name = token_;
      const Tok op = ahead_.kind;
      if (!enter(2)) return 0.0;
      shift();
      shift();
      const double value = expression();
      leave(2);
      if (!running()) return 0.0;
      double& slot = resolve(name);
      noteName(OpCode::Store, name, op);
      switch (op) {
        case Tok::PlusAssign: slot = slot + value; break;
        case Tok::MinusAssign: slot = slot - value; break;
        case Tok::StarAssign: slot = slot * value; break;
        case Tok::SlashAssign: slot = slot / value; break;  // no zero check here
        default: slot = value; break;
      }
      return slot;
    }
    return conditional();
  }

  // conditional: logical-or ["?" expression ":" conditional]; both branches are evaluated.
  double conditional() {
    const double condition = logicalOr();
    if (!running() || token_.kind != Tok::Question) return condition;
    if (!enter(2)) return 0.0;
    shift();
    const double whenTrue = expression();
    if (!running()) return 0.0;
    if (token_.kind != Tok::Colon) {
      syntaxError(token_);
      return 0.0;
    }
    if (!enter(2)) return 0.0;
    shift();
    const double whenFalse = conditional();
    leave(4);
    note(OpCode::Select);
    return condition != 0.0 ? whenTrue : whenFalse;
  }

  // The right operand of a left-associative binary operator at the current token.
  template <typename Next>
  bool rightOperand(Next next, double& value) {
    if (!enter(2)) return false;
    shift();
    value = (this->*next)();
    leave(2);
    return running();
  }

  double logicalOr() {
    double a = logicalAnd();
    while (running() && token_.kind == Tok::Or) {
      double b = 0.0;
      if (!rightOperand(&Parser::logicalAnd, b)) return 0.0;
      note(OpCode::Binary, Tok::Or);
      a = (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
    }
    return a;
  }

  double logicalAnd() {
    double a = equality();
    while (running() && token_.kind == Tok::And) {
      double b = 0.0;
      if (!rightOperand(&Parser::equality, b)) return 0.0;
      note(OpCode::Binary, Tok::And);
      a = (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
    }
    return a;
  }

  double equality() {
    double a = relational();
    while (running() && (token_.kind == Tok::Equal || token_.kind == Tok::NotEqual)) {
      const Tok op = token_.kind;
      double b = 0.0;
      if (!rightOperand(&Parser::relational, b)) return 0.0;
      note(OpCode::Binary, op);
      a = (op == Tok::Equal ? a == b : a != b) ? 1.0 : 0.0;
    }
    return a;
  }

  double relational() {
    double a = additive();
    while (running() && (token_.kind == Tok::Less || token_.kind == Tok::LessEqual ||
                         token_.kind == Tok::Greater || token_.kind == Tok::GreaterEqual)) {
      const Tok op = token_.kind;
      double b = 0.0;
      if (!rightOperand(&Parser::additive, b)) return 0.0;
      note(OpCode::Binary, op);
      bool holds = false;
      switch (op) {
        case Tok::Less: holds = a < b; break;
        case Tok::LessEqual: holds = a <= b; break;
        case Tok::Greater: holds = a > b; break;
        default: holds = a >= b; break;
      }
      a = holds ? 1.0 : 0.0;
    }
    return a;
  }

  double additive() {
    double a = multiplicative();
    while (running() && (token_.kind == Tok::Plus || token_.kind == Tok::Minus)) {
      const Tok op = token_.kind;
      double b = 0.0;
      if (!rightOperand(&Parser::multiplicative, b)) return 0.0;
      note(OpCode::Binary, op);
      a = op == Tok::Plus ? a + b : a - b;
    }
    return a;
  }

  double multiplicative() {
    double a = power();
    while (running() && (token_.kind == Tok::Star || token_.kind == Tok::Slash)) {
      const Tok op = token_.kind;
      double b = 0.0;
      if (!rightOperand(&Parser::power, b)) return 0.0;
      note(OpCode::Binary, op);
      if (op == Tok::Star) {
        a = a * b;
      } else {
        if (b == 0.0) {
          // A recording run reads the whole text whatever the values (the compiled program
          // checks every division when it runs), and so does a check on trial values.
          if (zeroDivisorEnds_) raiseSemanticError("Divide by Zero");
          b = 1.0;
        }
        a = a / b;
      }
    }
    return a;
  }

  // power: primary "**" power | primary (right-associative)
  double power() {
    const double base = primary();
    if (!running() || token_.kind != Tok::Power) return base;
    if (!enter(2)) return 0.0;
    shift();
    const double exponent = power();
    leave(2);
    if (!running()) return 0.0;
    note(OpCode::Binary, Tok::Power);
    return std::pow(base, exponent);
  }

  double primary() {
    if (!running()) return 0.0;
    switch (token_.kind) {
      case Tok::Number: {
        if (!enter(1)) return 0.0;
        leave(1);
        const double value = token_.number;
        if (record_ != nullptr) record_->push_back(RecordedOp{OpCode::Number, Tok::End, value, std::string(), nullptr});
        shift();
        return value;
      }
      case Tok::Name: {
        if (peek().kind == Tok::LeftParen) return call();
        if (!running() || !enter(1)) return 0.0;
        leave(1);
        const double value = resolve(token_);
        noteName(OpCode::Load, token_);
        shift();
        return value;
      }
      case Tok::LeftParen: {
        if (!enter(1)) return 0.0;
        shift();
        const double value = expression();
        if (!running()) return 0.0;
        if (token_.kind != Tok::RightParen) {
          syntaxError(token_);
          return 0.0;
        }
        leave(1);
        shift();
        return value;
      }
      case Tok::Minus:
      case Tok::Plus:
      case Tok::Not: {
        const Tok op = token_.kind;
        if (!enter(1)) return 0.0;
        shift();
        const double value = primary();
        leave(1);
        if (op == Tok::Minus) note(OpCode::Negate);
        if (op == Tok::Not) note(OpCode::Not);
        if (op == Tok::Minus) return -value;
        if (op == Tok::Not) return value == 0.0 ? 1.0 : 0.0;
        return value;
      }
      default: syntaxError(token_); return 0.0;
    }
  }

  // name "(" [expression {"," expression}] ")"
  double call() {
    const Token name = token_;
    if (!enter(2)) return 0.0;
    shift();  // "("
    shift();
    LanguageState& s = languageState();
    int count = 0;
    if (running() && token_.kind != Tok::RightParen) {
      for (;;) {
        const int extra = count > 0 ? 2 : 0;  // the arguments so far and their ","
        if (!enter(extra)) return 0.0;
        const double value = expression();
        leave(extra);
        if (!running()) return 0.0;
        if (s.argumentCount >= kMaxPendingArguments) {
          raiseSemanticError("Argument Stack Full");
          return 0.0;
        }
        s.arguments[s.argumentCount++] = value;
        ++count;
        if (token_.kind == Tok::Comma) {
          shift();
          continue;
        }
        if (token_.kind == Tok::RightParen) break;
        syntaxError(token_);
        return 0.0;
      }
    }
    if (!running()) return 0.0;
    leave(2);

    // The call takes its arguments off the stack, then looks the function up.
    s.argumentCount -= count;
    const double* args = s.arguments + s.argumentCount;
    s.pendingNameCharacters -= name.length;
    double value = 0.0;
    const Function* f = findFunction(std::string_view(name.start, static_cast<std::size_t>(name.length)));
    if (f == nullptr) {
      raiseSemanticError("Unknown Function");
    } else if (f->arity != count) {
      raiseSemanticError("Wrong Number of Arguments");
    } else {
      value = f->arity == 1 ? f->one(args[0]) : f->two(args[0], args[1]);
      if (record_ != nullptr) record_->push_back(RecordedOp{OpCode::Call, Tok::End, 0.0, std::string(), f});
    }
    if (!running()) return 0.0;
    shift();  // ")"
    return value;
  }

  Lexer lexer_;
  Token token_;
  Token ahead_;
  bool haveAhead_ = false;
  int depth_ = 1;  // the start entry
  std::vector<RecordedOp>* record_ = nullptr;
  bool zeroDivisorEnds_ = true;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

int runProgram(const char* text, std::vector<RecordedOp>* record, bool zeroDivisorEnds) {
  LanguageState& s = languageState();
  s.status = kExpressionRunning;
  s.error = ExpressionError{};
  s.line = 1;
  s.column = 1;
  s.pendingNameCharacters = 0;
  s.argumentCount = 0;
  if (text == nullptr) text = "";
  Parser parser(text, record, zeroDivisorEnds);
  parser.run();
  return s.status == kExpressionAccepted ? 0 : 1;
}

}  // namespace

int parseExpression(const char* text) { return runProgram(text, nullptr, true); }

int parseExpression(const std::string& text) { return parseExpression(text.c_str()); }

int checkProgram(const char* text) { return runProgram(text, nullptr, false); }

int checkProgram(const std::string& text) { return checkProgram(text.c_str()); }

double& lookupSymbol(std::string_view name) {
  if (double* value = symbolTable().findOrInsert(name)) return *value;
  raiseSemanticError("Symbol Table Full");
  LanguageState& s = languageState();
  s.scratch = 0.0;
  return s.scratch;
}

int expressionStatus() { return languageState().status; }

const ExpressionError& expressionError() { return languageState().error; }

std::string expressionErrorText() {
  const LanguageState& s = languageState();
  if (s.status == kExpressionAccepted || s.error.message.empty()) return std::string();
  return s.error.message + ", line " + std::to_string(s.error.line) + ", column " + std::to_string(s.error.column);
}

void resetExpressionLanguage() {
  symbolTable().clear();
  languageState() = LanguageState{};
}

bool formatProgramNumber(double value, std::string& text) {
  if (!isFiniteNumber(value)) return false;
  text = formatRoundTrip(value);
  // The language reads "," as a statement separator; the C-locale form never has one, but a
  // decimal comma must never reach a program text.
  if (auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
  return true;
}

bool appendProgramAssignment(std::string& program, std::string_view name, double value) {
  std::string number;
  if (!formatProgramNumber(value, number)) return false;
  program.append(name);
  program += " = ";
  program += number;
  program += ";\n";
  return true;
}

bool prependProgramAssignment(std::string& program, std::string_view name, double value) {
  std::string statement;
  if (!appendProgramAssignment(statement, name, value)) return false;
  program.insert(0, statement);
  return true;
}

std::string resultProgram(std::string_view assignments, std::string_view expression) {
  std::string program;
  program.reserve(assignments.size() + expression.size() + 16);
  if (!assignments.empty()) {
    program.append(assignments);
    program += '\n';
  }
  program += kResultName;
  program += " = ";
  program.append(expression);
  return program;
}

bool readResult(double& value) {
  const double* found = symbolTable().find(kResultName);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Compiled programs

struct CompiledProgram::Op {
  OpCode code;
  Tok op;
  int slot;
  double number;
  const Function* function;
};

CompiledProgram::CompiledProgram() = default;
CompiledProgram::CompiledProgram(const CompiledProgram&) = default;
CompiledProgram& CompiledProgram::operator=(const CompiledProgram&) = default;
CompiledProgram::~CompiledProgram() = default;

int CompiledProgram::compile(const std::string& text) {
  ops_.clear();
  names_.clear();
  std::vector<RecordedOp> recorded;
  if (runProgram(text.c_str(), &recorded, false) != 0) return 0;
  ops_.reserve(recorded.size());
  int depth = 0;
  maxDepth_ = 0;
  for (const RecordedOp& r : recorded) {
    int slot = -1;
    if (r.code == OpCode::Load || r.code == OpCode::Store) {
      slot = slotOf(r.name);
      if (slot < 0) {
        slot = static_cast<int>(names_.size());
        names_.push_back(r.name);
      }
    }
    switch (r.code) {
      case OpCode::Number:
      case OpCode::Load: ++depth; break;
      case OpCode::Binary:
      case OpCode::Pop: --depth; break;
      case OpCode::Select: depth -= 2; break;
      case OpCode::Call: depth -= r.function->arity - 1; break;
      default: break;
    }
    maxDepth_ = std::max(maxDepth_, depth);
    ops_.push_back(Op{r.code, r.op, slot, r.number, r.function});
  }
  return 1;
}

int CompiledProgram::slotOf(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool CompiledProgram::run(double* slots, std::vector<double>& stack) const {
  stack.resize(static_cast<std::size_t>(maxDepth_) + 1);
  double* top = stack.data();  // one past the last value
  for (const Op& o : ops_) {
    switch (o.code) {
      case OpCode::Number: *top++ = o.number; break;
      case OpCode::Load: *top++ = slots[o.slot]; break;
      case OpCode::Store: {
        double& slot = slots[o.slot];
        const double value = top[-1];
        switch (o.op) {
          case Tok::PlusAssign: slot = slot + value; break;
          case Tok::MinusAssign: slot = slot - value; break;
          case Tok::StarAssign: slot = slot * value; break;
          case Tok::SlashAssign: slot = slot / value; break;
          default: slot = value; break;
        }
        top[-1] = slot;
        break;
      }
      case OpCode::Binary: {
        const double b = *--top;
        const double a = top[-1];
        double r = 0.0;
        switch (o.op) {
          case Tok::Or: r = (a != 0.0 || b != 0.0) ? 1.0 : 0.0; break;
          case Tok::And: r = (a != 0.0 && b != 0.0) ? 1.0 : 0.0; break;
          case Tok::Equal: r = a == b ? 1.0 : 0.0; break;
          case Tok::NotEqual: r = a != b ? 1.0 : 0.0; break;
          case Tok::Less: r = a < b ? 1.0 : 0.0; break;
          case Tok::LessEqual: r = a <= b ? 1.0 : 0.0; break;
          case Tok::Greater: r = a > b ? 1.0 : 0.0; break;
          case Tok::GreaterEqual: r = a >= b ? 1.0 : 0.0; break;
          case Tok::Plus: r = a + b; break;
          case Tok::Minus: r = a - b; break;
          case Tok::Star: r = a * b; break;
          case Tok::Slash:
            if (b == 0.0) return false;  // "Divide by Zero"
            r = a / b;
            break;
          default: r = std::pow(a, b); break;
        }
        top[-1] = r;
        break;
      }
      case OpCode::Negate: top[-1] = -top[-1]; break;
      case OpCode::Not: top[-1] = top[-1] == 0.0 ? 1.0 : 0.0; break;
      case OpCode::Select: {
        const double whenFalse = *--top;
        const double whenTrue = *--top;
        top[-1] = top[-1] != 0.0 ? whenTrue : whenFalse;
        break;
      }
      case OpCode::Call:
        if (o.function->arity == 1) {
          top[-1] = o.function->one(top[-1]);
        } else {
          --top;
          top[-1] = o.function->two(top[-1], top[0]);
        }
        break;
      case OpCode::Pop: --top; break;
    }
  }
  return true;
}

}  // namespace pyxtar
