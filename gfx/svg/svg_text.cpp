// UTF-8 and references as XML 1.0 has them, and the check's small
// comparisons.
#include "gfx/svg/svg_text.h"

#include "gfx/svg/svg_scale.h"

namespace {

void append_utf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool xml_char(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

std::string_view svg_trim(std::string_view s) {
    while (!s.empty() && svg_is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && svg_is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool svg_is_any_of(std::string_view name, std::initializer_list<const char*> names) {
    for (const char* const n : names) {
        if (svg_equals_ci(name, n)) return true;
    }
    return false;
}

bool svg_is_xml_text(const uint8_t* s, uint64_t n) {
    uint64_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            if (c == 0x7F) return false;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        uint64_t len = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (uint64_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return false;
        i += len;
    }
    return true;
}

const char* svg_decode(std::string_view s, std::string* out) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '&') {
            const size_t amp = s.find('&', i);
            const size_t end = amp == std::string_view::npos ? s.size() : amp;
            if (out != nullptr) out->append(s.data() + i, end - i);
            i = end;
            continue;
        }
        const size_t semi = s.find(';', i + 1);
        // The longest reference is &#x10FFFF; or &#1114111;, a few bytes.
        if (semi == std::string_view::npos || semi - i > 12) return "malformed";
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        uint32_t cp = 0;
        if (name == "lt") {
            cp = '<';
        } else if (name == "gt") {
            cp = '>';
        } else if (name == "amp") {
            cp = '&';
        } else if (name == "quot") {
            cp = '"';
        } else if (name == "apos") {
            cp = '\'';
        } else if (!name.empty() && name[0] == '#') {
            const bool hex = name.size() > 1 && name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return "malformed";
            for (const char c : digits) {
                uint32_t d = 0;
                if (c >= '0' && c <= '9') {
                    d = static_cast<uint32_t>(c - '0');
                } else if (hex && svg_lower(c) >= 'a' && svg_lower(c) <= 'f') {
                    d = static_cast<uint32_t>(svg_lower(c) - 'a' + 10);
                } else {
                    return "malformed";
                }
                cp = cp * (hex ? 16 : 10) + d;
                if (cp > 0x10FFFF) return "malformed";
            }
            if (!xml_char(cp)) return "malformed";
        } else {
            return "entity";
        }
        if (out != nullptr) append_utf8(out, cp);
        i = semi + 1;
    }
    return nullptr;
}
