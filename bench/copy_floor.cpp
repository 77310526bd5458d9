// The least a converter of whole files can do: copy each input named on the
// command line beside itself, as NAME.copy, through std::filesystem.
#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char* argv[]) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path from = argv[i];
        std::filesystem::path to = from;
        to += ".copy";
        std::error_code error;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            std::fprintf(stderr, "copy_floor: %s: %s\n", argv[i], error.message().c_str());
            status = 1;
        }
    }
    return status;
}
