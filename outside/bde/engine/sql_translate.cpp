// The dialect translator (rules in sql_translate.h): a lexer, then one walk
// over the tokens that keeps a frame per parenthesis level.
#include "outside/bde/engine/sql_translate.h"
#include "outside/bde/engine/ascii.h"
#include <set>

namespace bde {

// Without a session the picture comes from a default-built SessionFormats. It is static because a
// reference is returned, which must outlive the call.
const BdeDateFormat& SessionDatePicture(const Database& db) {
  static const SessionFormats standard;
  return db.session ? db.session->formats.date : standard.date;
}

// A string is taken for a date when it starts with a digit and ParseDate accepts it under the
// session's picture. With a day.month.year picture, 01.02.2024 becomes 2024-02-01 and compares
// with stored dates. Right after LIKE the text is a pattern and stays as typed.
std::string LiteralValue(const Database& db, const std::string& text, bool afterLike) {
  int32_t days;
  if (!afterLike && !text.empty() && AsciiDigit(static_cast<unsigned char>(text[0])) &&
      ParseDate(text, SessionDatePicture(db), days))
    return DaysToIso(days);
  return text;
}

namespace {

// FormOf writes the type as a letter counted from 'a' in this order, so Ident is a, SQuote is c
// and Number is d.
enum class T { Ident, DQuote, SQuote, Number, Punct, End };
// A default Tok has type End, which is how Lex closes its list.
struct Tok {
  T type = T::End;
  std::string text;  // unquoted content for DQuote and SQuote
};

std::string AsciiUpperText(std::string s) {
  for (char& c : s) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
  return s;
}

// Bytes from 0x80 up count as letters, so a name whose letters take several bytes in UTF-8 stays
// one token.
bool IsIdentChar(unsigned char c) { return AsciiAlnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

// Splits the statement into tokens and closes the list with an End token. False means an unclosed
// quote or a semicolon before the end, which TranslateSql answers with a syntax error.
bool Lex(const std::string& s, std::vector<Tok>& out) {
  out.reserve(s.size() / 4 + 2);
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (AsciiSpace(c)) { ++i; continue; }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {  // comment to end of line
      while (i < s.size() && s[i] != '\n') ++i;
      // The line break is left in place and the next turn skips it as white space.
      continue;
    }
    Tok t;
    if (c == '\'' || c == '"') {
      t.type = c == '\'' ? T::SQuote : T::DQuote;
      ++i;
      for (;;) {
        const size_t quote = s.find(static_cast<char>(c), i);
        if (quote == std::string::npos) return false;
        t.text.append(s, i, quote - i);
        i = quote + 1;
        // A doubled quote stands for one quote and the string goes on: 'it''s' first gives it,
        // then one quote, then s, so the token's text is it's.
        if (i < s.size() && static_cast<unsigned char>(s[i]) == c) { t.text += s[i]; ++i; continue; }
        break;
      }
    } else if (AsciiDigit(c) || (c == '.' && i + 1 < s.size() && AsciiDigit(static_cast<unsigned char>(s[i + 1])))) {
      // A leading point starts a number only when a digit follows it. The point in t.col therefore
      // stays punctuation and still separates alias and column.
      t.type = T::Number;
      const size_t from = i;
      while (i < s.size() && (AsciiDigit(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                              ((s[i] == 'e' || s[i] == 'E') && i + 1 < s.size() &&
                               (AsciiDigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '-' || s[i + 1] == '+'))))
        ++i;
      t.text.assign(s, from, i - from);
    } else if (IsIdentChar(c)) {
      t.type = T::Ident;
      const size_t from = i;
      while (i < s.size() && IsIdentChar(static_cast<unsigned char>(s[i]))) ++i;
      t.text.assign(s, from, i - from);
    } else {
      t.type = T::Punct;
      // the operators of two characters: <> != <= >= || ==
      const char n = i + 1 < s.size() ? s[i + 1] : '\0';
      // Two-character operators must be one token: the walk compares whole token texts, such as !=
      // when it rewrites it, and Emit may put a space between tokens.
      const bool pair = (c == '<' && (n == '>' || n == '=')) || ((c == '!' || c == '>' || c == '=') && n == '=') ||
                        (c == '|' && n == '|');
      t.text.assign(s, i, pair ? 2 : 1);
      i += t.text.size();
    }
    out.push_back(std::move(t));
  }
  // one statement per call: a closing ";" is allowed, any other is an error
  if (!out.empty() && out.back().type == T::Punct && out.back().text == ";") out.pop_back();
  // A semicolon inside a string does not count here, because it is part of an SQuote or DQuote
  // token and not punctuation.
  for (const Tok& t : out)
    if (t.type == T::Punct && t.text == ";") return false;
  // The End token has empty text, so code that looks one token ahead compares against it without
  // matching a word or sign. Translator::Next also stops at it.
  out.push_back(Tok{});
  return true;
}

// Words that cannot be an alias written without AS: in FROM t WHERE, the WHERE must not become the
// alias of t. Step also uses the set to keep these words from being looked up as columns.
const std::set<std::string>& Reserved() {
  static const std::set<std::string> r = {
      "WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "FULL", "CROSS", "ON", "GROUP", "ORDER",
      "HAVING", "UNION", "SET", "VALUES", "LIMIT", "AS", "NATURAL", "USING", "EXCEPT", "INTERSECT",
      "SELECT", "FROM", "INTO", "BY", "AND", "OR", "NOT"};
  return r;
}

// Doubles each quote inside the text, the reverse of what Lex does: it's is written as 'it''s'.
// The copying goes run by run, from one quote to the next.
std::string QuoteLiteral(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '\'';
  for (size_t at = 0;;) {
    const size_t quote = s.find('\'', at);
    if (quote == std::string::npos) {
      out.append(s, at, std::string::npos);
      break;
    }
    out.append(s, at, quote + 1 - at);
    out += '\'';
    at = quote + 1;
  }
  out += '\'';
  return out;
}

const BdeDateFormat& DatePicture(const Database& db) { return SessionDatePicture(db); }

// A string literal as the translation writes it.
std::string LiteralText(const Database& db, const std::string& text, bool afterLike) {
  // UseKept calls this too, so a literal put into a kept translation is spelled exactly as a fresh
  // walk would spell it.
  return QuoteLiteral(LiteralValue(db, text, afterLike));
}

// A literal whose value the translation only writes out, never reads: a
// string, or a plain decimal number (digits, or digits.digits).
bool ValueToken(const Tok& t) {
  // 12 and 12.5 pass; .5, 12., 1.2.3 and 1e5 do not. FormOf leaves out the values of tokens that
  // pass, while the others stay in the form with their full text.
  if (t.type == T::SQuote) return true;
  if (t.type != T::Number || t.text.empty() || !AsciiDigit(static_cast<unsigned char>(t.text.front())) ||
      !AsciiDigit(static_cast<unsigned char>(t.text.back())))
    return false;
  bool point = false;
  for (char c : t.text) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!AsciiDigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// What a translation was made from beyond the statement's form: where it
// wrote each literal, which literals it read, whether a table name needed
// a look at the disk.
struct Recording {
  // One Recording serves both walks. Marks in looked add up over the two, while slots are filled
  // by the second walk alone.
  explicit Recording(size_t tokens) : looked(tokens, false) {}
  std::vector<KeptTranslation::Slot> slots;
  std::vector<bool> looked;  // by token
  bool mayVary = false;
  // Tokens that are not value literals need no mark, since FormOf already puts their text into the
  // form.
  void Look(const std::vector<Tok>& toks, size_t at) {
    if (at < looked.size() && ValueToken(toks[at])) looked[at] = true;
  }
};

enum class FrameKind { Normal, Substring, Cast };
// The state of one parenthesis level. A "(" pushes a fresh frame and its ")" pops it, so a comma
// or a clause word inside parentheses does not disturb the clause around them.
struct Frame {
  FrameKind kind = FrameKind::Normal;
  bool expectTable = false, inFromList = false, inSet = false;
  // The function's name depends on the type, which is read after the expression, so FinishCast
  // inserts it here later.
  size_t castPos = 0;       // where the function name goes
  bool castInType = false;
  std::vector<Tok> castType;
  // A column adds 1 and other operands and operators add 2, so a total of exactly 1 means the
  // expression is a single column. FinishCast relies on this.
  int exprTokens = 0;
  uint16_t colType = 0;     // type of the expression when it is one column
  bool inSelectList = false;
  // Empty when no bde_money( is open at this level, which lets CloseMoney be called at every
  // possible end of a value.
  std::string moneyClose;   // closes the bde_money( of a money value being assigned
  bool insertColumns = false, insertValues = false;
  size_t valueIndex = 0;    // of the value in a VALUES row
};

// Walks the tokens once, writing SQLite text into sql. It is run twice because a select list names
// columns before FROM names their tables: the first run collects the tables in out, the second
// finds them there and can tell money columns from others.
class Translator {
 public:
  // With final false the walk adds to out.tables. With final true it leaves them alone and notes
  // the literal slots instead.
  Translator(Database& db, const std::vector<Tok>& toks, TranslatedSql& out, bool final, Recording* rec)
      : db_(db), t_(toks), out_(out), final_(final), rec_(rec) {}

  uint16_t Run() {
    std::string head = AsciiUpperText(t_[0].text);
    isInsert_ = head == "INSERT";
    frames_.push_back(Frame{});
    if (head == "UPDATE") frames_.back().expectTable = true;
    size_t start = 0;
    // UPDATE is followed directly by its table, with no word such as FROM or INTO to announce it,
    // so the head is written here and the outer frame already expects a table.
    if (head == "UPDATE") { Emit("UPDATE"); start = 1; }
    for (i_ = start; t_[i_].type != T::End; ++i_) {
      uint16_t rc = Step();
      if (rc != BDE_OK) return rc;
    }
    // More than one frame left means an unclosed parenthesis.
    if (frames_.size() != 1) return BDE_QRYSYNTAX;
    // Closes the value of a last SET item that runs to the end of the statement: SET price = 5
    // with scale 2 ends as bde_money(5,2).
    CloseMoney(F());
    return BDE_OK;
  }

  std::string sql;

 private:
  // Looks ahead without moving and stops at the End token. A value literal seen this way is
  // marked, as the output may depend on it. In BETWEEN 1 AND 2 both numbers follow a word that
  // peeks for a point, so both become fixed parts of the kept translation.
  const Tok& Next(size_t k = 1) const {
    size_t j = std::min(i_ + k, t_.size() - 1);
    if (rec_) rec_->Look(t_, j);
    return t_[j];
  }
  // Puts a space between pieces except around a point, after "(" and before "," or ")".
  // lastEmitted_ holds the piece without that space, and NoteSlot uses its length to find where a
  // literal begins.
  void Emit(const std::string& s) {
    if (!sql.empty() && !s.empty()) {
      char a = sql.back(), b = s[0];
      bool glue = a == '.' || b == '.' || b == ',' || b == ')' || a == '(' ;
      if (!glue) sql += ' ';
    }
    sql += s;
    lastEmitted_ = s;
  }
  Frame& F() { return frames_.back(); }

  // An empty alias matches every table, and the first table in statement order that has the column
  // wins. FieldByName counts from 1 and gives 0 for no such field. In the first walk a select list
  // finds nothing yet, because its tables come later.
  const FieldDef* FieldOf(const std::string& alias, const std::string& col, Driver* driver = nullptr) {
    for (const TableRef& r : out_.tables) {
      if (!r.table) continue;
      if (!alias.empty() && AsciiUpperText(r.alias) != AsciiUpperText(alias)) continue;
      int n = r.table->meta.FieldByName(col);
      if (!n) continue;
      if (driver) *driver = r.table->driver;
      return &r.table->meta.fields[n - 1];
    }
    return nullptr;
  }

  // Money columns hold whole 10^-scale units. An expression reads them in
  // currency units (column / 10^scale: the division of a whole number by an
  // exact power of ten gives the double nearest the decimal value, the one
  // a literal of that value gives); a bare column of the answer keeps its
  // units, so the answer field stays a money field of the same value.
  bool BareSelectItem(size_t after) const {
    // An item is bare when it stands directly after SELECT, DISTINCT, ALL or a comma and nothing
    // continues it. SELECT price, name keeps price in stored units, while SELECT price*2 does not.
    if (frames_.size() != 1 || !frames_.back().inSelectList) return false;
    std::string prev = AsciiUpperText(lastEmitted_);
    if (prev != "SELECT" && prev != "DISTINCT" && prev != "ALL" && prev != ",") return false;
    const Tok& n = t_[std::min(after, t_.size() - 1)];
    if (rec_) rec_->Look(t_, std::min(after, t_.size() - 1));
    if (n.type == T::End || n.text == ",") return true;
    if (n.type != T::Ident) return false;
    std::string word = AsciiUpperText(n.text);
    // These words carry an expression on but are not in Reserved(), so without this set price LIKE
    // would be read as price with the alias LIKE.
    static const std::set<std::string> operators = {"LIKE", "BETWEEN", "IN", "IS", "GLOB", "COLLATE", "ESCAPE"};
    // Any other unreserved word here is an alias written without AS, as in SELECT price cost FROM
    // t, and the column is still bare.
    return word == "FROM" || word == "AS" || (!Reserved().count(word) && !operators.count(word));
  }

  // The position of the token after the column is passed in because a qualified column takes three
  // tokens and a plain one takes one.
  void EmitColumn(const std::string& text, const FieldDef* fd, size_t after) {
    if (fd && fd->type == BDE_FLD_BCD && !BareSelectItem(after)) Emit("(" + text + "/" + MoneyDivisor(*fd) + ")");
    else Emit(text);
  }

  // The value assigned to a money column becomes its stored units.
  void OpenMoney(Frame& f, const FieldDef* target) {
    // Values for other columns, or for a column that was not found, are written without the
    // wrapper.
    if (!target || target->type != BDE_FLD_BCD) return;
    Emit("bde_money(");
    f.moneyClose = "," + std::to_string(MoneyScale(*target)) + ")";
  }
  // Must run before the comma, the parenthesis or the clause word that ends the value is written;
  // otherwise that text would land inside the call. Calling it with nothing open does nothing.
  void CloseMoney(Frame& f) {
    if (f.moneyClose.empty()) return;
    sql += f.moneyClose;
    lastEmitted_ = ")";
    f.moneyClose.clear();
  }
  // Finds the field that the value at this position goes to: by name through the column list when
  // the statement has one, otherwise by the table's own field order. Null when there are more
  // values than columns or the name is unknown.
  const FieldDef* InsertTarget(size_t index) {
    if (!insertTable_) return nullptr;
    if (!insertColumns_.empty()) {
      if (index >= insertColumns_.size()) return nullptr;
      int n = insertTable_->meta.FieldByName(insertColumns_[index]);
      return n ? &insertTable_->meta.fields[n - 1] : nullptr;
    }
    return index < insertTable_->meta.fields.size() ? &insertTable_->meta.fields[index] : nullptr;
  }

  // SUM, TOTAL, AVG, MIN or MAX of one money column: over the stored units
  // (exact integer arithmetic), turned into currency units once at the end.
  // A dBASE number with decimals (the form of money in dBASE tables) holds
  // decimal text: its sums are taken over the whole units of its decimals.
  bool MoneyAggregate(const std::string& up) {
    // Takes only a lone column, plain or qualified. SUM(price*2) is refused here and goes through
    // the ordinary walk, where price is divided before the multiplication.
    if (up != "SUM" && up != "TOTAL" && up != "AVG" && up != "MIN" && up != "MAX") return false;
    if (Next().text != "(") return false;
    std::string alias, col, text;
    size_t used;
    if (Next(2).type == T::Ident && Next(3).text == ")") {
      col = Next(2).text;
      text = col;
      used = 3;
    } else if (Next(2).type == T::Ident && Next(3).text == "." &&
               (Next(4).type == T::Ident || Next(4).type == T::DQuote) && Next(5).text == ")") {
      alias = Next(2).text;
      col = Next(4).text;
      text = alias + "." + (Next(4).type == T::DQuote ? QuoteIdent(col) : col);
      used = 5;
    } else {
      return false;
    }
    Driver driver = Driver::Paradox;
    const FieldDef* fd = FieldOf(alias, col, &driver);
    if (!fd) return false;
    if (fd->type == BDE_FLD_FLOAT && driver == Driver::Dbase && fd->units2 > 0 && fd->units2 <= 9 &&
        up != "MIN" && up != "MAX") {
      // With two decimals the unit is 100 and SUM(amt) becomes (SUM(CAST(round(amt*100) AS
      // INTEGER))/100.0). The .0 matters: SQLite drops the fraction when it divides one integer by
      // another.
      std::string unit = "1" + std::string(static_cast<size_t>(fd->units2), '0');
      Emit("(" + up + "(CAST(round(" + text + "*" + unit + ") AS INTEGER))/" + unit + ".0)");
    } else if (fd->type == BDE_FLD_BCD) {
      Emit("(" + up + "(" + text + ")/" + MoneyDivisor(*fd) + ")");
    } else {
      return false;
    }
    // Leaves i_ on the closing parenthesis, and the loop in Run steps past it. For SUM(col) that
    // is three tokens after the word SUM.
    i_ += used;
    F().exprTokens += 2;
    prevWord_.clear();
    return true;
  }

  // Gives 0 for an unknown column. Step relies on that to tell a column from other words, such as
  // function names.
  uint16_t ColumnType(const std::string& alias, const std::string& col) {
    for (const TableRef& r : out_.tables) {
      if (!r.table) continue;
      if (!alias.empty() && AsciiUpperText(r.alias) != AsciiUpperText(alias)) continue;
      int n = r.table->meta.FieldByName(col);
      if (n) return r.table->meta.fields[n - 1].type;
    }
    return 0;
  }

  // Reads a table name with its extension and alias and leaves i_ on the last token used. The
  // table is opened here, so an error from AcquireTable ends the translation with the table's name
  // in LastError().
  uint16_t TableRefAt() {
    const Tok& t = t_[i_];
    // A single-quoted table name has the same token type as a value, so it is marked; otherwise
    // two statements on different tables could share a kept translation.
    if (rec_) rec_->Look(t_, i_);
    std::string name = t.text;
    // An unquoted goods.db arrives as three tokens and is joined again here. Only DB and DBF are
    // taken as extensions.
    if (t.type == T::Ident && Next().text == "." && Next(2).type == T::Ident &&
        (AsciiUpperText(Next(2).text) == "DB" || AsciiUpperText(Next(2).text) == "DBF")) {
      name += "." + Next(2).text;
      i_ += 2;
    }
    std::string alias;
    if (Next().type == T::Ident && AsciiUpperText(Next().text) == "AS" && Next(2).type == T::Ident) {
      alias = Next(2).text;
      i_ += 2;
    } else if (Next().type == T::Ident && !Reserved().count(AsciiUpperText(Next().text))) {
      alias = Next().text;
      i_ += 1;
    }
    std::string full;
    Driver kind;
    // the statement is UTF-8 by now; file names are ANSI text
    if (!ResolveTableName(db_, FromUtf8(name, 1251, nullptr), nullptr, full, kind, rec_ ? &rec_->mayVary : nullptr))
      return BDE_QRYSYNTAX;
    std::shared_ptr<Table> table;
    uint16_t rc = AcquireTable(db_, full, kind, table);
    if (rc != BDE_OK) { LastError().table = name; return rc; }
    if (alias.empty()) {
      // Without an alias the table goes by its bare file name: c:\data\goods.db gives goods.
      size_t slash = name.find_last_of("\\/:");
      alias = slash == std::string::npos ? name : name.substr(slash + 1);
      size_t dot = alias.find('.');
      if (dot != std::string::npos) alias.resize(dot);
    }
    // The second walk starts with this list already filled; adding again would list each table
    // twice.
    if (!final_) out_.tables.push_back(TableRef{name, alias, table});
    // The first table of an INSERT is the one written. Tables met later, in a SELECT that feeds
    // it, must not replace it.
    if (isInsert_ && !insertTable_) { insertTable_ = table; insertTableAt_ = i_; }
    Emit(table->sqlName);
    if (!isInsert_) Emit("AS " + QuoteIdentSimple(alias));
    F().expectTable = false;
    return BDE_OK;
  }

  static std::string QuoteIdentSimple(const std::string& s) { return QuoteIdent(s); }

  // LIKE must be the word directly before the string for it to count as a pattern. Only
  // single-quoted strings are noted as slots, because the text of a double-quoted one stays in the
  // form.
  void Literal(const std::string& text) {
    const bool afterLike = AsciiUpperText(prevWord_) == "LIKE";
    Emit(LiteralText(db_, text, afterLike));
    F().exprTokens += 2;  // a literal is not a column
    if (t_[i_].type == T::SQuote) NoteSlot(true, afterLike);
  }

  // The literal just written is one of the statement's values.
  void NoteSlot(bool quoted, bool afterLike) {
    // Must be called right after Emit, while lastEmitted_ is still the literal: its length is
    // taken back from the end of sql to find the start. Positions from the first walk would be
    // useless, as its text is thrown away.
    if (!rec_ || !final_) return;
    KeptTranslation::Slot slot;
    slot.token = i_;
    slot.end = sql.size();
    slot.begin = sql.size() - lastEmitted_.size();
    slot.quoted = quoted;
    slot.afterLike = afterLike;
    rec_->slots.push_back(slot);
  }

  // Translates the token at i_ and may move i_ to the last token it used. The branches depend on
  // their order: words with a special meaning in the current frame are tested before the general
  // keyword and column rules.
  uint16_t Step() {
    const Tok& t = t_[i_];
    std::string up = t.type == T::Ident ? AsciiUpperText(t.text) : std::string();
    // This reference is into frames_, so it must not be used after a push_back, which may move the
    // frames. The branches that push update f first and reach the new frame through F().
    Frame& f = F();
    // After AS the tokens are collected as the type, not written. In CAST(x AS CHAR(10)) the ")"
    // after 10 belongs to the type, and the next one, met at depth 0, goes on to end the cast.
    if (f.kind == FrameKind::Cast && f.castInType && !(t.type == T::Punct && (t.text == ")" && depthInType_ == 0))) {
      if (t.text == "(") ++depthInType_;
      if (t.text == ")") --depthInType_;
      // The width is used by FinishCast and not written as a value, so CHAR(10) and CHAR(20) must
      // not share one kept translation.
      if (rec_) rec_->Look(t_, i_);
      f.castType.push_back(t);
      return BDE_OK;
    }
    if (t.type == T::Ident) {
      // SUBSTRING(a FROM 2 FOR 3) becomes substr(a, 2, 3). This has to come before the general
      // FROM rule, which would expect a table next.
      if (f.kind == FrameKind::Substring && (up == "FROM" || up == "FOR")) { Emit(","); prevWord_ = up; return BDE_OK; }
      if (f.kind == FrameKind::Cast && up == "AS") { f.castInType = true; depthInType_ = 0; return BDE_OK; }
      if (f.expectTable) { prevWord_.clear(); return TableRefAt(); }
      if (f.insertColumns) insertColumns_.push_back(t.text);
      if (MoneyAggregate(up)) return BDE_OK;
      if (up == "FROM" || up == "JOIN") {
        f.inSelectList = false;
        Emit(up);
        f.expectTable = true;
        // While this is set, a comma at the same level announces another table. JOIN leaves it as
        // it was.
        f.inFromList = up == "FROM" || f.inFromList;
        f.inSet = false;
        prevWord_ = up;
        return BDE_OK;
      }
      if (up == "INTO" && isInsert_) { Emit(up); f.expectTable = true; prevWord_ = up; return BDE_OK; }
      if (up == "WHERE" || up == "GROUP" || up == "ORDER" || up == "HAVING" || up == "UNION" ||
          up == "VALUES" || up == "LIMIT" || up == "ON" || up == "SELECT") {
        // A clause word ends the last value of a SET list, so its bde_money( is closed before
        // WHERE is written. The word itself is written further down, as a reserved word.
        CloseMoney(f);
        f.inFromList = false;
        f.inSet = false;
        f.inSelectList = up == "SELECT";
        // Stays set for the rest of the walk, so each row of VALUES (...), (...) is treated as a
        // row of values.
        if (up == "VALUES" && isInsert_ && frames_.size() == 1) valuesNext_ = true;
      }
      if (up == "SET") { f.inSet = true; Emit(up); prevWord_ = up; return BDE_OK; }
      if (up == "TRUE" || up == "FALSE") { Emit(up == "TRUE" ? "'T'" : "'F'"); f.exprTokens += 2; return BDE_OK; }
      if ((up == "UPPER" || up == "LOWER") && Next().text == "(") {
        Emit(up == "UPPER" ? "bde_upper" : "bde_lower");
        f.exprTokens += 2;
        return BDE_OK;
      }
      if (up == "SUBSTRING" && Next().text == "(") {
        Emit("substr(");
        // Skips the "(", which was already written as part of substr(. The matching ")" pops the
        // frame and is written as usual.
        ++i_;
        f.exprTokens += 2;
        frames_.push_back(Frame{FrameKind::Substring});
        return BDE_OK;
      }
      if (up == "CAST" && Next().text == "(") {
        f.exprTokens += 2;
        Emit("");
        // The space is added by hand because castPos must point just behind it, where the function
        // name will go.
        if (!sql.empty() && sql.back() != '(' && sql.back() != ' ') sql += ' ';
        Frame c;
        c.kind = FrameKind::Cast;
        c.castPos = sql.size();
        sql += "(";
        lastEmitted_ = "(";
        ++i_;
        frames_.push_back(c);
        return BDE_OK;
      }
      // SET col = value or SET h.col = value on a money column
      if (f.inSet && (AsciiUpperText(prevWord_) == "SET" || lastEmitted_ == ",")) {
        size_t eq = 0;
        std::string alias, col;
        if (Next().text == "=") { col = t.text; eq = 1; }
        else if (Next().text == "." && (Next(2).type == T::Ident || Next(2).type == T::DQuote) && Next(3).text == "=") {
          alias = t.text;
          col = Next(2).text;
          eq = 3;
        }
        const FieldDef* fd = eq ? FieldOf(alias, col) : nullptr;
        if (fd && fd->type == BDE_FLD_BCD) {
          // The target is written without its alias, then the equals sign, then the opened
          // wrapper: SET h.price = 5 with scale 2 becomes the quoted name price = bde_money(5,2).
          // i_ stops on the equals sign so that it is not written twice.
          Emit(QuoteIdent(col));
          Emit("=");
          OpenMoney(f, fd);
          i_ += eq;
          prevWord_.clear();
          return BDE_OK;
        }
      }
      // UPDATE t h SET h.col = ...: the target loses its qualifier
      if (f.inSet && Next().text == "." && (Next(2).type == T::Ident || Next(2).type == T::DQuote) &&
          Next(3).text == "=" && (AsciiUpperText(prevWord_) == "SET" || lastEmitted_ == ",")) {
        Emit(QuoteIdent(Next(2).text));
        i_ += 2;
        prevWord_.clear();
        return BDE_OK;
      }
      // alias.column
      if (Next().text == "." && (Next(2).type == T::Ident || Next(2).type == T::DQuote)) {
        std::string col = Next(2).text;
        if (Next(2).type == T::Ident && col == "*") col = "*";
        // The third token after the alias is the one behind the column, which decides whether the
        // column is a bare select item.
        EmitColumn(t.text + "." + (Next(2).type == T::DQuote ? QuoteIdent(col) : col), FieldOf(t.text, col), i_ + 3);
        f.colType = ColumnType(t.text, col);
        f.exprTokens += 1;
        i_ += 2;
        prevWord_.clear();
        return BDE_OK;
      }
      // Reserved words and the names in an INSERT column list are not looked up: a list of target
      // columns must hold plain names, not division expressions.
      EmitColumn(t.text, Reserved().count(up) || f.insertColumns ? nullptr : FieldOf("", t.text), i_ + 1);
      if (!Reserved().count(up)) {
        uint16_t ct = ColumnType("", t.text);
        f.colType = ct;
        // A word that is not a known column, such as a function name, counts 2, so a cast around
        // it is not taken for a cast of one column.
        f.exprTokens += ct ? 1 : 2;
      }
      prevWord_ = up;
      return BDE_OK;
    }
    if (t.type == T::DQuote) {
      if (f.expectTable) return TableRefAt();
      // In the column list a double-quoted token is a name. Elsewhere, outside a table's place or
      // a qualified column, it is a string.
      if (f.insertColumns) {
        insertColumns_.push_back(t.text);
        Emit(QuoteIdent(t.text));
        return BDE_OK;
      }
      Literal(t.text);
      prevWord_.clear();
      return BDE_OK;
    }
    if (t.type == T::SQuote) {
      if (f.expectTable) return TableRefAt();
      Literal(t.text);
      prevWord_.clear();
      return BDE_OK;
    }
    if (t.type == T::Number) {
      Emit(t.text);
      // A number in another spelling gets no slot, since its text is already part of the form.
      if (ValueToken(t)) NoteSlot(false, false);
      f.exprTokens += 2;
      prevWord_.clear();
      return BDE_OK;
    }
    // punctuation
    prevWord_.clear();
    if (t.text == "(") {
      Emit("(");
      f.exprTokens += 2;
      Frame inner;
      // Only a parenthesis directly behind the table name opens the column list; the one after
      // VALUES comes later.
      if (isInsert_ && frames_.size() == 1 && insertTable_ && i_ == insertTableAt_ + 1) {
        inner.insertColumns = true;  // INSERT INTO t (columns)
      }
      inner.insertValues = valuesNext_ && frames_.size() == 1;
      frames_.push_back(inner);
      // The first value has no comma before it, so its wrapper is opened here. Later ones are
      // opened by the comma rule.
      if (inner.insertValues) OpenMoney(F(), InsertTarget(0));
      return BDE_OK;
    }
    if (t.text == ")") {
      // The outer frame belongs to the statement itself, so a ")" with no other frame left has no
      // partner.
      if (frames_.size() < 2) return BDE_QRYSYNTAX;
      // The frame is copied before it is popped, because its open money wrapper must still be
      // closed ahead of the parenthesis.
      Frame done = frames_.back();
      frames_.pop_back();
      if (done.kind == FrameKind::Cast) return FinishCast(done);
      CloseMoney(done);
      Emit(")");
      return BDE_OK;
    }
    if (t.text == ",") {
      if (f.inFromList) f.expectTable = true;
      // The order is fixed: close the old value, write the comma, open the next. With both columns
      // money of scale 2, VALUES (1, 2) becomes (bde_money(1,2), bde_money(2,2)).
      CloseMoney(f);
      Emit(",");
      if (f.insertValues) OpenMoney(f, InsertTarget(++f.valueIndex));
      return BDE_OK;
    }
    if (t.text == "!=") { Emit("<>"); return BDE_OK; }
    if (t.text == "*" && AsciiUpperText(lastEmitted_) == "SELECT") { Emit("*"); return BDE_OK; }
    Emit(t.text);
    f.exprTokens += 2;
    return BDE_OK;
  }

  // Finishes a cast whose "(" and expression are already in sql, by inserting the function name
  // before them and adding the tail behind. CAST(name AS CHAR(10)) turns (name into bde_char(name
  // and then adds the width 10 and the column type.
  uint16_t FinishCast(const Frame& c) {
    if (c.castType.empty() || c.castType[0].type != T::Ident) return BDE_QRYSYNTAX;
    std::string type = AsciiUpperText(c.castType[0].text);
    int width = 0;
    if (c.castType.size() >= 4 && c.castType[1].text == "(" && c.castType[2].type == T::Number)
      width = atoi(c.castType[2].text.c_str());
    bool oneColumn = c.exprTokens == 1;
    std::string name, tail;
    if (type == "CHARACTER" || type == "CHAR" || type == "VARCHAR") {
      name = "bde_char";
      // Without a width 255 is passed. The column type is 0 when the expression is more than one
      // column, because colType then describes only the last column met.
      tail = ", " + std::to_string(width > 0 ? width : 255) + ", " +
             std::to_string(oneColumn ? c.colType : 0) + ")";
    } else if (type == "DATE") {
      name = "bde_date";
      tail = ")";
    } else if (type == "INTEGER" || type == "INT" || type == "SMALLINT") {
      name = "CAST";
      tail = " AS INTEGER)";
    } else if (type == "NUMERIC" || type == "DECIMAL" || type == "FLOAT" || type == "MONEY") {
      name = "CAST";
      tail = " AS REAL)";
    } else {
      name = "CAST";
      tail = " AS TEXT)";
    }
    sql.insert(c.castPos, name);
    // Text behind castPos has moved, so slots noted inside the cast move too: bde_char shifts them
    // by 8. The castPos of an outer cast lies further left and stays right.
    if (rec_)
      for (KeptTranslation::Slot& slot : rec_->slots)
        if (slot.begin >= c.castPos) { slot.begin += name.size(); slot.end += name.size(); }
    sql += tail;
    lastEmitted_ = ")";
    return BDE_OK;
  }

  Database& db_;
  const std::vector<Tok>& t_;
  TranslatedSql& out_;
  bool final_;
  Recording* rec_;
  bool isInsert_ = false;
  std::shared_ptr<Table> insertTable_;   // the table an INSERT writes
  std::vector<std::string> insertColumns_;
  size_t insertTableAt_ = 0;             // its last token
  bool valuesNext_ = false;
  size_t i_ = 0;
  int depthInType_ = 0;
  std::vector<Frame> frames_;
  // lastEmitted_ is the last piece of output, prevWord_ the last source word in capitals.
  // prevWord_ is cleared by literals and punctuation, so testing it for LIKE or SET means directly
  // before.
  std::string lastEmitted_, prevWord_;
};

// ------------------------------------------------------------- DDL ---------

bool ParseFieldType(const std::vector<Tok>& t, size_t& i, FieldDef& f) {
  // Expects i on the type word and leaves it behind the type and any NOT or NULL words, which are
  // accepted but not kept in the field. Sizes start at -1 so that a missing one can be told from a
  // given 0.
  if (t[i].type != T::Ident) return false;
  std::string type = AsciiUpperText(t[i].text);
  ++i;
  int a = -1, b = -1;
  if (t[i].text == "(") {
    ++i;
    if (t[i].type != T::Number) return false;
    a = atoi(t[i++].text.c_str());
    if (t[i].text == ",") {
      ++i;
      if (t[i].type != T::Number) return false;
      b = atoi(t[i++].text.c_str());
    }
    if (t[i].text != ")") return false;
    ++i;
  }
  if (type == "CHARACTER" || type == "CHAR" || type == "VARCHAR") {
    if (AsciiUpperText(t[i].text) == "VARYING") ++i;
    f.type = BDE_FLD_STRING; f.units1 = static_cast<int16_t>(a > 0 ? a : 1);
  } else if (type == "DATE") f.type = BDE_FLD_DATE;
  else if (type == "BOOLEAN") f.type = BDE_FLD_LOGICAL;
  else if (type == "SMALLINT") f.type = BDE_FLD_INT16;
  else if (type == "INT" || type == "INTEGER") f.type = BDE_FLD_INT32;
  else if (type == "AUTOINC") { f.type = BDE_FLD_INT32; f.subType = BDE_SUBTYPE_AUTOINC; }
  else if (type == "NUMERIC" || type == "FLOAT") {
    f.type = BDE_FLD_FLOAT;
    f.units1 = static_cast<int16_t>(a > 0 ? a : 20);
    // A missing number of decimals means 0 here but 2 for DECIMAL and MONEY below; both get 20
    // digits when no size is given.
    f.units2 = static_cast<int16_t>(b >= 0 ? b : 0);
  } else if (type == "DECIMAL" || type == "MONEY") {
    f.type = BDE_FLD_BCD;
    f.units1 = static_cast<int16_t>(a > 0 ? a : 20);
    f.units2 = static_cast<int16_t>(b >= 0 ? b : 2);
  } else if (type == "TIME") f.type = BDE_FLD_TIME;
  else if (type == "BLOB" || type == "MEMO") { f.type = BDE_FLD_BLOB; f.subType = BDE_SUBTYPE_MEMO; }
  else return false;
  while (AsciiUpperText(t[i].text) == "NOT" || AsciiUpperText(t[i].text) == "NULL") ++i;
  return true;
}

// A table or field name: plain, double-quoted, or NAME.EXT.
bool ParseName(const std::vector<Tok>& t, size_t& i, std::string& name) {
  // Moves i past the name. Only an unquoted name is joined with a following extension, as a quoted
  // one already holds it.
  if (t[i].type != T::Ident && t[i].type != T::DQuote) return false;
  name = t[i++].text;
  if (t[i - 1].type == T::Ident && t[i].text == "." && t[i + 1].type == T::Ident) {
    name += "." + t[i + 1].text;
    i += 2;
  }
  return true;
}

// Reads a parenthesized list of at least one name and leaves i behind the ")". On false i may
// stand anywhere in the list; the callers then give up the statement.
bool ParseNameList(const std::vector<Tok>& t, size_t& i, std::vector<std::string>& names) {
  if (t[i].text != "(") return false;
  ++i;
  for (;;) {
    std::string n;
    if (!ParseName(t, i, n)) return false;
    names.push_back(n);
    if (t[i].text == ",") { ++i; continue; }
    if (t[i].text == ")") { ++i; return true; }
    return false;
  }
}

// Reads table and index statements into the fields of out and writes no SQL text. On an error out
// may be partly filled, so the return code has to be checked first.
uint16_t ParseDdl(const std::vector<Tok>& t, TranslatedSql& out) {
  size_t i = 0;
  std::string w0 = AsciiUpperText(t[0].text), w1 = AsciiUpperText(t[1].text);
  if (w0 == "CREATE" && w1 == "TABLE") {
    out.kind = TranslatedSql::Kind::CreateTable;
    i = 2;
    if (!ParseName(t, i, out.tableName) || t[i].text != "(") return BDE_QRYSYNTAX;
    ++i;
    for (;;) {
      // The key clause is tested before a field definition, as PRIMARY would otherwise be read as
      // a field name. It may stand anywhere in the list.
      if (AsciiUpperText(t[i].text) == "PRIMARY" && AsciiUpperText(t[i + 1].text) == "KEY") {
        i += 2;
        if (!ParseNameList(t, i, out.primaryKey)) return BDE_QRYSYNTAX;
      } else {
        FieldDef f;
        if (!ParseName(t, i, f.name) || !ParseFieldType(t, i, f)) return BDE_QRYSYNTAX;
        out.meta.fields.push_back(f);
      }
      if (t[i].text == ",") { ++i; continue; }
      if (t[i].text == ")") { ++i; break; }
      return BDE_QRYSYNTAX;
    }
    // Text left over after the closing parenthesis makes the statement a syntax error and is not
    // ignored.
    return t[i].type == T::End ? BDE_OK : BDE_QRYSYNTAX;
  }
  if (w0 == "ALTER" && w1 == "TABLE") {
    out.kind = TranslatedSql::Kind::AlterTable;
    i = 2;
    if (!ParseName(t, i, out.tableName)) return BDE_QRYSYNTAX;
    // Each change carries its own verb: ADD a INT, DROP b gives one new field and one dropped one.
    for (;;) {
      std::string verb = AsciiUpperText(t[i].text);
      ++i;
      if (AsciiUpperText(t[i].text) == "COLUMN") ++i;
      if (verb == "ADD") {
        FieldDef f;
        if (!ParseName(t, i, f.name) || !ParseFieldType(t, i, f)) return BDE_QRYSYNTAX;
        out.meta.fields.push_back(f);
      } else if (verb == "DROP") {
        std::string n;
        if (!ParseName(t, i, n)) return BDE_QRYSYNTAX;
        out.dropFields.push_back(n);
      } else {
        return BDE_QRYSYNTAX;
      }
      if (t[i].text == ",") { ++i; continue; }
      break;
    }
    return t[i].type == T::End ? BDE_OK : BDE_QRYSYNTAX;
  }
  if (w0 == "DROP" && w1 == "TABLE") {
    out.kind = TranslatedSql::Kind::DropTable;
    i = 2;
    if (!ParseName(t, i, out.tableName)) return BDE_QRYSYNTAX;
    return t[i].type == T::End ? BDE_OK : BDE_QRYSYNTAX;
  }
  if (w0 == "CREATE" && (w1 == "INDEX" || (w1 == "UNIQUE" && AsciiUpperText(t[2].text) == "INDEX"))) {
    out.kind = TranslatedSql::Kind::CreateIndex;
    out.indexUnique = w1 == "UNIQUE";
    // UNIQUE takes one more token, so the index name is the fourth token and not the third.
    i = out.indexUnique ? 3 : 2;
    if (!ParseName(t, i, out.indexName) || AsciiUpperText(t[i].text) != "ON") return BDE_QRYSYNTAX;
    ++i;
    if (!ParseName(t, i, out.tableName) || !ParseNameList(t, i, out.indexFields)) return BDE_QRYSYNTAX;
    return t[i].type == T::End ? BDE_OK : BDE_QRYSYNTAX;
  }
  return BDE_QRYNOTSUPPORTED;
}

// SELECT * FROM t [alias] [WHERE ...] and nothing else: a live answer can be
// a cursor on t itself.
void FindLiveForm(const std::vector<Tok>& t, Database& db, TranslatedSql& out) {
  if (out.tables.size() != 1 || AsciiUpperText(t[0].text) != "SELECT" || t[1].text != "*" ||
      AsciiUpperText(t[2].text) != "FROM")
    return;
  size_t i = 3;
  while (t[i].type != T::End && AsciiUpperText(t[i].text) != "WHERE") {
    std::string u = AsciiUpperText(t[i].text);
    // A second table, grouping, ordering or a union means the answer is no longer simply rows of
    // the one table.
    if (u == "JOIN" || u == "," || u == "GROUP" || u == "ORDER" || u == "UNION") return;
    ++i;
  }
  for (size_t k = i; t[k].type != T::End; ++k) {
    std::string u = AsciiUpperText(t[k].text);
    // A SELECT behind WHERE is a subquery, which rules out the live form as well.
    if (u == "GROUP" || u == "ORDER" || u == "UNION" || u == "HAVING" || u == "SELECT") return;
  }
  out.liveable = true;
  out.liveAlias = out.tables[0].alias;
  size_t w = out.sql.find(" WHERE ");
  out.liveWhere = w == std::string::npos ? std::string() : out.sql.substr(w + 7);
  (void)db;
}


// The statement's form: its tokens, with the values of its value literals
// left out (each text carries its length, so no two token lists share one).
std::string FormOf(const std::vector<Tok>& toks) {
  // Writes each token as its type letter followed by a mark for a value or by length and text. The
  // string 'a' becomes c' and the number 5 becomes d#, so statements that differ only in such
  // values get the same form.
  std::string form;
  form.reserve(toks.size() * 8);
  for (const Tok& t : toks) {
    form += static_cast<char>('a' + static_cast<int>(t.type));
    if (ValueToken(t)) {
      form += t.type == T::SQuote ? '\'' : '#';
      continue;
    }
    // the length in groups of seven bits, the last one without the high bit
    size_t length = t.text.size();
    // The low seven bits go first: a length of 200 is written as the bytes C8 and 01.
    for (; length >= 0x80; length >>= 7) form += static_cast<char>(0x80 | (length & 0x7F));
    form += static_cast<char>(length);
    form += t.text;
  }
  return form;
}

// The kept translation when it still holds for this statement: out filled
// in, true.
bool UseKept(Database& db, const KeptTranslation& kept, const std::vector<Tok>& toks, TranslatedSql& out) {
  // Table names are resolved by folder and default driver, and date strings are read by the
  // picture, so a change in one of them makes the kept text unusable.
  if (kept.folder != db.folder || kept.defaultDriver != db.defaultDriver || !SameDatePicture(kept.date, DatePicture(db)))
    return false;
  // Literals that shaped the translation must be the same again, not just of the same type.
  for (const auto& [token, text] : kept.fixed)
    if (token >= toks.size() || toks[token].text != text) return false;
  std::vector<TableRef> tables;
  tables.reserve(kept.tables.size());
  for (const KeptTranslation::TableUse& use : kept.tables) {
    auto it = db.tables.find(use.key);
    // The very same open table is required. If it was closed and opened again, the weak pointer no
    // longer matches and the translation is refused.
    if (it == db.tables.end() || it->second != use.table.lock()) return false;
    tables.push_back(TableRef{use.name, use.alias, it->second});
  }
  std::string sql;
  sql.reserve(kept.sql.size() + 16);
  size_t at = 0;
  for (const KeptTranslation::Slot& slot : kept.slots) {
    // Copies the kept text up to each slot and writes the new literal in place of the old one.
    // This needs slots in ascending order without overlap, which KeepTranslation checks.
    sql.append(kept.sql, at, slot.begin - at);
    const Tok& t = toks[slot.token];
    sql += slot.quoted ? LiteralText(db, t.text, slot.afterLike) : t.text;
    at = slot.end;
  }
  sql.append(kept.sql, at, std::string::npos);
  // out is filled only after the checks have passed.
  out.kind = kept.select ? TranslatedSql::Kind::Select : TranslatedSql::Kind::Change;
  out.sql = std::move(sql);
  out.tables = std::move(tables);
  return true;
}

// Keeps the translation just made when it can serve the statement's form.
void KeepTranslation(Database& db, const std::string& form, const std::vector<Tok>& toks, const TranslatedSql& out,
                     const Recording& rec) {
  // mayVary means that resolving a table name depended on a look at the disk, so the same
  // statement could mean another file later.
  if (rec.mayVary) return;
  KeptTranslation kept;
  kept.select = out.kind == TranslatedSql::Kind::Select;
  kept.sql = out.sql;
  kept.slots = rec.slots;
  std::vector<bool> written(toks.size(), false);
  for (const KeptTranslation::Slot& slot : rec.slots) {
    // A literal written twice, or a slot outside the text, cannot be replaced by a single
    // insertion, so nothing is kept.
    if (written[slot.token] || slot.begin > slot.end || slot.end > out.sql.size()) return;
    written[slot.token] = true;
  }
  for (size_t i = 1; i < kept.slots.size(); ++i)
    if (kept.slots[i].begin < kept.slots[i - 1].end) return;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (!ValueToken(toks[i])) continue;
    // a value read as more than a value, or not written out: its value is
    // part of the form
    if (rec.looked[i] || !written[i]) kept.fixed.emplace_back(i, toks[i].text);
  }
  for (const TableRef& r : out.tables) {
    if (!r.table) return;
    std::string key = r.table->fullPath;
    for (char& c : key) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    auto it = db.tables.find(key);
    // UseKept finds tables through db.tables by this key, so a table not listed there under its
    // capitalized full path could never be matched again.
    if (it == db.tables.end() || it->second != r.table) return;
    kept.tables.push_back(KeptTranslation::TableUse{r.name, r.alias, key, r.table});
  }
  kept.folder = db.folder;
  kept.defaultDriver = db.defaultDriver;
  kept.date = DatePicture(db);
  db.translations.Keep(form, std::move(kept));
}

}  // namespace

uint16_t TranslateSql(Database& db, const std::string& ansiText, TranslatedSql& out) {
  out = TranslatedSql{};
  std::string text = ToUtf8(ansiText, 1251);
  std::vector<Tok> toks;
  // Two tokens are the least: a word and the End token. An empty text, or one of only comments or
  // a semicolon, leaves End alone.
  if (!Lex(text, toks) || toks.size() < 2) return BDE_QRYSYNTAX;
  std::string head = AsciiUpperText(toks[0].text);
  // These statements are parsed afresh each time and never reach the translation cache.
  if (head == "CREATE" || head == "ALTER" || head == "DROP") return ParseDdl(toks, out);
  if (head != "SELECT" && head != "INSERT" && head != "UPDATE" && head != "DELETE") return BDE_QRYNOTSUPPORTED;
  const std::string form = FormOf(toks);
  if (const KeptTranslation* kept = db.translations.Find(form)) {
    if (UseKept(db, *kept, toks, out)) {
      out.kept = kept;
      // Worked out again for each statement, because the live condition is cut from out.sql, which
      // holds this statement's own literals.
      if (out.kind == TranslatedSql::Kind::Select) FindLiveForm(toks, db, out);
      return BDE_OK;
    }
    // A kept translation that no longer holds is dropped, so that the one made below can take its
    // place under the same form.
    out = TranslatedSql{};
    db.translations.Drop(form);
  }
  out.kind = head == "SELECT" ? TranslatedSql::Kind::Select : TranslatedSql::Kind::Change;
  // the first walk learns the tables and aliases, the second writes with them
  Recording rec(toks.size());
  // Both walks share out and rec: the second needs the tables the first one found, and a literal
  // looked at in either walk has to count.
  Translator first(db, toks, out, false, &rec);
  uint16_t rc = first.Run();
  if (rc != BDE_OK) return rc;
  Translator second(db, toks, out, true, &rec);
  rc = second.Run();
  if (rc != BDE_OK) return rc;
  out.sql = second.sql;
  KeepTranslation(db, form, toks, out, rec);
  // Asked for again because KeepTranslation may decline; out.kept is then whatever the cache
  // answers for a form it does not hold.
  out.kept = db.translations.Find(form);
  if (out.kind == TranslatedSql::Kind::Select) FindLiveForm(toks, db, out);
  return BDE_OK;
}

}  // namespace bde
