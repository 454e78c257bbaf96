#include "OutputFile.h"

#include "RenderError.h"

#include <filesystem>

namespace
{
    std::filesystem::path pathOf (const juce::File& file)
    {
        return std::filesystem::u8path (file.getFullPathName().toStdString());
    }

    // Follows a chain of links to its end, even when that end does not
    // exist yet (then the render creates it). Past 40 links, as the kernel
    // gives up, the chain is taken as a loop and the render fails at the end.
    juce::File throughLinks (const juce::File& requested)
    {
        auto path = pathOf (requested);
        std::error_code error;

        for (int i = 0; i < 40 && std::filesystem::is_symlink (path, error); ++i)
        {
            const auto next = std::filesystem::read_symlink (path, error);

            if (error)
                break;

            path = next.is_absolute() ? next : path.parent_path() / next;
        }

        return juce::File (juce::String::fromUTF8 (path.lexically_normal().u8string().c_str()));
    }

    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }
}

OutputFile::OutputFile (const juce::File& requested, const juce::String& whatFile)
    : target (throughLinks (requested)),
      what (whatFile),
      temporary (target, juce::TemporaryFile::useHiddenFile),
      cleanup (temporary.getFile())
{
    if (target.existsAsFile() && ! target.hasWriteAccess())
        throw RenderError ("cannot write " + what.toStdString() + " " + quoted (target) + ": permission denied");
}

void OutputFile::commit()
{
    std::error_code error;
    const auto previous = std::filesystem::status (pathOf (target), error);

    if (! error && std::filesystem::is_regular_file (previous))
        std::filesystem::permissions (pathOf (getTemporary()), previous.permissions(), error);

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot rename the finished file to " + quoted (target));
}
