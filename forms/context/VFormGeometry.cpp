// Saved form geometry files.
#include "forms/context/VFormGeometry.h"

#include <fstream>
#include <sstream>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace {

std::string PathOf(const qov::VFile* file)
{
    return file->GetPath().GetPosixUTF8();
}

// Two or four numbers of an array; false when the value is no such array.
bool ReadNumbers(const qov::VJSONValue& value, size_t count, double* out)
{
    const qov::VJSONArray* list = value.GetArray();
    if (list == nullptr || list->GetCount() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!(*list)[i].IsNumber())
            return false;
        out[i] = (*list)[i].GetNumber();
    }
    return true;
}

}  // namespace

VFormGeometry* VFormGeometry::CreateFromFile(const qov::VFile* file, int32_t stamp)
{
    if (file == nullptr || !file->Exists())
        return nullptr;
    std::ifstream in(PathOf(file), std::ios::binary);
    if (!in)
        return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    qov::VString json;
    json.FromUTF8(text.str());
    qov::VJSONValue root;
    if (root.ParseFromString(json) != qov::VE_OK || !root.IsObject())
        return nullptr;
    const qov::VJSONObject& object = *root.GetObject();
    const qov::VJSONValue saved = object.GetProperty(qov::VString("stamp"));
    if (!saved.IsNumber() || saved.GetLong() != stamp)
        return nullptr;
    auto* geometry = new VFormGeometry();
    double edges[4];
    if (ReadNumbers(object.GetProperty(qov::VString("window")), 4, edges) && edges[2] >= edges[0] && edges[3] >= edges[1]) {
        geometry->fHasWindow = true;
        geometry->fWindow = qov::VRect(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]);
    }
    geometry->fMaximized = object.GetProperty(qov::VString("maximized")).GetBool();
    double position[2];
    if (ReadNumbers(object.GetProperty(qov::VString("position")), 2, position)) {
        geometry->fX = float(position[0]);
        geometry->fY = float(position[1]);
    }
    return geometry;
}

bool VFormGeometry::WriteToFile(const qov::VFile* file, int32_t stamp, const qov::VRect& window, bool maximized, float x,
                                float y)
{
    if (file == nullptr)
        return false;
    std::ostringstream json;
    json << "{\"stamp\": " << stamp << ", \"window\": [" << window.GetLeft() << ", " << window.GetTop() << ", "
         << window.GetRight() << ", " << window.GetBottom() << "], \"maximized\": " << (maximized ? "true" : "false")
         << ", \"position\": [" << x << ", " << y << "]}\n";
    std::ofstream out(PathOf(file), std::ios::binary | std::ios::trunc);
    out << json.str();
    return bool(out);
}

bool VFormGeometry::GetWindowBounds(qov::VRect& outBounds, bool* outMaximized, float* outX, float* outY,
                                    qov::VValueBag* outConstraints) const
{
    if (outMaximized != nullptr)
        *outMaximized = fMaximized;
    if (outX != nullptr)
        *outX = fX;
    if (outY != nullptr)
        *outY = fY;
    if (!fHasWindow)
        return false;
    outBounds = fWindow;
    if (fMaximized && outConstraints != nullptr) {
        const qov::sLONG width = qov::sLONG(fWindow.GetWidth()), height = qov::sLONG(fWindow.GetHeight());
        WindowSizeConstraintsKeys::minWidth.Set(outConstraints, width);
        WindowSizeConstraintsKeys::maxWidth.Set(outConstraints, width);
        WindowSizeConstraintsKeys::minHeight.Set(outConstraints, height);
        WindowSizeConstraintsKeys::maxHeight.Set(outConstraints, height);
    }
    return true;
}
