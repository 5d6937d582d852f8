#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace onnxi::fixtures {

inline std::filesystem::path& fixtureDirStorage()
{
    static std::filesystem::path dir;
    return dir;
}

// Generates the tiny test models once per test program into a private temp folder, removed at exit.
inline const std::filesystem::path& fixtureDir()
{
    static const std::filesystem::path dir = [] {
        const char* src = std::getenv("TOLVANE_SOURCE_DIR");
        if (!src)
            throw std::runtime_error("TOLVANE_SOURCE_DIR is not set");
        std::string tmpl = (std::filesystem::temp_directory_path() / "onnxi-fixtures-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create a temp folder");
        const std::string cmd = "/usr/bin/python3 '" + std::string(src)
                                + "/tools/onnx_fixtures/make_interpreter_fixtures.py' '" + tmpl + "'";
        fixtureDirStorage() = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fixtureDirStorage(), ec);
        });
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("fixture generator failed: " + cmd);
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

inline std::string fixtureBytes(const std::string& name)
{
    std::ifstream in(fixtureDir() / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace onnxi::fixtures
