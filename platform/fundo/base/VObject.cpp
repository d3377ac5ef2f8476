// Reference counting: the deletion at the end of an object's last reference.
#include "platform/fundo/base/VObject.h"

namespace qov {

void IRefCountable::DoOnRefCountZero()
{
    delete this;
}

}  // namespace qov
