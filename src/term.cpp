/*
 * Turns one line of typed text into a term and a query, or into nothing when it does not read as a
 * request. parse_term_input tries the readings in a fixed order: web addresses are refused, then
 * come arrow, vorn address, colon and speech. The arrow and vorn readings are final once chosen,
 * while a failed colon reading falls through to speech. Each reading passes its term through
 * normalize_term and then is_valid_term, and its query through clean_query. The functions share
 * only constant tables and keep no state between calls.
 */
#include "term.h"

#include <algorithm>
#include <array>

#include "text.h"

namespace nolt {

namespace {

// Entries are lower case because comparable_word lowers what is looked up. The array size must
// equal the number of words: a larger one would add empty entries, and a word of marks only, which
// compares as empty, would then count as filler.
constexpr std::array<std::string_view, 34> kFillerWords = {
    "hey", "hi",  "hello", "yo", "sup",    "ok",   "okay",   "alright", "please", "pls",  "plz", "um",
    "uh",  "erm", "well",  "so", "like",   "just", "can",    "could",   "would",  "will", "you", "ya",
    "the", "a",   "an",    "oh", "excuse", "me",   "pardon", "sir",     "maam",   "ma'am"};

// These are dropped from the front of a query, not before the term. "my" is here but is no filler,
// so "my garage" reads as term "my" with query "garage".
constexpr std::array<std::string_view, 22> kLeadWords = {
    "for",  "me",   "a",   "an",   "the",  "some",   "to",   "about", "please", "pls", "and",
    "then", "find", "get", "show", "open", "search", "look", "up",    "with",   "my",  "your"};

// In priority order: the first one present anywhere wins, wherever it is.
constexpr std::array<std::string_view, 5> kArrowSeparators = {"->", "\u2192", "=>", "\u2014>", "\u2013>"};

// Commas, colons and semicolons end a word for comparison but not a sentence, so a query ending in
// one of them keeps it.
constexpr std::string_view kWordEndMarks = "?;:.,!";
constexpr std::string_view kSentenceEndMarks = "?.!";

constexpr std::string_view kVornPrefix = "vorn://";
constexpr std::string_view kVornSuffix = ".vorn";
constexpr std::size_t kMaxTermLength = 63;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

// The result is a view into `s`, whose buffer must outlive it. Marks are matched byte by byte, so
// they must be ASCII.
std::string_view strip_trailing(std::string_view s, std::string_view marks) {
    while (!s.empty() && marks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return s;
}

std::string join(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
    std::string out;
    for (auto it = first; it != last; ++it) {
        if (it != first) out.push_back(' ');
        out.append(*it);
    }
    return out;
}

// A word as compared against the word lists.
std::string comparable_word(std::string_view word) { return ascii_lower(strip_trailing(word, kWordEndMarks)); }

// Upper case fails here, so text is lowered before it is filtered. Bytes of multi-byte UTF-8
// characters fail too.
bool is_term_char(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'; }

bool is_hex_digit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }

// Only meaningful for a character that passed is_hex_digit; the last line takes whatever is left
// to be A to F.
int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return ch - 'A' + 10;
}

// `at` and `length` are the byte offset and byte length of the separator in `t`. "Hey garage ->
// cheap tires" gives stripped "hey", term "garage" and query "cheap tires". Words between the term
// and the arrow survive only in raw: "garage please -> tires" has "please" in neither query nor
// stripped.
std::optional<ParsedTerm> parse_arrow(std::string_view t, std::size_t at, std::size_t length) {
    const std::string_view left = t.substr(0, at);
    FillerStrip fillers = strip_leading_fillers(left);
    // The rest is joined with plain spaces, so its first word ends at the first " ".
    const std::string_view rest = fillers.rest;
    std::string term = normalize_term(rest.substr(0, rest.find(' ')));
    if (!is_valid_term(term)) {
        // A term that is itself a filler word ("a => b -> c", "hey -> x")
        // is still the term: nothing before the arrow counts as filler then.
        const std::vector<std::string> words = tokenize(left);
        term = words.empty() ? std::string() : normalize_term(words.front());
        if (!is_valid_term(term)) return std::nullopt;
        fillers.stripped.clear();
    }
    return ParsedTerm{std::string(t), std::move(term), clean_query(t.substr(at + length)), TermForm::Arrow,
                      std::move(fillers.stripped)};
}

// The first "q" or "prompt" parameter of a query string, decoded and
// cleaned; a "#" ends the query. (navigate's prompt_as_written keeps it raw.)
std::string decoded_prompt(std::string_view query) {
    // The string is split at "&" before decoding, so an escaped "%26" stays inside its value. The
    // first matching key decides even when its value is empty: "q=&prompt=tires" gives an empty
    // result.
    query = query.substr(0, query.find('#'));
    while (true) {
        const auto amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (const auto eq = part.find('='); eq != std::string_view::npos) {
            const std::string_view key = part.substr(0, eq);
            if (key == "q" || key == "prompt") return clean_query(urlencoding_decode(part.substr(eq + 1)));
        }
        // This must come before the advance below: npos + 1 wraps to 0, which would remove nothing
        // and loop forever.
        if (amp == std::string_view::npos) return {};
        query.remove_prefix(amp + 1);
    }
}

// `lower` is `t` in ASCII lower case with the same byte length, so offsets found in one hold in
// the other. The caller has checked that it begins with "vorn:".
std::optional<ParsedTerm> parse_vorn_address(std::string_view t, std::string_view lower) {
    // The 5 is the length of "vorn:", for addresses typed without slashes, such as "vorn:garage".
    const std::string_view s = t.substr(lower.starts_with(kVornPrefix) ? kVornPrefix.size() : 5);
    // Without any delimiter the search gives npos, which min turns into the full length, leaving
    // `r` empty.
    const auto cut = std::min(s.find_first_of("/?#"), s.size());
    std::string_view host = trim(s.substr(0, cut));
    const std::string_view r = s.substr(cut);

    while (host.ends_with('.')) host.remove_suffix(1);
    std::string host_lower = ascii_lower(host);
    // The final dots are gone by now, so "garage.vorn." also loses its suffix here.
    if (host_lower.ends_with(kVornSuffix)) host_lower.resize(host_lower.size() - kVornSuffix.size());
    std::string term = normalize_term(host_lower);
    if (!is_valid_term(term)) return std::nullopt;

    std::string query;
    if (const auto question = r.find('?'); question != std::string_view::npos) {
        query = decoded_prompt(r.substr(question + 1));
    }
    if (query.empty()) {
        std::string_view path = r.substr(0, r.find_first_of("?#"));
        while (path.starts_with('/')) path.remove_prefix(1);
        if (!path.empty()) query = clean_query(urlencoding_decode(path));
    }
    const TermForm form = query.empty() ? TermForm::Bare : TermForm::Arrow;
    return ParsedTerm{std::string(t), std::move(term), std::move(query), form, {}};
}

// Splits at the first colon, so later ones stay in the query. Nothing here means the speech
// reading gets its turn: "garage:" has no right side and ends up as the bare term "garage".
std::optional<ParsedTerm> parse_colon(std::string_view t) {
    const auto colon = t.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view left = trim(t.substr(0, colon));
    const std::string_view right = trim(t.substr(colon + 1));
    // "my garage: tires" is speech about "my", not a colon request, whatever
    // white space separates the words.
    if (right.empty() || left.find('/') != std::string_view::npos || contains_unicode_space(left)) {
        return std::nullopt;
    }
    std::string term = normalize_term(left);
    if (!is_valid_term(term)) return std::nullopt;
    // The form stays Colon even if cleaning empties the query, as in "garage: please".
    return ParsedTerm{std::string(t), std::move(term), clean_query(right), TermForm::Colon, {}};
}

// "Hey garage, find me cheap tires" loses "hey", takes "garage" from "garage,", and clean_query
// drops "find me" to leave "cheap tires". Input made of fillers alone, such as "hello", is no
// request.
std::optional<ParsedTerm> parse_speech(std::string_view t) {
    FillerStrip fillers = strip_leading_fillers(t);
    const std::vector<std::string> words = tokenize(fillers.rest);
    if (words.empty()) return std::nullopt;
    // End marks go first so that normalize_term can see the suffix: "garage.vorn," would otherwise
    // become "garagevorn".
    std::string term = normalize_term(strip_trailing(words.front(), kWordEndMarks));
    if (!is_valid_term(term)) return std::nullopt;

    std::string query = clean_query(join(words.begin() + 1, words.end()));
    // "garage, cheap tires" keeps the request after the comma even when the
    // words after the term were all request words.
    if (query.empty()) {
        if (const auto comma = fillers.rest.find(','); comma != std::string::npos) {
            query = clean_query(std::string_view(fillers.rest).substr(comma + 1));
        }
    }
    const TermForm form = query.empty() ? TermForm::Bare : TermForm::Speech;
    return ParsedTerm{std::string(t), std::move(term), std::move(query), form, std::move(fillers.stripped)};
}

}  // namespace

std::string_view to_string(TermForm form) {
    switch (form) {
        case TermForm::Arrow: return "arrow";
        case TermForm::Colon: return "colon";
        case TermForm::Speech: return "speech";
        case TermForm::Bare: return "bare";
    }
    // Reached only by a value outside the enumerators.
    return "bare";
}

std::vector<std::string> tokenize(std::string_view s) {
    std::vector<std::string> words;
    std::size_t word_start = 0;
    std::size_t pos = 0;
    const auto flush = [&](std::size_t end) {
        // Empty stretches are skipped, so runs of white space and spaces at either end produce no
        // empty words.
        if (end > word_start) words.emplace_back(s.substr(word_start, end - word_start));
    };
    while (pos < s.size()) {
        const auto c = decode_utf8(s, pos);
        // Bytes that are not UTF-8 are never white space; they stay in their word.
        const std::size_t length = c ? c->length : 1;
        if (c && is_unicode_space(c->cp)) {
            flush(pos);
            word_start = pos + length;
        }
        pos += length;
    }
    // The last word has no white space after it to trigger the flush in the loop.
    flush(s.size());
    return words;
}

// Stops at the first word that is not a filler, so a later "please" stays in rest. If every word
// is a filler, rest is empty.
FillerStrip strip_leading_fillers(std::string_view s) {
    const std::vector<std::string> words = tokenize(strip_trailing(s, kSentenceEndMarks));
    FillerStrip result;
    auto first = words.begin();
    for (; first != words.end(); ++first) {
        std::string w = comparable_word(*first);
        if (!contains(kFillerWords, w)) break;
        // Stored in its compared form, so "Hey," is recorded as "hey".
        result.stripped.push_back(std::move(w));
    }
    result.rest = join(first, words.end());
    return result;
}

// One pair of matching quotes is removed, then request words, then sentence marks. Quotes followed
// by a mark, as in "'tires'?", are not at both ends and stay.
std::string clean_query(std::string_view s) {
    std::string_view t = trim(s);
    if (!t.empty() && ((t.front() == '\'' && t.back() == '\'') || (t.front() == '"' && t.back() == '"'))) {
        // A lone quote mark is both front and back, and becomes an empty query.
        t = t.size() >= 2 ? trim(t.substr(1, t.size() - 2)) : std::string_view{};
    }
    const std::vector<std::string> words = tokenize(t);
    auto first = words.begin();
    for (; first != words.end(); ++first) {
        const std::string w = comparable_word(*first);
        // A word of marks only ("?") is not a request word and ends the scan.
        if (w.empty() || !contains(kLeadWords, w)) break;
    }
    const std::string joined = join(first, words.end());
    // Removing the marks can expose a space ("tires ?"), hence the second trim. Both calls return
    // views into `joined`, so the copy is made before it goes out of scope.
    return std::string(trim(strip_trailing(joined, kSentenceEndMarks)));
}

std::string normalize_term(std::string_view s) {
    std::string_view t = trim(s);
    const std::string lower = ascii_lower(t);
    std::string_view v = lower;
    if (v.starts_with(kVornPrefix)) v.remove_prefix(kVornPrefix.size());
    if (v.ends_with(kVornSuffix)) v.remove_suffix(kVornSuffix.size());
    std::string out;
    out.reserve(v.size());
    for (const char ch : v) {
        if (is_term_char(ch)) out.push_back(ch);
    }
    return out;
}

bool is_valid_term(std::string_view t) {
    if (t.empty() || t.size() > kMaxTermLength) return false;
    if (t.front() < 'a' || t.front() > 'z') return false;
    return std::all_of(t.begin(), t.end(), is_term_char);
}

std::string urlencoding_decode(std::string_view s) {
    std::string bytes;
    bytes.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        // Both digits must lie inside the input, so "%4" at the end is copied as typed. "%41"
        // gives 4 * 16 + 1 = 65, the letter "A".
        if (ch == '%' && i + 2 < s.size() && is_hex_digit(s[i + 1]) && is_hex_digit(s[i + 2])) {
            bytes.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
            i += 2;
        } else if (ch == '+') {
            bytes.push_back(' ');
        } else {
            bytes.push_back(ch);
        }
    }
    // Validity is checked only after all bytes are gathered, because one character may span
    // several escapes, such as "%C3%A9".
    return to_valid_utf8(bytes);
}

