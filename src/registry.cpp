/*
 * Downloads the registry's two documents over HTTP and hands the outcome to a callback, as
 * records, as encoded JSON text or as a filtered list of computes. Requests go through
 * get_document, which turns a bad status into an error text; a decoding layer above it frees the
 * body before the callback runs. The snapshot fetches have a second stage: a good snapshot without
 * computes starts a request for the full list, and a failure of that request leaves the snapshot's
 * success standing. The waiting forms run the continuation forms through run_blocking. No state is
 * shared between calls, so each continuation owns or copies what it needs.
 */
#include "registry.h"

#include <type_traits>
#include <utility>

#include "environment.h"
#include "http.h"

namespace nolt {
namespace {

// Replaces whatever reason a decoder gives, so callers see one text for every malformed body.
constexpr std::string_view kDecodeError = "error decoding response body";

using Body = std::expected<std::string, std::string>;

// GET with the registry's headers; non-2xx statuses become "<what> HTTP <status>".
void get_document(const HttpFetch& fetch, std::string url, std::string_view what, Then<Body> done) {
    // `what` is captured as a view and read only when the response arrives, so it must outlive the
    // request. The callers here pass string literals, which do; a view of a temporary string would
    // dangle.
    fetch(
        HttpGet{
            .url = std::move(url),
            .timeout = kRegistryTimeout,
            .headers = {"Accept: application/json"},
        },
        [what, done = std::move(done)](HttpOutcome response) {
            // A transport failure keeps its own text, without the `what` prefix that a bad status
            // gets.
            if (!response) return done(std::unexpected(std::move(response.error())));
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

// Takes the payload type from the decoder's optional-like result and pairs it with a string error:
// a decoder whose value_type is ComputesResponse gives expected<ComputesResponse, string>, which
// is ComputesOutcome.
template <class Decode>
using Decoded = std::expected<typename std::invoke_result_t<Decode, std::string_view>::value_type, std::string>;

// GETs and decodes one document; the body is gone before `done` runs.
template <class Decode>
void fetch_document(const HttpFetch& fetch, std::string url, std::string_view what, Decode decode,
                    Then<Decoded<Decode>> done) {
    get_document(fetch, std::move(url), what, [decode, done = std::move(done)](Body body) {
        if (!body) return done(std::unexpected(std::move(body.error())));
        // The lambda is called at once so that `owned` dies at its closing brace. Without that
        // scope the body would stay in memory while `done` runs, which may encode the result or
        // start a second request. The decoded value must therefore hold no views into the text.
        auto decoded = [&] {
            const std::string owned = std::move(*body);
            return decode(owned);
        }();
        if (!decoded) return done(std::unexpected(std::string(kDecodeError)));
        done(std::move(*decoded));
    });
}

using KeptComputes = std::expected<std::vector<PublicCompute>, std::string>;

}  // namespace

void fetch_computes(bool available_only, const HttpFetch& fetch, Then<ComputesOutcome> done) {
    fetch_document(fetch, computes_url(available_only), "computes", decode_computes_response, std::move(done));
}

ComputesOutcome fetch_computes(bool available_only) {
    return run_blocking<ComputesOutcome>(
        [&](const HttpFetch& fetch, Then<ComputesOutcome> done) { fetch_computes(available_only, fetch, done); });
}

void fetch_registry(const HttpFetch& fetch, Then<SnapshotOutcome> done) {
    // `fetch` is copied into the continuation because the second request starts after this
    // function may have returned, when the caller's reference could be gone.
    fetch_document(fetch, snapshot_url(), "registry", decode_registry_snapshot,
                   [fetch, done = std::move(done)](SnapshotOutcome snapshot) {
                       // An error and a snapshot that already has computes both end here; only a
                       // successful, empty one goes on to the list.
                       if (!snapshot || !snapshot->computes.empty()) return done(std::move(snapshot));
                       fetch_computes(false, fetch,
                                      [snapshot = std::move(snapshot), done](ComputesOutcome list) mutable {
                                          auto completed = std::move(snapshot);
                                          // The stats and the availability time are replaced along
                                          // with the computes, so all three describe the same
                                          // list. If the list failed, the snapshot goes out as it
                                          // came, still a success.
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
                       // Encoding consumes the response, so its parts need not be copied into the
                       // text.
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
                       // The list is already encoded text here, so emptiness is a comparison with
                       // "[]". This relies on the encoder writing an empty list with exactly those
                       // two characters; "[ ]" would count as filled and skip the completion.
                       if (snapshot->list("computes") != "[]") return done(JsonText{encode(std::move(*snapshot))});
                       fetch_document(fetch, computes_url(false), "computes", decode_compact_computes,
                                      [snapshot = std::move(snapshot), done](CompactComputes list) mutable {
                                          auto completed = std::move(*snapshot);
                                          if (list) {
                                              // Moves the encoded list across as text; its
                                              // computes are not decoded or encoded again.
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
    // `keep` runs inside this continuation, possibly on another thread and after the caller has
    // returned, so the filter must own the data it compares with.
    get_document(fetch, std::move(url), what, [document, keep = std::move(keep), done = std::move(done)](Body body) {
        if (!body) return done(std::unexpected(std::move(body.error())), 0);
        // Declared outside the lambda because the count must survive the body and the selection,
        // both gone by the time `done` is called. It stays 0 when decoding fails, so a receiver
        // must look at the error before trusting the count.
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
    // `keep` is copied rather than moved, since the list request may need the same filter again.
    fetch_selection(fetch, snapshot_url(), "registry", RegistryDocument::Snapshot, keep,
                    [fetch, keep, done = std::move(done)](KeptComputes kept, std::size_t total) {
                        // Completed when the snapshot has no computes at all,
                        // not merely none that were kept.
                        if (!kept || total > 0) return done(std::move(kept));
                        // With 40 computes and none kept, total is 40 and the empty result has
                        // already been answered above; only a total of 0 gets here.
                        // fetch_all_computes reports its failure as an error, which emplace turns
                        // into a successful empty vector.
                        fetch_all_computes(fetch, keep, [done](KeptComputes list) {
                            // The list's failure is ignored, as when a whole snapshot is completed.
                            if (!list) list.emplace();
                            done(std::move(list));
                        });
                    });
}

}  // namespace nolt
