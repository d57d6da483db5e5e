// The readers of words, quoted strings and links under the caret. Links are
// read by a small scanner of their own over the script language's token
// rules (blanks, identifiers, string literals with doubled quotes): a link
// that does not read is simply no link, with no message and no side effect
// on the compiler's lexer.
#include "editors/caret_links.h"

#include <optional>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/syntax_words.h"
#include "script/compiler/lexer.h"

// Finds what stands under a caret column in one line of text: a word, a quoted string or a link
// split into a file and a routine. LinkAtColumn looks back from the column for the start of each
// link form and hands that position to a parser, which reads forward with a TLinkScanner. When no
// form reads, it falls back to the bare word, provided the column is not in a quoted string.
// Quoted strings are found through a mask with one character per position. Positions are 1-based
// outside the scanner and 0-based inside it.
int (*SyntaxWordLookup)(const ShortStr& word) = [](const ShortStr& word) {
  return int(LookupSyntaxWord(word.View()));
};

namespace {

struct TWordSpan {
  int Start;   // 1-based
  int Length;
};

// Visits the longest runs of non-separators from left to right until visit answers false. "ab, cd"
// with the usual separators gives the spans {1, 2} and {5, 2}.
template <class Visit>
void ForEachWord(const ShortStr& line, const TCharSet& separators, Visit visit) {
  const std::string_view text = line.View();
  int i = 0;
  const int n = int(text.size());
  while (i < n) {
    while (i < n && separators[uint8_t(text[size_t(i)])]) ++i;
    const int start = i;
    while (i < n && !separators[uint8_t(text[size_t(i)])]) ++i;
    // Separators at the end of the line leave i equal to start, so no empty word is reported.
    if (i > start && !visit(TWordSpan{start + 1, i - start})) return;
  }
}

ShortStr Part(const ShortStr& line, int start, int length) {
  return ShortStr(line.View().substr(size_t(start - 1), size_t(length)));
}

// The nearest start of text at or before the column; 0 when none.
int NearestBefore(const ShortStr& line, std::string_view text, int column, bool ignoreCase = false) {
  // A position found in the upper-cased copy is used as one in the original line, so upper-casing
  // has to keep every character in its place.
  const std::string subject = ignoreCase ? UpperShort(line).Str() : line.Str();
  const std::string wanted = ignoreCase ? UpperShort(ShortStr(text)).Str() : std::string(text);
  // Only the start of the match is bound by the column; the match itself may run past it. In
  // "x*~f(" both column 2 and column 3 find "*~" at 2. A column below 1 or an empty line gives 0.
  for (int p = std::min(column, int(subject.size())); p >= 1; --p)
    if (subject.compare(size_t(p - 1), wanted.size(), wanted) == 0) return p;
  return 0;
}

bool IsWholeIdentifier(std::string_view text) {
  if (text.empty() || !IsIdentifierStart(text[0])) return false;
  for (char c : text)
    if (!IsIdentifierChar(c)) return false;
  return true;
}

ShortStr WithDefaultExtension(const ShortStr& name, const char* extension) {
  ShortStr out;
  DefaultFileExt(name, ShortStr(extension), out);
  return out;
}

// A scan over one line from a column; every read answers whether the
// expected token was there.
class TLinkScanner {
 public:
  // The column must be at least 1, since 0 would wrap around as an unsigned index. The parsers get
  // theirs from NearestBefore, after its 0 has been ruled out.
  TLinkScanner(const ShortStr& line, int column) : text_(line.View()), at_(size_t(column - 1)) {}

  // A failed read consumes nothing but blanks, so the caller can go on to try another token at the
  // same place.
  bool Char(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Keyword(std::string_view word) {
    SkipBlanks();
    // The position never passes the end of the text, so this subtraction cannot wrap.
    if (text_.size() - at_ < word.size()) return false;
    if (CompareShortNoCase(ShortStr(text_.substr(at_, word.size())), ShortStr(word)) != 0) return false;
    const size_t end = at_ + word.size();
    // The keyword must end here: a longer identifier that merely begins with it does not count.
    if (end < text_.size() && IsIdentifierChar(text_[end])) return false;
    at_ = end;
    return true;
  }
  bool Name(ShortStr& name) {
    SkipBlanks();
    if (at_ >= text_.size() || !IsIdentifierStart(text_[at_])) return false;
    const size_t start = at_;
    while (at_ < text_.size() && IsIdentifierChar(text_[at_])) ++at_;
    // The stored name is cut to the limit, but the position has passed the whole identifier, so
    // the next read does not start in its middle.
    name = ShortStr(text_.substr(start, std::min<size_t>(at_ - start, ShortNameLimit)));
    return true;
  }
  // A name with an optional library prefix: ["lib"].name or lib!name.
  bool QualifiedName() {
    SkipBlanks();
    ShortStr ignored;
    if (at_ < text_.size() && text_[at_] == '[') {
      ++at_;
      if (!String(ignored) || !Char(']') || !Char('.')) return false;
    }
    if (!Name(ignored)) return false;
    // The loop accepts several prefixes, as in a!b!name. Blanks may follow the "!" but not precede
    // it.
    while (at_ < text_.size() && text_[at_] == '!') {
      ++at_;
      if (!Name(ignored)) return false;
    }
    return true;
  }
  bool String(ShortStr& value) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    std::string read;
    // A doubled quote adds one quote and skips its partner: "a""b" reads as a"b. Both the position
    // and value change only once the closing quote is found.
    for (size_t i = at_ + 1; i < text_.size(); ++i) {
      if (text_[i] != '"') {
        read += text_[i];
      } else if (i + 1 < text_.size() && text_[i + 1] == '"') {
        read += '"';
        ++i;
      } else {
        at_ = i + 1;
        value = ShortStr(read);
        return true;
      }
    }
    return false;  // not closed on the line
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && IsBlankChar(text_[at_])) ++at_;
  }
  std::string_view text_;
  size_t at_;
};

