// The tool's output files through the one atomic writer.
#include "grid_facade.h"
#include "output_file.h"

namespace dravin::facade {

struct OutputFile::File {
    // Handled signals are fixed here, so each file opened through this class belongs to the tool's
    // own run.
    dravin::OutputFile file{dravin::OutputFile::Signals::handled};
};

OutputFile::OutputFile() : file_(std::make_unique<File>()) {}
// Defined here, where File is complete, because unique_ptr cannot delete an incomplete type.
OutputFile::~OutputFile() = default;

bool OutputFile::open(const char *path)
{
    return file_->file.open(path);
}

bool OutputFile::write(const void *data, std::size_t n)
{
    return file_->file.write(data, n);
}

bool OutputFile::commit()
{
    return file_->file.commit();
}

const std::string &OutputFile::error() const
{
    return file_->file.error();
}

Outcome writeWholeFile(const char *path, const void *data, std::size_t n)
{
    OutputFile file;
    // The first failing step stops the chain, so error() tells of that step.
    if (file.open(path) && file.write(data, n) && file.commit())
        return Outcome();
    return Outcome(Status::cannotWrite, file.error());
}

}  // namespace dravin::facade
