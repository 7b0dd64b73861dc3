#include "registry_records.h"

#include <array>
#include <limits>
#include <span>
#include <type_traits>
#include <variant>

// The registry bodies can be large (thousands of computes), so they are
// decoded straight from the parser's events into the records: no generic
// JSON tree is built except for the two free-form counter objects.

namespace nolt {
namespace {

enum class Kind { Text, OptText, U32, OptU64, OptNumber, OptJson, NodeList, ComputeList };

struct Field {
    std::string_view key;
    Kind kind;
    bool required;
};

enum class Record { Snapshot, Computes, Node, Compute };

constexpr std::array kSnapshotFields{
    Field{"registry", Kind::OptText, false},   Field{"phase", Kind::OptText, false},
    Field{"updatedAt", Kind::OptText, false},  Field{"peers", Kind::NodeList, false},
    Field{"nodes", Kind::NodeList, false},     Field{"stats", Kind::OptJson, false},
    Field{"computes", Kind::ComputeList, false}, Field{"computeStats", Kind::OptJson, false},
    Field{"computeAvailableMs", Kind::OptU64, false},
};

constexpr std::array kComputesFields{
    Field{"registry", Kind::OptText, false},
    Field{"computes", Kind::ComputeList, false},
    Field{"stats", Kind::OptJson, false},
    Field{"availableMs", Kind::OptU64, false},
};

constexpr std::array kNodeFields{
    Field{"id", Kind::Text, true},       Field{"label", Kind::Text, true},
    Field{"class", Kind::Text, true},    Field{"region", Kind::Text, true},
    Field{"status", Kind::Text, true},   Field{"role", Kind::OptText, false},
    Field{"lat", Kind::OptNumber, false}, Field{"lng", Kind::OptNumber, false},
};

constexpr std::array kComputeFields{
    Field{"id", Kind::Text, true},          Field{"name", Kind::Text, true},
    Field{"nodeId", Kind::Text, true},      Field{"label", Kind::Text, false},
    Field{"image", Kind::Text, true},       Field{"visibility", Kind::Text, true},
    Field{"class", Kind::Text, true},       Field{"backend", Kind::Text, false},
    Field{"replicas", Kind::U32, false},    Field{"freeSlots", Kind::U32, false},
    Field{"status", Kind::Text, true},      Field{"lastSeen", Kind::OptText, false},
};

std::span<const Field> fields_of(Record record) {
    switch (record) {
        case Record::Snapshot: return kSnapshotFields;
        case Record::Computes: return kComputesFields;
        case Record::Node: return kNodeFields;
        case Record::Compute: return kComputeFields;
    }
    return {};
}

// Where a decoded value lands inside the record being filled.
using Slot = std::variant<std::string*, std::optional<std::string>*, std::uint32_t*,
                          std::optional<std::uint64_t>*, std::optional<double>*,
                          std::optional<Json>*, std::vector<RegistryNode>*,
                          std::vector<PublicCompute>*>;

Slot slot_of(RegistrySnapshot& s, std::size_t field) {
    switch (field) {
        case 0: return &s.registry;
        case 1: return &s.phase;
        case 2: return &s.updated_at;
        case 3: return &s.peers;
        case 4: return &s.nodes;
        case 5: return &s.stats;
        case 6: return &s.computes;
        case 7: return &s.compute_stats;
        default: return &s.compute_available_ms;
    }
}

Slot slot_of(ComputesResponse& r, std::size_t field) {
    switch (field) {
        case 0: return &r.registry;
        case 1: return &r.computes;
        case 2: return &r.stats;
        default: return &r.available_ms;
    }
}

Slot slot_of(RegistryNode& n, std::size_t field) {
    switch (field) {
        case 0: return &n.id;
        case 1: return &n.label;
        case 2: return &n.node_class;
        case 3: return &n.region;
        case 4: return &n.status;
        case 5: return &n.role;
        case 6: return &n.lat;
        default: return &n.lng;
    }
}

Slot slot_of(PublicCompute& c, std::size_t field) {
    switch (field) {
        case 0: return &c.id;
        case 1: return &c.name;
        case 2: return &c.node_id;
        case 3: return &c.label;
        case 4: return &c.image;
        case 5: return &c.visibility;
        case 6: return &c.compute_class;
        case 7: return &c.backend;
        case 8: return &c.replicas;
        case 9: return &c.free_slots;
        case 10: return &c.status;
        default: return &c.last_seen;
    }
}

constexpr std::size_t kUnknownField = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNoField = kUnknownField - 1;

// One open JSON container on the way down from the document root.
struct Frame {
    enum class Type { Object, NodeList, ComputeList, Skip, Build } type;
    // Object frames: which record, where it lives, which keys were seen,
    // and the field whose value comes next.
    Record record = Record::Snapshot;
    void* target = nullptr;
    std::uint32_t seen = 0;
    std::size_t pending = kNoField;
    // List frames: the vector being filled.
    void* list = nullptr;
};

// Builds one free-form JSON value (the counter objects) from parser events.
class JsonBuilder {
public:
    explicit JsonBuilder(Json* root) : root_(root) {}

