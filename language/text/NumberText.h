// Numbers and booleans as text: reading and writing reals, long integers and hexadecimal digits.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

class VZqDatabase;

// Reads a real whatever surrounds it; separator 0 means the system's decimal separator.
double EvalReal(const qov::VString& text, qov::UniChar separator);
void evalreel(const uint8_t* string, double& result, bool point);
// Writes a real with 13 significant digits; point writes "." as the separator, else the system's.
void strreel(VZqDatabase* database, double x, qov::VString& text, bool point);
void strreel2(double x, uint8_t* string, bool point);
void strint(int32_t n, uint8_t* string);
void strlong8(int64_t n, uint8_t* string);
int32_t evalint(const uint8_t* string);
void evalllong(const uint8_t* string, int64_t& result);
void CharToHex(uint8_t byte, char* buffer);
void ShortToHex(uint16_t value, char* buffer);
void LongToHex(uint32_t value, char* buffer);
// The words for true and false are the names of commands 214 and 215 of the language.
void strbool(int flag, uint8_t* string);
bool EvalBool(const qov::VString& text);
void evalbool(const uint8_t* string, uint8_t& result);
bool bonreel(double x);
bool isundefreal(double x);
double maxr(double a, double b);
double minr(double a, double b);
// The first character of the current task's decimal separator.
qov::UniChar GetSystemDecimalSeparator();
