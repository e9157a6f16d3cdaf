// The id graph: every element's children, then what it references, each
// element's expanded cost computed once, and the drawing walked from its
// root.
#include "gfx/svg/svg_refs.h"

#include <unordered_map>

#include "gfx/svg/svg_scale.h"
#include "gfx/svg/svg_text.h"
#include "gfx/svg/svg_walk.h"

namespace {

// How many references the id graph may hold: a budget of its own would
// say nothing the element budget does not, so only the memory is bounded.
constexpr uint64_t kMaxRefs = 4 * kSvgMaxElements;

bool over_budget(const SvgCost& c) {
    return c.elements > kSvgMaxElements || c.stops > kSvgMaxStops || c.path_commands > kSvgMaxPathCommands ||
           c.layers > kSvgMaxLayers || c.depth > kSvgMaxDepth;
}

const char* budget_word(const SvgCost& c) {
    if (c.elements > kSvgMaxElements) return "too-many-elements";
    if (c.stops > kSvgMaxStops) return "too-many-stops";
    if (c.path_commands > kSvgMaxPathCommands) return "too-many-path-commands";
    if (c.layers > kSvgMaxLayers) return "too-many-layers";
    return "too-deep";
}

}  // namespace

const char* svg_add_ref(SvgScan* scan, int32_t from, std::string_view id, std::vector<SvgRef>* list) {
    if (id.empty() || list->size() >= kMaxRefs) return "reference";
    for (const char c : id) {
        if (svg_is_space(c) || c == '#' || c == '(' || c == ')' || c == '\\' || c == '"' || c == '\'') {
            return "reference";
        }
    }
    list->push_back(
        SvgRef{from, static_cast<uint32_t>(scan->id_text.size()), static_cast<uint32_t>(id.size()), false});
    scan->id_text.append(id);
    return nullptr;
}

const char* svg_check_urls(SvgScan* scan, int32_t node, std::string_view v) {
    for (size_t i = 0; i + 4 <= v.size(); ++i) {
        if (!svg_equals_ci(v.substr(i, 4), "url(")) continue;
        const size_t close = v.find(')', i + 4);
        if (close == std::string_view::npos) return "reference";
        const std::string_view inside = svg_trim(v.substr(i + 4, close - i - 4));
        if (inside.size() < 2 || inside[0] != '#') return "reference";
        const char* const bad = svg_add_ref(scan, node, inside.substr(1), &scan->refs);
        if (bad != nullptr) return bad;
        i = close;
    }
    return nullptr;
}

const char* svg_expand(const SvgScan& scan, const SvgRaster& raster, SvgCost* root) {
    const size_t n = scan.nodes.size();
    std::unordered_map<std::string_view, int32_t> by_id;
    by_id.reserve(scan.ids.size());
    for (const SvgRef& r : scan.ids) {
        const std::string_view id(scan.id_text.data() + r.offset, r.length);
        // librsvg keeps one element per id: a second would make the cost of
        // a reference depend on which one it picks.
        if (!by_id.emplace(id, r.from).second) return "reference";
    }
    // Edges: each element's children, then what it references; a
    // reference to no element draws nothing.
    std::vector<uint32_t> start(n + 1, 0);
    for (size_t i = 1; i < n; ++i) ++start[static_cast<size_t>(scan.nodes[i].parent) + 1];
    for (const SvgRef& r : scan.refs) {
        const auto it = by_id.find(std::string_view(scan.id_text.data() + r.offset, r.length));
        if (it != by_id.end()) ++start[static_cast<size_t>(r.from) + 1];
    }
    for (size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    SvgGraph g{};
    g.start = &start;
    g.edges.resize(start[n]);
    g.href.resize(start[n], 0);
    for (size_t i = 1; i < n; ++i) g.edges[fill[static_cast<size_t>(scan.nodes[i].parent)]++] = static_cast<int32_t>(i);
    g.child_end = fill;
    for (const SvgRef& r : scan.refs) {
        const auto it = by_id.find(std::string_view(scan.id_text.data() + r.offset, r.length));
        if (it == by_id.end()) continue;
        g.href[fill[static_cast<size_t>(r.from)]] = r.href ? 1 : 0;
        g.edges[fill[static_cast<size_t>(r.from)]++] = it->second;
    }
    const std::vector<int32_t>& edges = g.edges;
    enum : uint8_t { kNew = 0, kOpen = 1, kDone = 2 };
    std::vector<uint8_t> state(n, kNew);
    std::vector<SvgCost> cost(n);
    struct Frame {
        int32_t node;
        uint32_t next;  // the next edge to visit
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{0, start[0]});
    state[0] = kOpen;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const size_t u = static_cast<size_t>(f.node);
        if (f.next < start[u + 1]) {
            const int32_t v = edges[f.next++];
            if (state[static_cast<size_t>(v)] == kOpen) return "cycle";
            if (state[static_cast<size_t>(v)] == kNew) {
                state[static_cast<size_t>(v)] = kOpen;
                stack.push_back(Frame{v, start[static_cast<size_t>(v)]});
            }
            continue;
        }
        SvgCost c = scan.nodes[u].own;
        uint64_t deepest = 0;
        for (uint32_t e = start[u]; e < start[u + 1]; ++e) {
            const SvgCost& d = cost[static_cast<size_t>(edges[e])];
            c.elements = svg_sat_add(c.elements, d.elements);
            c.stops = svg_sat_add(c.stops, d.stops);
            c.path_commands = svg_sat_add(c.path_commands, d.path_commands);
            c.layers = svg_sat_add(c.layers, d.layers);
            deepest = d.depth > deepest ? d.depth : deepest;
        }
        c.depth = svg_sat_add(deepest, 1);
        if (scan.sheet_layers) c.layers = c.elements;
        cost[u] = c;
        state[u] = kDone;
        stack.pop_back();
        // A part over budget puts the whole over it: it is drawn at least once.
        if (over_budget(c)) {
            *root = c;
            return budget_word(c);
        }
    }
    *root = cost[0];
    return svg_walk_drawing(scan, g, cost, raster, root);
}
