#include "registry_records.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <limits>
#include <tuple>
#include <type_traits>
#include <variant>

// The registry bodies can be large (thousands of computes), so they are
// decoded straight from the parser's events: into records, or (the compact
// form) element by element into JSON text. No generic JSON tree is built;
// the free-form counter objects are carried as their text.

namespace nolt {
namespace {

// ---------------------------------------------------------------------------
// Descriptors: one per record, the only place its keys are named.

enum class Kind { Text, OptText, U32, OptU64, OptNumber, OptJson, List };

template <class T>
struct ListOf : std::false_type {};
template <class T>
struct ListOf<std::vector<T>> : std::true_type {
    using element = T;
};

template <class M>
constexpr Kind kind_of() {
    if constexpr (std::is_same_v<M, std::string>)
        return Kind::Text;
    else if constexpr (std::is_same_v<M, std::optional<std::string>>)
        return Kind::OptText;
    else if constexpr (std::is_same_v<M, std::uint32_t>)
        return Kind::U32;
    else if constexpr (std::is_same_v<M, std::optional<std::uint64_t>>)
        return Kind::OptU64;
    else if constexpr (std::is_same_v<M, std::optional<double>>)
        return Kind::OptNumber;
    else if constexpr (std::is_same_v<M, std::optional<JsonText>>)
        return Kind::OptJson;
    else {
        static_assert(ListOf<M>::value, "a record member of a kind the registry does not publish");
        return Kind::List;
    }
}

enum class Presence { Required, Defaulted };  // Defaulted: the member's initial value when missing
using enum Presence;

template <class R, class M>
struct Field {
    using Member = M;
    std::string_view key;
    Kind kind;
    bool required;
    M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member, Presence presence = Defaulted) {
    return {key, kind_of<M>(), presence == Required, member};
}

template <class R>
struct Descriptor;

template <>
struct Descriptor<RegistryNode> {
    using R = RegistryNode;
    static constexpr auto fields = std::tuple{
        field("id", &R::id, Required),
        field("label", &R::label, Required),
        field("class", &R::node_class, Required),
        field("region", &R::region, Required),
        field("status", &R::status, Required),
        field("role", &R::role),
        field("lat", &R::lat),
        field("lng", &R::lng),
    };
};

template <>
struct Descriptor<PublicCompute> {
    using R = PublicCompute;
    static constexpr auto fields = std::tuple{
        field("id", &R::id, Required),
        field("name", &R::name, Required),
        field("nodeId", &R::node_id, Required),
        field("label", &R::label),
        field("image", &R::image, Required),
        field("visibility", &R::visibility, Required),
        field("class", &R::compute_class, Required),
        field("backend", &R::backend),
        field("replicas", &R::replicas),
        field("freeSlots", &R::free_slots),
        field("status", &R::status, Required),
        field("lastSeen", &R::last_seen),
    };
};

template <>
struct Descriptor<RegistrySnapshot> {
    using R = RegistrySnapshot;
    static constexpr auto fields = std::tuple{
        field("registry", &R::registry),
        field("phase", &R::phase),
        field("updatedAt", &R::updated_at),
        field("peers", &R::peers),
        field("nodes", &R::nodes),
        field("stats", &R::stats),
        field("computes", &R::computes),
        field("computeStats", &R::compute_stats),
        field("computeAvailableMs", &R::compute_available_ms),
    };
};

template <>
struct Descriptor<ComputesResponse> {
    using R = ComputesResponse;
    static constexpr auto fields = std::tuple{
        field("registry", &R::registry),
        field("computes", &R::computes),
        field("stats", &R::stats),
        field("availableMs", &R::available_ms),
    };
};

// How many members an aggregate has: the longest brace list it accepts.
struct AnyMember {
    template <class T>
    operator T() const;  // never defined: only asked about, never called
};

template <class R, std::size_t... I>
constexpr bool brace_initializable(std::index_sequence<I...>) {
    return requires { R{(void(I), AnyMember{})...}; };
}

template <class R, std::size_t N = 0>
constexpr std::size_t member_count() {
    if constexpr (brace_initializable<R>(std::make_index_sequence<N + 1>{})) {
        return member_count<R, N + 1>();
    } else {
        return N;
    }
}

// What the decoder and the encoder read of a descriptor.
template <class R>
struct Table {
    static constexpr const auto& fields = Descriptor<R>::fields;
    static constexpr std::size_t size = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;

