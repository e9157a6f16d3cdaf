// A throw-away preference root for tests: points XDG_DATA_HOME (as SDL
// sees it) at a fresh temporary folder for the fixture's lifetime, so no
// test ever reads or writes the real preference folder.
#pragma once

#include <SDL3/SDL_stdinc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Changes the environment of the whole process. If two objects overlap, they must be destroyed in
// reverse order, since each puts back the value it found.
class TempPrefFolder {
public:
    TempPrefFolder() {
        const char* old = SDL_getenv("XDG_DATA_HOME");
        // Remembered separately so that a variable set to an empty value is not confused with one
        // that was unset.
        had_old_ = old != nullptr;
        // Copied because changing the variable later may invalidate the returned pointer.
        if (had_old_) old_ = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "woldrun-prefs-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer.
        const char* made = mkdtemp(pattern.data());
        // On failure root_ stays empty and the variable is left as it was.
        if (made == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        root_ = made;
        SDL_setenv_unsafe("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~TempPrefFolder() {
        if (had_old_) {
            SDL_setenv_unsafe("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            SDL_unsetenv_unsafe("XDG_DATA_HOME");
        }
        std::error_code ec;
        // The error code form keeps a failed removal from throwing out of the destructor. An empty
        // root means no folder was made.
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    // A copy would remove the folder while the other object still used it.
    TempPrefFolder(const TempPrefFolder&) = delete;
    TempPrefFolder& operator=(const TempPrefFolder&) = delete;

    const std::string& root() const { return root_; }
    std::string folder(const std::string& app = "woldrun") const { return root_ + "/KavrinLang/" + app; }
    // "<folder>/<name>", e.g. file("progress-a.ascii").
    std::string file(const std::string& name, const std::string& app = "woldrun") const {
        return folder(app) + "/" + name;
    }

    void write(const std::string& name, const std::string& bytes) const {
        // An output stream does not create missing folders.
        std::filesystem::create_directories(folder());
        // Binary mode and truncation make the file hold exactly the given bytes.
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    // A missing file reads as empty; exists() tells the two apart.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void remove(const std::string& name) const {
        std::error_code ec;
        // Removing a missing entry is no error, and a folder goes with its contents.
        std::filesystem::remove_all(file(name), ec);
    }
    // Every entry anywhere under the root, for "nothing touched" and
    // "no temporary file left" checks.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        std::error_code ec;
        // If the root cannot be opened, the iterator starts at the end and the list is empty.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            // Folders are listed too, so one written file also yields "KavrinLang" and
            // "KavrinLang/woldrun".
            out.push_back(std::filesystem::relative(it->path(), root_).string());
        }
        return out;
    }
    bool has_temp_file() const {
        for (const std::string& e : entries()) {
            // The size check comes first because size() - 4 is unsigned and would wrap for shorter
            // names.
            if (e.size() >= 4 && e.compare(e.size() - 4, 4, ".tmp") == 0) return true;
        }
        return false;
    }

private:
    std::string root_;
    std::string old_;
    bool had_old_ = false;
};
