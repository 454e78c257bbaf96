/*
 * Holds an instance's parameters as normalised values, answers the host's queries about them, and
 * saves and restores them as a text chunk. Moves by the host and by the plug-in both pass through
 * storeValue, which clamps and stores; SetParameterNormalizedValue then tells the derived class,
 * while PostParameterValue tells the controller. SetChunk goes through
 * SetParameterNormalizedValue, so a restored value reaches the derived class like any other host
 * move. PostParameterValue reaches the host only between Initialize and Uninitialize.
 */
#include "AAX_EffectParameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

std::atomic<int32_t> AAX_EffectParameters::liveInstances { 0 };

namespace
{
    double clampNormalised (double value) { return std::clamp (value, 0.0, 1.0); }
}

AAX_EffectParameters::AAX_EffectParameters() { ++liveInstances; }
AAX_EffectParameters::~AAX_EffectParameters() { --liveInstances; }

int32_t AAX_EffectParameters::GetNumberOfLiveInstances() noexcept { return liveInstances.load(); }

AAX_Result AAX_EffectParameters::Initialize (AAX_IController* newController)
{
    if (newController == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // Set before EffectInit runs, so that the derived class can already use Controller() there.
    controller = newController;
    return EffectInit();
}

AAX_Result AAX_EffectParameters::Uninitialize()
{
    // The controller is not owned here, so it is forgotten and not deleted.
    controller = nullptr;
    return AAX_SUCCESS;
}

void AAX_EffectParameters::AddParameter (const AAX_ParameterDescription& description)
{
    // Each parameter has its own heap object because an atomic can be neither copied nor moved
    // when the vector grows.
    auto parameter = std::make_unique<Parameter>();
    parameter->description = description;
    parameter->value = clampNormalised (description.defaultValue);
    parameters.push_back (std::move (parameter));
}

AAX_EffectParameters::Parameter* AAX_EffectParameters::findParameter (AAX_CParamID parameterID) const
{
    if (parameterID == nullptr)
        return nullptr;

    // Compares the text of the identifiers, not the pointers; if two parameters share one, the
    // first added wins.
    for (auto& parameter : parameters)
        if (parameter->description.id == parameterID)
            return parameter.get();

    return nullptr;
}

AAX_Result AAX_EffectParameters::GetNumberOfParameters (int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *count = (int32_t) parameters.size();
    return AAX_SUCCESS;
}

// Hands out a pointer into the instance's own parameter. It stays valid while the instance lives,
// since parameters are never removed or moved.
AAX_Result AAX_EffectParameters::GetParameterDescription (int32_t index, const AAX_ParameterDescription** description) const
{
    if (description == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    if (index < 0 || index >= (int32_t) parameters.size())
        return AAX_ERROR_INVALID_PARAMETER_ID;

    *description = &parameters[(size_t) index]->description;
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectParameters::GetParameterNormalizedValue (AAX_CParamID parameterID, double* value) const
{
    if (value == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    const auto* parameter = findParameter (parameterID);

    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    *value = parameter->value.load();
    return AAX_SUCCESS;
}

// An unknown identifier gives an error, but a non-finite value gives success without a parameter,
// so callers must test the pointer and not the result.
AAX_EffectParameters::StoredValue AAX_EffectParameters::storeValue (AAX_CParamID parameterID, double value)
{
    auto* parameter = findParameter (parameterID);

    if (parameter == nullptr)
        return { AAX_ERROR_INVALID_PARAMETER_ID, nullptr, value };

    // A value that is no number carries no position: the parameter stays.
    if (! std::isfinite (value))
        return { AAX_SUCCESS, nullptr, value };

    // A value of 1.5 becomes 1.0 and -0.2 becomes 0.0. The test for finite values has to come
    // first, since clamping does not remove a NaN.
    value = clampNormalised (value);
    parameter->value = value;
    return { AAX_SUCCESS, parameter, value };
}

AAX_Result AAX_EffectParameters::SetParameterNormalizedValue (AAX_CParamID parameterID, double value)
{
    const auto stored = storeValue (parameterID, value);

    if (stored.parameter != nullptr)
        UpdateParameterNormalizedValue (stored.parameter->description.id.c_str(), stored.value);

    return stored.result;
}

AAX_Result AAX_EffectParameters::PostParameterValue (AAX_CParamID parameterID, double value)
{
    const auto stored = storeValue (parameterID, value);

    if (stored.parameter == nullptr)
        return stored.result;

    // The value is already stored at this point, so without a controller only the message to the
    // host is left out.
    if (controller == nullptr)
        return AAX_ERROR_NOT_INITIALIZED;

    return controller->PostSetValueRequest (stored.parameter->description.id.c_str(), stored.value);
}

AAX_Result AAX_EffectParameters::GetParameterValueString (AAX_CParamID parameterID, double value, int32_t maxLength, std::string* text) const
{
    if (text == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // The identifier only has to exist; the text is made from the value passed in, not from the
    // stored one.
    if (findParameter (parameterID) == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    // Three decimals are written and then cut to maxLength: 0.5 gives "0.500", or "0.5" with a
    // maxLength of 3. A negative maxLength counts as zero and gives an empty text.
    char buffer[64];
    const auto end = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 3).ptr;
    *text = std::string (buffer, end).substr (0, (size_t) std::max (0, maxLength));
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectParameters::GetNumberOfChunks (int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectParameters::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const
{
    if (chunkID == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    if (index != 0)
        return AAX_ERROR_INVALID_CHUNK_INDEX;

    *chunkID = AAX_ControlsChunkID;
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectParameters::GetChunkName (AAX_CTypeID chunkID, std::string* name) const
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    if (chunkID != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;

    *name = AAX_ControlsChunkName;
    return AAX_SUCCESS;
}

// One line per parameter: its identifier, a blank and its normalised value
// written so that it reads back exactly.
std::string AAX_EffectParameters::writeControls() const
{
    std::string text;

    for (auto& parameter : parameters)
    {
        // Without a precision, to_chars writes the shortest text that reads back exactly, which
        // for a double takes at most 24 characters.
        char buffer[32];
        const auto end = std::to_chars (buffer, buffer + sizeof (buffer), parameter->value.load()).ptr;
        // A parameter "gain" at 0.5 gives the line "gain 0.5". Identifiers must hold no blank or
        // line break, since SetChunk splits at these.
        text += parameter->description.id + ' ' + std::string (buffer, end) + '\n';
    }

    return text;
}

// The text is built anew on each call, so the size holds only until a value changes: 0.5 takes
// three characters, 0.25 takes four.
AAX_Result AAX_EffectParameters::GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    if (chunkID != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;

    *size = (uint32_t) writeControls().size();
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectParameters::GetChunk (AAX_CTypeID chunkID, void* data, uint32_t capacity, uint32_t* size) const
{
    if (data == nullptr || size == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    if (chunkID != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;

    // The size check and the copy use this one text, so they agree even if a parameter moves
    // meanwhile.
    const auto text = writeControls();

    if (text.size() > capacity)
        return AAX_ERROR_CHUNK_TOO_SMALL;

    std::memcpy (data, text.data(), text.size());
    *size = (uint32_t) text.size();
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectParameters::SetChunk (AAX_CTypeID chunkID, const void* data, uint32_t size)
{
    if (chunkID != AAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;

    // An empty chunk needs no data and changes no parameter.
    if (data == nullptr)
        return size == 0 ? AAX_SUCCESS : AAX_ERROR_NULL_ARGUMENT;

    // Lines that do not read as an identifier and a number are skipped, and so
    // are identifiers this instance does not have.
    std::string_view text (static_cast<const char*> (data), size);

    while (! text.empty())
    {
        // Without a final line break find returns npos, and both minimums keep the cut inside the
        // text. With "gain 0.5", a line break and "mix 1", the first pass removes nine characters
        // and the second the remaining five.
        const auto lineEnd = std::min (text.find ('\n'), text.size());
        const auto line = text.substr (0, lineEnd);
        text.remove_prefix (std::min (lineEnd + 1, text.size()));

        const auto blank = line.find (' ');

        if (blank == std::string_view::npos)
            continue;

        double value = 0.0;
        const auto number = line.substr (blank + 1);
        // Like to_chars, from_chars ignores the locale, so the decimal point reads the same on
        // every system.
        const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value);

        // The number must fill the rest of the line: "0.5x" is skipped, not read as 0.5.
        if (error != std::errc() || end != number.data() + number.size())
            continue;

        // Copied because the lookup needs a terminated string, which a slice of the chunk is not.
        const std::string id (line.substr (0, blank));

        // The setter clamps the value, drops the "inf" and "nan" that from_chars accepts, and
        // informs the derived class.
        if (findParameter (id.c_str()) != nullptr)
            SetParameterNormalizedValue (id.c_str(), value);
    }

    return AAX_SUCCESS;
}
