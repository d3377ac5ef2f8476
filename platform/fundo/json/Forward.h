// Class names of the JSON model, for headers that only pass them around.
#pragma once

namespace qov {
class VJSONValue;
class VJSONObject;
class VJSONArray;
class IJSONObject;
class VJSONWriter;
class VJSONCloner;
class VJSONImporter;
class VJSONIter;
class VJSONBinaryWriter;
class VJSONBinaryImporter;
class VJSONSharedLocker;
class VJSONPropertyConstOrderedIterator;
class VStorageLocker;
}  // namespace qov
