/*
 * Checks the decoding and encoding rules of the registry's JSON, for the snapshot document and for
 * the compute list. Small builders splice keys in and out of a valid record, the case tables turn
 * these into bodies with an expected verdict and encoding, and one shared helper runs each body
 * through both the plain and the compact decoder. The encoder tests then pin key order, values
 * kept over a round trip and the exact text of strings and numbers. Expected encodings are
 * compared as whole strings, so key order, defaults and number format all count.
 */
#include "registry_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolt {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// An object of `keys` without `drop`, with the `extra` members text after them.
std::string object_with(const Keys& keys, const std::string& extra, const std::string& drop) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : keys) {
        if (k == drop) continue;
        // The comma goes before each member but the first one written, so dropping the leading key
        // leaves no stray comma: without "id" a compute starts with {"name":"garage". Values are
        // raw JSON and bring their own quotes.
        out += (first ? "" : ",") + ("\"" + k + "\":" + v);
        first = false;
    }
    // The extra text holds one or more members without a leading comma. It may repeat a key from
    // the list, which is how the duplicate key cases are made.
    if (!extra.empty()) out += (first ? "" : ",") + extra;
    return out + "}";
}

// A compute with every required key; cases splice keys in or out of it.
std::string compute_with(const std::string& extra, const std::string& drop = "") {
    return object_with(
        {
            {"id", "\"c1\""},
            {"name", "\"garage\""},
            {"nodeId", "\"n1\""},
            {"image", "\"img\""},
            {"visibility", "\"public\""},
            {"class", "\"cpu\""},
            {"status", "\"available\""},
        },
        extra, drop);
}

std::string node_with(const std::string& extra, const std::string& drop = "") {
    return object_with(
        {
            {"id", "\"n1\""},
            {"label", "\"Node one\""},
            {"class", "\"edge\""},
            {"region", "\"eu-west\""},
            {"status", "\"online\""},
        },
        extra, drop);
}

// One body with the verdict expected for it. The name also becomes the test's name through
// case_name, so two cases of one table must not map to the same name.
struct DecodeCase {
    const char* name;
    std::string body;
    // False means the whole body is refused; the encoding is then not looked at, so refusing cases
    // leave it out.
    bool ok;
    // Expected encoding of the decoded document (compact), when it decodes.
    std::string encoded = "";
};

// Both forms of a document accept and refuse the same bodies, and what they
// accept encodes to the same text.
template <class Decode, class DecodeCompact>
void expect_both_forms(const DecodeCase& c, Decode decode, DecodeCompact decode_compact) {
    auto decoded = decode(c.body);
    // A failed ASSERT leaves only this helper, which is enough to keep the lines below from
    // reading a value that isn't there.
    ASSERT_EQ(decoded.has_value(), c.ok) << c.name << (decoded ? "" : ": " + decoded.error());
    auto compact = decode_compact(c.body);
    ASSERT_EQ(compact.has_value(), c.ok) << c.name << (compact ? "" : ": " + compact.error());
    if (c.ok) {
        EXPECT_EQ(encode(*decoded), c.encoded);
        // The compact form is handed over as an rvalue, so it must not be used after this line.
        EXPECT_EQ(encode(std::move(*compact)), c.encoded);
    }
}

