/*
 * Fetches registry documents over HTTP and hands each result to a continuation as decoded records,
 * JSON text or a filtered list of computes. Requests go through get_document, which settles
 * transport and status failures before a decoder sees the body. A snapshot without computes starts
 * a second request for the compute list, and the two answers are merged before `done` runs. For
 * filtered fetches, select_computes streams the body through ComputeSieve, which checks values
 * against the key tables while keeping a stack of open containers. The blocking forms run the
 * continuation forms under run_blocking.
 */
#include "registry.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "environment.h"
#include "http.h"

namespace nolt {
namespace {

constexpr std::string_view kDecodeError = "error decoding response body";

using Body = std::expected<std::string, std::string>;

// GET with the registry's headers; non-2xx statuses become "<what> HTTP <status>".
void get_document(const HttpFetch& fetch, std::string url, std::string_view what, Then<Body> done) {
    // The callback may run after this function has returned, so it owns `done`. It holds `what`
    // only as a view, so callers must pass text that outlives the request; the ones here pass
    // string literals.
    fetch(
        HttpGet{
            .url = std::move(url),
            .timeout = kRegistryTimeout,
            .headers = {"Accept: application/json"},
        },
        [what, done = std::move(done)](HttpOutcome response) {
            if (!response) return done(std::unexpected(std::move(response.error())));
            // The accepted range is 200 to 299 inclusive, so a 304 is a failure like a 404. A 204
            // passes this test, and its empty body is then refused by the decoder.
            if (response->status < 200 || response->status > 299) {
                return done(std::unexpected(std::string(what) + " HTTP " + status_text(response->status)));
            }
            done(std::move(response->body));
        });
}

std::string computes_url(bool available_only) {
    return registry_base() + (available_only ? "/api/registry/computes?available=1" : "/api/registry/computes");
}

std::string snapshot_url() { return registry_base() + "/api/registry"; }

// Takes the success type out of the decoder's own expected and pairs it with a string error, so
// the type `done` must accept follows from the decoder passed in.
template <class Decode>
using Decoded = std::expected<typename std::invoke_result_t<Decode, std::string_view>::value_type, std::string>;

// GETs and decodes one document; the body is gone before `done` runs.
template <class Decode>
void fetch_document(const HttpFetch& fetch, std::string url, std::string_view what, Decode decode,
                    Then<Decoded<Decode>> done) {
    get_document(fetch, std::move(url), what, [decode, done = std::move(done)](Body body) {
        if (!body) return done(std::unexpected(std::move(body.error())));
        // The lambda exists for its scope: `owned` is destroyed when it returns, so a large body
        // and whatever `done` goes on to build are not in memory together. The decoded value must
        // therefore own its data and not point into the body.
        auto decoded = [&] {
            const std::string owned = std::move(*body);
            return decode(owned);
        }();
        // The decoder's detailed message is dropped here; callers get one fixed text for every
        // body that cannot be decoded.
        if (!decoded) return done(std::unexpected(std::string(kDecodeError)));
        done(std::move(*decoded));
    });
}

// ---------------------------------------------------------------------------
// select_computes: the registry decoders' rules, kept as a small schema.

enum class Shape { Text, OptText, Count, OptCount, OptNumber, FreeForm, Nodes, Computes };

// A spec's position in its table is also its bit in ObjectFrame::seen, so a table can hold at most
// 64 keys. A member pointer must agree with the shape: `text` with Text, `opt_text` with OptText,
// `count` with Count, because store() relies on fits() having checked the value for that shape.
struct KeySpec {
    std::string_view key;
    Shape shape;
    bool required = false;
    // Where a compute keeps the value (computes only; null for the rest).
    std::string PublicCompute::*text = nullptr;
    std::optional<std::string> PublicCompute::*opt_text = nullptr;
    std::uint32_t PublicCompute::*count = nullptr;
};

using enum Shape;

// No member pointers here: nodes are checked for shape and required keys, but nothing of them is
// kept.
constexpr std::array kNodeKeys{
    KeySpec{"id", Text, true},     KeySpec{"label", Text, true},  KeySpec{"class", Text, true},
    KeySpec{"region", Text, true}, KeySpec{"status", Text, true}, KeySpec{"role", OptText},
    KeySpec{"lat", OptNumber},     KeySpec{"lng", OptNumber},
};

// Not required is different from nullable. "label", "backend" and the two counts may be left out,
// and the compute then keeps its default, but an explicit null for them is refused. Of these keys
// only "lastSeen" takes null.
constexpr std::array kComputeKeys{
    KeySpec{"id", Text, true, &PublicCompute::id},
    KeySpec{"name", Text, true, &PublicCompute::name},
    KeySpec{"nodeId", Text, true, &PublicCompute::node_id},
    KeySpec{"label", Text, false, &PublicCompute::label},
    KeySpec{"image", Text, true, &PublicCompute::image},
    KeySpec{"visibility", Text, true, &PublicCompute::visibility},
    KeySpec{"class", Text, true, &PublicCompute::compute_class},
    KeySpec{"backend", Text, false, &PublicCompute::backend},
    KeySpec{"replicas", Count, false, nullptr, nullptr, &PublicCompute::replicas},
    KeySpec{"freeSlots", Count, false, nullptr, nullptr, &PublicCompute::free_slots},
    KeySpec{"status", Text, true, &PublicCompute::status},
    KeySpec{"lastSeen", OptText, false, nullptr, &PublicCompute::last_seen},
};

// No root key is required, so `{}` is a valid snapshot with a total of 0. "peers" and "nodes" are
// both checked against the node table.
constexpr std::array kSnapshotKeys{
    KeySpec{"registry", OptText},  KeySpec{"phase", OptText},         KeySpec{"updatedAt", OptText},
    KeySpec{"peers", Nodes},       KeySpec{"nodes", Nodes},           KeySpec{"stats", FreeForm},
    KeySpec{"computes", Computes}, KeySpec{"computeStats", FreeForm}, KeySpec{"computeAvailableMs", OptCount},
};

constexpr std::array kComputesResponseKeys{
    KeySpec{"registry", OptText},
    KeySpec{"computes", Computes},
    KeySpec{"stats", FreeForm},
    KeySpec{"availableMs", OptCount},
};

using Keys = std::span<const KeySpec>;

// Free-form values nest at most this deep, as the decoders take them.
constexpr std::size_t kMaxFreeFormDepth = 256;

using Scalar = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, const std::string*>;

// The parser reports non-negative integers as unsigned and negative ones as signed; both are
// accepted as long as the value is not below zero. 7 gives 7, -1 gives nothing, and 7.0 gives
// nothing because it arrives as a double.
std::optional<std::uint64_t> non_negative(const Scalar& v) {
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return *u;
    if (const auto* i = std::get_if<std::int64_t>(&v); i != nullptr && *i >= 0) return static_cast<std::uint64_t>(*i);
    return std::nullopt;
}

// Whether a scalar is a value the key takes.
bool fits(Shape shape, const Scalar& v) {
    const bool null = std::holds_alternative<std::nullptr_t>(v);
    const bool text = std::holds_alternative<const std::string*>(v);
    switch (shape) {
        case Text: return text;
        case OptText: return text || null;
        // 4294967295 fits and 4294967296 does not. This bound is what makes the narrowing cast in
        // store() lossless.
        case Count: {
            const auto n = non_negative(v);
            return n && *n <= std::numeric_limits<std::uint32_t>::max();
        }
        case OptCount: return null || non_negative(v).has_value();
        case OptNumber:
            return null || std::holds_alternative<double>(v) || std::holds_alternative<std::int64_t>(v) ||
                   std::holds_alternative<std::uint64_t>(v);
        case FreeForm: return true;
        case Nodes:
        case Computes: return false;  // a list is an array, never null or a scalar
    }
    return false;
}

// Both markers are negative so that value() can skip a scalar with one `index < 0` test, while
// real table indexes start at 0.
constexpr int kNoKey = -1;
constexpr int kUnknownKey = -2;

// `pending` carries the table index from the key event to the value event that follows it. Bit i
// of `seen` is set once keys[i] has appeared, which serves both the duplicate check and the
// required-key check.
struct ObjectFrame {
    Keys keys;
    bool is_compute = false;
    std::uint64_t seen = 0;
    int pending = kNoKey;
};
struct ListFrame {
    bool of_computes;
};
// One frame stands for a whole nested value: inner brackets change `depth` instead of pushing
// frames. It starts at 1 for the bracket that created the frame, and the frame is popped when it
// returns to 0.
struct NestedFrame {
    bool free_form;  // else the value of a key no record lists: skipped at any depth
    std::size_t depth = 1;
};
using Frame = std::variant<ObjectFrame, ListFrame, NestedFrame>;

// The event handler given to the JSON parser. Returning false from an event stops the parse, with
// the reason left in error_. An instance reads one document, since started_ and the selection are
// not reset.
class ComputeSieve {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The filter is held by reference and must outlive the sieve.
    ComputeSieve(Keys root, const ComputeFilter& keep) : root_(root), keep_(keep) {}

