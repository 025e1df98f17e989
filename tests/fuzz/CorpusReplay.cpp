// Runs a fuzz target once over every input it is given: each file named, and each file inside
// each folder named (its corpus, and any crash once found, kept beside it). Built with the
// ordinary compiler, so that the ordinary test suite replays every corpus. A target that finds a
// fault aborts; no input at all is a fault of the replay itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// The files to run: those named, and those inside the folders named, in name order. Empty when
// a folder holds none: a corpus that went missing must not pass unnoticed.
std::vector<std::filesystem::path> inputsOf(int count, char **arguments)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path named(arguments[i]);
        if (!std::filesystem::is_directory(named)) {
            inputs.push_back(named);
            continue;
        }
        std::vector<std::filesystem::path> inside;
        for (const auto &entry : std::filesystem::directory_iterator(named)) {
            if (entry.is_regular_file())
                inside.push_back(entry.path());
        }
        if (inside.empty()) {
            std::fprintf(stderr, "no input in %s\n", named.c_str());
            return {};
        }
        std::sort(inside.begin(), inside.end());
        inputs.insert(inputs.end(), inside.begin(), inside.end());
    }
    return inputs;
}

bool readWhole(const std::filesystem::path &path, std::vector<std::uint8_t> &bytes)
{
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && file.is_open();
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::filesystem::path> inputs = inputsOf(argc - 1, argv + 1);
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER... (no input to replay)\n", argv[0]);
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    for (const std::filesystem::path &input : inputs) {
        if (!readWhole(input, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        // Named first, so that the input that aborts is the last one shown.
        std::printf("%s\n", input.c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
