#pragma once

#include "AAX_IPropertyMap.h"

#include <map>

// The host side's property map: keeps what the plug-in set, the last value
// of a property winning.
class AAX_PropertyMap : public AAX_IPropertyMap
{
public:
    AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) override;
    bool GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const override;

    const std::map<AAX_EProperty, AAX_CPropertyValue>& GetProperties() const noexcept { return properties; }

private:
    std::map<AAX_EProperty, AAX_CPropertyValue> properties;
};
