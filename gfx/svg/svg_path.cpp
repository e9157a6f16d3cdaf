// Path data read as SVG writes it: commands, implicit repeats, numbers run
// together ("1.5.5", "1-2") and the single-digit flags of arcs. The current
// point is followed so that a curve's control points are measured from
// where it starts.
#include "gfx/svg/svg_path.h"

#include <cmath>
#include <limits>

#include "gfx/svg/svg_scale.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

struct Cursor {
    std::string_view s;
    size_t i;
    void skip() {
        while (i < s.size() && is_space(s[i])) ++i;
        if (i < s.size() && s[i] == ',') {
            ++i;
            while (i < s.size() && is_space(s[i])) ++i;
        }
    }
    bool at_number() const {
        return i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == '-' || s[i] == '+');
    }
    bool number(double* out) {
        skip();
        const size_t start = i;
        size_t k = i;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        bool digits = false;
        bool dot = false;
        while (k < s.size()) {
            if (s[k] >= '0' && s[k] <= '9') {
                digits = true;
            } else if (s[k] == '.' && !dot) {
                dot = true;
            } else {
                break;
            }
            ++k;
        }
        if (!digits) return false;
        if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
            size_t e = k + 1;
            if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
            if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
                while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
                k = e;
            }
        }
        SvgLength l{};
        if (!svg_parse_length(s.substr(start, k - start), &l) || l.kind != SVG_LENGTH_USER) return false;
        *out = s[start] == '-' ? -l.value : l.value;
        i = k;
        return true;
    }
    bool flag(double* out) {
        skip();
        if (i >= s.size() || (s[i] != '0' && s[i] != '1')) return false;
        *out = s[i] == '1' ? 1.0 : 0.0;
        ++i;
        return true;
    }
};

double larger(double a, double b) { return a > b ? a : b; }

// How far a point strays from p0, as a bound of its distance to any chord
// from p0.
double stray(double x0, double y0, double x, double y) {
    const double d = larger(std::fabs(x - x0), std::fabs(y - y0)) * 1.5;
    return std::isnan(d) ? kInfinity : d;
}

// The distance of q from the chord p0 p1, the measure cairo cuts a curve
// by (a little more, never less).
double off_chord(double x0, double y0, double x1, double y1, double qx, double qy) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((qx - x0) * dx + (qy - y0) * dy) / len2 : 0.0;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    if (!std::isfinite(t)) return stray(x0, y0, qx, qy);
    const double ex = qx - (x0 + t * dx);
    const double ey = qy - (y0 + t * dy);
    const double d = std::sqrt(ex * ex + ey * ey) * 1.0001;
    return std::isfinite(d) ? d : stray(x0, y0, qx, qy);
}

void box(SvgPathShape* shape, double x, double y, double grow) {
    if (!shape->boxed) {
        shape->min_x = shape->max_x = x;
        shape->min_y = shape->max_y = y;
        shape->boxed = 1;
    }
    if (std::isnan(x) || std::isnan(y) || std::isnan(grow)) {
        shape->min_x = shape->min_y = -kInfinity;
        shape->max_x = shape->max_y = kInfinity;
        return;
    }
    if (x - grow < shape->min_x) shape->min_x = x - grow;
    if (x + grow > shape->max_x) shape->max_x = x + grow;
    if (y - grow < shape->min_y) shape->min_y = y - grow;
    if (y + grow > shape->max_y) shape->max_y = y + grow;
}

int32_t count_points(std::string_view s, SvgPathShape* out) {
    Cursor c{s, 0};
    uint64_t numbers = 0;
    double v[2] = {};
    while (true) {
        c.skip();
        if (c.i >= s.size()) break;
        if (!c.number(&v[numbers % 2])) return 0;
        ++numbers;
        if (numbers % 2 == 0) box(out, v[0], v[1], 0.0);
    }
    out->lines += numbers / 2 + 1;
    out->subpaths += 1;
    return 1;
}

}  // namespace

void svg_path_add_curve(SvgPathShape* shape, double x) {
    shape->curves += 1;
    const double r = std::sqrt(std::fabs(x));
    shape->curve_root += std::isnan(r) ? kInfinity : r;
}

