/*
 * Turns records into compact JSON text. The public encode() overloads go through encode_record()
 * or encode_compact() into encode_into(), which walks the descriptor and hands each member to the
 * write() overload for its type; the vector overload calls back into encode_into() for its
 * elements. The compact path differs in copying its lists as finished text and in reserving the
 * output first.
 */
#include "registry_records.h"

#include <cstddef>
#include <type_traits>

#include "json_writer.h"
#include "registry_fields.h"

// Encoding, read from the descriptors in registry_fields.h: every key in
// table order, written as the JSON library would write the same record.

namespace nolt {
namespace registry_fields {
namespace {

// Declared ahead because the vector write() and encode_into() call each other; the default
// argument belongs here and may not be repeated in the definition.
template <class R>
void encode_into(std::string& out, const R& record, Compact<R>* lists = nullptr);

void write(std::string& out, const std::string& text) { append_json_string(out, text); }
void write(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_json_string(out, *text);
    else
        out += "null";
}
void write(std::string& out, std::uint32_t n) { append_json_integer(out, n); }
void write(std::string& out, const std::optional<std::uint64_t>& n) {
    if (n)
        append_json_integer(out, *n);
    else
        out += "null";
}
void write(std::string& out, const std::optional<double>& d) {
    if (d)
        append_json_double(out, *d);
    else
        out += "null";
}
// Goes in without quotes or escaping, since the text is JSON already.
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
                // list() supplies "[]" for a key that has no entry, so the output stays valid even
                // then; the record's own vector is not read.
                std::string& text = lists->list(f.key);
                out += text;
                // Swapping with a temporary frees the buffer, which clear() would keep. The list
                // is then gone, so a document can be encoded only once.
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
    // An estimate to avoid regrowth: 1024 bytes for keys and short values, plus the texts that can
    // be long. Lists of 5000 bytes and stats of 300 give 6324. It must be taken before
    // encode_into() empties the lists.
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

template <class R>
std::string encode_record(const R& record) {
    std::string out;
    encode_into(out, record);
    return out;
}

}  // namespace

// encode_into() has internal linkage; these two let the decoder reach it.
void append_encoded(std::string& out, const RegistryNode& node) { encode_into(out, node); }
void append_encoded(std::string& out, const PublicCompute& compute) { encode_into(out, compute); }

}  // namespace registry_fields

using registry_fields::encode_compact;
using registry_fields::encode_record;

std::string encode(const RegistryNode& node) { return encode_record(node); }
std::string encode(const PublicCompute& compute) { return encode_record(compute); }
std::string encode(const RegistrySnapshot& snapshot) { return encode_record(snapshot); }
std::string encode(const ComputesResponse& response) { return encode_record(response); }
std::string encode(Compact<RegistrySnapshot>&& snapshot) { return encode_compact(std::move(snapshot)); }
std::string encode(Compact<ComputesResponse>&& response) { return encode_compact(std::move(response)); }

}  // namespace nolt