    template <std::size_t I>
    using Member = typename std::tuple_element_t<I, std::remove_cvref_t<decltype(fields)>>::Member;

    static constexpr std::array<std::string_view, size> keys = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::string_view, size>{std::get<I>(fields).key...};
    }
    (std::make_index_sequence<size>{});

    static constexpr std::uint64_t required_mask = []<std::size_t... I>(std::index_sequence<I...>) {
        return ((std::get<I>(fields).required ? std::uint64_t{1} << I : 0) | ... | 0);
    }
    (std::make_index_sequence<size>{});

    static constexpr bool only_text_required = []<std::size_t... I>(std::index_sequence<I...>) {
        return ((!std::get<I>(fields).required || std::get<I>(fields).kind == Kind::Text) && ...);
    }
    (std::make_index_sequence<size>{});

    static constexpr bool keys_unique = [] {
        for (std::size_t i = 0; i < size; ++i) {
            for (std::size_t j = i + 1; j < size; ++j) {
                if (keys[i] == keys[j]) return false;
            }
        }
        return true;
    }();

    // The fewest bytes one element can take in a body: its required keys
    // with empty texts, braces and a separating comma.
    static constexpr std::size_t min_encoded_size = []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::size_t{2} + ... + (std::get<I>(fields).required ? std::get<I>(fields).key.size() + 6 : 0));
    }
    (std::make_index_sequence<size>{});

    // Index of `key`, or -1.
    static int find(std::string_view key) {
        for (std::size_t i = 0; i < size; ++i) {
            if (keys[i] == key) return static_cast<int>(i);
        }
        return -1;
    }
};

template <class R>
constexpr bool descriptor_is_sound() {
    using T = Table<R>;
    static_assert(T::size <= 64, "the decoder tracks the keys of a record in 64 bits");
    static_assert(T::size == member_count<R>(), "every member of a record needs its descriptor entry");
    static_assert(T::keys_unique, "a key appears twice in one descriptor");
    static_assert(T::only_text_required, "only text keys can be required");
    return true;
}
static_assert(descriptor_is_sound<RegistryNode>() && Table<RegistryNode>::size == 8);
static_assert(descriptor_is_sound<PublicCompute>() && Table<PublicCompute>::size == 12);
static_assert(descriptor_is_sound<RegistrySnapshot>() && Table<RegistrySnapshot>::size == 9);
static_assert(descriptor_is_sound<ComputesResponse>() && Table<ComputesResponse>::size == 4);

template <class R, class F>
void for_each_field(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}, std::get<I>(Table<R>::fields)), ...);
    }
    (std::make_index_sequence<Table<R>::size>{});
}

// ---------------------------------------------------------------------------
// JSON text, written exactly as the JSON library writes it (compact, UTF-8
// kept as it is), so both forms of a document encode to the same bytes.

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
        }
    }
    out.append(text, plain);
    out += '"';
}

template <class Integer>
void append_integer(std::string& out, Integer n) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

// Numbers with a fraction keep the library's own shortest form ("48.0", "1e+100").
void append_double(std::string& out, double d) { out += Json(d).dump(); }

// Parser events carried as one value so each decision is made in one place.
using Scalar = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string*>;

void append_scalar(std::string& out, const Scalar& v) {
    std::visit(
        [&](auto x) {
            using X = decltype(x);
            if constexpr (std::is_same_v<X, std::nullptr_t>)
                out += "null";
            else if constexpr (std::is_same_v<X, bool>)
                out += x ? "true" : "false";
            else if constexpr (std::is_same_v<X, double>)
                append_double(out, x);
            else if constexpr (std::is_same_v<X, std::string*>)
                append_quoted(out, *x);
            else
                append_integer(out, x);
        },
        v);
}

// ---------------------------------------------------------------------------
// Encoding, read from the descriptors.

template <class R>
void encode_into(std::string& out, const R& record, Compact<R>* lists = nullptr);