int32_t svg_path_shape(std::string_view d, int32_t points, SvgPathShape* out) {
    if (points) return count_points(d, out);
    Cursor c{d, 0};
    double x = 0.0, y = 0.0;          // the current point
    double sx = 0.0, sy = 0.0;        // where the subpath started
    double cx = 0.0, cy = 0.0;        // the last control point, for S and T
    char command = 0;
    char previous = 0;
    while (true) {
        c.skip();
        if (c.i >= d.size()) break;
        const char ch = d[c.i];
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
            command = ch;
            ++c.i;
        } else if (command == 0 || !c.at_number() || command == 'Z' || command == 'z') {
            return 0;
        }
        const bool rel = command >= 'a';
        const double ox = rel ? x : 0.0;
        const double oy = rel ? y : 0.0;
        double a[7] = {};
        auto read = [&](int32_t n) {
            for (int32_t k = 0; k < n; ++k) {
                if (!c.number(&a[k])) return false;
            }
            return true;
        };
        switch (command) {
            case 'M':
            case 'm':
                if (!read(2)) return 0;
                x = sx = ox + a[0];
                y = sy = oy + a[1];
                box(out, x, y, 0.0);
                out->subpaths += 1;
                // Numbers after a moveto are linetos.
                command = rel ? 'l' : 'L';
                break;
            case 'L':
            case 'l':
                if (!read(2)) return 0;
                out->lines += 1;
                x = ox + a[0];
                y = oy + a[1];
                break;
            case 'T':
            case 't': {
                if (!read(2)) return 0;
                // The control point is the last one mirrored, else the
                // current point.
                const bool smooth = previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't';
                const double qx = smooth ? 2 * x - cx : x;
                const double qy = smooth ? 2 * y - cy : y;
                const double nx = ox + a[0];
                const double ny = oy + a[1];
                svg_path_add_curve(out, off_chord(x, y, nx, ny, qx, qy));
                box(out, qx, qy, 0.0);
                cx = qx;
                cy = qy;
                x = nx;
                y = ny;
                break;
            }
            case 'H':
            case 'h':
                if (!read(1)) return 0;
                x = ox + a[0];
                out->lines += 1;
                break;
            case 'V':
            case 'v':
                if (!read(1)) return 0;
                y = oy + a[0];
                out->lines += 1;
                break;
            case 'C':
            case 'c':
            case 'S':
            case 's':
            case 'Q':
            case 'q': {
                const bool smooth = command == 'S' || command == 's';
                const bool quad = command == 'Q' || command == 'q';
                if (!read(smooth || quad ? 4 : 6)) return 0;
                // The control points and the end, absolute; a smooth
                // curve's first control point mirrors the last one.
                const bool after = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
                double c1x = ox + a[0], c1y = oy + a[1];
                double c2x = c1x, c2y = c1y;
                double nx = ox + a[2], ny = oy + a[3];
                if (smooth) {
                    c2x = c1x;
                    c2y = c1y;
                    c1x = after ? 2 * x - cx : x;
                    c1y = after ? 2 * y - cy : y;
                } else if (!quad) {
                    c2x = ox + a[2];
                    c2y = oy + a[3];
                    nx = ox + a[4];
                    ny = oy + a[5];
                }
                svg_path_add_curve(out, larger(off_chord(x, y, nx, ny, c1x, c1y), off_chord(x, y, nx, ny, c2x, c2y)));
                box(out, c1x, c1y, 0.0);
                box(out, c2x, c2y, 0.0);
                cx = c2x;
                cy = c2y;
                x = nx;
                y = ny;
                break;
            }
            case 'A':
            case 'a': {
                if (!c.number(&a[0]) || !c.number(&a[1]) || !c.number(&a[2]) || !c.flag(&a[3]) || !c.flag(&a[4]) ||
                    !c.number(&a[5]) || !c.number(&a[6])) {
                    return 0;
                }
                const double nx = ox + a[5];
                const double ny = oy + a[6];
                // librsvg draws an arc as at most four cubics, none straying
                // further than the ellipse, grown to reach both ends, spans.
                const double reach = larger(larger(std::fabs(a[0]), std::fabs(a[1])), stray(x, y, nx, ny));
                for (int32_t k = 0; k < 4; ++k) svg_path_add_curve(out, 2.0 * reach);
                box(out, x, y, 2.0 * reach);
                box(out, nx, ny, 2.0 * reach);
                x = nx;
                y = ny;
                break;
            }
            case 'Z':
            case 'z':
                out->lines += 1;
                x = sx;
                y = sy;
                break;
            default:
                return 0;
        }
        box(out, x, y, 0.0);
        previous = command;
    }
    return 1;
}

double svg_path_extent(const SvgPathShape& shape) {
    if (!shape.boxed) return 0.0;
    const double w = shape.max_x - shape.min_x;
    const double h = shape.max_y - shape.min_y;
    const double e = w > h ? w : h;
    return std::isnan(e) ? kInfinity : e;
}

double svg_path_lines(const SvgPathShape& shape, double scale) {
    const double spread = 2.0 * std::sqrt(10.0 * scale) * shape.curve_root;
    const double lines = static_cast<double>(shape.lines) + static_cast<double>(shape.curves) +
                         (shape.curve_root == 0.0 ? 0.0 : spread);
    return std::isnan(lines) ? kInfinity : lines;
}

uint64_t svg_path_items(std::string_view s) {
    uint64_t count = 0;
    bool in_number = false;
    bool seen_dot = false;
    bool seen_exp = false;
    char prev = ' ';
    for (const char c : s) {
        const bool digit = c >= '0' && c <= '9';
        if (digit) {
            if (!in_number) {
                ++count;
                in_number = true;
                seen_dot = seen_exp = false;
            }
        } else if (c == '.') {
            if (!in_number || seen_dot || seen_exp) {
                ++count;
                in_number = true;
                seen_exp = false;
            }
            seen_dot = true;
        } else if ((c == 'e' || c == 'E') && in_number && !seen_exp) {
            seen_exp = true;
        } else if ((c == '+' || c == '-') && in_number && (prev == 'e' || prev == 'E')) {
            // The exponent's sign.
        } else if (c == '+' || c == '-') {
            ++count;
            in_number = true;
            seen_dot = seen_exp = false;
        } else {
            in_number = false;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ++count;
        }
        prev = c;
    }
    return count;
}
