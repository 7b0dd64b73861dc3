#pragma once

// Find in a realm's page, through the engine's find controller of the
// tab's content view. Main thread only; nothing here throws.
//
// "content.find" {tab, text, case, direction}: `direction` "new" clears
// the page's selection and searches `text` afresh from the start of the page (case-sensitive when `case` is
// true; it always wraps around), "next" and "previous" step from the
// current match of the last search. Answers null, or an error for an
// unknown tab, an empty text or a bad direction.
// Each request is answered later by one event "content.found" {tab, text,
// case, direction, matches}: `matches` is the number of matches for a
// "new" search (0 when there is none) and, for a step, 1 when it found one
// and 0 when not. The engine reports no index; the interface counts steps.
// "content.find_stop" {tab}: the page's matches are no longer marked.
#include <expected>
#include <string>

#include "json.h"

namespace nolt::shell {

struct Shell;

std::expected<Json, std::string> content_find(Shell& shell, const Json& args);
std::expected<Json, std::string> content_find_stop(Shell& shell, const Json& args);

}  // namespace nolt::shell
