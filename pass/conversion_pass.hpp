// The steps that every conversion shares, in the order they are taken: open
// the input, print the title, let the converter read it, name and begin the
// output, let the converter write it, put it in place, let the converter
// finish. The pass alone creates, commits and reports; a converter only
// checks its input and says what to write.
#pragma once

#include <optional>
#include <utility>

#include "diagnostics/console.hpp"
#include "diagnostics/failure.hpp"
#include "formats/converter_kind.hpp"
#include "formats/output_writer.hpp"
#include "pass/run_context.hpp"

namespace tesmo {

// What the pass asks of a converter, once its input is open.
class Conversion {
public:
    // Reads and checks the input, keeping what it found; a failure refuses it.
    virtual std::optional<Failure> read(const InputView& input, Console& console) = 0;
    // Writes what read() found.
    virtual void write(OutputWriter& output, Console& console) = 0;
    // Prints the completion lines once the output is in place; a failure
    // when the output, though kept, is not whole.
    virtual std::optional<Failure> finish(Console& console) = 0;

protected:
    ~Conversion() = default;
};

// One conversion of the file named by the command-line argument `argument`.
class ConversionPass {
public:
    ConversionPass(const char* argument, const ConverterKind& kind, RunContext& context)
        : argument_(argument), kind_(kind), context_(context) {}

    // Runs every step, reporting the failure that ends it, if one does. Nothing
    // escapes: memory running out is reported like any other failure, and an
    // output begun is not left behind.
    void run(Conversion& conversion);

private:
    void report(const Failure& failure) const;

    const char* argument_;
    const ConverterKind& kind_;
    RunContext& context_;
    std::string outputName_;
};

// A converter's static read(), write() and finish(), with what read() found
// kept in between.
template <class Converter>
class ConversionOf final : public Conversion {
public:
    std::optional<Failure> read(const InputView& input, Console& console) override {
        auto found = Converter::read(input, console);
        if (!found) return found.failure();
        found_.emplace(std::move(*found));
        return std::nullopt;
    }
    void write(OutputWriter& output, Console& console) override { Converter::write(*found_, output, console); }
    std::optional<Failure> finish(Console& console) override { return Converter::finish(*found_, console); }

private:
    using Found = typename decltype(Converter::read(std::declval<const InputView&>(),
                                                    std::declval<Console&>()))::value_type;
    std::optional<Found> found_;
};

// Converts the file named by `argument` with `Converter`: the `convert` of
// each row of the dispatch table.
template <class Converter>
void convertFile(const char* argument, RunContext& context) {
    ConversionOf<Converter> conversion;
    ConversionPass(argument, Converter::kind, context).run(conversion);
}

}  // namespace tesmo