    // Meant for the end of a successful parse. It moves the selection out, so a second call would
    // not return the same content.
    ComputeSelection take() { return std::move(selection_); }
    const std::string& error() const { return error_; }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(std::int64_t{v}); }
    bool number_unsigned(number_unsigned_t v) { return value(std::uint64_t{v}); }
    bool number_float(number_float_t v, const string_t&) { return value(double{v}); }
    bool string(string_t& v) { return value(static_cast<const std::string*>(&v)); }
    bool binary(binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) {
        // The stack is empty both before the root opens and after it closes; started_ tells the
        // two apart.
        if (stack_.empty()) {
            if (started_) return fail("content after the document");
            started_ = true;
            stack_.push_back(ObjectFrame{root_});
            return true;
        }
        return open(/*is_array=*/false);
    }
    bool start_array(std::size_t) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        return open(/*is_array=*/true);
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        auto* object = std::get_if<ObjectFrame>(&stack_.back());
        // Keys inside a nested value are ignored, so that case succeeds without reaching fail().
        if (object == nullptr) return std::holds_alternative<NestedFrame>(stack_.back()) || fail("unbalanced document");
        // Assume the key is unlisted until the scan finds it. Setting this first also replaces
        // whatever an earlier key left in `pending`.
        object->pending = kUnknownKey;
        for (std::size_t i = 0; i < object->keys.size(); ++i) {
            if (object->keys[i].key != k) continue;
            const std::uint64_t bit = std::uint64_t{1} << i;
            // Only listed keys are tracked: a second "id" in one compute fails the document, while
            // an unlisted key may repeat freely.
            if (object->seen & bit) return fail("duplicate key \"" + k + "\"");
            object->seen |= bit;
            object->pending = static_cast<int>(i);
            break;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        if (error_.empty()) error_ = "byte " + std::to_string(position) + ": " + e.what();
        return false;
    }

private:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    bool value(const Scalar& v) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        if (std::holds_alternative<NestedFrame>(stack_.back())) return true;
        auto* object = std::get_if<ObjectFrame>(&stack_.back());
        if (object == nullptr) return fail("list element is not an object");
        // Reading the index also clears it, so one key is matched with one value.
        const int index = std::exchange(object->pending, kNoKey);
        if (index < 0) return true;
        const KeySpec& spec = object->keys[static_cast<std::size_t>(index)];
        // This check has to come before store(), which unwraps the string and the number without
        // testing them again.
        if (!fits(spec.shape, v)) return fail("wrong kind of value for \"" + std::string(spec.key) + "\"");
        if (object->is_compute) store(spec, v);
        return true;
    }

