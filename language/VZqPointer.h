// Pointer values of the language (kind 40), held by values through one reference.
//
// Pointers reference variables, array elements, tables and fields; resolving, printing and comparing
// pointers grow here with the pointer commands.
#pragma once

#include "platform/fundo/base/VObject.h"

class VZqPointer : public qov::VObject, public qov::IRefCountable {
public:
    VZqPointer() = default;
    ~VZqPointer() override = default;
};
