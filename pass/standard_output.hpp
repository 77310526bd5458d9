// An output that goes to standard output (-o -), in place of the console.
#pragma once

#include <cstdint>
#include <optional>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "pass/files.hpp"

namespace tesmo {

// The bytes of the one file's output, written to standard output through
// the console (quiet in such a run) as they come. What went out cannot be
// taken back. The first failure is kept and every
// later write skipped, as for a file, and commit() hands it on.
class StandardOutput final : public Output {
public:
    // An output whose copyInput() takes the bytes of `input`.
    StandardOutput(Console& console, Input& input) : console_(console), input_(input) {}

    std::uint64_t size() const override { return size_; }
    void copyInput(std::uint64_t offset, std::uint64_t length) override;
    // Its bytes go out in order, as a device's do.
    bool writesInPlace() const override { return true; }
    Expected<> commit() override;
    void drop() override {}  // what went out stays out

private:
    void writeOut(Bytes bytes) override;
    bool failed() const override { return failure_.has_value(); }

    Console& console_;
    Input& input_;
    std::optional<Failure> failure_;
    std::uint64_t size_ = 0;
};

}  // namespace tesmo
