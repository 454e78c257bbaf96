/*
 * Stores a component's property values by key and looks them up again.
 */
#include "AAX_PropertyMap.h"

AAX_Result AAX_PropertyMap::AddProperty (AAX_EProperty property, AAX_CPropertyValue value)
{
    properties[property] = value;
    return AAX_SUCCESS;
}

bool AAX_PropertyMap::GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const
{
    const auto found = properties.find (property);

    if (found == properties.end())
        return false;

    // A caller may pass null to ask only whether the property is set.
    if (value != nullptr)
        *value = found->second;

    return true;
}