    void store(const KeySpec& spec, const Scalar& v) {
        if (spec.text != nullptr) compute_.*spec.text = *std::get<const std::string*>(v);
        if (spec.opt_text != nullptr) {
            // A null leaves the member as the fresh compute_ had it. No earlier value can be left
            // over, because the compute is reset when its object opens and duplicate keys are
            // refused.
            if (const auto* text = std::get_if<const std::string*>(&v)) compute_.*spec.opt_text = **text;
        }
        if (spec.count != nullptr) compute_.*spec.count = static_cast<std::uint32_t>(*non_negative(v));
    }

    bool open(bool is_array) {
        Frame& top = stack_.back();
        if (auto* nested = std::get_if<NestedFrame>(&top)) {
            // The free-form value's own bracket counts as level 1, so 256 nested containers pass
            // and the 257th fails. Values of unlisted keys have no such limit; for them only the
            // counter grows.
            if (nested->free_form && nested->depth >= kMaxFreeFormDepth) {
                return fail("free-form value nested too deeply");
            }
            ++nested->depth;
            return true;
        }
        auto* object = std::get_if<ObjectFrame>(&top);
        if (object == nullptr) {
            if (is_array) return fail("list element is not an object");
            const bool of_computes = std::get<ListFrame>(top).of_computes;
            if (of_computes) {
                // One compute_ is reused for the whole list, so it is reset here; otherwise a
                // compute without "label" would inherit the previous one's. The total is raised
                // before the filter is asked, so it counts rejected computes too.
                compute_ = PublicCompute{};
                ++selection_.total;
            }
            stack_.push_back(ObjectFrame{of_computes ? Keys(kComputeKeys) : Keys(kNodeKeys), of_computes});
            return true;
        }
        // Within an object the parser reports a key before its value, so the index here is either
        // kUnknownKey or a valid table position.
        const int index = std::exchange(object->pending, kNoKey);
        if (index == kUnknownKey) {
            stack_.push_back(NestedFrame{/*free_form=*/false});
            return true;
        }
        const KeySpec& spec = object->keys[static_cast<std::size_t>(index)];
        // `object` may move when a frame is pushed; it is not touched below.
        switch (spec.shape) {
            case FreeForm: stack_.push_back(NestedFrame{/*free_form=*/true}); return true;
            case Nodes:
            case Computes:
                // An object where a list belongs, such as `"nodes": {}`, leaves the switch and
                // ends in the error below.
                if (!is_array) break;
                stack_.push_back(ListFrame{spec.shape == Computes});
                return true;
            default: break;
        }
        return fail("wrong kind of value for \"" + std::string(spec.key) + "\"");
    }