// GoogleTest takes only letters, digits and underscores in the name of a parameterised test, so
// other characters turn into underscores: "replicas 2^32" becomes "replicas_2_32".
std::string case_name(const ::testing::TestParamInfo<DecodeCase>& info) {
    std::string name;
    for (char ch : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

// What an object with no known keys encodes to: lists come out as [] and the other fields as null,
// so a key the body left out is still written.
const char* kEmptySnapshot = R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,)"
                             R"("computes":[],"computeStats":null,"computeAvailableMs":null})";

// The rules behind the table: null stands for absent in the optional top-level fields, but
// computes, label or replicas given as null are refused. Unknown keys are skipped at any depth,
// even when repeated, while a repeated known key refuses the body, even if its first value was
// null. One bad compute or node refuses the whole document, so a caller gets either all records or
// an error.
std::vector<DecodeCase> snapshot_cases() {
    // Encoding of a compute with only the required keys: label and backend default to empty text,
    // replicas and freeSlots to 0, lastSeen to null, each in its fixed place among the given keys.
    const std::string full_compute_defaults =
        R"({"id":"c1","name":"garage","nodeId":"n1","label":"","image":"img","visibility":"public",)"
        R"("class":"cpu","backend":"","replicas":0,"freeSlots":0,"status":"available","lastSeen":null})";
    auto with_compute = [&](const std::string& compute_json) {
        return R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,"computes":[)" +
               compute_json + R"(],"computeStats":null,"computeAvailableMs":null})";
    };
    auto with_node = [&](const std::string& node_json) {
        return R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[)" + node_json +
               R"(],"stats":null,"computes":[],"computeStats":null,"computeAvailableMs":null})";
    };
    const std::string plain_node =
        R"({"id":"n1","label":"Node one","class":"edge","region":"eu-west","status":"online","role":null,"lat":null,"lng":null})";

    // Limits the cases mark out: freeSlots takes 4294967295, which is 2^32 - 1, and replicas
    // refuses one more; computeAvailableMs takes 2^64 - 1 and refuses 2^64. Counts must be written
    // as integers, so 1.0 is refused although it is whole, whereas lat takes 48 and is written
    // back as 48.0. Stats may be any JSON value but nest at most 256 levels: 256 opening brackets
    // pass and 257 fail. The body with a NUL states its length of 3, since the literal alone would
    // end at the NUL.
    return {
        {"empty object", "{}", true, kEmptySnapshot},
        {"white space around", " \n\t{ } \r\n", true, kEmptySnapshot},
        {"explicit nulls read as absent",
         R"({"registry":null,"phase":null,"updatedAt":null,"stats":null,"computeStats":null,"computeAvailableMs":null})",
         true, kEmptySnapshot},
        {"compute defaults filled", "{\"computes\":[" + compute_with("") + "]}", true,
         with_compute(full_compute_defaults)},
        {"compute fully given",
         "{\"computes\":[" +
             compute_with(
                 R"("label":"Garage","backend":"wasm","replicas":4,"freeSlots":4294967295,"lastSeen":"2026-01-01T00:00:00Z")") +
             "]}",
         true,
         with_compute(
             R"({"id":"c1","name":"garage","nodeId":"n1","label":"Garage","image":"img","visibility":"public",)"
             R"("class":"cpu","backend":"wasm","replicas":4,"freeSlots":4294967295,"status":"available","lastSeen":"2026-01-01T00:00:00Z"})")},
        {"compute without image", "{\"computes\":[" + compute_with("", "image") + "]}", false},
        {"compute without id", "{\"computes\":[" + compute_with("", "id") + "]}", false},
        {"compute without name", "{\"computes\":[" + compute_with("", "name") + "]}", false},
        {"compute without nodeId", "{\"computes\":[" + compute_with("", "nodeId") + "]}", false},
        {"compute without visibility", "{\"computes\":[" + compute_with("", "visibility") + "]}", false},
        {"compute without class", "{\"computes\":[" + compute_with("", "class") + "]}", false},
        {"compute without status", "{\"computes\":[" + compute_with("", "status") + "]}", false},
        {"one bad compute fails the rest",
         "{\"computes\":[" + compute_with("") + "," + compute_with("", "image") + "]}", false},
        {"node without role lat lng", "{\"nodes\":[" + node_with("") + "]}", true, with_node(plain_node)},
        {"node without region", "{\"nodes\":[" + node_with("", "region") + "]}", false},
        {"node without label in peers", "{\"peers\":[" + node_with("", "label") + "]}", false},
        {"lat as integer", "{\"nodes\":[" + node_with(R"("lat":48,"lng":-2.5,"role":"relay")") + "]}", true,
         with_node(
             R"({"id":"n1","label":"Node one","class":"edge","region":"eu-west","status":"online","role":"relay","lat":48.0,"lng":-2.5})")},
        {"lat as text", "{\"nodes\":[" + node_with(R"("lat":"48")") + "]}", false},
        {"computes null", R"({"computes":null})", false},
        {"computes object", R"({"computes":{}})", false},
        {"computes element not object", R"({"computes":[1]})", false},
        {"nodes element array", R"({"nodes":[[]]})", false},
        {"replicas fraction", "{\"computes\":[" + compute_with(R"("replicas":2.5)") + "]}", false},
        {"replicas negative", "{\"computes\":[" + compute_with(R"("replicas":-1)") + "]}", false},
        {"replicas 2^32", "{\"computes\":[" + compute_with(R"("replicas":4294967296)") + "]}", false},
        {"replicas integral fraction", "{\"computes\":[" + compute_with(R"("replicas":1.0)") + "]}", false},
        {"replicas null", "{\"computes\":[" + compute_with(R"("replicas":null)") + "]}", false},
        {"replicas text", "{\"computes\":[" + compute_with(R"("freeSlots":"3")") + "]}", false},
        {"name as number", "{\"computes\":[" + compute_with("", "name").insert(1, "\"name\":7,") + "]}", false},
        {"label null is not a text", "{\"computes\":[" + compute_with(R"("label":null)") + "]}", false},
        {"phase as number", R"({"phase":2})", false},
        {"phase as object", R"({"phase":{}})", false},
        {"phase kept", R"({"phase":"2","registry":"r","updatedAt":"t"})", true,
         R"({"registry":"r","phase":"2","updatedAt":"t","peers":[],"nodes":[],"stats":null,)"
         R"("computes":[],"computeStats":null,"computeAvailableMs":null})"},
        {"available ms max", R"({"computeAvailableMs":18446744073709551615})", true,
         R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,)"
         R"("computes":[],"computeStats":null,"computeAvailableMs":18446744073709551615})"},
        {"available ms over max", R"({"computeAvailableMs":18446744073709551616})", false},
        {"available ms negative", R"({"computeAvailableMs":-5})", false},
        {"available ms fraction", R"({"computeAvailableMs":1.5})", false},
        {"duplicate listed key", R"({"phase":"1","phase":"2"})", false},
        {"duplicate listed key with null", R"({"phase":null,"phase":"2"})", false},
        {"duplicate key inside compute", "{\"computes\":[" + compute_with(R"("id":"again")") + "]}", false},
        {"duplicate unknown key is skipped", R"({"extra":1,"extra":2})", true, kEmptySnapshot},
        {"unknown keys skipped at every depth",
         R"({"entries":[{"a":[1,{"b":null}]}],"nodes":[)" +
             node_with(R"("uptime":{"days":[1,2,{"x":"y"}]},"tags":["a"])") + R"(],"computes":[)" +
             compute_with(R"("owner":{"computes":null},"ports":[80])") + "]}",
         true,
         R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[)" + plain_node +
             R"(],"stats":null,"computes":[)" + full_compute_defaults +
             R"(],"computeStats":null,"computeAvailableMs":null})"},
        {"stats of any shape kept",
         R"({"stats":{"registered":3,"nested":{"a":[1,"x",null,true]}},"computeStats":[1,2]})", true,
         R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],)"
         R"("stats":{"registered":3,"nested":{"a":[1,"x",null,true]}},"computes":[],"computeStats":[1,2],"computeAvailableMs":null})"},
        {"stats scalar kept", R"({"stats":"busy"})", true,
         R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":"busy",)"
         R"("computes":[],"computeStats":null,"computeAvailableMs":null})"},
        {"stats nested 256 deep", R"({"stats":)" + std::string(256, '[') + std::string(256, ']') + "}", true,
         R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":)" + std::string(256, '[') +
             std::string(256, ']') + R"(,"computes":[],"computeStats":null,"computeAvailableMs":null})"},
        {"stats nested too deep", R"({"stats":)" + std::string(257, '[') + std::string(257, ']') + "}", false},
        {"duplicate stats", R"({"stats":{},"stats":{}})", false},
        {"keys after stats still read", R"({"stats":{"a":{"b":1}},"phase":"3"})", true,
         R"({"registry":null,"phase":"3","updatedAt":null,"peers":[],"nodes":[],"stats":{"a":{"b":1}},)"
         R"("computes":[],"computeStats":null,"computeAvailableMs":null})"},
        {"top level array", "[]", false},
        {"top level null", "null", false},
        {"top level text", R"("x")", false},
        {"empty body", "", false},
        {"truncated", R"({"computes":[)", false},
        {"trailing content", "{} {}", false},
        {"trailing garbage", "{}x", false},
        {"html", "<html>oops</html>", false},
        {"invalid utf-8 in text", "{\"phase\":\"\xff\"}", false},
        {"binary nul outside text", std::string("{\0}", 3), false},
    };
}

class SnapshotDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SnapshotDecode, DecodesOrFailsWhole) {
    expect_both_forms(GetParam(), decode_registry_snapshot, decode_compact_snapshot);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotDecode, ::testing::ValuesIn(snapshot_cases()), case_name);

// What a snapshot calls computeStats and computeAvailableMs is named stats and availableMs in a
// compute list. The snapshot's names are unknown here, so even a value of the wrong type under
// them, such as a text for computeAvailableMs, is skipped. A compute gets the same defaults as in
// a snapshot.
std::vector<DecodeCase> computes_cases() {
    return {
        {"empty object", "{}", true, R"({"registry":null,"computes":[],"stats":null,"availableMs":null})"},
        {"full",
         "{\"registry\":\"r\",\"computes\":[" + compute_with("") +
             R"(],"stats":{"total":1},"availableMs":12,"entries":[]})",
         true,
         R"({"registry":"r","computes":[{"id":"c1","name":"garage","nodeId":"n1","label":"","image":"img",)"
         R"("visibility":"public","class":"cpu","backend":"","replicas":0,"freeSlots":0,"status":"available",)"
         R"("lastSeen":null}],"stats":{"total":1},"availableMs":12})"},
        {"snapshot keys are unknown here", R"({"computeAvailableMs":"x","computeStats":null,"peers":5})", true,
         R"({"registry":null,"computes":[],"stats":null,"availableMs":null})"},
        {"computes null", R"({"computes":null})", false},
        {"availableMs text", R"({"availableMs":"12"})", false},
        {"duplicate computes", R"({"computes":[],"computes":[]})", false},
        {"compute missing status", "{\"computes\":[" + compute_with("", "status") + "]}", false},
        {"not an object", "[{}]", false},
    };
}

class ComputesDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ComputesDecode, DecodesOrFailsWhole) {
    expect_both_forms(GetParam(), decode_computes_response, decode_compact_computes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComputesDecode, ::testing::ValuesIn(computes_cases()), case_name);

// Returns the keys in the order Json iterates them. The checks rely on Json keeping the order of
// the parsed text; a type that sorted its keys would hide what encode wrote.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : object.items()) keys.push_back(k);
    return keys;
}

// The expected lists are full key sets in order, so a field added to, removed from or moved within
// an encoder has to be changed here as well.
TEST(RegistryEncode, KeysInDeclaredOrder) {
    RegistrySnapshot snapshot;
    // A default node and a default compute give the lists an element 0 to look at, and show that
    // empty optional fields still write their keys.
    snapshot.nodes.emplace_back();
    snapshot.computes.emplace_back();
    const Json out = Json::parse(encode(snapshot));
    EXPECT_EQ(keys_of(out), (std::vector<std::string>{"registry", "phase", "updatedAt", "peers", "nodes", "stats",
                                                      "computes", "computeStats", "computeAvailableMs"}));
    EXPECT_EQ(keys_of(out["nodes"][0]),
              (std::vector<std::string>{"id", "label", "class", "region", "status", "role", "lat", "lng"}));
    EXPECT_EQ(keys_of(out["computes"][0]),
              (std::vector<std::string>{"id", "name", "nodeId", "label", "image", "visibility", "class", "backend",
                                        "replicas", "freeSlots", "status", "lastSeen"}));
    EXPECT_EQ(keys_of(Json::parse(encode(ComputesResponse{}))),
              (std::vector<std::string>{"registry", "computes", "stats", "availableMs"}));
}

