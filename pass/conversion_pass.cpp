#include "pass/conversion_pass.hpp"

#include <cerrno>
#include <exception>
#include <new>
#include <utility>

#include "formats/block_deflater.hpp"
#include "formats/c_header.hpp"
#include "formats/png_encoder.hpp"
#include "pass/standard_output.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace tesmo {

namespace {

// An input from this size on is read in its turn: its listing then goes out
// as it is made, not kept, and only one such file is read at a time.
constexpr std::uint64_t largeInput = 1024 * 1024;

// From this size on an input's listing is made beside its output: each then
// takes some milliseconds, far longer than a thread takes to start.
constexpr std::uint64_t listedBesideFrom = 4 * 1024 * 1024;

// What a file's kept words are given room for at first: the few lines of a
// character, screen or palette file and the listing of a small cell file,
// with the 1 KiB set aside for what follows its output's commit.
constexpr std::size_t keptRoom = 2048;

// Whether `failure` came of what other conversions at once may hold: the
// descriptors, or memory.
bool shortOfResources(const Failure& failure) {
    return failure.kind == FailureKind::noMemory || failure.kind == FailureKind::noMemoryForOutput ||
           failure.systemCode == EMFILE || failure.systemCode == ENFILE || failure.systemCode == ENOMEM;
}

// What makes, puts in place or removes the picture's temporary file does so
// as the thread's second one, beside the output's.
class ForPicture {
public:
    ForPicture() { platform::temporaryFilesFor(platform::TemporaryFor::picture); }
    ForPicture(const ForPicture&) = delete;
    ForPicture& operator=(const ForPicture&) = delete;
    ~ForPicture() { platform::temporaryFilesFor(platform::TemporaryFor::output); }
};

}  // namespace

ConversionPass::ConversionPass(const PlannedFile& file, RunContext& context, std::size_t index, bool titleShown)
    : file_(file), context_(context), index_(index), console_(&context.console), titlePrinted_(titleShown),
      titleShown_(titleShown) {
    // Kept whole until its turn, so that the file may begin again as long
    // as nothing of it has gone out.
    if (context.turns) keepWords();
    outcome_.argument = file.argument;
    outcome_.kind = file.kind;
    outcome_.previewed = context.preview != nullptr;
}

void ConversionPass::keepWords() {
    // Room for what most files print, so that keeping it seldom asks for
    // more; without it, the words ask as they come.
    try {
        keptOutput_.reserve(keptRoom);
    } catch (const std::bad_alloc&) {
    }
    console_ = &keptConsole_.emplace(context_.console, keptOutput_, keptErrors_);
}

void ConversionPass::run() {
    Told told = attempt().told;
    tellOn(context_.console, context_.outcomes, told);
}

ConversionPass::Attempt ConversionPass::attempt() {
    platform::beginConverting();
    Expected<> done = convert();
    // All it held let go before it is told: another file may need it.
    if (output_) output_->drop();
    output_.reset();
    if (pictureOutput_) {
        const ForPicture picture;
        pictureOutput_->drop();
        pictureOutput_.reset();
    }
    picture_.reset();
    compressed_ = nullptr;
    input_.reset();
    if (placing_) platform::endPlacing();
    platform::endConverting();

    Attempt attempt;
    if (gaveWay_) {
        attempt.gaveWay = true;
        return attempt;
    }
    attempt.titleShown = titleShown_;
    if (!done) {
        attempt.shortOfResources = !listedStraight_ && shortOfResources(done.error());
        // At hand when an interrupt came: it stopped there, or would have.
        if (!placed_ && platform::interrupted()) done = Failure{FailureKind::interrupted};
    }
    attempt.told = toTell(std::move(done));
    return attempt;
}

Expected<> ConversionPass::convert() {
    // The allocator's own refusal, which no step can hand back.
    try {
        if (file_.refusal) {
            printTitle();
            return *file_.refusal;
        }
        return file_.kind->convert(*this);
    } catch (const std::bad_alloc&) {
        printTitle();
        return Failure{outputBegun_ ? FailureKind::noMemoryForOutput : FailureKind::noMemory};
    }
}