void write(std::string& out, const std::string& text) { append_quoted(out, text); }
void write(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_quoted(out, *text);
    else
        out += "null";
}
void write(std::string& out, std::uint32_t n) { append_integer(out, n); }
void write(std::string& out, const std::optional<std::uint64_t>& n) {
    if (n)
        append_integer(out, *n);
    else
        out += "null";
}
void write(std::string& out, const std::optional<double>& d) {
    if (d)
        append_double(out, *d);
    else
        out += "null";
}
void write(std::string& out, const std::optional<JsonText>& json) { out += json ? json->text : "null"; }
template <class T>
void write(std::string& out, const std::vector<T>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        encode_into(out, list[i]);
    }
    out += ']';
}

// With `lists`, list keys take their already encoded text, which is released
// as soon as it is copied.
template <class R>
void encode_into(std::string& out, const R& record, Compact<R>* lists) {
    out += '{';
    for_each_field<R>([&](auto index, const auto& f) {
        if constexpr (index.value > 0) out += ',';
        out += '"';
        out += f.key;
        out += "\":";
        if constexpr (ListOf<typename std::remove_cvref_t<decltype(f)>::Member>::value) {
            if (lists != nullptr) {
                std::string& text = lists->list(f.key);
                out += text;
                std::string().swap(text);
                return;
            }
        }
        write(out, record.*(f.member));
    });
    out += '}';
}

template <class R>
std::string encode_compact(Compact<R>&& document) {
    std::size_t size = 1024;
    for (const auto& [key, text] : document.lists) size += text.size();
    for_each_field<R>([&](auto, const auto& f) {
        if constexpr (std::is_same_v<typename std::remove_cvref_t<decltype(f)>::Member, std::optional<JsonText>>) {
            if (const auto& json = document.record.*(f.member)) size += json->text.size();
        }
    });
    std::string out;
    out.reserve(size);
    encode_into(out, document.record, &document);
    return out;
}

// ---------------------------------------------------------------------------
// Decoding, read from the same descriptors.

bool store(std::string& to, const Scalar& v) {
    if (auto* s = std::get_if<std::string*>(&v)) {
        to.assign(**s);
        return true;
    }
    return false;
}

bool store(std::optional<std::string>& to, const Scalar& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return true;
    if (auto* s = std::get_if<std::string*>(&v)) {
        to.emplace(**s);
        return true;
    }
    return false;
}

std::optional<std::uint64_t> non_negative(const Scalar& v) {
    if (auto* u = std::get_if<std::uint64_t>(&v)) return *u;
    if (auto* i = std::get_if<std::int64_t>(&v); i != nullptr && *i >= 0) return static_cast<std::uint64_t>(*i);
    return std::nullopt;
}

bool store(std::uint32_t& to, const Scalar& v) {
    const auto n = non_negative(v);
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return false;
    to = static_cast<std::uint32_t>(*n);
    return true;
}

bool store(std::optional<std::uint64_t>& to, const Scalar& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return true;
    const auto n = non_negative(v);
    if (!n) return false;
    to = *n;
    return true;
}

bool store(std::optional<double>& to, const Scalar& v) {
    return std::visit(
        [&](auto x) {
            using X = decltype(x);
            if constexpr (std::is_same_v<X, std::nullptr_t>)
                return true;
            else if constexpr (std::is_same_v<X, double> || std::is_same_v<X, std::int64_t> ||
                               std::is_same_v<X, std::uint64_t>) {
                to = static_cast<double>(x);
                return true;
            } else {
                return false;
            }
        },
        v);
}

// A null here means absent; any other scalar is kept as it is.
bool store(std::optional<JsonText>& to, const Scalar& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return true;
    to.emplace();
    append_scalar(to->text, v);
    return true;
}

template <class T>
bool store(std::vector<T>&, const Scalar&) {
    return false;  // a list must be an array, never null or a scalar
}

// Writes one free-form value as JSON text from parser events.
class TextWriter {
public:
    static constexpr std::size_t kMaxDepth = 256;

