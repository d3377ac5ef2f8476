// What every keys header needs: the typed key template, the value classes and the enumerations
// some keys are read as.
#pragma once

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

// Enumerations stored as longs. Their values belong to the code that reads them; the keys fix
// only the stored numbers.
enum EZqStartupMode : qov::sLONG {};
enum EZqTabbingMode : qov::sLONG {};
enum ActionType : qov::sLONG {};
enum EStartMode : qov::sLONG {};