Told ConversionPass::toTell(Expected<> done) {
    Told told;
    told.argument = file_.argument;
    bool lost = false;
    if (keptConsole_) {
        keptConsole_->flush();
        lost = keptConsole_->lostText();
        keptConsole_.reset();
    }
    // What it printed, lost for memory, is its title, if that was kept.
    if (lost && titlePrinted_ && !titleShown_) told.title = &file_.kind->texts.title;
    try {
        if (!done) {
            const std::string_view output = file_.output == standardOutputName ? standardOutputTold : file_.output;
            Failure failure = std::move(done).error().about(file_.argument, &file_.kind->texts, output);
            told.reason = reasonOf(failure);
            outcome_.status = keepsOutput(failure.kind) ? FileOutcome::Status::partial : FileOutcome::Status::failed;
            outcome_.failure = failure;
            told.failure = std::move(failure);
        }
    } catch (const std::bad_alloc&) {
        // Worded without memory: memory ran out, which its line says.
        const FailureKind kind = outputBegun_ ? FailureKind::noMemoryForOutput : FailureKind::noMemory;
        told.failure.emplace(Failure{kind});
        told.failure->texts = &file_.kind->texts;
        told.reason.clear();
        outcome_.status = FileOutcome::Status::failed;
        outcome_.failure.emplace(Failure{kind});
    }
    if (!lost) told.printed = std::move(keptOutput_);
    if (context_.outcomes) told.outcome = std::move(outcome_);
    return told;
}

void ConversionPass::printTitle() {
    if (titlePrinted_) return;
    console_->print(file_.kind->texts.title);
    titlePrinted_ = true;
}

bool ConversionPass::takeTurn() {
    if (!keptConsole_ || !context_.turns) return true;
    if (!context_.turns->awaitTurn(index_)) {
        gaveWay_ = true;
        return false;
    }
    keptConsole_->flush();
    const bool lost = keptConsole_->lostText();
    keptConsole_.reset();  // what it held is in keptOutput_ now
    console_ = &context_.console;
    titleShown_ = titlePrinted_;
    // Its title, all it printed so far, if memory lost that.
    if (lost && titlePrinted_) context_.console.print(file_.kind->texts.title);
    if (lost) throw std::bad_alloc();
    context_.console.print(std::string_view(keptOutput_));
    keptOutput_.clear();
    return true;
}

Expected<> ConversionPass::openInput() {
    // The title stands first whether or not the input opens.
    Expected<std::unique_ptr<Input>> opened = context_.files.open(std::string(file_.argument), file_.kind->startSize);
    printTitle();
    if (!opened) return std::move(opened).error();
    input_ = std::move(*opened);
    // Given way: nothing of it stands, and it begins again (the failure only ends its steps).
    if (input_->view().size >= largeInput && !takeTurn()) return Failure{FailureKind::interrupted};
    return {};
}