    void start(std::string* out) {
        out_ = out;
        first_.clear();
        after_key_ = false;
    }
    // False when the value nests deeper than the page should have to take.
    bool open(char bracket) {
        if (first_.size() >= kMaxDepth) return false;
        separate();
        *out_ += bracket;
        first_.push_back(true);
        return true;
    }
    // True when the value is complete.
    bool close(char bracket) {
        *out_ += bracket;
        first_.pop_back();
        return first_.empty();
    }
    void key(std::string_view k) {
        separate();
        append_quoted(*out_, k);
        *out_ += ':';
        after_key_ = true;
    }
    void scalar(const Scalar& v) {
        separate();
        append_scalar(*out_, v);
    }

private:
    void separate() {
        if (after_key_) {
            after_key_ = false;
        } else if (!first_.empty()) {
            if (!first_.back()) *out_ += ',';
            first_.back() = false;
        }
    }

    std::string* out_ = nullptr;
    std::vector<bool> first_;
    bool after_key_ = false;
};

using RecordRef = std::variant<RegistrySnapshot*, ComputesResponse*, RegistryNode*, PublicCompute*>;

constexpr int kNoKey = -1;       // between keys
constexpr int kUnknownKey = -2;  // the value of a key the record does not list: skipped

// One open JSON container on the way down from the document root.
struct ObjectFrame {
    RecordRef record;
    std::uint64_t seen = 0;
    int pending = kNoKey;
};
template <class T>
struct ListFrame {
    std::vector<T>* records;  // null when the elements go to `text`
    std::string* text;
    bool empty = true;
};
struct SkipFrame {};
struct TextFrame {};
using Frame = std::variant<ObjectFrame, ListFrame<RegistryNode>, ListFrame<PublicCompute>, SkipFrame, TextFrame>;

template <class... F>
struct Overload : F... {
    using F::operator()...;
};

template <class Root>
class Decoder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // With `compact`, the root's lists go to its texts instead of `root`.
    Decoder(Root& root, Compact<Root>* compact, std::size_t body_size)
        : root_(root), compact_(compact), body_size_(body_size) {}

    const std::string& error() const { return error_; }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(std::int64_t{v}); }
    bool number_unsigned(number_unsigned_t v) { return value(std::uint64_t{v}); }
    bool number_float(number_float_t v, const string_t&) { return value(double{v}); }
    bool string(string_t& v) { return value(&v); }
    bool binary(binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) {
        if (stack_.empty()) {
            if (started_) return fail("content after the document");
            started_ = true;
            stack_.push_back(ObjectFrame{&root_});
            return true;
        }
        return std::visit(
            Overload{
                [&](ObjectFrame& f) { return open_field(f, /*is_array=*/false); },
                [&]<class T>(ListFrame<T>& f) {
                    T* element = f.records != nullptr ? &f.records->emplace_back() : &(scratch<T>() = T{});
                    stack_.push_back(ObjectFrame{element});
                    return true;
                },
                [&](SkipFrame&) {
                    ++skip_depth_;
                    return true;
                },
                [&](TextFrame&) { return writer_.open('{') || fail("free-form value nested too deeply"); },
            },
            stack_.back());
    }

    bool end_object() {
        return std::visit(Overload{
                              [&](ObjectFrame& f) { return leave_object(f); },
                              [&]<class T>(ListFrame<T>&) { return fail("unbalanced document"); },
                              [&](SkipFrame&) { return leave_skip(); },
                              [&](TextFrame&) { return leave_text('}'); },
                          },
                          stack_.back());
    }

    bool start_array(std::size_t) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        return std::visit(
            Overload{
                [&](ObjectFrame& f) { return open_field(f, /*is_array=*/true); },
                [&]<class T>(ListFrame<T>&) { return fail("list element is not an object"); },
                [&](SkipFrame&) {
                    ++skip_depth_;
                    return true;
                },
                [&](TextFrame&) { return writer_.open('[') || fail("free-form value nested too deeply"); },
            },
            stack_.back());
    }

    bool end_array() {
        return std::visit(Overload{
                              [&](ObjectFrame&) { return fail("unbalanced document"); },
                              [&]<class T>(ListFrame<T>& f) {
                                  if (f.text != nullptr) *f.text += ']';
                                  stack_.pop_back();  // a list ends; its parent object goes on
                                  return true;
                              },
                              [&](SkipFrame&) { return leave_skip(); },
                              [&](TextFrame&) { return leave_text(']'); },
                          },
                          stack_.back());
    }

    bool key(string_t& k) {
        return std::visit(Overload{
                              [&](ObjectFrame& f) { return enter_key(f, k); },
                              [&]<class T>(ListFrame<T>&) { return fail("unbalanced document"); },
                              [&](SkipFrame&) { return true; },
                              [&](TextFrame&) {
                                  writer_.key(k);
                                  return true;
                              },
                          },
                          stack_.back());
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        if (error_.empty()) error_ = "byte " + std::to_string(position) + ": " + e.what();
        return false;
    }

    // Where a list key of record R opens: each store and open function
    // knows its member at compile time, so a key index picks it directly.
    template <class R, std::size_t I>
    static bool store_field(R& record, const Scalar& v) {
        return store(record.*(std::get<I>(Table<R>::fields).member), v);
    }
    template <class R, std::size_t I>
    static bool open_field_at(Decoder& decoder, R& record, bool is_array) {
        return decoder.open_member<R>(record.*(std::get<I>(Table<R>::fields).member), Table<R>::keys[I], is_array);
    }

    template <class R>
    struct Dispatch {
        using Store = bool (*)(R&, const Scalar&);
        using Open = bool (*)(Decoder&, R&, bool);
        static constexpr auto stores = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<Store, sizeof...(I)>{&store_field<R, I>...};
        }
        (std::make_index_sequence<Table<R>::size>{});
        static constexpr auto opens = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<Open, sizeof...(I)>{&open_field_at<R, I>...};
        }
        (std::make_index_sequence<Table<R>::size>{});
    };

private:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    template <class T>
    T& scratch() {
        return std::get<T>(scratch_);
    }

    template <class R>
    std::string wrong_kind(int index) const {
        return "wrong kind of value for \"" + std::string(Table<R>::keys[static_cast<std::size_t>(index)]) + "\"";
    }

    bool enter_key(ObjectFrame& f, const std::string& k) {
        return std::visit(
            [&]<class R>(R* /*record*/) {
                const int index = Table<R>::find(k);
                f.pending = kUnknownKey;
                if (index < 0) return true;
                const std::uint64_t bit = std::uint64_t{1} << index;
                if (f.seen & bit) return fail("duplicate key \"" + k + "\"");
                f.seen |= bit;
                f.pending = index;
                return true;
            },
            f.record);
    }

    bool value(Scalar v) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        return std::visit(Overload{
                              [&](ObjectFrame& f) {
                                  const int index = std::exchange(f.pending, kNoKey);
                                  if (index == kUnknownKey) return true;
                                  return std::visit(
                                      [&]<class R>(R* record) {
                                          return Dispatch<R>::stores[static_cast<std::size_t>(index)](*record, v) ||
                                                 fail(wrong_kind<R>(index));
                                      },
                                      f.record);
                              },
                              [&]<class T>(ListFrame<T>&) { return fail("list element is not an object"); },
                              [&](SkipFrame&) { return true; },
                              [&](TextFrame&) {
                                  writer_.scalar(v);
                                  return true;
                              },
                          },
                          stack_.back());
    }

    // An object or array opens as the value of a key of an object frame.
    bool open_field(ObjectFrame& f, bool is_array) {
        const int index = std::exchange(f.pending, kNoKey);
        if (index == kUnknownKey) {
            skip_depth_ = 1;
            stack_.push_back(SkipFrame{});
            return true;
        }
        // `f` may move when a frame is pushed; nothing below touches it.
        return std::visit(
            [&]<class R>(R* record) {
                return Dispatch<R>::opens[static_cast<std::size_t>(index)](*this, *record, is_array) ||
                       fail(wrong_kind<R>(index));
            },
            f.record);
    }

    template <class R>
    bool open_member(std::optional<JsonText>& member, std::string_view, bool is_array) {
        member.emplace();
        writer_.start(&member->text);
        writer_.open(is_array ? '[' : '{');
        stack_.push_back(TextFrame{});
        return true;
    }

    template <class R, class T>
    bool open_member(std::vector<T>& member, std::string_view key, bool is_array) {
        if (!is_array) return false;
        std::string* text = nullptr;
        if constexpr (std::is_same_v<R, Root>) {
            if (compact_ != nullptr) {
                text = &compact_->list(key);
                // Reserved, not touched: the text grows without copies and
                // unused room costs no resident memory.
                text->reserve(body_size_);
                text->assign("[");
            }
        }
        if (text == nullptr) {
            // Room for as many elements as the body could hold: the list is
            // never moved while it grows (which would hold it twice), and
            // the room it does not use is never touched, so it takes no
            // resident memory.
            member.reserve(body_size_ / Table<T>::min_encoded_size);
        }
        stack_.push_back(ListFrame<T>{text == nullptr ? &member : nullptr, text});
        return true;
    }

    template <class R, class M>
    bool open_member(M&, std::string_view, bool) {
        return false;  // a container where a scalar belongs
    }

    bool leave_object(ObjectFrame& f) {
        const bool complete = std::visit(
            [&]<class R>(R*) {
                const std::uint64_t missing = Table<R>::required_mask & ~f.seen;
                if (missing == 0) return true;
                return fail("missing required key \"" + std::string(Table<R>::keys[std::countr_zero(missing)]) + "\"");
            },
            f.record);
        if (!complete) return false;
        stack_.pop_back();
        if (!stack_.empty()) {
            std::visit(Overload{
                           [&]<class T>(ListFrame<T>& list) {
                               if (list.text == nullptr) return;
                               if (!list.empty) *list.text += ',';
                               list.empty = false;
                               encode_into(*list.text, scratch<T>());
                           },
                           [](auto&) {},
                       },
                       stack_.back());
        }
        return true;
    }

    bool leave_skip() {
        if (--skip_depth_ == 0) stack_.pop_back();
        return true;
    }

    bool leave_text(char bracket) {
        if (writer_.close(bracket)) stack_.pop_back();
        return true;
    }

    Root& root_;
    Compact<Root>* compact_;
    std::size_t body_size_;
    bool started_ = false;
    std::vector<Frame> stack_;
    std::size_t skip_depth_ = 0;
    TextWriter writer_;
    std::tuple<RegistryNode, PublicCompute> scratch_;
    std::string error_;
};

