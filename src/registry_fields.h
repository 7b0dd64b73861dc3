/*
 * Maps each record member to its JSON key at compile time. field() turns a key and a member
 * pointer into a typed entry, a Descriptor keeps those entries in a tuple, and Table derives from
 * the tuple what a codec looks up: keys, required bits, member types and a minimum size. As these
 * all follow tuple order, one index addresses the same member everywhere. descriptor_is_sound()
 * ties the tables to the structs, so a member added without an entry stops the build.
 */
#pragma once

// The registry records' keys: one descriptor per record, the only place its
// JSON keys are named, read at compile time by both the encoder
// (registry_records.cpp) and the streaming decoder (registry_decode.cpp).
// Only those two include this header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "registry_records.h"

namespace nolt::registry_fields {

enum class Kind { Text, OptText, U32, OptU64, OptNumber, OptJson, List };

// Tells a vector member from a scalar one; element is the type inside, defined only for vectors.
template <class T>
struct ListOf : std::false_type {};
template <class T>
struct ListOf<std::vector<T>> : std::true_type {
    using element = T;
};

// Derives the kind from the member's exact type, so a descriptor entry cannot disagree with its
// struct. A near miss is no match: a plain std::uint64_t or a bool falls through to the last
// branch and fails to compile.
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
    // Views a string literal in the descriptors below, so it stays valid when Compact keeps it as
    // a list key.
    std::string_view key;
    Kind kind;
    bool required;
    M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member, Presence presence = Defaulted) {
    return {key, kind_of<M>(), presence == Required, member};
}

// ---------------------------------------------------------------------------
// Descriptors: every member of a record, in the order it is encoded.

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

// ---------------------------------------------------------------------------
// What the decoder and the encoder read of a descriptor.

// How many members an aggregate has: the longest brace list it accepts.
struct AnyMember {
    template <class T>
    operator T() const;  // never defined: only asked about, never called
};

template <class R, std::size_t... I>
constexpr bool brace_initializable(std::index_sequence<I...>) {
    return requires { R{(void(I), AnyMember{})...}; };
}

// Tries one more initializer at a time and stops at the first count R refuses. RegistryNode
// accepts 8 and refuses 9, so the result is 8.
template <class R, std::size_t N = 0>
constexpr std::size_t member_count() {
    if constexpr (brace_initializable<R>(std::make_index_sequence<N + 1>{})) {
        return member_count<R, N + 1>();
    } else {
        return N;
    }
}

template <class R>
struct Table {
    static constexpr const auto& fields = Descriptor<R>::fields;
    static constexpr std::size_t size = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;

    template <std::size_t I>
    using Member = typename std::tuple_element_t<I, std::remove_cvref_t<decltype(fields)>>::Member;

    // Position i here is also the tuple index and the bit in required_mask, so the result of
    // find() serves for all three.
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

    // find() returns the first match, so the second of two equal keys could never be reached.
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
        // Six bytes join each key: its two quotes, a colon, the two quotes of an empty text and a
        // comma. RegistryNode's required keys total 24 bytes, so it gets 2 + 24 + 5 * 6 = 56. The
        // sum counts on required entries being text, as only_text_required demands.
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

// Instantiating it runs the checks, each with its own message; the true result only lets it stand
// inside a static_assert. A new record needs its own line below.
template <class R>
constexpr bool descriptor_is_sound() {
    using T = Table<R>;
    static_assert(T::size <= 64, "the decoder tracks the keys of a record in 64 bits");
    static_assert(T::size == member_count<R>(), "every member of a record needs its descriptor entry");
    static_assert(T::keys_unique, "a key appears twice in one descriptor");
    static_assert(T::only_text_required, "only text keys can be required");
    return true;
}
static_assert(descriptor_is_sound<RegistryNode>());
static_assert(descriptor_is_sound<PublicCompute>());
static_assert(descriptor_is_sound<RegistrySnapshot>());
static_assert(descriptor_is_sound<ComputesResponse>());

// Calls f for the entries in tuple order, which the comma fold guarantees. The index arrives as an
// integral_constant, so its value can steer an if constexpr inside f although it is a function
// argument.
template <class R, class F>
void for_each_field(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}, std::get<I>(Table<R>::fields)), ...);
    }
    (std::make_index_sequence<Table<R>::size>{});
}

// Appends the record's compact text, as encode() returns it: how the
// decoder writes each element of a compact list (registry_records.cpp).
void append_encoded(std::string& out, const RegistryNode& node);
void append_encoded(std::string& out, const PublicCompute& compute);

}  // namespace nolt::registry_fields