InputView ConversionPass::input() const { return input_->view(); }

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
    Expected<std::unique_ptr<Output>> begun =
        file_.output == standardOutputName
            ? std::unique_ptr<Output>(std::make_unique<StandardOutput>(context_.console, *input_))
            : context_.files.create(file_.output, packing ? 0 : size, input_.get(),
                                    file_.outputVacant ? context_.arguments : nullptr);
    if (!begun) return std::move(begun).error();
    outputBegun_ = true;
    if ((*begun)->writesInPlace() && !takeTurn()) {
        (*begun)->drop();
        return Failure{FailureKind::interrupted};  // given way, as above
    }
    if (packing) {
        auto compressed = std::make_unique<CompressedOutput>(std::move(*begun), *input_, *packing, part, size, context_.threads);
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
    listedStraight_ = console_ == &context_.console && console_->prints();
    if (!console_->prints() || input_->view().size < listedBesideFrom || output_->writesInPlace()) {
        write();
        // Its last piece handed on too: a device has the whole output before the listing begins.
        output_->flush();
        list();
        return;
    }
    std::exception_ptr failed[2];
    parallelFor(context_.threads, 2, [&](std::size_t part) {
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
    // What a cut input lost shows in the output and in the picture drawn beside it: neither stands.
    if (input_->shrank()) return Failure{FailureKind::inputShrankForOutput};
    if (compressed_) {
        if (Expected<> packed = compressed_->pack(); !packed) return packed;
    }
    // What it prints from now on is kept for its turn, in room set aside
    // before the output stands: so it may begin again should its picture
    // fail for want of what other files hold, and its words are kept
    // without asking for memory once the output is in place.
    if (!keptConsole_) keepWords();
    keptConsole_->flush();
    if (keptConsole_->lostText()) throw std::bad_alloc();
    keptOutput_.reserve(keptOutput_.size() + 1024);
    // From here on the file is put in place whole, its picture too, an
    // interrupt or not; none begins once one has come.
    if (!platform::beginPlacing()) return Failure{FailureKind::interrupted};
    placing_ = true;
    Expected<> committed = output_->commit();
    placed_ = static_cast<bool>(committed);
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
        if (const platform::Expected<> written = context_.console.writeData(text); !written) {
            return Failure::of(FailureKind::writeOutput, written.error()).about(file_.argument, nullptr, standardOutputTold);
        }
        return {};
    }
    // The header's failure is its own: no converter's message, and the output stays.
    if (Expected<> written = context_.files.writeWhole(header, text, true); !written) {
        return std::move(written).error().about(file_.argument, nullptr, header);
    }
    return {};
}

void ConversionPass::beginPicture(Expected<std::unique_ptr<Picture>> picture) {
    // The picture's failure is its own, as the header's is: the output stays.
    const auto failed = [&](Failure failure) {
        pictureFailure_ = std::move(failure).about(file_.argument, nullptr, file_.picture);
    };
    if (!picture) return failed(std::move(picture).error());
    if (!*picture) return;
    if (file_.pictureRefusal) return failed(*file_.pictureRefusal);
    const ForPicture itsFile;
    Expected<std::unique_ptr<Output>> begun = context_.files.create(file_.picture, 0, input_.get());
    if (!begun) return failed(std::move(begun).error());
    picture_ = std::move(*picture);
    pictureOutput_ = std::move(*begun);
}

void ConversionPass::writeAndDraw(const std::function<void()>& write) {
    if (!picture_) return write();
    Expected<> drawn;
    const auto draw = [&] { drawn = encodePng(*picture_, *pictureOutput_, context_.threads); };
    // A picture of one block is drawn on one thread, and the output is no
    // larger than its data: no other thread is worth it.
    const std::uint64_t pictureBytes = (std::uint64_t{picture_->width} + 1) * picture_->height;
    if (pictureBytes <= deflateBlockSize || output_->writesInPlace()) {
        write();
        draw();
    } else {
        std::exception_ptr failure;
        auto writing = [&] {
            try {
                write();
            } catch (...) {
                failure = std::current_exception();
            }
        };
        {
            TaskGroup beside(context_.threads);
            beside.spawn(writing);  // here, first, when no thread is free
            draw();
        }
        if (failure) std::rethrow_exception(failure);
    }
    if (!drawn) {
        pictureFailure_ = std::move(drawn).error().about(file_.argument, nullptr, file_.picture);
        const ForPicture itsFile;
        pictureOutput_->drop();
        pictureOutput_.reset();
        picture_.reset();
    }
}

Expected<> ConversionPass::commitPicture() {
    if (pictureFailure_) return std::move(*pictureFailure_);
    if (!pictureOutput_) return {};
    // (Drawn before the output was put in place, which a cut input fails.)
    Expected<> committed = [&] {
        const ForPicture itsFile;
        Expected<> done = pictureOutput_->commit();
        pictureOutput_.reset();
        return done;
    }();
    picture_.reset();
    if (!committed) return std::move(committed).error().about(file_.argument, nullptr, file_.picture);
    outcome_.picture = file_.picture;
    return {};
}

}  // namespace tesmo
