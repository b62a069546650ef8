#include "Layouts.h"

#include "BlockWalk.h"
#include "ConvertError.h"

#include <algorithm>
#include <vector>

namespace plimsek::convert {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// About how many entities that draw lines a list places, those on hidden
// layers not, its blocks' counted once for each reference; a block being
// counted adds nothing again, so that one that inserts itself ends (the walk
// reports it, should it be taken).
class Drawable {
public:
    explicit Drawable(const DrawingData& data)
        : data_(data), count_(data.blocks.size(), -1), busy_(data.blocks.size(), false) {}

    std::int64_t of(const EntityList& list, int depth = 0) {
        std::int64_t n = 0;
        for (const Entity& e : list.entities) {
            if (e.kind == Kind::LeftOut || e.has(Entity::Invisible) || hidden(e)) continue;
            if (e.kind == Kind::Line)
                n += e.count;
            else if (e.kind != Kind::Insert)
                ++n;
            else if (e.detail < data_.blocks.size() && !data_.blocks[e.detail].paperSpace)
                n += block(e.detail, depth + 1);
            n = std::min(n, MostCount);
        }
        return n;
    }

private:
    // On a layer that hides it wherever it is placed (layer 0 takes its
    // reference's); a reference hides its block only on a frozen layer.
    bool hidden(const Entity& e) const {
        const Layer& layer = data_.layers[e.layer];
        if (e.layer == 0) return false;
        return e.kind == Kind::Insert ? layer.frozen : layer.off || layer.frozen;
    }

    // Deeper than the walk goes counts nothing, which keeps the stack small
    // however long a chain of blocks the file makes.
    std::int64_t block(std::size_t b, int depth) {
        if (busy_[b] || depth > MostNesting) return 0;
        if (count_[b] < 0) {
            busy_[b] = true;
            count_[b] = of(data_.blocks[b].entities, depth);
            busy_[b] = false;
        }
        return count_[b];
    }

    const DrawingData& data_;
    std::vector<std::int64_t> count_;
    std::vector<bool> busy_;
};

struct Layout {
    std::string name;
    std::size_t block = 0;
    bool active = false; // *Paper_Space, which the ENTITIES section's paper space belongs to
    std::int64_t drawable = 0;
};

} // namespace

std::string TakeLayout(DrawingData& data, const std::string& wanted) {
    Drawable drawable(data);
    std::vector<Layout> layouts;
    bool activeDefined = false;
    for (std::size_t b = 0; b < data.blocks.size(); ++b) {
        const Block& block = data.blocks[b];
        if (!block.defined || !block.paperSpace) continue;
        Layout layout{block.layout.empty() ? block.name : block.layout, b,
                      Upper(block.name) == "*PAPER_SPACE"};
        activeDefined = activeDefined || layout.active;
        layout.drawable = drawable.of(block.entities);
        if (layout.active) layout.drawable += drawable.of(data.paperSpaceEntities);
        layouts.push_back(layout);
    }
    // A file without blocks may still have paper space in its entities.
    if (!activeDefined && !data.paperSpaceEntities.entities.empty())
        layouts.push_back(
            {"*Paper_Space", data.blocks.size(), true, drawable.of(data.paperSpaceEntities)});

    const Layout* taken = nullptr;
    if (!wanted.empty()) {
        // The model space is a layout too, to CAD programs: asked for, it stays.
        const std::string key = Upper(wanted);
        if (key == "MODEL" || key == "*MODEL_SPACE") return {};
        for (const Block& block : data.blocks)
            if (block.defined && Upper(block.name) == "*MODEL_SPACE" && !block.record.empty())
                if (const auto it = data.layoutNames.find(block.record);
                    it != data.layoutNames.end() && Upper(it->second) == key)
                    return {};
        for (const Layout& layout : layouts) {
            const bool block = layout.block < data.blocks.size() &&
                               Upper(data.blocks[layout.block].name) == Upper(wanted);
            if (Upper(layout.name) == Upper(wanted) || block) taken = &layout;
            if (taken) break;
        }
        if (!taken) {
            std::string names;
            for (const Layout& layout : layouts)
                names += (names.empty() ? "" : ", ") + ("\"" + layout.name + "\"");
            throw ConvertError("no layout \"" + wanted + "\": " +
                               (names.empty() ? std::string("the drawing has no layouts")
                                              : "the drawing's layouts are " + names));
        }
    } else {
        std::int64_t model = 0;
        for (const EntityList& page : data.modelSpace)
            model += drawable.of(page);
        if (model > 0) return {};
        for (const Layout& layout : layouts)
            if (layout.drawable > 0 && (!taken || layout.drawable > taken->drawable))
                taken = &layout;
        if (!taken) return {};
    }

    std::vector<EntityList> pages;
    if (taken->active) pages.push_back(std::move(data.paperSpaceEntities));
    if (taken->block < data.blocks.size()) {
        Block& block = data.blocks[taken->block];
        pages.push_back(std::move(block.entities));
        block.entities = {};
    }
    for (const EntityList& page : pages)
        data.paperSpace -= page.count();
    data.modelSpace = std::move(pages);
    return taken->name;
}

} // namespace plimsek::convert
