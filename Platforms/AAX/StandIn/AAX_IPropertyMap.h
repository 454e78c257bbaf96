#pragma once

#include "AAX_Types.h"

// Stand-in for the SDK's property map: the properties of one component.
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;

    virtual AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) = 0;
    virtual bool GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};
