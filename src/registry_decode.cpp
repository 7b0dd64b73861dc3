// The decoders declared in registry_records.h. The registry bodies can be
// large (thousands of computes), so they are decoded straight from the
// parser's events: into records, (the compact form) element by element into
// JSON text, or (a selection) element by element past a compute filter. No
// generic JSON tree is built; the free-form counter objects are carried as
// their text.
#include <bit>
#include <exception>
#include <limits>
#include <tuple>
#include <variant>

#include "json_writer.h"
#include "registry_fields.h"
#include "registry_records.h"

namespace nolt {
namespace {

using namespace registry_fields;

// Each store overload puts one scalar into a member and returns false for a kind the member does
// not take; value() turns that into the "wrong kind of value" error. A plain string refuses null,
// while the optional overloads accept it.
bool store(std::string& to, const JsonScalar& v) {
    if (auto* s = std::get_if<const std::string*>(&v)) {
        to.assign(**s);
        return true;
    }
    return false;
}

// Null returns without touching `to`, which relies on the record being fresh: the member is still
// empty because a repeated key is refused before it gets here. The key still counts as seen, so
// null satisfies the required-key check.
bool store(std::optional<std::string>& to, const JsonScalar& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return true;
    if (auto* s = std::get_if<const std::string*>(&v)) {
        to.emplace(**s);
        return true;
    }
    return false;
}

// The parser reports integers as signed or unsigned, so both are accepted when not negative. A
// float is refused even when it is whole: 3 passes, while 3.0 and -1 give nullopt.
std::optional<std::uint64_t> non_negative(const JsonScalar& v) {
    if (auto* u = std::get_if<std::uint64_t>(&v)) return *u;
    if (auto* i = std::get_if<std::int64_t>(&v); i != nullptr && *i >= 0) return static_cast<std::uint64_t>(*i);
    return std::nullopt;
}

bool store(std::uint32_t& to, const JsonScalar& v) {
    const auto n = non_negative(v);
    // The range is checked before the cast, which would otherwise wrap: 4294967296 would be stored
    // as 0.
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return false;
    to = static_cast<std::uint32_t>(*n);
    return true;
}

bool store(std::optional<std::uint64_t>& to, const JsonScalar& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return true;
    const auto n = non_negative(v);
    if (!n) return false;
    to = *n;
    return true;
}

// Takes either kind of integer as well as a float, so a coordinate written as 52 is accepted.
// Booleans reach the last branch and are refused instead of becoming 0.0 or 1.0.
bool store(std::optional<double>& to, const JsonScalar& v) {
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
bool store(std::optional<JsonText>& to, const JsonScalar& v) {
    if (std::holds_alternative<std::nullptr_t>(v)) return true;
    to.emplace();
    append_json_scalar(to->text, v);
    return true;
}

template <class T>
bool store(std::vector<T>&, const JsonScalar&) {
    return false;  // a list must be an array, never null or a scalar
}

using RecordRef = std::variant<RegistrySnapshot*, ComputesResponse*, RegistryNode*, PublicCompute*>;

constexpr int kNoKey = -1;       // between keys
constexpr int kUnknownKey = -2;  // the value of a key the record does not list: skipped

// One open JSON container on the way down from the document root.
struct ObjectFrame {
    // Not owned: points to the root, to an element inside a list's vector, or to the decoder's
    // scratch record. An element pointer is used only until its object closes, before the next
    // element is added.
    RecordRef record;
    // One bit per key index of the record's table, set by enter_key. It serves both the duplicate
    // check and the required-key check, and limits a table to 64 keys.
    std::uint64_t seen = 0;
    // The table index of the key whose value comes next, or one of the two negative constants.
    // Negative values must never reach the dispatch arrays.
    int pending = kNoKey;
};
// The elements of a list go to `records`, to `text`, or (both null) to the
// decoder's selection.
template <class T>
struct ListFrame {
    std::vector<T>* records;
    std::string* text;
    // True until the first element is written to `text`, so that a comma goes only between
    // elements. The other two modes do not use it.
    bool empty = true;
};
// One SkipFrame or TextFrame stands for a whole nested value, however deep. The nesting inside is
// tracked by skip_depth_ or by writer_, not by further frames.
struct SkipFrame {};
struct TextFrame {};
using Frame = std::variant<ObjectFrame, ListFrame<RegistryNode>, ListFrame<PublicCompute>, SkipFrame, TextFrame>;

// Joins several lambdas into one visitor for std::visit, so each frame kind gets its own branch
// and a kind left out fails to compile.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};

// The computes a filter keeps as a document streams past, and how many went by.
struct Selecting {
    const ComputeFilter& keep;
    ComputeSelection selection;

    // Receives the scratch record once its object has closed and passed its required-key check.
    // Moving out of it is fine because start_object resets the scratch before the next element.
    // `total` counts rejected computes too.
    void take(PublicCompute& compute) {
        ++selection.total;
        if (keep(compute.name)) selection.kept.push_back(std::move(compute));
    }
    void take(RegistryNode&) {}  // checked, then dropped
};

// Handler for the parser's events. The top of stack_ decides what an event means: a field of a
// record, an element of a list, part of a skipped value, or part of a free-form text. A callback
// that returns false stops the parse, with the reason in error_.
template <class Root>
class Decoder : JsonEventTypes {
public:
    // The elements of the root's lists go into `root`; with `compact`, to its
    // texts instead; with `selecting`, past its filter (one of the two at most).
    Decoder(Root& root, Compact<Root>* compact, Selecting* selecting, std::size_t body_size)
        : root_(root), compact_(compact), selecting_(selecting), body_size_(body_size) {}

    const std::string& error() const { return error_; }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(std::int64_t{v}); }
    bool number_unsigned(number_unsigned_t v) { return value(std::uint64_t{v}); }
    bool number_float(number_float_t v, const string_t&) { return value(double{v}); }
    // Passes a pointer to the parser's own string, valid only during this call, so whatever keeps
    // the text must copy it before returning.
    bool string(string_t& v) { return value(static_cast<const std::string*>(&v)); }
    bool binary(binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) {
        // An empty stack means either that nothing was read yet or that the root has already
        // closed; started_ tells the two apart.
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
                    // The scratch record is reset for each element because a null leaves its
                    // member untouched. Without the reset, a compute with a null "lastSeen" would
                    // inherit the value of the compute before it.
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
                                  // Completes the "[" that open_member wrote, so an empty array
                                  // comes out as "[]".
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
        // Keys inside a skipped value are ignored entirely, so duplicates there are not noticed.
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
        // Keeps an earlier, more specific reason if one is set. Returning false ends the parse.
        if (error_.empty()) error_ = "byte " + std::to_string(position) + ": " + e.what();
        return false;
    }

    // Where the value of key I of record R goes: each store (a scalar) and
    // open (an object or array) function knows its member at compile time,
    // so a key's index picks it directly.
    template <class R, std::size_t I>
    static bool store_field(R& record, const JsonScalar& v) {
        return store(record.*(std::get<I>(Table<R>::fields).member), v);
    }
    template <class R, std::size_t I>
    static bool open_field_at(Decoder& decoder, R& record, bool is_array) {
        return decoder.open_member<R>(record.*(std::get<I>(Table<R>::fields).member), Table<R>::keys[I], is_array);
    }

    // Two arrays of function pointers per record type, both indexed by the key's position in
    // Table<R>. A key's index therefore leads to its member without a switch, and a key added to
    // the table gets its entries here by itself.
    template <class R>
    struct Dispatch {
        using Store = bool (*)(R&, const JsonScalar&);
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
    // Always returns false, so callers can write `return fail(...)` or `condition || fail(...)`.
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    // One scratch record per element type is enough, because neither RegistryNode nor
    // PublicCompute contains a list and so two elements are never open at once.
    template <class T>
    T& scratch() {
        return std::get<T>(scratch_);
    }

    template <class R>
    std::string wrong_kind(int index) const {
        return "wrong kind of value for \"" + std::string(Table<R>::keys[static_cast<std::size_t>(index)]) + "\"";
    }

    // Looks the key up and leaves in `pending` what value() or open_field() must do with the value
    // that follows. An unknown key is not an error: its value is skipped, and repeats of it are
    // not detected.
    bool enter_key(ObjectFrame& f, const std::string& k) {
        return std::visit(
            [&]<class R>(R* /*record*/) {
                const int index = Table<R>::find(k);
                f.pending = kUnknownKey;
                if (index < 0) return true;
                // Key index 3 gives bit 8. If that bit is already in `seen`, the key came twice
                // and the document is refused rather than letting the later value win.
                const std::uint64_t bit = std::uint64_t{1} << index;
                if (f.seen & bit) return fail("duplicate key \"" + k + "\"");
                f.seen |= bit;
                f.pending = index;
                return true;
            },
            f.record);
    }

    // All scalar events end here. An empty stack means the whole document is a bare scalar such as
    // 5.
    bool value(JsonScalar v) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        return std::visit(Overload{
                              [&](ObjectFrame& f) {
                                  // Taking the index also resets `pending`, so a key is used for
                                  // exactly one value.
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
            // Starts at 1 to count the container just opened; its own closing bracket brings the
            // count back to 0.
            skip_depth_ = 1;
            stack_.push_back(SkipFrame{});
            return true;
        }
        // `f` may move when a frame is pushed; nothing below touches it.
        return std::visit(
            [&]<class R>(R* record) {
                // A false from open_member comes before it pushes anything, so the stack still
                // matches the document when the error is set.
                return Dispatch<R>::opens[static_cast<std::size_t>(index)](*this, *record, is_array) ||
                       fail(wrong_kind<R>(index));
            },
            f.record);
    }

    // The open_member overloads are picked by the member's type: free-form text, list, or anything
    // else. This one points writer_ at the member's text, and the events that follow write into it
    // until the outermost bracket closes.
    template <class R>
    bool open_member(std::optional<JsonText>& member, std::string_view, bool is_array) {
        member.emplace();
        writer_.start(&member->text);
        writer_.open(is_array ? '[' : '{');
        stack_.push_back(TextFrame{});
        return true;
    }

    // Chooses where the elements of a list go: past the filter, into JSON text, or into the member
    // itself. An object in place of the array returns false and is reported as the wrong kind.
    template <class R, class T>
    bool open_member(std::vector<T>& member, std::string_view key, bool is_array) {
        if (!is_array) return false;
        std::string* text = nullptr;
        // Only the root's own lists can be redirected, since Compact and Selecting are tied to the
        // root document.
        if constexpr (std::is_same_v<R, Root>) {
            if (selecting_ != nullptr) {
                stack_.push_back(ListFrame<T>{nullptr, nullptr});
                return true;
            }
            if (compact_ != nullptr) {
                // list() may move the texts of other lists when it adds an entry. This pointer is
                // used only until the list closes, and no other list opens before then.
                text = &compact_->list(key);
                // Reserved, not touched: the text grows without copies and
                // unused room costs no resident memory.
                text->reserve(body_size_);
                // Replaces the "[]" that list() starts with; end_array adds the closing bracket.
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

    // Chosen for every member type the two overloads above do not match, such as strings and
    // numbers.
    template <class R, class M>
    bool open_member(M&, std::string_view, bool) {
        return false;  // a container where a scalar belongs
    }

    bool leave_object(ObjectFrame& f) {
        const bool complete = std::visit(
            [&]<class R>(R*) {
                // Required keys whose bits were never set. With a mask of 0b1011 and seen 0b0001,
                // missing is 0b1010; its lowest set bit is 1, so the error names keys[1].
                const std::uint64_t missing = Table<R>::required_mask & ~f.seen;
                if (missing == 0) return true;
                return fail("missing required key \"" + std::string(Table<R>::keys[std::countr_zero(missing)]) + "\"");
            },
            f.record);
        if (!complete) return false;
        // `f` refers to the frame removed here and must not be used afterwards. The new top, if
        // there is one, is the list that held this object.
        stack_.pop_back();
        if (!stack_.empty()) {
            std::visit(Overload{
                           [&]<class T>(ListFrame<T>& list) {
                               // Runs only for an element that passed its check, so text and
                               // filter never receive an incomplete record. In records mode
                               // nothing is left to do: the element was built in place.
                               if (list.text != nullptr) {
                                   if (!list.empty) *list.text += ',';
                                   list.empty = false;
                                   append_encoded(*list.text, scratch<T>());
                               } else if (list.records == nullptr) {
                                   selecting_->take(scratch<T>());
                               }
                           },
                           [](auto&) {},
                       },
                       stack_.back());
        }
        return true;
    }

    // For a skipped value {"a":[1]} the depth goes 1, 2, 1, 0, and only the last step removes the
    // frame.
    bool leave_skip() {
        if (--skip_depth_ == 0) stack_.pop_back();
        return true;
    }

    // The frame stays until close() returns true; brackets of nested values only add to the text.
    bool leave_text(char bracket) {
        if (writer_.close(bracket)) stack_.pop_back();
        return true;
    }

    Root& root_;
    Compact<Root>* compact_;
    Selecting* selecting_;
    // Used only to size reservations, as an upper bound on what the lists can need.
    std::size_t body_size_;
    bool started_ = false;
    std::vector<Frame> stack_;
    std::size_t skip_depth_ = 0;
    JsonValueWriter writer_;
    std::tuple<RegistryNode, PublicCompute> scratch_;
    std::string error_;
};

// Returns the error text, or nullopt on success, so a value here means failure. On failure `root`
// may be partly filled, and the callers below drop it.
template <class Root>
std::optional<std::string> run_decoder(std::string_view body, Root& root, Compact<Root>* compact,
                                       Selecting* selecting = nullptr) {
    Decoder<Root> decoder(root, compact, selecting, body.size());
    bool ok = false;
    try {
        // The final `true` is the parser's strict mode: anything but whitespace after the document
        // is an error.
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
    // The same object is passed twice: its record takes the scalars and free-form texts, while its
    // `lists` take the encoded arrays.
    if (auto error = run_decoder(body, compact.record, &compact)) return std::unexpected(std::move(*error));
    return compact;
}

template <class Root>
std::expected<ComputeSelection, std::string> select_from(std::string_view body, const ComputeFilter& keep) {
    Root root;  // keeps the document's scalars and counters, never its lists
    Selecting selecting{keep, {}};
    if (auto error = run_decoder<Root>(body, root, nullptr, &selecting)) return std::unexpected(std::move(*error));
    // The explicit move is needed because a member of a local is not moved implicitly on return;
    // without it all kept computes would be copied.
    return std::move(selecting.selection);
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

// The caller states the kind of document; it is not detected from the body. The body is then held
// to the key table of that kind.
std::expected<ComputeSelection, std::string> select_computes(std::string_view body, RegistryDocument document,
                                                             const ComputeFilter& keep) {
    return document == RegistryDocument::Snapshot ? select_from<RegistrySnapshot>(body, keep)
                                                  : select_from<ComputesResponse>(body, keep);
}

}  // namespace nolt
