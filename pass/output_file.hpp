// An output that appears whole under its name or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/failure.hpp"
#include "formats/output_writer.hpp"
#include "pass/input_file.hpp"
#include "pass/run_arguments.hpp"
#include "platform/file_system.hpp"

namespace tesmo {

// The most handed to the system at once, the largest folio of the page
// cache: a write of several MiB straight from the mapped input now and then
// took 4 to 130 ms more in the kernel (5 runs in 30 of a 16 MiB cell file,
// whose character data is 5 MB), where pieces of this size never did.
inline constexpr std::size_t largestWrite = 2 * 1024 * 1024;

// The output of one input. Writes go into a new temporary file beside the
// output's place; commit() puts it there in one rename once every byte is
// written, and an output never committed leaves nothing behind. A character
// device (/dev/null) is written straight to instead. The first failure is
// kept and every later write skipped: a converter writes without checking,
// as into a stream, and commit() hands that failure on.
class OutputFile final : public Output {
public:
    // An output whose copyInput() takes the bytes of `input`, and whose name
    // must not reach it; with no input, one of bytes written alone.
    OutputFile(Input* input, platform::FileSystem& files) : input_(input), files_(files) {}
    ~OutputFile() override;

    // Prepares the output named `name`, which must not reach the input, and
    // that will hold `size` bytes (0: not known); `vacant` (the run's
    // arguments) where nothing stood at the name when the plan looked, so
    // that the name is looked at again only should a file stand there by the
    // time the output takes it, and that file must be no argument of the run.
    Expected<> begin(const std::string& name, std::uint64_t size, const RunArguments* vacant = nullptr);

    // How many bytes have gone out so far: all of them once committed.
    std::uint64_t size() const override { return size_; }

    void copyInput(std::uint64_t offset, std::uint64_t length) override;

    // Writes out what is buffered and puts the output in place; the first
    // failure instead, with the temporary file gone.
    bool writesInPlace() const override { return device_ != platform::noHandle; }
    Expected<> commit() override;

    // Gives the output up: nothing of it stays.
    void drop() override;

private:
    void writeOut(Bytes bytes) override;
    bool failed() const override { return failure_.has_value(); }
    void fail(Failure failure);
    platform::Handle handle() const { return device_ != platform::noHandle ? device_ : temporary_.handle; }
    // Whether the output may be made at `place`: not over its input, nor
    // over a file the user may not write; nor, where the plan found nothing
    // at its name, over any argument of the run.
    Expected<> refuseUnusable(const platform::OutputPlace& place) const;
    // Puts the written file in place after all where a file has come to
    // stand at its unseen place: what stands there now is looked at, and
    // the bytes go where the look leads.
    Expected<> placeAfterALook();

    Input* input_;
    platform::FileSystem& files_;
    const RunArguments* vacant_ = nullptr;  // the run's arguments, where the plan found nothing at the name
    bool begun_ = false;                 // begun, and neither committed nor given up yet
    std::string unseenName_;             // the name, while its place is unseen
    platform::OutputPlace place_;        // where it goes in the end; outlives the temporary file in it
    platform::TemporaryFile temporary_;
    platform::Handle device_ = platform::noHandle;  // written straight to instead
    std::optional<Failure> failure_;     // the first, which every later write skips for
    std::uint64_t size_ = 0;
};

}  // namespace tesmo