// *~run("base", "calc(x, y)") gives the file base with the extension LVL and the routine calc. The
// name before the parenthesis is checked but not used, and nothing after the second string is
// examined.
bool ParseStarLink(const ShortStr& line, int at, char marker, ShortStr& file, ShortStr& routine) {
  TLinkScanner scan(line, at);
  ShortStr library, called;
  if (!scan.Char('*') || !scan.Char(marker) || !scan.QualifiedName() || !scan.Char('(') || !scan.String(library) ||
      !scan.Char(',') || !scan.String(called))
    return false;
  const std::string_view text = called.View();
  file = WithDefaultExtension(TrimShort(library), "LVL");
  routine = TrimShort(ShortStr(text.substr(0, text.find('('))));
  return true;
}

// "<file> name": the file between the angle brackets, the rest the name.
void SplitTypicalOperationName(const ShortStr& text, ShortStr& file, ShortStr& name) {
  const std::string_view view = text.View();
  const size_t open = view.find('<');
  // The closing bracket is sought only after the opening one, so ">a<b" has no file part and is
  // taken whole as the name.
  const size_t close = open == std::string_view::npos ? open : view.find('>', open);
  if (close == std::string_view::npos) {
    file = ShortStr();
    name = TrimShort(text);
    return;
  }
  file = TrimShort(ShortStr(view.substr(open + 1, close - open - 1)));
  // Text on both sides of the brackets is joined: "Pay <ops> tax" keeps both words in the name.
  name = TrimShort(ShortStr(std::string(view.substr(0, open)) + std::string(view.substr(close + 1))));
}

bool ParseTypicalOperation(const ShortStr& line, int at, const ShortStr& keyword, ShortStr& file, ShortStr& routine) {
  TLinkScanner scan(line, at);
  ShortStr text;
  if (!scan.Keyword(keyword.View()) || !scan.Char('(') || !scan.String(text) || !scan.Char(')')) return false;
  ShortStr named;
  SplitTypicalOperationName(text, named, routine);
  file = named.Empty() ? ShortStr("*.TOP") : WithDefaultExtension(named, "TOP");
  return true;
}

bool ParseBracketLink(const ShortStr& line, int at, ShortStr& file, ShortStr& routine) {
  TLinkScanner scan(line, at);
  ShortStr library, name;
  if (!scan.Char('[') || !scan.String(library) || !scan.Char(']') || !scan.Char('.') || !scan.Name(name))
    return false;
  ShortStr second;
  // The last name wins: ["base"].form.calc leads to calc. If no name follows the second dot, the
  // first one stays.
  if (scan.Char('.') && scan.Name(second)) name = second;
  file = WithDefaultExtension(TrimShort(library), "LVL");
  routine = name;
  return true;
}

bool ParseColonLink(const ShortStr& line, int at, ShortStr& file, ShortStr& routine) {
  TLinkScanner scan(line, at);
  ShortStr library, name;
  // Here the second string must itself be an identifier; unlike in a star link, an argument list
  // is not cut off.
  if (!scan.Char(':') || !scan.Char('(') || !scan.String(library) || !scan.Char(',') || !scan.String(name) ||
      !IsWholeIdentifier(name.View()))
    return false;
  file = WithDefaultExtension(TrimShort(library), "LVL");
  routine = name;
  return true;
}

}  // namespace

const TCharSet& WordSeparators() {
  static const TCharSet set = [] {
    TCharSet s;
    auto range = [&](int from, int to) {
      for (int c = from; c <= to; ++c) s.set(size_t(c));
    };
    range(0, 47);
    range(58, 64);
    range(91, 94);
    range(96, 96);
    range(123, 191);
    return s;
  }();
  return set;
}

void WordAtOrBefore(int column, const ShortStr& line, const TCharSet& separators, ShortStr& word) {
  word = ShortStr();
  // Each word starting at or before the column replaces the one before, so the last stays even if
  // the column is past its end: in "ab  cd" column 4 still gives "ab".
  ForEachWord(line, separators, [&](TWordSpan w) {
    if (w.Start > column) return false;
    word = Part(line, w.Start, w.Length);
    return true;
  });
}

