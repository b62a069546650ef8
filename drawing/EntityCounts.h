#pragma once

#include "TextReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace plimsek {

// The entities of a drawing's BLOCKS and ENTITIES sections by kind (the value
// of each code 0 pair there), as a reader of the whole file, pair by pair from
// its start, finds them: what a summary of the file tells besides what the
// display gets. The parts of a polyline (VERTEX, SEQEND) and the brackets of a
// block (BLOCK, ENDBLK) are not entities of their own. A group code that is not
// a number ends the count there: past it there are no pairs to tell apart.
//
// Fixed in size, so a file of endless made-up names cannot grow it: names
// after the first MaxKinds are not counted.
class EntityCounts {
public:
    static constexpr std::size_t MaxKinds = 64;

    struct Kind {
        std::string_view name; // at most Line::Capacity bytes, as a Line shows it
        std::int64_t count = 0;
    };

    // Takes the next pair of the file.
    void pair(std::int32_t code, const Line& value) {
        if (code == 0) return entityPair(value);
        if (code == 2 && sectionName_) sectionNamed(value);
        sectionName_ = false;
    }

    // Reads pairs, counting them, until a value line equals `word`, and leaves
    // the reader where TextReader::skipToLine(word) would have: `word` is one
    // that no group code line can equal (VERTEX), so only a value line or the
    // line of a bad code can. Past a bad code it only skips lines. Returns
    // whether `word` was found before the end of the file.
    bool readToLine(TextReader& reader, std::string_view word, Line& value);

    // The kinds in the byte order of their names.
    std::span<const Kind> kinds() const { return {kinds_, used_}; }
    std::int64_t count(std::string_view name) const;
    // False when the count ended at a bad group code.
    bool complete() const { return complete_; }

private:
    void entityPair(const Line& value);
    void sectionNamed(const Line& value);
    void add(std::string_view name);

    bool complete_ = true;
    bool sectionName_ = false; // the last pair was (0, SECTION)
    bool inEntities_ = false;  // inside BLOCKS or ENTITIES
    std::size_t used_ = 0;
    std::size_t last_ = 0; // the kind counted last: entities of a kind come in runs
    Kind kinds_[MaxKinds];
    char names_[MaxKinds][Line::Capacity];
};

} // namespace plimsek
