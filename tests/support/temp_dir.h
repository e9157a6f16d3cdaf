// A fresh folder of the test's own under the temporary directory ($TMPDIR
// when set): made with mkdtemp, so no earlier run and no test running
// beside this one can have left anything in it, and removed with
// everything in it when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

class TempDir {
public:
    explicit TempDir(const char* prefix = "woldrun") {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
            return;
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // "<folder>/<name>".
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A folder that lasts until the process ends, for fixtures fixed on first
// use (an asset root that the process keeps once it is set).
inline std::string process_temp_dir(const char* prefix) {
    static std::vector<std::unique_ptr<TempDir>> dirs;  // removed at exit
    dirs.push_back(std::make_unique<TempDir>(prefix));
    return dirs.back()->path();
}