void WordAround(int column, const ShortStr& line, const TCharSet& separators, ShortStr& word) {
  word = ShortStr();
  ForEachWord(line, separators, [&](TWordSpan w) {
    if (w.Start > column) return false;
    if (w.Start < column && column < w.Start + w.Length) {
      word = Part(line, w.Start, w.Length);
      return false;
    }
    return true;
  });
}

std::string QuoteMask(const ShortStr& line, char quote) {
  const std::string_view text = line.View();
  std::string mask(text.size(), '_');
  bool inside = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!inside) {
      if (text[i] == quote) mask[i] = '(', inside = true;
    } else if (text[i] != quote) {
      mask[i] = 't';
    } else if (i + 1 < text.size() && text[i + 1] == quote) {
      mask[i] = mask[i + 1] = 'q';
      ++i;
    } else {
      mask[i] = ')', inside = false;
    }
  }
  return mask;
}

void QuotedTextAt(int column, char quote, const ShortStr& line, ShortStr& text) {
  text = ShortStr();
  const std::string mask = QuoteMask(line, quote);
  const int length = int(mask.size());
  if (column < 1 || column > length || mask[size_t(column - 1)] == '_') return;
  int open = 0, close = 0;
  for (int p = column - 1; p >= 1 && open == 0; --p)
    if (mask[size_t(p - 1)] == '(') open = p;
  // The search starts at the column itself, so a caret on the closing quote still belongs to the
  // string.
  for (int p = column; p <= length && close == 0; ++p)
    if (mask[size_t(p - 1)] == ')') close = p;
  if (open == 0 || close == 0 || open >= close) return;
  std::string content;
  for (int p = open + 1; p < close; ++p) {
    content += line.View()[size_t(p - 1)];
    if (mask[size_t(p - 1)] == 'q' && p + 1 < close && mask[size_t(p)] == 'q') ++p;  // a doubled quote reads as one
  }
  text = ShortStr(content);
}

void QuotedStringAt(int column, const ShortStr& line, ShortStr& text) {
  ShortStr doubled, single;
  QuotedTextAt(column, '"', line, doubled);
  QuotedTextAt(column, '\'', line, single);
  // With nested quotes the shorter content is the inner one: on the b of 'a "b" c' the result is
  // b. An empty result never beats a filled one.
  text = doubled.Empty() || (!single.Empty() && single.Length() <= doubled.Length()) ? single : doubled;
}

bool LinkAtColumn(int column, const ShortStr& line, ShortStr& file, ShortStr& routine) {
  file = ShortStr();
  routine = ShortStr();
  for (char marker : {'~', '#'}) {
    const char star[3] = {'*', marker, 0};
    // A star mark anywhere before the column decides the matter: if it does not parse, the search
    // ends without trying the other forms.
    if (const int at = NearestBefore(line, star, column)) {
      if (ParseStarLink(line, at, marker, file, routine)) return true;
      file = routine = ShortStr();
      return false;
    }
  }
  const ShortStr keyword = LoadResString(kTextTypicalOperationBuiltin);
  if (!keyword.Empty())
    if (const int at = NearestBefore(line, keyword.View(), column, true))
      if (ParseTypicalOperation(line, at, keyword, file, routine)) return true;
  const int bracket = NearestBefore(line, "[", column);
  const int paren = NearestBefore(line, "(", column);
  const int colon = NearestBefore(line, ":", column);
  // The nearest opening mark picks the form. In :("base", "calc") at column 5 the colon is at 1
  // and the parenthesis at 2, so the colon link is tried; a "[" after the last "(" means a bracket
  // link.
  if (bracket != 0 && paren < bracket) {
    if (ParseBracketLink(line, bracket, file, routine)) return true;
  } else if (paren != 0 && colon != 0 && colon < paren) {
    if (ParseColonLink(line, colon, file, routine)) return true;
  }
  file = routine = ShortStr();
  ShortStr quoted, word;
  QuotedStringAt(column, line, quoted);
  if (!quoted.Empty()) return false;
  WordAround(column, line, WordSeparators(), word);
  // Words that begin with a digit and words of the syntax list are no routines. Without a lookup
  // function the second test is skipped.
  if (!IsWholeIdentifier(word.View()) || (SyntaxWordLookup && SyntaxWordLookup(word) != 0)) return false;
  routine = word;
  return true;
}

// Looser than the fallback in LinkAtColumn: syntax words and numbers are accepted too, and the
// file always stays empty.
bool PlainWordAt(int column, const ShortStr& line, ShortStr& file, ShortStr& word) {
  file = ShortStr();
  word = ShortStr();
  ShortStr quoted;
  QuotedStringAt(column, line, quoted);
  if (!quoted.Empty()) return false;
  WordAround(column, line, WordSeparators(), word);
  return !word.Empty();
}
