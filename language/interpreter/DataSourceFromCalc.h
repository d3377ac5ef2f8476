// Data sources made from tokenised formulas: a formula that names a variable, a field, a parameter,
// an array element, a dereferenced pointer or an object member gives a source over that thing, so
// that it can be assigned; any other formula gives a source that evaluates it.
#pragma once

#include <cstdint>
#include <string>

#include "language/interpreter/VDataSource.h"
#include "language/syntax/Formula.h"
#include "platform/fundo/strings/VString.h"

class VDBLanguageContext;
class VZqPointer;

// The status of an expression whose evaluation failed: the evaluation raised its own error.
constexpr int16_t kDataSourceEvaluationFailed = -100;

// Option bit for sources made by the reduction and from pointers.
constexpr uint32_t kDataSourceOptionReduced = 4;

// Evaluates a formula (owned) in a language context; cannot be assigned (-6).
class VDataSource_expression : public VDataSource {
public:
    // The table (0 for none) is the current table of the evaluation, as a form's table is for the
    // formulas of the form.
    VDataSource_expression(VDBLanguageContext* context, calcrec formula, bool flag, uint32_t options,
                           uint32_t stackStamp, int16_t tableNumber = 0);
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    // Evaluates the formula: the stamp rises when the value differs from the one last seen.
    uint32_t GetStamp() override;
    calcrec GetFormula() const { return fFormula; }
    uint32_t GetStackStamp() const { return fStack; }
    bool GetFlag() const { return fFlag; }
    int16_t GetTableNumber() const { return fTableNumber; }

protected:
    ~VDataSource_expression() override;

private:
    VDBLanguageContext* fContext;
    calcrec fFormula;
    bool fFlag;
    uint32_t fStack;
    int16_t fTableNumber;
    std::string fLastSeen;  // the byte form of the value the stamp was last given for
    bool fSeen = false;
};

// The sources over another source take over the base (and index) source given.

// Element of the array (or, as a subscript, of the collection) another source holds: a fixed index,
// -2 for the array's current element, or the value of an index source.
class VDataSource_element : public VDataSource {
public:
    VDataSource_element(VDataSource* base, int32_t index, VDataSource* indexSource, bool subscript, uint32_t options);
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint32_t GetStamp() override;
    VDataSource* GetBase() const { return fBase.Get(); }
    VDataSource* GetIndexSource() const { return fIndexSource.Get(); }
    int32_t GetIndex() const { return fIndex; }
    bool IsSubscript() const { return fSubscript; }

private:
    int16_t _Index(const champvar& array, int32_t& n);

    qov::VRefPtr<VDataSource> fBase;
    qov::VRefPtr<VDataSource> fIndexSource;
    int32_t fIndex;
    bool fSubscript;
};

// What the pointer another source holds designates (a variable, an element of one, or a field).
class VDataSource_pointer : public VDataSource {
public:
    VDataSource_pointer(VDBLanguageContext* context, VDataSource* base, uint32_t options);
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint32_t GetStamp() override;
    VDataSource* GetBase() const { return fBase.Get(); }

private:
    // A new source over what the pointer designates; none for a null or unresolved pointer.
    VDataSource* _Target();

    VDBLanguageContext* fContext;
    qov::VRefPtr<VDataSource> fBase;
};

// A property of the object another source holds.
class VDataSource_member : public VDataSource {
public:
    VDataSource_member(VDataSource* base, const qov::VString& name, uint32_t options);
    int16_t GetValue(champvar& value) override;
    int16_t SetValue(champvar& value, uint32_t options) override;
    uint32_t GetStamp() override { return fBase->GetStamp() + fStamp; }
    VDataSource* GetBase() const { return fBase.Get(); }
    const qov::VString& GetName() const { return fName; }

private:
    qov::VRefPtr<VDataSource> fBase;
    qov::VString fName;
};

// The reductions; none for no formula. flag goes to every expression source made, and the table
// number (a form's table for the formulas of a form) is their current table. In context, local
// variables and parameters are bound to the call frame of stackStamp.
VDataSource* CreateDataSourceFromCalc(VDBLanguageContext* context, calcrec formula, bool flag, uint32_t options,
                                      int16_t tableNumber = 0);
VDataSource* CreateDataSourceFromCalcInContext(VDBLanguageContext* context, calcrec formula, bool flag,
                                               uint32_t stackStamp, uint32_t options);
// For a pointer to a variable or to a field; none for any other pointer.
VDataSource* CreateDataSourceFromPointer(VDBLanguageContext* context, VZqPointer* pointer);
// Over the variable, array element or field that argument n, a pointer, designates (a new
// reference); none when the argument is absent or no such pointer.
VDataSource* CreateDataSourceFromPointerParam(runtimezqLink& link, int32_t n);
// From the text of argument 1 of a command, bound to the calling method's frame.
VDataSource* CreateDataSourceFromParam(runtimezqLink& link);
