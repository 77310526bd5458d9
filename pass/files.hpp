// Where a run's bytes come from and go: the disk in a run of tesmo, memory in
// the fuzzers and the tests. The pass and the driver reach files only
// through this, so that one sequence of steps serves them all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/failure.hpp"
#include "formats/input_view.hpp"
#include "formats/output_writer.hpp"
#include "formats/picture.hpp"
#include "platform/file_handle.hpp"

namespace tesmo {

// An input opened for its converter: the start it reads, then the bytes it
// declares, on demand.
class Input : public ByteSource {
public:
    virtual ~Input() = default;

    // The start and the file's size, for the converter.
    virtual InputView view() const = 0;
    // Whether the file shrank while it was held: what it lost read as zeros,
    // so nothing made of it may stand.
    virtual bool shrank() const = 0;
    virtual const platform::FileIdentity& identity() const = 0;
    // Reads bytes [offset, offset + into.size()) of the file, which must lie
    // within it as opened, into `into`.
    virtual Expected<> readInto(std::uint64_t offset, std::span<std::byte> into) = 0;
    // Gives the memory behind `bytes`, as bytesAt() gave them, back to the
    // system where it can, as for a mapping's pages: they stay readable, read
    // from the file again. Whether it did.
    virtual bool giveBack(Bytes bytes) {
        (void)bytes;
        return false;
    }
};

// An output that appears whole under its name or not at all.
class Output : public OutputWriter {
public:
    virtual ~Output() = default;

    // Hands on at once what the buffer holds: a device has then taken every
    // byte written so far.
    using OutputWriter::flush;

    // How many bytes have gone out so far: all of them once committed.
    virtual std::uint64_t size() const = 0;
    // Whether its bytes go straight to where they are read (a device): then
    // they go out in order, in its file's turn.
    virtual bool writesInPlace() const = 0;
    // Puts the output in place; the first failure instead, with nothing left of it.
    virtual Expected<> commit() = 0;
    // Gives the output up: nothing of it stays.
    virtual void drop() = 0;

protected:
    // Hands bytes [offset, offset + length) of `input` on to writeOut(), a
    // piece at a time as the input holds them, until all are out or a write
    // has failed; the failure to read them instead, when one comes.
    Expected<> passOn(Input& input, std::uint64_t offset, std::uint64_t length) {
        flush();
        while (length > 0 && !failed()) {
            Expected<Bytes> piece = input.bytesAt(offset, length);
            if (!piece) return std::move(piece).error();
            writeOut(*piece);
            offset += piece->size();
            length -= piece->size();
        }
        return {};
    }
    // Whether a write has failed: nothing more then goes out.
    virtual bool failed() const { return false; }
};

// A place a file is written to: the folder and the name in it, and the file
// that stands there, if one does.
struct Place {
    platform::FileIdentity folder;
    platform::NativeName name;  // as the folder tells names apart: in upper case where it ignores case
    std::optional<platform::FileIdentity> file;
    bool vacant = false;  // nothing at all stood there, not even a link

    bool sameAs(const Place& other) const {
        return (folder == other.folder && name == other.name) || (file && other.file && *file == *other.file);
    }
};

class RunArguments;

class Files {
public:
    virtual ~Files() = default;

    // Opens the regular file at `path` and reads its first `startSize` bytes,
    // or all of a shorter file.
    virtual Expected<std::unique_ptr<Input>> open(const std::string& path, std::size_t startSize) = 0;

    // Begins the output `name` of `size` bytes (0: not known), which must not
    // reach `input`; its copyInput() takes the bytes of `input`. With no
    // input, an output of bytes written alone.
    Expected<std::unique_ptr<Output>> create(const std::string& name, std::uint64_t size, Input* input) {
        return create(name, size, input, nullptr);
    }
    // The same, `vacant` (the run's arguments) where nothing stood at `name`
    // when the plan looked (its Place): the name is then not looked at again
    // before the new file takes it, unless a file has come to stand there
    // by then, which must then be none of the arguments.
    virtual Expected<std::unique_ptr<Output>> create(const std::string& name, std::uint64_t size, Input* input,
                                                     const RunArguments* vacant) = 0;

    // Writes `bytes` to `name` as an output is written. With `keepWhenSame`,
    // a file that already holds exactly `bytes` is left as it is, its time included.
    virtual Expected<> writeWhole(const std::string& name, std::string_view bytes, bool keepWhenSame) = 0;

    // Where `name` leads, or nothing when it leads nowhere a file can be
    // written: then it takes the place of no file, and fails when it is written.
    virtual std::optional<Place> placeOf(const std::string& name) = 0;
    // Gets ready to tell where `names` names of the folder `folder` lead,
    // where that takes work of its own: the folder of a batch's outputs is
    // read once. A hint, which may run beside the caller's other work, and
    // beside itself for another folder, but not beside placesOf().
    virtual void readFolderAhead(std::string_view /*folder*/, std::size_t /*names*/) {}
    // Where each of `names` would lead were nothing to stand at any of them,
    // as placeOf() would tell it, without a look at any: nothing where that
    // cannot be told so, or noneStands() could not tell whether it holds.
    virtual std::optional<std::vector<std::optional<Place>>> placesIfVacant(std::span<const std::string_view> /*names*/) {
        return std::nullopt;
    }
    // Whether nothing stands at any of `names`, as the reads of their folders
    // ahead tell (readFolderAhead()), in the folders of `places`, which
    // placesIfVacant() made: then those are their places. False where the
    // reads cannot tell.
    virtual bool noneStands(std::span<const std::string_view> /*names*/, const std::vector<std::optional<Place>>& /*places*/) {
        return false;
    }
    // Where each of `names` leads, as placeOf() tells: for the many names of
    // a batch, looked at together where their folder allows it.
    virtual std::vector<std::optional<Place>> placesOf(std::span<const std::string_view> names) {
        std::vector<std::optional<Place>> places;
        places.reserve(names.size());
        for (const std::string_view name : names) places.push_back(placeOf(std::string(name)));
        return places;
    }

    // The identity of the file at `path`, if one can be opened there.
    virtual std::optional<platform::FileIdentity> identityOf(const std::string& path) = 0;

    // Whether outputs can go into the folder `name`: nothing, or why not.
    virtual Expected<> folderStands(const std::string& name) = 0;

    // Whether standard output goes to a regular file, and whether `file` is
    // that one: data written there (-o -, --report -) must reach no input.
    virtual bool standardOutputIsFile() = 0;
    virtual bool isStandardOutput(const platform::FileIdentity& file) = 0;
};

}  // namespace tesmo
