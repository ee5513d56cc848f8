// The headers that protect the page: what it may load and run, and that no other site frames it.
#pragma once

#include <string>

namespace zvserver {

// The Content-Security-Policy a page runs under: scripts, styles, pictures, workers and
// requests from its own origin only, its WebAssembly compiled, nothing framing it, and each
// inline script, style and event handler of `html` allowed by its SHA-256 alone.
std::string pagePolicy(const std::string& html);

// The policy of an answer that is no page (the API's JSON, a replay): nothing at all.
const char* const kNoPagePolicy = "default-src 'none'; frame-ancestors 'none'";

}  // namespace zvserver