    // Serves both closing events. The parser has already matched the brackets, so the top frame
    // alone decides what is ending.
    bool close() {
        Frame& top = stack_.back();
        if (auto* nested = std::get_if<NestedFrame>(&top)) {
            if (--nested->depth == 0) stack_.pop_back();
            return true;
        }
        if (std::holds_alternative<ListFrame>(top)) {
            stack_.pop_back();
            return true;
        }
        auto& object = std::get<ObjectFrame>(top);
        // Reports the first gap in table order: a node holding only "id" fails with "label".
        for (std::size_t i = 0; i < object.keys.size(); ++i) {
            if (object.keys[i].required && !(object.seen & (std::uint64_t{1} << i))) {
                return fail("missing required key \"" + std::string(object.keys[i].key) + "\"");
            }
        }
        // Copied out first because `object` refers into the frame that the next line destroys.
        const bool was_compute = object.is_compute;
        stack_.pop_back();
        // The filter sees a compute only after all its required keys were found. Moving compute_
        // away is fine since the next compute starts by assigning a new one.
        if (was_compute && keep_(compute_.name)) selection_.kept.push_back(std::move(compute_));
        return true;
    }

    Keys root_;
    const ComputeFilter& keep_;
    bool started_ = false;
    std::vector<Frame> stack_;
    PublicCompute compute_;  // the compute being read
    ComputeSelection selection_;
    std::string error_;
};

