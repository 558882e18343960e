// What a step that can fail gives back: done, or why not and of which
// kind.  The readers, the writers, the importer and the tool's facade all
// return it, so that a failure's kind is carried beside its text and never
// read back out of the text.  Success is Outcome(); a failure always
// names its kind.
#ifndef DRAVIN_OUTCOME_H
#define DRAVIN_OUTCOME_H

#include <string>
#include <utility>

namespace dravin {

enum class Status { ok, unknownFormat, damaged, tooLarge, notFaithful, cannotRead, cannotWrite, outOfMemory,
                    badArgument, unavailable };

struct Outcome {
    Status status = Status::ok;
    std::string text;

    Outcome() = default;
    Outcome(Status s, std::string why) : status(s), text(std::move(why)) {}
    bool ok() const { return status == Status::ok; }
};

}  // namespace dravin

#endif