    void key(std::string& k) { key_ = std::move(k); }
    void scalar(Json value) { place(std::move(value)); }
    // Returns false when the value nests deeper than the encoder may later
    // safely recurse (it is written back out recursively).
    bool open(Json container) {
        if (stack_.size() >= kMaxDepth) return false;
        stack_.push_back(place(std::move(container)));
        return true;
    }
    static constexpr std::size_t kMaxDepth = 256;
    bool close() {
        stack_.pop_back();
        return stack_.empty();
    }

private:
    Json* place(Json value) {
        if (stack_.empty()) {
            *root_ = std::move(value);
            return root_;
        }
        Json* parent = stack_.back();
        if (parent->is_array()) {
            parent->push_back(std::move(value));
            return &parent->back();
        }
        Json& slot = (*parent)[key_];
        slot = std::move(value);
        return &slot;
    }

    Json* root_;
    std::vector<Json*> stack_;
    std::string key_;
};

// Parser events carried as one value so each decision is made in one place.
using Scalar = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string*>;

class Decoder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Decoder(Record root, void* target) : root_(root), root_target_(target) {}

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
            stack_.push_back(Frame{.type = Frame::Type::Object, .record = root_, .target = root_target_});
            return true;
        }
        Frame& top = stack_.back();
        switch (top.type) {
            case Frame::Type::Skip:
                ++skip_depth_;
                return true;
            case Frame::Type::Build:
                return builder_->open(Json::object()) || fail("free-form value nested too deeply");
            case Frame::Type::NodeList: {
                auto* list = static_cast<std::vector<RegistryNode>*>(top.list);
                list->emplace_back();
                stack_.push_back(Frame{.type = Frame::Type::Object, .record = Record::Node, .target = &list->back()});
                return true;
            }
            case Frame::Type::ComputeList: {
                auto* list = static_cast<std::vector<PublicCompute>*>(top.list);
                list->emplace_back();
                stack_.push_back(
                    Frame{.type = Frame::Type::Object, .record = Record::Compute, .target = &list->back()});
                return true;
            }
            case Frame::Type::Object:
                return open_field_container(top, /*is_array=*/false);
        }
        return false;
    }

    bool end_object() {
        Frame& top = stack_.back();
        if (top.type == Frame::Type::Skip) return leave_skip();
        if (top.type == Frame::Type::Build) return leave_build();
        // An object frame ends: every required key must have been seen.
        auto fields = fields_of(top.record);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && (top.seen & (1u << i)) == 0) {
                return fail("missing required key \"" + std::string(fields[i].key) + "\"");
            }
        }
        stack_.pop_back();
        return true;
    }

    bool start_array(std::size_t) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        Frame& top = stack_.back();
        switch (top.type) {
            case Frame::Type::Skip:
                ++skip_depth_;
                return true;
            case Frame::Type::Build:
                return builder_->open(Json::array()) || fail("free-form value nested too deeply");
            case Frame::Type::NodeList:
            case Frame::Type::ComputeList:
                return fail("list element is not an object");
            case Frame::Type::Object:
                return open_field_container(top, /*is_array=*/true);
        }
        return false;
    }

    bool end_array() {
        Frame& top = stack_.back();
        if (top.type == Frame::Type::Skip) return leave_skip();
        if (top.type == Frame::Type::Build) return leave_build();
        stack_.pop_back();  // a list ends; its parent object goes on
        return true;
    }

    bool key(string_t& k) {
        Frame& top = stack_.back();
        if (top.type == Frame::Type::Skip) return true;
        if (top.type == Frame::Type::Build) {
            builder_->key(k);
            return true;
        }
        auto fields = fields_of(top.record);
        top.pending = kUnknownField;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key == k) {
                if (top.seen & (1u << i)) return fail("duplicate key \"" + k + "\"");
                top.seen |= 1u << i;
                top.pending = i;
                break;
            }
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

    Slot current_slot(Frame& frame) {
        switch (frame.record) {
            case Record::Snapshot: return slot_of(*static_cast<RegistrySnapshot*>(frame.target), frame.pending);
            case Record::Computes: return slot_of(*static_cast<ComputesResponse*>(frame.target), frame.pending);
            case Record::Node: return slot_of(*static_cast<RegistryNode*>(frame.target), frame.pending);
            case Record::Compute: return slot_of(*static_cast<PublicCompute*>(frame.target), frame.pending);
        }
        return {};
    }

    std::string wrong_kind(const Frame& frame) const {
        return "wrong kind of value for \"" + std::string(fields_of(frame.record)[frame.pending].key) + "\"";
    }

    // An object or array opens as the value of a key of an object frame.
    bool open_field_container(Frame& top, bool is_array) {
        if (top.pending == kUnknownField) {
            top.pending = kNoField;
            skip_depth_ = 1;
            stack_.push_back(Frame{.type = Frame::Type::Skip});
            return true;
        }
        const Kind kind = fields_of(top.record)[top.pending].kind;
        Slot slot = current_slot(top);
        if (kind == Kind::OptJson) {
            auto* target = std::get<std::optional<Json>*>(slot);
            target->emplace();
            builder_.emplace(&**target);
            builder_->open(is_array ? Json::array() : Json::object());
            top.pending = kNoField;
            stack_.push_back(Frame{.type = Frame::Type::Build});
            return true;
        }
        if (is_array && kind == Kind::NodeList) {
            top.pending = kNoField;
            stack_.push_back(Frame{.type = Frame::Type::NodeList, .list = std::get<std::vector<RegistryNode>*>(slot)});
            return true;
        }
        if (is_array && kind == Kind::ComputeList) {
            top.pending = kNoField;
            stack_.push_back(
                Frame{.type = Frame::Type::ComputeList, .list = std::get<std::vector<PublicCompute>*>(slot)});
            return true;
        }
        return fail(wrong_kind(top));
    }

    bool leave_skip() {
        if (--skip_depth_ == 0) stack_.pop_back();
        return true;
    }

    bool leave_build() {
        if (builder_->close()) {
            builder_.reset();
            stack_.pop_back();
        }
        return true;
    }

    bool value(Scalar v) {
        if (stack_.empty()) return fail("the document is not a JSON object");
        Frame& top = stack_.back();
        switch (top.type) {
            case Frame::Type::Skip:
                return true;
            case Frame::Type::Build:
                builder_->scalar(to_json(v));
                return true;
            case Frame::Type::NodeList:
            case Frame::Type::ComputeList:
                return fail("list element is not an object");
            case Frame::Type::Object:
                break;
        }
        if (top.pending == kUnknownField) {
            top.pending = kNoField;
            return true;
        }
        const Slot slot = current_slot(top);
        const Kind kind = fields_of(top.record)[top.pending].kind;
        if (!store(kind, slot, v)) return fail(wrong_kind(top));
        top.pending = kNoField;
        return true;
    }

    static Json to_json(const Scalar& v) {
        return std::visit(
            [](auto x) -> Json {
                if constexpr (std::is_same_v<decltype(x), std::string*>) {
                    return Json(std::move(*x));
                } else {
                    return Json(x);
                }
            },
            v);
    }

    static bool store(Kind kind, Slot slot, const Scalar& v) {
        const bool is_null = std::holds_alternative<std::nullptr_t>(v);
        switch (kind) {
            case Kind::Text:
                if (auto* s = std::get_if<std::string*>(&v)) {
                    std::get<std::string*>(slot)->assign(**s);
                    return true;
                }
                return false;
            case Kind::OptText:
                if (is_null) return true;
                if (auto* s = std::get_if<std::string*>(&v)) {
                    std::get<std::optional<std::string>*>(slot)->emplace(**s);
                    return true;
                }
                return false;
            case Kind::U32: {
                std::uint64_t n = 0;
                if (auto* u = std::get_if<std::uint64_t>(&v)) {
                    n = *u;
                } else if (auto* i = std::get_if<std::int64_t>(&v); i != nullptr && *i >= 0) {
                    n = static_cast<std::uint64_t>(*i);
                } else {
                    return false;
                }
                if (n > std::numeric_limits<std::uint32_t>::max()) return false;
                *std::get<std::uint32_t*>(slot) = static_cast<std::uint32_t>(n);
                return true;
            }
            case Kind::OptU64:
                if (is_null) return true;
                if (auto* u = std::get_if<std::uint64_t>(&v)) {
                    std::get<std::optional<std::uint64_t>*>(slot)->emplace(*u);
                    return true;
                }
                if (auto* i = std::get_if<std::int64_t>(&v); i != nullptr && *i >= 0) {
                    std::get<std::optional<std::uint64_t>*>(slot)->emplace(static_cast<std::uint64_t>(*i));
                    return true;
                }
                return false;
            case Kind::OptNumber: {
                auto* target = std::get<std::optional<double>*>(slot);
                if (is_null) return true;
                if (auto* d = std::get_if<double>(&v)) {
                    target->emplace(*d);
                } else if (auto* u = std::get_if<std::uint64_t>(&v)) {
                    target->emplace(static_cast<double>(*u));
                } else if (auto* i = std::get_if<std::int64_t>(&v)) {
                    target->emplace(static_cast<double>(*i));
                } else {
                    return false;
                }
                return true;
            }
            case Kind::OptJson:
                // A null here means absent; any other scalar is kept as it is.
                if (!is_null) std::get<std::optional<Json>*>(slot)->emplace(to_json(v));
                return true;
            case Kind::NodeList:
            case Kind::ComputeList:
                return false;  // a list must be an array, never null
        }
        return false;
    }

    Record root_;
    void* root_target_;
    bool started_ = false;
    std::vector<Frame> stack_;
    std::size_t skip_depth_ = 0;
    std::optional<JsonBuilder> builder_;
    std::string error_;
};