using KeptComputes = std::expected<std::vector<PublicCompute>, std::string>;

}  // namespace

std::expected<ComputeSelection, std::string> select_computes(std::string_view body, RegistryDocument document,
                                                             const ComputeFilter& keep) {
    // The two documents differ only in their root table; the spans point at constants with static
    // storage, so the sieve can hold them freely.
    ComputeSieve sieve(document == RegistryDocument::Snapshot ? Keys(kSnapshotKeys) : Keys(kComputesResponseKeys),
                       keep);
    bool ok = false;
    try {
        // The last argument asks for strict parsing: anything but whitespace after the root object
        // is an error. The catch also covers standard exceptions thrown by the filter or by an
        // allocation.
        ok = Json::sax_parse(body.begin(), body.end(), &sieve, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("invalid document: ") + e.what());
    }
    // The selection is taken only after the entire body has passed, so a document that breaks near
    // its end yields an error and no partial picks.
    if (!ok) return std::unexpected(sieve.error().empty() ? std::string("invalid document") : sieve.error());
    return sieve.take();
}

void fetch_computes(bool available_only, const HttpFetch& fetch, Then<ComputesOutcome> done) {
    fetch_document(fetch, computes_url(available_only), "computes", decode_computes_response, std::move(done));
}

ComputesOutcome fetch_computes(bool available_only) {
    return run_blocking<ComputesOutcome>(
        [&](const HttpFetch& fetch, Then<ComputesOutcome> done) { fetch_computes(available_only, fetch, done); });
}

void fetch_registry(const HttpFetch& fetch, Then<SnapshotOutcome> done) {
    // `fetch` is captured by copy because the second request starts from this continuation, when
    // the caller's reference may be gone.
    fetch_document(fetch, snapshot_url(), "registry", decode_registry_snapshot,
                   [fetch, done = std::move(done)](SnapshotOutcome snapshot) {
                       // A failure and a snapshot that has computes both end here; only a valid
                       // snapshot with an empty list goes on to the second request.
                       if (!snapshot || !snapshot->computes.empty()) return done(std::move(snapshot));
                       fetch_computes(false, fetch,
                                      [snapshot = std::move(snapshot), done](ComputesOutcome list) mutable {
                                          auto completed = std::move(snapshot);
                                          // List, counters and available time are replaced
                                          // together, so they describe the same answer. If the
                                          // request failed, the snapshot goes out with its own
                                          // values for all three.
                                          if (list) {
                                              completed->computes = std::move(list->computes);
                                              completed->compute_stats = std::move(list->stats);
                                              completed->compute_available_ms = list->available_ms;
                                          }
                                          done(std::move(completed));
                                      });
                   });
}

SnapshotOutcome fetch_registry() {
    return run_blocking<SnapshotOutcome>(
        [](const HttpFetch& fetch, Then<SnapshotOutcome> done) { fetch_registry(fetch, std::move(done)); });
}

void fetch_computes_text(bool available_only, const HttpFetch& fetch, Then<DocumentText> done) {
    fetch_document(fetch, computes_url(available_only), "computes", decode_compact_computes,
                   [done = std::move(done)](std::expected<Compact<ComputesResponse>, std::string> response) {
                       if (!response) return done(std::unexpected(std::move(response.error())));
                       done(JsonText{encode(std::move(*response))});
                   });
}

DocumentText fetch_computes_text(bool available_only) {
    return run_blocking<DocumentText>(
        [&](const HttpFetch& fetch, Then<DocumentText> done) { fetch_computes_text(available_only, fetch, done); });
}

