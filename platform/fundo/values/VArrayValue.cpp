#include "platform/fundo/values/VArrayValue.h"

#include "platform/fundo/streams/VStream.h"

namespace qov {

template <class ELEM, class VALUE>
VError VArrayOf<ELEM, VALUE>::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    ioStream->PutLong(GetCount());
    for (const ELEM& element : fElements) {
        VError err = _ToValue(element).WriteToStream(ioStream, inParam);
        if (err != VE_OK)
            return err;
    }
    return ioStream->GetError();
}

template <class ELEM, class VALUE>
VError VArrayOf<ELEM, VALUE>::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    sLONG count = ioStream->GetLong();
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    // Every element takes at least one byte: a larger count is damaged data, refused before allocating.
    if (count < 0 || sLONG8(count) > ioStream->GetAvailableSize())
        return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
    std::vector<ELEM> elements;
    elements.reserve(size_t(count));
    VALUE value;
    for (sLONG i = 0; i < count; ++i) {
        VError err = value.ReadFromStream(ioStream, inParam);
        if (err != VE_OK)
            return err;
        elements.push_back(_FromValue(value));
    }
    fElements.swap(elements);
    _SetNullFlag(false);
    return VE_OK;
}

template class VArrayOf<bool, VBoolean>;
template class VArrayOf<sWORD, VWord>;
template class VArrayOf<sLONG, VLong>;
template class VArrayOf<sLONG8, VLong8>;
template class VArrayOf<Real, VReal>;
template class VArrayOf<VString, VString>;

}  // namespace qov
