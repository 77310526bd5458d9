// The files that the pictures of a run (--preview) are drawn with: the
// palette file of --palette and the character file of --characters, each
// read and checked before anything is converted, as an input is.
#pragma once

#include <memory>

#include "driver/options.hpp"
#include "formats/picture.hpp"
#include "pass/input_file.hpp"
#include "platform/expected.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

struct PreviewFiles {
    PreviewSettings settings;
    std::unique_ptr<InputFile> characters;  // holds what settings.characters views
};

// The settings that --palette, --characters and --palette-slot give; a
// command-line error when a file cannot be read or is not sound.
BasicExpected<std::unique_ptr<PreviewFiles>, CommandLineError> readPreviewFiles(platform::FileSystem& files,
                                                                                 const Options& options);

}  // namespace tesmo
