#pragma once
// The storing step for the unbounded store: a RenderedText into an
// UnboundedDescription, its characters kept as the UTF-8 they are (a tilde
// is a tilde), its style switches given the unbounded codes, its sections
// with their whole titles and levels. Also the test that tells whether a
// text needs that store at all.

#include <optional>
#include <string>
#include <vector>

#include "bind/content.h"
#include "bind/input_text.h"
#include "bind/rendered.h"
#include "bind/store.h"
#include "manuscript/unbounded_writer.h"

namespace quire::bind {

// The first limit of the classic store that `text` passes, as -v tells it
// ("the text has 602,556 lines; a classic reader holds 16,800"); nothing
// when it keeps within all of them. Characters are the classic Store's to
// judge (StoreResult::replaced). Without `sections`, the counts of
// sections and titles and the titles' lengths are left out: Markdown makes
// other sections for the unbounded store than for the classic one.
std::optional<std::string> ClassicLimitPassed(const RenderedText& text, bool sections = true);

struct UnboundedStoreResult {
  std::optional<manuscript::UnboundedDescription> description;  // empty on an error
  std::vector<Diagnostic> diagnostics;  // in the order of the lines they name
};

// Lets go of the bytes of `text`'s lines as it stores them, so that the
// text and its image are not held whole at once; its lines may not be read
// afterwards.
UnboundedStoreResult StoreUnbounded(RenderedText& text, const InputText& input,
                                    const StoreOptions& options);

}  // namespace quire::bind
