#include "pass/conversion_pass.hpp"

#include <exception>
#include <new>
#include <utility>

#include "formats/c_header.hpp"
#include "formats/png_encoder.hpp"
#include "platform/paths.hpp"

namespace tesmo {

namespace {

// An input from this size on is read in its turn: its listing then goes out
// as it is made, not kept, and only one such file is read at a time.
constexpr std::uint64_t largeInput = 1024 * 1024;

// From this size on an input's listing is made beside its output: each then
// takes some milliseconds, far longer than a thread takes to start.
constexpr std::uint64_t listedBesideFrom = 4 * 1024 * 1024;

}  // namespace

ConversionPass::ConversionPass(const PlannedFile& file, RunContext& context, std::size_t index)
    : file_(file), context_(context), index_(index), console_(&context.console) {
    if (context.turns && !context.turns->hasCome(index)) {
        console_ = &keptConsole_.emplace(context.console, keptOutput_, keptErrors_);
    }
    outcome_.argument = file.argument;
    outcome_.kind = file.kind;
    outcome_.previewed = context.preview != nullptr;
}

void ConversionPass::run() {
    Expected<> done;
    // The allocator's own refusal, which no step can hand back.
    try {
        if (file_.refusal) {
            printTitle();
            done = *file_.refusal;
        } else {
            done = file_.kind->convert(*this);
        }
    } catch (const std::bad_alloc&) {
        printTitle();
        done = Failure{output_ ? FailureKind::noMemoryForOutput : FailureKind::noMemory};
    }
    if (output_) output_->drop();
    std::optional<Failure> failure;
    if (!done) {
        failure = std::move(done).error().about(file_.argument, &file_.kind->texts, file_.output);
        outcome_.status = keepsOutput(failure->kind) ? FileOutcome::Status::partial : FileOutcome::Status::failed;
        outcome_.failure = failure;
    }
    if (!context_.turns) {
        if (failure) report(*console_, *failure);
        if (context_.outcomes) context_.outcomes->push_back(std::move(outcome_));
        return;
    }
    keptConsole_.reset();  // what it held is in keptOutput_ now
    context_.turns->tell(index_, Told{std::move(keptOutput_), std::move(failure), std::move(outcome_)});
}

void ConversionPass::printTitle() {
    if (titlePrinted_) return;
    console_->print(file_.kind->texts.title);
    titlePrinted_ = true;
}

void ConversionPass::takeTurn() {
    if (!keptConsole_) return;
    context_.turns->awaitTurn(index_);
    keptConsole_.reset();  // what it held is in keptOutput_ now
    context_.console.print(std::string_view(keptOutput_));
    keptOutput_.clear();
    console_ = &context_.console;
}

Expected<> ConversionPass::openInput() {
    // The title stands first whether or not the input opens.
    Expected<std::unique_ptr<Input>> opened = context_.files.open(std::string(file_.argument), file_.kind->startSize);
    printTitle();
    if (!opened) return std::move(opened).error();
    input_ = std::move(*opened);
    if (input_->view().size >= largeInput) takeTurn();
    return {};
}

InputView ConversionPass::input() const {
    InputView view = input_->view();
    view.sideBySide = context_.sideBySide;
    return view;
}

Failure ConversionPass::refused(Failure failure) const {
    // A mapped file cut short reads as zeros: that, not what was made of it, is why.
    return input_->shrank() ? Failure{FailureKind::inputShrank} : std::move(failure);
}

Expected<Output*> ConversionPass::beginOutput(std::uint64_t size, const DataPart& part) {
    const std::optional<compression::Packing>& packing = context_.compression;
    if (packing && part.size > compression::largestData) {
        return Failure{FailureKind::tooLarge, std::to_string(part.size) + " bytes; a stream holds at most " +
                                                  std::to_string(compression::largestData)};
    }
    // Packed, the output's size is known only once it is whole.
    Expected<std::unique_ptr<Output>> begun = context_.files.create(file_.output, packing ? 0 : size, input_.get());
    if (!begun) return std::move(begun).error();
    if ((*begun)->writesInPlace()) takeTurn();
    if (packing) {
        auto compressed = std::make_unique<CompressedOutput>(std::move(*begun), *input_, *packing, part, size, context_.sideBySide);
        compressed_ = compressed.get();
        output_ = std::move(compressed);
    } else {
        output_ = std::move(*begun);
    }
    return output_.get();
}

void ConversionPass::notePacking(const CompressedOutput::Packed& packed) {
    // What follows the data part moved with the stream.
    const auto moved = static_cast<std::int64_t>(packed.streamBytes) - static_cast<std::int64_t>(packed.dataBytes);
    for (Fact& fact : outcome_.facts) {
        if (fact.pastData) std::get<std::int64_t>(fact.value) += moved;
    }
    const auto dataBytes = static_cast<std::int64_t>(packed.dataBytes);
    const auto streamBytes = static_cast<std::int64_t>(packed.streamBytes);
    outcome_.facts.push_back({"compression", packed.chain.name(), Fact::inReport});
    outcome_.facts.push_back({"compression", static_cast<std::int64_t>(compression::typeOf(packed.chain.last())), Fact::inHeader, true});
    outcome_.facts.push_back({"data_bytes", dataBytes, Fact::inReport});
    outcome_.facts.push_back({"data_size", dataBytes, Fact::inHeader});
    outcome_.facts.push_back({"stream_bytes", streamBytes, Fact::inReport});
    outcome_.facts.push_back({"stream_size", streamBytes, Fact::inHeader});
    // A chain is unpacked call by call, the streams inside through work RAM.
    if (packed.chain.size() > 1) {
        const auto bufferBytes = static_cast<std::int64_t>(packed.bufferBytes);
        outcome_.facts.push_back({"buffer_bytes", bufferBytes, Fact::inReport});
        outcome_.facts.push_back({"unpack_calls", static_cast<std::int64_t>(packed.chain.size()), Fact::inHeader});
        outcome_.facts.push_back({"buffer_size", bufferBytes, Fact::inHeader});
    }
}

void ConversionPass::writeAndList(const std::function<void()>& write, const std::function<void()>& list) {
    // Not beside a device's output, which takes its bytes in the order they
    // come and may be where the listing goes too.
    if (!context_.sideBySide || !console_->prints() || input_->view().size < listedBesideFrom || output_->writesInPlace()) {
        write();
        list();
        return;
    }
    std::exception_ptr failed[2];
    context_.sideBySide->run(2, [&](std::size_t part) {
        try {
            part == 0 ? write() : list();
        } catch (...) {
            failed[part] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failed) {
        if (failure) std::rethrow_exception(failure);
    }
}

Expected<> ConversionPass::commitOutput() {
    if (input_->shrank()) return Failure{FailureKind::inputShrankForOutput};
    Expected<> committed = output_->commit();
    outputSize_ = output_->size();
    if (committed && compressed_) notePacking(*compressed_->packed());
    compressed_ = nullptr;
    output_.reset();
    return committed;
}

Expected<> ConversionPass::writeHeader() {
    if (context_.header.empty()) return {};
    const std::string header(context_.header);
    const std::string text = cHeader(platform::fileNamePart(file_.output), outcome_.facts, outputSize_, context_.symbol);
    if (header == standardOutputName) {
        context_.console.writeData(text);
        return {};
    }
    // The header's failure is its own: no converter's message, and the output stays.
    if (Expected<> written = context_.files.writeWhole(header, text, true); !written) {
        return std::move(written).error().about(file_.argument, nullptr, header);
    }
    return {};
}

Expected<> ConversionPass::writePicture(Expected<std::unique_ptr<Picture>> picture) {
    // The picture's failure is its own, as the header's is: the output stays.
    const auto failed = [&](Failure failure) { return std::move(failure).about(file_.argument, nullptr, file_.picture); };
    if (!picture) return failed(std::move(picture).error());
    if (!*picture) return {};
    if (file_.pictureRefusal) return failed(*file_.pictureRefusal);
    Expected<std::unique_ptr<Output>> begun = context_.files.create(file_.picture, 0, input_.get());
    if (!begun) return failed(std::move(begun).error());
    output_ = std::move(*begun);
    if (Expected<> encoded = encodePng(**picture, *output_); !encoded) return failed(std::move(encoded).error());
    // Drawn from pages a mapped input lost, it shows nothing the input holds.
    if (input_->shrank()) return failed(Failure{FailureKind::inputShrankForOutput});
    Expected<> committed = output_->commit();
    output_.reset();
    if (!committed) return failed(std::move(committed).error());
    outcome_.picture = file_.picture;
    return {};
}

}  // namespace tesmo