std::optional<ParsedTerm> parse_term_input(std::string_view input) {
    const std::string_view t = trim(input);
    if (t.empty()) return std::nullopt;
    // Used for prefix tests only; the readings work on `t`, which keeps the typed case for raw and
    // query.
    const std::string lower = ascii_lower(t);
    // Web addresses are never term requests, whatever arrows or colons they hold.
    if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("ftp://")) {
        return std::nullopt;
    }

    // An arrow decides alone: a bad term before it is no request at all.
    for (const std::string_view separator : kArrowSeparators) {
        if (const auto at = t.find(separator); at != std::string_view::npos) {
            return parse_arrow(t, at, separator.size());
        }
    }
    // Returned even when empty, so a bad address is not read again as a colon request for the term
    // "vorn".
    if (lower.starts_with("vorn:")) return parse_vorn_address(t, lower);
    if (auto colon = parse_colon(t)) return colon;
    return parse_speech(t);
}

Json to_json(const ParsedTerm& parsed) {
    Json j = Json::object();
    j["raw"] = parsed.raw;
    j["term"] = parsed.term;
    j["query"] = parsed.query;
    j["form"] = std::string(to_string(parsed.form));
    // Created as an array up front, so it is written as an empty list when no filler was dropped.
    j["stripped"] = Json::array();
    for (const auto& word : parsed.stripped) j["stripped"].push_back(word);
    return j;
}

// These spans point at constants with static storage, so they stay valid for the whole run.
std::span<const std::string_view> filler_words() { return kFillerWords; }
std::span<const std::string_view> lead_words() { return kLeadWords; }
std::span<const std::string_view> arrow_separators() { return kArrowSeparators; }

}  // namespace nolt