// Decodes, encodes and does both again; the two encodings must match. The first body itself is not
// compared, because it may spell the same value differently: lng is given as -74 and written as
// -74.0.
TEST(RegistryEncode, RoundTripKeepsValues) {
    const std::string body =
        R"({"registry":"sample","phase":"2","updatedAt":"2026-12-14T05:00:00Z",)"
        R"("peers":[{"id":"p1","label":"Peer","class":"relay","region":"us-east","status":"online","role":"seed","lat":40.7,"lng":-74}],)"
        R"("nodes":[],"stats":{"registered":5,"registeredNodes":2,"registeredComputes":3},)"
        R"("computes":[{"id":"c","name":"Shop","nodeId":"p1","label":"Shop \u00e9 \"q\"","image":"img:1","visibility":"private",)"
        R"("class":"gpu","backend":"docker","replicas":3,"freeSlots":1,"status":"busy","lastSeen":"yesterday"}],)"
        R"("computeStats":{"total":1},"computeAvailableMs":1700000000000})";
    auto first = decode_registry_snapshot(body);
    ASSERT_TRUE(first.has_value()) << first.error();
    const std::string once = encode(*first);
    auto second = decode_registry_snapshot(once);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_EQ(encode(*second), once);
    // The encodings would also match if the first decode had already changed a value, so a few
    // fields are checked directly.
    EXPECT_EQ(first->computes.at(0).label, "Shop \xc3\xa9 \"q\"");
    EXPECT_EQ(first->peers.at(0).lng, -74.0);
    EXPECT_EQ(first->compute_available_ms, 1700000000000ull);
}

// Texts and numbers are written byte for byte as the JSON library writes
// them, so the page reads what a tree would have given it.
TEST(RegistryEncode, TextAndNumbersAsTheJsonLibraryWritesThem) {
    // The third text has a NUL inside, so its length of 30 is given; without it the string would
    // stop at the NUL and lose " end".
    const std::vector<std::string> texts = {
        "plain",
        "quote \" and backslash \\ and slash /",
        std::string("controls \x01\x1f\b\f\n\r\t and nul \0 end", 30),
        "delete \x7f",
        "unicode \u00e9 \u6f22 \U0001F600",
        "",
    };
    // Chosen for their spelling: a whole value, very large and very small ones, a fraction with no
    // exact binary form, a value beyond 2^53 and negative zero.
    const std::vector<double> numbers = {48, -74.01, 1e100, 1e-7, 0.1, 123456789012345680.0, -0.0};
    for (const std::string& text : texts) {
        for (const double number : numbers) {
            const RegistryNode node{.id = text,
                                    .label = "l",
                                    .node_class = "c",
                                    .region = "r",
                                    .status = "s",
                                    .role = text,
                                    .lat = number,
                                    .lng = std::nullopt};
            // Members are added in the order encode writes them, since dump keeps insertion order
            // and the texts are compared whole.
            Json expected = Json::object();
            expected["id"] = text;
            expected["label"] = "l";
            expected["class"] = "c";
            expected["region"] = "r";
            expected["status"] = "s";
            expected["role"] = text;
            expected["lat"] = number;
            expected["lng"] = nullptr;
            EXPECT_EQ(encode(node), expected.dump()) << expected.dump();
        }
    }
}

// Unknown values have no limit of 256 levels as stats has: 100000 nested arrays must be skipped,
// and a skip that used a stack frame for each level could run out of stack. The phase after them
// shows that reading resumes at the right place.
TEST(RegistryDecode, DeepUnknownNestingDoesNotExhaustTheStack) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto decoded = decode_registry_snapshot(R"({"entries":)" + deep + R"(,"phase":"deep"})");
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->phase, "deep");
}

}  // namespace
}  // namespace nolt
