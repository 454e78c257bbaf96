#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{
// One message manager and desktop for the whole run, as in a host.
class JuceGuiEnvironment : public testing::Environment
{
public:
    void SetUp() override { gui.emplace(); }
    void TearDown() override { gui.reset(); }

private:
    std::optional<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment (new JuceGuiEnvironment);
} // namespace
