/*
 * Tallies entity names in a fixed table, kept sorted by name, as the reader moves through the
 * file. A (0, SECTION) pair followed by a code 2 name switches counting on or off, and the code 0
 * values that pass entityPair's checks reach add(). Once a bad group code clears complete_,
 * counting stops for good and readToLine only skips lines.
 */
#include "EntityCounts.h"

#include <algorithm>
#include <cstring>

namespace plimsek {

bool EntityCounts::readToLine(TextReader& reader, std::string_view word, Line& value) {
    while (complete_) {
        if (reader.atEnd()) return false;
        std::int32_t code = 0;
        if (!reader.tryReadGroupCode(code)) {
            // The line of a bad code is left to the line skip when it may be `word`.
            complete_ = false;
            break;
        }
        reader.readLine(value);
        pair(code, value);
        if (value.equals(word)) return true;
    }
    return reader.skipToLine(word);
}

std::int64_t EntityCounts::count(std::string_view name) const {
    const auto kind =
        std::find_if(kinds_, kinds_ + used_, [&](const Kind& k) { return k.name == name; });
    return kind == kinds_ + used_ ? 0 : kind->count;
}

void EntityCounts::entityPair(const Line& value) {
    if (!complete_) return;
    sectionName_ = value.equals("SECTION");
    if (value.equals("ENDSEC")) inEntities_ = false;
    if (!inEntities_ || value.equals("VERTEX") || value.equals("SEQEND") || value.equals("BLOCK") ||
        value.equals("ENDBLK"))
        return;
    add(value.view());
}

void EntityCounts::sectionNamed(const Line& value) {
    inEntities_ = value.equals("ENTITIES") || value.equals("BLOCKS");
}

void EntityCounts::add(std::string_view name) {
    // In a run of one kind the search is skipped: a second LINE straight after a LINE needs one
    // comparison.
    if (last_ < used_ && kinds_[last_].name == name) {
        ++kinds_[last_].count;
        return;
    }
    Kind* const end = kinds_ + used_;
    // With ARC and LINE held, CIRCLE belongs at index 1 and LINE moves up to 2.
    Kind* const kind = std::lower_bound(
        kinds_, end, name, [](const Kind& k, std::string_view n) { return k.name < n; });
    if (kind == end || kind->name != name) {
        // A full table drops new names, while those it already holds go on counting.
        if (used_ == MaxKinds) return;
        std::move_backward(kind, end, end + 1);
        // Each kind keeps the row of names it was given, whatever its place.
        char* const row = names_[used_++];
        // The bytes are copied because readToLine reuses its Line for the next pair.
        std::memcpy(row, name.data(), name.size());
        *kind = Kind{{row, name.size()}, 0};
    }
    ++kind->count;
    last_ = kind - kinds_;
}

} // namespace plimsek