void fetch_registry_text(const HttpFetch& fetch, Then<DocumentText> done) {
    using CompactSnapshot = std::expected<Compact<RegistrySnapshot>, std::string>;
    using CompactComputes = std::expected<Compact<ComputesResponse>, std::string>;
    fetch_document(fetch, snapshot_url(), "registry", decode_compact_snapshot,
                   [fetch, done = std::move(done)](CompactSnapshot snapshot) {
                       if (!snapshot) return done(std::unexpected(std::move(snapshot.error())));
                       // The list is already text, so emptiness is judged by its encoded form: the
                       // decoder writes "[" on opening and "]" on closing, with nothing between
                       // them for an empty array.
                       if (snapshot->list("computes") != "[]") return done(JsonText{encode(std::move(*snapshot))});
                       // Uses the compact decoder directly and not fetch_computes_text, because
                       // the list has to be spliced into the snapshot before the whole is encoded.
                       fetch_document(fetch, computes_url(false), "computes", decode_compact_computes,
                                      [snapshot = std::move(snapshot), done](CompactComputes list) mutable {
                                          auto completed = std::move(*snapshot);
                                          if (list) {
                                              // The encoded list moves over as text; its elements
                                              // are not decoded or encoded again.
                                              completed.list("computes") = std::move(list->list("computes"));
                                              completed.record.compute_stats = std::move(list->record.stats);
                                              completed.record.compute_available_ms = list->record.available_ms;
                                          }
                                          done(JsonText{encode(std::move(completed))});
                                      });
                   });
}

DocumentText fetch_registry_text() {
    return run_blocking<DocumentText>(
        [](const HttpFetch& fetch, Then<DocumentText> done) { fetch_registry_text(fetch, std::move(done)); });
}

namespace {

// GETs one document and keeps the computes `keep` picks of it, saying how
// many it held in all; the body is gone before `done` runs.
void fetch_selection(const HttpFetch& fetch, std::string url, std::string_view what, RegistryDocument document,
                     ComputeFilter keep, std::function<void(KeptComputes, std::size_t total)> done) {
    get_document(fetch, std::move(url), what, [document, keep = std::move(keep), done = std::move(done)](Body body) {
        if (!body) return done(std::unexpected(std::move(body.error())), 0);
        // Kept outside the lambda because the selection, like the body, is gone when the lambda
        // returns. It stays 0 when decoding fails.
        std::size_t total = 0;
        KeptComputes kept = [&]() -> KeptComputes {
            const std::string owned = std::move(*body);
            auto selection = select_computes(owned, document, keep);
            if (!selection) return std::unexpected(std::string(kDecodeError));
            total = selection->total;
            return std::move(selection->kept);
        }();
        done(std::move(kept), total);
    });
}

}  // namespace

void fetch_all_computes(const HttpFetch& fetch, ComputeFilter keep, Then<KeptComputes> done) {
    fetch_selection(fetch, computes_url(false), "computes", RegistryDocument::Computes, std::move(keep),
                    [done = std::move(done)](KeptComputes kept, std::size_t) { done(std::move(kept)); });
}

void fetch_registry_computes(const HttpFetch& fetch, ComputeFilter keep, Then<KeptComputes> done) {
    // `keep` is copied here and into the continuation, not moved, since the second request may
    // need the same filter.
    fetch_selection(fetch, snapshot_url(), "registry", RegistryDocument::Snapshot, keep,
                    [fetch, keep, done = std::move(done)](KeptComputes kept, std::size_t total) {
                        // Completed when the snapshot has no computes at all,
                        // not merely none that were kept.
                        if (!kept || total > 0) return done(std::move(kept));
                        fetch_all_computes(fetch, keep, [done](KeptComputes list) {
                            // The list's failure is ignored, as when a whole snapshot is completed.
                            if (!list) list.emplace();
                            done(std::move(list));
                        });
                    });
}

}  // namespace nolt
