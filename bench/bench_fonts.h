// A temporary asset root with free fonts at the game's font paths (DejaVu
// Sans as the body font, DejaVu Serif as the heading font), and the
// environment that points the runtime at it, so that benchmarks measure
// real baked text. The preference folder is a temporary one too.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline bool bench_use_font_asset_root() {
    namespace fs = std::filesystem;
    static const std::string root = [] {
        std::error_code ec;
        const fs::path dir = fs::temp_directory_path(ec) / ("woldrun-bench-fonts-" + std::to_string(getpid()));
        fs::create_directories(dir / "assets", ec);
        fs::create_directories(dir / "data", ec);
        const fs::path fonts = "/usr/share/fonts/truetype/dejavu";
        const auto opts = fs::copy_options::overwrite_existing;
        fs::copy_file(fonts / "DejaVuSans.ttf", dir / "assets" / "woldrun_font.ttf", opts, ec);
        if (ec) return std::string();
        fs::copy_file(fonts / "DejaVuSerif.ttf", dir / "assets" / "cinzel.ttf", opts, ec);
        if (ec) return std::string();
        static const fs::path removed_at_exit = dir;
        atexit([] {
            std::error_code ignored;
            fs::remove_all(removed_at_exit, ignored);
        });
        return dir.string();
    }();
    if (root.empty()) return false;
    setenv("KAVRIN_ASSET_ROOT", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return true;
}
