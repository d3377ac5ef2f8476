// Class names of the structure access, for headers that only pass them around.
#pragma once

class VDBZqTableProxy;
class VTableIterator;
class VFieldIterator;
class VZqDatabase;
