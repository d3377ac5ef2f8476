// The database method list of an open database (database methods 1 to 16, 'DBPR' 0 of its
// structure): a method looked up, deleted or repaired by number. Every change reloads the list and
// writes it back whole under the list's design lock, so that no design user's change is lost.
#pragma once

#include <cstdint>
#include <vector>

class CPseudoResContainer;
class VZqDatabase_application;
class VZqTokens;
class VZqUserLock;

// The ids as stored, slot 1 first, in this machine's byte order (a missing resource is an empty
// list; a remainder of less than 4 bytes is ignored); false when the resource cannot be read.
bool ReadDatabaseMethodList(CPseudoResContainer& inContainer, std::vector<int32_t>& outIDs);

// The id of the method at that number (0 when there is none, or for a number outside 1 to 16).
// No method is made from tokens: an empty slot stays empty and the list is not written.
int32_t CreateDatabaseMethod(VZqDatabase_application& ioDatabase, int16_t inNumber, VZqTokens* inTokens,
                             VZqUserLock* inParentLock);
// Deletes the method at that number and empties its slot; outId receives the id found (0 when
// none). False when nothing was deleted (no method, or its lock or the list's was refused).
bool DeleteDatabaseMethod(VZqDatabase_application& ioDatabase, int16_t inNumber, int32_t* outId);
// Stores the id at that number (the list grows to it); false for a number outside 1 to 16, while
// another user holds the list, or when the list cannot be read or written.
bool RepairDatabaseMethodID(VZqDatabase_application& ioDatabase, int16_t inNumber, int32_t inID);
