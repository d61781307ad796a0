// Stands in for libFuzzer's main: each argument is a file, or a folder whose
// regular files are taken in name order, and every file goes once through
// the target's entry point. A fault ends the program as it would end the
// fuzzer, reported by the sanitizers of the build; a folder without files is
// an error, so a moved corpus cannot pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path argument = argv[i];
        if (!fs::is_directory(argument)) {
            files.push_back(argument);
            continue;
        }
        std::vector<fs::path> inFolder;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(argument)) {
            if (entry.is_regular_file())
                inFolder.push_back(entry.path());
        }
        if (inFolder.empty()) {
            std::cerr << "replay: no files in " << argument.string() << "\n";
            return 1;
        }
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "replay: cannot read " << file.string() << "\n";
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Run on an exact-size copy, so reading one byte past the input is
        // caught as it is under the fuzzer.
        const auto input = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), input.get());
        std::cerr << "replay: " << file.filename().string() << "\n";
        LLVMFuzzerTestOneInput(input.get(), bytes.size());
    }
    std::cerr << "replay: " << files.size() << " inputs, no fault\n";
    return 0;
}