template <typename T>
std::expected<T, std::string> decode(std::string_view body, Record root) {
    T result;
    Decoder decoder(root, &result);
    bool ok = false;
    try {
        ok = Json::sax_parse(body.begin(), body.end(), &decoder, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("invalid document: ") + e.what());
    }
    if (!ok) return std::unexpected(decoder.error().empty() ? std::string("invalid document") : decoder.error());
    return result;
}

template <typename T>
Json encode_list(const std::vector<T>& items) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(encode(item));
    return out;
}

}  // namespace

std::expected<RegistrySnapshot, std::string> decode_registry_snapshot(std::string_view body) {
    return decode<RegistrySnapshot>(body, Record::Snapshot);
}

std::expected<ComputesResponse, std::string> decode_computes_response(std::string_view body) {
    return decode<ComputesResponse>(body, Record::Computes);
}

Json encode(const RegistryNode& node) {
    Json out = Json::object();
    out["id"] = node.id;
    out["label"] = node.label;
    out["class"] = node.node_class;
    out["region"] = node.region;
    out["status"] = node.status;
    out["role"] = or_null(node.role);
    out["lat"] = or_null(node.lat);
    out["lng"] = or_null(node.lng);
    return out;
}

Json encode(const PublicCompute& compute) {
    Json out = Json::object();
    out["id"] = compute.id;
    out["name"] = compute.name;
    out["nodeId"] = compute.node_id;
    out["label"] = compute.label;
    out["image"] = compute.image;
    out["visibility"] = compute.visibility;
    out["class"] = compute.compute_class;
    out["backend"] = compute.backend;
    out["replicas"] = compute.replicas;
    out["freeSlots"] = compute.free_slots;
    out["status"] = compute.status;
    out["lastSeen"] = or_null(compute.last_seen);
    return out;
}

Json encode(const RegistrySnapshot& snapshot) {
    Json out = Json::object();
    out["registry"] = or_null(snapshot.registry);
    out["phase"] = or_null(snapshot.phase);
    out["updatedAt"] = or_null(snapshot.updated_at);
    out["peers"] = encode_list(snapshot.peers);
    out["nodes"] = encode_list(snapshot.nodes);
    out["stats"] = or_null(snapshot.stats);
    out["computes"] = encode_list(snapshot.computes);
    out["computeStats"] = or_null(snapshot.compute_stats);
    out["computeAvailableMs"] = or_null(snapshot.compute_available_ms);
    return out;
}

Json encode(const ComputesResponse& response) {
    Json out = Json::object();
    out["registry"] = or_null(response.registry);
    out["computes"] = encode_list(response.computes);
    out["stats"] = or_null(response.stats);
    out["availableMs"] = or_null(response.available_ms);
    return out;
}

}  // namespace nolt