template <class Root>
std::optional<std::string> run_decoder(std::string_view body, Root& root, Compact<Root>* compact) {
    Decoder<Root> decoder(root, compact, body.size());
    bool ok = false;
    try {
        ok = Json::sax_parse(body.begin(), body.end(), &decoder, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        return std::string("invalid document: ") + e.what();
    }
    if (!ok) return decoder.error().empty() ? std::string("invalid document") : decoder.error();
    return std::nullopt;
}

template <class Root>
std::expected<Root, std::string> decode_records(std::string_view body) {
    Root root;
    if (auto error = run_decoder<Root>(body, root, nullptr)) return std::unexpected(std::move(*error));
    return root;
}

template <class Root>
std::expected<Compact<Root>, std::string> decode_compact(std::string_view body) {
    Compact<Root> compact;
    if (auto error = run_decoder(body, compact.record, &compact)) return std::unexpected(std::move(*error));
    return compact;
}

template <class R>
std::string encode_record(const R& record) {
    std::string out;
    encode_into(out, record);
    return out;
}

}  // namespace

std::expected<RegistrySnapshot, std::string> decode_registry_snapshot(std::string_view body) {
    return decode_records<RegistrySnapshot>(body);
}

std::expected<ComputesResponse, std::string> decode_computes_response(std::string_view body) {
    return decode_records<ComputesResponse>(body);
}

std::expected<Compact<RegistrySnapshot>, std::string> decode_compact_snapshot(std::string_view body) {
    return decode_compact<RegistrySnapshot>(body);
}

std::expected<Compact<ComputesResponse>, std::string> decode_compact_computes(std::string_view body) {
    return decode_compact<ComputesResponse>(body);
}

std::string encode(const RegistryNode& node) { return encode_record(node); }
std::string encode(const PublicCompute& compute) { return encode_record(compute); }
std::string encode(const RegistrySnapshot& snapshot) { return encode_record(snapshot); }
std::string encode(const ComputesResponse& response) { return encode_record(response); }
std::string encode(Compact<RegistrySnapshot>&& snapshot) { return encode_compact(std::move(snapshot)); }
std::string encode(Compact<ComputesResponse>&& response) { return encode_compact(std::move(response)); }

}  // namespace nolt
